#include "versaobanco.h"

#ifndef OS_VERSAO_BANCO
#error "OS_VERSAO_BANCO comes from the build (the highest step of db/upgrades)"
#endif

int VersaoEsperadaBanco()
{
    return OS_VERSAO_BANCO;
}

int LeVersaoBanco(Connection& conn)
{
    if (queryValue(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO'"))
            .toInt()
        == 0)
        return 0;
    return queryValue(conn, QStringLiteral("SELECT COALESCE(MAX(VERSAO), 0) FROM VERSAO_BANCO")).toInt();
}

QString AvisoVersaoBanco(int versao, int esperada, const QString& banco)
{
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

QString VerificaVersaoBanco(Connection& conn)
{
    return AvisoVersaoBanco(LeVersaoBanco(conn), VersaoEsperadaBanco(), conn.database());
}
