/*
 * Builds the two service-order reports on a shared base. The base constructor makes the page
 * header, an empty detail band and a summary that counts the orders. It also installs a
 * BeforePrint that fills the period labels, clears the order query, has the subclass set its SQL
 * and own parameters, binds the dates and opens it. Each subclass supplies its columns and query
 * through two virtuals. Its constructor must call monta() itself, because the base constructor
 * cannot reach the subclass's overrides.
 */
#include "relordem.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "dataset.h"
#include "leituraemblocos.h"
#include "ordemsql.h"
#include "rotinas.h"

using namespace relatorio;

namespace {
const QString kConfiguracao = QStringLiteral("select * from CONFIGURACAO");
} // namespace

TFrmRelOrdemBase::TFrmRelOrdemBase(QObject* owner, const OpcoesRelOrdem& opcoes, const QString& titulo)
    : QObject(owner), opcoes_(opcoes)
{
    QkpRelatorio = NovoRelatorio(this, QStringLiteral("QkpRelatorio"), titulo);
    QkpRelatorio->PrintIfEmpty = true;

    QrConfigura = new DataSet(Conexao(), kConfiguracao, this);
    QrConfigura->setObjectName(QStringLiteral("QrConfigura"));
    // the orders of a period, read a block at a time: a period may hold a
    // year's orders or more, and the window answers while its pages are made
    QrOrdem = std::make_unique<LeituraEmBlocos>(Conexao());
    // The configuration dataset only feeds the header; it is opened in monta() and reopened in
    // BeforePrint only if closed.
    QrConfigura->setReadOnly(true);
    QkpRelatorio->SetDataSet(QrOrdem.get());

    TBRBand* cabecalho = QkpRelatorio->Bands().SetHasPageHeader(true);
    const double y = CabecalhoEmpresa(cabecalho, QrConfigura);
    Titulo = TituloPeriodo(cabecalho, titulo, y, 195.9, &Inicial, &Final);
    Linha(cabecalho, y + 12.5);
    cabecalho->Size().SetHeight(y + 20);
    Linha(cabecalho, y + 18.5);

    TBRBand* detalhe = QkpRelatorio->Bands().SetHasDetail(true);
    detalhe->Size().SetHeight(5);

    // The summary band holds a rule, a caption and a COUNT expression, so the total printed is the
    // number of detail rows.
    TBRBand* sumario = QkpRelatorio->Bands().SetHasSummary(true);
    sumario->Size().SetHeight(10);
    Linha(sumario, 0.5);
    Rotulo(sumario, QStringLiteral("Total de Ordens:"), 0, 3)->SetFont(Fonte(9, true));
    auto* total = new TBRExpr(sumario);
    total->setObjectName(QStringLiteral("TotalOrdens"));
    total->SetExpression(QStringLiteral("COUNT"));
    total->SetMask(QStringLiteral("0000000"));
    total->SetFont(Fonte(9, true));
    total->SetBounds(30, 3, 20, 4);

    QkpRelatorio->BeforePrint = [this](TCustomBandReport*, bool&) {
        Inicial->SetCaption(opcoes_.periodo.textoInicial);
        Final->SetCaption(opcoes_.periodo.textoFinal);
        if (!QrConfigura->isOpen())
            QrConfigura->open();
        // Order matters: clearing comes before montaConsulta, which sets its own filter parameter,
        // and the dates are bound only after the SQL text exists.
        QrOrdem->close();
        QrOrdem->clearParams();
        montaConsulta();
        QrOrdem->setParam(QStringLiteral("dataini"), opcoes_.periodo.inicial);
        QrOrdem->setParam(QStringLiteral("datafin"), opcoes_.periodo.final);
        // the orders are numbered as they are entered: the numbers of the
        // period's first order and of the first after it tell about how
        // many it holds, for the progress
        QrOrdem->setTamanho(keySpanOfPeriodSql(QStringLiteral("ORDEM"), QStringLiteral("ORDEM"),
                                               QStringLiteral("DATAENTRADA"), QStringLiteral("dataini"),
                                               QStringLiteral("datafin"),
                                               QStringLiteral("(Select first 1 ORDEM from ORDEM order by ORDEM desc) + 1")));
        // The last argument to keySpanOfPeriodSql is the highest order number plus one.
        QrOrdem->open();
    };
    // the rows are let go as soon as the pages are made
    QkpRelatorio->AfterPreview = [this](TCustomBandReport*) { QrOrdem->close(); };
}

TFrmRelOrdemBase::~TFrmRelOrdemBase()
{
    delete QkpRelatorio; // before the rows it reads
}

// Runs after the subclass is fully built, so montaColunas reaches its override. The bands are
// fetched by type because the base constructor keeps no pointers to them.
void TFrmRelOrdemBase::monta()
{
    TBRCustomBand* cabecalho = QkpRelatorio->Bands().Band(TBRBandType::rbPageHeader);
    TBRCustomBand* detalhe = QkpRelatorio->Bands().Band(TBRBandType::rbDetail);
    montaColunas(cabecalho, detalhe);
    SemDetalheVazio(detalhe, QrOrdem.get());
    QrConfigura->open();
}

