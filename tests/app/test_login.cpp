/*
 * Tests the login dialog that ExecutaFormLogin runs at start-up (tag 0) and when switching users
 * (tag 1), together with its links to the main window and the company choice. Each test queues a
 * callback with dlg::queueModal that plays the user while the dialog is modal. The test then
 * checks the globals the login leaves behind (TipoLogin, Usuario, Tentativas, Caminho), whether
 * Aplicacao::Encerrado reports the program ended, the audit table and the recorded message boxes.
 * The fixture builds a fresh database holding user ANA and an INI pointed to by ORDEMSERVICO_INI.
 * It also resets the login's globals, since they persist across calls.
 */
#include "aplicacao.h"
#include "bancoini.h"
#include "criptografa.h"
#include "database.h"
#include "gravalog.h"
#include "inifile.h"
#include "dialogs.h"
#include "empresa.h"
#include "login.h"
#include "principal.h"
#include "rotinas.h"
#include "testsupport.h"

#include "bmsxplabel.h"
#include "bmsxptopbar.h"
#include "xpcores.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// Steps a test can play: Enter in either field, or leaving a field by moving the focus to the
// other one.
enum class Acao { UsuarioEnter, SenhaEnter, SaiUsuario, SaiSenha };
struct Passo {
    Acao acao;
    QString texto;
};

struct Login : ::testing::Test {
    testsupport::ScratchDir dir;
    QString banco;

    // Rewrites Banco.ini with the test database as CAMINHO, terminal 02 and the given EMP flag.
    // Extra lines, such as company entries, go at the end of the section.
    void escreveIni(const QString& extra, const QString& emp = QStringLiteral("N"))
    {
        QFile f(dir.file("Banco.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=%2\r\nSENHA=velbrasko\r\nTERMINAL=02\r\nDOC=/tmp\r\n%3")
                    .arg(banco, emp, extra)
                    .toUtf8());
    }
    // Reads the INI into the program's globals, then opens the database its CAMINHO names. It must
    // run again after each rewrite of the file.
    void inicia()
    {
        BancoIni ini;
        ini.Inicializa();
        Conexao().open(Caminho);
    }
    void SetUp() override
    {
        banco = testsupport::freshDatabase(dir);
        qputenv("ORDEMSERVICO_INI", dir.file("Banco.ini").toUtf8());
        escreveIni({});
        inicia();
        // Stored passwords are enciphered. The cipher carries its own offset, so any seed
        // deciphers back to "ana123".
        execSql(Conexao(), "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('ANA', :S, 'USUARIO')",
                {{"S", Cifra("ana123", 77)}});
        dlg::setScripted(true);
        dlg::resetScript();
        Tentativas = 0;
        TipoLogin.clear();
        Retorno.clear();
        Usuario.clear();
        // Clears the ended flag so an ending from an earlier test does not leak into this one.
        Aplicacao::LimpaEncerramento();
    }
    void TearDown() override
    {
        qunsetenv("ORDEMSERVICO_INI");
        Conexao().close();
        Aplicacao::LimpaEncerramento();
        TFrmPrincipal::setLogin(nullptr);
    }

    // Plays the steps in order and stops as soon as the dialog hides, so steps after a login or an
    // ending are never typed.
    static void executa(QDialog* d, const std::vector<Passo>& passos)
    {
        auto* usuario = d->findChild<QLineEdit*>("EdUsuario");
        auto* senha = d->findChild<QLineEdit*>("EdSenha");
        for (const Passo& p : passos) {
            if (!d->isVisible())
                return;
            switch (p.acao) {
            case Acao::UsuarioEnter:
                usuario->setText(p.texto);
                QTest::keyClick(usuario, Qt::Key_Return);
                break;
            case Acao::SenhaEnter:
                senha->setText(p.texto);
                QTest::keyClick(senha, Qt::Key_Return);
                break;
            // Setting the text and then moving the focus runs the check the dialog makes when a
            // field is left, with no Enter pressed.
            case Acao::SaiUsuario:
                usuario->setFocus();
                usuario->setText(p.texto);
                senha->setFocus();
                break;
            case Acao::SaiSenha:
                senha->setFocus();
                senha->setText(p.texto);
                usuario->setFocus();
                break;
            }
        }
    }

    // Runs the login with `tag`; returns the status-bar text it ended with.
    // `encerrou` tells whether the steps themselves ended the program.
    QString loga(int tag, const std::vector<Passo>& passos, bool* encerrou = nullptr)
    {
        QString painel;
        // The callback runs while the dialog is shown modally, so the panel text and the ended
        // state must be read there, before ExecutaFormLogin returns.
        dlg::queueModal([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            executa(d, passos);
            painel = d->findChild<QLabel*>("SbBarraPainel0")->text();
            // True only if the program was marked ended and the dialog had already hidden by the
            // time the steps ran out.
            if (encerrou)
                *encerrou = Aplicacao::Encerrado() && !d->isVisible();
        });
        ExecutaFormLogin(nullptr, tag);
        return painel;
    }
};

