/*
 * Drives the register and payment-form registry screens as a user would: each test builds a form,
 * clicks its buttons, types into its edits, then checks the messages shown, the focused widget,
 * the stored rows and the audit log. Message boxes are scripted, so a confirmation is answered
 * with dlg::queueAnswer before the click that asks it. BtnSalvarClick returns whether the row was
 * stored. A refused save leaves the form in its insert or edit mode with the typed values in
 * place. A proposed number is taken again when saving, so a number used meanwhile elsewhere moves
 * the new row to the next free one.
 */
#include "cadastroteste.h"
#include "cadcaixa.h"
#include "datagrid.h"
#include "fpagto.h"

// The template database holds register 01 of terminal 1 and the payment
// forms 1 to 5.

TEST_F(CadastroTeste, CaixaNewRegisterOnePerTerminal)
{
    TFrmCadCaixa f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    EXPECT_EQ(texto(&f, "EdCaixa"), "02"); // highest number + 1
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCaixa"));

    escreve(&f, "EdTerminal", "1");
    // Terminal 1 already belongs to register 01, so this save is refused even though number 02 is
    // free.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(mensagens(), QStringList{"Terminal já Cadastrado"});
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdTerminal"));
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);

    escreve(&f, "EdCaixa", "1");
    escreve(&f, "EdTerminal", "2");
    // Now the terminal is free but register number 1 is taken: the refusal names the register and
    // focuses its edit.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Caixa já Cadastrado");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCaixa"));

    escreve(&f, "EdCaixa", "2");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(conta("SELECT TERMINAL FROM CAIXA WHERE CAIXA = 2"), 2);
    EXPECT_EQ(log(), QStringList{"INC Caixa 02"});
    EXPECT_TRUE(comp<DataGrid>(&f, "DgCaixa")->isEnabled());
}

TEST_F(CadastroTeste, CaixaAlterationIsCheckedAgainstOtherRegisters)
{
    execSql(Conexao(), "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (2, 2, 'F')");
    TFrmCadCaixa f(nullptr);
    mostra(&f);
    f.dados()->last();
    clica(&f, "BtnAlterar");
    // Tag equals 2, the register on the last row, which is the one being altered.
    EXPECT_EQ(f.Tag(), 2);
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdTerminal"));
    escreve(&f, "EdTerminal", "1");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(mensagens(), QStringList{"Terminal já Cadastrado"});
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);

    escreve(&f, "EdTerminal", "2"); // its own terminal is no duplicate
    EXPECT_TRUE(f.BtnSalvarClick());
    clica(&f, "BtnAlterar");
    escreve(&f, "EdTerminal", "9");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(conta("SELECT TERMINAL FROM CAIXA WHERE CAIXA = 2"), 9);
    // Both saves of register 2 log an alteration, including the one that kept its terminal
    // unchanged.
    EXPECT_EQ(log(), (QStringList{"ALT Caixa 02", "ALT Caixa 02"}));
}

TEST_F(CadastroTeste, CaixaProposedNumberIsTakenAgainWhenSaving)
{
    TFrmCadCaixa f(nullptr);
    clica(&f, "BtnIncluir");
    ASSERT_EQ(texto(&f, "EdCaixa"), "02");
    // another terminal saves register 2 in the meantime
    execSql(Conexao(), "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (2, 5, 'F')");
    escreve(&f, "EdTerminal", "3");
    EXPECT_TRUE(f.BtnSalvarClick());
    // Register 2 was stored between the proposal and the save, so the save takes the next number,
    // 03, and shows it in the edit.
    EXPECT_EQ(texto(&f, "EdCaixa"), "03");
    EXPECT_EQ(conta("SELECT TERMINAL FROM CAIXA WHERE CAIXA = 3"), 3);
    EXPECT_EQ(log(), QStringList{"INC Caixa 03"});
}

