/*
 * Exercises the technician register TFrmTecnico and its search dialog through the CadastroTeste
 * fixture. A new entry takes a code reserved per terminal in COD_RES_TERMINAL; the reservation is
 * released only when a row is saved, and a cancelled entry keeps it for the next entry on that
 * terminal. Saves report success through BtnSalvarClick's return value, and a refusal from the
 * form or from the database leaves the form in editing mode with the typed text kept. Each save,
 * deletion and search is checked against the user log. Navigation reads one row per step, so rows
 * written elsewhere are reached by the next step.
 */
#include "cadastroteste.h"
#include "datagrid.h"
#include "codigorede.h"
#include "pesqtecnico.h"
#include "tecnico.h"

#include <QTest>

namespace {
// Counts a terminal's reservations under the table filter these tests use for technicians.
int reservas(int terminal)
{
    return CadastroTeste::conta("SELECT COUNT(*) FROM COD_RES_TERMINAL WHERE TERMINAL = :T AND TABELA = 3",
                                {{"T", terminal}});
}
} // namespace

TEST_F(CadastroTeste, TecnicoSavesWithItsReservedCodeAndReleasesIt)
{
    TFrmTecnico f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    // The first Incluir reserves code 1 for terminal 1.
    EXPECT_EQ(texto(&f, "EdCodigo"), "1");
    EXPECT_EQ(reservas(1), 1);

    clica(&f, "BtnSalvar");
    EXPECT_EQ(mensagens(), QStringList{"Campo Nome Técnico está vazio"});
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdTecnico"));
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);

    QTest::keyClicks(edit(&f, "EdTecnico"), "joao");
    // Typed text is shown uppercased.
    EXPECT_EQ(texto(&f, "EdTecnico"), "JOAO");
    // Returns true when the row is saved; a refused save returns false and stays in Edicao.
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(f.modo(), ModoCadastro::Navegacao);
    EXPECT_EQ(queryValue(Conexao(), "SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = 1").toString(), "JOAO");
    EXPECT_EQ(reservas(1), 0); // the next inclusion reserves a new code
    EXPECT_EQ(log(), QStringList{"INC Tecnico 1"});

    clica(&f, "BtnAlterar");
    escreve(&f, "EdTecnico", "JOAO PAULO");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(queryValue(Conexao(), "SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = 1").toString(), "JOAO PAULO");
    EXPECT_EQ(log(), (QStringList{"INC Tecnico 1", "ALT Tecnico 1"}));

    clica(&f, "BtnIncluir");
    EXPECT_EQ(texto(&f, "EdCodigo"), "2");
}

TEST_F(CadastroTeste, TecnicoRefusedSaveKeepsTheRowAndWritesNothing)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'ANTIGO')");
    TFrmTecnico f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    // The row inserted directly with code 1 makes the reserved code collide.
    ASSERT_EQ(texto(&f, "EdCodigo"), "1"); // the reservation collides with a row saved outside it
    escreve(&f, "EdTecnico", "JOAO");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Técnico já cadastrado");
    EXPECT_EQ(dlg::lastMessage().caption, kTituloSalvar);
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);
    EXPECT_EQ(texto(&f, "EdTecnico"), "JOAO");
    EXPECT_EQ(texto(&f, "EdCodigo"), "1");
    // Two records: the existing row plus the pending inserted one.
    EXPECT_EQ(f.dados()->recordCount(), 2);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(reservas(1), 1); // released only with a saved row

    // the user corrects the code and saves again
    escreve(&f, "EdCodigo", "7");
    // A code typed by hand saves, and the terminal's reservation is still released.
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TECNICO"), 2);
    EXPECT_EQ(log(), QStringList{"INC Tecnico 7"});
    EXPECT_EQ(reservas(1), 0);
}

