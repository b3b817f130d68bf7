/*
 * Drives the user maintenance form through its button handlers and widgets against the fresh
 * database that UsuariosBase sets up. It covers inclusion with an enciphered password and an audit
 * row, refused saves that stay in edit, alteration limited to the type, deletion with a question,
 * the rule that the last manager stays, search, navigation, and a retry when another workstation
 * holds the row. Each result is read back from the database through the fixture's helpers. Stored
 * passwords are proved by logging in through entra. Dialogs are scripted: messages are recorded,
 * queued answers reply to questions, and queueModal callbacks run the modal forms.
 */
#include "criptografa.h"
#include "dataset.h"
#include "formregistry.h"
#include "formsapp.h"
#include "principal.h"
#include "pesqusuario.h"
#include "usuario.h"
#include "usuarioteste.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>

namespace {

// The helpers reach the form's widgets by object name, and findChild returns null for a name the
// form lacks. The names used here must therefore match the form's.
struct Usuarios : UsuariosBase {
    static QLineEdit* ed(QDialog& f, const char* nome) { return f.findChild<QLineEdit*>(nome); }
    static QComboBox* tipo(QDialog& f) { return f.findChild<QComboBox*>("CBUsuario"); }
    static bool habilitado(QDialog& f, const char* botao) { return f.findChild<QPushButton*>(botao)->isEnabled(); }
    // locate looks for the row whose USUARIO equals the name exactly. A failing ASSERT in a helper
    // returns only from the helper, so the calling test goes on running.
    static void mostra(TFrmUsuario& f, const char* nome)
    {
        ASSERT_TRUE(f.dados()->locate(QStringLiteral("USUARIO"), QString::fromLatin1(nome))) << nome;
    }
    // The values go in with setText, and the refused-save loop checks that the name stays exactly
    // as given, for example the blank "   ".
    static void inclui(TFrmUsuario& f, const char* nome, const char* senha)
    {
        f.BtnIncluirClick();
        ed(f, "EdUsuario")->setText(QString::fromLatin1(nome));
        ed(f, "EdSenha")->setText(QString::fromLatin1(senha));
    }
};

} // namespace

TEST_F(Usuarios, IncludeStoresTheEncipheredPasswordAndLogs)
{
    TFrmUsuario f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Cadastro de Usuários");
    EXPECT_FALSE(ed(f, "EdUsuario")->isEnabled());
    EXPECT_FALSE(habilitado(f, "BtnSalvar"));

    // Tag 1 with Operacao "INC" marks an inclusion, and Alterar sets 2 with "ALT". While editing,
    // every browse and leave button is disabled, so the record cannot be left half-saved.
    f.BtnIncluirClick();
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(Operacao, "INC");
    for (const char* b : {"BtnIncluir", "BtnAlterar", "BtnExcluir", "BtnPesquisar", "BtnSair", "SbPrimeiro"})
        EXPECT_FALSE(habilitado(f, b)) << b;
    EXPECT_TRUE(habilitado(f, "BtnSalvar") && habilitado(f, "BtnCancelar"));
    EXPECT_EQ(tipo(f)->currentText(), "USUARIO"); // a new user is a plain user unless chosen otherwise
    QTest::keyClicks(ed(f, "EdUsuario"), "bia");
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "BIA");
    QTest::keyClicks(ed(f, "EdSenha"), "senha12345");
    // "senha12345" typed becomes "senha123", and that truncated text is what is enciphered and
    // later accepted at login.
    EXPECT_EQ(ed(f, "EdSenha")->text(), "senha123"); // at most 8

    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_FALSE(f.editando());
    // SENHA holds the enciphered text. value_or("?") turns a value that cannot be deciphered into
    // a failed comparison.
    EXPECT_EQ(Decifra(coluna("BIA", "SENHA").toString()).value_or("?"), "senha123");
    EXPECT_EQ(coluna("BIA", "TIPO").toString(), "USUARIO");
    EXPECT_EQ(logs("INC", "BIA"), 1);
    // the user created here gets in through the login
    EXPECT_EQ(entra("BIA", "senha123"), "USUARIO");
    // One character short is refused, so entra returns an empty type.
    EXPECT_EQ(entra("BIA", "senha12"), "");
}

