#include "formsrelatorios.h"

#include "formregistry.h"
#include "impososbranco.h"

void RegistraFormsRelatorios()
{
    RegistraForm(QStringLiteral("TFrmOSbranco"), [](QWidget* owner) { return new TFrmOSbranco(owner); });
}