TEST_F(CadastroTeste, TecnicoDatabaseRefusalShowsTheDatabaseText)
{
    execSql(Conexao(), "CREATE EXCEPTION E_RECUSA 'recusado pelo banco'");
    // The trigger raises the database exception on any update of TECNICO, so only Alterar is
    // refused.
    execSql(Conexao(), "CREATE TRIGGER TECNICO_RECUSA FOR TECNICO BEFORE UPDATE AS BEGIN EXCEPTION E_RECUSA; END");
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (4, 'ANA')");
    TFrmTecnico f(nullptr);
    // The form is not shown, and Alterar still edits the first row, code 4.
    clica(&f, "BtnAlterar");
    escreve(&f, "EdTecnico", "ANA MARIA");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_TRUE(dlg::lastMessage().text.contains("recusado pelo banco")) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_EQ(f.dados()->state(), DataSet::Edit);
    EXPECT_EQ(texto(&f, "EdTecnico"), "ANA MARIA");
    EXPECT_TRUE(log().isEmpty());
    clica(&f, "BtnCancelar");
    // Cancel restores the stored name and leaves no pending changes.
    EXPECT_EQ(texto(&f, "EdTecnico"), "ANA");
    EXPECT_FALSE(f.dados()->hasPendingChanges());
}

TEST_F(CadastroTeste, TecnicoDeleteAsksAndLogsTheDeletedKey)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'ANA')");
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (2, 'BIA')");
    TFrmTecnico f(nullptr);
    ASSERT_EQ(texto(&f, "EdCodigo"), "1");

    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir o Técnico ANA ?");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
    EXPECT_EQ(dlg::lastMessage().flags, 52 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(Resposta, dlg::IDNO);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TECNICO"), 2);
    EXPECT_TRUE(log().isEmpty());

    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TECNICO WHERE CODTECNICO = 1"), 0);
    EXPECT_EQ(texto(&f, "EdCodigo"), "2"); // the row shown after the deletion
    EXPECT_EQ(log(), QStringList{"EXC Tecnico 1"});
    EXPECT_EQ(Operacao, "EXC");
}

TEST_F(CadastroTeste, TecnicoTwoTerminalsReserveDifferentCodes)
{
    TFrmTecnico a(nullptr);
    TFrmTecnico b(nullptr);
    // The reservation uses the Terminal global at the time of each click, so it is set before each
    // form acts.
    Terminal = "01";
    clica(&a, "BtnIncluir");
    Terminal = "02";
    clica(&b, "BtnIncluir");
    EXPECT_EQ(texto(&a, "EdCodigo"), "1");
    EXPECT_EQ(texto(&b, "EdCodigo"), "2");

    // another workstation on its own connection takes the next one
    Connection outra;
    outra.open(path);
    // A second connection reserves code 3, past both terminals' codes.
    EXPECT_EQ(CodigoRede(outra, 3, kTabelaTecnico), 3);

    // a cancelled entry keeps its code for the next one on the same terminal
    Terminal = "01";
    clica(&a, "BtnCancelar");
    clica(&a, "BtnIncluir");
    EXPECT_EQ(texto(&a, "EdCodigo"), "1");
    escreve(&a, "EdTecnico", "ANA");
    EXPECT_TRUE(a.BtnSalvarClick());
    Terminal = "02";
    escreve(&b, "EdTecnico", "BIA");
    EXPECT_TRUE(b.BtnSalvarClick());

    EXPECT_EQ(conta("SELECT COUNT(*) FROM TECNICO"), 2);
    // The two saves release terminal 01's and 02's reservations, leaving only the one made on the
    // other connection.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COD_RES_TERMINAL WHERE TABELA = 3"), 1); // only the other workstation's
    EXPECT_EQ(log(), (QStringList{"INC Tecnico 1", "INC Tecnico 2"}));
}