// ---------------------------------------------------------------- general

TFrmRelGerOS::TFrmRelGerOS(QObject* owner, const OpcoesRelOrdem& opcoes)
    : TFrmRelOrdemBase(owner, opcoes, QStringLiteral("Relatório Geral Ordem Serviço"))
{
    setObjectName(QStringLiteral("FrmRelGerOS"));
    monta();
}

void TFrmRelGerOS::montaColunas(TBRCustomBand* cabecalho, TBRCustomBand* detalhe)
{
    // The base makes the header y + 20 high, so titles land at y + 13.5, between the rules at y +
    // 12.5 and y + 18.5. For example, with y = 20 the header is 40 high and the titles are at
    // 33.5.
    const double y = cabecalho->Size().Height() - 6.5;
    Colunas(cabecalho, y, detalhe, QrOrdem.get(),
            {
                {"Ordem", "ORDEM", 0, 14, "#000000"},         {"Cliente", "NOMECLI", 15, 62, "", true},
                {"Entrada", "DATAENTRADA", 78, 18, ""},
                {"Concluído", "CONCLUIDO", 97, 15, ""},       {"Saída", "DATASOLUCAO", 113, 18, "dd/mm/yyyy"},
                {"Aparelho", "APARELHO", 132, 34, "", true},  {"Técnico", "TECNICO", 167, 28.9, "", true},
            });
}

void TFrmRelGerOS::montaConsulta()
{
    if (opcoes_.filtro == QLatin1String("TODOS")) {
        QrOrdem->setCommandText(QStringLiteral("Select * From Ordem,Cliente where DataEntrada >= :dataini and DataEntrada <= :datafin ")
                                + QStringLiteral("and ordem.cliente = Cliente.Cliente ")
                                + QStringLiteral("order by DataEntrada"));
    } else {
        QrOrdem->setCommandText(QStringLiteral("Select * From Ordem,cliente where DataEntrada >= :dataini and DataEntrada <= :datafin ")
                                + QStringLiteral("and ordem.cliente = Cliente.Cliente ")
                                + QStringLiteral(" and Concluido = :opcao ") + QStringLiteral(" order by DataEntrada"));
        QrOrdem->setParam(QStringLiteral("opcao"), opcoes_.filtro);
    }
}

// ---------------------------------------------------------------- by status

TFrmRelStaOS::TFrmRelStaOS(QObject* owner, const OpcoesRelOrdem& opcoes)
    : TFrmRelOrdemBase(owner, opcoes, QStringLiteral("Relatório Geral Status Ordem Serviço"))
{
    setObjectName(QStringLiteral("FrmRelStaOS"));
    // The solution date prints only for orders that have one.
    QkpRelatorio->Bands().Band(TBRBandType::rbDetail)->BeforePrint = [this](TBRCustomBand*, bool&) {
        // A missing column gives -1 here, and a missing column or a null value counts as no date,
        // so the field is disabled.
        const int i = QrOrdem->fieldIndex(QStringLiteral("DATASOLUCAO"));
        const QDate d = i >= 0 && !QrOrdem->fieldIsNull(i) ? QrOrdem->fieldValue(i).toDate() : QDate();
        // An invalid date, or one equal to the fixed date compared here, leaves the field disabled
        // for that row.
        DataSolucao->SetEnabled(d.isValid() && d != QDate(1899, 12, 30));
    };
    monta();
}

void TFrmRelStaOS::montaColunas(TBRCustomBand* cabecalho, TBRCustomBand* detalhe)
{
    const double y = cabecalho->Size().Height() - 6.5;
    const QList<TBRDBText*> campos = Colunas(
        cabecalho, y, detalhe, QrOrdem.get(),
        {
            {"Ordem", "ORDEM", 0, 14, "#000000"},        {"Cliente", "NOMECLI", 15, 70, "", true},
            {"Entrada", "DATAENTRADA", 86, 18, "DD/MM/YYYY"}, {"Saída", "DATASOLUCAO", 105, 18, "DD/MM/YYYY"},
            {"Aparelho", "APARELHO", 124, 40, "", true}, {"Status", "STATUS", 165, 30.9, ""},
        });
    // Index 3 is the fourth column, DATASOLUCAO; if the columns are reordered, this index must
    // follow.
    DataSolucao = campos.at(3);
}

void TFrmRelStaOS::montaConsulta()
{
    QrOrdem->setCommandText(QStringLiteral("Select * From Ordem,Cliente where DataEntrada >= :dataini and DataEntrada <= :datafin ")
                            + QStringLiteral("and ordem.Status = :wOpc ")
                            + QStringLiteral("and ordem.cliente = Cliente.Cliente ")
                            // the order number is the key: the date after it
                            // never decides, and without it the server walks
                            // the numbers' index keeping the period's orders
                            // (the rows come at once) instead of sorting them
                            + QStringLiteral("order by Ordem"));
    // Unlike the general report, the filter here is always applied: the options' value is compared
    // with the order's Status.
    QrOrdem->setParam(QStringLiteral("wOpc"), opcoes_.filtro);
}
