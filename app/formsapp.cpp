#include "formsapp.h"

#include "config.h"
#include "formregistry.h"
#include "login.h"
#include "principal.h"

void RegistraFormsApp()
{
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    RegistraForm(QStringLiteral("TFrmConfig"), [](QWidget* owner) { return new TFrmConfig(owner); });
}