// Short builders for the step tables: a name or a password confirmed with Enter.
Passo ue(const char* t) { return {Acao::UsuarioEnter, QString::fromUtf8(t)}; }
Passo se(const char* t) { return {Acao::SenhaEnter, QString::fromUtf8(t)}; }

// Types the name and the password into the login as a user does, each
// confirmed with Enter in the field that has the focus.
void digitaLogin(QDialog* d, const char* nome, const char* senha)
{
    QApplication::setActiveWindow(d);
    // The focus must start on the name and move to the password once the name is accepted. On
    // failure ASSERT_EQ returns from this function, leaving the dialog to the caller's checks.
    for (const auto& [edit, texto] : {std::pair{"EdUsuario", nome}, std::pair{"EdSenha", senha}}) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_EQ(foco, d->findChild<QLineEdit*>(edit)) << edit;
        // keyClicks types as a user does, so the field's own handling, such as upper case, applies
        // as it would not with setText.
        QTest::keyClicks(foco, texto);
        QTest::keyClick(foco, Qt::Key_Return);
    }
}

} // namespace

TEST_F(Login, AttemptSequences)
{
    struct Caso {
        const char* nome;
        int tag;
        std::vector<Passo> passos;
        bool encerra;
        QString painel;
        QString tipo; // TipoLogin after the login
        int tentativas;
    };
    const QString naoCad = QStringLiteral("Usuário não está Cadastrado");
    const QString senhaErr = QStringLiteral("Senha não está Cadastrada");
    // At start-up the fourth unknown name or the fifth wrong password ends the program; in a
    // switch the same failures are only counted. A found name sets the count back to zero. A
    // password typed before any name shows the unknown-name message and counts as a failure.
    const std::vector<Caso> casos = {
        {"four unknown names end the start-up", 0, {ue("X1"), ue("X2"), ue("X3"), ue("X4")}, true, naoCad, "", 4},
        {"a switch never ends", 1, {ue("X1"), ue("X2"), ue("X3"), ue("X4"), ue("X5")}, false, naoCad, "", 5},
        {"a found user resets the count", 0,
         {ue("X1"), ue("X2"), ue("X3"), ue("ANA"), se("a"), se("b"), se("c"), se("d")}, false, senhaErr, "", 4},
        {"five wrong passwords end the start-up", 0, {ue("ANA"), se("a"), se("b"), se("c"), se("d"), se("e")}, true,
         senhaErr, "", 4},
        {"five wrong passwords in a switch", 1, {ue("ANA"), se("a"), se("b"), se("c"), se("d"), se("e")}, false,
         senhaErr, "", 5},
        {"mixed failures cannot step over the limit", 0, {ue("X1"), ue("X2"), ue("X3"), se("a"), ue("X5")}, true,
         naoCad, "", 5},
        {"the beginning of a name is not the name", 0, {ue("AN"), ue("TES")}, false, naoCad, "", 2},
        {"password before any user", 1, {se("a")}, false, naoCad, "", 1},
        {"plain user logs in", 0, {ue("X1"), ue("ANA"), se("ana123")}, false, "", "USUARIO", 0},
        {"plain user in a switch", 1, {ue("ANA"), se("ana123")}, false, "", "USUARIO", 0},
        {"empty password never matches", 1, {ue("ANA"), se("")}, false, senhaErr, "", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a zero count, no type and no ending.
        Tentativas = 0;
        TipoLogin.clear();
        Aplicacao::LimpaEncerramento();
        bool encerrou = false;
        const QString painel = loga(c.tag, c.passos, &encerrou);
        EXPECT_EQ(encerrou, c.encerra);
        // The panel is compared only when the dialog stayed open to the last step.
        if (!c.encerra) {
            EXPECT_EQ(painel, c.painel);
        }
        // a start-up login that ends without a user ends the program
        EXPECT_EQ(Aplicacao::Encerrado(), c.encerra || (c.tag == 0 && c.tipo.isEmpty()));
        EXPECT_EQ(TipoLogin, c.tipo);
        EXPECT_EQ(Tentativas, c.tentativas);
        // no login window is left behind
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

TEST_F(Login, RetypingAfterARefusalReplacesTheText)
{
    // each entry is typed into the focused field and confirmed with Enter
    const struct {
        const char* nome;
        // Each entry is typed into whatever field holds the focus. So a refusal must leave the
        // focus in the refused field, with its text selected, for the next entry to replace it.
        std::vector<const char*> entradas;
        const char* tipo;
        const char* selecionado; // selected after the first refusal
    } casos[] = {
        {"a wrong name retyped", {"ANX", "ANA", "ana123"}, "USUARIO", "ANX"},
        {"a wrong password retyped", {"ANA", "9", "ana123"}, "USUARIO", "9"},
        {"one digit wrong each time", {"ANA", "9", "1", "ana123"}, "USUARIO", "9"},
        {"both wrong once", {"AN", "ANA", "ana12", "ana123"}, "USUARIO", "AN"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Tentativas = 0;
        TipoLogin.clear();
        QString selecionado;
        dlg::queueModal([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            ASSERT_EQ(QApplication::focusWidget(), d->findChild<QLineEdit*>("EdUsuario"));
            for (const char* e : c.entradas) {
                auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(campo, nullptr);
                QTest::keyClicks(campo, QString::fromLatin1(e));
                QTest::keyClick(campo, Qt::Key_Return);
                if (!d->isVisible())
                    break;
                // The first non-empty selection is kept. An accepted entry leaves nothing selected
                // in the next field, so recording goes on until a refusal.
                if (selecionado.isEmpty())
                    selecionado = qobject_cast<QLineEdit*>(QApplication::focusWidget())->selectedText();
            }
        });
        // Tag 1 is a switch, so the refusals cannot end the program.
        ExecutaFormLogin(nullptr, 1);
        EXPECT_EQ(TipoLogin, c.tipo);
        EXPECT_EQ(Usuario, "ANA");
        EXPECT_EQ(selecionado, c.selecionado);
    }
}

TEST_F(Login, SuccessSetsTheUserAndWritesTheAuditRow)
{
    FixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)));
    // The clock is fixed only around the login, so the audit row's DATA and HORA are exact.
    loga(0, {ue("ANA"), se("ana123")});
    FixaRelogio({});
    EXPECT_EQ(TipoLogin, "USUARIO");
    EXPECT_EQ(Retorno, "ANA");
    EXPECT_EQ(Usuario, "ANA");
    Query q(Conexao(), "SELECT OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO FROM LOG_USUARIO");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("OPCAO").toString(), "LOGIN");
    EXPECT_EQ(q.value("TABELA").toString(), "Usuario");
    EXPECT_EQ(q.value("COD_CAD_TABELA").toString(), "ANA");
    // Terminal "02" from the INI is stored as 2.
    EXPECT_EQ(q.value("TERMINAL").toInt(), 2);
    EXPECT_EQ(q.value("DATA").toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(q.value("HORA").toTime(), QTime(10, 11, 12));
    EXPECT_EQ(q.value("USUARIO").toString(), "ANA");
}

TEST_F(Login, UserIsSetOnlyAfterThePassword)
{
    Usuario = QStringLiteral("BIA");
    loga(1, {ue("ANA"), se("errada")});
    EXPECT_EQ(Usuario, "BIA");
    EXPECT_EQ(UsuarioLogin, ""); // a switch left without the password forgets the user found
    EXPECT_EQ(TipoLogin, "");
}

TEST_F(Login, LeavingTheFieldsChecksThem)
{
    std::vector<QString> paineis;
    dlg::queueModal([&](QDialog* d) {
        d->activateWindow();
        QApplication::setActiveWindow(d);
        auto* usuario = d->findChild<QLineEdit*>("EdUsuario");
        auto* senha = d->findChild<QLineEdit*>("EdSenha");
        auto* painel = d->findChild<QLabel*>("SbBarraPainel0");
        usuario->setFocus();
        ASSERT_TRUE(usuario->hasFocus());
        usuario->setText("ZE");
        // Moving the focus is what runs the check; no Enter is pressed in this test.
        senha->setFocus(); // leaving: not found, back to the name
        paineis.push_back(painel->text());
        EXPECT_TRUE(usuario->hasFocus());
        // An unknown name is also marked by a yellow field background.
        EXPECT_EQ(usuario->palette().color(QPalette::Base), QColor(Qt::yellow));
        usuario->setText("ANA");
        senha->setFocus(); // found
        paineis.push_back(painel->text());
        EXPECT_TRUE(senha->hasFocus());
        senha->setText("x");
        usuario->setFocus(); // a wrong password is checked on leaving too
        paineis.push_back(painel->text());
        EXPECT_TRUE(senha->hasFocus());
        senha->setText("ana123");
        // Leaving the password field with the right password completes the login.
        usuario->setFocus();
    });
    ExecutaFormLogin(nullptr, 0);
    EXPECT_EQ(paineis, (std::vector<QString>{"Usuário não está Cadastrado", "", "Senha não está Cadastrada"}));
    EXPECT_EQ(TipoLogin, "USUARIO");
    EXPECT_EQ(Tentativas, 1); // the wrong password; only a found name resets the count
    EXPECT_FALSE(Aplicacao::Encerrado());
}

TEST_F(Login, ClosingAtStartUpAsks)
{
    // Each answer is queued just before its close, because each close asks once.
    dlg::queueModal([](QDialog* d) {
        dlg::queueAnswer(dlg::IDNO);
        // close() returns false after the confirmation is answered No, so the dialog stays up.
        EXPECT_FALSE(d->close());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Sair do Sistema");
        EXPECT_EQ(dlg::lastMessage().caption, "Ordem de Serviço");
        EXPECT_EQ(dlg::lastMessage().flags, 36);
        dlg::queueAnswer(dlg::IDYES);
        EXPECT_TRUE(d->close());
    });
    ExecutaFormLogin(nullptr, 0);
    EXPECT_TRUE(Aplicacao::Encerrado());
    EXPECT_EQ(TipoLogin, "");
}

TEST_F(Login, EscLeavesASwitch)
{
    TipoLogin = QStringLiteral("GERENTE");
    // In a switch, Escape closes without any confirmation and clears the type held before.
    dlg::queueModal([](QDialog* d) {
        executa(d, {ue("ANA")});
        QTest::keyClick(d->findChild<QLineEdit*>("EdSenha"), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    });
    ExecutaFormLogin(nullptr, 1);
    EXPECT_EQ(TipoLogin, "");
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_FALSE(Aplicacao::Encerrado());
}

TEST_F(Login, SeedsTheFirstManagerInAnEmptyTable)
{
    execSql(Conexao(), "DELETE FROM USUARIO");
    // With no users at all, the name TESTE and kSenhaInicial log in as a manager, and that user is
    // written to the table.
    loga(0, {ue("TESTE"), se(kSenhaInicial)});
    EXPECT_EQ(TipoLogin, "GERENTE");
    EXPECT_EQ(queryValue(Conexao(), "SELECT TIPO FROM USUARIO WHERE USUARIO = 'TESTE'").toString(), "GERENTE");
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM USUARIO").toInt(), 1);
    // a table with users gets no seed
    execSql(Conexao(), "DELETE FROM USUARIO WHERE USUARIO = 'TESTE'");
    execSql(Conexao(), "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('ANA', 'zz', 'USUARIO')");
    loga(1, {ue("ANA"), se("zz")}); // a stored value that is no cipher is a wrong password
    EXPECT_EQ(TipoLogin, "");
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM USUARIO").toInt(), 1);
}

TEST_F(Login, SingleCompanyLayout)
{
    dlg::queueModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Login");
        // Without the company choice the dialog has this size and the fields these positions. The
        // password takes at most 8 characters and echoes masked.
        EXPECT_EQ(d->size(), QSize(283, 226));
        EXPECT_FALSE(d->findChild<QComboBox*>("cbEmpresa")->isVisible());
        EXPECT_EQ(d->findChild<QLineEdit*>("EdUsuario")->y(), 104);
        EXPECT_EQ(d->findChild<QLineEdit*>("EdSenha")->y(), 144);
        EXPECT_EQ(d->findChild<QLineEdit*>("EdSenha")->maxLength(), 8);
        EXPECT_EQ(d->findChild<QLineEdit*>("EdSenha")->echoMode(), QLineEdit::Password);
        auto* barra = d->findChild<TBmsXPTopBar*>("BmsXPTopBar1");
        ASSERT_NE(barra, nullptr);
        EXPECT_EQ(barra->GradientCount(), 50);
        EXPECT_FALSE(barra->GradientDithered());
        // The top bar's gradient, read back from its rendered pixels, runs from white at the left
        // edge to sky blue at the right.
        const QImage fundo = barra->grab().toImage();
        EXPECT_EQ(fundo.pixelColor(0, 1), QColor(Qt::white));
        EXPECT_EQ(fundo.pixelColor(barra->width() - 1, 1), CorTColor(clSkyBlue));
        auto* titulo = barra->findChild<TBmsXPLabel*>();
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->text(), "LOGIN");
        EXPECT_EQ(titulo->Shadow().Color(), QColor(Qt::white));
        EXPECT_EQ(titulo->Shadow().Style(), ssBottomRight);
        EXPECT_EQ(titulo->Shadow().OffSet(), 1);
        auto* usuario = d->findChild<QLineEdit*>("EdUsuario");
        QTest::keyClicks(usuario, "ana");
        EXPECT_EQ(usuario->text(), "ANA"); // typing comes out in upper case
    });
    ExecutaFormLogin(nullptr, 1);
}