TEST_F(Usuarios, RefusedSavesStayInEdit)
{
    criaUsuario("ANA", "ana", "USUARIO");
    TFrmUsuario f(nullptr);
    struct Caso {
        const char* nome;
        const char* senha;
        const char* mensagem;
        const char* foco;
    };
    // Each case holds the typed name, the password, the expected message and the edit that must
    // get the focus. The focus is null for the duplicate, whose focus is not checked.
    const Caso casos[] = {
        {"", "x", "Campo Usuário está vazio", "EdUsuario"},
        {"   ", "x", "Campo Usuário está vazio", "EdUsuario"},
        {"CARLA", "", "Campo Senha está vazio", "EdSenha"},
        {"CARLA", "s\u0142", "Campo Senha tem caracteres que não podem ser gravados", "EdSenha"},
        {"ANA", "x", "Usuário já cadastrado", nullptr},
    };
    for (const Caso& c : casos) {
        // The reset clears the messages from the earlier case, so the size check counts only this
        // case's message.
        dlg::resetScript();
        f.show();
        inclui(f, c.nome, c.senha);
        EXPECT_FALSE(f.BtnSalvarClick()) << c.nome;
        ASSERT_EQ(dlg::shownMessages().size(), 1) << c.nome;
        EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
        EXPECT_EQ(dlg::lastMessage().flags, 16);
        EXPECT_TRUE(f.editando());
        EXPECT_EQ(f.dados()->state(), DataSet::Insert);
        EXPECT_EQ(ed(f, "EdUsuario")->text(), QString::fromUtf8(c.nome)); // what was typed stays
        if (c.foco) {
            EXPECT_EQ(f.focusWidget(), ed(f, c.foco)) << c.nome;
        }
        // Cancelling returns the form to browsing, so the next inclui starts a fresh insert.
        f.BtnCancelarClick();
    }
    // The two rows are TESTE from SetUp and ANA. No refused case wrote a user or an audit row.
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM USUARIO").toInt(), 2);
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM LOG_USUARIO").toInt(), 0);

    // the refused duplicate, renamed, saves
    inclui(f, "ANA", "x");
    // The refused duplicate leaves the insert open, so renaming it in place and saving again
    // succeeds without another Incluir.
    EXPECT_FALSE(f.BtnSalvarClick());
    ed(f, "EdUsuario")->setText("CARLA");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(usuarios("CARLA"), 1);
    EXPECT_EQ(Decifra(coluna("ANA", "SENHA").toString()).value_or("?"), "ana"); // the other one untouched
}

TEST_F(Usuarios, SaveAndAuditRowCommitTogether)
{
    TFrmUsuario f(nullptr);
    // The check below shows the user row is also absent. The form stays in Insert with what was
    // typed, so setting Terminal back is enough to save again.
    Terminal = QStringLiteral("XX"); // the audit row cannot be written
    inclui(f, "DUDA", "d1");
    EXPECT_FALSE(f.BtnSalvarClick());
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(usuarios("DUDA"), 0);
    EXPECT_TRUE(f.editando());
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);

    Terminal = QStringLiteral("01");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(usuarios("DUDA"), 1);
    EXPECT_EQ(logs("INC", "DUDA"), 1);
    EXPECT_EQ(entra("DUDA", "d1"), "USUARIO");
}

