#include "leiturabusca.h"

#include "database.h"

#include <algorithm>

LeituraBusca RegraLeitura::escolhe(bool mesmaColuna, bool buscavel, bool mesmaTabela, int achados, int noInicio)
{
    if (!buscavel)
        return LeituraBusca::Servidor;
    if (mesmaColuna)
        return LeituraBusca::Navega;
    if (achados >= 0 && achados < LimiteSonda)
        return LeituraBusca::Ordena;
    if (noInicio >= (mesmaTabela ? MinimoInicio : MinimoOutraTabela))
        return LeituraBusca::Percorre;
    return mesmaTabela ? LeituraBusca::Filtra : LeituraBusca::Ordena;
}

LeituraBusca sondaLeitura(Connection& conn, bool mesmaColuna, bool buscavel, bool mesmaTabela,
                          const std::function<ComandoSql()>& achados, const std::function<ComandoSql()>& inicio)
{
    int n = -1;
    int primeiros = -1;
    if (RegraLeitura::precisaAchados(mesmaColuna, buscavel)) {
        try {
            const ComandoSql c = achados();
            n = int(queryValue(conn, c.sql, c.params).toLongLong());
            if (RegraLeitura::precisaInicio(n)) {
                const ComandoSql d = inicio();
                primeiros = int(queryValue(conn, d.sql, d.params).toLongLong());
            }
        } catch (const DbError&) {
            return LeituraBusca::Servidor; // the server chooses the plan itself
        }
    }
    return RegraLeitura::escolhe(mesmaColuna, buscavel, mesmaTabela, n, primeiros);
}

QString inicioLiteral(const QString& texto)
{
    qsizetype fim = texto.size();
    for (QChar curinga : {QLatin1Char('%'), QLatin1Char('_')}) {
        const qsizetype i = texto.indexOf(curinga);
        if (i >= 0)
            fim = std::min(fim, i);
    }
    return texto.left(fim);
}

bool temInicio(const QString& texto)
{
    return !texto.startsWith(QLatin1Char('%')) && !texto.startsWith(QLatin1Char('_'));
}
