/*
 * Drives the order-closing form TFrmFechaOS through its widgets with simulated keys and clicks,
 * and checks both what the form shows and what it writes to ORDEM, ORDEMDET and MOV_CAIXA. The
 * FechaOS fixture seeds three products and order 7 with a budget of 15. It also replaces the
 * product search and item removal forms with bare dialogs. The form moves through the states
 * Entrada, MaoDeObra, Item, Desconto and Pagamento, with Consulta for a concluded order, and each
 * test asserts the state after each step. Message boxes and modal dialogs are scripted through
 * dlg: answers and modal callbacks are queued before the action that shows them, and resetScript
 * clears the record of shown messages between checks. The last test opens the form from the main
 * window's menu.
 */
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "fechaos.h"
#include "formregistry.h"
#include "formsordens.h"
#include "ordem.h"
#include "menuteste.h"
#include "ordemteste.h"
#include "principal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Estado = TFrmFechaOS::Estado;

// Collects the text of every message shown since the last dlg::resetScript, in order, so a test
// compares the whole sequence at once; an empty list means no message was shown.
QStringList textos()
{
    QStringList t;
    for (const auto& m : dlg::shownMessages())
        t << m.text;
    return t;
}

// Fixture that sets the globals Terminal, TipoUsuario and NumOrdem before each test; NumOrdem goes
// back to 0 in TearDown because the removal dialog reads the order from it.
struct FechaOS : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        Terminal = QStringLiteral("01"); // terminal 1 has register 1
        // USUARIO is the user type held to a 10 % discount; DiscountLimitsOnEnterAndOnSalvar
        // switches to GERENTE midway.
        TipoUsuario = QStringLiteral("USUARIO");
        NumOrdem = 0;
        // the product search and the item removal dialog are other forms:
        // plain dialogs here, driven by what each test queues
        RegistraFormsOrdens();
        // Each factory returns a QDialog parented to the form, so what the real form would do is
        // played by the callback a test queues with dlg::queueModal, for example setting
        // Parametro.
        RegistraForm("TFrmPesqProduto", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmAltExcSai", [](QWidget* o) { return new QDialog(o); });
        // Prices are given in cents and stock in thousandths: PARAFUSO costs 2,50 with 5,000 in
        // stock, and BRINDE has price 0, so its unit value must be typed on the form.
        produto("12", "PARAFUSO", 250, 5000);
        produto("120", "TELA", 45000, 2000);
        produto("77", "BRINDE", 0, 1000);
        ordem(7);
        // VALOR_ORCA is what the form proposes as the labour value, shown as "15" in EdValorUni.
        sql("update ORDEM set VALOR_ORCA = 15 where ORDEM = 7");
    }
    void TearDown() override
    {
        // Registers the order forms again so the bare dialogs from SetUp do not reach the next
        // test.
        RegistraFormsOrdens();
        NumOrdem = 0;
        OrdemTeste::TearDown();
    }
    static void produto(const QString& codigo, const QString& descricao, qint64 preco, qint64 estoqueMilesimos)
    {
        // The price goes in through Decimal::fromCents and the stock as a Decimal with 3 decimals,
        // so 5000 is stored as 5,000 units.
        sql("insert into PRODUTO (CODIGO, COD_PROD, DESCRICAO, PRECO, QUANTIDADE) values (:C, 1, :D, :P, :Q)",
            {{"C", codigo},
             {"D", descricao},
             {"P", QVariant::fromValue(Decimal::fromCents(preco))},
             {"Q", QVariant::fromValue(Decimal{estoqueMilesimos, 3})}});
    }
    // Returns -1 for NULL, so a missing value is not mistaken for zero; a VALORTOT of 1.210,00
    // reads as 121000.
    static qint64 centavos(const QString& s)
    {
        const QVariant v = valor(s);
        return v.isNull() ? -1 : v.value<Decimal>().cents();
    }
    // Counts every MOV_CAIXA row; a closing confirmed with Ok writes one.
    static int recibos() { return valor("select count(*) from MOV_CAIXA").toInt(); }

    static QLineEdit* ed(QWidget* f, const char* nome) { return ui<QLineEdit>(f, nome); }
    // Selecting all first makes the typed text replace the field's content. An empty text sends
    // Backspace over the selection to clear the field. The field must be enabled, because keys
    // sent to a disabled field are ignored and a check on it would pass without anything typed.
    static void digita(QWidget* f, const char* nome, const QString& texto)
    {
        QLineEdit* e = ed(f, nome);
        ASSERT_TRUE(e->isEnabled()) << nome << " is disabled";
        e->selectAll();
        if (texto.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, texto);
    }
    static void enter(QWidget* f, const char* nome) { QTest::keyClick(ed(f, nome), Qt::Key_Return); }
    static void clica(QWidget* f, const char* nome)
    {
        // QAbstractButton::click does nothing on a disabled button, so the assertion turns a
        // silent no-op into a failure.
        auto* b = ui<QAbstractButton>(f, nome);
        ASSERT_TRUE(b->isEnabled()) << nome << " is disabled";
        b->click();
    }
    static bool ativo(QWidget* f, const char* nome) { return ui<QWidget>(f, nome)->isEnabled(); }

    // Calls up order `n` and prices its labour at what is proposed.
    static void consultaComMaoDeObra(TFrmFechaOS& f, int n)
    {
        // ASSERT inside this helper returns only from the helper; the test goes on but is marked
        // failed. The order must have no labour line yet: with one, Enter on EdOrdem goes straight
        // to Item, as LeavingBeforeOkWritesNothing shows.
        digita(&f, "EdOrdem", QString::number(n));
        enter(&f, "EdOrdem");
        ASSERT_EQ(f.estado(), Estado::MaoDeObra);
        enter(&f, "EdValorUni");
        ASSERT_EQ(f.estado(), Estado::Item);
    }
    static void adiciona(TFrmFechaOS& f, const char* codigo, const char* quantidade)
    {
        // A product with its own price is saved on Enter in EdQuantidade; one priced 0 also needs
        // Enter in EdValorUni, which this helper does not send.
        digita(&f, "EdProduto", codigo);
        enter(&f, "EdProduto");
        digita(&f, "EdQuantidade", quantidade);
        enter(&f, "EdQuantidade");
    }
};

