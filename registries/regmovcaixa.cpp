/*
 * Records the cash movements (receipts and payments) of this terminal's register, shows the
 * MOV_CAIXA rows one at a time, and opens or closes the register. The constructor builds the
 * widgets and a read-only keyed dataset, and FormCreate places the dataset on its last row. The
 * first show runs FormShow, which builds CaixaRegras for the terminal into regras_ and reads its
 * register into caixa_; Verifica_Caixa then offers to close a register left open on an earlier day
 * and to open a closed one. Incluir sets editando_ and edit mode; Salvar checks the fields, writes
 * through regras_ and reloads the dataset on the new row. Excluir deletes the shown row and
 * reloads near the same position, while ModoEdicao and ModoNavegacao switch the buttons and
 * RegraGerente withholds the manager's ones.
 */
#include "regmovcaixa.h"

#include "campodata.h"
#include "campovalor.h"

#include "bmsxpbutton.h"
#include "database.h"
#include "dataset.h"
#include "formatos.h"
#include "formregistry.h"
#include "gravalog.h"
#include "rotinas.h"
#include "textocoluna.h"
#include "usuarios.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Message titles for Mensagem; the one without the trailing blank is used only by the deletion
// messages of BtnExcluirClick.
const QString kAtencao = QStringLiteral("Atenção ! ! ! ");
const QString kAtencaoExc = QStringLiteral("Atenção ! ! !");
// Style codes handed to Mensagem; kSim is the result that the questions in Verifica_Caixa must
// return for the form to go on.
constexpr int kPare = 16;
constexpr int kPergunta = 36;
constexpr int kAvisoSimNao = 52;
constexpr int kSim = 6;

// Checked by Verifica_Caixa and RegraGerente to decide whether Excluir and Pesquisa may be
// enabled.
bool ehGerente()
{
    return UsuarioGerente();
}
} // namespace

TFrmRegMovCaixa::TFrmRegMovCaixa(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmRegMovCaixa"));
    setWindowTitle(QStringLiteral("Registra Movimento Caixa"));
    // The widgets and the dataset must exist before FormCreate, which fills and reads them.
    criaComponentes();
    FormCreate();
    // The window takes its size now, before it is first created: opening
    // asks its questions while the window is being shown, and a window
    // created at the first size of an owned window (100 x 30) would keep it.
    ensurePolished();
    resize(sizeHint());
}

TFrmRegMovCaixa::~TFrmRegMovCaixa() = default;

