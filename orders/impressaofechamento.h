#pragma once
// The printed closing of an order (its items and totals, headed
// "Orçamento" for a budget) is a banded report of the reports library; the
// closing form reaches it through this hook, which the reports install at
// start-up.  The print kind travels in TipoImpressao and the discount value
// in Parametro, as the closing form leaves them.

#include <QDate>
#include <functional>

class QWidget;

struct PedidoImpressaoFechamento {
    int ordem = 0;
    QDate emissao;
    qint64 valorDesc = 0; // the order's discount, cents
};

using ImpressaoFechamento = std::function<void(QWidget* dono, const PedidoImpressaoFechamento& pedido)>;

// Installs (or, with an empty function, removes) the closing print.
void InstalaImpressaoFechamento(ImpressaoFechamento impressao);
bool ImpressaoFechamentoInstalada();
// Previews the closing print; nothing without one installed.
void ImprimeFechamento(QWidget* dono, const PedidoImpressaoFechamento& pedido);
