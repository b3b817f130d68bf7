#pragma once
// Registers the forms of the service orders with the main window.
void RegistraFormsOrdens();
