#include "formsordens.h"

#include "aparelho.h"
#include "formregistry.h"

void RegistraFormsOrdens()
{
    RegistraForm(QStringLiteral("TFrmAparelho"), [](QWidget* owner) { return new TFrmAparelho(owner); });
}
