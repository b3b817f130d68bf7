/*
 * Writes audit rows and supplies the clock they are stamped with, which stays the real one until
 * FixaRelogio pins an instant.
 */
#include "gravalog.h"

#include "database.h"
#include "rotinas.h"

namespace {
QDateTime& relogioFixo()
{
    // Default-constructed and hence invalid, so AgoraSistema reads the real clock until an instant
    // is pinned.
    static QDateTime fixo;
    return fixo;
}
} // namespace

QDateTime AgoraSistema()
{
    return relogioFixo().isValid() ? relogioFixo() : QDateTime::currentDateTime();
}

void FixaRelogio(const QDateTime& instante)
{
    relogioFixo() = instante;
}

void GravaLog(const QString& Opcao, const QString& Tabela, const QString& Codigo, Transaction* tr)
{
    const QDateTime agora = AgoraSistema();
    Query q(Conexao(),
            QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                           "USUARIO) VALUES (1, :OPCAO, :TABELA, :CODIGO, :TERMINAL, :DATA, :HORA, :USUARIO)"),
            tr);
    q.bind(QStringLiteral("OPCAO"), Opcao);
    q.bind(QStringLiteral("TABELA"), Tabela);
    // An empty record code is stored as NULL.
    q.bind(QStringLiteral("CODIGO"), Codigo.isEmpty() ? QVariant() : QVariant(Codigo));
    q.bind(QStringLiteral("TERMINAL"), TerminalNumero());
    q.bind(QStringLiteral("DATA"), agora.date());
    // Rebuilt from hours, minutes and seconds to drop the milliseconds.
    q.bind(QStringLiteral("HORA"), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    q.bind(QStringLiteral("USUARIO"), Usuario);
    q.exec();
}
