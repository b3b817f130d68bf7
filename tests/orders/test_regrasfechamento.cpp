/*
 * Tests the rules for closing a service order in two layers. The first layer runs DescontoOS on
 * its own. Each case sets a total in cents, types a percent or a value as text, then settles
 * against a stored discount and the closer's role; the test checks the verdict, the discount in
 * cents and the percent in hundredths. The second layer runs FechamentoOS and related writers
 * against a database. The RegrasFechamento fixture seeds two products and order 7, and the tests
 * check how lines, totals, discounts and the single cash receipt of a closing land in the tables.
 */
#include "formatos.h"
#include "itensordem.h"
#include "ordemteste.h"
#include "regrasfechamento.h"

namespace {

using V = DescontoOS::Veredito;

// ---------------------------------------------------------------- discount

TEST(DescontoOS, SettlementTable)
{
    // What the two edits hold when Salvar is pressed ("" = nothing typed),
    // the discount stored with the order, who is closing it, and what the
    // settlement leaves.
    const struct {
        // Row label, shown through SCOPED_TRACE when a row fails.
        const char* caso;
        // Order total in cents: 100000 is 1.000,00.
        qint64 total;
        // Text typed into the percent edit, or nullptr when that edit is left alone.
        const char* percentual;
        const char* valor;
        // Discount already stored with the order, as a percent in hundredths (1000 is 10 %) and a
        // value in cents.
        qint64 descPerGravado, valorDescGravado;
        // True when a manager closes the order; the rows show a user is refused anything above 10
        // %, and a manager is not.
        bool gerente;
        V veredito;
        // Expected discount in cents and percent in hundredths after settling; every refused row
        // expects 0 and 0.
        qint64 valorDesc, descPer;
    } casos[] = {
        {"10 % by percent, user", 100000, "10", nullptr, 0, 0, false, V::Aceito, 10000, 1000},
        {"10,01 % by percent, user", 100000, "10,01", nullptr, 0, 0, false, V::SemAutorizacao, 0, 0},
        {"10,01 % by percent, manager", 100000, "10,01", nullptr, 0, 0, true, V::Aceito, 10010, 1001},
        {"10 % by value, user", 100000, nullptr, "100,00", 0, 0, false, V::Aceito, 10000, 1000},
        {"10,01 % by value, user", 100000, nullptr, "100,10", 0, 0, false, V::SemAutorizacao, 0, 0},
        {"a cent over 10 % by value, user", 100000, nullptr, "100,01", 0, 0, false, V::SemAutorizacao, 0, 0},
        {"10,01 % by value, manager", 100000, nullptr, "100,10", 0, 0, true, V::Aceito, 10010, 1001},
        {"value with thousands, manager", 300000, nullptr, "1.000,00", 0, 0, true, V::Aceito, 100000, 3333},
        {"both typed: the percent decides", 100000, "5", "200,00", 0, 0, false, V::Aceito, 5000, 500},
        {"both typed, percent above 10 %", 100000, "12", "50,00", 0, 0, false, V::SemAutorizacao, 0, 0},
        {"nothing typed: stored percent", 200000, nullptr, nullptr, 1000, 10000, false, V::Aceito, 20000, 1000},
        {"nothing typed: stored value", 100000, nullptr, nullptr, 0, 2500, false, V::Aceito, 2500, 250},
        {"nothing typed: stored pair kept", 300000, nullptr, nullptr, 3333, 100000, true, V::Aceito, 100000, 3333},
        {"nothing typed: stored 15 %, user", 100000, nullptr, nullptr, 1500, 15000, false, V::SemAutorizacao, 0, 0},
        {"typed 0 % drops a stored discount", 100000, "0", nullptr, 1000, 10000, false, V::Aceito, 0, 0},
        {"no discount", 100000, nullptr, nullptr, 0, 0, false, V::Aceito, 0, 0},
        {"100 %, manager", 100000, "100", nullptr, 0, 0, true, V::Aceito, 100000, 10000},
        {"above the total, manager", 100000, nullptr, "1.000,01", 0, 0, true, V::MaiorQueTotal, 0, 0},
        {"above 100 %, manager", 100000, "150", nullptr, 0, 0, true, V::MaiorQueTotal, 0, 0},
        {"value on a zero total", 0, nullptr, "5,00", 0, 0, true, V::MaiorQueTotal, 0, 0},
        // about 10^19 cents, beyond 64 bits
        {"the column's largest percent of 1.000.000,00, manager", 100000000, "9.999.999.999.999,99", nullptr, 0, 0,
         true, V::MaiorQueTotal, 0, 0},
        {"the column's largest value on a cent, manager", 1, nullptr, "9.999.999.999.999,99", 0, 0, true,
         V::MaiorQueTotal, 0, 0},
        {"half a cent rounds to even (down)", 50, "1", nullptr, 0, 0, false, V::Aceito, 0, 100},
        {"half a cent rounds to even (up)", 150, "1", nullptr, 0, 0, false, V::Aceito, 2, 100},
    };
    // The rows pin how money is derived. With 1.000,00 typed against 3.000,00, the percent becomes
    // 3333, which is 33,33 % kept to hundredths. The user limit compares the exact value: 100,01
    // on 1.000,00 is 10,001 %, and it is refused. Halves go to the even cent: 1 % of 50 cents
    // gives 0, and 1 % of 150 gives 2.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A fresh object for each row, so nothing typed in one row carries into the next.
        DescontoOS d;
        d.inicia(c.total);
        // the percent edit is typed first, then the value edit; with a
        // total the value edit makes the percent follow, so the "both
        // typed" rows set the two variables as typing does on a zero total
        const bool ambos = c.percentual && c.valor;
        if (ambos) {
            // The parsed decimal is dereferenced without a check, so the row's text must always
            // parse.
            d.definePercentual(Percentual::centesimos(*formatos::ParseDecimal(c.percentual)));
            d.defineValor(*formatos::ParseDecimal(c.valor));
        } else if (c.percentual) {
            ASSERT_TRUE(d.digitaPercentual(c.percentual));
        } else if (c.valor) {
            ASSERT_TRUE(d.digitaValor(c.valor));
        }
        // For stored discounts, the rows show two outcomes. 10 % stored with 100,00 on a total of
        // 2.000,00 gives 200,00, because the percent is applied to the current total. The pair
        // 33,33 % / 1.000,00 on 3.000,00 keeps 1.000,00 instead of 999,90.
        EXPECT_EQ(d.liquida(c.descPerGravado, c.valorDescGravado, c.gerente), c.veredito);
        EXPECT_EQ(d.valor(), c.valorDesc);
        EXPECT_EQ(d.descPer(), c.descPer);
        // The net total is always the total minus whatever discount survived, so a refused row
        // leaves the full total.
        EXPECT_EQ(d.liquido(), c.total - c.valorDesc);
    }
}

