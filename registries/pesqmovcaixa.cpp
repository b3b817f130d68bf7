/*
 * Lists the cash movements of a period in a grid, with its receipt, payment and balance totals.
 * The constructor builds the widgets and binds the dataset to the grid through a delegate that
 * asks the form for each cell's text and row colours. FormCreate opens today's movements.
 * Pesquisar reads a new period, reopens the dataset and calls Totaliza. Totaliza asks the server
 * for the totals of periodo_ instead of summing the fetched rows. Choosing a row puts the current
 * cell's text in Parametro and closes.
 */
#include "pesqmovcaixa.h"

#include "campodata.h"
#include "datagrid.h"
#include "dataset.h"
#include "formatos.h"
#include "rotinas.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kMascaraTotal = QStringLiteral("###,##0.00");

// Paints the grid: zebra rows, the selected row in money green, payments in
// red and receipts in blue; the type column shows "+" or "-".
class MovimentoDelegate : public QStyledItemDelegate {
public:
    MovimentoDelegate(const TFrmPesqMovCaixa* form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

protected:
    // Text and colours come from the form rather than the model. Highlight is set to the row's
    // background, so a selected row shows coresLinha's colour instead of the style's.
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        const bool selecionada = opt->state & QStyle::State_Selected;
        const auto [fundo, fonte] = form_->coresLinha(index.row(), selecionada);
        opt->text = form_->textoCelula(index.row(), index.column());
        opt->backgroundBrush = fundo;
        opt->palette.setColor(QPalette::Text, fonte);
        opt->palette.setColor(QPalette::HighlightedText, fonte);
        opt->palette.setColor(QPalette::Highlight, fundo);
    }

private:
    const TFrmPesqMovCaixa* form_;
};

} // namespace

TFrmPesqMovCaixa::TFrmPesqMovCaixa(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesqMovCaixa"));
    setWindowTitle(QStringLiteral("Pesquisa Movimento Diário Caixa"));
    criaComponentes();
    FormCreate();
}

