#include "formsapp.h"

#include "formregistry.h"

void RegistraFormsApp()
{
    // Each form of the shell adds its line here as it is built, e.g.
    // RegistraForm("TFrmConfig", [](QWidget* owner) { return new TFrmConfig(owner); });
}
