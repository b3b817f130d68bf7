/*
 * Builds the main window: a gradient background with the title, a two-panel status bar, and an
 * owner-drawn menu whose items are recorded in itens_ together with the form class and report code
 * each one opens. main calls FormCreate before the window is shown; it reads the settings file,
 * opens the connection, checks the version and reads CONFIGURACAO. The first showEvent then runs
 * the login with tag 0. AplicaLogin turns TipoLogin and Retorno into the user type, the status
 * texts and the menu visibility. A login that ended the program queues a close with saindo_ set,
 * so closeEvent quits without asking.
 */
#include "principal.h"

#include "aplicacao.h"
#include "bancoini.h"
#include "credenciais.h"
#include "database.h"
#include "dataset.h"
#include "formregistry.h"
#include "gravalog.h"
#include "rotinas.h"
#include "usuarios.h"
#include "versaobanco.h"
#include "xp_mainmenu.h"
#include "xpcores.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QWheelEvent>

TFrmPrincipal* FrmPrincipal = nullptr;

namespace {

const QString kTitulo = QStringLiteral("Ordem de Serviço");

// This is a function-local static, so the login set through setLogin exists before any window and
// outlives each one. It stays empty until setLogin is called, which sends ExecutaLogin down its
// no-form branch.
std::function<void(QWidget*, int)>& loginAtual()
{
    static std::function<void(QWidget*, int)> fn;
    return fn;
}

// Background of the main window.
class Fundo : public QWidget {
public:
    explicit Fundo(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Image1")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The vertical gradient is rebuilt on each paint, so it always spans the widget's current
        // height.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xF9, 0xFA, 0xFD));
        g.setColorAt(1, QColor(0xC8, 0xD8, 0xEE));
        p.fillRect(rect(), g);
        QFont f = font();
        f.setPointSize(28);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x73, 0x70, 0x9C));
        p.drawText(rect(), Qt::AlignCenter, kTitulo);
    }
};

// Turns the mouse wheel into arrow keys for the widget it was turned over:
// towards the user one row down, away from the user one row up.
class RodaParaSetas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::Wheel)
            return false;
        auto* we = static_cast<QWheelEvent*>(ev);
        const int delta = we->angleDelta().y();
        if (delta == 0)
            return false;
        // A positive y means the wheel turned away from the user. For example, -120 sends Key_Down
        // and +120 sends Key_Up. A zero y, as in a purely horizontal turn, has already passed
        // through unhandled.
        const int key = delta < 1 ? Qt::Key_Down : Qt::Key_Up;
        QWidget* alvo = qobject_cast<QWidget*>(obj);
        if (!alvo)
            return false;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(alvo, &press);
        QApplication::sendEvent(alvo, &release);
        // The wheel event is consumed, so the target never scrolls by its own wheel handling. Only
        // the synthetic arrow keys reach it.
        return true;
    }
};

} // namespace

void TFrmPrincipal::setLogin(std::function<void(QWidget*, int)> login)
{
    loginAtual() = std::move(login);
}

