#include "formscadastros.h"

#include "formregistry.h"
#include "pesqmovcaixa.h"
#include "regmovcaixa.h"

void RegistraFormsCadastros()
{
    RegistraForm("TFrmRegMovCaixa", [](QWidget* owner) { return new TFrmRegMovCaixa(owner); });
    RegistraForm("TFrmPesqMovCaixa", [](QWidget* owner) { return new TFrmPesqMovCaixa(owner); });
}
