/*
 * Drives the password-change form TFrmAltSenha through its widgets the way a person would. The
 * name is checked first, then the current password, then the new password and its confirmation;
 * each accepted step enables the next fields and disables the ones before it. Messages the form
 * raises are captured through dlg and compared by text, caption and flags. Stored passwords are
 * read back with Decifra and tried with entra, which shows what was written. Each test builds its
 * own form, and the user-search dialog is answered by a callback queued before it opens.
 */
#include "altsenha.h"
#include "pesqusuario.h"
#include "usuarios.h"
#include "usuarioteste.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// ANA's name is the beginning of ANABELA's, and their passwords differ. A lookup by the start of a
// name, or a password checked against the wrong row, therefore shows up as a wrong user or a wrong
// message.
struct AltSenha : UsuariosBase {
    void SetUp() override
    {
        UsuariosBase::SetUp();
        criaUsuario("ANA", "ana", "USUARIO");
        criaUsuario("ANABELA", "bela", "USUARIO");
    }
    static QLineEdit* ed(TFrmAltSenha& f, const char* nome) { return f.findChild<QLineEdit*>(nome); }
    static QPushButton* bt(TFrmAltSenha& f, const char* nome) { return f.findChild<QPushButton*>(nome); }
    // Sets the whole text at once, then sends Return, which is what makes the form check that
    // field and move on.
    static void enter(TFrmAltSenha& f, const char* campo, const QString& texto)
    {
        ed(f, campo)->setText(texto);
        QTest::keyClick(ed(f, campo), Qt::Key_Return);
    }
    // A refused field is marked by a yellow Base colour in its palette, and these tests take that
    // colour as the sign of a refusal.
    static bool amarelo(QLineEdit* e) { return e->palette().color(QPalette::Base) == QColor(Qt::yellow); }
    // The state right after construction and after a finished change or a cancel. Only the name,
    // the current password and the search button are usable, both buttons are disabled and every
    // field is empty.
    static bool inicial(TFrmAltSenha& f)
    {
        return ed(f, "EdUsuario")->isEnabled() && ed(f, "EdSenAtu")->isEnabled()
            && f.findChild<QToolButton*>("SbUsuario")->isEnabled() && !ed(f, "EdSenNov")->isEnabled()
            && !ed(f, "EdConSen")->isEnabled() && !bt(f, "BtnConfirmar")->isEnabled()
            && !bt(f, "BtnCancelar")->isEnabled() && ed(f, "EdUsuario")->text().isEmpty()
            && ed(f, "EdSenAtu")->text().isEmpty() && ed(f, "EdSenNov")->text().isEmpty()
            && ed(f, "EdConSen")->text().isEmpty();
    }
};

} // namespace