TEST_F(Usuarios, AlterChangesOnlyTheType)
{
    criaUsuario("ANA", "ana", "USUARIO");
    // The enciphered text is kept so that the row can be compared exactly after the type is saved.
    const QString senhaGravada = coluna("ANA", "SENHA").toString();
    TFrmUsuario f(nullptr);
    mostra(f, "ANA");
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "ANA");

    f.BtnAlterarClick();
    EXPECT_EQ(f.Tag(), 2);
    EXPECT_EQ(Operacao, "ALT");
    // In Alterar the password edit shows the deciphered text. While browsing, it shows the stored
    // enciphered value.
    EXPECT_EQ(ed(f, "EdSenha")->text(), "ana"); // deciphered
    EXPECT_FALSE(ed(f, "EdUsuario")->isEnabled());
    EXPECT_FALSE(ed(f, "EdSenha")->isEnabled());
    EXPECT_TRUE(tipo(f)->isEnabled());
    tipo(f)->setCurrentText("GERENTE");
    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("ANA", "TIPO").toString(), "GERENTE");
    // SENHA is unchanged to the character, so saving a type does not write the password again.
    EXPECT_EQ(coluna("ANA", "SENHA").toString(), senhaGravada);
    EXPECT_EQ(logs("ALT", "ANA"), 1);
    EXPECT_EQ(entra("ANA", "ana"), "GERENTE");

    // nothing shown: nothing to alter
    execSql(Conexao(), "DELETE FROM USUARIO");
    TFrmUsuario vazio(nullptr);
    vazio.BtnAlterarClick();
    EXPECT_EQ(dlg::lastMessage().text, "Não há dados Selecionados para Alterar");
    // This caption has no trailing space, unlike the one for refused saves, and both are compared
    // exactly.
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
    EXPECT_FALSE(vazio.editando());
}

TEST_F(Usuarios, DeleteAsksAndLogs)
{
    criaUsuario("ANABELA", "x", "USUARIO"); // stored first: the first whose name begins with "ANA"
    criaUsuario("ANA", "ana", "USUARIO");
    TFrmUsuario f(nullptr);
    // A prefix locate with these options lands on ANABELA, which was stored first. The exact match
    // in mostra then has to reach ANA.
    ASSERT_TRUE(f.dados()->locate("USUARIO", "ANA", LocateOptions{false, true}));
    ASSERT_EQ(f.dados()->field("USUARIO").asString(), "ANABELA"); // what a match by prefix would pick
    mostra(f, "ANA");

    // Nothing is deleted or logged when the question gets its default answer.
    f.BtnExcluirClick(); // No (the default answer)
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir o usuário ANA ?");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
    EXPECT_EQ(dlg::lastMessage().flags, 52 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(usuarios("ANA"), 1);
    EXPECT_EQ(logs("EXC", "ANA"), 0);

    // The queued IDYES answers the next question that is shown.
    dlg::queueAnswer(dlg::IDYES);
    f.BtnExcluirClick();
    EXPECT_EQ(usuarios("ANA"), 0);
    EXPECT_EQ(usuarios("ANABELA"), 1); // the name itself, never a longer one
    EXPECT_EQ(logs("EXC", "ANA"), 1);
    EXPECT_EQ(Operacao, "EXC");

    execSql(Conexao(), "DELETE FROM USUARIO");
    TFrmUsuario vazio(nullptr);
    // The reset leaves only the empty-table warning in the recorded messages.
    dlg::resetScript();
    vazio.BtnExcluirClick();
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Não há dados a Excluir...");
}

TEST_F(Usuarios, TheLastManagerStays)
{
    criaUsuario("ANA", "ana", "USUARIO");
    TFrmUsuario f(nullptr);
    // TESTE is the only GERENTE here, because SetUp seeded it and ANA is a plain user.
    mostra(f, "TESTE");

    dlg::queueAnswer(dlg::IDYES);
    f.BtnExcluirClick();
    // The queued IDYES is never used, because the refusal comes before the question.
    ASSERT_EQ(dlg::shownMessages().size(), 1); // refused before any question
    EXPECT_EQ(dlg::lastMessage().text, "O usuário TESTE é o único Gerente e não pode ser excluído");
    EXPECT_EQ(usuarios("TESTE"), 1);
    dlg::resetScript();

    f.BtnAlterarClick();
    tipo(f)->setCurrentText("USUARIO");
    // Demoting the only manager is refused at the save, not at Alterar, and the form stays in
    // edit.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "O usuário TESTE é o único Gerente e não pode deixar de ser Gerente");
    EXPECT_TRUE(f.editando());
    EXPECT_EQ(coluna("TESTE", "TIPO").toString(), "GERENTE");
    EXPECT_EQ(logs("ALT", "TESTE"), 0);
    f.BtnCancelarClick();
    // Cancelling puts the combo box back to the stored GERENTE.
    EXPECT_EQ(tipo(f)->currentText(), "GERENTE");

    // with another manager both are possible
    mostra(f, "ANA");
    // ANA must be promoted before TESTE is demoted. In the other order the second save would meet
    // the only-manager rule.
    f.BtnAlterarClick();
    tipo(f)->setCurrentText("GERENTE");
    ASSERT_TRUE(f.BtnSalvarClick());
    mostra(f, "TESTE");
    f.BtnAlterarClick();
    tipo(f)->setCurrentText("USUARIO");
    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("TESTE", "TIPO").toString(), "USUARIO");
    mostra(f, "ANA");
    dlg::resetScript();
    dlg::queueAnswer(dlg::IDYES);
    f.BtnExcluirClick(); // ANA is the only manager now
    EXPECT_EQ(dlg::lastMessage().text, "O usuário ANA é o único Gerente e não pode ser excluído");
    EXPECT_EQ(usuarios("ANA"), 1);
}

