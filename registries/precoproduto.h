#pragma once
// Pricing of a product, with no screen: the cash price from the cost and the
// profit margin, the four price levels from the configuration's
// percentages, and the margin back from a typed cash price.
//
// Amounts are exact: money in cents, percentages in hundredths of a percent
// (35% is 3500).  Results are rounded to the cent, halves to the even
// neighbour; a margin worked back from a price keeps two decimals (halves
// away from zero, as the column stores it).

#include <QtGlobal>
#include <array>

struct PrecosProduto {
    qint64 custo = 0;             // VALCUSTO, cents
    qint64 margem = 0;            // MARGEMLUCRO, hundredths of a percent
    qint64 preco = 0;             // PRECO (cash price), cents
    std::array<qint64, 4> valor{}; // VALOR1 .. VALOR4, cents
};

class RegrasPreco {
public:
    // PERCENTUAL01 .. PERCENTUAL04, hundredths of a percent.
    explicit RegrasPreco(const std::array<qint64, 4>& percentuais = {});

    const std::array<qint64, 4>& percentuais() const { return percentuais_; }

    // c × m / 100 + c, the whole price rounded to the cent (halves to even).
    static qint64 PrecoDeCusto(qint64 custo, qint64 margem);
    // (p − c) × 100 / c with two decimals; c must not be 0.
    static qint64 MargemDePreco(qint64 preco, qint64 custo);

    // Each level n whose percentage is not 0 becomes preco × p / 100 + preco,
    // rounded as a whole like the price, while the cash price is not 0; the
    // other levels keep their values.
    void CalculaNiveis(PrecosProduto& p) const;

    // Leaving the cost: the cash price from cost and margin, then the levels.
    void SaiCusto(PrecosProduto& p) const;
    // Leaving the margin: with a cost, the cash price from it; then the levels.
    void SaiMargem(PrecosProduto& p) const;
    // Leaving the cash price: with a cost, the margin back; then the levels.
    void SaiPreco(PrecosProduto& p) const;

private:
    std::array<qint64, 4> percentuais_;
};
