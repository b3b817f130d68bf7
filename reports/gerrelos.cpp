/*
 * Two period-option forms for the order listings, one choosing the concluded flag and one the
 * status through a radio group. Each form keeps its chosen value in a function-local static, so
 * the value outlives the form and preselects the same option the next time the form opens.
 * guardaOpcoes copies the checked option into that static. emiteRelatorio builds the listing from
 * the static and the period, so a choice reaches the report only after guardaOpcoes has stored it.
 */
#include "gerrelos.h"

#include "controlesordem.h"
#include "relordem.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QStringList kConcluido = {QStringLiteral("SIM"), QStringLiteral("NAO"), QStringLiteral("TODOS")};
const QStringList kStatus = {QStringLiteral("Orçamento"), QStringLiteral("Garantia"), QStringLiteral("Execução"),
                             QStringLiteral("Retorno")};

// The filters chosen last, kept while the program runs.
QString& filtroGeral()
{
    static QString f = QStringLiteral("TODOS");
    return f;
}
QString& filtroStatus()
{
    static QString f = QStringLiteral("Orçamento");
    return f;
}

// Items and valores are matched by position, so both lists must be in the same order. A current
// value not found among valores leaves no option checked. Both forms name their group RgConcluido.
GrupoOpcoes* grupo(QWidget* dono, const QString& titulo, const QStringList& itens, const QStringList& valores,
                   const QString& atual)
{
    auto* g = new GrupoOpcoes(titulo, itens, int(itens.size()), dono);
    g->setObjectName(QStringLiteral("RgConcluido"));
    const int i = int(valores.indexOf(atual));
    if (i >= 0)
        g->item(i)->setChecked(true);
    return g;
}

} // namespace

// ---------------------------------------------------------------- general

TFrmGerRelOS::TFrmGerRelOS(QWidget* owner)
    : TFrmOpcoesPeriodo(owner, QStringLiteral("Relatório Geral de Ordem de Serviço"), QStringLiteral("Período (Entrada)"))
{
    setObjectName(QStringLiteral("FrmGerRelOS"));
    RgConcluido = grupo(this, QStringLiteral("Conluído"), {QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("&Todos")},
                        kConcluido, filtroGeral());
    corpo()->addWidget(RgConcluido);
}

QString TFrmGerRelOS::filtro() { return filtroGeral(); }

void TFrmGerRelOS::guardaOpcoes()
{
    // An index outside the list, as when nothing is checked, leaves the stored filter unchanged.
    const int i = RgConcluido->itemIndex();
    if (i >= 0 && i < kConcluido.size())
        filtroGeral() = kConcluido[i];
}

void TFrmGerRelOS::emiteRelatorio(const Periodo& periodo, relatorio::Saida saida)
{
    TFrmRelGerOS rel(this, {filtroGeral(), periodo});
    relatorio::Executa(*rel.QkpRelatorio, saida);
}

// ---------------------------------------------------------------- by status

TFrmGerStaOs::TFrmGerStaOs(QWidget* owner)
    : TFrmOpcoesPeriodo(owner, QStringLiteral("Relação Geral de Ordens por Status"), QStringLiteral("Período (Entrada)"))
{
    setObjectName(QStringLiteral("FrmGerStaOs"));
    RgConcluido = grupo(this, QStringLiteral("Status"),
                        {QStringLiteral("&Orçamento"), QStringLiteral("&Garantia"), QStringLiteral("&Execução"),
                         QStringLiteral("&Retorno")},
                        kStatus, filtroStatus());
    corpo()->addWidget(RgConcluido);
}

QString TFrmGerStaOs::filtro() { return filtroStatus(); }

void TFrmGerStaOs::guardaOpcoes()
{
    const int i = RgConcluido->itemIndex();
    // Positions follow kStatus, so the stored status keeps its accents, unlike the plain ASCII
    // values of kConcluido.
    if (i >= 0 && i < kStatus.size())
        filtroStatus() = kStatus[i];
}

void TFrmGerStaOs::emiteRelatorio(const Periodo& periodo, relatorio::Saida saida)
{
    TFrmRelStaOS rel(this, {filtroStatus(), periodo});
    relatorio::Executa(*rel.QkpRelatorio, saida);
}