TEST_F(FechaOS, CompleteClosingWritesOneReceipt)
{
    TFrmFechaOS f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Fechamento Ordem de Serviço");
    EXPECT_EQ(f.textoStatus(), "Consulta Ordem (F2)");
    EXPECT_FALSE(ui<QGroupBox>(&f, "plForma")->isVisible());
    EXPECT_FALSE(ativo(&f, "BtnImprimir"));
    auto* cb = ui<QComboBox>(&f, "cbForma");
    // The five payment forms are sorted, and none is selected until the payment panel is used.
    ASSERT_EQ(cb->count(), 5);
    EXPECT_EQ(cb->itemText(0), "CARTAO CREDITO"); // sorted
    EXPECT_EQ(cb->currentIndex(), -1);

    // the order has no labour line: one is proposed at its budget
    digita(&f, "EdOrdem", "7");
    enter(&f, "EdOrdem");
    EXPECT_EQ(f.estado(), Estado::MaoDeObra);
    EXPECT_EQ(ed(&f, "EdNomCli")->text(), "MARIA SILVA");
    EXPECT_EQ(ed(&f, "EdTel2")->text(), "(11)2222-2222");
    EXPECT_EQ(ed(&f, "EdProduto")->text(), "99999999");
    EXPECT_EQ(ed(&f, "EdDescricao")->text(), "Mão de Obra");
    // The proposal comes from the budget set in SetUp; while the labour is priced the code, the
    // order number and Sair are locked.
    EXPECT_EQ(ed(&f, "EdValorUni")->text(), "15");
    EXPECT_FALSE(ativo(&f, "EdProduto"));
    EXPECT_FALSE(ativo(&f, "EdOrdem"));
    EXPECT_FALSE(ativo(&f, "BtnSair"));
    // Amounts use a dot for thousands and a comma for decimals: 1.200,00 is stored as 120000
    // cents.
    digita(&f, "EdValorUni", "1.200,00");
    enter(&f, "EdValorUni");
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_EQ(f.textoStatus(), "Consulta Produtos (F3)");
    EXPECT_EQ(ed(&f, "EdMaoObra")->text(), "1.200,00");
    // The order total is written as soon as the labour line is accepted, not only when the order
    // is closed.
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 120000);

    // a part: price taken from the product
    adiciona(f, "12", "4");
    EXPECT_EQ(textos(), QStringList{});
    // 4 screws at 2,50 give 10,00 of products, and 1.200,00 + 10,00 gives 1.210,00; the grid holds
    // the labour line and this one.
    EXPECT_EQ(ed(&f, "EdTotProd")->text(), "10,00");
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "1.210,00");
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 121000);
    EXPECT_EQ(ui<DataGrid>(&f, "DgProduto")->dataSet()->recordCount(), 2);

    // an empty code ends the items: the discount, 10 % exactly for a user
    enter(&f, "EdProduto");
    EXPECT_EQ(f.estado(), Estado::Desconto);
    EXPECT_EQ(ed(&f, "EdDescPer")->text(), "0");
    // The fields update while typing: 10 % of 1.210,00 is 121,00, leaving 1.089,00.
    digita(&f, "EdDescPer", "10");
    EXPECT_EQ(ed(&f, "EdDescValor")->text(), "121,00");
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "1.089,00");
    enter(&f, "EdDescPer");
    EXPECT_EQ(textos(), QStringList{});

    dlg::queueAnswer(dlg::IDYES); // close the order
    clica(&f, "BtnSalvar");
    EXPECT_EQ(textos(), QStringList{"Deseja Fechar Ordem de Serviço ?"});
    EXPECT_EQ(dlg::lastMessage().caption, "Mensagem de Confirmação");
    // The flags are compared as a bare number, as the message call receives them.
    EXPECT_EQ(dlg::lastMessage().flags, 36);
    // Yes only opens the payment panel; the order and the receipt are written on Ok.
    EXPECT_EQ(f.estado(), Estado::Pagamento);
    EXPECT_TRUE(ui<QGroupBox>(&f, "plForma")->isVisible());
    // nothing is written before Ok
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");
    EXPECT_EQ(recibos(), 0);

    cb->setCurrentIndex(cb->findText("DINHEIRO"));
    clica(&f, "BtnOk");
    EXPECT_FALSE(ui<QGroupBox>(&f, "plForma")->isVisible());
    EXPECT_EQ(f.estado(), Estado::Entrada);
    // VALORTOT keeps the gross 1.210,00 and the discount is stored apart, as 10 in DESCPER and
    // 121,00 in VALORDESC; the receipt takes the net 1.089,00.
    Query o(Conexao(), "select * from ORDEM where ORDEM = 7");
    o.exec();
    EXPECT_EQ(o.value("CONCLUIDO").toString(), "SIM");
    EXPECT_EQ(o.value("DATASOLUCAO").toDate(), hoje());
    EXPECT_EQ(o.value("VALORTOT").value<Decimal>().cents(), 121000);
    EXPECT_EQ(o.value("DESCPER").value<Decimal>().cents(), 1000);
    EXPECT_EQ(o.value("VALORDESC").value<Decimal>().cents(), 12100);
    Query m(Conexao(), "select * from MOV_CAIXA");
    m.exec();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value("VALOR").value<Decimal>().cents(), 108900);
    EXPECT_EQ(m.value("FORMA").toString(), "DINHEIRO");
    // Register 1 comes from terminal 01, as noted in SetUp.
    EXPECT_EQ(m.value("CAIXA").toInt(), 1);
    EXPECT_EQ(m.value("TIPO").toString(), "R");
    EXPECT_EQ(m.value("HISTORICO").toString(), "REF. ORDEM DE SERVIÇO Nº 7");
    EXPECT_EQ(m.value("HORA").toTime(), QTime(10, 20, 30));

    // the concluded order is no longer called up by Enter
    dlg::resetScript();
    digita(&f, "EdOrdem", "7");
    enter(&f, "EdOrdem");
    EXPECT_EQ(textos(), QStringList{"Ordem já Fechada / Concluída !!!"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção !!! ");
    // The refusal writes no second receipt.
    EXPECT_EQ(recibos(), 1);
}

TEST_F(FechaOS, LeavingBeforeOkWritesNothing)
{
    // With a labour line already present, calling up the order skips MaoDeObra; 5 of its 100 is 5
    // %.
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, VALORTOTAL, QUANTIDADE) "
        "values (7, '99999999', 'Mão de Obra', 100, 100, 1)");
    sql("update ORDEM set VALORTOT = 100 where ORDEM = 7");
    {
        TFrmFechaOS f;
        f.show();
        digita(&f, "EdOrdem", "7");
        enter(&f, "EdOrdem");
        ASSERT_EQ(f.estado(), Estado::Item); // the labour line is there
        EXPECT_EQ(ed(&f, "EdMaoObra")->text(), "100,00");
        enter(&f, "EdProduto");
        digita(&f, "EdDescValor", "5");
        EXPECT_EQ(ed(&f, "EdDescPer")->text(), "5");
        dlg::queueAnswer(dlg::IDYES);
        clica(&f, "BtnSalvar");
        ASSERT_EQ(f.estado(), Estado::Pagamento);
        // Sair on the payment panel closes the form, and the block's end destroys it before the
        // database is read.
        clica(&f, "BtnSair");
    }
    Query o(Conexao(), "select * from ORDEM where ORDEM = 7");
    o.exec();
    EXPECT_EQ(o.value("CONCLUIDO").toString(), "NAO");
    EXPECT_TRUE(o.value("DATASOLUCAO").isNull());
    EXPECT_TRUE(o.value("VALORDESC").isNull());
    EXPECT_TRUE(o.value("DESCPER").isNull());
    EXPECT_EQ(recibos(), 0);

    // Cancelar on the payment panel abandons the closing the same way;
    // No to the closing keeps the order open with its discount saved
    TFrmFechaOS f;
    f.show();
    digita(&f, "EdOrdem", "7");
    enter(&f, "EdOrdem");
    enter(&f, "EdProduto");
    digita(&f, "EdDescValor", "5");
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnSalvar");
    // Cancelar on the payment panel goes back to Entrada without saving the discount either.
    clica(&f, "BtnCancelar");
    EXPECT_EQ(f.estado(), Estado::Entrada);
    EXPECT_EQ(recibos(), 0);
    EXPECT_TRUE(valor("select VALORDESC from ORDEM where ORDEM = 7").isNull());
    digita(&f, "EdOrdem", "7");
    enter(&f, "EdOrdem");
    enter(&f, "EdProduto");
    digita(&f, "EdDescValor", "5");
    // No to the closing saves the discount, 5 as both value and percentage, but leaves CONCLUIDO
    // as NAO and writes no receipt.
    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.estado(), Estado::Entrada);
    EXPECT_EQ(centavos("select VALORDESC from ORDEM where ORDEM = 7"), 500);
    EXPECT_EQ(centavos("select DESCPER from ORDEM where ORDEM = 7"), 500);
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");
    EXPECT_EQ(recibos(), 0);
}