TFrmPrincipal::TFrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    // The global pointer lets other code reach this window. The destructor clears it only while it
    // still points here.
    FrmPrincipal = this;
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(kTitulo);
    resize(697, 474);
    setCentralWidget(new Fundo(this));

    // status bar: user (centred, 200 wide) and terminal | database
    auto* sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("SbBarra"));
    sb->setSizeGripEnabled(false);
    painel0_ = new QLabel(sb);
    painel0_->setObjectName(QStringLiteral("SbBarraPainel0"));
    painel0_->setAlignment(Qt::AlignCenter);
    painel0_->setMinimumWidth(200);
    painel1_ = new QLabel(sb);
    painel1_->setObjectName(QStringLiteral("SbBarraPainel1"));
    painel1_->setMinimumWidth(50);
    sb->addWidget(painel0_);
    sb->addWidget(painel1_, 1);
    setStatusBar(sb);

    // the owner-drawn main menu
    auto* mb = new ttfXPMainMenu(this);
    mb->setObjectName(QStringLiteral("ttfXPMainMenu1"));
    TfBarColors& cores = mb->BarColors();
    cores.setItemGradientStart(CorTColor(15193038));
    cores.setItemGradientEnd(CorTColor(15193038));
    cores.setBackgroundColor(CorTColor(16251129));
    cores.setFontHilightColor(CorTColor(clMenuText));
    cores.setFontNormalColor(CorTColor(clBlack));
    cores.setXPBorderColor(CorTColor(10252659));
    setMenuBar(mb);

    QMenu* cad = mb->addMenu(QStringLiteral("Cadastros"));
    cad->setObjectName(QStringLiteral("Cadastro"));
    // Each criaItem adds the action and also appends its definition to itens_, which AtualizaMenus
    // walks later. The object names, not the captions, are what item() and AtualizaMenus match on.
    criaItem(cad, {QStringLiteral("Cliente1"), QStringLiteral("TFrmOrdem"), {}}, QStringLiteral("Ordem de Serviço"));
    criaItem(cad, {QStringLiteral("FechamentoOS1"), QStringLiteral("TFrmFechaOS"), {}}, QStringLiteral("Fechamento O.S."));
    criaItem(cad, {QStringLiteral("MovimentoCaixa1"), QStringLiteral("TFrmRegMovCaixa"), {}}, QStringLiteral("Movimento Caixa"));
    QAction* n1 = cad->addSeparator();
    n1->setObjectName(QStringLiteral("N1"));
    criaItem(cad, {QStringLiteral("Cliente2"), QStringLiteral("TFrmCliente"), {}}, QStringLiteral("Cliente"));
    criaItem(cad, {QStringLiteral("Produto1"), QStringLiteral("TFrmProduto"), {}}, QStringLiteral("Produto"));
    criaItem(cad, {QStringLiteral("Caixa1"), QStringLiteral("TFrmCadCaixa"), {}}, QStringLiteral("Caixa"));
    criaItem(cad, {QStringLiteral("FormasPagamento1"), QStringLiteral("TFrmFormaPagto"), {}}, QStringLiteral("Formas Pagamento"));
    criaItem(cad, {QStringLiteral("Aparelho1"), QStringLiteral("TFrmAparelho"), {}}, QStringLiteral("Aparelho"));
    criaItem(cad, {QStringLiteral("cnico1"), QStringLiteral("TFrmTecnico"), {}}, QStringLiteral("Técnico"));
    criaItem(cad, {QStringLiteral("Usurio1"), QStringLiteral("TFrmUsuario"), {}}, QStringLiteral("Usuário"));
    // Sair has no class, so criaItem connects nothing. The connection below ends the program
    // through Sair without the confirmation, and Escape triggers it.
    QAction* sair = criaItem(cad, {QStringLiteral("Sair1"), {}, {}}, QStringLiteral("Sair"));
    sair->setShortcut(Qt::Key_Escape);
    connect(sair, &QAction::triggered, this, &TFrmPrincipal::Sair);

    QMenu* contas = mb->addMenu(QStringLiteral("Contas a Pagar"));
    contas->setObjectName(QStringLiteral("ContasaPagar1"));
    // These have no class and AtualizaMenus forces them hidden. Their whole menu is hidden at the
    // end of the constructor as well.
    criaItem(contas, {QStringLiteral("Duplicatas1"), {}, {}}, QStringLiteral("Duplicatas"));
    criaItem(contas, {QStringLiteral("Fornecedores1"), {}, {}}, QStringLiteral("Fornecedor"));

    QMenu* rel = mb->addMenu(QStringLiteral("Relatórios"));
    rel->setObjectName(QStringLiteral("Relatrios1"));
    // The third field is a report code. abre stores it in Operacao and logs it before opening the
    // form.
    criaItem(rel, {QStringLiteral("OrdemServio1"), QStringLiteral("TFrmGerRelOS"), QStringLiteral("RGOS")}, QStringLiteral("Geral de Ordem"));
    criaItem(rel, {QStringLiteral("GeralClientes1"), QStringLiteral("TFrmRelCliente"), QStringLiteral("RGCLI")}, QStringLiteral("Geral Clientes"));
    criaItem(rel, {QStringLiteral("GeralStatus1"), QStringLiteral("TFrmGerStaOs"), QStringLiteral("RGSTA")}, QStringLiteral("Geral Status"));
    criaItem(rel, {QStringLiteral("ClientesXOrdens1"), QStringLiteral("TFrmGerRelCliOs"), QStringLiteral("RCLIOS")}, QStringLiteral("Clientes X Ordens"));
    criaItem(rel, {QStringLiteral("OSsemBranco1"), QStringLiteral("TFrmOSbranco"), QStringLiteral("OSBRA")}, QStringLiteral("OS's em Branco"));
    criaItem(rel, {QStringLiteral("ImpressoTermo1"), QStringLiteral("TFrmTermo"), {}}, QStringLiteral("Impressão do Termo"));
    criaItem(rel, {QStringLiteral("MovimentaoCaixa1"), QStringLiteral("TFrmGerRelCaixa"), {}}, QStringLiteral("Movimentação Caixa"));
    criaItem(rel, {QStringLiteral("EmissoRecibosAvulsos1"), QStringLiteral("TFrmReciboAvulso"), {}}, QStringLiteral("Emissão Recibos Avulsos"));

    QMenu* fer = mb->addMenu(QStringLiteral("Ferramentas"));
    fer->setObjectName(QStringLiteral("Ferramentas1"));
    QAction* trocar = criaItem(fer, {QStringLiteral("rocarUsurio1"), {}, {}}, QStringLiteral("Trocar Usuário / Empresa"));
    // Tag 1 is the user/company switch. If the login leaves TipoLogin empty, AplicaLogin returns
    // early and the current user stays.
    connect(trocar, &QAction::triggered, this, [this] { ExecutaLogin(1); });
    criaItem(fer, {QStringLiteral("rocarSenha1"), QStringLiteral("TFrmAltSenha"), {}}, QStringLiteral("Trocar Senha"));
    criaItem(fer, {QStringLiteral("Configurao1"), QStringLiteral("TFrmConfig"), {}}, QStringLiteral("Configuração"));
    criaItem(fer, {QStringLiteral("CriarEmpresa1"), QStringLiteral("TFrmEmpresa"), {}}, QStringLiteral("Cadastrar Empresa"));
    criaItem(fer, {QStringLiteral("AtualizarTabelas1"), {}, {}}, QStringLiteral("Atualizar Tabelas"));
    criaItem(fer, {QStringLiteral("Backup1"), QStringLiteral("TFrmBackup"), {}}, QStringLiteral("Backup"));
    criaItem(fer, {QStringLiteral("RestaurarBackup1"), QStringLiteral("TFrmRestore"), {}}, QStringLiteral("Restaurar Backup"));

    // Sobre sits on the bar itself rather than in a menu. It is therefore added directly and
    // registered in itens_ by hand, with the same handler criaItem would connect.
    QAction* sobre = mb->addAction(QStringLiteral("Sobre"));
    sobre->setObjectName(QStringLiteral("Sobre1"));
    const ItemMenu defSobre{QStringLiteral("Sobre1"), QStringLiteral("TFrmSobre"), {}};
    itens_ << defSobre;
    connect(sobre, &QAction::triggered, this, [this, defSobre] { abre(defSobre); });

    // F8: the audit-log viewer
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    f8->setObjectName(QStringLiteral("AtalhoF8"));
    connect(f8, &QShortcut::activated, this, [this] {
        // The F8 definition is not in itens_, so AtualizaMenus never hides it and the shortcut
        // stays active for any user type.
        abre({QStringLiteral("F8"), QStringLiteral("TFrmConAcesso"), {}});
    });

    // The filter is installed on the application, so the wheel events of every widget pass through
    // it.
    qApp->installEventFilter(new RodaParaSetas(this));

    // "Contas a Pagar" has no forms: hidden from the start
    contas->menuAction()->setVisible(false);
    // This first pass runs before any login, with whatever user type is current. AplicaLogin
    // repeats it once a login has set one.
    AtualizaMenus();
}

