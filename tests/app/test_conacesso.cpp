#include "conacesso.h"
#include "formsapp.h"
#include "principal.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QShortcut>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct ConAcesso : ::testing::Test {
    testsupport::ScratchDir dir;
    void SetUp() override
    {
        Conexao().open(testsupport::freshDatabase(dir));
        dlg::setScripted(true);
        dlg::resetScript();
        DefineColunaPesquisaLog(QString());
        // rows: (user, terminal, date, time, operation, table, key)
        struct Linha { const char* usuario; const char* terminal; QDate data; QTime hora; const char* opcao; const char* tabela; const char* chave; };
        const Linha linhas[] = {
            {"TESTE", "01", QDate(2026, 3, 2), QTime(15, 0), "INC", "Cliente", "00000001"},
            {"teodoro", "10", QDate(2026, 3, 3), QTime(9, 0), "ALT", "Cliente", "00000001"},
            {"ANA", "02", QDate(2026, 3, 4), QTime(8, 0), "PESQ", "Usuario", "ABCDEFGHIJKLMNOPQRST"},
            {"TEREZA", "01", QDate(2026, 3, 5), QTime(7, 0), "EXC", "Ordem", "00000042"},
            {"TEO", "03", QDate(2026, 2, 27), QTime(6, 0), "INC", "Ordem", "00000040"}, // before the period
        };
        for (const Linha& l : linhas) {
            Usuario = l.usuario;
            Terminal = l.terminal;
            FixaRelogio(QDateTime(l.data, l.hora));
            GravaLog(l.opcao, l.tabela, l.chave);
        }
        FixaRelogio(QDateTime(QDate(2026, 3, 20), QTime(12, 0)));
    }
    void TearDown() override
    {
        FixaRelogio({});
        Conexao().close();
    }
    static QStringList coluna(DataSet* ds, const char* campo)
    {
        QStringList out;
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->field(campo).asString();
        return out;
    }
};

} // namespace

