#include "formsordens.h"

#include "altexcsai.h"
#include "aparelho.h"
#include "formregistry.h"
#include "ordem.h"
#include "pesqordem.h"

void RegistraFormsOrdens()
{
    RegistraForm(QStringLiteral("TFrmOrdem"), [](QWidget* owner) { return new TFrmOrdem(owner); });
    RegistraForm(QStringLiteral("TFrmPesqOrdem"), [](QWidget* owner) { return new TFrmPesqOrdem(owner); });
    RegistraForm(QStringLiteral("TFrmAparelho"), [](QWidget* owner) { return new TFrmAparelho(owner); });
    RegistraForm(QStringLiteral("TFrmAltExcSai"), [](QWidget* owner) { return new TFrmAltExcSai(owner); });
}
