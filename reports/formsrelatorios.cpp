/*
 * Registers each report form's name with a factory that builds it on the given owner. It also
 * installs the handler that prints an order's closing.
 */
#include "formsrelatorios.h"

#include "formregistry.h"
#include "gerrelos.h"
#include "impfecos.h"
#include "impososbranco.h"
#include "impressaofechamento.h"
#include "reciboavulso.h"
#include "relcaixa.h"
#include "relcliente.h"
#include "termo.h"

void RegistraFormsRelatorios()
{
    RegistraForm(QStringLiteral("TFrmOSbranco"), [](QWidget* owner) { return new TFrmOSbranco(owner); });
    RegistraForm(QStringLiteral("TFrmGerRelOS"), [](QWidget* owner) { return new TFrmGerRelOS(owner); });
    RegistraForm(QStringLiteral("TFrmGerStaOs"), [](QWidget* owner) { return new TFrmGerStaOs(owner); });
    RegistraForm(QStringLiteral("TFrmGerRelCliOs"), [](QWidget* owner) { return new TFrmGerRelCliOs(owner); });
    RegistraForm(QStringLiteral("TFrmGerRelCaixa"), [](QWidget* owner) { return new TFrmGerRelCaixa(owner); });
    RegistraForm(QStringLiteral("TFrmTermo"), [](QWidget* owner) { return new TFrmTermo(owner); });
    RegistraForm(QStringLiteral("TFrmReciboAvulso"), [](QWidget* owner) { return new TFrmReciboAvulso(owner); });
    // The client list is not a window of its own: its report is previewed
    // at once.
    RegistraForm(QStringLiteral("TFrmRelCliente"), [](QWidget* owner) -> QDialog* {
        TFrmRelCliente::Visualiza(owner);
        return nullptr;
    });
    // ImprimeFechamentoOS becomes the routine used for printing an order's closing.
    InstalaImpressaoFechamento(ImprimeFechamentoOS);
}