void TFrmRegMovCaixa::criaComponentes()
{
    auto* principal = new QVBoxLayout(this);

    // first component: the title panel with the navigation buttons
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* nav = new QHBoxLayout(panel);
    // Each arrow button is parented to the title panel and added to its row in call order, so the
    // row reads first, previous, next, last.
    auto botaoNav = [panel, nav](const char* nome, Qt::ArrowType seta, const QString& dica) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(nome));
        b->setArrowType(seta);
        b->setToolTip(dica);
        nav->addWidget(b);
        return b;
    };
    SbPrimeiro = botaoNav("SbPrimeiro", Qt::UpArrow, QStringLiteral("Primeiro"));
    SbAnterior = botaoNav("SbAnterior", Qt::LeftArrow, QStringLiteral("Anterior"));
    SbProximo = botaoNav("SbProximo", Qt::RightArrow, QStringLiteral("Próximo"));
    SbUltimo = botaoNav("SbUltimo", Qt::DownArrow, QStringLiteral("Último"));
    nav->addStretch();
    principal->addWidget(panel);

    auto* campos = new QGridLayout;
    // Each label gets its field as buddy, so the label and the field it names stay paired.
    auto rotulo = [this](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };

    dtDataMov = new CampoData(this);
    dtDataMov->setObjectName(QStringLiteral("dtDataMov"));
    campos->addWidget(rotulo(QStringLiteral("Data Movimento"), dtDataMov), 0, 0);
    campos->addWidget(dtDataMov, 1, 0);

    rgTipo = new QGroupBox(this);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    auto* tipos = new QHBoxLayout(rgTipo);
    rbRecebimento = new QRadioButton(QStringLiteral("Recebimento"), rgTipo);
    rbRecebimento->setObjectName(QStringLiteral("rbRecebimento"));
    rbPagamento = new QRadioButton(QStringLiteral("Pagamento"), rgTipo);
    rbPagamento->setObjectName(QStringLiteral("rbPagamento"));
    tipos->addWidget(rbRecebimento);
    tipos->addWidget(rbPagamento);
    // The kind group spans rows 0 and 1 of the second column, beside the date and its label.
    campos->addWidget(rgTipo, 0, 1, 2, 1);

    edValor = new QLineEdit(this);
    edValor->setObjectName(QStringLiteral("edValor"));
    InstalaCampoValor(edValor, RegraDinheiro(QStringLiteral("VALOR")));
    campos->addWidget(rotulo(QStringLiteral("Valor do Movimento"), edValor), 2, 0);
    campos->addWidget(edValor, 3, 0);

    edHistorico = new QLineEdit(this);
    edHistorico->setObjectName(QStringLiteral("edHistorico"));
    // The history is limited to 40 characters as typed.
    edHistorico->setMaxLength(40);
    LimitaTexto(edHistorico, {});
    campos->addWidget(rotulo(QStringLiteral("Histórico"), edHistorico), 4, 0);
    campos->addWidget(edHistorico, 5, 0, 1, 2);

    cbForma = new QComboBox(this);
    cbForma->setObjectName(QStringLiteral("cbForma"));
    cbForma->setEditable(false);
    campos->addWidget(rotulo(QStringLiteral("Forma de Pagamento"), cbForma), 6, 0);
    campos->addWidget(cbForma, 7, 0);
    principal->addLayout(campos);

    auto* botoes = new QHBoxLayout;
    // autoDefault is off so no button becomes the dialog's default when it takes focus; Enter
    // inside the fields is handled by eventFilter instead.
    auto botao = [this, botoes](const char* nome, const QString& texto) {
        auto* b = new TBmsXPButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    BtnPesquisa = botao("BtnPesquisa", QStringLiteral("&Pesquisar"));
    BtnIncluir = botao("BtnIncluir", QStringLiteral("&Incluir"));
    BtnSalvar = botao("BtnSalvar", QStringLiteral("&Salvar"));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"));
    BtnExcluir = botao("BtnExcluir", QStringLiteral("&Excluir"));
    BtnFecharCxa = botao("BtnFecharCxa", QStringLiteral("Fechar Caixa"));
    BtnSair = botao("BtnSair", QStringLiteral("&Sair"));
    principal->addLayout(botoes);

    // The filter is installed on the six fields only, so Enter on a button keeps its usual
    // behaviour.
    for (QWidget* w : {static_cast<QWidget*>(dtDataMov), static_cast<QWidget*>(rbRecebimento),
                       static_cast<QWidget*>(rbPagamento), static_cast<QWidget*>(edValor),
                       static_cast<QWidget*>(edHistorico), static_cast<QWidget*>(cbForma)})
        w->installEventFilter(this);

    connect(BtnPesquisa, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnPesquisaClick);
    connect(BtnIncluir, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnIncluirClick);
    connect(BtnSalvar, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnSalvarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnCancelarClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnExcluirClick);
    connect(BtnFecharCxa, &QPushButton::clicked, this, &TFrmRegMovCaixa::BtnFecharCxaClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Esc leaves as Sair does, never over a movement being typed
    EscComoSair(this, BtnSair);

    // The dataset is read-only: movements are written and deleted only through regras_, and the
    // dataset is reopened afterwards to show the change.
    CdsMovCaixa = new DataSet(Conexao(), QStringLiteral("select * from MOV_CAIXA order by DATA_MOV, HORA, TERMINAL"), this);
    CdsMovCaixa->setObjectName(QStringLiteral("CdsMovCaixa"));
    CdsMovCaixa->setReadOnly(true);
    // one movement shown at a time: each step is one keyed query
    CdsMovCaixa->setKeyedBrowse(QStringList{QStringLiteral("DATA_MOV"), QStringLiteral("HORA"),
                                            QStringLiteral("TERMINAL"), QStringLiteral("CAIXA")});
    // Every first, prior, next or last step refreshes the fields through MostraMovimento, which
    // does nothing while a movement is being typed.
    connect(CdsMovCaixa, &DataSet::afterScroll, this, &TFrmRegMovCaixa::MostraMovimento);
    connect(SbPrimeiro, &QToolButton::clicked, this, [this] { CdsMovCaixa->first(); });
    connect(SbAnterior, &QToolButton::clicked, this, [this] { CdsMovCaixa->prior(); });
    connect(SbProximo, &QToolButton::clicked, this, [this] { CdsMovCaixa->next(); });
    connect(SbUltimo, &QToolButton::clicked, this, [this] { CdsMovCaixa->last(); });
}

void TFrmRegMovCaixa::FormCreate()
{
    // Today is only a default: MostraMovimento replaces it with the last row's DATA_MOV when that
    // date is valid, so today stays only for an empty table or a null date.
    dtDataMov->setDate(CaixaRegras::hoje());
    CdsMovCaixa->open();
    CdsMovCaixa->last();
    // The payment forms are loaded before MostraMovimento so findText can match the row's FORMA;
    // when it finds none, the first form is selected below.
    cbForma->addItems(CaixaRegras::formasPagamento());
    MostraMovimento();
    if (cbForma->currentIndex() < 0 && cbForma->count() > 0)
        cbForma->setCurrentIndex(0);
    // Read on the last row; an empty table checks Recebimento.
    const bool pagamento = !CdsMovCaixa->isEmpty()
        && CdsMovCaixa->value(QStringLiteral("TIPO")).toString() == QLatin1String("P");
    (pagamento ? rbPagamento : rbRecebimento)->setChecked(true);

    ModoNavegacao();
    DesabilitaCampos(this);
    // The kind group is disabled on its own as well, so the form starts with nothing editable.
    rgTipo->setEnabled(false);
}

void TFrmRegMovCaixa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // mostrado_ makes FormShow run only on the first show, so hiding and showing the dialog again
    // does not ask the register questions twice.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

bool TFrmRegMovCaixa::eventFilter(QObject* obj, QEvent* e)
{
    // Enter moves to the next control
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // from the movement's kind on to its amount (the other radio
            // button is no next field)
            if ((obj == rbRecebimento || obj == rbPagamento) && edValor->isEnabled())
                edValor->setFocus(Qt::TabFocusReason);
            else
                focusNextChild();
            // The Enter key is consumed here, so it neither reaches the field nor presses a
            // button; every other event goes to the base filter.
            return true;
        }
    }
    return QDialog::eventFilter(obj, e);
}

