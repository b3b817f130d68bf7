// The closing print: budget and closing prints from the closing form, their
// lines and totals, and the closing offered after a closing print.

#include "fechaos.h"
#include "formregistry.h"
#include "formsordens.h"
#include "formsrelatorios.h"
#include "impfecos.h"
#include "impressaofechamento.h"
#include "relatorioteste.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Estado = TFrmFechaOS::Estado;

// Order 7 of client 5 has labour of 1 x 1200,00 and 4 PARAFUSO at 2,50 each. Its VALORTOT of 1210
// equals 1200,00 + 10,00, the "Valor Ordem" that the prints check.
struct ImpFecOs : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        TipoUsuario = QStringLiteral("USUARIO");
        RegistraFormsOrdens();
        RegistraFormsRelatorios();
        sql("insert into CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, BAIRROCLI, TELEFONE01CLI) "
            "values (5, 'MARIA SILVA', 'RUA A, 10', 'JARDIM', '(11)1111-1111')");
        ordem(7, 5, QDate(2024, 3, 1));
        sql("update ORDEM set TECNICO = 'PEDRO' where ORDEM = 7");
        item(7, "99999999", "Mão de Obra", 100, 120000);
        item(7, "12", "PARAFUSO", 400, 250);
        sql("update ORDEM set VALORTOT = 1210 where ORDEM = 7");
    }
    void TearDown() override
    {
        // Runs again before the base teardown, because WithoutTheReportsThereIsNoPrint replaces
        // the closing print with InstalaImpressaoFechamento({}).
        RegistraFormsRelatorios();
        RelatorioTeste::TearDown();
    }
    // The quantity is in hundredths (100 is 1, 150 is 1,5) and the unit price is in cents. The
    // total is unitario * quantidade / 100 cents, e.g. 250 * 400 / 100 = 1000, which is 10,00.
    // Integer division drops any fraction of a cent.
    static void item(int ordem, const char* codigo, const char* descricao, qint64 quantidadeCentesimos, qint64 unitario)
    {
        sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
            "values (:O, :C, :D, :Q, :U, :T)",
            {{"O", ordem},
             {"C", codigo},
             {"D", QString::fromUtf8(descricao)},
             {"Q", QVariant::fromValue(Decimal{quantidadeCentesimos, 2})},
             {"U", QVariant::fromValue(Decimal::fromCents(unitario))},
             {"T", QVariant::fromValue(Decimal::fromCents(unitario * quantidadeCentesimos / 100))}});
    }
    static QLineEdit* ed(QWidget* f, const char* nome) { return ctl<QLineEdit>(f, nome); }
    // Typing the number and pressing Return in EdOrdem loads the order; the tests then expect
    // state Item.
    static void chama(TFrmFechaOS& f, int ordem)
    {
        ed(&f, "EdOrdem")->setText(QString::number(ordem));
        QTest::keyClick(ed(&f, "EdOrdem"), Qt::Key_Return);
    }
    static QPushButton* imprimir(TFrmFechaOS& f) { return ctl<QPushButton>(&f, "BtnImprimir"); }
};

TEST_F(ImpFecOs, BudgetOfAnOpenOrder)
{
    TFrmFechaOS f;
    f.show();
    // The print button stays disabled until an order is loaded.
    EXPECT_FALSE(imprimir(f)->isEnabled());
    chama(f, 7);
    ASSERT_EQ(f.estado(), Estado::Item);
    ASSERT_TRUE(imprimir(f)->isEnabled());

    // Queued answers are consumed in order by the message boxes that the click raises.
    dlg::queueAnswer(dlg::IDYES); // a budget
    imprimir(f)->click();
    EXPECT_EQ(textosMensagens(), QStringList{"Imprimir um Orçamento ? "});
    EXPECT_EQ(dlg::lastMessage().caption, "Forma de Impressão");
    EXPECT_EQ(dlg::lastMessage().flags, 36);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Visualizar);
    EXPECT_EQ(execucoes[0].paginas, 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Orçamento"));
    EXPECT_FALSE(texto().contains("Detalhamento de Serviços"));
    EXPECT_TRUE(texto().simplified().contains("Nº 00000007"));
    EXPECT_TRUE(texto().simplified().contains("Emissão : 05/03/2024"));
    EXPECT_TRUE(l.contains("Cliente : 00000005 - MARIA SILVA"));
    EXPECT_TRUE(l.contains("Endereço : RUA A, 10"));
    EXPECT_TRUE(l.contains("Bairro : JARDIM Telefone : (11)1111-1111"));
    EXPECT_TRUE(l.contains("Código Descrição Produto Quantidade Valor Unitário Valor Total"));
    // The quantity prints padded to four integer digits. 120000 cents prints as 1200,00.
    EXPECT_TRUE(l.contains("99999999 Mão de Obra 0001 1200,00 1200,00"));
    EXPECT_TRUE(l.contains("12 PARAFUSO 0004 2,50 10,00"));
    EXPECT_TRUE(l.contains("Valor Ordem = > R$ 1.210,00"));
    EXPECT_TRUE(l.contains("Valor Desconto = > R$ 0,00"));
    EXPECT_TRUE(l.contains("Valor Total = > R$ 1.210,00"));
    EXPECT_TRUE(l.contains("Técnico : PEDRO"));
    // a budget never offers to close, and leaves no print kind behind
    EXPECT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(TipoImpressao.isEmpty());
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");
}

