/*
 * Shows and edits the program's row of CONFIGURACAO (CODIGO 1) on two tabs: settings, and company
 * data with its documents and messages. The constructor opens the dataset, builds the widgets and
 * their bindings in montaTela, moves to the row, and shows the controls the DataBinder does not
 * handle through mostraLinha. Incluir and Alterar put the dataset into insert or edit and enable
 * the fields. Gravar copies the unbound controls into the row, checks the fields, posts, then
 * applies the updates and writes the audit log in one transaction. Cancelar discards the pending
 * changes and reloads what is stored.
 */
#include "config.h"

#include "campovalor.h"

#include "bmsxpbutton.h"
#include "databinder.h"
#include "dataset.h"
#include "digitacao.h"
#include "gravalog.h"
#include "inscricaoestadual.h"
#include "rotinas.h"
#include "validadores.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Caption of the warning messages shown by this dialog.
const QString kAtencao = QStringLiteral("Atenção");
} // namespace

// Refuses a price-level percentage of -100 or less. The value is compared in hundredths: "-100"
// reads as -10000 and is refused, while "-99,99" reads as -9999 and passes. Text that does not
// read as a value passes this check.
Conferencia ConferePercentualNivel(const QString& texto, const RegraValor& regra)
{
    // a level of -100 % or less would sell for nothing or less
    const LeituraValor v = LeTextoValor(texto, regra);
    if (v.lido() && v.valor <= -100 * 100)
        return Conferencia::Recusa(QStringLiteral("O percentual de um nível de preço deve ser maior que -100"), kAtencao,
                                   48);
    return Conferencia::Aceita();
}

// A titled box with two radio buttons: Sim is item 0 and Não is item 1, laid out side by side.
GrupoSimNao::GrupoSimNao(const QString& titulo, QWidget* parent) : QGroupBox(titulo, parent)
{
    sim_ = new QRadioButton(QStringLiteral("Sim"), this);
    sim_->setObjectName(QStringLiteral("Sim"));
    nao_ = new QRadioButton(QStringLiteral("Não"), this);
    nao_->setObjectName(QStringLiteral("Nao"));
    auto* l = new QHBoxLayout(this);
    l->addWidget(sim_);
    l->addWidget(nao_);
}

int GrupoSimNao::itemIndex() const
{
    // Gives -1 while neither button is checked, as at creation or after setItemIndex(-1).
    return sim_->isChecked() ? 0 : nao_->isChecked() ? 1 : -1;
}

// Checks Sim for 0 and Não for 1; any other index clears both buttons.
void GrupoSimNao::setItemIndex(int i)
{
    if (i == 0)
        sim_->setChecked(true);
    else if (i == 1)
        nao_->setChecked(true);
    else {
        // Qt will not uncheck the last checked button of an auto-exclusive group, so exclusivity
        // is turned off for the clear and then restored.
        sim_->setAutoExclusive(false);
        nao_->setAutoExclusive(false);
        sim_->setChecked(false);
        nao_->setChecked(false);
        sim_->setAutoExclusive(true);
        nao_->setAutoExclusive(true);
    }
}

// Throws nothing itself, but every control must exist before mostraLinha and the button setup run,
// so montaTela comes right after the dataset is opened.
TFrmConfig::TFrmConfig(QWidget* owner) : QDialog(owner)
{
    // Reads every row of the table. The dataset is a child of the dialog and is closed in
    // closeEvent.
    CdsConfigura = new DataSet(Conexao(), QStringLiteral("select * from CONFIGURACAO"), this);
    CdsConfigura->setObjectName(QStringLiteral("CdsConfigura"));
    CdsConfigura->open();
    montaTela();

    // the row of the program is CODIGO 1; any other row only when it is missing
    if (!CdsConfigura->locate(QStringLiteral("CODIGO"), 1))
        CdsConfigura->first();
    // Runs after the locate, so the lists and Sim/Não groups show the row the binder is positioned
    // on.
    mostraLinha();
    habilita(false);
    // With a stored row the form opens read-only, with Alterar available. On an empty table only
    // Incluir and Sair can be pressed.
    if (!CdsConfigura->isEmpty()) {
        modoNavegacao();
        CbEstado->setEnabled(false);
        CbImp->setEnabled(false);
    } else {
        BtnIncluir->setEnabled(true);
        BtnAlterar->setEnabled(false);
        BtnGravar->setEnabled(false);
        BtnCancelar->setEnabled(false);
        BtnSair->setEnabled(true);
    }
    PgConfig->setCurrentWidget(TsConfiguracoes);
}