TEST(DescontoOS, TypingMakesTheOtherEditFollow)
{
    DescontoOS d;
    // Total 123456 cents; every derived figure below comes from it.
    d.inicia(123456); // 1.234,56
    ASSERT_TRUE(d.digitaPercentual("10"));
    // 10 % of 123456 cents is 12345,6 cents, which rounds to 12346 and shows as 123,46.
    EXPECT_EQ(d.textoValor(), "123,46"); // 123,456 rounded
    // 123456 - 12346 = 111110 cents, shown with a thousands dot.
    EXPECT_EQ(d.textoLiquido(), "1.111,10");
    ASSERT_TRUE(d.digitaValor("1.234,56"));
    // A value equal to the total shows 100 with no decimal part.
    EXPECT_EQ(d.textoPercentual(), "100");
    EXPECT_EQ(d.textoLiquido(), "0,00");
    ASSERT_TRUE(d.digitaValor("100"));
    // 10000 / 123456 is 8,1001 %, shown to hundredths as 8,10 with the trailing zero dropped.
    EXPECT_EQ(d.textoPercentual(), "8,1");
    // the percent derived from a value gives the value back, not the
    // value of its rounded text
    EXPECT_EQ(d.percentual().aplicaEm(d.total()), 10000);
    // an empty edit clears its own variable only; letters are refused
    ASSERT_TRUE(d.digitaPercentual(""));
    EXPECT_TRUE(d.percentual().zero());
    // Clearing the percent leaves the value typed before it untouched.
    EXPECT_EQ(d.valor(), 10000);
    EXPECT_FALSE(d.digitaValor("12a"));
    // A minus sign is refused like a letter, so a negative discount cannot be typed.
    EXPECT_FALSE(d.digitaValor("-5"));
    // A refused entry leaves the previous value in place.
    EXPECT_EQ(d.valor(), 10000);
    // a percent whose value is beyond what the columns hold shows no value
    // and no net total, and is refused at Enter, never wrapped round
    DescontoOS g;
    // 1.000.000,00 in cents. Its largest-percent discount is about 10^19 cents, above the largest
    // 64-bit value, which is about 9,2 x 10^18.
    g.inicia(100000000); // 1.000.000,00
    ASSERT_TRUE(g.digitaPercentual("9.999.999.999.999,99"));
    EXPECT_EQ(g.textoValor(), "");
    EXPECT_EQ(g.textoLiquido(), "");
    // confere takes only the manager flag; the overflow is refused even for a manager.
    EXPECT_EQ(g.confere(true), DescontoOS::Veredito::MaiorQueTotal);
    // likewise the percent of the column's largest value on one cent
    DescontoOS h;
    h.inicia(1);
    ASSERT_TRUE(h.digitaValor("9.999.999.999.999,99"));
    // The derived percent would overflow as well, so the percent edit is left empty.
    EXPECT_EQ(h.textoPercentual(), "");
    EXPECT_EQ(h.confere(true), DescontoOS::Veredito::MaiorQueTotal);
    // on a zero total only the typed variable changes
    DescontoOS z;
    z.inicia(0);
    ASSERT_TRUE(z.digitaPercentual("5"));
    // With nothing to take a percent of, the value stays at zero cents.
    EXPECT_EQ(z.valor(), 0);
}