TEST_F(CadastroTeste, CaixaDeleteAndNoSearch)
{
    TFrmCadCaixa f(nullptr);
    clica(&f, "BtnPesquisa");
    // The search button of the register form opens no modal dialog and writes no log row.
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_TRUE(log().isEmpty());

    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir o Caixa n° 01 ?");
    EXPECT_EQ(dlg::lastMessage().flags, 52 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    // The confirmation was answered yes, so the only register, 01, is gone and its deletion is
    // logged.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CAIXA"), 0);
    EXPECT_EQ(log(), QStringList{"EXC Caixa 01"});
}

TEST_F(CadastroTeste, PagtoSaveDuplicateAndDelete)
{
    TFrmFormaPagto f(nullptr);
    mostra(&f);
    auto* grade = comp<DataGrid>(&f, "DgPagto");
    // Column 2 of the grid is headed Tipo, and the first payment form of the template has no value
    // there.
    EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString(), "Tipo");
    EXPECT_TRUE(grade->model()->index(0, 2).data().toString().isEmpty());

    clica(&f, "BtnIncluir");
    EXPECT_EQ(texto(&f, "edCodigo"), "006");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "edDescricao"));
    // The grid stays disabled while the new row is edited and is enabled again only after a
    // successful save.
    EXPECT_FALSE(grade->isEnabled());

    // a code the table already holds is refused by the database
    escreve(&f, "edCodigo", "2");
    escreve(&f, "edDescricao", "BOLETO");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Forma de Pagamento já cadastrado");
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);
    EXPECT_EQ(texto(&f, "edDescricao"), "BOLETO");
    EXPECT_EQ(queryValue(Conexao(), "SELECT DESCRICAO FROM FORMA_PAGTO WHERE CODIGO = 2").toString(), "CHEQUE");
    EXPECT_TRUE(log().isEmpty());

    escreve(&f, "edCodigo", "6");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(log(), QStringList{"INC Pagto 006"});
    EXPECT_TRUE(grade->isEnabled());

    ASSERT_TRUE(f.dados()->locate("CODIGO", 2));
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja excluir a Forma de Pagamento CHEQUE ?");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FORMA_PAGTO WHERE CODIGO = 2"), 0);
    EXPECT_EQ(log(), (QStringList{"INC Pagto 006", "EXC Pagto 002"}));
}

TEST_F(CadastroTeste, PagtoRequiredFieldsInOrder)
{
    TFrmFormaPagto f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    // The code is cleared first, then the description is left empty. The checks run code before
    // description, each attempt shows one message, and no row is stored.
    escreve(&f, "edCodigo", "");
    clica(&f, "BtnSalvar");
    escreve(&f, "edCodigo", "9");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(mensagens(), (QStringList{"Campo Código está vazio", "Campo Descrição está vazio"}));
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "edDescricao"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FORMA_PAGTO"), 5);
}

TEST_F(CadastroTeste, PagtoRefusedSaveKeepsItsProposedCode)
{
    execSql(Conexao(), "CREATE EXCEPTION E_RECUSA 'sem conexao com o servidor'");
    // Every insert into FORMA_PAGTO now raises E_RECUSA, whose text reaches the message box. The
    // form keeps code 006 and the typed description.
    execSql(Conexao(), "CREATE TRIGGER PAGTO_RECUSA FOR FORMA_PAGTO BEFORE INSERT AS BEGIN EXCEPTION E_RECUSA; END");
    TFrmFormaPagto f(nullptr);
    clica(&f, "BtnIncluir");
    escreve(&f, "edDescricao", "BOLETO");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_TRUE(dlg::lastMessage().text.contains("sem conexao com o servidor"));
    EXPECT_EQ(texto(&f, "edCodigo"), "006");
    EXPECT_EQ(texto(&f, "edDescricao"), "BOLETO");
    EXPECT_TRUE(log().isEmpty());

    execSql(Conexao(), "DROP TRIGGER PAGTO_RECUSA");
    execSql(Conexao(), "INSERT INTO FORMA_PAGTO (CODIGO, DESCRICAO) VALUES (6, 'VALE')"); // another terminal
    // Code 6 was taken meanwhile, so the retried save takes the code again and stores BOLETO under
    // 007.
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(texto(&f, "edCodigo"), "007");
    EXPECT_EQ(queryValue(Conexao(), "SELECT DESCRICAO FROM FORMA_PAGTO WHERE CODIGO = 7").toString(), "BOLETO");
    EXPECT_EQ(log(), QStringList{"INC Pagto 007"});
}
