#pragma once
// Registers the forms of the application shell (login, configuration, audit
// log viewer ...) with the main window.
void RegistraFormsApp();
