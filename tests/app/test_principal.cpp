/*
 * Drives the main window TFrmPrincipal against a fresh database in a scratch directory, whose
 * Banco.ini the fixture hands to the program through ORDEMSERVICO_INI, with dialogs scripted so
 * that message boxes take their answers from a queue. A test builds the window and calls
 * FormCreate, which reads that file and opens the shared Conexao. It then checks the menus, the
 * status bar panels, user switching, report logging, the close prompt, connection errors and how
 * Servidor.ini credentials feed the connection parameters. TearDown closes the connection and
 * clears the login hook, so no test inherits another's state.
 */
#include "credenciais.h"
#include "database.h"
#include "dialogs.h"
#include "formregistry.h"
#include "principal.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include "xp_mainmenu.h"
#include "xpcores.h"
#include <QStatusBar>
#include <QFile>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
struct Principal : ::testing::Test {
    testsupport::ScratchDir dir;
    void SetUp() override
    {
        // The INI's CAMINHO points at this database, and its TERMINAL value is the one the status
        // bar later shows as "Terminal : 03".
        const QString db = testsupport::freshDatabase(dir);
        const QString ini = dir.file("Banco.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=03\r\nDOC=/tmp\r\n").arg(db).toUtf8());
        f.close();
        // FormCreate finds its configuration through this variable, so it must be set before any
        // window is created.
        qputenv("ORDEMSERVICO_INI", ini.toUtf8());
        dlg::setScripted(true);
        dlg::resetScript();
        // These are globals shared with the program, so they are cleared to stop a login type from
        // an earlier test leaking into this one.
        TipoLogin.clear();
        TipoUsuario.clear();
    }
    void TearDown() override
    {
        qunsetenv("ORDEMSERVICO_INI");
        Conexao().close();
        // Without this reset, a lambda installed by one test would stay as the login hook for
        // every later test.
        TFrmPrincipal::setLogin(nullptr);
    }
};