namespace {
// Multi-company fixture: a second database for LOJA B, LOJA C with a path that does not exist, and
// EMP set to S. inicia runs again so the globals come from the rewritten file.
struct Empresas : Login {
    testsupport::ScratchDir dir2;
    QString banco2;
    void SetUp() override
    {
        Login::SetUp();
        banco2 = testsupport::freshDatabase(dir2, "loja2.fdb");
        escreveIni(QStringLiteral("EMPRESA001=LOJA A\r\nCAMINHO001=%1\r\nEMPRESA002=LOJA B\r\nCAMINHO002=%2\r\n"
                                  "EMPRESA003=LOJA C\r\nCAMINHO003=/nao/existe/C.FDB\r\n")
                       .arg(banco, banco2),
                   "S");
        inicia();
    }
    // Picks a company by index and confirms it with Enter in the combo.
    static void empresa(QDialog* d, int indice)
    {
        auto* cb = d->findChild<QComboBox*>("cbEmpresa");
        cb->setCurrentIndex(indice);
        QTest::keyClick(cb, Qt::Key_Return);
    }
};
} // namespace

TEST_F(Empresas, ChoosingACompanySwitchesTheDatabase)
{
    dlg::queueModal([](QDialog* d) {
        auto* cb = d->findChild<QComboBox*>("cbEmpresa");
        EXPECT_EQ(cb->count(), 3);
        EXPECT_EQ(cb->currentIndex(), 0);
        // The name field stays off until a company is confirmed, and the combo turns off once one
        // is.
        EXPECT_FALSE(d->findChild<QLineEdit*>("EdUsuario")->isEnabled());
        empresa(d, 1);
        EXPECT_FALSE(cb->isEnabled());
        EXPECT_TRUE(d->findChild<QLineEdit*>("EdUsuario")->isEnabled());
        // ANA lives in the first company only
        executa(d, {ue("ANA")});
        EXPECT_EQ(d->findChild<QLabel*>("SbBarraPainel0")->text(), "Usuário não está Cadastrado");
        // Esc goes back to the company choice
        QTest::keyClick(d->findChild<QLineEdit*>("EdUsuario"), Qt::Key_Escape);
        EXPECT_TRUE(cb->isEnabled());
        empresa(d, 1);
        // LOJA B's user table is empty, so the first-manager login applies there.
        executa(d, {ue("TESTE"), se(kSenhaInicial)});
    });
    ExecutaFormLogin(nullptr, 0);
    EXPECT_EQ(TipoLogin, "GERENTE");
    EXPECT_EQ(Conexao().database(), banco2);
    // Caminho becomes the company's list line of code, name and path, not the bare path.
    EXPECT_EQ(Caminho, "002  -  LOJA B  -  " + banco2);
    // The LOGIN audit row goes to the chosen company's database.
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'LOGIN'").toInt(), 1);
}

