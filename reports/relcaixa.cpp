/*
 * TFrmGerRelCaixa takes a period and a payment form, keeps the form in a file-level static, and
 * builds one TFrmRelMovCaixa for each run. The report reads MOV_CAIXA in blocks through
 * LeituraEmBlocos. The report's BeforePrint reopens the configuration and the movements and zeroes
 * the totals. Each detail row that prints adds its amount to the running balance and to its form's
 * net in AfterPrint. The summary's BeforePrint then turns those sums into the total and a framed
 * list of per-form labels made while the report runs.
 */
#include "relatorio.h"
#include "relcaixa.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "brpdffilter.h"
#include "brshapes.h"
#include "campodata.h"
#include "caixaregras.h"
#include "database.h"
#include "dataset.h"
#include "formatos.h"
#include "leituraemblocos.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using namespace relatorio;

namespace {

const QString kTodos = QStringLiteral("TODOS");

// The last chosen form is kept for the whole process, so forma() still gives it after the dialog
// has gone.
QString& formaEscolhida()
{
    static QString f;
    return f;
}

} // namespace

// ---------------------------------------------------------------- report

TFrmRelMovCaixa::TFrmRelMovCaixa(QObject* owner, const QDate& inicial, const QDate& final, const QString& forma)
    : QObject(owner), inicial_(inicial), final_(final), forma_(forma)
{
    setObjectName(QStringLiteral("FrmRelMovCaixa"));
    BRepCaixa = NovoRelatorio(this, QStringLiteral("BRepCaixa"), QStringLiteral("Relatório Movimentação Caixa"),
                              TBRPaperSize::A4);
    // An empty period still prints the heading and a zero total; SemDetalheVazio keeps the detail
    // band out.
    BRepCaixa->PrintIfEmpty = true;
    PDFFilter = new TBRPDFFilter(this);
    PDFFilter->setObjectName(QStringLiteral("PDFFilter"));

    QrConfigura = new DataSet(Conexao(), QStringLiteral("select * from CONFIGURACAO"), this);
    QrConfigura->setObjectName(QStringLiteral("QrConfigura"));
    QrConfigura->setReadOnly(true);
    // the movements of a period, read a block at a time: five years hold a
    // million, and the window answers while the pages are made
    spdsMovtoCaixa = std::make_unique<LeituraEmBlocos>(Conexao());
    BRepCaixa->SetDataSet(spdsMovtoCaixa.get());

    // The heading is laid out under the shop block: the title from y+1, the period at y+8, a rule
    // at y+12.5, column titles at y+14, a rule at y+18.5, and the band ends at y+20.
    TBRBand* cabecalho = BRepCaixa->Bands().SetHasPageHeader(true);
    const double y = CabecalhoEmpresa(cabecalho, QrConfigura);
    const double largura = 190;
    TituloPeriodo(cabecalho, BRepCaixa->ReportTitle, y, largura, &Inicial, &Final);
    Linha(cabecalho, y + 12.5, largura);
    cabecalho->Size().SetHeight(y + 20);
    Linha(cabecalho, y + 18.5, largura);

    TBRBand* detalhe = BRepCaixa->Bands().SetHasDetail(true);
    detalhe->Size().SetHeight(5);
    const struct {
        const char* titulo;
        const char* campo;
        double left, width;
        const char* mascara;
        TAlignment alinhamento;
        bool linhas; // long texts wrap in their column, the row growing
    } colunas[] = {
        {"Data", "DATA_MOV", 0, 15, "dd/MM/yyyy", TAlignment::taLeftJustify, false},
        {"Hora", "HORA", 16, 12, "", TAlignment::taLeftJustify, false},
        {"Histórico", "HISTORICO", 29, 66, "", TAlignment::taLeftJustify, true},
        {"Usuário", "USUARIO", 96, 19, "", TAlignment::taLeftJustify, true},
        // the largest amount of the column whole: 9999999999999,99
        {"Valor", "VALOR", 116, 27, "##0.00", TAlignment::taRightJustify, false},
        {"Tipo", "TIPO", 144, 7, "", TAlignment::taCenter, false},
        {"Forma", "FORMA", 152, 38, "", TAlignment::taLeftJustify, true},
    };
    for (const auto& c : colunas) {
        // Left-justified titles size to their text. Right and centred titles take the column's
        // width, so they line up with the values under them.
        Rotulo(cabecalho, QString::fromUtf8(c.titulo), c.left, y + 14, c.alinhamento == TAlignment::taLeftJustify ? 0 : c.width,
               c.alinhamento)
            ->SetFont(Fonte(8, true));
        TBRDBText* t = c.linhas
            ? CampoLinhas(detalhe, spdsMovtoCaixa.get(), QString::fromLatin1(c.campo), c.left, 0.5, c.width)
            : Campo(detalhe, spdsMovtoCaixa.get(), QString::fromLatin1(c.campo), c.left, 0.5, c.width,
                    QString::fromLatin1(c.mascara), c.alinhamento);
        if (QLatin1String(c.campo) == QLatin1String("TIPO")) {
            // receipts "+", payments "-"
            t->OnPrint = [](TBRCustomLabel*, QString& valor) {
                // Values other than R and P print unchanged.
                if (valor == QLatin1String("R"))
                    valor = QStringLiteral("+");
                else if (valor == QLatin1String("P"))
                    valor = QStringLiteral("-");
            };
        }
    }
    detalhe->AfterPrint = [this](TBRCustomBand*, bool impressa) {
        // Only rows that printed are counted, so a band held back by SemDetalheVazio adds nothing.
        if (!impressa)
            return;
        const QVariant v = spdsMovtoCaixa->value(QStringLiteral("VALOR"));
        // A null VALOR counts as zero.
        const qint64 valor = v.isNull() || !v.isValid() ? 0 : v.value<Decimal>().cents();
        const QString tipo = spdsMovtoCaixa->value(QStringLiteral("TIPO")).toString();
        // The balance subtracts every type that is not R, while the per-form nets count only R and
        // P. For example, R 100,00 then P 30,00 in one form leave 7000 cents both in saldo_ and in
        // that form's net.
        if (tipo == QLatin1String("R"))
            saldo_ += valor;
        else
            saldo_ -= valor;
        // each form's receipts less its payments, from the rows printed
        const QString forma = spdsMovtoCaixa->value(QStringLiteral("FORMA")).toString();
        if (tipo == QLatin1String("R"))
            liquidos_[forma] += valor;
        else if (tipo == QLatin1String("P"))
            liquidos_[forma] -= valor;
    };

    SemDetalheVazio(detalhe, spdsMovtoCaixa.get());

    TBRBand* sumario = BRepCaixa->Bands().SetHasSummary(true);
    sumario->Size().SetHeight(12);
    Linha(sumario, 0.5, largura);
    Rotulo(sumario, QStringLiteral("Total em Caixa"), 0, 3)->SetFont(Fonte(10, true));
    Total = Rotulo(sumario, QStringLiteral("Total"), 30, 3);
    Total->setObjectName(QStringLiteral("QrlTotal"));
    Total->SetFont(Fonte(10, true));
    QkpShape = new TBRShape(sumario);
    QkpShape->setObjectName(QStringLiteral("QkpShape"));
    QkpShape->Brush().Solid = false;
    QkpShape->SetBounds(60, 8, 70, 1);
    QkpShape->SetEnabled(false);
    sumario->BeforePrint = [this](TBRCustomBand*, bool&) {
        Total->SetCaption(Reais(saldo_));
        // the forms' totals were summed as the movements printed: the
        // period's movements are read once, as the report goes
        QList<LiquidoForma> totais;
        // QMap iterates in key order, so the forms are listed alphabetically.
        for (auto it = liquidos_.cbegin(); it != liquidos_.cend(); ++it)
            totais.append({it.key(), it.value()});
        MontaTotaisFormas(totais);
        for (TBRLabel* l : rotulos_)
            l->Prepare(); // made while the report runs: ready as those made before
    };

    // The SQL is built again for each run; the FORMA condition and its parameter are added only
    // when a single form was chosen.
    BRepCaixa->BeforePrint = [this](TCustomBandReport*, bool&) {
        QrConfigura->close();
        QrConfigura->open();
        Inicial->SetCaption(formatos::DateToStr(inicial_));
        Final->SetCaption(formatos::DateToStr(final_));
        spdsMovtoCaixa->close();
        spdsMovtoCaixa->clearParams();
        spdsMovtoCaixa->setCommandText(QStringLiteral("Select * from MOV_CAIXA where DATA_MOV >= :dataini and DATA_MOV <= :datafin ")
                                       + (forma_ == kTodos ? QString() : QStringLiteral("and FORMA = :opcao "))
                                       + QStringLiteral(" order by DATA_MOV, HORA"));
        spdsMovtoCaixa->setParam(QStringLiteral("dataini"), inicial_);
        spdsMovtoCaixa->setParam(QStringLiteral("datafin"), final_);
        if (forma_ != kTodos)
            spdsMovtoCaixa->setParam(QStringLiteral("opcao"), forma_);
        // the day rows count the period's movements (of every form: the
        // progress of one form's report runs ahead)
        spdsMovtoCaixa->setTamanho(CaixaRegras::sqlQuantidadePeriodo(QStringLiteral("dataini"), QStringLiteral("datafin")));
        spdsMovtoCaixa->open();
        // The totals are zeroed after the rows are opened and before any row prints, so a second
        // run starts again from nothing.
        saldo_ = 0;
        liquidos_.clear();
    };
    // the rows are let go as soon as the pages are made
    BRepCaixa->AfterPreview = [this](TCustomBandReport*) { spdsMovtoCaixa->close(); };
}