TFrmConfig::~TFrmConfig() = default;

void TFrmConfig::montaTela()
{
    setObjectName(QStringLiteral("FrmConfig"));
    setWindowTitle(QStringLiteral("Configurações"));
    resize(618, 545);

    // Builds a line edit, limiting its length when max is positive. Enter moves on to the next
    // field, and the edit is added to campos_ so that habilita switches it with the rest.
    auto edit = [this](QWidget* pai, const char* nome, int max = 0) {
        auto* e = new QLineEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        if (max > 0)
            e->setMaxLength(max);
        EnterProximoCampo(e);
        campos_ << e;
        return e;
    };
    // Starts with no item selected, so a stored value missing from the list shows as blank.
    auto combo = [this](QWidget* pai, const char* nome, const QStringList& itens) {
        auto* c = new QComboBox(pai);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(itens);
        c->setCurrentIndex(-1);
        EnterProximoCampo(c);
        campos_ << c;
        return c;
    };
    // The Sim/Não groups join campos_ but get no Enter handling.
    auto grupo = [this](QWidget* pai, const char* nome, const QString& titulo) {
        auto* g = new GrupoSimNao(titulo, pai);
        g->setObjectName(QString::fromLatin1(nome));
        campos_ << g;
        return g;
    };
    // The buddy makes the label's mnemonic move focus to its control.
    auto rotulo = [](QWidget* pai, const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, pai);
        l->setBuddy(buddy);
        return l;
    };

    PgConfig = new QTabWidget(this);
    PgConfig->setObjectName(QStringLiteral("PgConfig"));

    // ---- page "Configurações"
    TsConfiguracoes = new QWidget;
    TsConfiguracoes->setObjectName(QStringLiteral("TsConfiguracoes"));
    PgConfig->addTab(TsConfiguracoes, QStringLiteral("Configurações"));
    auto* g1 = new QGridLayout(TsConfiguracoes);
    RgCpf = grupo(TsConfiguracoes, "RgCpf", QStringLiteral("Deseja Validar CNPJ/CPF ?"));
    RgValInst = grupo(TsConfiguracoes, "RgValInst", QStringLiteral("Deseja Validar Inscrição Estadual ?"));
    RgCusto = grupo(TsConfiguracoes, "RgCusto", QStringLiteral("Consulta Cliente no momento da Inclusão Ordem?"));
    RgMinimo = grupo(TsConfiguracoes, "RgMinimo", QStringLiteral("Deseja Destacar Estoque Mínimo nas Pesquisas?"));
    rgOriginal = grupo(TsConfiguracoes, "rgOriginal", QStringLiteral("Deseja Destacar Código Original em Branco?"));
    g1->addWidget(RgCpf, 0, 0, 1, 2);
    g1->addWidget(RgValInst, 0, 2, 1, 2);
    g1->addWidget(RgCusto, 1, 0, 1, 2);
    g1->addWidget(RgMinimo, 1, 2, 1, 2);
    g1->addWidget(rgOriginal, 2, 0, 1, 2);

    CbEstado = combo(TsConfiguracoes, "CbEstado", UnidadesFederativas());
    g1->addWidget(rotulo(TsConfiguracoes, QStringLiteral("Informe Seu Estado Default"), CbEstado), 3, 0);
    g1->addWidget(CbEstado, 3, 1);
    CbImp = combo(TsConfiguracoes, "CbImp",
                  {QStringLiteral("Epson"), QStringLiteral("Grafico"), QStringLiteral("HP"), QStringLiteral("Personalizado"),
                   QStringLiteral("Rima")});
    g1->addWidget(rotulo(TsConfiguracoes, QStringLiteral("Informe Tipo Impressora Padrão ?"), CbImp), 3, 2);
    g1->addWidget(CbImp, 3, 3);
    EdForm = edit(TsConfiguracoes, "EdForm", 2);
    EdTipo = edit(TsConfiguracoes, "EdTipo", 2);
    EdTipo->setToolTip(QStringLiteral("01 - Eletrônicas\n02 - Oficinas Automotivas\n03 - Serviços\n"
                                      "04 - Eletrodomésticos com Orçamento"));
    g1->addWidget(new QLabel(QStringLiteral("Formulário / Tipo"), TsConfiguracoes), 4, 0);
    auto* formTipo = new QHBoxLayout;
    formTipo->addWidget(EdForm);
    formTipo->addWidget(new QLabel(QStringLiteral("/"), TsConfiguracoes));
    formTipo->addWidget(EdTipo);
    g1->addLayout(formTipo, 4, 1);

    auto* gpPreco = new QGroupBox(QStringLiteral("Descrição / Percentuais de Preço "), TsConfiguracoes);
    gpPreco->setObjectName(QStringLiteral("GbPrecos"));
    auto* gp = new QGridLayout(gpPreco);
    QList<QLineEdit*> percentuais;
    // Builds the four price levels. Their names are zero-padded to two digits (i = 3 gives
    // EdDescricao03 and EdPercentual03), and the binding loop finds them again by those exact
    // names.
    for (int i = 1; i <= 4; ++i) {
        auto* desc = edit(gpPreco, QStringLiteral("EdDescricao%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 10);
        auto* perc = edit(gpPreco, QStringLiteral("EdPercentual%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), 3);
        perc->setAlignment(Qt::AlignRight);
        gp->addWidget(desc, i - 1, 0);
        gp->addWidget(perc, i - 1, 1);
        gp->addWidget(new QLabel(QStringLiteral("%"), gpPreco), i - 1, 2);
    }
    g1->addWidget(gpPreco, 5, 0, 1, 4);
    g1->setRowStretch(6, 1);

    // ---- page "Dados Empresa"
    TsEmpresa = new QWidget;
    TsEmpresa->setObjectName(QStringLiteral("TsEmpresa"));
    PgConfig->addTab(TsEmpresa, QStringLiteral("Dados Empresa"));
    auto* g2 = new QGridLayout(TsEmpresa);
    EdEmpresa = edit(TsEmpresa, "EdEmpresa", 40);
    EdFantasia = edit(TsEmpresa, "EdFantasia", 40);
    EdEndereco = edit(TsEmpresa, "EdEndereco", 80);
    EdBairro = edit(TsEmpresa, "EdBairro", 20);
    EdCidade = edit(TsEmpresa, "EdCidade", 20);
    DBCBEstado = combo(TsEmpresa, "DBCBEstado", UnidadesFederativas());
    EdTel01 = edit(TsEmpresa, "EdTel01", 15);
    EdTel02 = edit(TsEmpresa, "EdTel02", 15);
    EdInsEst = edit(TsEmpresa, "EdInsEst", 18);
    EdCnpjCpf = edit(TsEmpresa, "EdCnpjCpf", 18);
    CbPessoa = combo(TsEmpresa, "CbPessoa", {QStringLiteral("FISICA"), QStringLiteral("JURIDICA")});
    int r = 0;
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Nome Empresa"), EdEmpresa), r, 0);
    g2->addWidget(EdEmpresa, r++, 1, 1, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Fantasia"), EdFantasia), r, 0);
    g2->addWidget(EdFantasia, r++, 1, 1, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Endereço"), EdEndereco), r, 0);
    g2->addWidget(EdEndereco, r++, 1, 1, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Bairro"), EdBairro), r, 0);
    g2->addWidget(EdBairro, r, 1);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Cidade"), EdCidade), r, 2);
    g2->addWidget(EdCidade, r++, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("UF"), DBCBEstado), r, 0);
    g2->addWidget(DBCBEstado, r, 1);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Tipo Pessoa"), CbPessoa), r, 2);
    g2->addWidget(CbPessoa, r++, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Telefone"), EdTel01), r, 0);
    g2->addWidget(EdTel01, r, 1);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Telefone"), EdTel02), r, 2);
    g2->addWidget(EdTel02, r++, 3);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("CNPJ / CPF"), EdCnpjCpf), r, 0);
    g2->addWidget(EdCnpjCpf, r, 1);
    g2->addWidget(rotulo(TsEmpresa, QStringLiteral("Inscrição Estadual"), EdInsEst), r, 2);
    g2->addWidget(EdInsEst, r++, 3);
    auto* gpMsg = new QGroupBox(QStringLiteral("Mensagens"), TsEmpresa);
    gpMsg->setObjectName(QStringLiteral("GbMensagens"));
    auto* vm = new QVBoxLayout(gpMsg);
    QList<QLineEdit*> mensagens;
    // The message edits are bound by their place in `mensagens`, not by these names.
    for (const char* nome : {"EdMem01", "EdMem02", "edmem03", "EDMEM04"}) {
        auto* m = edit(gpMsg, nome, 100);
        vm->addWidget(m);
        mensagens << m;
    }
    g2->addWidget(gpMsg, r++, 0, 1, 4);
    g2->setRowStretch(r, 1);

    // ---- buttons
    auto botao = [this](const char* nome, const QString& texto) {
        // autoDefault is off so that Enter, which moves between fields, never presses a button.
        auto* b = new TBmsXPButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    BtnIncluir = botao("BtnIncluir", QStringLiteral("&Incluir"));
    BtnAlterar = botao("BtnAlterar", QStringLiteral("&Alterar"));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"));
    BtnGravar = botao("BtnGravar", QStringLiteral("&Gravar"));
    BtnSair = botao("BtnSair", QStringLiteral("&Sair"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    for (QPushButton* b : {BtnIncluir, BtnAlterar, BtnCancelar, BtnGravar, BtnSair})
        botoes->addWidget(b);
    connect(BtnIncluir, &QPushButton::clicked, this, &TFrmConfig::BtnIncluirClick);
    connect(BtnAlterar, &QPushButton::clicked, this, &TFrmConfig::BtnAlterarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmConfig::BtnCancelarClick);
    connect(BtnGravar, &QPushButton::clicked, this, &TFrmConfig::BtnGravarClick);
    // Sair closes the dialog; closeEvent then drops any unsaved edit.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(PgConfig, 1);
    raiz->addLayout(botoes);

    // ---- data
    binder_ = new DataBinder(CdsConfigura, this);
    BindOptions maiusculas;
    maiusculas.upperCase = true;
    binder_->bind(EdForm, QStringLiteral("FORMULARIO"));
    binder_->bind(EdTipo, QStringLiteral("TIPO"));
    for (int i = 1; i <= 4; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        // findChild relies on the names given in the page loop above; a renamed edit would be left
        // unbound.
        binder_->bind(findChild<QLineEdit*>(QStringLiteral("EdDescricao") + n), QStringLiteral("DESCPERC") + n);
        auto* percentual = findChild<QLineEdit*>(QStringLiteral("EdPercentual") + n);
        // a level may lie below the cash price, as a margin below the cost
        RegraValor regra = RegraDinheiro(QStringLiteral("PERCENTUAL") + n);
        regra.negativo = true;
        InstalaCampoValor(percentual, regra);
        binder_->confere(percentual, [regra](const QString& t) { return ConferePercentualNivel(t, regra); });
        binder_->bind(percentual, QStringLiteral("PERCENTUAL") + n, BindOptions{QStringLiteral("##0")});
    }
    binder_->bind(EdEmpresa, QStringLiteral("NOMEMP"), maiusculas);
    binder_->bind(EdFantasia, QStringLiteral("NOMEFAN"), maiusculas);
    binder_->bind(EdEndereco, QStringLiteral("ENDEMP"), maiusculas);
    binder_->bind(EdBairro, QStringLiteral("BAIRROEMP"), maiusculas);
    binder_->bind(EdCidade, QStringLiteral("CIDADEEMP"), maiusculas);
    binder_->bind(DBCBEstado, QStringLiteral("UFEMP"));
    binder_->bind(EdTel01, QStringLiteral("TEL01EMP"));
    binder_->bind(EdTel02, QStringLiteral("TEL02EMP"));
    binder_->bind(EdInsEst, QStringLiteral("INSESTEMP"), maiusculas);
    binder_->bind(EdCnpjCpf, QStringLiteral("CNPJCPFEMP"));
    binder_->bind(CbPessoa, QStringLiteral("PESSOA"));
    // Pairs the four message edits with MENSAGEM01..04 by position.
    const char* colunasMensagem[] = {"MENSAGEM01", "MENSAGEM02", "MENSAGEM03", "MENSAGEM04"};
    for (int i = 0; i < 4; ++i)
        binder_->bind(mensagens[i], QString::fromLatin1(colunasMensagem[i]));

    // ---- typing aids and document checks
    InstalaDigitacao(EdTel01, Digitacao::Telefone);
    InstalaDigitacao(EdTel02, Digitacao::Telefone);
    // The CNPJ/CPF typing aid follows the person type chosen in CbPessoa.
    InstalaDigitacao(EdCnpjCpf, DigitacaoPorPessoa(CbPessoa));
    // the company's documents: checked when their field is left and again at
    // Gravar, with the person type and state then chosen
    binder_->confere(
        EdCnpjCpf, [this](const QString& t) { return ConfereCpfCnpj(t, CbPessoa->currentText(), CbPessoa); }, {CbPessoa});
    binder_->confere(
        EdInsEst, [this](const QString& t) { return ConfereInscricaoEstadual(t, DBCBEstado->currentText()); },
        {DBCBEstado});
    EscComoSair(this, BtnSair);
}

// Fills the controls the binder does not handle. A recNo of 0 or less means no row: the empty text
// makes findText return -1, so both lists show blank, and the groups are cleared.
void TFrmConfig::mostraLinha()
{
    const bool temLinha = CdsConfigura->recNo() > 0;
    auto texto = [this, temLinha](const char* campo) {
        return temLinha ? CdsConfigura->field(QString::fromLatin1(campo)).asString() : QString();
    };
    CbEstado->setCurrentIndex(CbEstado->findText(texto("ESTADO")));
    CbImp->setCurrentIndex(CbImp->findText(texto("IMPPADRAO")));
    if (!temLinha) {
        for (GrupoSimNao* g : {RgCpf, RgCusto, RgValInst, RgMinimo, rgOriginal})
            g->setItemIndex(-1);
        return;
    }
    RgCpf->setValor(texto("VALCPF"));
    RgCusto->setValor(texto("ALTDESCPRZ"));
    RgValInst->setValor(texto("VALINSEST"));
    RgMinimo->setValor(texto("DESTMINIMO"));
    rgOriginal->setValor(texto("DESTKORIGINAL"));
}

// Switches only the fields made by edit, combo and grupo; the buttons are left to modoNavegacao
// and modoEdicao.
void TFrmConfig::habilita(bool on)
{
    for (QWidget* w : std::as_const(campos_))
        w->setEnabled(on);
}

// Incluir stays available only while the table is empty and Alterar only when it has a row, so
// this form inserts at most the one row.
void TFrmConfig::modoNavegacao()
{
    BtnIncluir->setEnabled(CdsConfigura->isEmpty());
    BtnAlterar->setEnabled(!CdsConfigura->isEmpty());
    BtnSair->setEnabled(true);
    BtnGravar->setEnabled(false);
    BtnCancelar->setEnabled(false);
}

// While editing, only Gravar and Cancelar are offered; Sair is disabled so the row cannot be left
// in the middle of an edit.
void TFrmConfig::modoEdicao()
{
    BtnIncluir->setEnabled(false);
    BtnAlterar->setEnabled(false);
    BtnSair->setEnabled(false);
    BtnGravar->setEnabled(true);
    BtnCancelar->setEnabled(true);
}

// The new row gets CODIGO 1 so that the later locates find it. Operacao "INC" is what Gravar
// writes into the audit log.
void TFrmConfig::BtnIncluirClick()
{
    tag_ = 1;
    CdsConfigura->append();
    CdsConfigura->field(QStringLiteral("CODIGO")).setInteger(1);
    Operacao = QStringLiteral("INC");
    habilita(true);
    modoEdicao();
    PgConfig->setCurrentWidget(TsConfiguracoes);
    RgCpf->setFocus();
}

// Moves to CODIGO 1 before editing. If that row is missing, the row already shown (the first) is
// edited.
void TFrmConfig::BtnAlterarClick()
{
    if (CdsConfigura->isEmpty())
        return;
    tag_ = 2;
    Operacao = QStringLiteral("ALT");
    CdsConfigura->locate(QStringLiteral("CODIGO"), 1);
    habilita(true);
    modoEdicao();
    CdsConfigura->edit();
}

// Text made only of spaces counts as blank. On a blank field this warns, switches to the company
// tab and focuses the field, returning true so the caller stops.
bool TFrmConfig::faltaCampo(QLineEdit* campo, const QString& texto, const QString& caption)
{
    if (!campo->text().trimmed().isEmpty())
        return false;
    Mensagem(texto, caption, 48, this);
    PgConfig->setCurrentWidget(TsEmpresa);
    FocaRecusado(campo);
    return true;
}

// With the row neither being edited nor holding unapplied changes, there is nothing to save.
void TFrmConfig::BtnGravarClick()
{
    const DataSet::State st = CdsConfigura->state();
    const bool editando = st == DataSet::Insert || st == DataSet::Edit;
    if (!editando && !CdsConfigura->hasPendingChanges())
        return;
    // The unbound controls are copied only while the row is in insert or edit, because field
    // writes need that state.
    if (editando) {
        // the controls that are not bound are copied into the row; a list
        // showing none of its items (a stored value it does not have, as an
        // older database's) leaves the stored value as it is
        if (CbEstado->currentIndex() >= 0)
            CdsConfigura->field(QStringLiteral("ESTADO")).setString(CbEstado->currentText());
        CdsConfigura->field(QStringLiteral("VALCPF")).setString(RgCpf->valor());
        CdsConfigura->field(QStringLiteral("ALTDESCPRZ")).setString(RgCusto->valor());
        CdsConfigura->field(QStringLiteral("VALINSEST")).setString(RgValInst->valor());
        CdsConfigura->field(QStringLiteral("DESTMINIMO")).setString(RgMinimo->valor());
        CdsConfigura->field(QStringLiteral("DESTKORIGINAL")).setString(rgOriginal->valor());
        if (CbImp->currentIndex() >= 0)
            CdsConfigura->field(QStringLiteral("IMPPADRAO")).setString(CbImp->currentText());
    }

    // The checks run in order: name, address, one of the two phones, CNPJ/CPF, state registration,
    // the binder's checks, form, then type. The first failure shows its message and returns,
    // leaving the row in edit.
    if (faltaCampo(EdEmpresa, QStringLiteral("Nome Empresa está em Branco ! ! ! !"), kAtencao)
        || faltaCampo(EdEndereco, QStringLiteral("Endereço Empresa está em Branco ! ! ! !"), kAtencao))
        return;
    if (EdTel01->text().trimmed().isEmpty() && EdTel02->text().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("É Necessário um Telefone de Contato"), QStringLiteral("Atenção ! ! ! "), 48, this);
        PgConfig->setCurrentWidget(TsEmpresa);
        FocaRecusado(EdTel01);
        return;
    }
    if (faltaCampo(EdCnpjCpf, QStringLiteral("CNPJ / CPF está em Branco ! ! ! !"), kAtencao)
        || faltaCampo(EdInsEst, QStringLiteral("Inscrição Estadual está em Branco ! ! ! !"), kAtencao))
        return;
    // The binder's checks run only while editing, as the copies above do.
    if (editando && !binder_->confereTodos())
        return;
    // the order printout has four layouts: any other prints nothing
    bool ok = false;
    // Whitespace is trimmed first. "3" is accepted, "05" is refused as 5, and an empty field is
    // refused because toInt fails.
    const int formulario = EdForm->text().trimmed().toInt(&ok);
    if (!ok || formulario < 1 || formulario > 4) {
        Mensagem(QStringLiteral("Formulário deve ser 1, 2, 3 ou 4 ! ! ! !"), kAtencao, 48, this);
        PgConfig->setCurrentWidget(TsConfiguracoes);
        FocaRecusado(EdForm);
        return;
    }
    // the order form has four panels
    const int tipo = EdTipo->text().trimmed().toInt(&ok);
    if (!ok || tipo < 1 || tipo > 4) {
        Mensagem(QStringLiteral("Tipo deve ser 1, 2, 3 ou 4 ! ! ! !"), kAtencao, 48, this);
        PgConfig->setCurrentWidget(TsConfiguracoes);
        FocaRecusado(EdTipo);
        return;
    }

    // The post stores the edit in the dataset's pending changes. If it fails, the control the
    // binder refused, if any, gets focus, and its tab is found by ancestry and shown.
    try {
        if (editando)
            CdsConfigura->post();
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 48, this);
        if (QWidget* campo = binder_->recusado()) {
            for (int i = 0; i < PgConfig->count(); ++i)
                if (PgConfig->widget(i)->isAncestorOf(campo))
                    PgConfig->setCurrentIndex(i);
            FocaRecusado(campo);
        }
        return;
    }
    try {
        // The lambda builds its own Transaction, so each run starts a fresh one. Applying the
        // updates and logging commit together or not at all.
        RepeteSeConflito([&] {
            Transaction tr(Conexao());
            CdsConfigura->applyUpdates(tr);
            GravaLog(Operacao, QStringLiteral("Configura"), QString(), &tr);
            tr.commit();
        });
    } catch (const DbError& e) {
        // nothing was written: the row stays in edit with what was typed
        Mensagem(QStringLiteral("A configuração não foi gravada:\n") + e.message(), kAtencao, 16, this);
        // Puts the row back in edit so Gravar can be pressed again without retyping.
        CdsConfigura->edit();
        return;
    }
    // On success the form returns to read-only navigation.
    habilita(false);
    modoNavegacao();
    FocaAposGravar(this);
    tag_ = 0;
}

// Abandons the current edit and any posted but unapplied changes. It then returns to CODIGO 1,
// refreshes the bound controls and shows the unbound ones from the stored row.
void TFrmConfig::BtnCancelarClick()
{
    const DataSet::State st = CdsConfigura->state();
    if (st == DataSet::Insert || st == DataSet::Edit)
        CdsConfigura->cancel();
    CdsConfigura->cancelUpdates();
    if (!CdsConfigura->locate(QStringLiteral("CODIGO"), 1))
        CdsConfigura->first();
    binder_->refresh();
    mostraLinha();
    habilita(false);
    modoNavegacao();
    tag_ = 0;
}

// QDialog's own handler would otherwise press the default button or accept the dialog.
void TFrmConfig::keyPressEvent(QKeyEvent* e)
{
    // Enter moves between fields (see EnterProximoCampo), it never closes the form
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// An edit not yet posted is cancelled before the dataset closes, so closing in the middle of an
// edit saves nothing.
void TFrmConfig::closeEvent(QCloseEvent* e)
{
    const DataSet::State st = CdsConfigura->state();
    if (st == DataSet::Insert || st == DataSet::Edit)
        CdsConfigura->cancel();
    CdsConfigura->close();
    QDialog::closeEvent(e);
}
