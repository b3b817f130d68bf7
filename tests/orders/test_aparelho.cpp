/*
 * Drives the device-type register form the way a user does, through its buttons and edits, and
 * checks it against the database and the user log. The first test includes a device, whose code
 * comes from a generator, and refuses a code already in the table. It then deletes a device after
 * a yes to the confirmation. The second test checks the 25-character limit on the description,
 * both when saving and when typing. The third opens the same form from the main menu.
 */
#include "aparelho.h"
#include "cadastroteste.h"
#include "menuteste.h"
#include "datagrid.h"
#include "formsordens.h"
#include "principal.h"

#include <QAction>
#include <QFile>
#include <QTest>

TEST_F(CadastroTeste, AparelhoSaveDuplicateAndDelete)
{
    TFrmAparelho f(nullptr);
    mostra(&f);
    EXPECT_EQ(f.windowTitle(), "Cadastro de Aparelhos");
    auto* grade = comp<DataGrid>(&f, "DgAparelho");

    clica(&f, "BtnIncluir");
    EXPECT_EQ(texto(&f, "edCodigo"), "000001"); // generator APARELHO_CONT
    EXPECT_TRUE(edit(&f, "edCodigo")->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "edDescricao"));
    EXPECT_FALSE(grade->isEnabled());
    clica(&f, "BtnSalvar");
    EXPECT_EQ(mensagens(), QStringList{"Campo Descrição está vazio"});
    // Typed in lower case; the saved row holds it in upper case.
    QTest::keyClicks(edit(&f, "edDescricao"), "televisor");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(queryValue(Conexao(), "SELECT DESCRICAO FROM APARELHO WHERE CODIGO = 1").toString(), "TELEVISOR");
    EXPECT_EQ(texto(&f, "edCodigo"), "000001"); // the list is read again on the saved device
    EXPECT_TRUE(grade->isEnabled());

    // two devices may share a description; a taken code is refused
    execSql(Conexao(), "INSERT INTO APARELHO (CODIGO, DESCRICAO) VALUES (2, 'TELEVISOR')");
    clica(&f, "BtnIncluir");
    // The generator still hands out 2 because the row above was written without it.
    ASSERT_EQ(texto(&f, "edCodigo"), "000002");
    escreve(&f, "edDescricao", "TELEVISOR");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Aparelho já cadastrado");
    // After the refusal the form stays in edit mode with its row still being inserted, so the user
    // can change it or cancel.
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);
    clica(&f, "BtnCancelar");
    clica(&f, "BtnIncluir");
    // Code 2 is not handed out again after the refusal and the cancel.
    EXPECT_EQ(texto(&f, "edCodigo"), "000003");
    escreve(&f, "edDescricao", "TELEVISOR");
    EXPECT_TRUE(f.BtnSalvarClick());
    // The refused save wrote no log row.
    EXPECT_EQ(log(), (QStringList{"INC Aparelho 000001", "INC Aparelho 000003"}));

    // deleting a device type leaves the orders that carry its description
    execSql(Conexao(), "INSERT INTO ORDEM (ORDEM, APARELHO) VALUES (1, 'TELEVISOR')");
    // Makes device 1 the current row, so the delete acts on it.
    ASSERT_TRUE(f.dados()->locate("CODIGO", 1));
    // The queued yes answers the confirmation below.
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir o aparelho TELEVISOR ?");
    EXPECT_EQ(dlg::lastMessage().flags, 52 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(conta("SELECT COUNT(*) FROM APARELHO WHERE CODIGO = 1"), 0);
    // The order keeps the description as text, so deleting the device type leaves the order
    // untouched.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ORDEM WHERE APARELHO = 'TELEVISOR'"), 1);
    EXPECT_EQ(log().last(), "EXC Aparelho 000001");
}

TEST_F(CadastroTeste, AparelhoDescriptionFitsTheOrder)
{
    // a description stored before, longer than an order can hold
    execSql(Conexao(), "INSERT INTO APARELHO (CODIGO, DESCRICAO) VALUES (1, 'MICROCOMPUTADOR PORTATIL 15P')");
    TFrmAparelho f(nullptr);
    // The limit is not applied when a stored row is shown.
    EXPECT_EQ(texto(&f, "edDescricao"), "MICROCOMPUTADOR PORTATIL 15P"); // shown whole
    clica(&f, "BtnAlterar");
    // Saving the unchanged long text is refused, and nothing is logged.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "A Descrição do Aparelho pode ter no máximo 25 caracteres");
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_TRUE(log().isEmpty());

    // typing stops at 25 characters
    edit(&f, "edDescricao")->clear();
    QTest::keyClicks(edit(&f, "edDescricao"), "MICROCOMPUTADOR PORTATIL 15P");
    // The 25 characters are "MICROCOMPUTADOR" (15), a blank, "PORTATIL" (8) and the blank after
    // it.
    EXPECT_EQ(texto(&f, "edDescricao"), "MICROCOMPUTADOR PORTATIL ");
    EXPECT_TRUE(f.BtnSalvarClick());
    // stored without the blank after it, as every name is
    EXPECT_EQ(queryValue(Conexao(), "SELECT DESCRICAO FROM APARELHO WHERE CODIGO = 1").toString(),
              "MICROCOMPUTADOR PORTATIL");
    EXPECT_EQ(log(), QStringList{"ALT Aparelho 000001"});
}

TEST_F(CadastroTeste, AparelhoOpensFromTheMainMenu)
{
    // Closed before the main window is built on the same database file.
    Conexao().close();
    RegistraFormsOrdens();
    JanelaDeTeste j(dir, path);
    EXPECT_EQ(j.abre("Aparelho1").titulo, "Cadastro de Aparelhos");
}