void TFrmRegMovCaixa::FormShow()
{
    bool ok = false;
    // Terminal is parsed after trimming, so " 12 " gives 12, while an empty or non-numeric text
    // fails and leaves the form without a register.
    const int terminal = Terminal.trimmed().toInt(&ok);
    if (!ok) {
        Mensagem(QStringLiteral("Sem Terminal definido"), kAtencao, kPare, this);
        SemCaixa();
        return;
    }
    regras_ = std::make_unique<CaixaRegras>(terminal);
    caixa_ = regras_->registro();
    if (!caixa_) {
        // regras_ is cleared, so BtnFecharCxaClick and BtnSalvarClick stop at their own checks on
        // regras_.
        regras_.reset();
        Mensagem(QStringLiteral("Terminal não possui Caixa"), kAtencao, kPare, this);
        SemCaixa();
        return;
    }
    Verifica_Caixa();
}

void TFrmRegMovCaixa::SemCaixa()
{
    // Everything that could act on the register is disabled; Sair stays as the way out, while
    // Salvar and Cancelar were already off from navigation mode.
    for (QWidget* w : {static_cast<QWidget*>(BtnIncluir), static_cast<QWidget*>(BtnExcluir),
                       static_cast<QWidget*>(BtnPesquisa), static_cast<QWidget*>(BtnFecharCxa),
                       static_cast<QWidget*>(SbPrimeiro), static_cast<QWidget*>(SbAnterior),
                       static_cast<QWidget*>(SbProximo), static_cast<QWidget*>(SbUltimo)})
        w->setEnabled(false);
    BtnSair->setFocus();
}

