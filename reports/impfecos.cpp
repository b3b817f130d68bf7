/*
 * Builds the banded report for one order's closing and fills it from three read-only queries: the
 * order joined with its client, its item lines, and the shop's configuration. The constructor lays
 * out the title, detail and summary bands and hooks their print events. ImprimeFechamentoOS then
 * sets the queries' SQL and order parameter, opens them, sets the issue date and discount labels,
 * and previews the report. The summary reads the discount back from the global Parametro text and
 * the heading from the global TipoImpressao, so both must be set before the report runs.
 */
#include "impfecos.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "database.h"
#include "dataset.h"
#include "formatos.h"
#include "impressaofechamento.h"
#include "regrasfechamento.h"
#include "relatorio.h"
#include "rotinas.h"

#include <QWidget>
#include <exception>

using namespace relatorio;

namespace {
// A missing or null field counts as zero cents, so a line without a total adds nothing.
qint64 centavos(DataSet* d, const QString& campo)
{
    const QVariant v = d->value(campo);
    return v.isValid() && !v.isNull() ? v.value<Decimal>().cents() : 0;
}
} // namespace

TFrmImpFecOs::TFrmImpFecOs(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("FrmImpFecOs"));
    QkpOrdem = NovoRelatorio(this, QStringLiteral("QkpOrdem"), QStringLiteral("Impressão de Fechamento Ordem de Serviço"),
                             TBRPaperSize::Letter, 9);
    QkpOrdem->Options.FirstPageHeader = true;
    QkpOrdem->Options.LastPageFooter = true;
    QkpOrdem->PrintIfEmpty = true;
    QkpOrdem->PreviewInitialState = TWindowState::wsMaximized;

    QrOrdem = new DataSet(Conexao(), this);
    QrOrdem->setObjectName(QStringLiteral("QrOrdem"));
    QrOrdemDet = new DataSet(Conexao(), this);
    QrOrdemDet->setObjectName(QStringLiteral("QrOrdemDet"));
    QrConfigura = new DataSet(Conexao(), QStringLiteral("select * from CONFIGURACAO"), this);
    QrConfigura->setObjectName(QStringLiteral("QrConfigura"));
    for (DataSet* d : {QrOrdem, QrOrdemDet, QrConfigura})
        d->setReadOnly(true);
    // The detail band runs over QrOrdemDet's item lines; the other two queries feed the fields of
    // the title and summary.
    QkpOrdem->SetDataSet(QrOrdemDet);

    // title: the shop, the order and its client, the column heads
    TBRBand* titulo = QkpOrdem->Bands().SetHasTitle(true);
    titulo->setObjectName(QStringLiteral("BRBand1"));
    titulo->Frame().DrawBottom = true;
    titulo->Frame().Width = 2;
    // CabecalhoEmpresa returns the height the shop's heading takes; the client block and column
    // heads are placed below it at offsets from y.
    const double y = CabecalhoEmpresa(titulo, QrConfigura, false);
    // The order number sits at the right: label at 150, field from 158 with width 37, ending at
    // 195 like the right-hand columns.
    Rotulo(titulo, QStringLiteral("Nº"), 150, 0)->SetFont(Fonte(12, true));
    TBRDBText* numero = Campo(titulo, QrOrdem, QStringLiteral("ORDEM"), 158, 0, 37, QStringLiteral("#00000000"));
    numero->SetFont(Fonte(12, true));
    numero->SetBounds(158, 0, 37, 6);
    // Above the shop's address line, which has the whole width.
    Rotulo(titulo, QStringLiteral("Emissão :"), 150, 6);
    Emissao = Rotulo(titulo, QString(), 166, 6, 29);
    Emissao->setObjectName(QStringLiteral("Emissao"));
    Rotulo(titulo, QStringLiteral("Cliente :"), 0, y + 2);
    Campo(titulo, QrOrdem, QStringLiteral("CLIENTE"), 18, y + 2, 18, QStringLiteral("#00000000"));
    Rotulo(titulo, QStringLiteral("-"), 37, y + 2);
    // Name (60 characters) and address (80) have the rest of their lines.
    Campo(titulo, QrOrdem, QStringLiteral("NOMECLI"), 40, y + 2, 155.9);
    Rotulo(titulo, QStringLiteral("Endereço :"), 0, y + 7);
    Campo(titulo, QrOrdem, QStringLiteral("ENDERECOCLI"), 18, y + 7, 177.9);
    Rotulo(titulo, QStringLiteral("Bairro :"), 0, y + 12);
    Campo(titulo, QrOrdem, QStringLiteral("BAIRROCLI"), 18, y + 12, 48);
    Rotulo(titulo, QStringLiteral("Telefone :"), 68, y + 12);
    Campo(titulo, QrOrdem, QStringLiteral("TELEFONE01CLI"), 86, y + 12, 40);
    Titulo = Rotulo(titulo, QStringLiteral("Detalhamento de Serviços"), 0, y + 18, 195.9, TAlignment::taCenter);
    Titulo->setObjectName(QStringLiteral("Titulo"));
    Titulo->SetFont(Fonte(11, true));
    Titulo->SetBounds(0, y + 18, 195.9, 6);
    // Column heads sit 26 below the heading, leaving room for the client lines at y + 2, 7 and 12
    // and the title at y + 18 with height 6. The band ends 6 below the heads.
    const double yc = y + 26;
    Rotulo(titulo, QStringLiteral("Código"), 0, yc)->SetFont(Fonte(9, true));
    Rotulo(titulo, QStringLiteral("Descrição Produto"), 22, yc)->SetFont(Fonte(9, true));
    Rotulo(titulo, QStringLiteral("Quantidade"), 110, yc, 22, TAlignment::taCenter)->SetFont(Fonte(9, true));
    Rotulo(titulo, QStringLiteral("Valor Unitário"), 134, yc, 30, TAlignment::taRightJustify)->SetFont(Fonte(9, true));
    Rotulo(titulo, QStringLiteral("Valor Total"), 166, yc, 29, TAlignment::taRightJustify)->SetFont(Fonte(9, true));
    titulo->Size().SetHeight(yc + 6);

    // one line per item
    TBRBand* detalhe = QkpOrdem->Bands().SetHasDetail(true);
    detalhe->setObjectName(QStringLiteral("BRBand2"));
    detalhe->Size().SetHeight(5);
    Campo(detalhe, QrOrdemDet, QStringLiteral("CODPRODUTO"), 0, 0.5, 20);
    CampoLinhas(detalhe, QrOrdemDet, QStringLiteral("DESCPRODUTO"), 22, 0.5, 86);
    // a fraction the closing form stored prints with its decimals
    Campo(detalhe, QrOrdemDet, QStringLiteral("QUANTIDADE"), 110, 0.5, 22, QStringLiteral("0000.##"), TAlignment::taCenter);
    // The money columns share the x and width of their right-justified heads.
    Campo(detalhe, QrOrdemDet, QStringLiteral("VALORUNI"), 134, 0.5, 30, QStringLiteral("##0.00"), TAlignment::taRightJustify);
    Campo(detalhe, QrOrdemDet, QStringLiteral("VALORTOTAL"), 166, 0.5, 29, QStringLiteral("##0.00"),
          TAlignment::taRightJustify);

    SemDetalheVazio(detalhe, QrOrdemDet);

    // totals (the widest amount an order holds fits their labels)
    TBRBand* sumario = QkpOrdem->Bands().SetHasSummary(true);
    sumario->setObjectName(QStringLiteral("BRBand3"));
    sumario->Size().SetHeight(28);
    Linha(sumario, 1);
    Rotulo(sumario, QStringLiteral("Valor Ordem = >"), 120, 4);
    Total = Rotulo(sumario, QString(), 150, 4, 45, TAlignment::taRightJustify);
    Total->setObjectName(QStringLiteral("Total"));
    Rotulo(sumario, QStringLiteral("Valor Desconto  = >"), 120, 9);
    Desc = Rotulo(sumario, QString(), 150, 9, 45, TAlignment::taRightJustify);
    Desc->setObjectName(QStringLiteral("Desc"));
    Rotulo(sumario, QStringLiteral("Valor Total  = >"), 120, 14)->SetFont(Fonte(9, true));
    Geral = Rotulo(sumario, QString(), 150, 14, 45, TAlignment::taRightJustify);
    Geral->setObjectName(QStringLiteral("Geral"));
    Geral->SetFont(Fonte(9, true));
    Rotulo(sumario, QStringLiteral("Técnico :"), 0, 20);
    Campo(sumario, QrOrdem, QStringLiteral("TECNICO"), 16, 20, 60);

    titulo->BeforePrint = [this](TBRCustomBand*, bool&) {
        // The running sum restarts whenever the title prints. A non-empty TipoImpressao replaces
        // the heading "Detalhamento de Serviços".
        totalGeral_ = 0;
        if (!TipoImpressao.isEmpty())
            Titulo->SetCaption(TipoImpressao);
    };
    detalhe->AfterPrint = [this](TBRCustomBand*, bool impressa) {
        // Only lines actually printed add to the sum.
        if (impressa)
            totalGeral_ += centavos(QrOrdemDet, QStringLiteral("VALORTOTAL"));
    };
    sumario->BeforePrint = [this](TBRCustomBand*, bool&) {
        // the amount received: the order's value less its discount
        totalGeral_ = centavos(QrOrdem, QStringLiteral("VALORTOT"));
        Total->SetCaption(Reais(totalGeral_));
        // Desc has a caption only when ImprimeFechamentoOS found a positive discount. In that case
        // Parametro is parsed back to cents, and text that does not parse subtracts nothing. With
        // VALORTOT 150,00 and a discount parsed as 1000 cents, Total shows 15000 cents and Geral
        // 14000.
        if (!Desc->Caption().isEmpty())
            totalGeral_ -= formatos::ParseDecimal(Parametro, 2).value_or(0);
        else
            Desc->SetCaption(QStringLiteral("R$ 0,00"));
        Geral->SetCaption(Reais(totalGeral_));
    };
}