TFrmRelMovCaixa::~TFrmRelMovCaixa()
{
    delete BRepCaixa; // before the rows it reads
}

// Labels from an earlier call are deleted first, so a summary printed again does not stack
// duplicates.
void TFrmRelMovCaixa::MontaTotaisFormas(const QList<LiquidoForma>& totais)
{
    qDeleteAll(rotulos_);
    rotulos_.clear();
    TBRCustomBand* sumario = BRepCaixa->Bands().Band(TBRBandType::rbSummary);
    // in millimetres, also while the report runs (it then works in its
    // native unit)
    sumario->Size().SetUnits(TBRUnit::MM);
    QkpShape->Size().SetUnits(TBRUnit::MM);
    // Each label as wide as its text; the frame 70 mm wide, or wider when a
    // label needs it, both centred on the page's 190 mm.
    const double topo = 9, altura = 4.5, centro = 95;
    double largura = 70;
    for (const LiquidoForma& t : totais) {
        TBRLabel* l = Rotulo(sumario, t.forma + QStringLiteral(" = ") + Reais(t.liquido), 0,
                             topo + 1 + altura * rotulos_.size());
        l->setObjectName(QStringLiteral("Qrl%1").arg(rotulos_.size() + 1));
        l->SetFont(Fonte(10, true));
        largura = std::max(largura, l->Size().Width() + 4);
        rotulos_ << l;
    }
    // Centring waits until every label has its final width; 95 mm is half of the 190 mm line.
    for (TBRLabel* l : rotulos_)
        l->Size().SetLeft(centro - l->Size().Width() / 2);
    // The frame around the labels, and room for them in the band.
    QkpShape->SetEnabled(!rotulos_.isEmpty());
    QkpShape->SetBounds(centro - largura / 2, topo, largura, altura * rotulos_.size() + 2);
    sumario->Size().SetHeight(std::max(12.0, topo + altura * rotulos_.size() + 4));
}

