#include "precoproduto.h"

#include <limits>

namespace {

using Largo = __int128;

// A quotient too large for 64 bits (a price of trillions on a cent of cost)
// keeps its sign at the largest magnitude: a value the columns refuse, never
// one wrapped round into another.
qint64 satura(Largo q)
{
    constexpr Largo maior = std::numeric_limits<qint64>::max();
    return qint64(q > maior ? maior : q < -maior ? -maior : q);
}

// num / den rounded to the nearest integer, halves to the even neighbour.
qint64 divideParaPar(Largo num, Largo den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Largo q = num / den;
    Largo r = num % den;
    if (r < 0) {
        r = -r;
        const Largo dobro = 2 * r;
        if (dobro > den || (dobro == den && q % 2 != 0))
            --q;
    } else {
        const Largo dobro = 2 * r;
        if (dobro > den || (dobro == den && q % 2 != 0))
            ++q;
    }
    return satura(q);
}

// num / den rounded to the nearest integer, halves away from zero.
qint64 divideLongeDoZero(Largo num, Largo den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negativo = num < 0;
    const Largo a = negativo ? -num : num;
    const Largo q = (2 * a + den) / (2 * den);
    return satura(negativo ? -q : q);
}

} // namespace

RegrasPreco::RegrasPreco(const std::array<qint64, 4>& percentuais) : percentuais_(percentuais) {}

qint64 RegrasPreco::PrecoDeCusto(qint64 custo, qint64 margem)
{
    // margem is in hundredths of a percent: c × m / 10000 + c, the whole
    // price rounded once (a half cent goes to the even cent)
    return divideParaPar(Largo(custo) * margem + Largo(custo) * 10000, 10000);
}

qint64 RegrasPreco::MargemDePreco(qint64 preco, qint64 custo)
{
    // (p − c) / c × 100 percent, in hundredths of a percent
    return divideLongeDoZero((Largo(preco) - custo) * 10000, custo);
}

void RegrasPreco::CalculaNiveis(PrecosProduto& p) const
{
    for (size_t n = 0; n < 4; ++n)
        if (p.preco != 0 && percentuais_[n] != 0)
            p.valor[n] = PrecoDeCusto(p.preco, percentuais_[n]);
}

void RegrasPreco::SaiCusto(PrecosProduto& p) const
{
    p.preco = PrecoDeCusto(p.custo, p.margem);
    CalculaNiveis(p);
}

void RegrasPreco::SaiMargem(PrecosProduto& p) const
{
    if (p.custo != 0)
        p.preco = PrecoDeCusto(p.custo, p.margem);
    CalculaNiveis(p);
}

void RegrasPreco::SaiPreco(PrecosProduto& p) const
{
    // The price that cost and margin give is rounded to the cent, so taking
    // the margin back from it would change a margin nobody touched (1,01 at
    // 50% is 1,52, which gives 50,50%): only another price moves the margin.
    if (p.custo != 0 && p.preco != PrecoDeCusto(p.custo, p.margem))
        p.margem = MargemDePreco(p.preco, p.custo);
    CalculaNiveis(p);
}
