/*
 * Holds the service-order rules that need only a connection or plain dates: the warranty day
 * count, text cutting, reserving a new order number from generator ORDEM_CONT, and single-row key
 * lookups for browsing. The four browsing functions share one helper, which turns a missing row
 * into 0.
 */
#include "regrasordem.h"

#include "database.h"
#include "dbxautoinc.h"
#include "textocoluna.h"

bool RetornoEmGarantia(const QDate& solucao, const QDate& hoje)
{
    if (!solucao.isValid() || !hoje.isValid())
        return false;
    // Counts whole days from solution to return: a solution on 1 March and a return on 30 May is
    // 90 days, still inside.
    return solucao.daysTo(hoje) <= DiasGarantia;
}

QString CortaTexto(const QString& texto, int tamanho)
{
    return tamanho > 0 ? CortaCaracteres(texto, tamanho) : texto;
}

int ReservaNumeroOrdem(Connection& conn)
{
    const int numero = TDBXAutoInc::GeraCodigo(QStringLiteral("ORDEM_CONT"), conn);
    // A generator left behind the orders already in the table (orders
    // brought in from elsewhere) is moved past the highest one, by the same
    // atomic advance, so that the number is still this workstation's alone.
    const QVariant maior = queryValue(conn, QStringLiteral("SELECT FIRST 1 ORDEM FROM ORDEM ORDER BY ORDEM DESC"));
    // No row, a null value, or a highest stored order already below the reserved number keeps that
    // number as it is.
    if (!maior.isValid() || maior.isNull() || maior.toLongLong() < numero)
        return numero;
    // Steps the generator by the gap plus one so it lands one past the highest order: reserved 40
    // with a highest of 57 gives a step of 18 and returns 58.
    const QVariant v = queryValue(conn, QStringLiteral("SELECT CAST(GEN_ID(ORDEM_CONT, CAST(:SALTO AS BIGINT)) AS INTEGER) FROM RDB$DATABASE"),
                                  {{QStringLiteral("SALTO"), maior.toLongLong() - numero + 1}});
    return v.toInt();
}

namespace {
int numero(Connection& conn, const QString& sql, int ordem = 0)
{
    QVariantMap p;
    // Only queries that name :PORD get the parameter, so the first and last lookups run without
    // it.
    if (sql.contains(QLatin1String(":PORD")))
        p.insert(QStringLiteral("PORD"), ordem);
    const QVariant v = queryValue(conn, sql, p);
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}
} // namespace

int PrimeiraOrdem(Connection& conn)
{
    return numero(conn, QStringLiteral("SELECT FIRST 1 ORDEM FROM ORDEM ORDER BY ORDEM"));
}

int UltimaOrdem(Connection& conn)
{
    return numero(conn, QStringLiteral("SELECT FIRST 1 ORDEM FROM ORDEM ORDER BY ORDEM DESC"));
}

int OrdemAnterior(Connection& conn, int ordem)
{
    return numero(conn, QStringLiteral("SELECT FIRST 1 ORDEM FROM ORDEM WHERE ORDEM < :PORD ORDER BY ORDEM DESC"), ordem);
}

int OrdemSeguinte(Connection& conn, int ordem)
{
    return numero(conn, QStringLiteral("SELECT FIRST 1 ORDEM FROM ORDEM WHERE ORDEM > :PORD ORDER BY ORDEM"), ordem);
}

std::optional<OrdemDaSerie> UltimaOrdemDaSerie(Connection& conn, const QString& serie, int exceto)
{
    // NULLS LAST puts undated orders after every dated one; ORDEM DESC breaks ties between equal
    // dates in favour of the higher order number.
    Query q(conn, QStringLiteral("SELECT FIRST 1 ORDEM, DATASOLUCAO FROM ORDEM WHERE SERIE = :PSERIE AND ORDEM <> :PORD "
                                 "ORDER BY DATASOLUCAO DESC NULLS LAST, ORDEM DESC"));
    q.bind(QStringLiteral("PSERIE"), serie);
    q.bind(QStringLiteral("PORD"), exceto);
    q.exec();
    if (q.isEmpty())
        return std::nullopt;
    return OrdemDaSerie{q.value(QStringLiteral("ORDEM")).toInt(), q.value(QStringLiteral("DATASOLUCAO")).toDate()};
}
