/*
 * Chooses how a search by typed text reads its rows. RegraLeitura::escolhe turns the counts into a
 * way, and SondasDaBusca::escolhe runs only the counting statements that way needs. It reuses the
 * previous keystroke's counts when the new text extends the old one in the same context. The text
 * helpers split a LIKE pattern at its first wildcard, which decides whether an index can seek it
 * and whether two texts share a beginning.
 */
#include "leiturabusca.h"

#include "database.h"

#include <algorithm>

LeituraBusca RegraLeitura::escolhe(bool mesmaColuna, bool buscavel, bool mesmaTabela, int achados, int noInicio,
                                   int amostra)
{
    if (!buscavel)
        return LeituraBusca::Servidor;
    // This comes before the mesmaColuna test, so a pattern with 0 or 1 matches in its sample is
    // sorted even in the searched column's own order. A -1 (not counted) never passes the >= 0
    // test.
    if (amostra >= 0 && amostra < MinimoAmostra)
        return LeituraBusca::Ordena;
    if (mesmaColuna)
        return LeituraBusca::Navega;
    if (achados >= 0 && achados < LimiteSonda)
        return LeituraBusca::Ordena;
    // Reached only with achados at LimiteSonda or more, where precisaInicio made noInicio a real
    // count. For example, 3 matches choose Percorre across tables (minimo 3) but not within one
    // table (minimo 4).
    if (noInicio >= minimo(mesmaTabela))
        return LeituraBusca::Percorre;
    return mesmaTabela ? LeituraBusca::Filtra : LeituraBusca::Ordena;
}

LeituraBusca SondasDaBusca::escolhe(Connection& conn, const QString& contexto, const QString& texto, bool mesmaColuna,
                                    bool mesmaTabela, const std::function<ComandoSql()>& achados,
                                    const std::function<ComandoSql()>& inicio,
                                    const std::function<ComandoSql()>& amostra)
{
    const bool buscavel = temInicio(texto);
    // typed on from the last search: its matches are among the last ones
    const bool continua = contexto == contexto_ && !texto_.isEmpty() && texto.startsWith(texto_);
    // The literal part before the first wildcard is unchanged, e.g. "MAR%" then "MAR%Z", so the
    // counts over that beginning stay what they were.
    const bool mesmoInicio = continua && inicioLiteral(texto) == inicioLiteral(texto_);
    const auto conta = [&conn](const ComandoSql& c) { return int(queryValue(conn, c.sql, c.params).toLongLong()); };
    int n = -1;
    int primeiros = -1;
    int padrao = -1;
    try {
        if (RegraLeitura::precisaAchados(mesmaColuna, buscavel)) {
            // A longer text matches no more rows. A count of 150 for "MAR" therefore still chooses
            // Ordena for "MARI"; a count that reached 200 is run again unless the beginning is the
            // same.
            if (continua && achados_ >= 0 && (mesmoInicio || achados_ < RegraLeitura::LimiteSonda))
                n = achados_;
            else
                n = conta(achados());
            if (RegraLeitura::precisaInicio(n)) {
                // (a pattern samples its beginning when none of them match:
                // a few may have fallen to none)
                if (continua && noInicio_ >= 0 && noInicio_ < RegraLeitura::minimo(mesmaTabela)
                    && (noInicio_ == 0 || !temCuringa(texto)))
                    primeiros = noInicio_;
                else
                    primeiros = conta(inicio());
            }
        }
        if (RegraLeitura::precisaAmostra(mesmaColuna, buscavel, temCuringa(texto), n, primeiros)) {
            // the same first rows of the same beginning: a longer pattern
            // matches fewer of them
            if (mesmoInicio && amostra_ >= 0 && amostra_ < RegraLeitura::MinimoAmostra)
                padrao = amostra_;
            else
                padrao = conta(amostra());
        }
    } catch (const DbError&) {
        esquece();
        return LeituraBusca::Servidor; // the server chooses the plan itself
    }
    contexto_ = contexto;
    texto_ = texto;
    achados_ = n;
    noInicio_ = primeiros;
    amostra_ = padrao;
    return RegraLeitura::escolhe(mesmaColuna, buscavel, mesmaTabela, n, primeiros, padrao);
}

QString inicioLiteral(const QString& texto)
{
    // The earlier of the first % and the first _ ends the literal part, e.g. "AB_C%" gives "AB".
    qsizetype fim = texto.size();
    for (QChar curinga : {QLatin1Char('%'), QLatin1Char('_')}) {
        const qsizetype i = texto.indexOf(curinga);
        if (i >= 0)
            fim = std::min(fim, i);
    }
    return texto.left(fim);
}

bool temCuringa(const QString& texto)
{
    return inicioLiteral(texto).size() < texto.size();
}

bool temInicio(const QString& texto)
{
    return !texto.startsWith(QLatin1Char('%')) && !texto.startsWith(QLatin1Char('_'));
}
