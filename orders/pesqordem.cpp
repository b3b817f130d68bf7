/*
 * A search dialog for service orders: the user picks a field in the option group, types into the
 * edit, and each change reopens a read-only, paged dataset shown in the grid. Choosing a row by
 * Enter or activation stores its order number in Parametro and accepts the dialog. The configured
 * type, read once at construction, decides the column list, the vehicle labels and whether rows
 * lacking CODADCIONAL are drawn in red. consulta_ builds every command and abre runs it, so the
 * grid always shows the last command opened.
 */
#include "pesqordem.h"

#include "controlesordem.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "rotinas.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Reads TIPO and the DESTKORIGINAL flag from the first Configuracao row; with no row it returns
// type 1 and leaves `destaca` as it was, which is false for the dialog's member.
int tipoConfigurado(bool& destaca)
{
    Query q(Conexao(), QStringLiteral("Select TIPO, DESTKORIGINAL from Configuracao"));
    q.exec();
    if (q.isEmpty())
        return 1;
    destaca = q.value(QStringLiteral("DESTKORIGINAL")).toString() == QLatin1String("SIM");
    return q.value(QStringLiteral("TIPO")).toInt();
}
} // namespace

TFrmPesqOrdem::TFrmPesqOrdem(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesqOrdem"));
    setWindowTitle(QStringLiteral("Pesquisa Ordem de Serviço"));
    // The query object needs the configured type before anything else, because the grid columns
    // and the option labels below are taken from it.
    consulta_ = ConsultaOrdem(tipoConfigurado(destacaOriginal_));
    consulta_.leIndices(Conexao());

    auto* raiz = new QVBoxLayout(this);
    // The option order is the index used by RgPesquisaClick and EdPesquisaChange: 0 Ordem, 1
    // Cliente, 2 SSN, 3 Modelo, 4 Original.
    rgPesquisa_ = new GrupoOpcoes(QString(),
                                  {QStringLiteral("&Ordem"), QStringLiteral("&Cliente"), QStringLiteral("&SSN"),
                                   QStringLiteral("&Modelo"), QStringLiteral("Ori&ginal")},
                                  5, this);
    rgPesquisa_->setObjectName(QStringLiteral("RgPesquisa"));
    raiz->addWidget(rgPesquisa_);

    auto* linha = new QHBoxLayout;
    pesquisa_ = new QLabel(QStringLiteral("Pesquisa"), this);
    pesquisa_->setObjectName(QStringLiteral("Pesquisa"));
    pesquisa_->setMinimumWidth(90);
    edPesquisa_ = new QLineEdit(this);
    edPesquisa_->setObjectName(QStringLiteral("EdPesquisa"));
    linha->addWidget(pesquisa_);
    linha->addWidget(edPesquisa_, 1);
    raiz->addLayout(linha);

    cdsOrdem_ = new DataSet(Conexao(), this);
    cdsOrdem_->setObjectName(QStringLiteral("CdsOrdem"));
    cdsOrdem_->setReadOnly(true);
    cdsOrdem_->setPageSize(kLinhasPorPagina);
    dgOrdem_ = new DataGrid(this);
    dgOrdem_->setObjectName(QStringLiteral("DgOrdem"));
    // camposGrade must hold at least six names, indexed 0 to 5; type 2 relabels columns 2 and 5 as
    // vehicle plate and chassis.
    const QStringList campos = consulta_.camposGrade();
    const bool veiculo = consulta_.tipo() == 2;
    dgOrdem_->setDataSet(cdsOrdem_, {{campos[0], QStringLiteral("Ordem"), QStringLiteral("00000000"), 80},
                                     {campos[1], QStringLiteral("Cliente"), {}, 250},
                                     {campos[2], veiculo ? QStringLiteral("Placa Veículo") : QStringLiteral("SSN"), {}, 110},
                                     {campos[3], QStringLiteral("Modelo"), {}, 130},
                                     {campos[4], QStringLiteral("Concluído"), {}, 70},
                                     {campos[5], veiculo ? QStringLiteral("Chassi Veículo") : QStringLiteral("Original"), {}, 120}});
    // The style callback reads cdsOrdem_ through `this`, which is why the destructor removes the
    // grid first.
    dgOrdem_->gridModel()->setRowStyle([this](int l, int papel) { return estiloLinha(l, papel); });
    QPalette pal = dgOrdem_->palette();
    pal.setColor(QPalette::Highlight, CorBGR(0xC0DCC0));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    dgOrdem_->setPalette(pal);
    raiz->addWidget(dgOrdem_, 1);

    btnSair_ = new QPushButton(QStringLiteral("&Sair"), this);
    btnSair_->setObjectName(QStringLiteral("BtnSair"));
    // Without this, Enter in the dialog could press Sair instead of reaching the event filter,
    // which chooses a row.
    btnSair_->setAutoDefault(false);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(btnSair_);
    raiz->addLayout(rodape);
    resize(760, 460);

    // The option labels follow the same vehicle relabelling as grid columns 2 and 5.
    if (veiculo) {
        rgPesquisa_->setItemText(2, QStringLiteral("Placa Veículo"));
        rgPesquisa_->setItemText(4, QStringLiteral("Chassi Veículo"));
    }

    connect(rgPesquisa_, &GrupoOpcoes::itemClicked, this, [this] { RgPesquisaClick(); });
    // textEdited fires only for user edits and not for setText, so forcing upper case here does
    // not re-enter this handler; the cursor is put back because setText moves it to the end.
    connect(edPesquisa_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = edPesquisa_->cursorPosition();
            edPesquisa_->setText(up);
            edPesquisa_->setCursorPosition(pos);
        }
    });
    connect(edPesquisa_, &QLineEdit::textChanged, this, [this] { EdPesquisaChange(); });
    connect(dgOrdem_, &DataGrid::titleClicked, this, [this](const QString& campo) { DgOrdemTitleClick(campo); });
    connect(dgOrdem_, &DataGrid::enterPressed, this, &TFrmPesqOrdem::Escolhe);
    connect(dgOrdem_, &DataGrid::rowActivated, this, &TFrmPesqOrdem::Escolhe);
    connect(btnSair_, &QPushButton::clicked, this, &QDialog::reject);
    // Lets eventFilter catch Enter in the edit before the dialog handles it.
    edPesquisa_->installEventFilter(this);

    // The grid is filled at construction with the command for the full list, before any search
    // text exists.
    abre(consulta_.inicial());
}

