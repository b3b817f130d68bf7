/*
 * Takes values from database generators with GEN_ID(name,1), either once through the static
 * GeraCodigo or through an instance that keeps a generator name, a connection and the last value
 * drawn. The name is checked against geradores() before it is put into the statement text.
 */
#include "dbxautoinc.h"

#include "database.h"

const QStringList& TDBXAutoInc::geradores()
{
    static const QStringList g = {QStringLiteral("CLIENTE_CONT"), QStringLiteral("APARELHO_CONT"),
                                  QStringLiteral("RECIBO_CONT"), QStringLiteral("ORDEM_CONT")};
    return g;
}

int TDBXAutoInc::GeraCodigo(const QString& Gerador, Connection& Conexao, Transaction* tr)
{
    // The generator name is part of the statement text, so only known names pass.
    if (!sqlIdentifierAllowed(Gerador, geradores()))
        throw DbError(QStringLiteral("Gerador desconhecido: %1").arg(Gerador));
    // The name is upper-cased for the statement. The INTEGER result is read as a 64-bit number and
    // then narrowed to int.
    const QVariant v = queryValue(
        Conexao,
        QStringLiteral("SELECT CAST(GEN_ID(") + Gerador.toUpper() + QStringLiteral(",1) AS INTEGER) AS CODIGO FROM RDB$DATABASE"),
        {}, tr);
    return int(v.toLongLong());
}

int TDBXAutoInc::Execute()
{
    if (!conexao_)
        throw DbError(QStringLiteral("Gerador sem conexão"));
    // ultimo_ changes only after a successful draw; a thrown DbError leaves the previous value.
    ultimo_ = GeraCodigo(nomeGerador_, *conexao_);
    return ultimo_;
}