void TFrmRegMovCaixa::Verifica_Caixa()
{
    // Moving to the last row makes DiaMovimento, passed to fecha and abre, the DATA_MOV of the
    // latest movement, or an invalid date on an empty table.
    CdsMovCaixa->last();
    MostraMovimento();
    const QDate hoje = CaixaRegras::hoje();

    if (CaixaRegras::estado(*caixa_, hoje) == EstadoCaixa::AbertoAnterior) {
        if (Mensagem(QStringLiteral("Caixa Ainda Não Foi Fechado, Deseja Fechar Caixa ? "),
                     QStringLiteral("Fechar de Caixa"), kPergunta, this) != kSim) {
            BtnExcluir->setEnabled(false);
            BtnIncluir->setEnabled(false);
            return;
        }
        // FechaCaixa has already shown the failure and disabled the buttons when it returns false.
        if (!FechaCaixa())
            return;
    }

    // The register is read again because closing changes it, and the state below is judged on the
    // stored row.
    caixa_ = regras_->registro();
    if (!caixa_) {
        Mensagem(QStringLiteral("Terminal não possui Caixa"), kAtencao, kPare, this);
        SemCaixa();
        return;
    }
    BtnIncluir->setEnabled(true);
    // Incluir is allowed for anyone with a register, Excluir only for a manager; the cases below
    // may take both back.
    BtnExcluir->setEnabled(ehGerente());

    switch (CaixaRegras::estado(*caixa_, hoje)) {
    case EstadoCaixa::FechadoHoje:
        Mensagem(QStringLiteral("Caixa Já foi Fechado"), kAtencao, kPare, this);
        BtnExcluir->setEnabled(false);
        BtnIncluir->setEnabled(false);
        return;
    case EstadoCaixa::FechadoAnterior: {
        if (Mensagem(QStringLiteral("Deseja Abrir Caixa ? "), QStringLiteral("Abertura de Caixa"), kPergunta, this)
            != kSim) {
            BtnExcluir->setEnabled(false);
            BtnIncluir->setEnabled(false);
            return;
        }
        try {
            // abre returns the totals it refused to record; AvisaTotais shows one message for
            // each, so two refused totals give two messages.
            const ResultadoTotais res = regras_->abre(DiaMovimento());
            caixa_ = regras_->registro();
            AvisaTotais(res);
        } catch (const DbError& e) {
            AvisaFalha(QStringLiteral("Não foi possível abrir o Caixa."), e.message());
            BtnExcluir->setEnabled(false);
            BtnIncluir->setEnabled(false);
        }
        return;
    }
    default:
        return; // open today: movements may be entered
    }
}

// Incluir and Excluir end disabled whether or not the close works; true is returned only when
// fecha threw no DbError, and only then does Verifica_Caixa go on.
bool TFrmRegMovCaixa::FechaCaixa()
{
    try {
        // DiaMovimento reads the current row, so the day handed to fecha is that of the movement
        // being shown.
        const ResultadoTotais res = regras_->fecha(DiaMovimento());
        AvisaTotais(res);
    } catch (const DbError& e) {
        AvisaFalha(QStringLiteral("Não foi possível fechar o Caixa."), e.message());
        BtnExcluir->setEnabled(false);
        BtnIncluir->setEnabled(false);
        return false;
    }
    BtnExcluir->setEnabled(false);
    BtnIncluir->setEnabled(false);
    return true;
}