TEST_F(CadastroTeste, TecnicoSearchHandsTheCodeBack)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'CARLOS')");
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (2, 'BIA')");
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (3, 'BRUNO')");
    TFrmTecnico f(nullptr);
    dlg::queueModal([](QDialog* d) {
        auto* busca = qobject_cast<TFrmPesqTecnico*>(d);
        ASSERT_TRUE(busca);
        EXPECT_EQ(d->windowTitle(), "Pesquisa Técnico");
        // Typing "br" moves the search to BRUNO, code 3.
        QTest::keyClicks(edit(d, "EdPesquisa"), "br");
        EXPECT_EQ(busca->dados()->field("TECNICO").asString(), "BRUNO");
        QTest::keyClick(edit(d, "EdPesquisa"), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    });
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(texto(&f, "EdCodigo"), "3");
    // Parametro is emptied once the form has located the code.
    EXPECT_TRUE(Parametro.isEmpty());
    EXPECT_EQ(log(), QStringList{"PESQ Tecnico 3"});

    // leaving with Sair locates nothing
    dlg::queueModal([](QDialog* d) { clica(d, "BtnSair"); });
    // Leaving the search with Sair keeps the current row, code 3.
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(texto(&f, "EdCodigo"), "3");
}

TEST_F(CadastroTeste, PesqTecnicoOrdersOnlyByItsColumns)
{
    EXPECT_EQ(SqlPesqTecnico(), "Select CodTecnico as Codigo, NomTecnico as Tecnico from Tecnico");
    EXPECT_EQ(SqlPesqTecnico("Tecnico"), "Select CodTecnico as Codigo, NomTecnico as Tecnico from Tecnico Order by TECNICO");
    // Only a known column name adds an Order by, written in upper case; any other text falls back
    // to the unordered query.
    EXPECT_EQ(SqlPesqTecnico("TECNICO; DELETE FROM TECNICO"),
              "Select CodTecnico as Codigo, NomTecnico as Tecnico from Tecnico");

    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'CARLOS')");
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (2, 'ANA')");
    TFrmPesqTecnico busca(nullptr);
    EXPECT_EQ(busca.ordem(), "Tecnico");
    // Clicking the name column's title orders by TECNICO, so ANA comes first; Ok hands back its
    // code, "2".
    comp<DataGrid>(&busca, "DgTecnico")->clickTitle(1);
    EXPECT_EQ(busca.dados()->commandText(), SqlPesqTecnico("TECNICO"));
    EXPECT_EQ(busca.dados()->field("TECNICO").asString(), "ANA");
    clica(&busca, "BtnOk");
    EXPECT_EQ(Parametro, "2");
}

TEST_F(CadastroTeste, TecnicoFormReadsOneRowPerStep)
{
    // Codes 10 to 300 in steps of 10, named "TEC" followed by code / 10.
    for (int i = 1; i <= 30; ++i)
        execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)",
                {{"C", i * 10}, {"N", QString("TEC %1").arg(i)}});
    TFrmTecnico f(nullptr);
    EXPECT_EQ(texto(&f, "EdCodigo"), "10");
    EXPECT_EQ(f.dados()->recordCount(), 1); // not the whole table
    const struct {
        const char* botao;
        const char* codigo;
    } passos[] = {{"SbUltimo", "300"}, {"SbAnterior", "290"}, {"SbProximo", "300"}, {"SbProximo", "300"},
                  {"SbPrimeiro", "10"},  {"SbAnterior", "10"},  {"SbProximo", "20"}};
    for (const auto& p : passos) {
        clica(&f, p.botao);
        EXPECT_EQ(texto(&f, "EdCodigo"), p.codigo) << p.botao;
        EXPECT_EQ(texto(&f, "EdTecnico"), QString("TEC %1").arg(QString(p.codigo).toInt() / 10));
    }
    // a technician saved elsewhere is reached by the next step
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (25, 'NOVO')");
    // Code 25 is inserted after the form reached 20, and the next step finds it because each step
    // queries the table again.
    clica(&f, "SbProximo");
    EXPECT_EQ(texto(&f, "EdCodigo"), "25");
    EXPECT_EQ(f.dados()->recordCount(), 1);
}