TFrmPrincipal::~TFrmPrincipal()
{
    if (FrmPrincipal == this)
        FrmPrincipal = nullptr;
}

QAction* TFrmPrincipal::criaItem(QMenu* menu, const ItemMenu& def, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(def.nome);
    itens_ << def;
    // Items without a class get no handler here. The caller connects its own, as with Sair and the
    // switch.
    if (!def.classe.isEmpty())
        connect(a, &QAction::triggered, this, [this, def] { abre(def); });
    return a;
}

QAction* TFrmPrincipal::item(const QString& nome) const
{
    return findChild<QAction*>(nome);
}

void TFrmPrincipal::abre(const ItemMenu& def)
{
    try {
        if (def.nome == QLatin1String("Cliente2"))
            Parametro.clear();
        if (!def.operacao.isEmpty()) {
            Operacao = def.operacao;
            GravaLog(Operacao, QStringLiteral("Relatorio"), QString());
        }
        AbreForm(def.classe, this);
    } catch (const DbError& e) {
        Mensagem(e.message(), kTitulo, 16, this);
    }
}

void TFrmPrincipal::AtualizaMenus()
{
    const bool gerente = UsuarioGerente();
    for (const ItemMenu& def : itens_) {
        QAction* a = item(def.nome);
        if (!a)
            continue;
        bool visivel = true;
        // An item with a form is shown only when FormDisponivel accepts its class. The two
        // payables items are hidden regardless, and Usurio1 and AtualizarTabelas1 also need a
        // manager. For example, Usurio1 with TFrmUsuario available but a non-manager user ends
        // hidden.
        if (!def.classe.isEmpty())
            visivel = FormDisponivel(def.classe);
        if (def.nome == QLatin1String("Duplicatas1") || def.nome == QLatin1String("Fornecedores1"))
            visivel = false;
        if (def.nome == QLatin1String("Usurio1") || def.nome == QLatin1String("AtualizarTabelas1"))
            visivel = visivel && gerente;
        a->setVisible(visivel);
    }
}