TEST_F(ImpFecOs, ClosingPrintWithDiscountThenClosing)
{
    TFrmFechaOS f;
    f.show();
    chama(f, 7);
    // Return in EdProduto ends the items and moves to the discount. 10 percent of 1210,00 is
    // 121,00, leaving 1089,00.
    QTest::keyClick(ed(&f, "EdProduto"), Qt::Key_Return); // end of items: the discount
    ASSERT_EQ(f.estado(), Estado::Desconto);
    ed(&f, "EdDescPer")->selectAll();
    QTest::keyClicks(ed(&f, "EdDescPer"), "10");
    QTest::keyClick(ed(&f, "EdDescPer"), Qt::Key_Return);
    ASSERT_TRUE(textosMensagens().isEmpty());

    // Answering NO makes this a closing print, and the YES answers the close question that
    // follows.
    dlg::queueAnswer(dlg::IDNO);  // not a budget
    dlg::queueAnswer(dlg::IDYES); // close the order
    imprimir(f)->click();
    EXPECT_EQ(textosMensagens(), QStringList({"Imprimir um Orçamento ? ", "Deseja Fechar Ordem de Serviço ?"}));
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Detalhamento de Serviços"));
    EXPECT_TRUE(l.contains("Valor Ordem = > R$ 1.210,00"));
    EXPECT_TRUE(l.contains("Valor Desconto = > R$ 121,00"));
    EXPECT_TRUE(l.contains("Valor Total = > R$ 1.089,00"));
    EXPECT_EQ(Parametro, "121");
    // the discount was saved before printing; the closing waits for Ok
    EXPECT_EQ(valor("select VALORDESC from ORDEM where ORDEM = 7").value<Decimal>().cents(), 12100);
    EXPECT_EQ(f.estado(), Estado::Pagamento);
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");

    auto* cb = ctl<QComboBox>(&f, "cbForma");
    cb->setCurrentIndex(cb->findText("PIX"));
    ctl<QPushButton>(&f, "BtnOk")->click();
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "SIM");
    // the receipt takes what the print showed
    EXPECT_EQ(valor("select VALOR from MOV_CAIXA").value<Decimal>().cents(), 108900);
}

// With NO to both questions the closing print still runs, while the form stays in Item and records
// no cash movement.
TEST_F(ImpFecOs, ClosingPrintOfAnOpenOrderLeftOpen)
{
    TFrmFechaOS f;
    f.show();
    chama(f, 7);
    dlg::queueAnswer(dlg::IDNO); // not a budget
    dlg::queueAnswer(dlg::IDNO); // nor closed now
    imprimir(f)->click();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_TRUE(linhas().contains("Detalhamento de Serviços"));
    EXPECT_EQ(f.estado(), Estado::Item);
    EXPECT_TRUE(TipoImpressao.isEmpty());
    EXPECT_EQ(valor("select count(*) from MOV_CAIXA").toInt(), 0);
}

