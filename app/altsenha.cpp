/*
 * A modal dialog that changes a user's password in stages, each of which locks the fields behind
 * it. First a user is chosen, by typing or through the user search (F2 or the "..." button), and
 * TrocaSenha::escolhe checks the choice. Next TrocaSenha::confere checks the current password,
 * which unlocks the new password, the confirmation and Confirmar, and TrocaSenha::confirma writes
 * the change. Enter and leaving a field run these checks through eventFilter. movendoFoco_ is
 * raised around every focus move the form makes itself, so those FocusOut events never re-run a
 * check. reinicia returns to the first stage, and done restores the global Retorno saved at
 * construction.
 */
#include "altsenha.h"

#include "bmsxpbutton.h"
#include "barratopo.h"
#include "dialogs.h"
#include "pesqusuario.h"
#include "rotinas.h"
#include "usuarios.h"
#include "database.h"
#include "digitacao.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAtencao = QStringLiteral("Atenção ! ! !");
const QString kNaoCadastrado = QStringLiteral("Usuário não está Cadastrado");
const QString kNaoAutorizado = QStringLiteral("Usuário não está Autorizado");
const QString kNaoConfere = QStringLiteral("Nova Senha não confere com a Confirmação ");

} // namespace

// regras_ is created before the screen and opened after it; setting the status panel's text needs
// painel_, which montaTela creates.
TFrmAltSenha::TFrmAltSenha(QWidget* owner) : QDialog(owner)
{
    regras_ = new TrocaSenha(Conexao());
    montaTela();
    regras_->abre();
    // the caller's Retorno is given back when the form closes
    retornoEntrada_ = Retorno;
    painel_->setText(QStringLiteral("Consulta Usuário (F2)"));
}

// regras_ is created with new in the constructor and is freed only here.
TFrmAltSenha::~TFrmAltSenha()
{
    delete regras_;
}

