/*
 * Maintains the USUARIO table in a modal form. One dataset holds the rows, a binder ties the name
 * edit and the type combo to its fields, and the password edit is filled by hand. The form is
 * either browsing or editing, kept in editando_ and shown on the buttons by modoNavegacao and
 * modoEdicao; Incluir and Alterar start editing, and Salvar and Cancelar end it. Salvar and
 * Excluir write inside a transaction retried on conflicts, refuse to leave the table without a
 * manager and log the operation. On a failed write, voltaEdicao puts the typed row back into
 * insert or edit.
 */
#include "usuario.h"

#include "bmsxpbutton.h"
#include "barratopo.h"
#include "criptografa.h"
#include "databinder.h"
#include "dataset.h"
#include "dialogs.h"
#include "digitacao.h"
#include "gravalog.h"
#include "pesqusuario.h"
#include "rotinas.h"
#include "usuarios.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAtencao = QStringLiteral("Atenção ! ! !");
// Differs from kAtencao by a trailing space and captions the refusals and errors of saving,
// searching and deleting.
const QString kAtencaoSalvar = QStringLiteral("Atenção ! ! ! ");
const QString kCampoUsuario = QStringLiteral("USUARIO");
const QString kCampoSenha = QStringLiteral("SENHA");
const QString kCampoTipo = QStringLiteral("TIPO");
// 32767 is QLineEdit's default maximum length, used here so a stored password longer than a typed
// one is shown whole.
constexpr int kSemLimite = 32767;
} // namespace

TFrmUsuario::TFrmUsuario(QWidget* owner) : QDialog(owner)
{
    CdsUsuario = new DataSet(Conexao(), QStringLiteral("select * from USUARIO"), this);
    CdsUsuario->setObjectName(QStringLiteral("CdsUsuario"));
    // Runs before the dataset deletes a row; its answer decides whether remove goes on, which is
    // how BtnExcluirClick learns of a No.
    CdsUsuario->beforeDelete = [this] {
        const QString nome = CdsUsuario->field(kCampoUsuario).asString();
        return ConfirmaExclusao(QStringLiteral("Deseja excluir o usuário ") + nome + QStringLiteral(" ?"), kAtencao, 52,
                                this);
    };
    montaTela();
    // The widgets and binder exist before the open; the password is shown and the fields are
    // locked only after it.
    CdsUsuario->open();
    mostraSenha();
    habilitaCampos(false);
    modoNavegacao();
}

TFrmUsuario::~TFrmUsuario() = default;