TEST_F(FechaOS, DiscountLimitsOnEnterAndOnSalvar)
{
    TFrmFechaOS f;
    f.show();
    consultaComMaoDeObra(f, 7); // 15,00
    enter(&f, "EdProduto");
    // 1,51 of 15,00 is 10,07 %: a user needs the manager
    digita(&f, "EdDescValor", "1,51");
    EXPECT_EQ(ed(&f, "EdDescPer")->text(), "10,07");
    // The refusal clears both discount fields and puts the total back to 15,00.
    enter(&f, "EdDescValor");
    EXPECT_EQ(textos(), QStringList{"Desconto Superior a 10% somente com autorização do Gerente !!!"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(ed(&f, "EdDescPer")->text(), "");
    EXPECT_EQ(ed(&f, "EdDescValor")->text(), "");
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "15,00");

    // typing goes unchecked; Salvar settles and refuses again
    dlg::resetScript();
    // A value typed without Enter is not checked until Salvar, which refuses it and keeps the form
    // in Desconto.
    digita(&f, "EdDescPer", "10,01");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(textos(), QStringList{"Desconto Superior a 10% somente com autorização do Gerente !!!"});
    EXPECT_EQ(f.estado(), Estado::Desconto);

    // the manager may, up to the total and not beyond
    TipoUsuario = QStringLiteral("GERENTE");
    dlg::resetScript();
    // 15,01 is over the order's 15,00, refused even for the manager.
    digita(&f, "EdDescValor", "15,01");
    enter(&f, "EdDescValor");
    EXPECT_EQ(textos(), QStringList{"Desconto Superior ao Valor Total da Ordem !!!"});
    dlg::resetScript();
    // 20 % of 15,00 is 3,00, leaving 12,00.
    digita(&f, "EdDescPer", "20");
    enter(&f, "EdDescPer");
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "12,00");

    // Esc goes back to the items, keeping what was typed
    QTest::keyClick(ed(&f, "EdDescPer"), Qt::Key_Escape);
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_TRUE(f.isVisible());
    // Salvar is disabled while items are entered; Enter on an empty code returns to the discount
    // with both values kept.
    EXPECT_FALSE(ativo(&f, "BtnSalvar"));
    enter(&f, "EdProduto");
    EXPECT_EQ(ed(&f, "EdDescPer")->text(), "20");
    EXPECT_EQ(ed(&f, "EdDescValor")->text(), "3");
    EXPECT_EQ(recibos(), 0);
}