// Builds the widgets in their first-stage state: only the user and current-password fields are
// enabled. Every line edit reports to this form's eventFilter.
void TFrmAltSenha::montaTela()
{
    setObjectName(QStringLiteral("FrmAltSenha"));
    setWindowTitle(QStringLiteral("Alterar Senha"));
    setModal(true);
    resize(306, 215);

    auto* barra = new BarraTopo(QStringLiteral("Alterar Senha"), CorBGR(0xF0FBFF), CorBGR(0xC0DCC0), this);
    barra->setObjectName(QStringLiteral("BmsXPTopBar1"));

    auto edit = [this](const char* nome, int max, bool senha) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(max);
        if (senha)
            e->setEchoMode(QLineEdit::Password);
        // This filter is how Enter and focus changes in each field reach the checks in
        // eventFilter.
        e->installEventFilter(this);
        return e;
    };
    EdUsuario = edit("EdUsuario", 20, false);
    MaiusculasAoDigitar(EdUsuario);
    EdSenAtu = edit("EdSenAtu", kTamanhoSenha, true);
    EdSenNov = edit("EdSenNov", kTamanhoSenha, true);
    EdConSen = edit("EdConSen", kTamanhoSenha, true);
    // These two stay disabled until confereSenhaAtual accepts the current password.
    EdSenNov->setEnabled(false);
    EdConSen->setEnabled(false);

    SbUsuario = new QToolButton(this);
    SbUsuario->setObjectName(QStringLiteral("SbUsuario"));
    SbUsuario->setText(QStringLiteral("..."));
    SbUsuario->setToolTip(QStringLiteral("Consulta Usuário (F2)"));
    SbUsuario->setAutoRaise(true);
    SbUsuario->setFocusPolicy(Qt::NoFocus); // choosing by the search never "leaves" a field
    connect(SbUsuario, &QToolButton::clicked, this, &TFrmAltSenha::SbUsuarioClick);

    auto* grade = new QGridLayout;
    auto linha = [this, grade](int r, const QString& texto, QLineEdit* ed) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(ed);
        grade->addWidget(l, r, 0);
        grade->addWidget(ed, r, 1);
    };
    linha(0, QStringLiteral("Usuário"), EdUsuario);
    grade->addWidget(SbUsuario, 0, 2);
    linha(1, QStringLiteral("Senha Atual"), EdSenAtu);
    linha(2, QStringLiteral("Nova Senha"), EdSenNov);
    linha(3, QStringLiteral("Confirmação"), EdConSen);

    auto botao = [this](const char* nome, const QString& caption) {
        auto* b = new TBmsXPButton(caption, this);
        b->setObjectName(QString::fromLatin1(nome));
        // No button takes Enter from the fields; eventFilter handles Enter per field instead.
        b->setAutoDefault(false);
        return b;
    };
    BtnConfirmar = botao("BtnConfirmar", QStringLiteral("C&onfirmar"));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"));
    BtnSair = botao("BtnSair", QStringLiteral("&Sair"));
    // Cancelar is enabled when EdSenAtu first gets focus, and Confirmar when the current password
    // is accepted.
    BtnConfirmar->setEnabled(false);
    BtnCancelar->setEnabled(false);
    connect(BtnConfirmar, &QPushButton::clicked, this, &TFrmAltSenha::BtnConfirmarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmAltSenha::BtnCancelarClick);
    // close ends in done, so leaving through Sair also restores Retorno and calls fecha.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnConfirmar);
    botoes->addWidget(BtnCancelar);
    botoes->addWidget(BtnSair);

    auto* barraStatus = new QStatusBar(this);
    barraStatus->setObjectName(QStringLiteral("StatusBar1"));
    barraStatus->setSizeGripEnabled(false);
    painel_ = new QLabel(barraStatus);
    painel_->setObjectName(QStringLiteral("StatusBar1Painel0"));
    painel_->setAlignment(Qt::AlignCenter);
    QFont f = painel_->font();
    f.setBold(true);
    painel_->setFont(f);
    barraStatus->addWidget(painel_, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(barra);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 4, 12, 4);
    corpo->addLayout(grade);
    corpo->addStretch(1);
    corpo->addLayout(botoes);
    raiz->addLayout(corpo, 1);
    raiz->addWidget(barraStatus);

    setTabOrder(EdUsuario, EdSenAtu);
    setTabOrder(EdSenAtu, EdSenNov);
    setTabOrder(EdSenNov, EdConSen);
    setTabOrder(EdConSen, BtnConfirmar);
}

// The FocusOut that the field being left receives arrives while the flag is up, so eventFilter
// skips that field's check.
void TFrmAltSenha::foca(QWidget* w)
{
    movendoFoco_ = true;
    w->setFocus(Qt::OtherFocusReason);
    movendoFoco_ = false;
}

// This is the same guard as foca, around the refusal focus move.
void TFrmAltSenha::focaRecusado(QWidget* w)
{
    movendoFoco_ = true;
    FocaRecusado(w);
    movendoFoco_ = false;
}

// Only the Base colour changes: yellow marks a refused value and white clears the mark.
void TFrmAltSenha::marca(QLineEdit* ed, bool erro)
{
    QPalette p = ed->palette();
    p.setColor(QPalette::Base, erro ? QColor(Qt::yellow) : QColor(Qt::white));
    ed->setPalette(p);
}

void TFrmAltSenha::aviso(const QString& texto)
{
    movendoFoco_ = true; // the box takes the focus for a moment
    Mensagem(texto, kAtencao, 16, this);
    movendoFoco_ = false;
}

// Passes the typed name, the logged user and its type to escolhe. Any result other than Escolhido
// or NaoAutorizado is reported as not registered. On success the current password is cleared and
// focused, and the user choice is locked until reinicia.
void TFrmAltSenha::escolheUsuario()
{
    // the logged user is Usuario; Retorno is only a hand-over between forms
    const TrocaSenha::Escolha e = regras_->escolhe(EdUsuario->text(), Usuario, TipoUsuario);
    if (e != TrocaSenha::Escolha::Escolhido) {
        aviso(e == TrocaSenha::Escolha::NaoAutorizado ? kNaoAutorizado : kNaoCadastrado);
        focaRecusado(EdUsuario);
        marca(EdUsuario, true);
        return;
    }
    marca(EdUsuario, false);
    EdSenAtu->clear();
    foca(EdSenAtu);
    // Focus is moved before the field is disabled. Disabling the focused widget would make Qt pass
    // focus on by itself, outside the movendoFoco_ guard.
    EdUsuario->setEnabled(false);
    SbUsuario->setEnabled(false);
}