TEST(DescontoOS, MoneyShownReadsBackAsTheSameNumber)
{
    for (qint64 c : {qint64(0), qint64(1), qint64(99), qint64(100000), qint64(123456789), qint64(100000000001)}) {
        const QString texto = formatos::FormatMoney(c);
        SCOPED_TRACE(texto.toStdString());
        DescontoOS d;
        // Uses a total of one cent when c is 0, so the zero value is typed against a non-zero
        // total.
        d.inicia(c == 0 ? 1 : c);
        ASSERT_TRUE(d.digitaValor(texto));
        // The text read back gives the same cents, and it formats back to the same text.
        EXPECT_EQ(d.valor(), c);
        EXPECT_EQ(d.textoValor(), texto);
    }
    EXPECT_EQ(formatos::FormatMoney(123456), "1.234,56");
    // TextoSimples reads hundredths and drops trailing zeros: 1250 is 12,50 shown as 12,5.
    EXPECT_EQ(TextoSimples(1250), "12,5");
    EXPECT_EQ(TextoSimples(15000), "150");
    EXPECT_EQ(TextoSimples(0), "0");
    // totalDe takes a unit price in cents and a quantity in hundredths: 333 x 300 / 100 = 999.
    EXPECT_EQ(ItemOS::totalDe(333, 300), 999);    // 3,33 x 3
    // 125 x 50 / 100 = 62,5 cents, which goes to the even 62.
    EXPECT_EQ(ItemOS::totalDe(125, 50), 62);      // 0,625 to the even cent
    // 100001 x 150 / 100 = 150001,5 cents, which goes to the even 150002.
    EXPECT_EQ(ItemOS::totalDe(100001, 150), 150002); // 1.000,01 x 1,5 = 1.500,015
}

// ---------------------------------------------------------------- database