void TFrmPesqMovCaixa::criaComponentes()
{
    auto* principal = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout;
    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    periodo->setObjectName(QStringLiteral("GroupBox1"));
    auto* datas = new QHBoxLayout(periodo);
    DtaIni = new CampoData(periodo);
    DtaIni->setObjectName(QStringLiteral("DtaIni"));
    DtaFim = new CampoData(periodo);
    DtaFim->setObjectName(QStringLiteral("DtaFim"));
    btPesquisa = new QPushButton(QStringLiteral("Pesquisar"), periodo);
    btPesquisa->setObjectName(QStringLiteral("btPesquisa"));
    // With autoDefault off, pressing Enter in the dialog does not press this button; only a click
    // searches.
    btPesquisa->setAutoDefault(false);
    datas->addWidget(DtaIni);
    datas->addWidget(new QLabel(QStringLiteral("a"), periodo));
    datas->addWidget(DtaFim);
    datas->addWidget(btPesquisa);
    topo->addWidget(periodo);
    topo->addStretch();
    principal->addLayout(topo);

    dgMovimento = new DataGrid(this);
    dgMovimento->setObjectName(QStringLiteral("dgMovimento"));
    principal->addWidget(dgMovimento, 1);

    auto* rodape = new QHBoxLayout;
    auto total = [this, rodape](const QString& rotulo, const char* nome) {
        rodape->addWidget(new QLabel(rotulo, this));
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        // wide enough for the largest total of the value column, NUMERIC(15,2),
        // with a sign (the balance)
        const int largura = l->fontMetrics().horizontalAdvance(QStringLiteral("-9.999.999.999.999,99"));
        // The width is at least 90 pixels, or the sample's width plus margins, frame and 4 pixels
        // of slack when that is larger.
        l->setMinimumWidth(std::max(90, largura + 2 * l->margin() + 2 * l->frameWidth() + 4));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rodape->addWidget(l);
        return l;
    };
    Label1 = total(QStringLiteral("( + ) Recebimentos = "), "Label1");
    Label2 = total(QStringLiteral("( - ) Pagamentos = "), "Label2");
    Label3 = total(QStringLiteral("Saldo ="), "Label3");
    rodape->addStretch();
    BtnSair = new QPushButton(QStringLiteral("Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    BtnSair->setAutoDefault(false);
    rodape->addWidget(BtnSair);
    principal->addLayout(rodape);
    resize(640, 420);

    // This statement is replaced by FormCreate before the dataset is first opened.
    CdsMovCaixa = new DataSet(Conexao(), QStringLiteral("select * from MOV_CAIXA"), this);
    CdsMovCaixa->setObjectName(QStringLiteral("CdsMovCaixa"));
    CdsMovCaixa->setReadOnly(true);
    CdsMovCaixa->setPageSize(kLinhasPorPagina);
    dgMovimento->setDataSet(CdsMovCaixa, {{QStringLiteral("DATA_MOV"), QStringLiteral("Data"), QStringLiteral("dd/mm/yyyy"), 80},
                                          {QStringLiteral("HISTORICO"), QStringLiteral("Histórico"), QString(), 240},
                                          {QStringLiteral("FORMA"), QStringLiteral("Forma"), QString(), 120},
                                          {QStringLiteral("VALOR"), QStringLiteral("Valor"), QStringLiteral("##0.00"), 80},
                                          {QStringLiteral("TIPO"), QStringLiteral("Tipo"), QString(), 40}});
    // The delegate is parented to the grid, so it is deleted with it.
    dgMovimento->setItemDelegate(new MovimentoDelegate(this, dgMovimento));

    connect(btPesquisa, &QPushButton::clicked, this, &TFrmPesqMovCaixa::btPesquisaClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);
    // Activating a row or pressing Enter in the grid both hand back the current cell.
    connect(dgMovimento, &DataGrid::rowActivated, this, &TFrmPesqMovCaixa::Escolhe);
    connect(dgMovimento, &DataGrid::enterPressed, this, &TFrmPesqMovCaixa::Escolhe);
}

void TFrmPesqMovCaixa::FormCreate()
{
    const QDate hoje = CaixaRegras::hoje();
    // A single day is sorted by time alone. periodo_ is set to the same dates so the totals cover
    // exactly the rows listed.
    CdsMovCaixa->setCommandText(
        QStringLiteral("Select * from MOV_CAIXA where DATA_MOV >= :DtaIni and DATA_MOV <= :DtaFim order by HORA"));
    CdsMovCaixa->setParam(QStringLiteral("DtaIni"), hoje);
    CdsMovCaixa->setParam(QStringLiteral("DtaFim"), hoje);
    periodo_ = {hoje, hoje};
    CdsMovCaixa->open();
    Totaliza();
    DtaIni->setDate(hoje);
    DtaFim->setDate(hoje);
}

void TFrmPesqMovCaixa::btPesquisaClick()
{
    // a period that is none is told, as on the other period forms, and the
    // list stays
    const auto datas = LePeriodo(DtaIni, DtaFim, kTextosPeriodo, this);
    // An invalid period leaves the dataset, periodo_ and the totals as they were.
    if (!datas)
        return;
    CdsMovCaixa->close();
    // Several days can now be listed, so rows are sorted by date before time.
    CdsMovCaixa->setCommandText(QStringLiteral(
        "Select * from MOV_CAIXA where DATA_MOV >= :DtaIni and DATA_MOV <= :DtaFim order by DATA_MOV, HORA"));
    // the movements of a day are many to one date: the day rows count them
    CdsMovCaixa->setSizeHint(CaixaRegras::sqlQuantidadePeriodo());
    CdsMovCaixa->setParam(QStringLiteral("DtaIni"), datas->first);
    CdsMovCaixa->setParam(QStringLiteral("DtaFim"), datas->second);
    // periodo_ changes only once the period is accepted, just before the dataset opens.
    periodo_ = *datas;
    CdsMovCaixa->open();
    Totaliza();
}

void TFrmPesqMovCaixa::Totaliza()
{
    // the grid fetches its rows as scrolled to: the totals are summed by the
    // server over the same period, from the day totals
    totais_ = CdsMovCaixa->isOpen() ? CaixaRegras::totalizaPeriodo(periodo_.first, periodo_.second) : TotaisMovimento{};
    Label1->setText(formatos::FormatDecimal(kMascaraTotal, totais_.recebido, 2));
    Label2->setText(formatos::FormatDecimal(kMascaraTotal, totais_.pago, 2));
    Label3->setText(formatos::FormatDecimal(kMascaraTotal, totais_.saldo(), 2));
}

QString TFrmPesqMovCaixa::textoCelula(int row, int col) const
{
    const QString campo = dgMovimento->fieldAt(col);
    // A column with no field, an unknown field or a row outside recordCount gives an empty cell.
    const int f = campo.isEmpty() ? -1 : CdsMovCaixa->fieldIndex(campo);
    if (f < 0 || row < 0 || row >= CdsMovCaixa->recordCount())
        return QString();
    const QVariant v = CdsMovCaixa->rawValueAt(row, f);
    if (campo == QLatin1String("TIPO")) {
        const QString t = v.toString();
        // R shows "+", P shows "-", and any other type is shown as stored.
        return t == QLatin1String("R") ? QStringLiteral("+") : t == QLatin1String("P") ? QStringLiteral("-") : t;
    }
    // The grid column's own mask formats the value, for example dd/mm/yyyy for DATA_MOV.
    return textoCampo(v, CdsMovCaixa->fieldKind(f), dgMovimento->gridModel()->gridColumns()[col].mask);
}

QPair<QColor, QColor> TFrmPesqMovCaixa::coresLinha(int row, bool selecionada) const
{
    // recNo counts from 1, so row 0 is record 1, an odd record with the lighter background; even
    // records take the window colour.
    const int recNo = row + 1;
    QColor fundo = recNo % 2 == 1 ? CorBGR(0xF0FBFF) : QApplication::palette().color(QPalette::Window);
    if (selecionada)
        fundo = CorBGR(0xC0DCC0);
    QColor fonte = QApplication::palette().color(QPalette::Text);
    const int tipo = CdsMovCaixa->fieldIndex(QStringLiteral("TIPO"));
    // Payments and receipts each get their own font colour; any other type keeps the palette's
    // text colour.
    if (tipo >= 0 && row >= 0 && row < CdsMovCaixa->recordCount()) {
        const QString t = CdsMovCaixa->rawValueAt(row, tipo).toString();
        if (t == QLatin1String("P"))
            fonte = CorBGR(0x0000FF);
        else if (t == QLatin1String("R"))
            fonte = CorBGR(0xFF0000);
    }
    return {fundo, fonte};
}

void TFrmPesqMovCaixa::Escolhe()
{
    const QModelIndex atual = dgMovimento->currentIndex();
    // With no current cell nothing is handed back and the dialog stays open.
    if (!atual.isValid())
        return;
    // The column the user is on decides what is returned; on the Tipo column, for example,
    // Parametro gets "+" or "-".
    Parametro = textoCelula(atual.row(), atual.column());
    close();
}