void TFrmPrincipal::FormCreate()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    BancoIni ini;
    ini.Inicializa();
    // the server's credentials of this workstation's user, when it has
    // them, for the databases of a server
    CarregaCredenciaisServidor(CaminhoBancoIni());
    try {
        AbreBanco(Conexao(), Caminho);
    } catch (const DbError& e) {
        // With companies listed the login may still open one of them: the
        // failure is shown and the login offers the company choice on a
        // closed connection.  Without them there is nothing to work on.
        if (MultiEmpresa == QLatin1String("N") || ini.ListaEmpresas().isEmpty())
            throw;
        Aplicacao::MostraExcecao(e.message());
        return;
    }
    // a newer database is refused (the exception ends the start-up); an
    // older one is used after the warning that names the upgrade command
    const QString aviso = VerificaVersaoBanco(Conexao());
    if (!aviso.isEmpty())
        Mensagem(aviso, QStringLiteral("Atenção"), 48, nullptr);
    // The query is read-only and left on its first row for the rest of the run. It is closed only
    // when closeEvent gets the user's confirmation.
    cdsConfig_ = new DataSet(Conexao(), QStringLiteral("select * from CONFIGURACAO"), this);
    cdsConfig_->setObjectName(QStringLiteral("CdsConfig"));
    cdsConfig_->setReadOnly(true);
    cdsConfig_->open();
    cdsConfig_->first();
}

void TFrmPrincipal::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // mostrado_ limits the login to the first showing. Later show events do not run it again.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TFrmPrincipal::FormShow()
{
    QFont f = statusBar()->font();
    f.setBold(true);
    statusBar()->setFont(f);
    painel0_->setFont(f);
    painel1_->setFont(f);
    // Because the login runs inside the first showEvent, main's showMaximized call is what runs
    // it, before the event loop starts.
    ExecutaLogin(0);
}

void TFrmPrincipal::ExecutaLogin(int tag)
{
    if (loginAtual()) {
        loginAtual()(this, tag);
    } else {
        // No login form: the first-run manager works directly.
        TipoLogin = QStringLiteral("GERENTE");
        Retorno = QStringLiteral("TESTE");
    }
    if (Aplicacao::Encerrado()) {
        // the login ended the program; this may run before the event loop
        // (main() then does not enter it) or inside it
        saindo_ = true;
        // The close is queued, so it happens after the current call stack unwinds, and AplicaLogin
        // is skipped. With saindo_ set, closeEvent accepts without asking.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    AplicaLogin();
}

void TFrmPrincipal::AplicaLogin()
{
    // An empty TipoLogin means no login was accepted, so the user, the rights and the status texts
    // stay as they were.
    if (TipoLogin.isEmpty())
        return;
    // the name, the rights and what the status bar tells change together
    TipoUsuario = TipoEfetivo(TipoLogin);
    Usuario = Retorno;
    if (UsuarioGerente())
        painel0_->setText(QStringLiteral("Gerente:  ") + Retorno);
    else
        painel0_->setText(QStringLiteral("Usuário:  ") + Retorno);
    painel1_->setText(QStringLiteral("Terminal : ") + Terminal + QStringLiteral("   |    ") + Caminho);
    AtualizaMenus();
}

QString TFrmPrincipal::textoPainel(int painel) const
{
    // Any value other than 0 reads the second panel.
    return painel == 0 ? painel0_->text() : painel1_->text();
}

void TFrmPrincipal::Sair()
{
    saindo_ = true;
    close();
    // quit ends the event loop even if another top-level window is still open.
    qApp->quit();
}

void TFrmPrincipal::closeEvent(QCloseEvent* e)
{
    if (saindo_) {
        e->accept();
        return;
    }
    // Only the answer code 6 from Mensagem lets the window close. Any other answer ignores the
    // event and the program keeps running.
    if (Mensagem(QStringLiteral("Deseja Realmente Sair do Sistema"), kTitulo, 36, this) != 6) {
        e->ignore();
        return;
    }
    // cdsConfig_ is null when FormCreate returned early after a failed open, hence the check.
    if (cdsConfig_)
        cdsConfig_->close();
    e->accept();
    qApp->quit();
}
