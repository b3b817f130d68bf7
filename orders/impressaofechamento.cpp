/*
 * Holds the installed closing print in a function-local static and forwards each print request to
 * it. A request made while none is installed does nothing.
 */
#include "impressaofechamento.h"

namespace {
ImpressaoFechamento& instalada()
{
    static ImpressaoFechamento f;
    return f;
}
} // namespace

void InstalaImpressaoFechamento(ImpressaoFechamento impressao)
{
    instalada() = std::move(impressao);
}

bool ImpressaoFechamentoInstalada()
{
    return bool(instalada());
}

void ImprimeFechamento(QWidget* dono, const PedidoImpressaoFechamento& pedido)
{
    if (const ImpressaoFechamento f = instalada())
        f(dono, pedido);
}
