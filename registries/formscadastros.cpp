#include "formscadastros.h"

#include "cadcaixa.h"
#include "cliente.h"
#include "formregistry.h"
#include "fpagto.h"
#include "pesqcli.h"
#include "pesqtecnico.h"
#include "tecnico.h"

void RegistraFormsCadastros()
{
    RegistraForm(QStringLiteral("TFrmCliente"), [](QWidget* o) { return new TFrmCliente(o); });
    RegistraForm(QStringLiteral("TFrmPesquisa"), [](QWidget* o) { return new TFrmPesquisa(o); });
    RegistraForm(QStringLiteral("TFrmTecnico"), [](QWidget* o) { return new TFrmTecnico(o); });
    RegistraForm(QStringLiteral("TFrmPesqTecnico"), [](QWidget* o) { return new TFrmPesqTecnico(o); });
    RegistraForm(QStringLiteral("TFrmCadCaixa"), [](QWidget* o) { return new TFrmCadCaixa(o); });
    RegistraForm(QStringLiteral("TFrmFormaPagto"), [](QWidget* o) { return new TFrmFormaPagto(o); });
}