void TFrmAltSenha::SbUsuarioClick()
{
    // The guard is needed because this method is public and can be called directly, not only
    // through the button.
    if (!SbUsuario->isEnabled())
        return;
    QString nome;
    try {
        auto* pesquisa = new TFrmPesqUsuario(this);
        dlg::execModal(pesquisa);
        // The search hands its choice back through the global Retorno. A DbError leaves nome
        // empty, so nothing else happens.
        nome = Retorno;
        delete pesquisa;
    } catch (const DbError& e) {
        aviso(e.message());
    }
    // Retorno is cleared in every case, so a choice never carries over to another form.
    Retorno.clear();
    if (nome.isEmpty())
        return;
    // For example, with EdUsuario empty, a plain user is refused even when he picks himself in the
    // search.
    if (EdUsuario->text() != Usuario && !UsuarioGerente()) {
        // a plain user must have typed his own name first
        aviso(kNaoAutorizado);
        focaRecusado(EdUsuario);
        marca(EdUsuario, true);
        return;
    }
    EdUsuario->setText(nome);
    // The picked name then goes through the same checks as a typed one.
    escolheUsuario();
}

// When both the user and the password fields are empty, the method returns quietly, for example
// when tabbing through an untouched form. On success it unlocks the new password, the confirmation
// and Confirmar, and then locks the current password.
void TFrmAltSenha::confereSenhaAtual()
{
    if (EdSenAtu->text().isEmpty() && EdUsuario->text().isEmpty())
        return;
    if (!regras_->confere(EdSenAtu->text())) {
        marca(EdSenAtu, true);
        aviso(QStringLiteral("Senha não está Cadastrada"));
        focaRecusado(EdSenAtu);
        return;
    }
    marca(EdSenAtu, false);
    EdSenNov->setEnabled(true);
    EdConSen->setEnabled(true);
    BtnConfirmar->setEnabled(true);
    foca(EdSenNov);
    // As in escolheUsuario, the field is disabled only after focus has left it.
    EdSenAtu->setEnabled(false);
}

// A mismatch counts only when both texts are filled and differ; an empty side is left for confirma
// to report as EmBranco. Enter with equal texts, which includes two empty ones, moves on to
// Confirmar. For example, "abc" against "abd" goes back to EdSenNov when leaving, and back to
// EdConSen on Enter.
void TFrmAltSenha::confereConfirmacao(bool saindo)
{
    const QString nova = EdSenNov->text();
    const QString confirmacao = EdConSen->text();
    if (!nova.isEmpty() && !confirmacao.isEmpty() && nova != confirmacao) {
        aviso(kNaoConfere);
        // leaving: back to the new password; Enter: the confirmation again
        focaRecusado(saindo ? EdSenNov : EdConSen);
        return;
    }
    if (!saindo && nova == confirmacao)
        foca(BtnConfirmar);
}

void TFrmAltSenha::BtnConfirmarClick()
{
    // This guard is needed because the method is public and can be called while the button is
    // disabled.
    if (!BtnConfirmar->isEnabled())
        return;
    TrocaSenha::Confirmacao r;
    try {
        r = regras_->confirma(EdSenNov->text(), EdConSen->text());
    } catch (const DbError& e) {
        // nothing was written; the form stays as it was
        aviso(QStringLiteral("A senha não foi alterada:\n") + e.message());
        // When conferida() is false, the form goes back to the current-password stage. The new
        // password and confirmation fields stay enabled with their text.
        if (!regras_->conferida()) {
            // the stored password changed meanwhile: the current one is
            // asked again, the new one kept to be confirmed after it
            EdSenAtu->clear();
            EdSenAtu->setEnabled(true);
            BtnConfirmar->setEnabled(false);
            focaRecusado(EdSenAtu);
        }
        return;
    }
    // EmBranco, NaoConfere and SenhaRecusada break to a refusal on the new password. Alterada
    // resets the whole form.
    switch (r) {
    case TrocaSenha::Confirmacao::Alterada: reinicia(); return;
    case TrocaSenha::Confirmacao::EmBranco: aviso(QStringLiteral("Nova Senha ou Confirmação está em Branco")); break;
    case TrocaSenha::Confirmacao::NaoConfere: aviso(kNaoConfere); break;
    case TrocaSenha::Confirmacao::SenhaRecusada:
        aviso(QStringLiteral("Nova Senha tem caracteres que não podem ser gravados"));
        break;
    // These two cases return without moving focus.
    case TrocaSenha::Confirmacao::NaoCadastrado: aviso(kNaoCadastrado); return;
    case TrocaSenha::Confirmacao::SemConferencia: aviso(QStringLiteral("Senha não está Cadastrada")); return;
    }
    focaRecusado(EdSenNov);
}