TEST_F(FechaOS, ProductLines)
{
    TFrmFechaOS f;
    f.show();
    consultaComMaoDeObra(f, 7);

    // whole codes only
    digita(&f, "EdProduto", "1");
    enter(&f, "EdProduto");
    EXPECT_EQ(textos(), QStringList{"Produto não Cadastrado"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    dlg::resetScript();
    digita(&f, "EdProduto", "12");
    enter(&f, "EdProduto");
    EXPECT_EQ(ed(&f, "EdDescricao")->text(), "PARAFUSO");
    // A product with a price shows it, as "2,5" here, and locks the unit value.
    EXPECT_EQ(ed(&f, "EdValorUni")->text(), "2,5");
    EXPECT_FALSE(ativo(&f, "EdValorUni"));

    // blank quantity; then a product with its own price saved from the
    // quantity makes no stock check: six screws with five in stock go in,
    // 15,00 of labour + 6 x 2,50 = 30,00, and the stock is not touched
    digita(&f, "EdQuantidade", "");
    enter(&f, "EdQuantidade");
    EXPECT_EQ(textos(), QStringList{"Quantidade está em branco !!!"});
    dlg::resetScript();
    digita(&f, "EdQuantidade", "6");
    enter(&f, "EdQuantidade");
    EXPECT_EQ(textos(), QStringList{});
    // The table holds the labour and the screws, and the order total is 15,00 + 6 × 2,50 = 30,00,
    // while the stock stays at 5,000.
    EXPECT_EQ(valor("select count(*) from ORDEMDET where CODORDEM = 7").toInt(), 2);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 3000);
    EXPECT_EQ(valor("select QUANTIDADE from PRODUTO where CODIGO = '12'").value<Decimal>(), (Decimal{5000, 3}));

    // the same product again
    adiciona(f, "12", "1");
    EXPECT_EQ(textos(), QStringList{"Produto já Cadastrado"});
    dlg::resetScript();

    // a product without a price is priced in EdValorUni and only there is
    // the stock checked: two with one in stock refused, one accepted
    digita(&f, "EdProduto", "77");
    enter(&f, "EdProduto");
    EXPECT_EQ(ed(&f, "EdValorUni")->text(), "0");
    EXPECT_TRUE(ativo(&f, "EdValorUni"));
    digita(&f, "EdQuantidade", "2");
    // For a product priced 0, Enter in the quantity saves nothing; the line waits for its unit
    // value.
    enter(&f, "EdQuantidade");
    EXPECT_EQ(valor("select count(*) from ORDEMDET where CODPRODUTO = '77'").toInt(), 0);
    // The stock of 1 is checked here, against the quantity 2, and the line is refused.
    digita(&f, "EdValorUni", "3,33");
    enter(&f, "EdValorUni");
    EXPECT_EQ(textos(), QStringList{"Quantidade em Estoque está Insuficiente !!!"});
    dlg::resetScript();
    // Lowering the quantity and pressing Enter again in EdValorUni saves the line: 1 × 3,33 =
    // 3,33.
    digita(&f, "EdQuantidade", "1");
    enter(&f, "EdValorUni");
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(centavos("select VALORTOTAL from ORDEMDET where CODPRODUTO = '77'"), 333);
    // 30,00 + 3,33; products 33,33 - 15,00 of labour
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 3333);
    EXPECT_EQ(ed(&f, "EdTotProd")->text(), "18,33");

    // F3: the product search hands back a code
    dlg::queueModal([](QDialog*) { Parametro = "120"; });
    QTest::keyClick(ed(&f, "EdProduto"), Qt::Key_F3);
    // No queued modal is left, so the search dialog was opened and its callback consumed. The form
    // reads Parametro and then empties it.
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_TRUE(Parametro.isEmpty());
    EXPECT_EQ(ed(&f, "EdProduto")->text(), "120");
    EXPECT_EQ(ed(&f, "EdDescricao")->text(), "TELA");
    // An unknown code from the search gives a message other than the one for a code typed and
    // entered.
    dlg::queueModal([](QDialog*) { Parametro = "999"; });
    clica(&f, "SbProduto");
    EXPECT_EQ(textos(), QStringList{"Produto não está cadastrado"});
    EXPECT_EQ(dlg::lastMessage().caption, "Mensagem de Erro");

    // Cancelar drops the line being typed, back to the order number
    clica(&f, "BtnCancelar");
    EXPECT_EQ(f.estado(), Estado::Entrada);
    // The form is cleared and the order number field, as well as Sair, become usable again.
    EXPECT_EQ(ed(&f, "EdNomCli")->text(), "");
    EXPECT_EQ(valor("select count(*) from ORDEMDET where CODPRODUTO = '120'").toInt(), 0);
    EXPECT_TRUE(ativo(&f, "BtnSair"));
}