TEST_F(Usuarios, SearchLocatesTheChosenNameAndLogs)
{
    criaUsuario("ANABELA", "x", "GERENTE");
    criaUsuario("ANA", "ana", "USUARIO");
    TFrmUsuario f(nullptr);
    // The callback runs while the search dialog is open modally. It types into the dialog's edit
    // and checks which row the incremental search has reached.
    dlg::queueModal([](QDialog* d) {
        auto* p = qobject_cast<TFrmPesqUsuario*>(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), "Pesquisa Usuários");
        QTest::keyClicks(p->findChild<QLineEdit*>("EdUsuario"), "ana");
        EXPECT_EQ(p->dados()->field("USUARIO").asString(), "ANA"); // ordered by name, any case
        QTest::keyClicks(p->findChild<QLineEdit*>("EdUsuario"), "b");
        EXPECT_EQ(p->dados()->field("USUARIO").asString(), "ANABELA");
        // Backspace returns the text to "ana", so the current row is ANA again.
        QTest::keyClick(p->findChild<QLineEdit*>("EdUsuario"), Qt::Key_Backspace);
        // the name is handed back even with the cursor on the type column
        auto* grade = p->findChild<QTableView*>("DBGrid1");
        // Row 0 is ANA, because the list is ordered by name (ANA, ANABELA, TESTE).
        grade->setCurrentIndex(grade->model()->index(0, 1));
        p->escolhe();
    });
    f.BtnPesquisarClick();
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "ANA");
    // The search hands back the row as stored, so the password edit shows the enciphered SENHA.
    EXPECT_EQ(ed(f, "EdSenha")->text(), coluna("ANA", "SENHA").toString()); // the stored value, masked
    EXPECT_EQ(Operacao, "PESQ");
    EXPECT_EQ(logs("PESQ", "ANA"), 1);
    EXPECT_TRUE(Retorno.isEmpty());

    // left with Sair: nothing changes, nothing logged
    mostra(f, "TESTE");
    // When the dialog is left with Sair, the count below stays at the single PESQ row from the
    // first search.
    dlg::queueModal([](QDialog* d) { d->findChild<QPushButton*>("BtnSair")->click(); });
    f.BtnPesquisarClick();
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "TESTE");
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'PESQ'").toInt(), 1);
}