TEST(ConAcessoSql, SearchStatementPerColumn)
{
    const QString inicio = "Select LOG_USUARIO.Codigo, LOG_USUARIO.Opcao, LOG_USUARIO.Tabela, LOG_USUARIO.Cod_Cad_tabela, "
                           "LOG_USUARIO.Terminal, LOG_USUARIO.Data, LOG_USUARIO.Hora, LOG_USUARIO.Usuario ";
    const QString periodo = "LOG_USUARIO.Data >= :DtaI and LOG_USUARIO.Data <= :DtaF  order by ";
    struct Caso { const char* coluna; const char* condicao; };
    const Caso casos[] = {
        {"OPCAO", "from LOG_USUARIO Where UPPER(LOG_USUARIO.Opcao) STARTING WITH UPPER(:PCON) and "},
        {"TABELA", "from LOG_USUARIO Where UPPER(LOG_USUARIO.Tabela) STARTING WITH UPPER(:PCON) and "},
        {"COD_CAD_TABELA", "from LOG_USUARIO Where UPPER(LOG_USUARIO.Cod_Cad_tabela) STARTING WITH UPPER(:PCON) and "},
        {"TERMINAL", "from LOG_USUARIO Where UPPER(LOG_USUARIO.Terminal) STARTING WITH UPPER(:PCON) and "},
        {"USUARIO", "from LOG_USUARIO Where UPPER(LOG_USUARIO.Usuario) STARTING WITH UPPER(:PCON) and "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(SqlPesquisaLog(c.coluna, "te"), inicio + c.condicao + periodo + c.coluna) << c.coluna;
    // typed % or _ search as LIKE does
    EXPECT_EQ(SqlPesquisaLog("USUARIO", "t%"), inicio + "from LOG_USUARIO Where UPPER(LOG_USUARIO.Usuario) LIKE "
                                                        "UPPER(:PCON) and " + periodo + "USUARIO");
    for (const char* nenhuma : {"", "CODIGO", "DATA", "HORA", "USUARIO; DELETE FROM USUARIO", "NOME"})
        EXPECT_EQ(SqlPesquisaLog(nenhuma, "te"), "") << nenhuma;
}

TEST(ConAcessoSql, TheCountedRowsChooseThePlan)
{
    EXPECT_EQ(SqlSondaLog("USUARIO", "te"), "Select count(*) from (Select FIRST 2000 LOG_USUARIO.Codigo from LOG_USUARIO "
                                            "Where UPPER(LOG_USUARIO.Usuario) STARTING WITH UPPER(:PCON) "
                                            "order by UPPER(LOG_USUARIO.Usuario))");
    EXPECT_EQ(SqlSondaLog("USUARIO", "t_"), ""); // a wildcard: the server chooses
    EXPECT_EQ(SqlSondaLog("HORA", "1"), "");
    // few rows in the whole log: the column's index; many: the period's
    // rows when the period is short
    EXPECT_EQ(PlanoPesquisaLog("OPCAO", 1999, 400), "PLAN SORT (LOG_USUARIO INDEX (IX_LOG_USUARIO_OPCAO_UP))");
    EXPECT_EQ(PlanoPesquisaLog("TERMINAL", 2000, 62), "PLAN SORT (LOG_USUARIO INDEX (IX_LOG_USUARIO_DATA))");
    EXPECT_EQ(PlanoPesquisaLog("TERMINAL", 2000, 63), "");
    EXPECT_EQ(PlanoPesquisaLog("USUARIO", -1, 1), "");
    EXPECT_EQ(SqlPesquisaLog("TABELA", "or", "PLAN X"),
              "Select LOG_USUARIO.Codigo, LOG_USUARIO.Opcao, LOG_USUARIO.Tabela, LOG_USUARIO.Cod_Cad_tabela, "
              "LOG_USUARIO.Terminal, LOG_USUARIO.Data, LOG_USUARIO.Hora, LOG_USUARIO.Usuario from LOG_USUARIO Where "
              "UPPER(LOG_USUARIO.Tabela) STARTING WITH UPPER(:PCON) and LOG_USUARIO.Data >= :DtaI and "
              "LOG_USUARIO.Data <= :DtaF PLAN X  order by TABELA");
}

TEST_F(ConAcesso, EveryPlanListsTheSameRows)
{
    for (const char* coluna : {"USUARIO", "OPCAO", "TABELA", "TERMINAL", "COD_CAD_TABELA"}) {
        const QString plano = PlanoPesquisaLog(coluna, 0, 1);
        for (const QString& p : {QString(), plano, PlanoPesquisaLog(coluna, 2000, 1)}) {
            DataSet ds(Conexao(), SqlPesquisaLog(coluna, "t", p));
            ds.setParam("PCON", "t");
            ds.setParam("DtaI", QDate(2026, 3, 1));
            ds.setParam("DtaF", QDate(2026, 3, 20));
            ds.open();
            QStringList l;
            for (ds.first(); !ds.eof(); ds.next())
                l << ds.field("CODIGO").asString();
            // hand-counted: TE... users and the rows whose table begins with T
            const QStringList esperadas = QString(coluna) == "USUARIO" ? QStringList{"4", "1", "2"} : QStringList{};
            EXPECT_EQ(l, esperadas) << coluna << " " << p.toStdString();
        }
    }
}

TEST_F(ConAcesso, ShowsTheLogAndSearchesThePeriod)
{
    TFrmConAcesso f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Consulta Acessos");
    f.show();
    DataSet* ds = f.dataSet();
    EXPECT_EQ(ds->recordCount(), 5);
    auto* ini = f.findChild<QDateEdit*>("DtaIni");
    auto* fim = f.findChild<QDateEdit*>("DtaFim");
    EXPECT_EQ(ini->date(), QDate(2026, 3, 1));
    EXPECT_EQ(fim->date(), QDate(2026, 3, 20));
    auto* grid = f.findChild<DataGrid*>("dgConsulta");
    EXPECT_EQ(grid->gridModel()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), "Usuário");
    EXPECT_EQ(grid->gridModel()->data(grid->gridModel()->index(0, 0), Qt::DisplayRole).toString(), "000000001");
    // the 20-character key is kept whole
    EXPECT_TRUE(coluna(ds, "COD_CAD_TABELA").contains("ABCDEFGHIJKLMNOPQRST"));

    f.btPesquisaClick(); // the period, ordered by time then date
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "ANA", "teodoro", "TESTE"}));

    // an inverted period warns and keeps the list
    ini->setDate(QDate(2026, 3, 4));
    fim->setDate(QDate(2026, 3, 3));
    f.btPesquisaClick();
    EXPECT_EQ(dlg::lastMessage().text, "Data Inicial > Data Final ! ! ! !");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(ds->recordCount(), 4);
}

