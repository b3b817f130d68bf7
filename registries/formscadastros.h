#pragma once
// Registers the forms of the registries and the cash book with the main
// window (see formregistry.h).

void RegistraFormsCadastros();