struct RegrasFechamento : OrdemTeste {
    void SetUp() override
    {
        // The base fixture runs first, so the tables exist before rows are inserted.
        OrdemTeste::SetUp();
        Terminal = QStringLiteral("01");
        // Screw: price 250 cents and stock 5000 thousandths, which is 5,000 units. Screen: 45000
        // cents and 2,000 units.
        produto("12", "PARAFUSO", 250, 5000);
        produto("120", "TELA 32 POLEGADAS PARA TELEVISOR DE LED COM MOLDURA", 45000, 2000);
        ordem(7);
        // 150 is written as a plain decimal and later reads back as 15000 cents.
        sql("update ORDEM set VALOR_ORCA = 150 where ORDEM = 7");
    }
    static void produto(const QString& codigo, const QString& descricao, qint64 preco, qint64 estoqueMilesimos)
    {
        // The counter is static, so COD_PROD stays distinct across every product inserted by this
        // fixture in the process, including across tests.
        static int n = 0;
        // Prices are stored as two-place decimals and stock as three-place decimals.
        sql("insert into PRODUTO (CODIGO, COD_PROD, DESCRICAO, PRECO, QUANTIDADE) values (:C, :N, :D, :P, :Q)",
            {{"C", codigo},
             {"N", ++n},
             {"D", descricao},
             {"P", QVariant::fromValue(Decimal::fromCents(preco))},
             {"Q", QVariant::fromValue(Decimal{estoqueMilesimos, 3})}});
    }
    static ItemOS item(const QString& codigo, const QString& descricao, qint64 valorUni, qint64 quantidade)
    {
        // The line total comes from the same rounding the code under test uses, so it can never
        // disagree with it.
        return {codigo, descricao, valorUni, quantidade, ItemOS::totalDe(valorUni, quantidade)};
    }
    static qint64 centavos(const QString& s, const QVariantMap& p = {})
    {
        const QVariant v = valor(s, p);
        // Returns -1 for a NULL column, so a missing value is not confused with zero cents.
        return v.isNull() ? -1 : v.value<Decimal>().cents();
    }
    static Recebimento recebimento(const QString& forma, int segundo = 0)
    {
        // Terminal 1, user ANA, today at 11:00 plus the given second, and the payment form. The
        // field order matches the later r.terminal assignment.
        return {1, QStringLiteral("ANA"), QDateTime(hoje(), QTime(11, 0, segundo)), forma};
    }
};