TEST_F(AltSenha, ChangesThePasswordAfterTheChecks)
{
    TFrmAltSenha f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Alterar Senha");
    EXPECT_EQ(f.findChild<QLabel*>("StatusBar1Painel0")->text(), "Consulta Usuário (F2)");
    EXPECT_TRUE(inicial(f));

    enter(f, "EdUsuario", "ANA"); // the name itself, not ANABELA
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(f.regras().escolhido(), "ANA");
    EXPECT_FALSE(ed(f, "EdUsuario")->isEnabled());
    EXPECT_FALSE(f.findChild<QToolButton*>("SbUsuario")->isEnabled());

    enter(f, "EdSenAtu", "bela"); // ANABELA's
    // The wrong password is reported exactly once, with flags 16. The new-password field stays
    // closed, so the form has not moved past the current password.
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Senha não está Cadastrada");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_TRUE(amarelo(ed(f, "EdSenAtu")));
    EXPECT_FALSE(ed(f, "EdSenNov")->isEnabled());

    // The right password closes the current-password field and opens both new-password fields and
    // Confirm together.
    enter(f, "EdSenAtu", "ana");
    EXPECT_FALSE(ed(f, "EdSenAtu")->isEnabled());
    EXPECT_TRUE(ed(f, "EdSenNov")->isEnabled() && ed(f, "EdConSen")->isEnabled());
    EXPECT_TRUE(bt(f, "BtnConfirmar")->isEnabled());

    struct Caso {
        const char* nova;
        const char* confirmacao;
        const char* mensagem;
    };
    // Every refusal leaves Confirm enabled so the user can correct and retry. The last case is a
    // character that SenhaAceita, tested at the end, refuses.
    const Caso recusas[] = {
        {"", "", "Nova Senha ou Confirmação está em Branco"},
        {"nova1", "", "Nova Senha ou Confirmação está em Branco"},
        {"nova1", "nova2", "Nova Senha não confere com a Confirmação "},
        {"\u0142", "\u0142", "Nova Senha tem caracteres que não podem ser gravados"},
    };
    for (const Caso& c : recusas) {
        // Clearing the captured messages per case lets each case be checked against exactly one
        // message.
        dlg::resetScript();
        ed(f, "EdSenNov")->setText(QString::fromUtf8(c.nova));
        ed(f, "EdConSen")->setText(QString::fromUtf8(c.confirmacao));
        f.BtnConfirmarClick();
        ASSERT_EQ(dlg::shownMessages().size(), 1) << c.nova;
        EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(c.mensagem));
        EXPECT_TRUE(bt(f, "BtnConfirmar")->isEnabled());
    }
    // Enter in the confirmation tells the mismatch at once
    dlg::resetScript();
    ed(f, "EdSenNov")->setText("nova1");
    enter(f, "EdConSen", "nova2");
    EXPECT_EQ(dlg::lastMessage().text, "Nova Senha não confere com a Confirmação ");
    EXPECT_EQ(Decifra(coluna("ANA", "SENHA").toString()).value_or("?"), "ana"); // nothing written yet

    // A matching confirmation only moves focus to Confirm; nothing is written until Confirm is
    // clicked.
    enter(f, "EdConSen", "nova1");
    EXPECT_EQ(f.focusWidget(), bt(f, "BtnConfirmar"));
    f.BtnConfirmarClick();
    EXPECT_TRUE(inicial(f));
    EXPECT_EQ(Decifra(coluna("ANA", "SENHA").toString()).value_or("?"), "nova1");
    // Only the chosen user's row changes, so ANABELA keeps her password.
    EXPECT_EQ(Decifra(coluna("ANABELA", "SENHA").toString()).value_or("?"), "bela");
    // entra gives the user's type on a good login and an empty text otherwise. After the change
    // the old password fails and the new one logs in as USUARIO.
    EXPECT_EQ(entra("ANA", "ana"), "");
    EXPECT_EQ(entra("ANA", "nova1"), "USUARIO");
}

// A manager gives ANA another password at another workstation while ANA
// changes hers here with the old one: the old one no longer replaces it.
TEST_F(AltSenha, APasswordChangedElsewhereMeanwhileIsNotReplacedWithTheOldOne)
{
    TFrmAltSenha f(nullptr);
    // Each entry is typed key by key into a focused field and confirmed with Return, so the form's
    // focus and key handling run as in real use.
    for (auto [campo, texto] : {std::pair{"EdUsuario", "ANA"}, {"EdSenAtu", "ana"}, {"EdSenNov", "minha"}}) {
        QLineEdit* e = ed(f, campo);
        e->setFocus();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Writes a new password for ANA straight into the table after her current password was
    // accepted here and before the confirmation, as a change made at another workstation would.
    execSql(Conexao(), "update USUARIO set SENHA = :S where USUARIO = 'ANA'",
            {{"S", Criptografa(QStringLiteral("C"), QStringLiteral("gerente"))}});
    dlg::resetScript();
    QLineEdit* confirmacao = ed(f, "EdConSen");
    confirmacao->setFocus();
    QTest::keyClicks(confirmacao, "minha");
    QTest::keyClick(confirmacao, Qt::Key_Return);
    // The save finds that the stored password is no longer the one checked, so it refuses with a
    // single message and writes nothing.
    QTest::mouseClick(bt(f, "BtnConfirmar"), Qt::LeftButton);
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "A senha não foi alterada:\nA senha deste usuário foi alterada em outra estação "
                                       "enquanto esta era trocada: informe a senha atual outra vez.");
    EXPECT_EQ(Decifra(coluna("ANA", "SENHA").toString()).value_or("?"), "gerente");
    EXPECT_EQ(entra("ANA", "minha"), "");
    // the current password asked again: the one given elsewhere lets the
    // change go on
    ASSERT_TRUE(ed(f, "EdSenAtu")->isEnabled());
    EXPECT_EQ(f.focusWidget(), ed(f, "EdSenAtu"));
    // Confirm stays closed until the current password is accepted anew.
    EXPECT_FALSE(bt(f, "BtnConfirmar")->isEnabled());
    dlg::resetScript();
    QTest::keyClicks(ed(f, "EdSenAtu"), "gerente");
    QTest::keyClick(ed(f, "EdSenAtu"), Qt::Key_Return);
    // The password set elsewhere is accepted as the current one without any message.
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    QTest::mouseClick(bt(f, "BtnConfirmar"), Qt::LeftButton);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(Decifra(coluna("ANA", "SENHA").toString()).value_or("?"), "minha");
}

