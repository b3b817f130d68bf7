#pragma once
// Registers the registry forms (clients and their search, technicians and
// their search, cash registers, payment forms) with the main window.
void RegistraFormsCadastros();
