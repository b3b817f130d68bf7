#pragma once
// Registers the forms of the business reports and documents with the main
// window.
void RegistraFormsRelatorios();
