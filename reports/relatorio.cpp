/*
 * These helpers are shared by the band reports. Executa runs a report to the preview or the
 * printer under an optional process-wide Observador. The other functions lay out labels, data
 * fields, column rows, the shop heading and rules in millimetres on bands. DefineObservador
 * replaces the observer, a function-local static; Executa copies it when a run starts, so a
 * replacement made during the run does not affect it. Both ImpressoraDisponivel and Executa treat
 * an observer's output file as a place to print.
 */
#include "relatorio.h"

#include "bandrpt.h"
#include "brextras.h"
#include "formatos.h"
#include "recordsource.h"
#include "spoolwatch.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace relatorio {

namespace {
// The static is built on first use, and there is one for the whole process.
Observador& observador()
{
    static Observador o;
    return o;
}
} // namespace

void DefineObservador(Observador o)
{
    observador() = std::move(o);
}

void DevolveMemoria()
{
#if defined(__GLIBC__)
    // This glibc call returns free heap memory to the system; on other C libraries the function
    // does nothing.
    malloc_trim(0);
#endif
}

bool ImpressoraDisponivel()
{
    return bool(observador().arquivoImpressao) || !TBRPrinter::printerNames().isEmpty();
}

bool Executa(TCustomBandReport& rep, Saida saida)
{
    // The observer is copied, so the run uses the functions set when it began.
    const Observador o = observador();
    bool impresso = true;
    // A preview always counts as printed.
    if (saida == Saida::Visualizar) {
        rep.Preview();
    } else {
        // The observer's file wins over any printer; SemImpressora is thrown only when there is
        // neither a file name nor any installed printer.
        if (o.arquivoImpressao)
            rep.PrinterSettings.OutputFileName = o.arquivoImpressao(rep);
        if (rep.PrinterSettings.OutputFileName.isEmpty() && TBRPrinter::printerNames().isEmpty())
            throw SemImpressora();
        // The job list is set up before Print and read after it. Any job still listed means one
        // was left in a queue unprinted, so the run counts as not printed.
        rawprint::UnprintedJobs naFila;
        rep.Print();
        // a cancelled run returns as a finished one does, its job aborted;
        // a Cancel that only ended the wait for the spooler leaves the job
        // handed over to it and followed on, not printed yet
        impresso = !rep.Cancelled && naFila.jobs().isEmpty();
    }
    // `depois` sees previews and prints alike, but not a run that threw, since the exception
    // leaves before it.
    if (o.depois)
        o.depois(rep, saida);
    return impresso;
}

QString Reais(qint64 centavos)
{
    return formatos::FormatDecimal(QStringLiteral("R$ ###,##0.#0"), centavos, 2);
}

QFont Fonte(double pontos, bool negrito)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

TBandReport* NovoRelatorio(QObject* dono, const QString& nome, const QString& titulo, TBRPaperSize papel,
                           double pontos)
{
    // The report is owned by `dono` through the QObject tree.
    auto* r = new TBandReport(dono);
    r->setObjectName(nome);
    r->SetUnits(TBRUnit::MM);
    r->Page().SetPaperSize(papel);
    r->Page().SetOrientation(TPrinterOrientation::poPortrait);
    r->SetFont(Fonte(pontos));
    r->ReportTitle = titulo;
    return r;
}

TBRLabel* TituloPeriodo(TBRCustomBand* cabecalho, const QString& titulo, double y, double largura,
                        TBRLabel** inicial, TBRLabel** final)
{
    // The title takes y+1 to y+7 mm, and the period row sits at y+8. `inicial` and `final` are
    // written through the pointers, so both must be valid.
    TBRLabel* t = Rotulo(cabecalho, titulo, 0, y + 1, largura, TAlignment::taCenter);
    t->SetFont(Fonte(11, true));
    t->SetBounds(0, y + 1, largura, 6);
    Rotulo(cabecalho, QStringLiteral("Período"), 0, y + 8);
    *inicial = Rotulo(cabecalho, QString(), 15, y + 8, 20);
    (*inicial)->setObjectName(QStringLiteral("Inicial"));
    Rotulo(cabecalho, QStringLiteral("a"), 36, y + 8);
    *final = Rotulo(cabecalho, QString(), 40, y + 8, 20);
    (*final)->setObjectName(QStringLiteral("Final"));
    return t;
}

TBRLabel* Rotulo(QObject* banda, const QString& texto, double left, double top, double width, TAlignment alinhamento)
{
    // The parent is the band or control passed in, which owns the label.
    auto* l = new TBRLabel(banda, texto);
    // in millimetres, as every report here is laid out, also when made while
    // a report runs (the report then works in its native unit)
    l->Size().SetUnits(TBRUnit::MM);
    l->SetWordWrap(false);
    // A positive width fixes the box and turns auto-size off. Width 0 leaves auto-size as it is
    // and only gives a 10 mm starting box.
    if (width > 0) {
        l->SetAutoSize(false);
        l->SetBounds(left, top, width, 4);
    } else {
        l->SetBounds(left, top, 10, 4);
    }
    l->SetAlignment(alinhamento);
    return l;
}