TFrmPesqOrdem::~TFrmPesqOrdem()
{
    delete dgOrdem_; // the grid goes before the dataset it shows
}

// The parameters are cleared and set again in full for each command, so no parameter from an
// earlier search is left behind.
void TFrmPesqOrdem::abre(const ComandoSql& c)
{
    try {
        cdsOrdem_->close();
        cdsOrdem_->setCommandText(c.sql);
        cdsOrdem_->setSizeHint(c.tamanho);
        cdsOrdem_->clearParams();
        for (auto it = c.params.begin(); it != c.params.end(); ++it)
            cdsOrdem_->setParam(it.key(), it.value());
        cdsOrdem_->open();
    } catch (const DbError& e) {
        // A database error only shows a message; the dataset stays closed or partly set up.
        Mensagem(e.message(), QStringLiteral("Atenção !!! "), 16, this);
    }
    // Reloaded even after a failure, so the grid never keeps rows from the previous command.
    dgOrdem_->gridModel()->reload();
}

void TFrmPesqOrdem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Every time the dialog is shown, the Cliente option is selected again.
void TFrmPesqOrdem::FormShow()
{
    rgPesquisa_->setItemIndex(1);
}

void TFrmPesqOrdem::RgPesquisaClick()
{
    // Maximum search lengths, one per option index: Ordem 8, Cliente 40, SSN and Modelo 20,
    // Original 14.
    static const int tamanhos[] = {8, 40, 20, 20, 14};
    const int escolha = rgPesquisa_->itemIndex();
    // Index -1, meaning no option selected, or any value outside the five options leaves the edit
    // as it is.
    if (escolha < 0 || escolha > 4)
        return;
    const QString rotulos[] = {QStringLiteral("Ordem"), QStringLiteral("Nome Cliente"), consulta_.rotuloEscolha2(),
                               QStringLiteral("Modelo"), consulta_.rotuloEscolha4()};
    edPesquisa_->setEnabled(true);
    edPesquisa_->setFocus();
    // Clearing fires textChanged, but EdPesquisaChange ignores empty text, so the grid keeps its
    // current rows.
    edPesquisa_->clear();
    pesquisa_->setText(rotulos[escolha]);
    edPesquisa_->setMaxLength(tamanhos[escolha]);
}

void TFrmPesqOrdem::EdPesquisaChange()
{
    const QString texto = edPesquisa_->text();
    const int escolha = rgPesquisa_->itemIndex();
    // With empty text or no option nothing is queried; otherwise leitura fills sondas_ with counts
    // and busca turns them into the command that abre runs.
    if (texto.isEmpty() || escolha < 0)
        return;
    // the counts of a few matches choose how the server finds them; see
    // leiturabusca.h
    abre(consulta_.busca(escolha, texto, consulta_.leitura(Conexao(), escolha, texto, &sondas_)));
}

void TFrmPesqOrdem::DgOrdemTitleClick(const QString& campo)
{
    // A field the query cannot sort by changes nothing; any other field reopens the full list in
    // the new order, without the search text.
    if (!consulta_.ordenaPor(campo))
        return;
    abre(consulta_.todas(indexesExist(Conexao(), consulta_.indicesTodas())));
}

void TFrmPesqOrdem::Escolhe()
{
    // With no current row, Parametro is left unchanged and the dialog still closes as accepted.
    if (cdsOrdem_->isOpen() && !cdsOrdem_->isEmpty())
        Parametro = QString::number(cdsOrdem_->field(QStringLiteral("ORDEM")).asInteger());
    accept();
}

bool TFrmPesqOrdem::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == edPesquisa_ && ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(ev)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Escolhe();
            // The key is consumed so that no other handler of the dialog acts on the same Enter.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

QVariant TFrmPesqOrdem::estiloLinha(int linha, int papel) const
{
    // Rows 0, 2, 4 and so on get the light colour: row 0 gives (0+1)%2 == 1, and row 1 gives 0,
    // which takes the window colour.
    if (papel == Qt::BackgroundRole)
        return QBrush((linha + 1) % 2 == 1 ? CorBGR(0xF0FBFF) : palette().color(QPalette::Window));
    if (papel == Qt::ForegroundRole) {
        if (destacaOriginal_) {
            const int f = cdsOrdem_->fieldIndex(QStringLiteral("CODADCIONAL"));
            // When the dataset has no CODADCIONAL column, the value is invalid and reads as blank,
            // so every row turns red.
            const QVariant v = f >= 0 ? cdsOrdem_->rawValueAt(linha, f) : QVariant();
            if (v.toString().trimmed().isEmpty())
                return QBrush(Qt::red);
        }
        return QBrush(Qt::black);
    }
    return {};
}