// Product codes are kept in upper case: one typed in lower case is the
// same code in both forms that take a product by its code.
TEST_F(FechaOS, ProductCodeTypedInLowerCaseIsFoundInBothForms)
{
    produto("AB1", "CABO USB", 1990, 5000);
    {
        TFrmFechaOS f;
        f.show();
        consultaComMaoDeObra(f, 7);
        // The field turns the typed letters to upper case as they are typed.
        digita(&f, "EdProduto", "ab1");
        EXPECT_EQ(ed(&f, "EdProduto")->text(), "AB1");
        enter(&f, "EdProduto");
        EXPECT_EQ(textos(), QStringList{});
        EXPECT_EQ(ed(&f, "EdDescricao")->text(), "CABO USB");
    }
    tipo(3);
    // The order form opens on order 7, and BtnAlterar lets its product code be typed.
    TFrmOrdem o;
    o.show();
    ASSERT_EQ(o.ordemAtual(), 7);
    ui<QPushButton>(&o, "BtnAlterar")->click();
    QLineEdit* codigo = ed(&o, "edCodPro");
    codigo->setFocus();
    codigo->selectAll();
    QTest::keyClicks(codigo, "ab1");
    QTest::keyClick(codigo, Qt::Key_Return);
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(ed(&o, "edDescricao")->text(), "CABO USB");
    ui<QPushButton>(&o, "BtnCancelar")->click();
}