TEST_F(RegrasFechamento, LinesAreSummedIntoTheOrderAndCheckedAgainstTheStock)
{
    using R = FechamentoOS::Resultado;
    using O = FechamentoOS::Origem;
    // Starts from a stale total of 999. Reading 15000 afterwards shows the total is summed again
    // from the lines, not added to the old value.
    sql("update ORDEM set VALORTOT = 999 where ORDEM = 7"); // a total out of step with the lines
    // Labour of 15000 cents with quantity 100 hundredths, which is one unit.
    EXPECT_EQ(FechamentoOS::gravaItem(7, item(CodigoMaoDeObra, DescricaoMaoDeObra, 15000, 100), O::Quantidade), R::Gravado);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 15000);

    // the whole code: "12" is the screw, not the screen "120"
    const std::optional<ProdutoOS> p = FechamentoOS::produto("12");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->descricao, "PARAFUSO");
    // A prefix such as "1", or a code with an embedded space, finds no product.
    EXPECT_FALSE(FechamentoOS::produto("1"));
    EXPECT_FALSE(FechamentoOS::produto("12 0"));

    // five in stock: saved from the unit value six are refused and five
    // accepted; the stock is not decreased
    EXPECT_EQ(FechamentoOS::gravaItem(7, item("12", "PARAFUSO", 250, 600), O::ValorUnitario), R::EstoqueInsuficiente);
    EXPECT_EQ(FechamentoOS::gravaItem(7, item("12", "PARAFUSO", 250, 500), O::ValorUnitario), R::Gravado);
    // 15000 + 250 x 5 = 16250 cents.
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 16250);
    EXPECT_EQ(valor("select QUANTIDADE from PRODUTO where CODIGO = '12'").value<Decimal>(), (Decimal{5000, 3}));
    // A second line with the same product code is refused as a duplicate, whatever its origin.
    EXPECT_EQ(FechamentoOS::gravaItem(7, item("12", "PARAFUSO", 250, 100), O::Quantidade), R::Duplicado);

    // a description longer than its column is cut, not refused
    EXPECT_EQ(FechamentoOS::gravaItem(7, item("120", "TELA 32 POLEGADAS PARA TELEVISOR DE LED COM MOLDURA", 45000, 150),
                                      O::Quantidade),
              R::Gravado);
    // The stored description is its first 40 characters, trailing space included.
    EXPECT_EQ(valor("select DESCPRODUTO from ORDEMDET where CODPRODUTO = '120'").toString(),
              "TELA 32 POLEGADAS PARA TELEVISOR DE LED ");
    // 16250 + 45000 x 150 / 100 = 16250 + 67500 = 83750.
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 83750);

    const std::optional<OrdemFechamento> o = FechamentoOS::carrega(7);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->somaItens(), 83750);
    EXPECT_EQ(o->totalMaoDeObra(), 15000);
    // The 150 written in SetUp reads back as 15000 cents.
    EXPECT_EQ(o->valorOrca, 15000);

    // removed elsewhere: summed again on request
    sql("delete from ORDEMDET where CODPRODUTO = '120'");
    // ressoma rebuilds the total from the remaining lines: 83750 - 67500 = 16250.
    EXPECT_EQ(FechamentoOS::ressoma(7), R::Gravado);
    EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), 16250);

    // a concluded order takes no lines
    sql("update ORDEM set CONCLUIDO = 'SIM' where ORDEM = 7");
    EXPECT_EQ(FechamentoOS::gravaItem(7, item("120", "TELA", 45000, 100), O::Quantidade), R::OrdemFechada);
    // Still the two lines from before; the refused line is not written.
    EXPECT_EQ(valor("select count(*) from ORDEMDET where CODORDEM = 7").toInt(), 2);
}

// Another workstation is saving order 7 (its problem text) at the same
// moment, holding the order's row until it commits: each write of the
// order's lines, total and discount waits for it and is made again, and
// both changes are kept.
TEST_F(RegrasFechamento, WritesOfAnOrderAnotherWorkstationIsSavingAreMadeAgain)
{
    using R = FechamentoOS::Resultado;
    using O = FechamentoOS::Origem;
    // A screen line worth 450,00 (45000 cents). It stays for every case below, so each total is
    // 45000 plus any screw line.
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, VALORTOTAL, QUANTIDADE) "
        "values (7, '120', 'TELA', 450, 450, 1)");
    const struct {
        const char* caso;
        std::function<void()> aqui;
        // The cases run in order and share the database. The screw line added first (2 x 250 = 500
        // cents) is still counted in the next two cases, and the fourth case removes it.
        qint64 total; // the order's total afterwards
    } casos[] = {
        {"a line of the closing form", [] { EXPECT_EQ(FechamentoOS::gravaItem(7, item("12", "PARAFUSO", 250, 200), O::Quantidade), R::Gravado); }, 45500},
        {"a discount", [] { EXPECT_EQ(FechamentoOS::gravaDesconto(7, 1000, 9500), R::Gravado); }, 45500},
        {"the closing form's new sum", [] { EXPECT_EQ(FechamentoOS::ressoma(7), R::Gravado); }, 45500},
        {"a line removed", [] { EXPECT_EQ(ExcluiItemOrdem(Conexao(), 7, "12"), 45000); }, 45000},
        {"the total written on its own", [] { EXPECT_EQ(AtualizaTotalOrdem(Conexao(), 7), 45000); }, 45000},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case uses a different problem text, so the check after the case cannot pass on the
        // text of an earlier case.
        const QString problema = QStringLiteral("RUIDO %1").arg(++n);
        // Resets the total before each case, so each case must write the total itself to reach its
        // expected value.
        sql("update ORDEM set VALORTOT = 1 where ORDEM = 7");
        {
            // The other workstation holds the order's row from here until termina.
            testsupport::OutraEstacaoGravando outra(caminho, {"update ORDEM set PROBLEMA = '" + problema + "' where ORDEM = 7"});
            EXPECT_NO_THROW(c.aqui());
            // The other workstation's commit also went through; neither side's write was lost.
            EXPECT_TRUE(outra.termina());
        }
        EXPECT_EQ(centavos("select VALORTOT from ORDEM where ORDEM = 7"), c.total);
        // The problem text written by the other workstation survives this workstation's rewrite of
        // the order.
        EXPECT_EQ(valor("select PROBLEMA from ORDEM where ORDEM = 7").toString(), problema);
    }
    // The discount written in the second case is still there after the writes that followed it.
    EXPECT_EQ(centavos("select VALORDESC from ORDEM where ORDEM = 7"), 9500);
}