TEST_F(Empresas, CancelledSwitchRestoresTheCompany)
{
    const QString caminhoAntes = Caminho;
    TipoLogin = QStringLiteral("GERENTE");
    dlg::queueModal([](QDialog* d) {
        // A switch that picks another company and then closes without a login reopens the previous
        // database and says so.
        empresa(d, 1);
        executa(d, {ue("TESTE"), se("errada")});
        EXPECT_TRUE(d->close());
    });
    ExecutaFormLogin(nullptr, 1);
    EXPECT_EQ(TipoLogin, "");
    EXPECT_EQ(Conexao().database(), banco);
    EXPECT_EQ(Caminho, caminhoAntes);
    EXPECT_TRUE(dlg::lastMessage().text.contains("A empresa anterior continua em uso"));
    EXPECT_FALSE(Aplicacao::Encerrado());
}

TEST_F(Empresas, MissingDatabase)
{
    const QString caminhoAntes = Caminho;
    // in a switch: the previous company stays, and the choice is offered again
    dlg::queueModal([](QDialog* d) {
        // LOJA C's path does not exist, so the dialog stays, the combo is offered again and the
        // previous database is kept.
        empresa(d, 2);
        EXPECT_TRUE(d->isVisible());
        // The focus is checked only when the dialog is the active window.
        EXPECT_TRUE(d->findChild<QComboBox*>("cbEmpresa")->hasFocus() || !d->isActiveWindow());
        EXPECT_TRUE(d->findChild<QComboBox*>("cbEmpresa")->isEnabled());
        empresa(d, 0);
        executa(d, {ue("ANA"), se("ana123")});
    });
    ExecutaFormLogin(nullptr, 1);
    ASSERT_GE(dlg::shownMessages().size(), 1);
    const dlg::ShownMessage m = dlg::shownMessages().first();
    EXPECT_TRUE(m.text.startsWith("Caminho /nao/existe/C.FDB não encontrado\n")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("A empresa anterior continua em uso"));
    EXPECT_EQ(m.caption, "Atenção ! ! ! ");
    EXPECT_EQ(m.flags, 16);
    EXPECT_EQ(TipoLogin, "USUARIO");
    EXPECT_EQ(Conexao().database(), banco);
    EXPECT_FALSE(Aplicacao::Encerrado());

    // at start-up the program ends
    dlg::resetScript();
    // Starts the script afresh for the start-up run.
    dlg::queueModal([](QDialog* d) { empresa(d, 2); });
    ExecutaFormLogin(nullptr, 0);
    EXPECT_TRUE(Aplicacao::Encerrado());
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("Caminho /nao/existe/C.FDB não encontrado"));
    EXPECT_EQ(TipoLogin, "");
}

