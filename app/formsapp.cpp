#include "formsapp.h"

#include "conacesso.h"
#include "config.h"
#include "formregistry.h"
#include "login.h"
#include "principal.h"

void RegistraFormsApp()
{
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    RegistraForm(QStringLiteral("TFrmConfig"), [](QWidget* owner) { return new TFrmConfig(owner); });
    RegistraForm(QStringLiteral("TFrmConAcesso"), [](QWidget* owner) { return new TFrmConAcesso(owner); });
}
