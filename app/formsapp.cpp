#include "formsapp.h"

#include "formregistry.h"
#include "login.h"
#include "principal.h"

void RegistraFormsApp()
{
    TFrmPrincipal::setLogin(ExecutaFormLogin);
}
