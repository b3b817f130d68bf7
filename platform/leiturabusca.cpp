#include "leiturabusca.h"

#include "database.h"

#include <algorithm>

LeituraBusca RegraLeitura::escolhe(bool mesmaColuna, bool buscavel, bool mesmaTabela, int achados, int noInicio)
{
    if (!buscavel)
        return LeituraBusca::Servidor;
    if (achados >= 0 && achados < LimiteSonda)
        return LeituraBusca::Ordena;
    if (mesmaColuna)
        return LeituraBusca::Navega;
    if (noInicio >= minimo(mesmaTabela))
        return LeituraBusca::Percorre;
    return mesmaTabela ? LeituraBusca::Filtra : LeituraBusca::Ordena;
}

LeituraBusca SondasDaBusca::escolhe(Connection& conn, const QString& contexto, const QString& texto, bool mesmaColuna,
                                    bool mesmaTabela, const std::function<ComandoSql()>& achados,
                                    const std::function<ComandoSql()>& inicio)
{
    const bool buscavel = temInicio(texto);
    // typed on from the last search: its matches are among the last ones
    const bool continua = contexto == contexto_ && !texto_.isEmpty() && texto.startsWith(texto_);
    const auto conta = [&conn](const ComandoSql& c) { return int(queryValue(conn, c.sql, c.params).toLongLong()); };
    int n = -1;
    int primeiros = -1;
    if (RegraLeitura::precisaAchados(mesmaColuna, buscavel, temCuringa(texto))) {
        try {
            if (continua && achados_ >= 0 && achados_ < RegraLeitura::LimiteSonda)
                n = achados_;
            else
                n = conta(achados());
            if (RegraLeitura::precisaInicio(mesmaColuna, n)) {
                if (continua && noInicio_ >= 0 && noInicio_ < RegraLeitura::minimo(mesmaTabela))
                    primeiros = noInicio_;
                else
                    primeiros = conta(inicio());
            }
        } catch (const DbError&) {
            esquece();
            return LeituraBusca::Servidor; // the server chooses the plan itself
        }
    }
    contexto_ = contexto;
    texto_ = texto;
    achados_ = n;
    noInicio_ = primeiros;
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

bool temCuringa(const QString& texto)
{
    return inicioLiteral(texto).size() < texto.size();
}

QString planoSonda(const QString& tabela, const QString& indice, const QString& texto)
{
    return (temCuringa(texto) ? QStringLiteral("%1 INDEX (%2)") : QStringLiteral("%1 ORDER %2")).arg(tabela, indice);
}

bool temInicio(const QString& texto)
{
    return !texto.startsWith(QLatin1Char('%')) && !texto.startsWith(QLatin1Char('_'));
}