TEST_F(AltSenha, RetypingAfterARefusalReplacesTheText)
{
    // each entry is typed into the focused field and confirmed with Enter;
    // after a refusal the field's text is selected, so the next entry
    // replaces it instead of being appended
    const struct {
        const char* nome;
        std::vector<const char*> entradas;
        std::vector<const char*> mensagens;
    } casos[] = {
        {"a wrong current password", {"ANA", "9", "ana"}, {"Senha não está Cadastrada"}},
        {"two wrong current passwords", {"ANA", "an", "anaa", "ana"},
         {"Senha não está Cadastrada", "Senha não está Cadastrada"}},
        {"a wrong name", {"ANX", "ANA", "ana"}, {"Usuário não está Cadastrado"}},
    };
    // Each case gets a fresh form that is shown and active, so QApplication's focus widget is the
    // field the form expects next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg::resetScript();
        TFrmAltSenha f(nullptr);
        f.show();
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        ASSERT_EQ(QApplication::focusWidget(), ed(f, "EdUsuario"));
        for (const char* e : c.entradas) {
            // The message count before each entry tells afterwards whether that entry was refused.
            const int antes = int(dlg::shownMessages().size());
            auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(campo, nullptr);
            QTest::keyClicks(campo, QString::fromLatin1(e));
            QTest::keyClick(campo, Qt::Key_Return);
            if (dlg::shownMessages().size() > antes) {
                // A refusal keeps focus on the same field and selects exactly what was typed, so
                // the following keyClicks replace it instead of appending.
                EXPECT_EQ(QApplication::focusWidget(), campo);
                EXPECT_EQ(campo->selectedText(), QString::fromLatin1(e));
            }
        }
        QStringList mensagens;
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            mensagens << m.text;
        QStringList esperadas;
        for (const char* m : c.mensagens)
            esperadas << QString::fromUtf8(m);
        EXPECT_EQ(mensagens, esperadas);
        // the current password was accepted: the new one is asked for
        EXPECT_EQ(f.regras().escolhido(), "ANA");
        EXPECT_TRUE(ed(f, "EdSenNov")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), ed(f, "EdSenNov"));
    }
}

TEST_F(AltSenha, WhoMayChangeWhichPassword)
{
    struct Caso {
        const char* logado;
        const char* tipoLogado;
        const char* digitado;
        const char* mensagem; // "" : chosen
    };
    const Caso casos[] = {
        {"ANA", "USUARIO", "ANA", ""},
        {"ANA", "USUARIO", "TESTE", "Usuário não está Autorizado"},
        {"ANA", "USUARIO", "ZE", "Usuário não está Cadastrado"},
        {"ANABELA", "USUARIO", "ANA", "Usuário não está Autorizado"},
        // a type other than "GERENTE" gives a plain user's rights
        {"ANA", "", "TESTE", "Usuário não está Autorizado"},
        {"ANA", "OPERADOR", "TESTE", "Usuário não está Autorizado"},
        {"TESTE", "GERENTE", "ANABELA", ""},
        {"TESTE", "GERENTE", "AN", "Usuário não está Cadastrado"}, // never by the beginning of a name
        {"TESTE", "GERENTE", "", "Usuário não está Cadastrado"},
    };
    for (const Caso& c : casos) {
        // The logged user, his type and Retorno are set before each form is built, so every case
        // starts from its own login.
        Usuario = QString::fromLatin1(c.logado);
        TipoUsuario = QString::fromLatin1(c.tipoLogado);
        Retorno = QStringLiteral("OUTRO"); // left by another form: not the logged user
        dlg::resetScript();
        {
            TFrmAltSenha f(nullptr);
            enter(f, "EdUsuario", QString::fromLatin1(c.digitado));
            const QString esperado = QString::fromUtf8(c.mensagem);
            // An empty expected message means the typed user is chosen; any other text means a
            // refusal that keeps the name field open and marked.
            if (esperado.isEmpty()) {
                EXPECT_TRUE(dlg::shownMessages().isEmpty()) << c.logado << " " << c.digitado;
                EXPECT_EQ(f.regras().escolhido(), QString::fromLatin1(c.digitado));
            } else {
                EXPECT_EQ(dlg::lastMessage().text, esperado) << c.logado << " " << c.digitado;
                EXPECT_TRUE(ed(f, "EdUsuario")->isEnabled());
                EXPECT_TRUE(amarelo(ed(f, "EdUsuario")));
                EXPECT_TRUE(f.regras().escolhido().isEmpty());
            }
            f.close();
        }
        EXPECT_EQ(Retorno, "OUTRO"); // given back on close
    }
}