void TFrmRegMovCaixa::BtnFecharCxaClick()
{
    if (!regras_)
        return;
    try {
        // judged on the row as stored now: an opening made meanwhile counts
        caixa_ = regras_->registro();
    } catch (const DbError& e) {
        AvisaFalha(QStringLiteral("Não foi possível fechar o Caixa."), e.message());
        return;
    }
    if (!caixa_) {
        Mensagem(QStringLiteral("Terminal não possui Caixa"), kAtencao, kPare, this);
        SemCaixa();
        return;
    }
    // A register already closed today gets only the message, and nothing is written.
    if (CaixaRegras::jaFechado(*caixa_, CaixaRegras::hoje())) {
        Mensagem(QStringLiteral("Caixa Já foi Fechado"), kAtencao, kPare, this);
        return;
    }
    FechaCaixa();
}

void TFrmRegMovCaixa::BtnIncluirClick()
{
    // Operacao is handed to gravaMovimento when the movement is saved.
    Operacao = QStringLiteral("INC");
    LimpaCampos(this);
    DataMovimento = QDateTime(CaixaRegras::hoje(), QTime(0, 0));
    // editando_ is set before any scroll can happen, so MostraMovimento stops overwriting what is
    // being typed.
    editando_ = true;
    // No payment form is selected; one left unselected is saved as an empty form.
    cbForma->setCurrentIndex(-1);
    ModoEdicao();
    HabilitaCampos(this);
    rgTipo->setEnabled(true);
    dtDataMov->setEnabled(true);
    dtDataMov->setFocus();
    // The date is filled after the field is enabled and focused, so typing starts on today's date.
    dtDataMov->setDate(DataMovimento.date());
}

void TFrmRegMovCaixa::BtnSalvarClick()
{
    // Salvar is ignored outside an entry or when FormShow found no register.
    if (!editando_ || !regras_ || !caixa_)
        return;
    // the day as typed; one that is none is never taken for another
    const std::optional<QDate> dia = LeCampoData(dtDataMov, QStringLiteral("Data Movimento"),
                                                 QStringLiteral("DATA_MOV"), kAtencao, kPare, this);
    if (!dia)
        return;
    // a value of blanks is as empty as no value at all
    const LeituraValor valor = LeCampoValor(edValor);
    // The checks run in order date, empty value, empty history, then unreadable value, so a value
    // that is present but unreadable is reported only once the history is filled; each refusal
    // keeps the form in edit mode.
    if (valor.estado == LeituraValor::Vazio) {
        Mensagem(QStringLiteral("Campo Valor está vazio"), kAtencao, kPare, this);
        FocaRecusado(edValor);
        return;
    }
    // the history as it is stored: composed, on one line, without the
    // blanks around it
    const QString historico = TextoDigitado(edHistorico->text(), true).trimmed();
    if (historico.isEmpty()) {
        Mensagem(QStringLiteral("Campo Histórico está vazio"), kAtencao, kPare, this);
        FocaRecusado(edHistorico);
        return;
    }
    if (!valor.lido()) {
        Mensagem(QStringLiteral("Campo Valor está inválido"), kAtencao, kPare, this);
        FocaRecusado(edValor);
        return;
    }

    MovimentoCaixa m;
    // The hour of the save, with the typed day, register and terminal, forms the key that
    // RecarregaMovimentos and MovimentoAtual use to find the row again.
    m.hora = AgoraSistema().time();
    m.terminal = regras_->terminal();
    m.usuario = Usuario;
    m.data = *dia;
    m.caixa = caixa_->caixa;
    // Any state other than Pagamento checked is saved as a receipt.
    m.tipo = rbPagamento->isChecked() ? QStringLiteral("P") : QStringLiteral("R");
    m.valor = valor.valor;
    m.historico = historico;
    // Index -1 saves an empty form instead of the combo's text.
    m.forma = cbForma->currentIndex() >= 0 ? cbForma->currentText() : QString();
    try {
        regras_->gravaMovimento(m, Operacao);
    } catch (const DbError& e) {
        // nothing was written: the movement stays on screen to be corrected
        if (e.isKeyViolation())
            Mensagem(QStringLiteral("Movimento já cadastrado"), kAtencao, kPare, this);
        else
            AvisaFalha(QStringLiteral("Não foi possível gravar o Movimento."), e.message());
        return;
    }

    // editando_ is cleared before the reload, or MostraMovimento would skip showing the saved row.
    editando_ = false;
    // The new row is found by its key; if it is not found, recNo 0 sends the dataset to the last
    // row.
    RecarregaMovimentos(m, 0);
    ModoNavegacao();
    DesabilitaCampos(this);
    rgTipo->setEnabled(false);
    FocaAposGravar(this);
}