// A company whose database does not open: the message keeps the data
// layer's own words of why, under the usual lines.
TEST_F(Empresas, AFailedChoiceTellsWhyTheDatabaseDidNotOpen)
{
    // another program has LOJA B's embedded file open
    QProcess outro;
    outro.setProcessChannelMode(QProcess::MergedChannels);
    // a program of its own: none of this process's open files (the
    // database in use among them) goes with it
    outro.setChildProcessModifier([] {
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
    });
    // isql-fb, the Firebird command-line tool, opens LOJA B's file as SYSDBA so that this process
    // finds it in use.
    outro.start("isql-fb", {"-q", "-user", "SYSDBA", banco2});
    ASSERT_TRUE(outro.waitForStarted(10000));
    outro.write("SELECT 'aberto' FROM RDB$DATABASE;\n");
    QByteArray saida;
    // Reads until the tool echoes the query's result, which shows the database is open. Each wait
    // lasts up to 20 seconds.
    while (!saida.contains("\naberto") && outro.waitForReadyRead(20000))
        saida += outro.readAll();
    ASSERT_TRUE(saida.contains("\naberto")) << saida.toStdString();

    // LOJA D: another program's database, named by mistake
    const QString outroPrograma = testsupport::foreignDatabase(dir2);
    escreveIni(QStringLiteral("EMPRESA001=LOJA A\r\nCAMINHO001=%1\r\nEMPRESA002=LOJA B\r\nCAMINHO002=%2\r\n"
                              "EMPRESA003=LOJA C\r\nCAMINHO003=/nao/existe/C.FDB\r\nEMPRESA004=LOJA D\r\n"
                              "CAMINHO004=%3\r\n")
                   .arg(banco, banco2, outroPrograma),
               "S");
    inicia();
    // Builds the start of the message for a path that did not open, followed by the data layer's
    // own cause.
    const auto naoEncontrado = [](const QString& caminho, const QString& causa) {
        return "Caminho " + caminho + " não encontrado\nEntre em contato com o suporte técnico.\n\n" + causa;
    };
    // Index 1 is locked by the other process, 2 does not exist, and 3 opens but lacks this
    // system's tables, which gets its own message naming the missing tables.
    const struct {
        int indice;
        QString inicio; // how the message begins
    } casos[] = {
        {1, naoEncontrado(banco2, QStringLiteral("O banco de dados %1 está aberto em outro programa deste computador."
                                                 "\nFeche o outro programa.")
                                      .arg(banco2))},
        {2, naoEncontrado("/nao/existe/C.FDB", "Não foi possível abrir o banco de dados /nao/existe/C.FDB.\n")},
        {3, QStringLiteral("O banco de dados %1 não é um banco de dados deste sistema: faltam as tabelas APARELHO, "
                           "CAIXA, CLIENTE")
                .arg(outroPrograma)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indice);
        dlg::resetScript();
        dlg::queueModal([&c](QDialog* d) {
            QApplication::setActiveWindow(d);
            auto* cb = d->findChild<QComboBox*>("cbEmpresa");
            ASSERT_EQ(QApplication::focusWidget(), cb);
            // Down moves from LOJA A to the company at this index; Up moves back so that LOJA A is
            // confirmed after the refusal.
            for (int i = 0; i < c.indice; ++i)
                QTest::keyClick(cb, Qt::Key_Down);
            QTest::keyClick(cb, Qt::Key_Return);
            // the previous company stays; LOJA A is chosen instead
            ASSERT_EQ(QApplication::focusWidget(), cb);
            for (int i = 0; i < c.indice; ++i)
                QTest::keyClick(cb, Qt::Key_Up);
            QTest::keyClick(cb, Qt::Key_Return);
            // ANA exists in LOJA A's database and not in the fresh LOJA B, so a successful login
            // shows the previous company is back in use.
            digitaLogin(d, "ANA", "ana123");
        });
        ExecutaFormLogin(nullptr, 1);
        ASSERT_GE(dlg::shownMessages().size(), 1);
        const dlg::ShownMessage m = dlg::shownMessages().first();
        EXPECT_TRUE(m.text.startsWith(c.inicio)) << m.text.toStdString();
        EXPECT_TRUE(m.text.endsWith("\nA empresa anterior continua em uso.")) << m.text.toStdString();
        EXPECT_EQ(m.flags, 16);
        EXPECT_EQ(TipoLogin, "USUARIO");
        EXPECT_EQ(Conexao().database(), banco);
    }
    // The tool holds LOJA B's file open until it is killed.
    outro.kill();
    outro.waitForFinished(5000);
}

