/*
 * Builds the free receipt as a banded report: the title band carries the first copy's heading, and
 * the detail band carries the first copy's body, the cut mark, then the second copy's heading and
 * body further down. The helpers cabecalho and corpo place their controls at a vertical offset y,
 * so one layout serves both copies. The detail band's BeforePrint writes the amount in words and
 * the town-and-date line into both copies from the current receipt row. The report's BeforePrint
 * reopens both datasets so each run reads the rows as they are then.
 */
#include "imprecavulso.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "brpdffilter.h"
#include "database.h"
#include "dataset.h"
#include "formatos.h"
#include "extenso.h"
#include "relatorio.h"
#include "rotinas.h"

using namespace relatorio;

namespace {

const double kLargura = 190;

// The heading of one copy at `y`: the shop, "RECIBO", the number and the copy.
void cabecalho(TBRCustomBand* banda, RecordSource* config, RecordSource* recibo, double y, const QString& via)
{
    // CabecalhoEmpresa takes no offset, so its controls are shifted afterwards: a control at top 3
    // in the second copy (y 90) ends at 93.
    const auto desloca = [y](TBRPrintable* p) { p->Size().SetTop(p->Size().Top() + y); };
    // The band's controls from before the shared heading is added, so only the new ones are
    // shifted; on the detail band this leaves the first copy's controls where they are.
    const QList<TBRPrintable*> antes = banda->Printables();
    CabecalhoEmpresa(banda, config, false);
    for (TBRPrintable* p : banda->Printables())
        if (!antes.contains(p))
            desloca(p);
    TBRLabel* titulo = Rotulo(banda, QStringLiteral("RECIBO"), 0, y + 20, kLargura, TAlignment::taCenter);
    titulo->SetFont(Fonte(14, true));
    titulo->SetBounds(0, y + 20, kLargura, 7);
    Rotulo(banda, QStringLiteral("Nº"), 145, y)->SetFont(Fonte(12, true));
    TBRDBText* numero = Campo(banda, recibo, QStringLiteral("CODIGO"), 153, y, 37, QStringLiteral("000000"));
    numero->SetFont(Fonte(12, true));
    numero->SetBounds(153, y, 37, 6);
    // Above the shop's address line, which has the whole width.
    Rotulo(banda, via, 145, y + 5.5)->SetFont(Fonte(10, true));
}

// The body of one copy at `y`; gives back its amount-in-words and date labels.
std::pair<TBRLabel*, TBRLabel*> corpo(TBRCustomBand* banda, RecordSource* recibo, double y)
{
    const QFont texto = Fonte(10);
    auto rotulo = [&](const QString& t, double left, double top, double width = 0) {
        TBRLabel* l = Rotulo(banda, t, left, top, width);
        l->SetFont(texto);
        return l;
    };
    auto campo = [&](const QString& c, double left, double top, double width, const QString& mascara = QString()) {
        TBRDBText* d = Campo(banda, recibo, c, left, top, width, mascara);
        d->SetFont(Fonte(10, true));
        d->SetBounds(left, top, width, 5);
        return d;
    };
    rotulo(QStringLiteral("Recebemos de "), 0, y);
    campo(QStringLiteral("CLIENTE"), 25, y, 165);
    rotulo(QStringLiteral("a importância de R$ "), 0, y + 6);
    campo(QStringLiteral("VALOR"), 36, y + 6, 60, QStringLiteral("###,##0.00"));
    TBRLabel* valor = rotulo(QStringLiteral("Valor "), 0, y + 12, kLargura);
    valor->SetWordWrap(true);
    valor->SetBounds(0, y + 12, kLargura, 10);
    rotulo(QStringLiteral("referente a "), 0, y + 23);
    TBRDBText* historico = campo(QStringLiteral("HISTORICO"), 20, y + 23, 170);
    historico->SetWordWrap(true);
    historico->SetBounds(20, y + 23, 170, 10);
    rotulo(QStringLiteral("Para maior clareza, firmamos o presente."), 0, y + 35);
    TBRLabel* data = rotulo(QStringLiteral("Data"), 80, y + 43, 110);
    data->SetAlignment(TAlignment::taRightJustify);
    Linha(banda, y + 56, kLargura);
    rotulo(QStringLiteral("Assinatura"), 120, y + 58, 50)->SetAlignment(TAlignment::taCenter);
    rotulo(QStringLiteral("Observações"), 0, y + 64);
    // Up to 300 characters: five lines of 8 points fit above the cut mark.
    TBRDBText* obs = Campo(banda, recibo, QStringLiteral("OBSERVACAO"), 25, y + 64, 165);
    obs->SetWordWrap(true);
    obs->SetFont(Fonte(8));
    obs->SetBounds(25, y + 64, 165, 17);
    return {valor, data};
}

} // namespace

