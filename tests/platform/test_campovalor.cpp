/*
 * Tests how a column's rule reads typed amounts. LeValor turns text into an integer in the rule's
 * smallest unit, so money comes out in cents and RegraNumerico with 3 decimals in thousandths. A
 * text the rule refuses reads as no value. InstalaCampoValor attaches a rule to a QLineEdit;
 * RegraDoCampo returns that rule, and LeCampoValor reads the editor's text under it.
 */
#include "campovalor.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// The rules of the amount edit, worked out by hand: -1 refused.
TEST(CampoValor, ReadsUnderTheColumnsRule)
{
    // By default money refuses a sign: "-5,00" is refused under plain RegraDinheiro but reads as
    // -500 under this rule.
    RegraValor comSinal = RegraDinheiro("MARGEMLUCRO");
    comSinal.negativo = true;
    const struct {
        const char* texto;
        RegraValor regra;
        qint64 esperado;
    } casos[] = {
        {"10,50", RegraDinheiro("V"), 1050},
        {"1.234,56", RegraDinheiro("V"), 123456},
        {"1.234", RegraDinheiro("V"), 123400},
        {"10.50", RegraDinheiro("V"), -1},            // misgrouped
        {"12,345", RegraDinheiro("V"), -1},           // three decimals in two
        {"9999999999999,99", RegraDinheiro("V"), 999999999999999},
        {"9.999.999.999.999,99", RegraDinheiro("V"), 999999999999999},
        {"99999999999999,99", RegraDinheiro("V"), -1}, // 14 whole digits
        {"-5,00", RegraDinheiro("V"), -1},
        {"-0", RegraDinheiro("V"), -1},
        {"-5,00", comSinal, -500},
        {"-99999999999999", comSinal, -1},
        {"1,5", RegraQuantidadeInteira("Q"), -1},
        {"1.234", RegraQuantidadeInteira("Q"), 1234},
        {"1,00", RegraQuantidadeInteira("Q"), -1},
        {"0,001", RegraNumerico("Q", 3), 1},
        {"999999999999,999", RegraNumerico("Q", 3), 999999999999999},
        {"1000000000000", RegraNumerico("Q", 3), -1},
        {"999999999", RegraInteiro("KM"), 999999999},
        {"1000000000", RegraInteiro("KM"), -1},
        {" 7 ", RegraInteiro("KM"), 7},
        {"abc", RegraDinheiro("V"), -1},
        {"", RegraDinheiro("V"), -1},
    };
    for (const auto& c : casos) {
        const std::optional<qint64> v = LeValor(QString::fromLatin1(c.texto), c.regra);
        // value_or(-1) turns a refused reading into -1, so each case compares one number.
        EXPECT_EQ(v.value_or(-1), c.esperado) << c.texto;
    }
}

TEST(CampoValor, EveryKeyReachesTheTextAndTheReadingSaysWhy)
{
    QLineEdit e;
    e.setValidator(nullptr);
    // The validator and the length limit of 4 are set before installing; the test expects the 24
    // typed characters to reach the text whole.
    e.setMaxLength(4);
    InstalaCampoValor(&e, RegraDinheiro("VALOR"));
    ASSERT_TRUE(RegraDoCampo(&e).has_value());
    EXPECT_EQ(RegraDoCampo(&e)->campo, "VALOR");
    // nothing swallowed, nothing cut
    QTest::keyClicks(&e, "-99.999.999.999.999,999x");
    EXPECT_EQ(e.text(), "-99.999.999.999.999,999x");
    LeituraValor l = LeCampoValor(&e);
    // The reading is refused, yet it keeps the full text so the caller can show what was typed.
    EXPECT_TRUE(l.recusado());
    EXPECT_EQ(l.texto, "-99.999.999.999.999,999x");
    e.clear();
    // An empty editor reads as Vazio, a state apart from a refused reading.
    EXPECT_EQ(LeCampoValor(&e).estado, LeituraValor::Vazio);
    QTest::keyClicks(&e, "1.234,5");
    l = LeCampoValor(&e);
    EXPECT_TRUE(l.lido());
    // One decimal digit is accepted: "1.234,5" reads as 123450 cents.
    EXPECT_EQ(l.valor, 123450);
    QLineEdit outro;
    // An editor that never had InstalaCampoValor has no rule.
    EXPECT_FALSE(RegraDoCampo(&outro).has_value());
}