TEST_F(Empresas, NoCompanyListedTurnsTheChoiceOff)
{
    // EMP=S, yet no company entries are listed.
    escreveIni({}, "S");
    inicia();
    dlg::queueModal([](QDialog* d) {
        EXPECT_FALSE(d->findChild<QComboBox*>("cbEmpresa")->isVisible());
        EXPECT_EQ(d->size(), QSize(283, 226));
        EXPECT_TRUE(d->findChild<QLineEdit*>("EdUsuario")->isEnabled());
    });
    ExecutaFormLogin(nullptr, 1);
    EXPECT_EQ(BancoIni().LeEmpresa("", "", "", "E"), "");
    IniFile ini(dir.file("Banco.ini"));
    // The login turns the flag back off in the file when no company is listed.
    EXPECT_EQ(ini.readString("TARNELO", "EMP", ""), "N");
}

TEST_F(Login, SwitchOffersACompanyRegisteredMeanwhile)
{
    // one company at start-up, then a second registered while the program runs
    ASSERT_EQ(MultiEmpresa, "N");
    testsupport::ScratchDir dir2;
    const QString banco2 = testsupport::freshDatabase(dir2, "loja2.fdb");
    {
        TFrmEmpresa cadastro(nullptr);
        for (const auto& [nome, caminho] : {std::pair{"loja a", banco}, std::pair{"loja b", banco2}}) {
            cadastro.BtnIncluirClick();
            auto* edNome = cadastro.findChild<QLineEdit*>("EdNome");
            // Focus plus keyClicks make the name come out upper-cased, as a typed name does.
            edNome->setFocus();
            QTest::keyClicks(edNome, nome);
            cadastro.findChild<QLineEdit*>("EdCaminho")->setText(caminho);
            cadastro.BtnSalvarClick();
        }
        ASSERT_TRUE(dlg::shownMessages().isEmpty());
    }
    QStringList oferecidas;
    dlg::queueModal([&](QDialog* d) {
        auto* cb = d->findChild<QComboBox*>("cbEmpresa");
        for (int i = 0; i < cb->count(); ++i)
            oferecidas << cb->itemText(i);
        EXPECT_TRUE(cb->isVisible());
        Empresas::empresa(d, 1);
        executa(d, {ue("TESTE"), se(kSenhaInicial)});
    });
    ExecutaFormLogin(nullptr, 1);
    // The combo lists names only, in code order.
    EXPECT_EQ(oferecidas, (QStringList{"LOJA A", "LOJA B"}));
    EXPECT_EQ(TipoLogin, "GERENTE");
    EXPECT_EQ(Conexao().database(), banco2);
}