void TFrmUsuario::montaTela()
{
    setObjectName(QStringLiteral("FrmUsuario"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));
    setModal(true);
    resize(364, 268);

    auto* barra = new BarraTopo(QStringLiteral("Cadastro de Usuários"), CorBGR(0xF0CAA6),
                                palette().color(QPalette::Button), this);
    barra->setObjectName(QStringLiteral("BmsXPTopBar1"));

    EdUsuario = new QLineEdit(this);
    EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
    EdUsuario->setMaxLength(20);
    EdSenha = new QLineEdit(this);
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    EdSenha->setEchoMode(QLineEdit::Password);
    CBUsuario = new QComboBox(this);
    CBUsuario->setObjectName(QStringLiteral("CBUsuario"));
    CBUsuario->addItems({kTipoGerente, kTipoUsuario});
    // Index -1 leaves the combo blank until a row's TIPO is shown.
    CBUsuario->setCurrentIndex(-1);
    for (QWidget* w : {static_cast<QWidget*>(EdUsuario), static_cast<QWidget*>(EdSenha),
                       static_cast<QWidget*>(CBUsuario)})
        EnterProximoCampo(w);

    auto* campos = new QFormLayout;
    auto rotulo = [this](const QString& texto, QWidget* buddy) {
        auto* l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };
    campos->addRow(rotulo(QStringLiteral("Usuário"), EdUsuario), EdUsuario);
    campos->addRow(rotulo(QStringLiteral("Senha"), EdSenha), EdSenha);
    campos->addRow(rotulo(QStringLiteral("Tipo"), CBUsuario), CBUsuario);

    struct Nav {
        const char* nome;
        const char* caption;
        void (DataSet::*acao)();
    };
    static const Nav navs[] = {{"SbPrimeiro", "|<", &DataSet::first},
                               {"SbAnterior", "<", &DataSet::prior},
                               {"SbProximo", ">", &DataSet::next},
                               {"SbUltimo", ">|", &DataSet::last}};
    auto* nav = new QHBoxLayout;
    for (const Nav& n : navs) {
        auto* b = new QPushButton(QString::fromUtf8(n.caption), this);
        b->setObjectName(QString::fromLatin1(n.nome));
        b->setAutoDefault(false);
        b->setFlat(true);
        b->setMaximumWidth(36);
        const auto acao = n.acao;
        // Ignored while editing or before the dataset is open, so navigation never moves away from
        // a half-typed row.
        connect(b, &QPushButton::clicked, this, [this, acao] {
            if (!editando_ && CdsUsuario->isOpen())
                (CdsUsuario->*acao)();
        });
        nav->addWidget(b);
        navegacao_ << b;
    }
    nav->addStretch(1);

    auto botao = [this](const char* nome, const QString& caption) {
        auto* b = new TBmsXPButton(caption, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    BtnAlterar = botao("BtnAlterar", QStringLiteral("&Alterar"));
    BtnIncluir = botao("BtnIncluir", QStringLiteral("&Incluir"));
    BtnExcluir = botao("BtnExcluir", QStringLiteral("&Excluir"));
    BtnCancelar = botao("BtnCancelar", QStringLiteral("&Cancelar"));
    BtnPesquisar = botao("BtnPesquisar", QStringLiteral("&Pesquisar"));
    BtnSalvar = botao("BtnSalvar", QStringLiteral("&Salvar"));
    BtnSair = botao("BtnSair", QStringLiteral("&Sair"));
    auto* botoes = new QGridLayout;
    const QList<QPushButton*> ordem = {BtnAlterar, BtnIncluir, BtnExcluir, BtnCancelar,
                                       BtnPesquisar, BtnSalvar, BtnSair};
    // Seven buttons on a four-column grid: the first four on row 0, and Pesquisar, Salvar and Sair
    // on row 1.
    for (int i = 0; i < ordem.size(); ++i)
        botoes->addWidget(ordem[i], i / 4, i % 4);
    connect(BtnAlterar, &QPushButton::clicked, this, &TFrmUsuario::BtnAlterarClick);
    connect(BtnIncluir, &QPushButton::clicked, this, &TFrmUsuario::BtnIncluirClick);
    connect(BtnExcluir, &QPushButton::clicked, this, &TFrmUsuario::BtnExcluirClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmUsuario::BtnCancelarClick);
    connect(BtnPesquisar, &QPushButton::clicked, this, &TFrmUsuario::BtnPesquisarClick);
    connect(BtnSalvar, &QPushButton::clicked, this, [this] { BtnSalvarClick(); });
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::close);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 8);
    raiz->addWidget(barra);
    auto* corpo = new QVBoxLayout;
    corpo->setContentsMargins(12, 4, 12, 0);
    corpo->addLayout(campos);
    corpo->addLayout(nav);
    corpo->addStretch(1);
    corpo->addLayout(botoes);
    raiz->addLayout(corpo, 1);

    binder_ = new DataBinder(CdsUsuario, this);
    BindOptions maiusculas;
    maiusculas.upperCase = true;
    binder_->bind(EdUsuario, kCampoUsuario, maiusculas);
    binder_->bind(CBUsuario, kCampoTipo);
    // the password edit is not bound: it shows the stored value while
    // browsing and what is typed (or the deciphered password) while editing
    connect(CdsUsuario, &DataSet::afterScroll, this, &TFrmUsuario::mostraSenha);
    // Refreshing after scrolls and data changes keeps the unbound password edit matched to the
    // current row.
    connect(CdsUsuario, &DataSet::dataChanged, this, &TFrmUsuario::mostraSenha);
}