// Flattens a menu into its captions, with "-" for each separator, so a whole menu layout can be
// compared in one expectation.
QStringList captions(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

TEST_F(Principal, MenusAndStatusBar)
{
    TFrmPrincipal w;
    w.FormCreate();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ordem de Serviço"));
    EXPECT_EQ(captions(w.findChild<QMenu*>("Cadastro")),
              (QStringList{"Ordem de Serviço", "Fechamento O.S.", "Movimento Caixa", "-", "Cliente", "Produto", "Caixa",
                           "Formas Pagamento", "Aparelho", "Técnico", "Usuário", "Sair"}));
    EXPECT_EQ(captions(w.findChild<QMenu*>("Relatrios1")),
              (QStringList{"Geral de Ordem", "Geral Clientes", "Geral Status", "Clientes X Ordens", "OS's em Branco",
                           "Impressão do Termo", "Movimentação Caixa", "Emissão Recibos Avulsos"}));
    EXPECT_EQ(captions(w.findChild<QMenu*>("Ferramentas1")),
              (QStringList{"Trocar Usuário / Empresa", "Trocar Senha", "Configuração", "Cadastrar Empresa",
                           "Atualizar Tabelas", "Backup", "Restaurar Backup"}));
    // The accounts-payable menu exists as an object but its bar entry stays hidden.
    EXPECT_FALSE(w.findChild<QMenu*>("ContasaPagar1")->menuAction()->isVisible());
    EXPECT_EQ(w.item("Sair1")->shortcut(), QKeySequence(Qt::Key_Escape));

    // the owner-drawn menu and its colours; every menu is drawn by it
    auto* menu = w.findChild<ttfXPMainMenu*>("ttfXPMainMenu1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(w.menuBar(), menu);
    EXPECT_EQ(menu->BarColors().ItemGradientStart(), CorTColor(0xE7D3CE));
    EXPECT_EQ(menu->BarColors().ItemGradientEnd(), CorTColor(0xE7D3CE));
    EXPECT_EQ(menu->BarColors().BackgroundColor(), CorTColor(0xF7F8F9));
    EXPECT_EQ(menu->BarColors().XPBorderColor(), CorTColor(0x9C7173));
    EXPECT_EQ(menu->BarColors().FontNormalColor(), QColor(Qt::black));
    for (const char* nome : {"Cadastro", "Relatrios1", "Ferramentas1", "ContasaPagar1"})
        EXPECT_EQ(w.findChild<QMenu*>(nome)->style(), menu->estilo()) << nome;

    w.show();
    // With no login hook installed, the first panel shows the manager label and the test user's
    // name.
    EXPECT_EQ(w.textoPainel(0), QStringLiteral("Gerente:  TESTE"));
    EXPECT_EQ(w.textoPainel(1), QStringLiteral("Terminal : 03   |    ") + Caminho);
    EXPECT_TRUE(w.findChild<QStatusBar*>("SbBarra")->font().bold());
    EXPECT_TRUE(w.item("AtualizarTabelas1")->isVisible());
}

TEST_F(Principal, MenusByUserType)
{
    // The hook is called with a tag: tag 0, used at start-up, logs in a plain user, and any other
    // tag logs in a manager, so the later switch changes the user type.
    TFrmPrincipal::setLogin([](QWidget*, int tag) {
        TipoLogin = tag == 0 ? QStringLiteral("USUARIO") : QStringLiteral("GERENTE");
        Retorno = tag == 0 ? QStringLiteral("ANA") : QStringLiteral("BIA");
    });
    // The factory stands in for the user form with a bare dialog, so nothing opened under that
    // name builds a real form.
    RegistraForm("TFrmUsuario", [](QWidget* o) { return new QDialog(o); });
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    EXPECT_EQ(w.textoPainel(0), QStringLiteral("Usuário:  ANA"));
    // A plain user sees neither the user register nor the table update item, and both reappear
    // only for a manager.
    EXPECT_FALSE(w.item("Usurio1")->isVisible());
    EXPECT_FALSE(w.item("AtualizarTabelas1")->isVisible());
    w.item("rocarUsurio1")->trigger();
    EXPECT_EQ(Usuario, QStringLiteral("BIA"));
    EXPECT_EQ(w.textoPainel(0), QStringLiteral("Gerente:  BIA"));
    EXPECT_TRUE(w.item("Usurio1")->isVisible());

    // a switch without a valid login keeps the previous user
    TFrmPrincipal::setLogin([](QWidget*, int) { TipoLogin.clear(); });
    w.item("rocarUsurio1")->trigger();
    EXPECT_EQ(Usuario, QStringLiteral("BIA"));
}

TEST_F(Principal, ReportItemsLogBeforeOpening)
{
    int abertos = 0;
    // The factory runs at the moment the report form is created, so the count it checks proves
    // that the log row was committed before the form opened.
    RegistraForm("TFrmGerRelOS", [&abertos](QWidget* o) {
        ++abertos;
        // the log row is written before the form opens
        EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'RGOS' AND TABELA = 'Relatorio'").toInt(), 1);
        return new QDialog(o);
    });
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    ASSERT_TRUE(w.item("OrdemServio1")->isVisible());
    EXPECT_FALSE(w.item("GeralStatus1")->isVisible()); // not built: hidden
    w.item("OrdemServio1")->trigger();
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(Operacao, "RGOS");
    // A report entry in the log has no record code, unlike entries for register forms.
    EXPECT_FALSE(queryValue(Conexao(), "SELECT COD_CAD_TABELA FROM LOG_USUARIO").isValid());
}

TEST_F(Principal, CloseAsksAndNoKeepsRunning)
{
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    // The queued NO is consumed by the confirmation box that close() raises, so the window must
    // veto its own close.
    dlg::queueAnswer(dlg::IDNO);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("Deseja Realmente Sair do Sistema"));
    EXPECT_EQ(dlg::lastMessage().caption, QStringLiteral("Ordem de Serviço"));
    EXPECT_EQ(dlg::lastMessage().flags, 36);
    // The global Resposta keeps the answer of the last confirmation.
    EXPECT_EQ(Resposta, 7);
    dlg::queueAnswer(dlg::IDYES);
    EXPECT_TRUE(w.close());
}

TEST_F(Principal, ConnectionFailureIsReported)
{
    // Overwrites the fixture's INI in place with a path that does not exist, and leaves out the
    // password and other keys.
    QFile f(qEnvironmentVariable("ORDEMSERVICO_INI"));
    f.open(QIODevice::WriteOnly);
    f.write("[TARNELO]\r\nCAMINHO=/nao/existe/DADOS.FDB\r\nTERMINAL=01\r\n");
    f.close();
    TFrmPrincipal w;
    try {
        w.FormCreate();
        FAIL() << "opened a missing database";
    } catch (const DbError& e) {
        // which database, in Portuguese, before the server's own text
        EXPECT_TRUE(e.message().startsWith("Não foi possível abrir o banco de dados /nao/existe/DADOS.FDB.\n"))
            << e.message().toStdString();
    }
    // After the failure the shared connection must be left closed, not half open.
    EXPECT_FALSE(Conexao().isOpen());
}

TEST_F(Principal, WheelBecomesArrowKeys)
{
    // The window is only constructed, never given FormCreate, yet that is enough for wheel events
    // in other widgets to be turned into arrow keys.
    TFrmPrincipal w;
    QListWidget lista;
    lista.addItems({"a", "b", "c"});
    lista.setCurrentRow(0);
    lista.show();
    // A wheel delta of -120 is one notch towards the user, and it moves the current row down from
    // 0 to 1; the +120 notch below moves it back to 0.
    QWheelEvent towards(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(lista.viewport(), &towards);
    EXPECT_EQ(lista.currentRow(), 1);
    QWheelEvent away(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(lista.viewport(), &away);
    EXPECT_EQ(lista.currentRow(), 0);
}

// The server's user and password of Servidor.ini serve the databases of a
// server only: an embedded file opens as the program's own user whatever the
// file holds, and the password goes into no environment.
TEST_F(Principal, AnEmbeddedDatabaseOpensWithServidorIniPresent)
{
    QFile cred(dir.file("Servidor.ini"));
    ASSERT_TRUE(cred.open(QIODevice::WriteOnly));
    cred.write("[SERVIDOR]\r\nUSUARIO=ORDEMSERVICO\r\nSENHA=segredo-da-loja\r\n");
    cred.close();
    // The credentials file is left readable and writable by its owner alone.
    ASSERT_TRUE(cred.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // Clearing these first means the final checks can only see values that FormCreate itself put
    // into the environment.
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    TFrmPrincipal w;
    ASSERT_NO_THROW(w.FormCreate());
    ASSERT_TRUE(Conexao().isOpen());
    // The embedded file opens as SYSDBA even though Servidor.ini names another user.
    EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")).toString(),
              QStringLiteral("SYSDBA"));
    EXPECT_GT(queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM CONFIGURACAO")).toInt(), 0);
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ISC_USER"));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ISC_PASSWORD"));

    // the same file's user and password, for a database of a server
    struct Caso {
        const char* banco;
        const char* usuario;
        const char* senha;
    };
    // Paths with a host prefix before the colon get the Servidor.ini user and password, while
    // plain absolute or relative paths keep the program's own login.
    const Caso casos[] = {
        {"localhost:/srv/ordemservico/DADOS.FDB", "ORDEMSERVICO", "segredo-da-loja"},
        {"servidor:/srv/ordemservico/DADOS.FDB", "ORDEMSERVICO", "segredo-da-loja"},
        {"192.168.0.10:/srv/ordemservico/DADOS.FDB", "ORDEMSERVICO", "segredo-da-loja"},
        {"/home/ana/.local/share/ordemservico/DADOS/DADOS.FDB", "SYSDBA", "velbrasko "},
        {"DADOS/DADOS.FDB", "SYSDBA", "velbrasko "},
    };
    for (const Caso& c : casos) {
        Connection conn;
        conn.setParams(ParametrosConexao(QString::fromLatin1(c.banco)));
        EXPECT_EQ(conn.database(), QString::fromLatin1(c.banco));
        EXPECT_EQ(conn.param(QStringLiteral("User_Name")), QString::fromLatin1(c.usuario)) << c.banco;
        EXPECT_EQ(conn.param(QStringLiteral("Password")), QString::fromLatin1(c.senha)) << c.banco;
    }
    // without the file, nothing is kept from an earlier reading
    ASSERT_TRUE(QFile::remove(dir.file("Servidor.ini")));
    // Once the file is gone, the loader reports false and a server path falls back to SYSDBA
    // instead of reusing the credentials read earlier.
    EXPECT_FALSE(CarregaCredenciaisServidor(dir.file("Banco.ini")));
    EXPECT_EQ(ParametrosConexao(QStringLiteral("localhost:/srv/x.fdb")).filter(QStringLiteral("User_Name=")).value(0),
              QStringLiteral("User_Name=SYSDBA"));
}