void ImprimeFechamentoOS(QWidget* dono, const PedidoImpressaoFechamento& pedido)
{
    try {
        TFrmImpFecOs f(dono);
        // The issue date comes from the request, not from the order's record.
        f.Emissao->SetCaption(formatos::DateToStr(pedido.emissao));
        f.QrOrdem->setCommandText(QStringLiteral(
            "Select * from Ordem, Cliente where ORDEM.ordem = :Ordem and ORDEM.Cliente = Cliente.Cliente"));
        f.QrOrdem->setParam(QStringLiteral("Ordem"), pedido.ordem);
        f.QrOrdem->open();
        f.QrOrdemDet->setCommandText(QStringLiteral("Select * from OrdemDet where CodOrdem = :Ordem"));
        f.QrOrdemDet->setParam(QStringLiteral("Ordem"), pedido.ordem);
        f.QrOrdemDet->open();
        f.QrConfigura->open();
        // Both are cleared first, so a discount from an earlier print cannot reach this one. With
        // no positive discount the summary then prints "R$ 0,00".
        Parametro.clear();
        f.Desc->SetCaption(QString());
        if (pedido.valorDesc > 0) {
            f.Desc->SetCaption(Reais(pedido.valorDesc));
            Parametro = TextoSimples(pedido.valorDesc);
        }
        // The report is always previewed, never sent straight to the printer.
        Executa(*f.QkpOrdem, Saida::Visualizar);
    } catch (const std::exception& e) {
        // A database error shows its own message instead of what(); any other standard exception
        // shows what().
        const auto* db = dynamic_cast<const DbError*>(&e);
        Mensagem(db ? db->message() : QString::fromStdString(e.what()), QStringLiteral("Atenção ! ! ! "), 16, dono);
    }
}
