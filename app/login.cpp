/*
 * Runs the login dialog. In multi-company mode the user first picks a company from the settings
 * file, and its database is opened and checked. A typed name and password are then matched against
 * the USUARIO table. Failures are counted in Tentativas: at a start-up login (tag 0), reaching the
 * limit, a refused company or a confirmed close ends the application, while a later login restores
 * the previous database and Caminho. Success sets Usuario and TipoUsuario together and logs LOGIN;
 * ExecutaFormLogin builds, runs, concludes and deletes the form.
 */
#include "login.h"

#include "aplicacao.h"
#include "bancoini.h"
#include "credenciais.h"
#include "criptografa.h"
#include "database.h"
#include "dataset.h"
#include "dialogs.h"
#include "digitacao.h"
#include "gravalog.h"
#include "inifile.h"
#include "rotinas.h"
#include "usuarios.h"
#include "versaobanco.h"

#include "bmsxplabel.h"
#include "bmsxptopbar.h"
#include "xpcores.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

// Failed attempts, shared across logins; a recognised user name sets the count back to zero.
int Tentativas = 0;
// The user name found in USUARIO for the current attempt; empty until one is found.
QString UsuarioLogin;

namespace {

const QString kAtencao = QStringLiteral("Atenção ! ! ! ");
const QString kNaoCadastrado = QStringLiteral("Usuário não está Cadastrado");
const QString kSenhaErrada = QStringLiteral("Senha não está Cadastrada");
// At a start-up login, the count of failures at which the program ends.
constexpr int kLimiteTentativas = 4;

// The key drawn at the left of the login's top bar.
class ChaveLogin : public QWidget {
public:
    explicit ChaveLogin(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Image1"));
        // The drawing lets clicks through to the bar beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xB0, 0x8A, 0x20), 3));
        const qreal meio = height() / 2.0;
        p.drawEllipse(QPointF(10, meio), 7, 7);
        p.drawLine(QPointF(17, meio), QPointF(32, meio));
        p.drawLine(QPointF(28, meio), QPointF(28, meio + 6));
    }
};

} // namespace

void SemeiaPrimeiroGerente(Connection& conn)
{
    DataSet usuarios(conn, QStringLiteral("select * from USUARIO"));
    usuarios.open();
    // Seeds only an empty table, so existing users are never touched.
    if (!usuarios.isEmpty())
        return;
    usuarios.append();
    usuarios.field(QStringLiteral("USUARIO")).setString(QString::fromLatin1(kUsuarioInicial));
    usuarios.field(QStringLiteral("SENHA")).setString(Criptografa(QStringLiteral("C"), QString::fromLatin1(kSenhaInicial)));
    usuarios.field(QStringLiteral("TIPO")).setString(QStringLiteral("GERENTE"));
    usuarios.post();
    usuarios.applyUpdates();
}