void TFrmRegMovCaixa::BtnCancelarClick()
{
    DesabilitaCampos(this);
    rgTipo->setEnabled(false);
    dtDataMov->setEnabled(false);
    ModoNavegacao();
    // editando_ is cleared before MostraMovimento, so the typed text is replaced by the current
    // row.
    editando_ = false;
    MostraMovimento();
}

void TFrmRegMovCaixa::BtnExcluirClick()
{
    const std::optional<MovimentoCaixa> atual = MovimentoAtual();
    // The guard covers an empty value field, an empty dataset and a form with no register.
    if (edValor->text().isEmpty() || !atual || !regras_) {
        Mensagem(QStringLiteral("Não há dados a Excluir..."), kAtencaoExc, kPare, this);
        return;
    }
    if (!ConfirmaExclusao(QStringLiteral("Deseja excluir o Movimento (") + edHistorico->text() + QStringLiteral(") ?"),
                          kAtencaoExc, kAvisoSimNao, this))
        return;
    // The position is taken before deleting so the reload stays near it: deleting row 5 of 5
    // leaves 4 rows and moves to row 4.
    const int recNo = CdsMovCaixa->recNo();
    bool excluido = false;
    try {
        Operacao = QStringLiteral("EXC");
        excluido = regras_->excluiMovimento(*atual);
    } catch (const DbError& e) {
        AvisaFalha(QStringLiteral("Não foi possível excluir o Movimento."), e.message());
        return;
    }
    RecarregaMovimentos(std::nullopt, recNo);
    // false from excluiMovimento means no row was deleted; it is reported only after the reload
    // shows the table as stored.
    if (!excluido)
        Mensagem(QStringLiteral("Não há dados a Excluir..."), kAtencaoExc, kPare, this);
}

void TFrmRegMovCaixa::BtnPesquisaClick()
{
    AbreForm(QStringLiteral("TFrmPesqMovCaixa"), this);
}

void TFrmRegMovCaixa::ModoEdicao()
{
    // Sair is disabled as well, so an entry can only be left through Salvar or Cancelar.
    for (QWidget* w : {static_cast<QWidget*>(BtnIncluir), static_cast<QWidget*>(BtnExcluir),
                       static_cast<QWidget*>(BtnPesquisa), static_cast<QWidget*>(BtnFecharCxa),
                       static_cast<QWidget*>(BtnSair), static_cast<QWidget*>(SbPrimeiro),
                       static_cast<QWidget*>(SbAnterior), static_cast<QWidget*>(SbProximo),
                       static_cast<QWidget*>(SbUltimo)})
        w->setEnabled(false);
    BtnSalvar->setEnabled(true);
    BtnCancelar->setEnabled(true);
}

void TFrmRegMovCaixa::ModoNavegacao()
{
    // Every button is enabled first and RegraGerente then takes back those reserved for a manager.
    for (QWidget* w : {static_cast<QWidget*>(BtnIncluir), static_cast<QWidget*>(BtnExcluir),
                       static_cast<QWidget*>(BtnPesquisa), static_cast<QWidget*>(BtnFecharCxa),
                       static_cast<QWidget*>(BtnSair), static_cast<QWidget*>(SbPrimeiro),
                       static_cast<QWidget*>(SbAnterior), static_cast<QWidget*>(SbProximo),
                       static_cast<QWidget*>(SbUltimo)})
        w->setEnabled(true);
    BtnSalvar->setEnabled(false);
    BtnCancelar->setEnabled(false);
    RegraGerente(); // never a manager's button without the manager
}

void TFrmRegMovCaixa::RegraGerente()
{
    if (!ehGerente()) {
        BtnExcluir->setEnabled(false);
        BtnPesquisa->setEnabled(false);
    }
}