TEST_F(Login, EndingFromTheStartUpLoginLeavesNoWindow)
{
    // Makes the main window run the login when it is first shown.
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    dlg::queueModal([](QDialog* d) { executa(d, {ue("X1"), ue("X2"), ue("X3"), ue("X4")}); });
    TFrmPrincipal w;
    w.FormCreate();
    w.showMaximized(); // the first showing runs the login, before any event loop
    EXPECT_TRUE(Aplicacao::Encerrado());
    EXPECT_EQ(w.textoPainel(0), ""); // nobody logged in
    // Lets pending closes and hides take effect before the windows are checked.
    QApplication::processEvents();
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(t->isVisible()) << t->objectName().toStdString();
}

TEST_F(Login, FirstManagerThroughTheMainWindow)
{
    execSql(Conexao(), "DELETE FROM USUARIO");
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    dlg::queueModal([](QDialog* d) { executa(d, {ue("TESTE"), se(kSenhaInicial)}); });
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    EXPECT_FALSE(Aplicacao::Encerrado());
    // After the login, the status bar names the user's type and the user.
    EXPECT_EQ(w.textoPainel(0), "Gerente:  TESTE");
    EXPECT_EQ(TipoUsuario, "GERENTE");
    w.Sair();
}

// Whoever logs in, at start-up or in a switch, works with his own rights: a
// type other than "GERENTE" (none, empty, unknown) is a plain user's, and the
// status bar names the new user.
TEST_F(Login, AUserOfNoKnownTypeWorksAsAPlainUserAtStartUpAndAfterAManager)
{
    execSql(Conexao(), "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('BIA', :S, 'GERENTE')",
            {{"S", Cifra("bia123", 5)}});
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    // A null type, an empty one, an unknown one and "gerente" in lower case: the match with
    // GERENTE is exact, so all four count as plain users.
    const QVariant tipos[] = {QVariant(), QString(""), QString("OPERADOR"), QString("gerente")};
    for (const QVariant& tipo : tipos) {
        SCOPED_TRACE(tipo.isNull() ? "null" : tipo.toString().toStdString());
        // CARLOS is recreated with this case's type each time.
        execSql(Conexao(), "DELETE FROM USUARIO WHERE USUARIO = 'CARLOS'");
        execSql(Conexao(), "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('CARLOS', :S, :T)",
                {{"S", Cifra("carlos1", 9)}, {"T", tipo}});
        TipoUsuario.clear();
        TipoLogin.clear();
        const auto comoUsuario = [](TFrmPrincipal& w) {
            EXPECT_EQ(w.textoPainel(0), "Usuário:  CARLOS");
            EXPECT_EQ(Usuario, "CARLOS");
            EXPECT_EQ(TipoUsuario, "USUARIO");
            EXPECT_FALSE(w.item("AtualizarTabelas1")->isVisible()); // a manager's item
        };

        dlg::queueModal([](QDialog* d) { digitaLogin(d, "CARLOS", "carlos1"); });
        TFrmPrincipal w;
        w.FormCreate();
        w.show();
        ASSERT_FALSE(Aplicacao::Encerrado());
        comoUsuario(w);

        // a manager takes his place, then he takes the manager's
        dlg::queueModal([](QDialog* d) { digitaLogin(d, "BIA", "bia123"); });
        // The "rocarUsurio1" item runs the switch login, which the queued callback answers.
        w.item("rocarUsurio1")->trigger();
        EXPECT_EQ(w.textoPainel(0), "Gerente:  BIA");
        EXPECT_EQ(TipoUsuario, "GERENTE");
        EXPECT_TRUE(w.item("AtualizarTabelas1")->isVisible());
        dlg::queueModal([](QDialog* d) { digitaLogin(d, "CARLOS", "carlos1"); });
        w.item("rocarUsurio1")->trigger();
        comoUsuario(w);
        // Every queued callback was used, so each trigger did open a login.
        EXPECT_EQ(dlg::pendingModals(), 0);
        w.Sair();
    }
}