TEST_F(RegrasFechamento, OnlyLinesSavedFromTheUnitValueAreCheckedAgainstTheStock)
{
    using R = FechamentoOS::Resultado;
    using O = FechamentoOS::Origem;
    // stock: screws 5,000, screens 2,000; quantities in hundredths
    const struct {
        const char* caso;
        O origem;
        const char* codigo;
        qint64 quantidade;
        R resultado;
    } casos[] = {
        {"six screws from the quantity", O::Quantidade, "12", 600, R::Gravado},
        {"three screens from the quantity", O::Quantidade, "120", 300, R::Gravado},
        {"six screws from the unit value", O::ValorUnitario, "12", 600, R::EstoqueInsuficiente},
        {"5,01 screws from the unit value", O::ValorUnitario, "12", 501, R::EstoqueInsuficiente},
        {"the whole stock from the unit value", O::ValorUnitario, "12", 500, R::Gravado},
        {"the labour is never checked", O::ValorUnitario, "99999999", 100000, R::Gravado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Clears the order's lines before each case, so no duplicate code is hit and each case
        // counts only its own line.
        sql("delete from ORDEMDET where CODORDEM = 7");
        // The unit price of 100 cents does not matter here; only the quantity is compared with the
        // stock.
        EXPECT_EQ(FechamentoOS::gravaItem(7, item(c.codigo, "X", 100, c.quantidade), c.origem), c.resultado);
        // Exactly one line when recorded, none when refused.
        EXPECT_EQ(valor("select count(*) from ORDEMDET where CODORDEM = 7").toInt(), c.resultado == R::Gravado ? 1 : 0);
    }
    // the stock itself never changes
    EXPECT_EQ(valor("select QUANTIDADE from PRODUTO where CODIGO = '12'").value<Decimal>(), (Decimal{5000, 3}));
    EXPECT_EQ(valor("select QUANTIDADE from PRODUTO where CODIGO = '120'").value<Decimal>(), (Decimal{2000, 3}));
}

TEST_F(RegrasFechamento, ClosingWritesTheOrderAndOneReceiptTogether)
{
    using R = FechamentoOS::Resultado;
    using O = FechamentoOS::Origem;
    // Labour of 150000 cents and three screws at 250 cents give a total of 150750.
    ASSERT_EQ(FechamentoOS::gravaItem(7, item(CodigoMaoDeObra, DescricaoMaoDeObra, 150000, 100), O::Quantidade), R::Gravado);
    ASSERT_EQ(FechamentoOS::gravaItem(7, item("12", "PARAFUSO", 250, 300), O::Quantidade), R::Gravado);
    qint64 recebido = 0;
    // Closes with a 10 % discount of 15075 cents; the amount received is written back through the
    // last argument.
    ASSERT_EQ(FechamentoOS::fecha(7, 1000, 15075, recebimento("PIX"), &recebido), R::Gravado);
    // 150750 - 15075 = 135675 cents.
    EXPECT_EQ(recebido, 135675); // 1.507,50 - 150,75

    Query o(Conexao(), "select * from ORDEM where ORDEM = 7");
    o.exec();
    EXPECT_EQ(o.value("CONCLUIDO").toString(), "SIM");
    EXPECT_EQ(o.value("DATASOLUCAO").toDate(), hoje());
    EXPECT_EQ(o.value("VALORTOT").value<Decimal>().cents(), 150750);
    // The percent and value passed to fecha are stored with the order as given.
    EXPECT_EQ(o.value("DESCPER").value<Decimal>().cents(), 1000);
    EXPECT_EQ(o.value("VALORDESC").value<Decimal>().cents(), 15075);

    Query m(Conexao(), "select * from MOV_CAIXA");
    m.exec();
    ASSERT_EQ(m.rowCount(), 1);
    // The cash entry's history names the order number.
    EXPECT_EQ(m.value("HISTORICO").toString(), "REF. ORDEM DE SERVIÇO Nº 7");
    EXPECT_EQ(m.value("DATA_MOV").toDate(), hoje());
    // The time comes from the receipt's 11:00:00.
    EXPECT_EQ(m.value("HORA").toTime(), QTime(11, 0));
    EXPECT_EQ(m.value("TERMINAL").toInt(), 1);
    EXPECT_EQ(m.value("CAIXA").toInt(), 1);
    EXPECT_EQ(m.value("USUARIO").toString(), "ANA");
    EXPECT_EQ(m.value("TIPO").toString(), "R");
    EXPECT_EQ(m.value("VALOR").value<Decimal>().cents(), 135675);
    EXPECT_EQ(m.value("FORMA").toString(), "PIX");

    // a second closing of the same order writes nothing
    EXPECT_EQ(FechamentoOS::fecha(7, 0, 0, recebimento("DINHEIRO", 5)), R::OrdemFechada);
    EXPECT_EQ(valor("select count(*) from MOV_CAIXA").toInt(), 1);
    EXPECT_EQ(centavos("select VALORDESC from ORDEM where ORDEM = 7"), 15075);
}

TEST_F(RegrasFechamento, ClosingWithoutRegisterOrAboveTheTotal)
{
    using R = FechamentoOS::Resultado;
    using O = FechamentoOS::Origem;
    // The only line is 5000 cents, so 5000 is the largest discount allowed.
    ASSERT_EQ(FechamentoOS::gravaItem(7, item(CodigoMaoDeObra, DescricaoMaoDeObra, 5000, 100), O::Quantidade), R::Gravado);
    // a discount above what the lines add up to closes nothing
    EXPECT_EQ(FechamentoOS::fecha(7, 0, 5001, recebimento("PIX")), R::MaiorQueTotal);
    EXPECT_EQ(FechamentoOS::gravaDesconto(7, 0, 5001), R::MaiorQueTotal);
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");
    EXPECT_EQ(valor("select count(*) from MOV_CAIXA").toInt(), 0);

    // the discount alone, the order staying open
    EXPECT_EQ(FechamentoOS::gravaDesconto(7, 1000, 500), R::Gravado);
    EXPECT_EQ(centavos("select VALORDESC from ORDEM where ORDEM = 7"), 500);
    EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 7").toString(), "NAO");

    // terminal 2 has no register: the receipt goes to register 0, without form
    EXPECT_FALSE(FechamentoOS::caixaDoTerminal(2));
    // An empty form string; the receipt row below stores NULL for it.
    Recebimento r = recebimento(QString());
    r.terminal = 2;
    // A discount equal to the total is accepted and leaves a receipt of 0 cents.
    ASSERT_EQ(FechamentoOS::fecha(7, 0, 5000, r), R::Gravado);
    Query m(Conexao(), "select * from MOV_CAIXA");
    m.exec();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.value("CAIXA").toInt(), 0);
    EXPECT_EQ(m.value("TERMINAL").toInt(), 2);
    EXPECT_EQ(m.value("VALOR").value<Decimal>().cents(), 0);
    EXPECT_TRUE(m.value("FORMA").isNull());
}

} // namespace