TEST_F(AltSenha, SearchByF2)
{
    TFrmAltSenha f(nullptr);
    // Queued before F2 is pressed. The search dialog that opens is answered by typing the start of
    // ANABELA's name and Return, and it chooses the full name.
    dlg::queueModal([](QDialog* d) {
        auto* p = qobject_cast<TFrmPesqUsuario*>(d);
        ASSERT_NE(p, nullptr);
        QTest::keyClicks(p->findChild<QLineEdit*>("EdUsuario"), "anab");
        QTest::keyClick(p->findChild<QLineEdit*>("EdUsuario"), Qt::Key_Return);
    });
    QTest::keyClick(&f, Qt::Key_F2);
    // No queued answer is left, so the search dialog did open and consume it.
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "ANABELA");
    EXPECT_EQ(f.regras().escolhido(), "ANABELA");
    // The search leaves Retorno empty.
    EXPECT_TRUE(Retorno.isEmpty());
    // the search is not offered once a user is chosen
    QTest::keyClick(&f, Qt::Key_F2);
    // With nothing queued, a second F2 must open no dialog once a user is chosen.
    EXPECT_EQ(dlg::pendingModals(), 0);

    // a plain user must have typed his own name before searching
    Usuario = QStringLiteral("ANA");
    TipoUsuario = QStringLiteral("USUARIO");
    TFrmAltSenha g(nullptr);
    // The search dialog is answered by calling its escolhe at once. A plain user whose own name is
    // not yet in the field is refused, and the name stays empty.
    dlg::queueModal([](QDialog* d) { static_cast<TFrmPesqUsuario*>(d)->escolhe(); });
    g.SbUsuarioClick();
    EXPECT_EQ(dlg::lastMessage().text, "Usuário não está Autorizado");
    EXPECT_TRUE(ed(g, "EdUsuario")->text().isEmpty());
}

TEST_F(AltSenha, LeavingTheNameChoosesAndCancelStartsOver)
{
    TFrmAltSenha f(nullptr);
    f.show();
    QApplication::setActiveWindow(&f);
    ed(f, "EdUsuario")->setFocus();
    // setText alone does not check the name; moving focus away from the field does.
    ed(f, "EdUsuario")->setText("TESTE");
    ed(f, "EdSenAtu")->setFocus();
    EXPECT_EQ(f.regras().escolhido(), "TESTE");
    // Cancel after choosing returns the form to its initial state with focus on the name.
    f.BtnCancelarClick();
    EXPECT_TRUE(inicial(f));
    EXPECT_EQ(QApplication::focusWidget(), ed(f, "EdUsuario"));
    ed(f, "EdUsuario")->setText("ZE");
    ed(f, "EdSenAtu")->setFocus(); // an unknown name: refused, back to the name
    EXPECT_EQ(dlg::lastMessage().text, "Usuário não está Cadastrado");
    EXPECT_EQ(QApplication::focusWidget(), ed(f, "EdUsuario"));
    ed(f, "EdUsuario")->setText("ANA");
    ed(f, "EdSenAtu")->setFocus(); // leaving the name chooses the user
    EXPECT_EQ(f.regras().escolhido(), "ANA");
    EXPECT_TRUE(bt(f, "BtnCancelar")->isEnabled()); // entering the current password
    f.BtnCancelarClick();
    EXPECT_TRUE(inicial(f));
    // Cancelling while the current password is being entered also drops the chosen user.
    EXPECT_TRUE(f.regras().escolhido().isEmpty());
    f.close();
}

TEST(RegrasUsuario, StorablePasswords)
{
    struct Caso {
        const char* senha;
        bool aceita;
    };
    // Lengths from one to eight characters are accepted, an empty text or nine characters are not.
    // ç, ã, € and a space pass, while ł and 中 are refused.
    const Caso casos[] = {{"", false},           {"a", true},         {"12345678", true}, {"123456789", false},
                          {"ção€?", true},     {"\u0142", false}, {"\u4e2d", false}, {"a b", true}};
    for (const Caso& c : casos)
        EXPECT_EQ(SenhaAceita(QString::fromUtf8(c.senha)), c.aceita) << c.senha;
}