namespace {
// Writes the INI text exactly as given, without the fixture's fixed lines, for tests that need no
// SENHA or DOC keys.
void escreveIniBruto(const QString& path, const QString& texto)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
}
} // namespace

// The workstation's own database is gone but the companies are listed: the
// start-up shows the failure and the login still offers the company choice.
TEST_F(Login, StaleDefaultDatabaseStillReachesTheCompanyChoice)
{
    // The connection is closed, so only the INI's unreachable CAMINHO decides what FormCreate
    // opens.
    Conexao().close();
    escreveIniBruto(dir.file("Banco.ini"),
                    QStringLiteral("[TARNELO]\r\nCAMINHO=/nao/existe/DADOS.FDB\r\nEMP=S\r\nTERMINAL=02\r\n"
                                   "EMPRESA001=LOJA A\r\nCAMINHO001=%1\r\n")
                        .arg(banco));
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    bool escolha = false;
    dlg::queueModal([&escolha](QDialog* d) {
        QApplication::setActiveWindow(d);
        auto* cb = d->findChild<QComboBox*>("cbEmpresa");
        auto* usuario = d->findChild<QLineEdit*>("EdUsuario");
        auto* senha = d->findChild<QLineEdit*>("EdSenha");
        // Recorded inside the dialog: the combo is offered with LOJA A as its only entry, and the
        // name stays off until a company is confirmed.
        escolha = cb->isVisible() && cb->isEnabled() && cb->count() == 1 && !usuario->isEnabled();
        QTest::keyClick(cb, Qt::Key_Return);
        QTest::keyClicks(usuario, "ANA");
        QTest::keyClick(usuario, Qt::Key_Return);
        QTest::keyClicks(senha, "ana123");
        QTest::keyClick(senha, Qt::Key_Return);
    });
    TFrmPrincipal w;
    // With companies listed, FormCreate reports the missing default database in one message and
    // does not throw.
    ASSERT_NO_THROW(w.FormCreate());
    EXPECT_FALSE(Conexao().isOpen());
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::shownMessages()[0].text.contains("/nao/existe/DADOS.FDB"));
    // Showing the window runs the login, where confirming LOJA A opens its database.
    w.showMaximized();
    EXPECT_TRUE(escolha);
    EXPECT_FALSE(Aplicacao::Encerrado());
    EXPECT_EQ(w.textoPainel(0), "Usuário:  ANA");
    EXPECT_TRUE(Conexao().isOpen());
    EXPECT_EQ(Conexao().database(), banco);
    w.Sair();
}

TEST_F(Login, StaleDefaultDatabaseWithoutCompaniesEndsTheStartUp)
{
    Conexao().close();
    escreveIniBruto(dir.file("Banco.ini"),
                    QStringLiteral("[TARNELO]\r\nCAMINHO=/nao/existe/DADOS.FDB\r\nEMP=S\r\nTERMINAL=02\r\n"));
    TFrmPrincipal w;
    // With no company to fall back on, the failure escapes FormCreate as DbError.
    EXPECT_THROW(w.FormCreate(), DbError);
    EXPECT_FALSE(Conexao().isOpen());
}