void TFrmUsuario::mostraSenha()
{
    // While editing, the edit holds what was typed or the deciphered password and must not be
    // overwritten.
    if (editando_)
        return;
    EdSenha->setMaxLength(kSemLimite); // a stored value is never cut
    const bool temLinha = CdsUsuario->isOpen() && !CdsUsuario->isEmpty();
    // A closed or empty dataset shows a blank password.
    EdSenha->setText(temLinha ? CdsUsuario->field(kCampoSenha).asString() : QString());
}

void TFrmUsuario::modoNavegacao()
{
    editando_ = false;
    for (QPushButton* b : {BtnIncluir, BtnAlterar, BtnExcluir, BtnPesquisar, BtnSair})
        b->setEnabled(true);
    for (QPushButton* b : std::as_const(navegacao_))
        b->setEnabled(true);
    BtnSalvar->setEnabled(false);
    BtnCancelar->setEnabled(false);
}

void TFrmUsuario::modoEdicao()
{
    editando_ = true;
    for (QPushButton* b : {BtnIncluir, BtnAlterar, BtnExcluir, BtnPesquisar, BtnSair})
        b->setEnabled(false);
    for (QPushButton* b : std::as_const(navegacao_))
        b->setEnabled(false);
    BtnSalvar->setEnabled(true);
    BtnCancelar->setEnabled(true);
}

void TFrmUsuario::habilitaCampos(bool on)
{
    EdUsuario->setEnabled(on);
    EdSenha->setEnabled(on);
    CBUsuario->setEnabled(on);
}

void TFrmUsuario::limpaCampos()
{
    EdUsuario->clear();
    // The type combo is not cleared; BtnIncluirClick sets the new row's type through the dataset
    // instead.
    EdSenha->clear();
}

bool TFrmUsuario::recusa(QWidget* campo, const QString& mensagem)
{
    // 16 is the stop icon. The function always returns false so callers can write return
    // recusa(...).
    Mensagem(mensagem, kAtencaoSalvar, 16, this);
    // A field disabled in the current mode cannot take the focus, so for it only the message is
    // shown.
    if (campo->isEnabled())
        FocaRecusado(campo);
    return false;
}

void TFrmUsuario::BtnIncluirClick()
{
    if (editando_)
        return;
    Operacao = QStringLiteral("INC");
    modoEdicao();
    // The row is appended before its type is set, so the default type goes into the new row and
    // not the current one.
    CdsUsuario->append();
    // a user must have a type, or the login would let him in with none
    CdsUsuario->field(kCampoTipo).setString(kTipoUsuario);
    limpaCampos();
    // Typed passwords are limited to kTamanhoSenha, unlike the stored values shown while browsing.
    EdSenha->setMaxLength(kTamanhoSenha);
    habilitaCampos(true);
    EdUsuario->setFocus(Qt::OtherFocusReason);
    // tag_ records the mode: 1 for inclusion, 2 for alteration, 0 for none.
    tag_ = 1;
}

void TFrmUsuario::BtnAlterarClick()
{
    if (editando_)
        return;
    // Refused when the table is empty or when both the name and password edits are blank.
    if ((EdUsuario->text().isEmpty() && EdSenha->text().isEmpty()) || CdsUsuario->isEmpty()) {
        Mensagem(QStringLiteral("Não há dados Selecionados para Alterar"), kAtencao, 16, this);
        return;
    }
    Operacao = QStringLiteral("ALT");
    tag_ = 2;
    modoEdicao();
    // A password that cannot be deciphered is shown empty. It is only shown: the edit is disabled,
    // and saving an alteration never rewrites it.
    EdSenha->setText(Decifra(CdsUsuario->field(kCampoSenha).asString()).value_or(QString()));
    // only the type can be changed here
    habilitaCampos(true);
    EdUsuario->setEnabled(false);
    EdSenha->setEnabled(false);
    CdsUsuario->edit();
    CBUsuario->setFocus(Qt::OtherFocusReason);
}

