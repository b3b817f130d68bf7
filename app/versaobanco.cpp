/*
 * Compares the database's structure with the one this build expects, fixed at compile time by
 * OS_VERSAO_BANCO. VerificaVersaoBanco first requires every table the program uses, refusing any
 * other database, then reads the stored version. AvisoVersaoBanco throws for a newer database,
 * returns an empty string for an equal one, and returns a warning with the upgrade command for an
 * older one, leaving the program to go on.
 */
#include "versaobanco.h"

#include <QSet>

#ifndef OS_VERSAO_BANCO
#error "OS_VERSAO_BANCO comes from the build (the highest step of db/upgrades)"
#endif

int VersaoEsperadaBanco()
{
    return OS_VERSAO_BANCO;
}

int LeVersaoBanco(Connection& conn)
{
    // A database without the VERSAO_BANCO table counts as version 0, so it gets the upgrade
    // warning whenever the expected version is above 0.
    if (queryValue(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO'"))
            .toInt()
        == 0)
        return 0;
    // An empty VERSAO_BANCO also gives 0 through COALESCE.
    return queryValue(conn, QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) FROM VERSAO_BANCO")).toInt();
}

QString AvisoVersaoBanco(int versao, int esperada, const QString& banco)
{
    // Example with esperada 5: version 7 throws, 5 returns empty, and 3 returns the warning naming
    // "db/upgrade.sh" followed by the database name.
    if (versao > esperada)
        throw VersaoBancoRecusada(
            QStringLiteral("O banco de dados %1 está na versão %2 da estrutura, mais nova que a versão %3 "
                           "que este programa conhece.\nEste programa não o usa: instale nesta estação a versão "
                           "do programa que atualizou o banco de dados.")
                .arg(banco)
                .arg(versao)
                .arg(esperada));
    if (versao == esperada)
        return QString();
    return QStringLiteral("O banco de dados %1 está na versão %2 da estrutura; este programa usa a versão %3.\n"
                          "Atualize-o com o programa fechado em todas as estações, na pasta do programa:\n\n"
                          "    db/upgrade.sh %1\n\n"
                          "Até lá o programa continua, e algumas pesquisas podem ficar mais lentas.")
        .arg(banco)
        .arg(versao)
        .arg(esperada);
}

QStringList TabelasAusentes(Connection& conn)
{
    // Missing tables are reported in this list's order.
    static const QStringList tabelas{
        QStringLiteral("APARELHO"),   QStringLiteral("CAIXA"),       QStringLiteral("CLIENTE"),
        QStringLiteral("COD_RES_TERMINAL"), QStringLiteral("CONFIGURACAO"), QStringLiteral("CONTROLE_COD"),
        QStringLiteral("FORMA_PAGTO"), QStringLiteral("HISTORICO"),  QStringLiteral("LOG_USUARIO"),
        QStringLiteral("MOV_CAIXA"),   QStringLiteral("ORDEM"),       QStringLiteral("ORDEM_ANEXO"),
        QStringLiteral("ORDEM_DOC"),   QStringLiteral("ORDEMDET"),    QStringLiteral("PRODUTO"),
        QStringLiteral("RECIBO"),      QStringLiteral("RETORNO"),     QStringLiteral("TECNICO"),
        QStringLiteral("TOT_MOVTO"),   QStringLiteral("USUARIO")};
    // Only user tables are read (system flag 0 or null). Catalog names come padded, hence the
    // trimming and upper-casing before comparison with the upper-case list.
    Query q(conn, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.exec();
    QSet<QString> existentes;
    for (int i = 0; i < q.rowCount(); ++i)
        existentes.insert(q.row(i).at(0).toString().trimmed().toUpper());
    QStringList ausentes;
    for (const QString& t : tabelas)
        if (!existentes.contains(t))
            ausentes << t;
    return ausentes;
}

QString VerificaVersaoBanco(Connection& conn, const QString& banco)
{
    // An empty name falls back to the connection's database for the messages.
    const QString nome = banco.isEmpty() ? conn.database() : banco;
    // Tables are checked before the version, so another system's database is refused instead of
    // being taken as version 0.
    const QStringList ausentes = TabelasAusentes(conn);
    if (!ausentes.isEmpty())
        throw VersaoBancoRecusada(
            QStringLiteral("O banco de dados %1 não é um banco de dados deste sistema: faltam as tabelas %2.\n"
                           "Confira o arquivo escolhido.")
                .arg(nome, ausentes.join(QStringLiteral(", "))));
    return AvisoVersaoBanco(LeVersaoBanco(conn), VersaoEsperadaBanco(), nome);
}