TFrmLogin::TFrmLogin(QWidget* owner, int tag) : QDialog(owner), tag_(tag), tagInicial_(tag)
{
    // The database and Caminho at opening are what Conclui restores when a company switch is
    // cancelled.
    bancoInicial_ = Conexao().database();
    caminhoInicial_ = Caminho;
    UsuarioLogin.clear();
    montaTela();
    // a start-up whose own database did not open begins at the company choice
    if (Conexao().isOpen())
        abreUsuarios();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::montaTela()
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(275, 239);

    // top bar: white to sky blue in 50 plain bands, a key and the shadowed caption
    auto* barra = new TBmsXPTopBar(this);
    barra->setObjectName(QStringLiteral("BmsXPTopBar1"));
    barra->setGeometry(0, 0, 275, 50);
    barra->GradientColors().setStartColor(CorTColor(clWhite));
    barra->GradientColors().setEndColor(CorTColor(clSkyBlue));
    barra->setGradientCount(50);
    barra->setGradientDithered(false);
    auto* chave = new ChaveLogin(barra);
    chave->setGeometry(14, 0, 40, 50);
    auto* titulo = new TBmsXPLabel(barra);
    titulo->setObjectName(QStringLiteral("BmsXPLabel1"));
    titulo->setTransparent(true);
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    QPalette pt = titulo->palette();
    pt.setColor(QPalette::WindowText, QColor(0x1F, 0x3F, 0x7F));
    titulo->setPalette(pt);
    titulo->setText(QStringLiteral("LOGIN"));
    titulo->move(60, (50 - titulo->height()) / 2);

    LbEmpresa = new QLabel(QStringLiteral("&Empresa"), this);
    LbEmpresa->setObjectName(QStringLiteral("LbEmpresa"));
    LbEmpresa->setGeometry(40, 58, 200, 16);
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    cbEmpresa->setEditable(false);
    cbEmpresa->setGeometry(40, 74, 195, 22);
    LbEmpresa->setBuddy(cbEmpresa);

    LbUsuario = new QLabel(QStringLiteral("&Usuário"), this);
    LbUsuario->setObjectName(QStringLiteral("LbUsuario"));
    LbUsuario->setGeometry(40, 102, 200, 16);
    EdUsuario = new QLineEdit(this);
    EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
    EdUsuario->setGeometry(40, 118, 195, 22);
    EdUsuario->setMaxLength(20);
    MaiusculasAoDigitar(EdUsuario);
    LbUsuario->setBuddy(EdUsuario);

    LbSenha = new QLabel(QStringLiteral("&Senha"), this);
    LbSenha->setObjectName(QStringLiteral("LbSenha"));
    LbSenha->setGeometry(40, 146, 200, 16);
    EdSenha = new QLineEdit(this);
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    EdSenha->setGeometry(40, 162, 195, 22);
    EdSenha->setEchoMode(QLineEdit::Password);
    EdSenha->setMaxLength(8);
    LbSenha->setBuddy(EdSenha);

    SbBarra = new QStatusBar(this);
    SbBarra->setObjectName(QStringLiteral("SbBarra"));
    SbBarra->setSizeGripEnabled(false);
    SbBarra->setGeometry(0, 239 - 22, 275, 22);
    painel_ = new QLabel(SbBarra);
    painel_->setObjectName(QStringLiteral("SbBarraPainel0"));
    painel_->setAlignment(Qt::AlignCenter);
    QFont f = painel_->font();
    f.setBold(true);
    SbBarra->setFont(f);
    painel_->setFont(f);
    SbBarra->addWidget(painel_, 1);

    setTabOrder(cbEmpresa, EdUsuario);
    setTabOrder(EdUsuario, EdSenha);
    for (QWidget* w : {static_cast<QWidget*>(cbEmpresa), static_cast<QWidget*>(EdUsuario),
                       static_cast<QWidget*>(EdSenha)})
        w->installEventFilter(this);
}

void TFrmLogin::abreUsuarios()
{
    // Drops the dataset of any previously opened database before seeding and reading the current
    // one.
    delete CdsUsuario;
    CdsUsuario = nullptr;
    SemeiaPrimeiroGerente(Conexao());
    CdsUsuario = new DataSet(Conexao(), QStringLiteral("select * from USUARIO"), this);
    CdsUsuario->setObjectName(QStringLiteral("CdsUsuario"));
    CdsUsuario->setReadOnly(true);
    CdsUsuario->open();
}

void TFrmLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLogin::FormShow()
{
    centraliza();
    // The settings file as it is now: a company registered since the program
    // started turns the choice on ("Cadastrar Empresa" writes EMP=S)
    BancoIni ini;
    // Only a later login rereads EMP; a start-up login uses MultiEmpresa as loaded, and the
    // current value is the default when the key is missing.
    if (Tag() != 0)
        MultiEmpresa = IniFile(CaminhoBancoIni()).readString(QStringLiteral("TARNELO"), QStringLiteral("EMP"), MultiEmpresa);
    if (MultiEmpresa != QLatin1String("N")) {
        // Name and password stay disabled until escolheEmpresa opens a company's database.
        EdUsuario->setEnabled(false);
        EdSenha->setEnabled(false);
        cbEmpresa->clear();
        for (const EmpresaIni& emp : ini.ListaEmpresas())
            cbEmpresa->addItem(emp.nome);
        if (cbEmpresa->count() > 0) {
            cbEmpresa->setEnabled(true);
            cbEmpresa->setCurrentIndex(0);
            foca(cbEmpresa);
            return;
        }
        // no company listed: single-company from now on
        EdUsuario->setEnabled(true);
        EdSenha->setEnabled(true);
        layoutEmpresaUnica();
        // Written to the file as well as to MultiEmpresa, so later logins also read N.
        ini.GravaEmpresaEmp(QString(), QStringLiteral("N"));
        MultiEmpresa = QStringLiteral("N");
        foca(EdUsuario);
        return;
    }
    layoutEmpresaUnica();
    foca(EdUsuario);
}

