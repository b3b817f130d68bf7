// The database layer's errors: the engine's status turned into a DbError
// whose message says first what the user can do.
#include "dbinternal.h"

// ---------------------------------------------------------------- errors

DbError::DbError(const QString& message, long gdsCode, int sqlCode)
    : std::runtime_error(message.toStdString()), message_(message), gdsCode_(gdsCode), sqlCode_(sqlCode)
{
}

bool DbError::isKeyViolation() const
{
    return gdsCode_ == isc_unique_key_violation || gdsCode_ == isc_no_dup
        || message_.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive)
        || message_.contains(QLatin1String("attempt to store duplicate value"), Qt::CaseInsensitive);
}

bool DbError::isTruncation() const
{
    return gdsCode_ == isc_string_truncation
        || message_.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive);
}

bool DbError::isConnectionLost() const
{
    return gdsCode_ == isc_network_error || gdsCode_ == isc_net_read_err || gdsCode_ == isc_net_write_err
        || gdsCode_ == isc_lost_db_connection || gdsCode_ == isc_shutdown || gdsCode_ == isc_att_shutdown
        || gdsCode_ == isc_bad_db_handle;
}

bool DbError::isLoginRejected() const
{
    return gdsCode_ == isc_login;
}

bool DbError::isDatabaseInUse() const
{
    return gdsCode_ == isc_already_opened;
}

bool DbError::isUpdateConflict() const
{
    return gdsCode_ == isc_deadlock || gdsCode_ == isc_update_conflict || gdsCode_ == isc_lock_conflict
        || gdsCode_ == isc_lock_timeout;
}

bool DbError::isLockTimeout() const
{
    return gdsCode_ == isc_lock_timeout;
}

namespace fbinterno {

bool speaksOfAnErasedRecord(const QString& text)
{
    return text.contains(QLatin1String("erased record"), Qt::CaseInsensitive);
}

} // namespace fbinterno

bool DbError::isRowDeletedMeanwhile() const
{
    return fbinterno::speaksOfAnErasedRecord(message_);
}

namespace fbinterno {

bool statusHas(const ISC_STATUS* status, ISC_STATUS code)
{
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        if (s[0] == isc_arg_gds && s[1] == code)
            return true;
        s += s[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

[[noreturn]] void throwStatus(const ISC_STATUS* status, const QString& context)
{
    QStringList lines;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    const long gds = status[0] == 1 ? status[1] : 0;
    // The most specific code: a constraint violation comes after the
    // generic "violation of PRIMARY or UNIQUE KEY" line.
    long specific = gds;
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        if (s[0] == isc_arg_gds && (s[1] == isc_unique_key_violation || s[1] == isc_no_dup
                                    || s[1] == isc_string_truncation)) {
            specific = s[1];
            break;
        }
        if (s[0] == isc_arg_cstring)
            s += 3;
        else
            s += 2;
    }
    const int sqlcode = int(isc_sqlcode(status));
    QString msg = lines.join(QLatin1Char('\n'));
    if (!context.isEmpty())
        msg = context + QLatin1Char('\n') + msg;
    // Another workstation's change of the same rows: what the user can do
    // first, the details after it.
    if (gds == isc_lock_timeout)
        msg = QStringLiteral("Outra estação de trabalho está alterando o mesmo registro há mais de 30 segundos.\n"
                             "Tente novamente mais tarde.\n")
            + msg;
    else if (gds == isc_deadlock || gds == isc_update_conflict || gds == isc_lock_conflict)
        msg = QStringLiteral("Outra estação de trabalho alterou o mesmo registro ao mesmo tempo.\n"
                             "Tente novamente.\n")
            + msg;
    else if (speaksOfAnErasedRecord(lines.join(QLatin1Char(' '))))
        msg = QStringLiteral("Outra estação de trabalho excluiu este registro ao mesmo tempo.\n") + msg;
    else if (statusHas(status, isc_no_priv))
        msg = QStringLiteral("O usuário do servidor de banco de dados não tem permissão para esta operação; nada "
                             "dela foi gravado.\nNo servidor, dê de novo os direitos do usuário da loja neste banco "
                             "de dados (veja docs/servidor.md).\n")
            + msg;
    else if (statusHas(status, isc_io_write_err))
        // the disk of the database (this computer's or the server's) is
        // full or refuses the write: the engine stored nothing of it
        msg = QStringLiteral("Não foi possível gravar no disco do banco de dados (disco cheio ou sem permissão de "
                             "gravação).\nNada da operação foi gravado; o que foi digitado continua na tela. "
                             "Libere espaço no disco e repita a operação.\n")
            + msg;
    throw DbError(msg, specific, sqlcode);
}

// An attach that failed: the refusals a user can act on get a message of
// their own, anything else the server's text.
[[noreturn]] void throwAttachStatus(const ISC_STATUS* status, const QString& database)
{
    if (statusHas(status, isc_login))
        throw DbError(QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha.\n"
                                     "Confira o usuário e a senha do servidor desta estação (o arquivo Servidor.ini "
                                     "ao lado do arquivo de configuração, ou ISC_USER e ISC_PASSWORD) "
                                     "(veja o README).\nBanco de dados: %1")
                          .arg(database),
                      isc_login, int(isc_sqlcode(status)));
    if (statusHas(status, isc_already_opened))
        throw DbError(QStringLiteral("O banco de dados %1 está aberto em outro programa deste computador.\n"
                                     "Feche o outro programa. Para usar o banco de dados em várias estações "
                                     "de trabalho, instale um servidor Firebird (veja o README, "
                                     "seção \"Several workstations\").")
                          .arg(database),
                      isc_already_opened, int(isc_sqlcode(status)));
    // anything else: which database, then the server's own words
    throwStatus(status, QStringLiteral("Não foi possível abrir o banco de dados %1.").arg(database));
}
} // namespace fbinterno