bool TFrmUsuario::BtnSalvarClick()
{
    const DataSet::State st = CdsUsuario->state();
    // Outside editing, or with the dataset no longer in insert or edit, there is nothing to save.
    if (!editando_ || (st != DataSet::Insert && st != DataSet::Edit))
        return false;
    const bool inclusao = st == DataSet::Insert;
    // A new name is taken from the edit, trimmed and uppercased; an alteration keeps the stored
    // name.
    const QString nome = inclusao ? EdUsuario->text().trimmed().toUpper() : CdsUsuario->field(kCampoUsuario).asString();
    if (nome.isEmpty())
        return recusa(EdUsuario, QStringLiteral("Campo Usuário está vazio"));
    if (inclusao) {
        if (EdSenha->text().isEmpty())
            return recusa(EdSenha, QStringLiteral("Campo Senha está vazio"));
        if (!SenhaAceita(EdSenha->text()))
            return recusa(EdSenha, QStringLiteral("Campo Senha tem caracteres que não podem ser gravados"));
    }
    if (CBUsuario->currentText().isEmpty())
        return recusa(CBUsuario, QStringLiteral("Campo Tipo está vazio"));

    try {
        // The name and the enciphered password are set after the bound values are written, so the
        // trimmed uppercase name is the one kept.
        CdsUsuario->updateRecord();
        if (inclusao) {
            CdsUsuario->field(kCampoUsuario).setString(nome);
            CdsUsuario->field(kCampoSenha).setString(Criptografa(QStringLiteral("C"), EdSenha->text()));
        }
        // altering keeps the stored password as it is
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
        return false;
    }
    // Snapshot of every field after the values are set and before the post, so a failed or retried
    // write can restore exactly what was typed.
    Instantaneo antes;
    antes.inclusao = inclusao;
    antes.recNo = CdsUsuario->recNo();
    for (int i = 0; i < CdsUsuario->fieldCount(); ++i)
        antes.valores << CdsUsuario->rawValue(i);

    try {
        // made again when another workstation changed the same rows at the
        // same moment
        bool outraVez = false;
        const bool ultimoGerente = RepeteSeConflito([&] {
            // A retry means the previous attempt had already posted, so the row is first reopened
            // in insert or edit with the snapshot.
            if (outraVez)
                voltaEdicao(antes); // the row as typed, in edit again
            outraVez = true;
            Transaction tr(Conexao());
            // Only an alteration that leaves the row a non-manager is checked, and the check runs
            // in the same transaction as the write.
            if (!inclusao && CdsUsuario->field(kCampoTipo).asString() != kTipoGerente
                && UltimoGerente(Conexao(), nome, &tr))
                return true;
            CdsUsuario->post();
            CdsUsuario->applyUpdates(tr);
            // The log entry goes into the same transaction, so it is committed together with the
            // user row or not at all.
            GravaLog(Operacao, QStringLiteral("Usuario"), nome, &tr);
            tr.commit();
            return false;
        });
        if (ultimoGerente) {
            // nobody could maintain the users any more
            return recusa(CBUsuario, QStringLiteral("O usuário ") + nome
                                         + QStringLiteral(" é o único Gerente e não pode deixar de ser Gerente"));
        }
    } catch (const DbError& e) {
        // A key violation means the name already exists and gets its own message; other errors
        // show their own text.
        voltaEdicao(antes);
        Mensagem(e.isKeyViolation() ? QStringLiteral("Usuário já cadastrado") : e.message(), kAtencaoSalvar, 16, this);
        return false;
    }
    modoNavegacao();
    habilitaCampos(false);
    mostraSenha();
    FocaAposGravar(this);
    tag_ = 0;
    return true;
}

void TFrmUsuario::voltaEdicao(const Instantaneo& antes)
{
    const DataSet::State st = CdsUsuario->state();
    // A refusal before the post leaves the dataset in insert or edit with the typed values, so
    // there is nothing to restore.
    if (st == DataSet::Insert || st == DataSet::Edit)
        return; // refused before the post: still being edited
    // the posted row was not written: back to insert or edit with what was typed
    CdsUsuario->cancelUpdates();
    if (antes.inclusao) {
        CdsUsuario->append();
    } else {
        CdsUsuario->moveTo(antes.recNo);
        CdsUsuario->edit();
    }
    // Only values that differ are written back, and only as far as both the dataset and the
    // snapshot have fields.
    for (int i = 0; i < CdsUsuario->fieldCount() && i < antes.valores.size(); ++i)
        if (CdsUsuario->rawValue(i) != antes.valores[i])
            CdsUsuario->setValue(i, antes.valores[i]);
}