TEST_F(ConAcesso, TitleChoosesTheSearchColumn)
{
    TFrmConAcesso f(nullptr);
    f.show();
    DataSet* ds = f.dataSet();
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    auto* grid = f.findChild<DataGrid*>("dgConsulta");

    // typing before a column is chosen does nothing
    ed->setText("te");
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());

    grid->clickTitle(7); // "Usuário": the whole period, by time then date
    EXPECT_EQ(ColunaPesquisaLog(), "USUARIO");
    EXPECT_EQ(f.findChild<QLabel*>("Pesquisa")->text(), "USUARIO");
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "ANA", "teodoro", "TESTE"}));

    ed->clear();
    ed->setText("t");
    ed->setText("te"); // begins with TE in any case, ordered by user name
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "TESTE", "teodoro"}));
    ed->clear(); // an empty text leaves the list
    EXPECT_EQ(ds->recordCount(), 3);

    grid->clickTitle(4); // "Terminal": compared as text, 1 finds 10 as well
    ed->setText("1");
    EXPECT_EQ(coluna(ds, "TERMINAL"), (QStringList{"1", "1", "10"}));

    grid->clickTitle(0); // "Código" cannot be searched: typing does nothing
    ed->setText("0");
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}

TEST_F(ConAcesso, SearchColumnSurvivesReopening)
{
    {
        TFrmConAcesso f(nullptr);
        f.show();
        f.findChild<DataGrid*>("dgConsulta")->clickTitle(1); // "Operação"
    }
    TFrmConAcesso g(nullptr);
    g.show();
    EXPECT_EQ(g.findChild<QLabel*>("Pesquisa")->text(), "OPCAO");
    g.findChild<QLineEdit*>("EdPesquisa")->setText("inc");
    EXPECT_EQ(coluna(g.dataSet(), "OPCAO"), (QStringList{"INC"}));
}

TEST_F(ConAcesso, F8OnTheMainWindowOpensTheViewer)
{
    QFile ini(dir.file("Banco.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nTERMINAL=01\r\n").arg(Conexao().database()).toUtf8());
    ini.close();
    qputenv("ORDEMSERVICO_INI", ini.fileName().toUtf8());
    RegistraFormsApp();
    TFrmPrincipal::setLogin(nullptr); // the first-run manager, without the login form
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    EXPECT_TRUE(w.item("Configurao1")->isVisible());
    int linhas = -1;
    dlg::queueModal([&linhas](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Consulta Acessos");
        linhas = static_cast<TFrmConAcesso*>(d)->dataSet()->recordCount();
    });
    QShortcutEvent atalho(QKeySequence(Qt::Key_F8), 0);
    QApplication::sendEvent(w.findChild<QShortcut*>("AtalhoF8"), &atalho);
    EXPECT_EQ(linhas, 5);
    qunsetenv("ORDEMSERVICO_INI");
    w.Sair();
}