// ---------------------------------------------------------------- options

TFrmGerRelCaixa::TFrmGerRelCaixa(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmGerRelCaixa"));
    setWindowTitle(QStringLiteral("Movimentação Caixa"));
    auto* raiz = new QVBoxLayout(this);

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* linha = new QHBoxLayout(periodo);
    const QDate hoje = AgoraSistema().date();
    // The period defaults to the last 30 days up to today.
    DtaIni = new CampoData(hoje.addDays(-30), periodo);
    DtaIni->setObjectName(QStringLiteral("DtaIni"));
    DtaFim = new CampoData(hoje, periodo);
    DtaFim->setObjectName(QStringLiteral("DtaFim"));
    for (auto [edit, rotulo] : {std::pair{DtaIni, QStringLiteral("&Início")}, std::pair{DtaFim, QStringLiteral("&Final")}}) {
        auto* l = new QLabel(rotulo, periodo);
        l->setBuddy(edit);
        linha->addWidget(l);
        linha->addWidget(edit);
    }
    raiz->addWidget(periodo);

    auto* formas = new QGroupBox(QStringLiteral("Formas de Pagamento"), this);
    auto* lf = new QHBoxLayout(formas);
    cbForma = new QComboBox(formas);
    cbForma->setObjectName(QStringLiteral("cbForma"));
    lf->addWidget(cbForma);
    raiz->addWidget(formas);

    SpdsForma = new DataSet(Conexao(), QStringLiteral("select * from FORMA_PAGTO"), this);
    SpdsForma->setObjectName(QStringLiteral("SpdsForma"));
    SpdsForma->setReadOnly(true);
    cbForma->addItem(kTodos);
    try {
        SpdsForma->open();
        for (SpdsForma->first(); !SpdsForma->eof(); SpdsForma->next())
            cbForma->addItem(SpdsForma->field(QStringLiteral("DESCRICAO")).asString());
    } catch (const DbError& e) {
        Mensagem(e.message(), QStringLiteral("Atenção"), 16, this);
    }
    // Every form, until one is chosen.
    cbForma->setCurrentIndex(0);

    const relatorio::BotoesSaida saida = relatorio::CriaBotoesSaida(this, raiz);
    SbVisualiza = saida.SbVisualiza;
    SbImprime = saida.SbImprime;
    connect(SbVisualiza, &QToolButton::clicked, this, &TFrmGerRelCaixa::SbVisualizaClick);
    connect(SbImprime, &QToolButton::clicked, this, &TFrmGerRelCaixa::SbImprimeClick);
}

QString TFrmGerRelCaixa::forma() { return formaEscolhida(); }

void TFrmGerRelCaixa::executa(relatorio::Saida saida)
{
    // An invalid period has already been reported by LePeriodo, and nothing runs.
    const auto datas = LePeriodo(DtaIni, DtaFim, kTextosPeriodo, this);
    if (!datas)
        return;
    formaEscolhida() = cbForma->currentIndex() >= 0 ? cbForma->currentText() : kTodos;
    try {
        // The report object lives only in this block, so it is destroyed before DevolveMemoria
        // runs.
        TFrmRelMovCaixa rel(this, datas->first, datas->second, formaEscolhida());
        Executa(*rel.BRepCaixa, saida);
    } catch (const DbError& e) {
        Mensagem(e.message(), QStringLiteral("Atenção"), 16, this);
    } catch (const std::exception& e) {
        // SemImpressora and any other std::exception are shown by their what() text.
        Mensagem(QString::fromStdString(e.what()), QStringLiteral("Atenção"), 16, this);
    }
    // the report, its pages and its rows are gone: their memory goes back
    // to the system
    DevolveMemoria();
}