TEST_F(Usuarios, NavigationAndTheMenu)
{
    criaUsuario("ANA", "ana", "USUARIO");
    TFrmUsuario f(nullptr);
    // In the form's own browsing order TESTE comes first and ANA last, unlike the name order of
    // the search dialog.
    f.findChild<QPushButton*>("SbUltimo")->click();
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "ANA");
    f.findChild<QPushButton*>("SbPrimeiro")->click();
    EXPECT_EQ(ed(f, "EdUsuario")->text(), "TESTE");
    EXPECT_EQ(ed(f, "EdSenha")->text(), coluna("TESTE", "SENHA").toString());

    // Registration lets AbreForm and FormDisponivel find the forms by class name.
    RegistraFormsApp();
    TFrmPrincipal::setLogin(nullptr); // only the forms are wanted here
    bool aberto = false;
    dlg::queueModal([&](QDialog* d) { aberto = qobject_cast<TFrmUsuario*>(d) != nullptr; });
    AbreForm("TFrmUsuario", nullptr);
    EXPECT_TRUE(aberto);
    for (const char* classe : {"TFrmAltSenha", "TFrmEmpresa", "TFrmSobre"})
        EXPECT_TRUE(FormDisponivel(classe)) << classe;
}

// Another workstation is saving the user's row (a new password, held until
// it commits) when this one saves the user's type or deletes the user: the
// save or deletion waits for it and is made again.
TEST_F(Usuarios, ASaveOrDeletionThatMetAnotherWorkstationsSaveIsMadeAgain)
{
    // The other workstation opens the same database file through the connection's own Database
    // parameter.
    const QString banco = Conexao().param(QStringLiteral("Database"));
    // The new password is enciphered with the same key "C" that criaUsuario uses, so entra can log
    // in with "nova".
    const QString outraSenha = QStringLiteral("UPDATE USUARIO SET SENHA = '%1' WHERE USUARIO = 'ANA'")
                                   .arg(Criptografa(QStringLiteral("C"), QStringLiteral("nova")));
    criaUsuario("ANA", "ana", "USUARIO");
    {
        TFrmUsuario f(nullptr);
        f.show();
        mostra(f, "ANA");
        f.findChild<QPushButton*>("BtnAlterar")->click();
        QComboBox* t = tipo(f);
        t->setFocus();
        // Typing "G" in the focused combo box selects the first item that begins with G.
        QTest::keyClicks(t, "G"); // USUARIO to GERENTE
        ASSERT_EQ(t->currentText(), "GERENTE");
        // The other workstation is created after Alterar and before Salvar, so its write is
        // pending while this form saves.
        testsupport::OutraEstacaoGravando outra(banco, {outraSenha});
        f.findChild<QPushButton*>("BtnSalvar")->click();
        EXPECT_TRUE(outra.termina());
        EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
        EXPECT_EQ(coluna("ANA", "TIPO").toString(), "GERENTE");
        // Both changes survive: the type from this form and the password from the other
        // workstation. The repeated save therefore writes only the type.
        EXPECT_EQ(entra("ANA", "nova"), "GERENTE"); // the other workstation's password kept
        EXPECT_EQ(logs("ALT", "ANA"), 1);
    }
    execSql(Conexao(), "UPDATE USUARIO SET TIPO = 'USUARIO' WHERE USUARIO = 'ANA'");
    dlg::resetScript();
    {
        TFrmUsuario f(nullptr);
        f.show();
        mostra(f, "ANA");
        testsupport::OutraEstacaoGravando outra(banco, {outraSenha});
        dlg::queueAnswer(dlg::IDYES);
        f.findChild<QPushButton*>("BtnExcluir")->click();
        EXPECT_TRUE(outra.termina());
        // The only message is the confirmation question, so the wait and the repeated deletion
        // show no error.
        EXPECT_EQ(dlg::shownMessages().size(), 1) << dlg::lastMessage().text.toStdString(); // the question
        EXPECT_EQ(usuarios("ANA"), 0);
        EXPECT_EQ(logs("EXC", "ANA"), 1);
    }
}