TEST_F(FechaOS, AmountsTypedAreReadExactlyOrRefused)
{
    TFrmFechaOS f;
    f.show();
    // The window is made active so QApplication::focusWidget is the form's field and the helpers
    // below follow the form's own moves of focus.
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    const auto tecla = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    const auto teclas = [](const QString& t) { QTest::keyClicks(QApplication::focusWidget(), t); };

    digita(&f, "EdOrdem", "7");
    enter(&f, "EdOrdem");
    ASSERT_EQ(f.estado(), Estado::MaoDeObra);
    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdValorUni"));

    // the labour's unit value: a misplaced thousands separator is refused
    // with the field's message, nothing stored, and the text selected so
    // that the next try replaces it
    ed(&f, "EdValorUni")->selectAll(); // the proposal, replaced by what is typed
    // Each text has a misplaced separator: the message names the field VALORUNI, no line is
    // stored, and focus stays with the text selected.
    for (const char* texto : {"10.50", "10.5", "1.23,4", "1234.5"}) {
        SCOPED_TRACE(texto);
        dlg::resetScript();
        teclas(texto);
        tecla(Qt::Key_Return);
        EXPECT_EQ(textos(), QStringList{QStringLiteral("'%1' não é um valor válido para o campo VALORUNI").arg(texto)});
        EXPECT_EQ(valor("select count(*) from ORDEMDET where CODORDEM = 7").toInt(), 0);
        EXPECT_EQ(QApplication::focusWidget(), ed(&f, "EdValorUni"));
        EXPECT_EQ(ed(&f, "EdValorUni")->selectedText(), QString::fromLatin1(texto));
    }
    dlg::resetScript();
    // 1.234,5 reads as 1.234,50, stored as 123450 cents, and the order total follows.
    teclas("1.234,5"); // replaces the selected text
    tecla(Qt::Key_Return);
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(centavos("select VALORUNI from ORDEMDET where CODPRODUTO = '99999999'"), 123450);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 123450);

    // the discount value: "1.23,4" is no amount; Enter and Salvar refuse it
    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdProduto"));
    tecla(Qt::Key_Return); // empty code: the discount
    ASSERT_EQ(f.estado(), Estado::Desconto);
    // A mouse click moves focus to the discount value, away from the percentage field that the
    // state opens on.
    QTest::mouseClick(ed(&f, "EdDescValor"), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdDescValor"));
    ed(&f, "EdDescValor")->selectAll();
    teclas("1.23,4");
    tecla(Qt::Key_Return);
    EXPECT_EQ(textos(), QStringList{"'1.23,4' não é um valor válido para o campo VALORDESC"});
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "EdDescValor"));
    EXPECT_EQ(ed(&f, "EdDescValor")->selectedText(), "1.23,4");
    dlg::resetScript();
    // Salvar reads the field again and refuses it with the same message, so nothing is stored and
    // the order stays open.
    clica(&f, "BtnSalvar");
    EXPECT_EQ(textos(), QStringList{"'1.23,4' não é um valor válido para o campo VALORDESC"});
    EXPECT_TRUE(valor("select VALORDESC from ORDEM where ORDEM = 7").isNull()); // nothing stored
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");

    // retyped: 123,45 of 1.234,50 is exactly 10 %
    dlg::resetScript();
    // 123,45 of 1.234,50 is exactly 10 %, allowed for a user, leaving 1.111,05.
    teclas("123,45");
    tecla(Qt::Key_Return);
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(ed(&f, "EdDescPer")->text(), "10");
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "1.111,05");
}