QDate TFrmRegMovCaixa::DiaMovimento() const
{
    // A closed or empty dataset, or a null DATA_MOV, gives an invalid QDate.
    if (!CdsMovCaixa->isOpen() || CdsMovCaixa->isEmpty())
        return QDate();
    const QVariant v = CdsMovCaixa->value(QStringLiteral("DATA_MOV"));
    return v.isValid() && !v.isNull() ? v.toDate() : QDate();
}

std::optional<MovimentoCaixa> TFrmRegMovCaixa::MovimentoAtual() const
{
    if (!CdsMovCaixa->isOpen() || CdsMovCaixa->isEmpty())
        return std::nullopt;
    // Only the four key columns are filled; this is the row that BtnExcluirClick hands to
    // excluiMovimento.
    MovimentoCaixa m;
    m.data = CdsMovCaixa->value(QStringLiteral("DATA_MOV")).toDate();
    m.hora = CdsMovCaixa->value(QStringLiteral("HORA")).toTime();
    m.caixa = CdsMovCaixa->value(QStringLiteral("CAIXA")).toInt();
    m.terminal = CdsMovCaixa->value(QStringLiteral("TERMINAL")).toInt();
    return m;
}

void TFrmRegMovCaixa::MostraMovimento()
{
    if (editando_)
        return;
    if (!CdsMovCaixa->isOpen() || CdsMovCaixa->isEmpty()) {
        edValor->clear();
        edHistorico->clear();
        cbForma->setCurrentIndex(-1);
        return;
    }
    const QVariant valor = CdsMovCaixa->value(QStringLiteral("VALOR"));
    // The value is shown only when the column holds a Decimal, formatted from its cents with two
    // decimal places; anything else leaves the field empty.
    edValor->setText(valor.isValid() && !valor.isNull() && valor.metaType() == QMetaType::fromType<Decimal>()
                         ? formatos::FormatDecimal(QStringLiteral("##0.00"), valor.value<Decimal>().cents(), 2)
                         : QString());
    edHistorico->setText(CdsMovCaixa->value(QStringLiteral("HISTORICO")).toString());
    // A FORMA that is not in the list gives index -1 and clears the selection; the kind radio
    // buttons are not updated here.
    cbForma->setCurrentIndex(cbForma->findText(CdsMovCaixa->value(QStringLiteral("FORMA")).toString()));
    const QDate dia = DiaMovimento();
    if (dia.isValid())
        dtDataMov->setDate(dia);
}

void TFrmRegMovCaixa::RecarregaMovimentos(const std::optional<MovimentoCaixa>& chave, int recNo)
{
    // The dataset is closed and opened again so it reads the table after the write or the
    // deletion.
    CdsMovCaixa->close();
    CdsMovCaixa->open();
    bool achou = false;
    if (chave)
        achou = CdsMovCaixa->locate(QStringList{QStringLiteral("DATA_MOV"), QStringLiteral("HORA"),
                                                QStringLiteral("CAIXA"), QStringLiteral("TERMINAL")},
                                    QVariantList{chave->data, chave->hora, chave->caixa, chave->terminal});
    // Without a key match, a positive recNo moves to that row, clamped to the row count; otherwise
    // the dataset goes to the last row.
    if (!achou && recNo > 0 && !CdsMovCaixa->isEmpty())
        CdsMovCaixa->moveTo(std::min(recNo, CdsMovCaixa->recordCount()));
    else if (!achou)
        CdsMovCaixa->last();
    MostraMovimento();
}

void TFrmRegMovCaixa::AvisaTotais(const ResultadoTotais& res)
{
    for (int i = 0; i < res.recusados; ++i)
        Mensagem(QStringLiteral("Total Já Registrado"), kAtencao, kPare, this);
}

void TFrmRegMovCaixa::AvisaFalha(const QString& acao, const QString& detalhe)
{
    // The failed action is shown on the first line and the database message on the next.
    Mensagem(acao + QLatin1Char('\n') + detalhe, kAtencao, kPare, this);
}
