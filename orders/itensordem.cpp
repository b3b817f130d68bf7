/*
 * Keeps ORDEM.VALORTOT equal to the sum of the order's ORDEMDET lines, all amounts handled as
 * whole cents. SomaItensOrdem reads the sum. AtualizaTotalOrdem writes it inside the caller's
 * transaction, or inside its own retried transaction when given none, and throws OrdemConcluida
 * when the order is concluded. ExcluiItemOrdem deletes a line and rewrites the total in one
 * transaction. TotalItem and TotalNaColuna check amounts against the largest NUMERIC(15,2) value.
 */
#include "itensordem.h"

#include "database.h"

namespace {
// Largest amount, in cents, of a NUMERIC(15,2) column.
constexpr qint64 kMaiorValor = 999999999999999LL;
} // namespace

qint64 SomaItensOrdem(Connection& conn, int ordem, Transaction* tr)
{
    const QVariant v = queryValue(conn,
                                  QStringLiteral("select coalesce(sum(VALORTOTAL), 0) as TOT from ORDEMDET "
                                                 "where CODORDEM = :pord"),
                                  {{QStringLiteral("pord"), ordem}}, tr);
    // A Decimal result already carries cents; any other type is read as whole units and scaled, so
    // a plain 3 becomes 300.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().cents();
    return v.toLongLong() * 100;
}

OrdemConcluida::OrdemConcluida() : DbError(QStringLiteral("Ordem já Fechada / Concluída !!!")) {}

TotalOrdemGrandeDemais::TotalOrdemGrandeDemais() : DbError(QStringLiteral("Valor Total da Ordem é grande demais")) {}

bool TotalNaColuna(qint64 centavos)
{
    // The range is symmetric, so a negative total is accepted down to minus the same limit.
    return centavos <= kMaiorValor && centavos >= -kMaiorValor;
}

qint64 AtualizaTotalOrdem(Connection& conn, int ordem, Transaction* tr)
{
    // Without a transaction, the function calls itself with one it owns, so the sum and the update
    // commit together; RepeteSeConflito runs the whole lambda again on a conflict.
    if (!tr) {
        // the sum and its writing in one transaction of their own, made
        // again when another workstation's change of the order met it
        return RepeteSeConflito([&] {
            Transaction proprio(conn);
            const qint64 soma = AtualizaTotalOrdem(conn, ordem, &proprio);
            proprio.commit();
            return soma;
        });
    }
    const qint64 soma = SomaItensOrdem(conn, ordem, tr);
    Query q(conn,
            QStringLiteral("UPDATE ORDEM SET VALORTOT = :pTot where ORDEM = :pOrd and CONCLUIDO IS DISTINCT FROM 'SIM'"),
            tr);
    q.bind(QStringLiteral("pTot"), QVariant::fromValue(Decimal::fromCents(soma)));
    q.bind(QStringLiteral("pOrd"), ordem);
    q.exec();
    // No row updated means either the order is not stored yet or it is concluded. The count tells
    // the two apart: only a concluded order throws, and an unstored one returns the sum without
    // writing it.
    if (q.rowsAffected() == 0
        && queryValue(conn, QStringLiteral("select count(*) from ORDEM where ORDEM = :pOrd and CONCLUIDO = 'SIM'"),
                      {{QStringLiteral("pOrd"), ordem}}, tr)
                   .toInt()
            > 0)
        throw OrdemConcluida();
    return soma;
}

bool OrdemConcluidaGravada(Connection& conn, int ordem, Transaction& tr)
{
    // "with lock" keeps the row locked until `tr` ends, so the CONCLUIDO value read here cannot
    // change before the caller commits. A missing row reads as not concluded.
    Query q(conn, QStringLiteral("select CONCLUIDO from ORDEM where ORDEM = :pOrd with lock"), &tr);
    q.bind(QStringLiteral("pOrd"), ordem);
    q.exec();
    return !q.isEmpty() && q.value(QStringLiteral("CONCLUIDO")).toString() == QLatin1String("SIM");
}

qint64 ExcluiItemOrdem(Connection& conn, int ordem, const QString& produto)
{
    // The delete and the new total share `tr`, so neither commits without the other, and a
    // conflict repeats both.
    return RepeteSeConflito([&] {
        Transaction tr(conn);
        execSql(conn, QStringLiteral("delete from ORDEMDET where CODORDEM = :pOrd and CODPRODUTO = :pPro"),
                {{QStringLiteral("pOrd"), ordem}, {QStringLiteral("pPro"), produto}}, &tr);
        const qint64 soma = AtualizaTotalOrdem(conn, ordem, &tr);
        tr.commit();
        return soma;
    });
}

std::optional<qint64> TotalItem(qint64 quantidade, qint64 unitario)
{
    // The product is taken in 128 bits, so it cannot overflow before the limit check; 3 units at
    // 1250 cents gives 3750.
    const __int128 total = __int128(quantidade) * unitario;
    if (total > kMaiorValor || total < -kMaiorValor)
        return std::nullopt;
    return qint64(total);
}