TEST_F(FechaOS, ProposedValuesAreReplacedByWhatIsTyped)
{
    // The labour proposes the order's budget (15) and a product the
    // quantity 1; the user types over them without clearing the field first.
    TFrmFechaOS f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    const auto teclas = [](const QString& t) { QTest::keyClicks(QApplication::focusWidget(), t); };
    const auto enterFoco = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };

    // Typing goes to whatever holds focus, so this checks that each Enter moves focus where the
    // next value is typed.
    QTest::mouseClick(ed(&f, "EdOrdem"), Qt::LeftButton);
    teclas("7");
    enterFoco();
    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdValorUni"));
    EXPECT_EQ(ed(&f, "EdValorUni")->text(), "15");
    // The proposal is selected when the field gets focus, so "80" replaces "15" and is stored as
    // 8000.
    teclas("80");
    enterFoco();
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_EQ(centavos("select VALORUNI from ORDEMDET where CODPRODUTO = '99999999'"), 8000);

    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdProduto"));
    teclas("12");
    enterFoco();
    ASSERT_EQ(QApplication::focusWidget(), ed(&f, "EdQuantidade"));
    EXPECT_EQ(ed(&f, "EdQuantidade")->text(), "1");
    // "2" replaces the proposed quantity 1: 2 × 2,50 = 5,00, and 80,00 + 5,00 = 85,00.
    teclas("2");
    enterFoco();
    EXPECT_EQ(textos(), QStringList{});
    // two screws at 2,50 and 80,00 of labour
    EXPECT_EQ(valor("select QUANTIDADE from ORDEMDET where CODPRODUTO = '12'").value<Decimal>(), (Decimal{200, 2}));
    EXPECT_EQ(centavos("select VALORTOTAL from ORDEMDET where CODPRODUTO = '12'"), 500);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 8500);
}

TEST_F(FechaOS, ConcludedOrderCalledUpWithF2IsShownNotChanged)
{
    // Order 8 is concluded, with a stored discount, so the form shows 50,00 − 5,00 = 45,00.
    ordem(8, {}, hoje(), "SIM");
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, VALORTOTAL, QUANTIDADE) "
        "values (8, '99999999', 'Mão de Obra', 50, 50, 1)");
    sql("update ORDEM set VALORTOT = 50, VALORDESC = 5, DESCPER = 10 where ORDEM = 8");
    TFrmFechaOS f;
    f.show();

    // the search button looks for open orders only; F2 for any
    dlg::queueModal([](QDialog*) { Parametro = "8"; });
    clica(&f, "SbOrdem");
    EXPECT_EQ(textos(), QStringList{"Ordem já Fechada / Concluída !!!"});
    dlg::resetScript();
    dlg::queueModal([](QDialog*) { Parametro = "8"; });
    // F2 calls up the order in Consulta, where every editing control is disabled.
    QTest::keyClick(ed(&f, "EdOrdem"), Qt::Key_F2);
    EXPECT_EQ(textos(), QStringList{});
    EXPECT_TRUE(Parametro.isEmpty());
    EXPECT_EQ(f.estado(), Estado::Consulta);
    EXPECT_EQ(ed(&f, "EdOrdem")->text(), "8");
    EXPECT_EQ(ed(&f, "EdMaoObra")->text(), "50,00");
    EXPECT_EQ(ed(&f, "EdDescValor")->text(), "5,00");
    EXPECT_EQ(ed(&f, "EdValorTotal")->text(), "45,00");
    for (const char* nome : {"EdProduto", "EdQuantidade", "EdValorUni", "SbProduto", "EdDescPer", "EdDescValor",
                             "BtnSalvar", "BtnExcAltPro"})
        EXPECT_FALSE(ativo(&f, nome)) << nome;
    EXPECT_TRUE(ativo(&f, "EdOrdem"));
    EXPECT_TRUE(ativo(&f, "BtnSair"));
    // The slot is called directly because the button is disabled and clica would fail its
    // assertion.
    f.BtnExcAltProClick();
    EXPECT_EQ(dlg::lastMessage().text, "Ordem já Concluida");
    EXPECT_EQ(dlg::lastMessage().caption, "Operação não é possível");
    EXPECT_EQ(dlg::pendingModals(), 0);

    // an unknown number, by Enter or F2
    dlg::resetScript();
    // An unknown number clears the fields, goes back to Entrada and leaves order 8's lines as they
    // were.
    digita(&f, "EdOrdem", "99");
    enter(&f, "EdOrdem");
    EXPECT_EQ(textos(), QStringList{"Ordem não está Cadastrada !!!"});
    EXPECT_EQ(ed(&f, "EdMaoObra")->text(), "");
    EXPECT_EQ(f.estado(), Estado::Entrada);
    EXPECT_EQ(valor("select count(*) from ORDEMDET where CODORDEM = 8").toInt(), 1);
}