void TFrmAltSenha::BtnCancelarClick()
{
    reinicia();
}

// Clears the rules' state, then puts every field back to the first stage under a single guard.
// Focus goes to EdUsuario before the new-password fields and Confirmar are disabled, so no
// disabled widget holds focus.
void TFrmAltSenha::reinicia()
{
    regras_->limpa();
    movendoFoco_ = true;
    for (QLineEdit* e : {EdUsuario, EdSenAtu, EdSenNov, EdConSen}) {
        e->clear();
        marca(e, false);
    }
    EdUsuario->setEnabled(true);
    EdSenAtu->setEnabled(true);
    SbUsuario->setEnabled(true);
    EdUsuario->setFocus(Qt::OtherFocusReason);
    EdSenNov->setEnabled(false);
    EdConSen->setEnabled(false);
    BtnConfirmar->setEnabled(false);
    // Cancelar becomes enabled again only when EdSenAtu next gets focus.
    BtnCancelar->setEnabled(false);
    movendoFoco_ = false;
}

// Enter runs the field's step and is consumed (true), so neither the edit nor the dialog sees it.
// Enter in EdSenNov only moves on, and EdSenNov has no check when it is left.
bool TFrmAltSenha::eventFilter(QObject* obj, QEvent* ev)
{
    if (EhTeclaEnter(ev)) {
        if (obj == EdUsuario)
            escolheUsuario();
        else if (obj == EdSenAtu)
            confereSenhaAtual();
        else if (obj == EdSenNov)
            foca(EdConSen);
        else if (obj == EdConSen)
            confereConfirmacao(false);
        return true;
    }
    if (ev->type() == QEvent::FocusIn && obj == EdSenAtu)
        BtnCancelar->setEnabled(true);
    if (ev->type() == QEvent::FocusOut && !movendoFoco_) {
        // leaving a field for another control of this form; Cancelar and
        // Sair are reached without the field's checks
        QWidget* novo = QApplication::focusWidget();
        const bool dentro = novo && novo != obj && novo->window() == this && novo != BtnCancelar && novo != BtnSair;
        auto* ed = qobject_cast<QLineEdit*>(obj);
        // A field that is already disabled, such as EdUsuario after a successful choice, is never
        // re-checked. An empty EdUsuario is also left unchecked.
        if (dentro && ed && ed->isEnabled()) {
            if (obj == EdUsuario && !EdUsuario->text().isEmpty())
                escolheUsuario();
            else if (obj == EdSenAtu)
                confereSenhaAtual();
            else if (obj == EdConSen)
                confereConfirmacao(true);
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFrmAltSenha::keyPressEvent(QKeyEvent* e)
{
    // F2 is accepted even when the search is locked, so it goes no further.
    if (e->key() == Qt::Key_F2) {
        if (SbUsuario->isEnabled())
            SbUsuarioClick();
        e->accept();
        return;
    }
    // Return and Enter are swallowed here, so QDialog's own Enter handling never runs.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Every way of closing ends here. Retorno is restored to its value at opening, then fecha is
// called before QDialog::done.
void TFrmAltSenha::done(int r)
{
    Retorno = retornoEntrada_;
    regras_->fecha();
    QDialog::done(r);
}