void TFrmLogin::layoutEmpresaUnica()
{
    cbEmpresa->hide();
    LbEmpresa->hide();
    // The window is shortened, and the user and password fields move up into the space the company
    // row leaves; the bar is found by its object name and widened to the new width.
    setFixedSize(283, 226);
    LbUsuario->move(LbUsuario->x(), 88);
    EdUsuario->move(EdUsuario->x(), 104);
    LbSenha->move(LbSenha->x(), 128);
    EdSenha->move(EdSenha->x(), 144);
    SbBarra->setGeometry(0, 226 - 22, 283, 22);
    findChild<QWidget*>(QStringLiteral("BmsXPTopBar1"))->setGeometry(0, 0, 283, 50);
    // Recentred because the size changed.
    centraliza();
}

void TFrmLogin::centraliza()
{
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmLogin::foca(QWidget* w)
{
    // movendoFoco_ keeps the FocusOut handling in eventFilter from checking a field that this code
    // itself leaves.
    movendoFoco_ = true;
    w->setFocus(Qt::OtherFocusReason);
    movendoFoco_ = false;
}

void TFrmLogin::focaRecusado(QWidget* w)
{
    movendoFoco_ = true;
    FocaRecusado(w);
    movendoFoco_ = false;
}

void TFrmLogin::marca(QLineEdit* ed, bool erro)
{
    QPalette p = ed->palette();
    // Yellow marks a refused field; white restores an accepted one.
    p.setColor(QPalette::Base, erro ? QColor(Qt::yellow) : QColor(Qt::white));
    ed->setPalette(p);
}

void TFrmLogin::restauraConexao(const QString& banco, const QString& caminho)
{
    // Caminho is restored even when reopening fails; the reopen is skipped when the same database
    // is already open.
    Caminho = caminho;
    if (Conexao().isOpen() && Conexao().database() == banco)
        return;
    try {
        AbreBanco(Conexao(), banco);
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
    }
}

void TFrmLogin::escolheEmpresa()
{
    // Companies follow the combo order from code 1, so index 0 is code 1; with nothing selected
    // currentIndex is -1 and i is 0.
    const int i = cbEmpresa->currentIndex() + 1;
    if (i < 1)
        return;
    BancoIni ini;
    const QString path = ini.LeEmpresa(QString::number(i), QString(), QString(), QStringLiteral("C"));
    const QString bancoAntes = Conexao().database();
    const QString caminhoAntes = Caminho;

    // whatever was found in the other company's database no longer counts
    UsuarioLogin.clear();
    senhaLogin_.reset();
    TipoLogin.clear();
    delete CdsUsuario;
    CdsUsuario = nullptr;

    QString aviso;
    try {
        AbreBanco(Conexao(), path);
        aviso = VerificaVersaoBanco(Conexao());
        // Same "001  -  NAME  -  PATH" shape as the companies form's lines.
        Caminho = StrZero(QString::number(i), 3) + QStringLiteral("  -  ") + cbEmpresa->currentText()
            + QStringLiteral("  -  ") + path;
        abreUsuarios();
    } catch (const DbError& e) {
        // a database newer than the program, or another program's, is
        // named as such; any other
        // failure keeps the data layer's own words (a missing file, the
        // server's refusal of the credentials, a file another program holds)
        // under the usual lines
        QString texto = dynamic_cast<const VersaoBancoRecusada*>(&e)
            ? e.message()
            : QStringLiteral("Caminho ") + path + QStringLiteral(" não encontrado\n")
                + QStringLiteral("Entre em contato com o suporte técnico.\n\n") + e.message();
        // A start-up login has no previous company to fall back on, so it ends the program; a
        // later login reopens the previous database and its users.
        if (tag_ != 0)
            texto += QStringLiteral("\nA empresa anterior continua em uso.");
        Mensagem(texto, kAtencao, 16, this);
        if (tag_ == 0) {
            encerra();
            return;
        }
        restauraConexao(bancoAntes, caminhoAntes);
        try {
            // The previous database's users are read again because CdsUsuario was deleted above.
            abreUsuarios();
        } catch (const DbError& e) {
            Mensagem(e.message(), kAtencao, 16, this);
        }
        foca(cbEmpresa);
        return;
    }
    if (!aviso.isEmpty())
        Mensagem(aviso, kAtencao, 48, this);
    // The company is fixed once its database opens; Esc in the user field unlocks it again through
    // voltaEmpresa.
    cbEmpresa->setEnabled(false);
    EdUsuario->setEnabled(true);
    EdSenha->setEnabled(true);
    foca(EdUsuario);
}

void TFrmLogin::voltaEmpresa()
{
    movendoFoco_ = true;
    // The combo is enabled before it takes focus, since a disabled widget cannot take it; the flag
    // covers focus leaving the user field.
    cbEmpresa->setEnabled(true);
    cbEmpresa->setFocus(Qt::OtherFocusReason);
    EdUsuario->setEnabled(false);
    EdSenha->setEnabled(false);
    movendoFoco_ = false;
}

void TFrmLogin::verificaUsuario(bool porEnter)
{
    // Does nothing while the program is ending or before any users dataset is open.
    if (encerrando_ || !CdsUsuario)
        return;
    const QString nome = EdUsuario->text();
    // the name must be the stored one, not the beginning of another
    if (!nome.isEmpty() && CdsUsuario->locate(QStringLiteral("USUARIO"), nome)) {
        foca(EdSenha);
        painel_->clear();
        marca(EdUsuario, false);
        // The stored password is kept deciphered for verificaSenha; an unreadable one leaves
        // senhaLogin_ empty.
        senhaLogin_ = Decifra(CdsUsuario->field(QStringLiteral("SENHA")).asString());
        // an empty or unknown type logs in with a plain user's rights
        TipoLogin = TipoEfetivo(CdsUsuario->field(QStringLiteral("TIPO")).asString());
        UsuarioLogin = CdsUsuario->field(QStringLiteral("USUARIO")).asString();
        Tentativas = 0;
        return;
    }
    // An Enter counts every failure, an empty name included, and then checks the limit, so at tag
    // 0 the Enter that brings the count to 4 ends the program.
    if (porEnter) {
        ++Tentativas;
        if (Tentativas >= kLimiteTentativas && tag_ == 0) {
            encerra();
            return;
        }
    } else {
        // Leaving the field checks the limit before counting, and counts only a typed name.
        if (Tentativas >= kLimiteTentativas && tag_ == 0) {
            encerra();
            return;
        }
        if (!nome.isEmpty())
            ++Tentativas;
    }
    painel_->setText(kNaoCadastrado);
    focaRecusado(EdUsuario);
    marca(EdUsuario, true);
}

void TFrmLogin::verificaSenha()
{
    if (encerrando_)
        return;
    // The name typed now must still be the one verificaUsuario found; a name edited after the
    // lookup is refused and counted.
    if (UsuarioLogin.isEmpty() || UsuarioLogin != EdUsuario->text()) {
        painel_->setText(kNaoCadastrado);
        focaRecusado(EdUsuario);
        marca(EdUsuario, true);
        ++Tentativas;
        return;
    }
    const QString senha = EdSenha->text();
    // an unreadable stored password and an empty typed one never match
    if (!senhaLogin_ || senha.isEmpty() || senha != *senhaLogin_) {
        // The limit is checked before counting, and an empty password is not counted.
        if (Tentativas >= kLimiteTentativas && tag_ == 0) {
            encerra();
            return;
        }
        painel_->setText(kSenhaErrada);
        focaRecusado(EdSenha);
        marca(EdSenha, true);
        if (!senha.isEmpty())
            ++Tentativas;
        return;
    }
    aceita();
}

void TFrmLogin::aceita()
{
    aceito_ = true;
    Retorno = UsuarioLogin;
    // the name and the rights change together
    Usuario = UsuarioLogin;
    TipoUsuario = TipoLogin;
    tag_ = 1;
    Operacao = QStringLiteral("LOGIN");
    // A log failure only warns; the login still completes.
    try {
        GravaLog(Operacao, QStringLiteral("Usuario"), UsuarioLogin);
    } catch (const DbError& e) {
        Mensagem(QStringLiteral("Não foi possível gravar o registro de acesso:\n") + e.message(), kAtencao, 48, this);
    }
    // Conclui runs before accept, and with aceito_ set it only marks the form concluded.
    Conclui();
    accept();
}

void TFrmLogin::encerra()
{
    // encerrando_ makes the filters and checks inert while the program ends, and concluido_ stops
    // Conclui from restoring the previous company.
    encerrando_ = true;
    TipoLogin.clear();
    concluido_ = true;
    Aplicacao::Encerra();
    done(QDialog::Rejected);
}

void TFrmLogin::Conclui()
{
    // Runs once, whether reached from closeEvent or from ExecutaFormLogin after the modal run.
    if (concluido_)
        return;
    concluido_ = true;
    if (aceito_)
        return;
    TipoLogin.clear();
    UsuarioLogin.clear();
    const bool trocou = Conexao().database() != bancoInicial_ || Caminho != caminhoInicial_;
    // Only a later login restores; an unaccepted start-up login leads ExecutaFormLogin to end the
    // program.
    if (trocou && tagInicial_ != 0) {
        restauraConexao(bancoInicial_, caminhoInicial_);
        Mensagem(QStringLiteral("Troca de empresa cancelada.\nA empresa anterior continua em uso."), kAtencao, 48,
                 this);
    }
}

void TFrmLogin::closeEvent(QCloseEvent* e)
{
    // A window already accepted, ending or concluded closes without asking.
    if (encerrando_ || aceito_ || concluido_) {
        e->accept();
        return;
    }
    if (tag_ == 0) {
        // At start-up, closing means leaving the program, so it is confirmed; any answer other
        // than 6 keeps the login open.
        if (Mensagem(QStringLiteral("Deseja Realmente Sair do Sistema"), QStringLiteral("Ordem de Serviço"), 36, this)
            != 6) {
            e->ignore();
            return;
        }
        e->accept();
        encerra();
        return;
    }
    Conclui();
    QDialog::closeEvent(e);
}

void TFrmLogin::keyPressEvent(QKeyEvent* e)
{
    // Enter is handled by each field; Esc asks to close as the window's own
    // close would (the login has no border icons)
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Swallowed here so QDialog's own Enter handling does not run.
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        // close() goes through closeEvent and its confirmation, not QDialog's plain reject.
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFrmLogin::eventFilter(QObject* obj, QEvent* ev)
{
    if (encerrando_)
        return QDialog::eventFilter(obj, ev);
    // Consumed here, so the dialog's key handling never sees the Enter of these fields.
    if (obj == cbEmpresa && EhTeclaEnter(ev)) {
        escolheEmpresa();
        return true;
    }
    if (obj == EdUsuario) {
        if (EhTeclaEnter(ev)) {
            verificaUsuario(true);
            return true;
        }
        if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape
            && MultiEmpresa == QLatin1String("S")) {
            voltaEmpresa();
            return true;
        }
    }
    if (obj == EdSenha && EhTeclaEnter(ev)) {
        verificaSenha();
        return true;
    }
    if (ev->type() == QEvent::FocusOut && !movendoFoco_) {
        // leaving a field for another control of this form
        QWidget* novo = QApplication::focusWidget();
        // Only a move to another widget of this window triggers a check.
        const bool dentro = novo && novo != obj && novo->window() == this;
        // On leaving, the name is checked only in single-company mode, and the password only when
        // something was typed.
        if (dentro && obj == EdUsuario && EdUsuario->isEnabled() && MultiEmpresa != QLatin1String("S"))
            verificaUsuario(false);
        else if (dentro && obj == EdSenha && EdSenha->isEnabled() && !EdSenha->text().isEmpty())
            verificaSenha();
    }
    return QDialog::eventFilter(obj, ev);
}

void ExecutaFormLogin(QWidget* owner, int tag)
{
    TFrmLogin* form = nullptr;
    try {
        // The constructor opens the users dataset and may throw; at start-up that failure ends the
        // program.
        form = new TFrmLogin(owner, tag);
    } catch (const DbError& e) {
        Mensagem(e.message(), QStringLiteral("Ordem de Serviço"), 16, owner);
        TipoLogin.clear();
        if (tag == 0)
            Aplicacao::Encerra();
        return;
    }
    dlg::execModal(form);
    // Called after every modal run; Conclui's own flag keeps it from running twice.
    form->Conclui();
    const bool aceito = form->Aceito();
    delete form;
    // nobody works in the program without logging in first
    if (tag == 0 && !aceito && !Aplicacao::Encerrado())
        Aplicacao::Encerra();
}