// A line the closing form stored with a fraction (1,5 x 2,50) prints its
// quantity as stored, so that the line's total adds up on paper.
TEST_F(ImpFecOs, AFractionOfAQuantityPrintsAsStored)
{
    // The extra line is 1,5 x 2,50 = 3,75, so VALORTOT becomes 1210 + 3,75 = 1213,75.
    item(7, "120", "PORCA", 150, 250);
    sql("update ORDEM set VALORTOT = 1213.75 where ORDEM = 7");
    TFrmFechaOS f;
    f.show();
    chama(f, 7);
    dlg::queueAnswer(dlg::IDYES); // a budget
    imprimir(f)->click();
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("120 PORCA 0001,5 2,50 3,75")) << l.join('|').toStdString();
    EXPECT_TRUE(l.contains("12 PARAFUSO 0004 2,50 10,00"));
}

TEST_F(ImpFecOs, ConcludedOrderIsPrintedAgainWithoutQuestions)
{
    // The stored discount of 60,50 gives 1210,00 - 60,50 = 1149,50.
    sql("update ORDEM set CONCLUIDO = 'SIM', DATASOLUCAO = '2024-03-02', DESCPER = 5, VALORDESC = 60.50 where ORDEM = 7");
    TFrmFechaOS f;
    f.show();
    // F2 opens a modal, and the queued callback picks order 7 through Parametro, which leaves the
    // form in Consulta. Printing from there asks no questions.
    dlg::queueModal([](QDialog*) { Parametro = "7"; });
    QTest::keyClick(ed(&f, "EdOrdem"), Qt::Key_F2);
    ASSERT_EQ(f.estado(), Estado::Consulta);
    ASSERT_TRUE(imprimir(f)->isEnabled());
    imprimir(f)->click();
    EXPECT_TRUE(textosMensagens().isEmpty());
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Detalhamento de Serviços"));
    EXPECT_TRUE(l.contains("Valor Desconto = > R$ 60,50"));
    EXPECT_TRUE(l.contains("Valor Total = > R$ 1.149,50"));
    EXPECT_EQ(f.estado(), Estado::Consulta);
}

TEST_F(ImpFecOs, OrderWithoutLinesPrintsTitleAndTotalsOnly)
{
    ordem(8, 5, QDate(2024, 3, 1));
    sql("update ORDEM set VALORTOT = 0 where ORDEM = 8");
    PedidoImpressaoFechamento p;
    p.ordem = 8;
    p.emissao = QDate(2024, 3, 5);
    // Called directly with no parent form. Order 8 has no ORDEMDET lines, and Parametro stays
    // empty.
    ImprimeFechamento(nullptr, p);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Visualizar);
    EXPECT_TRUE(execucoes[0].maximizada); // the closing print's preview fills the screen
    const QStringList l = linhas();
    EXPECT_TRUE(texto().simplified().contains("Nº 00000008"));
    EXPECT_TRUE(l.contains("Valor Ordem = > R$ 0,00"));
    EXPECT_TRUE(l.contains("Valor Total = > R$ 0,00"));
    EXPECT_FALSE(texto().contains("Mão de Obra"));
    EXPECT_TRUE(Parametro.isEmpty());
}

TEST_F(ImpFecOs, WithoutTheReportsThereIsNoPrint)
{
    // With the empty installation, the print button stays disabled even once an order reaches
    // Item.
    InstalaImpressaoFechamento({});
    TFrmFechaOS f;
    f.show();
    chama(f, 7);
    ASSERT_EQ(f.estado(), Estado::Item);
    EXPECT_FALSE(imprimir(f)->isEnabled());
}

} // namespace

// The amount columns of the closing print hold the largest amount of
// their NUMERIC(15,2) columns whole.
TEST_F(ImpFecOs, LargestAmountsPrintWhole)
{
    // 9999999999999.99 is the largest NUMERIC(15,2) value, 13 integer digits and 2 decimals. Both
    // amount columns must show it without truncation.
    ordem(8, 5, QDate(2024, 3, 1));
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
        "values (8, '12', 'PECA', 1, 9999999999999.99, 9999999999999.99)");
    sql("update ORDEM set VALORTOT = 9999999999999.99 where ORDEM = 8");
    PedidoImpressaoFechamento p;
    p.ordem = 8;
    p.emissao = QDate(2024, 3, 5);
    ImprimeFechamento(nullptr, p);
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("12 PECA 0001 9999999999999,99 9999999999999,99")) << l.join('\n').toStdString();
}
