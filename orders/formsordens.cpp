#include "formsordens.h"

#include "formregistry.h"

void RegistraFormsOrdens()
{
    // Each form of the service orders adds its line here as it is built, e.g.
    // RegistraForm("TFrmOrdem", [](QWidget* owner) { return new TFrmOrdem(owner); });
}
