// Pricing of products: cash price from cost and margin, the four levels from
// the configuration's percentages, and the margin back from a typed price.

#include "precoproduto.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

enum class Saida { Custo, Margem, Preco };

struct Caso {
    const char* nome;
    Saida saida;
    PrecosProduto antes;
    std::array<qint64, 4> percentuais;
    PrecosProduto depois;
};

// amounts in cents, percentages in hundredths of a percent
const Caso casos[] = {
    {"cost and margin give the price and the first level", Saida::Custo,
     {10000, 3500, 0, {0, 0, 0, 0}}, {1000, 0, 0, 0},
     {10000, 3500, 13500, {14850, 0, 0, 0}}},
    {"every level with a percentage, the others kept", Saida::Custo,
     {10000, 3500, 0, {1, 2, 3, 4}}, {1000, 2000, 0, -1000},
     {10000, 3500, 13500, {14850, 16200, 3, 12150}}},
    {"cost 0 leaving the cost: price 0 and the levels kept", Saida::Custo,
     {0, 3500, 5000, {7, 7, 7, 7}}, {1000, 1000, 1000, 1000},
     {0, 3500, 0, {7, 7, 7, 7}}},
    {"cost 0 leaving the margin: only the levels change", Saida::Margem,
     {0, 3500, 5000, {0, 0, 0, 0}}, {1000, 0, 0, 0},
     {0, 3500, 5000, {5500, 0, 0, 0}}},
    // a level below the cash price: 1,05 - 10% = 0,945 -> 0,94; 1,05 - 50% =
    // 0,525 -> 0,52; 1,05 - 99,5% = 0,00525 -> 0,01 (more than half a cent)
    {"negative levels, half a cent to the even cent (down)", Saida::Preco,
     {0, 0, 105, {0, 0, 0, 0}}, {-1000, -5000, -9950, 0},
     {0, 0, 105, {94, 52, 1, 0}}},
    // 1,15 - 10% = 1,035 -> 1,04
    {"negative level, half a cent to the even cent (up)", Saida::Preco,
     {0, 0, 115, {0, 0, 0, 0}}, {-1000, 0, 0, 0},
     {0, 0, 115, {104, 0, 0, 0}}},
    {"cost 0 leaving the price: the margin is kept", Saida::Preco,
     {0, 3500, 5000, {0, 0, 0, 0}}, {0, 2000, 0, 0},
     {0, 3500, 5000, {0, 6000, 0, 0}}},
    {"a new margin reprices", Saida::Margem,
     {12000, 1000, 0, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {12000, 1000, 13200, {0, 0, 0, 0}}},
    {"cash price 150.00 on cost 120.00 gives margin 25.00", Saida::Preco,
     {12000, 0, 15000, {0, 0, 0, 0}}, {1000, 0, 0, 0},
     {12000, 2500, 15000, {16500, 0, 0, 0}}},
    {"a margin that does not divide keeps two decimals", Saida::Preco,
     {3000, 0, 10000, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {3000, 23333, 10000, {0, 0, 0, 0}}},
    {"a price under the cost gives a negative margin", Saida::Preco,
     {300, 0, 200, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {300, -3333, 200, {0, 0, 0, 0}}},
    {"half a hundredth of margin goes away from zero", Saida::Preco,
     {20000, 0, 20001, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {20000, 1, 20001, {0, 0, 0, 0}}},
    // the whole price is rounded: 1,01 + 50% = 1,515 -> 1,52 (2 is even);
    // 1,03 + 50% = 1,545 -> 1,54 (4 is even)
    {"half a cent of price goes to the even cent (up)", Saida::Custo,
     {101, 5000, 0, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {101, 5000, 152, {0, 0, 0, 0}}},
    {"half a cent of price goes to the even cent (down)", Saida::Custo,
     {103, 5000, 0, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {103, 5000, 154, {0, 0, 0, 0}}},
    // levels likewise: 1,52 + 50% = 2,28 exactly; 1,52 + 12,5% = 1,71 exactly;
    // 1,52 + 0,25% = 1,5238 -> 1,52; 1,52 + 37,5% = 2,09 exactly
    {"levels of an odd-cent price, each rounded as a whole", Saida::Custo,
     {101, 5000, 0, {0, 0, 0, 0}}, {5000, 1250, 25, 3750},
     {101, 5000, 152, {228, 171, 152, 209}}},
    // 1,03 price given: + 50% = 1,545 -> 1,54; - 50% = 0,515 -> 0,52
    {"a level landing on half a cent goes to the even cent", Saida::Preco,
     {0, 0, 103, {0, 0, 0, 0}}, {5000, -5000, 0, 0},
     {0, 0, 103, {154, 52, 0, 0}}},
    // passing through the price that cost and margin gave keeps the typed
    // margin (1,01 + 50% -> 1,52 would give 50,50 back); a price typed over
    // it gives its margin: (1,51 - 1,01) / 1,01 = 49,504...% -> 49,50
    {"leaving the price cost and margin gave keeps the margin", Saida::Preco,
     {101, 5000, 152, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {101, 5000, 152, {0, 0, 0, 0}}},
    {"a price typed over the computed one gives its margin", Saida::Preco,
     {101, 5000, 151, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {101, 4950, 151, {0, 0, 0, 0}}},
    {"large amounts stay exact", Saida::Custo,
     {99999999999999LL, 9999, 0, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {99999999999999LL, 9999, 199989999999998LL, {0, 0, 0, 0}}},
    // (9.999.999.999.999,99 - 0,01) / 0,01 x 10000: past 64 bits, kept at
    // the largest positive, which the column refuses (it once wrapped to a
    // negative margin)
    {"a margin past 64 bits keeps its sign at the largest value", Saida::Preco,
     {1, 0, 999999999999999LL, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {1, std::numeric_limits<qint64>::max(), 999999999999999LL, {0, 0, 0, 0}}},
    {"a price past 64 bits likewise", Saida::Custo,
     {999999999999999LL, 999999999999999LL, 0, {0, 0, 0, 0}}, {0, 0, 0, 0},
     {999999999999999LL, 999999999999999LL, std::numeric_limits<qint64>::max(), {0, 0, 0, 0}}},
};

} // namespace

TEST(RegrasPreco, TableOfCases)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const RegrasPreco regras(c.percentuais);
        PrecosProduto p = c.antes;
        switch (c.saida) {
        case Saida::Custo: regras.SaiCusto(p); break;
        case Saida::Margem: regras.SaiMargem(p); break;
        case Saida::Preco: regras.SaiPreco(p); break;
        }
        EXPECT_EQ(p.custo, c.depois.custo);
        EXPECT_EQ(p.margem, c.depois.margem);
        EXPECT_EQ(p.preco, c.depois.preco);
        for (size_t n = 0; n < 4; ++n)
            EXPECT_EQ(p.valor[n], c.depois.valor[n]) << "level " << n + 1;
    }
}