QString DataRecibo(const QString& cidade, const QDate& data)
{
    // With an empty town, as when there is no configuration row, the line starts with the comma.
    return cidade + formatos::FormatDate(QStringLiteral(", dd 'de' mmmmm 'de' yyyy"), data);
}

TFrmImpRecAvulso::TFrmImpRecAvulso(QObject* owner, int codigo) : QObject(owner)
{
    setObjectName(QStringLiteral("FrmImpRecAvulso"));
    BandReport1 = NovoRelatorio(this, QStringLiteral("BandReport1"), QStringLiteral("Recibo Brelmonte Ordem de Serviço"),
                                TBRPaperSize::A4, 9);
    PDFFilter = new TBRPDFFilter(this);
    PDFFilter->setObjectName(QStringLiteral("PDFFilter"));

    QrConfigura = new DataSet(Conexao(), QStringLiteral("select * from CONFIGURACAO"), this);
    QrConfigura->setObjectName(QStringLiteral("QrConfigura"));
    // The parameter picks one receipt, so the detail band prints once.
    spdsRecibo = new DataSet(Conexao(), QStringLiteral("select * from RECIBO where CODIGO = :COD"), this);
    spdsRecibo->setObjectName(QStringLiteral("spdsRecibo"));
    spdsRecibo->setParam(QStringLiteral("COD"), codigo);
    for (DataSet* d : {QrConfigura, spdsRecibo})
        d->setReadOnly(true);
    // The detail band repeats per row of spdsRecibo; the configuration is read only through the
    // fields the controls and BeforePrint name.
    BandReport1->SetDataSet(spdsRecibo);

    TBRBand* titulo = BandReport1->Bands().SetHasTitle(true);
    // The first copy's heading goes in the title band at 0; the second copy's heading is drawn
    // inside the detail band at 90, below the cut mark.
    cabecalho(titulo, QrConfigura, spdsRecibo, 0, QStringLiteral("1ª Via"));
    titulo->Size().SetHeight(30);

    TBRBand* detalhe = BandReport1->Bands().SetHasDetail(true);
    std::tie(Valor1, Data1) = corpo(detalhe, spdsRecibo, 0);
    TBRLabel* corte = Rotulo(detalhe, QStringLiteral("- - - - - - - - - - - - - - - - - - Marca de Corte - - - - - - - - - - - - - - - - - -"),
                             0, 82, kLargura, TAlignment::taCenter);
    corte->SetFont(Fonte(8));
    cabecalho(detalhe, QrConfigura, spdsRecibo, 90, QStringLiteral("2ª Via"));
    std::tie(Valor2, Data2) = corpo(detalhe, spdsRecibo, 120);
    // The first body spans 0 to 81 (observations at 64 plus 17), the cut mark sits at 82, the
    // second heading starts at 90 and the second body runs from 120 to 201, so 202 holds
    // everything.
    detalhe->Size().SetHeight(202);

    detalhe->BeforePrint = [this](TBRCustomBand*, bool&) {
        const QVariant v = spdsRecibo->value(QStringLiteral("VALOR"));
        // A missing or null VALOR gives 0 cents, so the words still print. An amount such as 12.50
        // arrives as 1250 cents.
        const qint64 centavos = v.isValid() && !v.isNull() ? v.value<Decimal>().cents() : 0;
        const QString palavras = QStringLiteral("(") + Extenso(centavos) + QStringLiteral(")");
        Valor1->SetCaption(palavras);
        Valor2->SetCaption(palavras);
        // An empty configuration table gives an empty town rather than reading a field with no
        // row.
        const QString data = DataRecibo(QrConfigura->isEmpty() ? QString() : QrConfigura->field(QStringLiteral("CIDADEEMP")).asString(),
                                        spdsRecibo->field(QStringLiteral("DATA")).asDate());
        Data1->SetCaption(data);
        Data2->SetCaption(data);
    };

    BandReport1->BeforePrint = [this](TCustomBandReport*, bool&) {
        // Closing and opening again reruns both selects before each print, so a second print shows
        // current data.
        QrConfigura->close();
        QrConfigura->open();
        spdsRecibo->close();
        spdsRecibo->open();
    };
}