void TFrmUsuario::BtnCancelarClick()
{
    habilitaCampos(false);
    modoNavegacao();
    // Cancelled only while still in insert or edit, the state voltaEdicao leaves after a failed
    // write.
    const DataSet::State st = CdsUsuario->state();
    if (st == DataSet::Insert || st == DataSet::Edit)
        CdsUsuario->cancel();
    // Refreshed so the bound name and type show the current row again after the cancel.
    binder_->refresh();
    mostraSenha();
    tag_ = 0;
}

void TFrmUsuario::BtnPesquisarClick()
{
    if (editando_)
        return;
    QString nome;
    try {
        // Deleted as soon as the search closes. The chosen name comes back through the global
        // Retorno, which is then cleared so the next dialog does not see it.
        auto* pesquisa = new TFrmPesqUsuario(this);
        dlg::execModal(pesquisa);
        nome = Retorno;
        delete pesquisa;
        Retorno.clear();
        // No name, or a name not in the dataset, keeps the current row and writes no log.
        if (nome.isEmpty() || !CdsUsuario->locate(kCampoUsuario, nome))
            return;
        mostraSenha();
        Operacao = QStringLiteral("PESQ");
        // Logged outside any transaction, and only for a search that found its row.
        GravaLog(Operacao, QStringLiteral("Usuario"), nome);
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
    }
}

void TFrmUsuario::BtnExcluirClick()
{
    if (editando_)
        return;
    if ((EdUsuario->text().isEmpty() && EdSenha->text().isEmpty()) || CdsUsuario->isEmpty()) {
        Mensagem(QStringLiteral("Não há dados a Excluir..."), kAtencao, 16, this);
        return;
    }
    // The name comes from the edit; locate makes that row current before the checks and the
    // delete.
    const QString nome = EdUsuario->text();
    if (!CdsUsuario->locate(kCampoUsuario, nome))
        return;
    const QString ultimo = QStringLiteral("O usuário ") + nome + QStringLiteral(" é o único Gerente e não pode ser excluído");
    try {
        // Checked before asking, so the confirmation never appears for the only manager.
        if (UltimoGerente(Conexao(), nome)) {
            Mensagem(ultimo, kAtencaoSalvar, 16, this);
            return;
        }
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
        return;
    }
    if (!CdsUsuario->remove())
        return; // answered No
    try {
        const bool ultimoGerente = RepeteSeConflito([&] {
            Transaction tr(Conexao());
            // Checked again inside the write transaction, because the managers may have changed
            // since the first check.
            if (UltimoGerente(Conexao(), nome, &tr))
                return true;
            CdsUsuario->applyUpdates(tr);
            // Set only in the attempt that writes, so a refused delete leaves Operacao as it was.
            Operacao = QStringLiteral("EXC");
            GravaLog(Operacao, QStringLiteral("Usuario"), nome, &tr);
            tr.commit();
            return false;
        });
        if (ultimoGerente) {
            // another terminal took the other managers away meanwhile
            CdsUsuario->cancelUpdates();
            CdsUsuario->locate(kCampoUsuario, nome);
            Mensagem(ultimo, kAtencaoSalvar, 16, this);
            return;
        }
    } catch (const DbError& e) {
        // The delete is undone in the dataset and the row located again, so the form keeps showing
        // it.
        CdsUsuario->cancelUpdates();
        CdsUsuario->locate(kCampoUsuario, nome);
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
    }
    mostraSenha();
}

void TFrmUsuario::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept(); // Enter moves between the fields, it never closes the form
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Esc closes the form only while browsing; while editing it is swallowed so a typed row is
        // not lost.
        if (!editando_)
            reject();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmUsuario::done(int r)
{
    // Any unsaved insert or edit is cancelled and the dataset closed however the dialog ends:
    // Sair, Esc or the window's close.
    if (CdsUsuario->isOpen()) {
        const DataSet::State st = CdsUsuario->state();
        if (st == DataSet::Insert || st == DataSet::Edit)
            CdsUsuario->cancel();
        CdsUsuario->close();
    }
    editando_ = false;
    QDialog::done(r);
}