TEST_F(FechaOS, RemovalDialogAndTheLabourLine)
{
    TFrmFechaOS f;
    f.show();
    consultaComMaoDeObra(f, 7);
    // 15,00 of labour + 2 × 2,50 = 20,00.
    adiciona(f, "12", "2");
    ASSERT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 2000);

    // the dialog gets the order in NumOrdem; the total follows the lines
    int recebida = -1;
    // The callback plays the removal dialog: it records the NumOrdem it sees and deletes the line
    // itself. The form then recomputes the total from the remaining lines, back to 15,00, and
    // resets NumOrdem.
    dlg::queueModal([&recebida](QDialog*) {
        recebida = NumOrdem;
        sql("delete from ORDEMDET where CODORDEM = 7 and CODPRODUTO = '12'");
    });
    clica(&f, "BtnExcAltPro");
    EXPECT_EQ(recebida, 7);
    EXPECT_EQ(NumOrdem, 0);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 1500);
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_EQ(ed(&f, "EdTotProd")->text(), "0,00");

    // the labour line removed: a new one is priced, from an empty value
    dlg::queueModal([](QDialog*) { sql("delete from ORDEMDET where CODORDEM = 7"); });
    clica(&f, "BtnExcAltPro");
    EXPECT_EQ(f.estado(), Estado::MaoDeObra);
    EXPECT_EQ(ed(&f, "EdProduto")->text(), "99999999");
    EXPECT_EQ(ed(&f, "EdValorUni")->text(), "");
    EXPECT_EQ(ed(&f, "EdMaoObra")->text(), "0,00");
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 0);
    // An empty value is taken as 0,00 and saved as a labour line.
    enter(&f, "EdValorUni"); // empty: 0,00
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_EQ(centavos("select VALORTOTAL from ORDEMDET where CODORDEM = 7"), 0);
}

TEST_F(FechaOS, TerminalWithoutRegister)
{
    // Terminal 02 has no register, so the closing warns first and asks before going on.
    Terminal = QStringLiteral("02");
    TFrmFechaOS f;
    f.show();
    consultaComMaoDeObra(f, 7);
    enter(&f, "EdProduto");
    clica(&f, "BtnSalvar"); // No to going on without a register
    EXPECT_EQ(textos(), (QStringList{"Terminal não possui Caixa", "Continuar sem Caixa ?"}));
    EXPECT_EQ(dlg::shownMessages()[0].caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::shownMessages()[1].flags, 36);
    EXPECT_EQ(f.estado(), Estado::Desconto);
    dlg::resetScript();
    // Answers are consumed in order: the notice, going on without a register, then closing the
    // order.
    dlg::queueAnswer(dlg::IDOK);
    dlg::queueAnswer(dlg::IDYES);
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnSalvar");
    clica(&f, "BtnOk"); // no payment form chosen
    Query m(Conexao(), "select * from MOV_CAIXA");
    m.exec();
    ASSERT_EQ(m.rowCount(), 1);
    // The receipt records register 0 and terminal 2, and has a null FORMA because no payment form
    // was picked.
    EXPECT_EQ(m.value("CAIXA").toInt(), 0);
    EXPECT_EQ(m.value("TERMINAL").toInt(), 2);
    EXPECT_EQ(m.value("VALOR").value<Decimal>().cents(), 1500);
    EXPECT_TRUE(m.value("FORMA").isNull());
}

TEST(MenuFechaOS, FechamentoOSOpensTheClosingForm)
{
    // Uses its own scratch directory and a fresh database instead of the FechaOS fixture.
    testsupport::ScratchDir dir;
    RegistraFormsOrdens();
    {
        JanelaDeTeste j(dir, testsupport::freshDatabase(dir));
        EXPECT_EQ(j.janela().item("FechamentoOS1")->text(), "Fechamento O.S.");
        const FormAberto f = j.abre("FechamentoOS1");
        EXPECT_EQ(f.classe, "TFrmFechaOS");
        EXPECT_EQ(f.titulo, "Fechamento Ordem de Serviço");
    }
    // The window is destroyed at the block's end before the connection is closed.
    Conexao().close();
}

} // namespace