TBRDBText* Campo(QObject* banda, RecordSource* dados, const QString& campo, double left, double top, double width,
                 const QString& mascara, TAlignment alinhamento)
{
    auto* t = new TBRDBText(banda);
    t->SetAutoSize(false);
    t->SetWordWrap(false);
    t->SetDataSet(dados);
    t->SetDataField(campo);
    t->Mask = mascara;
    t->SetBounds(left, top, width, 4);
    t->SetAlignment(alinhamento);
    return t;
}

TBRDBText* CampoLinhas(QObject* banda, RecordSource* dados, const QString& campo, double left, double top,
                       double width)
{
    TBRDBText* t = Campo(banda, dados, campo, left, top, width);
    t->SetWordWrap(true);
    // AutoStretch lets the wrapped text make the band taller, so long values are not cut.
    t->AutoStretch = true;
    return t;
}

QList<TBRDBText*> Colunas(TBRCustomBand* cabecalho, double y, TBRCustomBand* detalhe, RecordSource* dados,
                          std::initializer_list<ColunaRelatorio> lista)
{
    QList<TBRDBText*> campos;
    for (const ColunaRelatorio& c : lista) {
        Rotulo(cabecalho, QString::fromUtf8(c.titulo), c.left, y)->SetFont(Fonte(8, true));
        // `linhas` chooses the wrapping field, and then the column's mask is not used.
        campos << (c.linhas ? CampoLinhas(detalhe, dados, QString::fromLatin1(c.campo), c.left, 0.5, c.width)
                            : Campo(detalhe, dados, QString::fromLatin1(c.campo), c.left, 0.5, c.width,
                                    QString::fromLatin1(c.mascara)));
    }
    return campos;
}

TBRSysData* Sistema(QObject* banda, TBRSysDataType tipo, const QString& texto, double left, double top)
{
    auto* s = new TBRSysData(banda, tipo);
    s->SetText(texto);
    s->SetBounds(left, top, 10, 4);
    return s;
}

double CabecalhoEmpresa(TBRCustomBand* banda, RecordSource* config, bool comPagina)
{
    TBRDBText* nome = Campo(banda, config, QStringLiteral("NOMEMP"), 0, 0, 140);
    nome->SetFont(Fonte(12, true));
    nome->SetBounds(0, 0, 140, 6);
    Campo(banda, config, QStringLiteral("NOMEFAN"), 0, 6, 140);
    // The address (80 characters) has the whole width of its line.
    double largura = 195.9;
    // With a report attached, the address width is the page's native width less both margins,
    // divided by 10 to give millimetres. Without one, it falls back to 195.9.
    if (TCustomBandReport* r = banda->ParentReport()) {
        TBRPage& p = r->Page();
        largura = (p.Native(TBRPage::WidthIndex) - p.Native(TBRPage::LeftMarginIndex)
                   - p.Native(TBRPage::RightMarginIndex)) / 10.0;
    }
    Campo(banda, config, QStringLiteral("ENDEMP"), 0, 10, largura);
    Campo(banda, config, QStringLiteral("BAIRROEMP"), 0, 14, 45);
    Campo(banda, config, QStringLiteral("CIDADEEMP"), 46, 14, 45);
    Campo(banda, config, QStringLiteral("UFEMP"), 92, 14, 8);
    Rotulo(banda, QStringLiteral("Fone :"), 102, 14);
    Campo(banda, config, QStringLiteral("TEL01EMP"), 112, 14, 40);
    if (comPagina) {
        Sistema(banda, TBRSysDataType::qrsDate, QStringLiteral("Emissão : "), 150, 0);
        Sistema(banda, TBRSysDataType::qrsPageNumber, QStringLiteral("Página : "), 150, 5);
    }
    // The rows sit at 0, 6, 10 and 14 mm, and the last is 4 mm high, which gives 19 mm in all.
    return 19;
}

void SemDetalheVazio(TBRCustomBand* detalhe, RecordSource* dados)
{
    // The earlier handler is captured by value, so this must be called after the band's own
    // BeforePrint is set. Calling it twice wraps the wrapper.
    auto anterior = detalhe->BeforePrint;
    detalhe->BeforePrint = [anterior, dados](TBRCustomBand* banda, bool& imprime) {
        // Inactive or empty data stops the band before the earlier handler runs, so that handler
        // never sees an empty row.
        if (!dados->isActive() || dados->recordCount() == 0) {
            imprime = false;
            return;
        }
        if (anterior)
            anterior(banda, imprime);
    };
}

void Linha(TBRCustomBand* banda, double top, double width)
{
    auto* r = new TBRHRule(banda);
    r->SetBounds(0, top, width, 1);
}

BotoesSaida CriaBotoesSaida(QWidget* form, QBoxLayout* layout)
{
    auto* botoes = new QHBoxLayout;
    auto* visualiza = new QToolButton(form);
    visualiza->setObjectName(QStringLiteral("SbVisualiza"));
    visualiza->setText(QStringLiteral("&Visualizar"));
    auto* imprime = new QToolButton(form);
    imprime->setObjectName(QStringLiteral("SbImprime"));
    imprime->setText(QStringLiteral("&Imprimir"));
    // The stretch comes first, so the buttons sit at the right. The caller connects them.
    botoes->addStretch();
    botoes->addWidget(visualiza);
    botoes->addWidget(imprime);
    layout->addLayout(botoes);
    return {visualiza, imprime};
}

} // namespace relatorio
