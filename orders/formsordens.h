#pragma once
// Registers the forms of the service orders with the form registry.
void RegistraFormsOrdens();
