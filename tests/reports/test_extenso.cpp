// Amounts in words.

#include "extenso.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs an amount in cents with the exact words expected, so any change to the spacing is
// caught: doubled spaces such as "CEM  REAIS ", a leading space before "CENTO", and always a
// trailing space.
TEST(Extenso, AmountsInWords)
{
    const struct {
        // qint64 holds the top row, 429496729599 cents (4294967295,99), which is past the 32-bit
        // range.
        qint64 centavos;
        const char* palavras;
    } casos[] = {
        {1, "UM CENTAVO "},
        {50, "CINQÜENTA  CENTAVOS "},
        {99, "NOVENTA E NOVE CENTAVOS "},
        {100, "UM REAL "},
        {101, "UM REAL  E UM CENTAVO "},
        {200, "DOIS REAIS "},
        {2100, "VINTE E UM REAIS "},
        {10000, "CEM  REAIS "},
        {15000, " CENTO E CINQÜENTA  REAIS "},
        {31599, "TREZENTOS E QUINZE REAIS  E NOVENTA E NOVE CENTAVOS "},
        {100000, "UM MIL  REAIS "},
        {123456, "UM MIL DUZENTOS E TRINTA E QUATRO REAIS  E CINQÜENTA E SEIS CENTAVOS "},
        {1900000, "DEZENOVE MIL  REAIS "},
        {100000000, "UM MILHÃO  REAIS "},
        {200000000, "DOIS MILHÕES  REAIS "},
        {250000000, "DOIS MILHÕES QUINHENTOS  MIL  REAIS "},
        {100100000, "UM MILHÃO UM MIL  REAIS "},
        {100000000000, "UM BILHÃO  REAIS "},
        {429496729599, "QUATRO BILHÕES DUZENTOS E NOVENTA E QUATRO MILHÕES NOVECENTOS E SESSENTA E SETE MIL "
                       "DUZENTOS E NOVENTA E CINCO REAIS  E NOVENTA E NOVE CENTAVOS "},
    };
    for (const auto& c : casos) {
        // Tagging each check with the row's cents makes a failure name the amount that broke
        // inside the single loop.
        SCOPED_TRACE(c.centavos);
        EXPECT_EQ(Extenso(c.centavos), QString::fromUtf8(c.palavras));
    }
}

TEST(Extenso, WholeNumbers)
{
    // Zero yields an empty string, not a word for zero.
    EXPECT_EQ(NumeroExtenso(0), QString());
    EXPECT_EQ(NumeroExtenso(13), QStringLiteral("TREZE"));
    EXPECT_EQ(NumeroExtenso(30), QStringLiteral("TRINTA "));
    EXPECT_EQ(NumeroExtenso(100), QStringLiteral("CEM "));
    EXPECT_EQ(NumeroExtenso(119), QStringLiteral(" CENTO E DEZENOVE"));
    EXPECT_EQ(NumeroExtenso(900), QStringLiteral("NOVECENTOS "));
    EXPECT_EQ(NumeroExtenso(1000), QStringLiteral("UM MIL "));
    EXPECT_EQ(NumeroExtenso(3000003), QStringLiteral("TRÊS MILHÕES TRÊS"));
    // Only the first 21 characters of the words for the largest 32-bit unsigned value are
    // compared.
    EXPECT_EQ(NumeroExtenso(4294967295u).left(21), QStringLiteral("QUATRO BILHÕES DUZENT"));
}

// The message starts with the amount in whole reais, truncated: -100 cents gives "-1", and
// 429496729600 cents gives "4294967296", one cent past the top of the range.
TEST(Extenso, OutsideTheRangeRaises)
{
    const struct {
        qint64 centavos;
        const char* mensagem;
    } casos[] = {
        {0, "0 Valor fora da faixa 0,01..4294967295,99"},
        {-100, "-1 Valor fora da faixa 0,01..4294967295,99"},
        {500000000000, "5000000000 Valor fora da faixa 0,01..4294967295,99"},
        {429496729600, "4294967296 Valor fora da faixa 0,01..4294967295,99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.centavos);
        try {
            Extenso(c.centavos);
            // Reaching this line means no exception was thrown. Any exception other than
            // ErroFaixaExtenso escapes the catch and gtest reports it as a failure.
            ADD_FAILURE() << "no error";
        } catch (const ErroFaixaExtenso& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
}

TEST(Extenso, FloatingAmountsAreRoundedToCentsFirst)
{
    const struct {
        double valor;
        const char* palavras;
    } casos[] = {
        {1.0, "UM REAL "},
        {0.29, "VINTE E NOVE CENTAVOS "},   // 28,999... in binary
        {1.999, "DOIS REAIS "},             // never "CEM CENTAVOS"
        {0.125, "DOZE CENTAVOS "},          // halves to the even cent
        {0.135, "QUATORZE CENTAVOS "},
        {4294967295.99, "QUATRO BILHÕES DUZENTOS E NOVENTA E QUATRO MILHÕES NOVECENTOS E SESSENTA E SETE MIL "
                        "DUZENTOS E NOVENTA E CINCO REAIS  E NOVENTA E NOVE CENTAVOS "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(ExtensoValor(c.valor), QString::fromUtf8(c.palavras));
    }
    // 0.004 rounds to zero cents, which is below the one-cent floor, 5000000000.0 is above
    // 4294967295,99, and NaN must raise instead of producing words.
    EXPECT_THROW(ExtensoValor(0.004), ErroFaixaExtenso);
    EXPECT_THROW(ExtensoValor(5000000000.0), ErroFaixaExtenso);
    EXPECT_THROW(ExtensoValor(std::nan("")), ErroFaixaExtenso);
}

} // namespace
