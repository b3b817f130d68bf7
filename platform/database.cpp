#include "database.h"

#include "gravacaosegura.h"
#include "textocoluna.h"

#include <QSet>

#include <ibase.h>

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- Decimal

static qint64 pow10i(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

qint64 Decimal::rescaled(int targetScale) const
{
    if (targetScale == scale)
        return unscaled;
    if (targetScale > scale)
        return unscaled * pow10i(targetScale - scale);
    const qint64 div = pow10i(scale - targetScale);
    qint64 q = unscaled / div;
    const qint64 r = unscaled % div;
    if (2 * std::llabs(r) >= div)
        q += unscaled < 0 ? -1 : 1;
    return q;
}

bool Decimal::operator==(const Decimal& o) const
{
    const int s = std::max(scale, o.scale);
    __int128 a = unscaled;
    __int128 b = o.unscaled;
    for (int i = scale; i < s; ++i)
        a *= 10;
    for (int i = o.scale; i < s; ++i)
        b *= 10;
    return a == b;
}

double Decimal::toDouble() const
{
    return double(unscaled) / double(pow10i(scale));
}

QString Decimal::toString() const
{
    if (scale <= 0)
        return QString::number(unscaled * pow10i(-scale));
    const qint64 p = pow10i(scale);
    const qint64 a = std::llabs(unscaled);
    QString s = QString::number(a / p) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % p, scale, 10, QLatin1Char('0'));
    return unscaled < 0 ? QLatin1Char('-') + s : s;
}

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

namespace {

bool speaksOfAnErasedRecord(const QString& text)
{
    return text.contains(QLatin1String("erased record"), Qt::CaseInsensitive);
}

} // namespace

bool DbError::isRowDeletedMeanwhile() const
{
    return speaksOfAnErasedRecord(message_);
}

namespace {

bool statusHas(const ISC_STATUS* status, ISC_STATUS code)
{
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        if (s[0] == isc_arg_gds && s[1] == code)
            return true;
        s += s[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

[[noreturn]] void throwStatus(const ISC_STATUS* status, const QString& context = QString())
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

inline bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// ISC date: days since 17 Nov 1858.
const QDate kIscEpoch(1858, 11, 17);

QDate fromIscDate(ISC_DATE d) { return kIscEpoch.addDays(d); }
ISC_DATE toIscDate(const QDate& d) { return ISC_DATE(kIscEpoch.daysTo(d)); }
QTime fromIscTime(ISC_TIME t) { return QTime(0, 0).addMSecs(int(t / 10)); }
ISC_TIME toIscTime(const QTime& t) { return ISC_TIME(QTime(0, 0).msecsTo(t)) * 10; }

struct Sqlda {
    XSQLDA* da = nullptr;
    std::vector<QByteArray> buffers;
    std::vector<short> nulls;

    explicit Sqlda(int n = 1) { alloc(n); }
    ~Sqlda() { std::free(da); }
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;

    void alloc(int n)
    {
        std::free(da);
        if (n < 1)
            n = 1;
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = short(n);
    }
    // Points every variable at a buffer of its own size.
    void bindBuffers()
    {
        const int n = da->sqld;
        buffers.assign(size_t(n), QByteArray());
        nulls.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            int len = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING)
                len += 2;
            buffers[size_t(i)] = QByteArray(len + 8, '\0');
            v.sqldata = buffers[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
        }
    }
};

} // namespace

// A prepared statement: its handle, its described columns with their
// buffers, its kind and plan.
struct Connection::Prepared {
    QByteArray sql;
    quint64 attachment = 0;
    isc_stmt_handle stmt = 0;
    Sqlda out{20};
    int type = 0;
    QString plan;
    ~Prepared()
    {
        ISC_STATUS_ARRAY st;
        if (stmt)
            isc_dsql_free_statement(st, &stmt, DSQL_drop);
    }
};

namespace {

// Where the :NAME parameters of a statement may stand: the whole text, or
// for an EXECUTE BLOCK only its list of input parameters (in its body a
// colon marks the block's own variables).
int parameterZoneEnd(const QString& sql)
{
    static const QRegularExpression block(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = block.match(sql);
    if (!m.hasMatch())
        return int(sql.size());
    int i = int(m.capturedEnd());
    if (i >= sql.size() || sql[i] != QLatin1Char('('))
        return 0;
    int depth = 0;
    for (; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = sql.indexOf(c, i + 1);
            if (close < 0)
                return int(sql.size());
            i = close;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return int(sql.size());
}

// Replaces :NAME parameters outside quotes and comments by '?'.
QByteArray translateParams(const QString& sql, QStringList& order)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    const int zone = parameterZoneEnd(sql);
    for (int i = 0; i < n; ++i) {
        if (i >= zone) {
            out += QStringView(sql).mid(i);
            break;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i;
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            out += sql.mid(start, i - start + 1);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            order << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

int bytesPerChar(const XSQLVAR& v)
{
    const int charset = v.sqlsubtype & 0xFF;
    switch (charset) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
    }
}

FieldKind kindOf(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return (v.sqlsubtype & 0xFF) == 1 ? FieldKind::Blob : FieldKind::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return v.sqlscale < 0 ? FieldKind::Currency : FieldKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldKind::Float;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::DateTime;
    case SQL_BLOB: return v.sqlsubtype == 1 ? FieldKind::Memo : FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    default: return FieldKind::String;
    }
}

QVariant readBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id, bool text)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    if (isc_open_blob2(st, db, tr, &blob, &id, 0, nullptr))
        throwStatus(st);
    QByteArray data;
    char seg[16384];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof seg, seg);
        if (rc == 0 || st[1] == isc_segment) {
            data.append(seg, got);
            continue;
        }
        if (st[1] == isc_segstr_eof)
            break;
        ISC_STATUS_ARRAY st2;
        isc_close_blob(st2, &blob);
        throwStatus(st);
    }
    isc_close_blob(st, &blob);
    if (text)
        return QString::fromUtf8(data);
    return data;
}

ISC_QUAD writeBlob(isc_db_handle* db, isc_tr_handle* tr, const QByteArray& data)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, db, tr, &blob, &id, 0, nullptr))
        throwStatus(st);
    const int chunk = 32768;
    for (int pos = 0; pos < data.size(); pos += chunk) {
        const int len = std::min(chunk, int(data.size()) - pos);
        if (isc_put_segment(st, &blob, (unsigned short)len, data.constData() + pos)) {
            ISC_STATUS_ARRAY st2;
            isc_cancel_blob(st2, &blob);
            throwStatus(st);
        }
    }
    if (isc_close_blob(st, &blob))
        throwStatus(st);
    return id;
}

QVariant readValue(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr)
{
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return QVariant();
    const char* d = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT: {
        if ((v.sqlsubtype & 0xFF) == 1)
            return QByteArray(d, v.sqllen);
        QString s = QString::fromUtf8(d, v.sqllen);
        // CHAR(n) arrives padded to its byte length; keep n characters.
        const int chars = v.sqllen / bytesPerChar(v);
        if (s.size() > chars)
            s.truncate(chars);
        return s;
    }
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, d, 2);
        if ((v.sqlsubtype & 0xFF) == 1)
            return QByteArray(d + 2, len);
        return QString::fromUtf8(d + 2, len);
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, d, 2);
        if (v.sqlscale < 0)
            return QVariant::fromValue(Decimal{x, -v.sqlscale});
        return qint64(x);
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, d, 4);
        if (v.sqlscale < 0)
            return QVariant::fromValue(Decimal{x, -v.sqlscale});
        return qint64(x);
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, d, 8);
        if (v.sqlscale < 0)
            return QVariant::fromValue(Decimal{x, -v.sqlscale});
        return qint64(x);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, d, 4);
        return double(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, d, 8);
        return x;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, d, 4);
        return fromIscDate(x);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, d, 4);
        return fromIscTime(x);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, d, 8);
        return QDateTime(fromIscDate(x.timestamp_date), fromIscTime(x.timestamp_time));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, 8);
        return readBlob(db, tr, id, v.sqlsubtype == 1);
    }
    case SQL_BOOLEAN:
        return bool(*d);
    default:
        return QVariant();
    }
}

// Converts a bound value to an exact decimal with `scale` decimals.
bool toScaled(const QVariant& value, int scale, qint64& out)
{
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        out = value.value<Decimal>().rescaled(scale);
        return true;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        out = value.toLongLong() * pow10i(scale);
        return true;
    case QMetaType::Bool:
        out = value.toBool() ? pow10i(scale) : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = value.toDouble() * double(pow10i(scale));
        out = qint64(std::llround(x));
        return std::isfinite(x);
    }
    case QMetaType::QString: {
        bool ok = false;
        const QString s = value.toString().trimmed();
        // exact parse of "123.45"
        const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
        const auto m = re.match(s);
        if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
            return false;
        QString frac = m.captured(3);
        qint64 ip = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
        Decimal dec{ip * pow10i(int(frac.size())) + (frac.isEmpty() ? 0 : frac.toLongLong()), int(frac.size())};
        if (m.captured(1) == QLatin1String("-"))
            dec.unscaled = -dec.unscaled;
        out = dec.rescaled(scale);
        return true;
    }
    default:
        return false;
    }
}

void writeValue(XSQLVAR& v, const QVariant& value, QByteArray& buf, short& nullInd, isc_db_handle* db,
                isc_tr_handle* tr, const QString& paramName)
{
    nullInd = 0;
    v.sqlind = &nullInd;
    if (!value.isValid() || value.isNull()) {
        nullInd = -1;
        v.sqltype |= 1;
        buf = QByteArray(std::max<int>(v.sqllen, 8) + 2, '\0');
        v.sqldata = buf.data();
        return;
    }
    v.sqltype |= 1; // nullable: indicator is honoured
    const auto bad = [&]() {
        throw DbError(QStringLiteral("Valor inválido para o parâmetro %1: %2").arg(paramName, value.toString()));
    };
    const int type = v.sqltype & ~1;
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        QByteArray bytes;
        if (value.metaType().id() == QMetaType::QByteArray)
            bytes = value.toByteArray();
        else if (value.metaType() == QMetaType::fromType<Decimal>())
            bytes = value.value<Decimal>().toString().toUtf8();
        else if (value.metaType().id() == QMetaType::QDate)
            bytes = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        else
            bytes = value.toString().toUtf8();
        // Send as VARYING of the actual length; the server checks the size.
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = short(std::min<qsizetype>(bytes.size(), 32765));
        if (bytes.size() > 32765)
            throw DbError(QStringLiteral("Texto longo demais para o parâmetro %1").arg(paramName),
                          isc_string_truncation);
        buf = QByteArray(v.sqllen + 2, '\0');
        const short len = v.sqllen;
        std::memcpy(buf.data(), &len, 2);
        std::memcpy(buf.data() + 2, bytes.constData(), size_t(len));
        v.sqlsubtype = 4; // UTF8
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 x = 0;
        const int scale = -v.sqlscale;
        if (scale > 0 || value.metaType() == QMetaType::fromType<Decimal>()
            || value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::QString) {
            if (!toScaled(value, scale, x))
                bad();
        } else {
            bool ok = false;
            x = value.toLongLong(&ok);
            if (!ok)
                bad();
        }
        v.sqltype = SQL_INT64 | 1;
        v.sqllen = 8;
        buf = QByteArray(8, '\0');
        std::memcpy(buf.data(), &x, 8);
        break;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        if (value.metaType() == QMetaType::fromType<Decimal>())
            x = value.value<Decimal>().toDouble();
        else {
            bool ok = false;
            x = value.toDouble(&ok);
            if (!ok)
                bad();
        }
        v.sqltype = SQL_DOUBLE | 1;
        v.sqllen = 8;
        buf = QByteArray(8, '\0');
        std::memcpy(buf.data(), &x, 8);
        break;
    }
    case SQL_TYPE_DATE: {
        QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!d.isValid())
            bad();
        const ISC_DATE x = toIscDate(d);
        buf = QByteArray(4, '\0');
        std::memcpy(buf.data(), &x, 4);
        break;
    }
    case SQL_TYPE_TIME: {
        QTime t = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid())
            bad();
        const ISC_TIME x = toIscTime(t);
        buf = QByteArray(4, '\0');
        std::memcpy(buf.data(), &x, 4);
        break;
    }
    case SQL_TIMESTAMP: {
        QDateTime dt = value.metaType().id() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                : value.toDateTime();
        if (!dt.isValid())
            bad();
        ISC_TIMESTAMP x{toIscDate(dt.date()), toIscTime(dt.time())};
        buf = QByteArray(8, '\0');
        std::memcpy(buf.data(), &x, 8);
        break;
    }
    case SQL_BLOB: {
        const QByteArray data = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray()
                                                                               : value.toString().toUtf8();
        const ISC_QUAD id = writeBlob(db, tr, data);
        buf = QByteArray(8, '\0');
        std::memcpy(buf.data(), &id, 8);
        break;
    }
    case SQL_BOOLEAN: {
        buf = QByteArray(1, value.toBool() ? 1 : 0);
        break;
    }
    default: {
        // Unknown type (e.g. an untyped parameter): send as text.
        const QByteArray bytes = value.toString().toUtf8();
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = short(bytes.size());
        buf = QByteArray(v.sqllen + 2, '\0');
        const short len = v.sqllen;
        std::memcpy(buf.data(), &len, 2);
        std::memcpy(buf.data() + 2, bytes.constData(), size_t(len));
        break;
    }
    }
    v.sqldata = buf.data();
}

} // namespace

// ---------------------------------------------------------------- helpers

bool serverModeSharesFiles(const QString& conf)
{
    QString mode = QStringLiteral("Super");
    for (QString line : conf.split(QLatin1Char('\n'))) {
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("ServerMode"), Qt::CaseInsensitive) == 0)
            mode = line.mid(eq + 1).trimmed();
    }
    return mode.compare(QLatin1String("Super"), Qt::CaseInsensitive) != 0
        && mode.compare(QLatin1String("ThreadedDedicated"), Qt::CaseInsensitive) != 0;
}

namespace {
// The configuration the engine of this process reads.
QString engineConfText()
{
    const QString root = qEnvironmentVariable("FIREBIRD");
    for (const QString& path : {root.isEmpty() ? QString() : root + QStringLiteral("/firebird.conf"),
                                QStringLiteral("/etc/firebird/3.0/firebird.conf")}) {
        if (path.isEmpty())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
        if (!root.isEmpty())
            break; // FIREBIRD names the engine's folder: nothing else counts
    }
    return QString();
}
} // namespace

QString embeddedLockFolder()
{
    const QString env = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!env.isEmpty())
        return env;
    if (serverModeSharesFiles(engineConfText()))
        return QString();
    return QStringLiteral("/tmp/ordemservico-firebird-%1").arg(uint(::geteuid()));
}

void prepareEmbeddedEngine()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    const bool fromEnvironment = !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK");
    const QString folder = embeddedLockFolder();
    if (!fromEnvironment && !folder.isEmpty()) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            throw DbError(QStringLiteral("Não foi possível criar a pasta de travas do banco de dados %1: %2")
                              .arg(folder, gravacao::causa(errno, QFileInfo(folder).absolutePath())));
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            throw DbError(QStringLiteral("A pasta de travas do banco de dados %1 não pertence a este usuário; "
                                         "apague-a ou indique outra pasta em FIREBIRD_LOCK.")
                              .arg(folder));
        qputenv("FIREBIRD_LOCK", name);
    }
    done = true;
}

QStringList connectionParameters(const QString& database)
{
    return {
        QStringLiteral("DriverName=Interbase"),
        QStringLiteral("Database=") + database,
        QStringLiteral("RoleName=RoleName"),
        QStringLiteral("User_Name=SYSDBA"),
        QStringLiteral("Password=velbrasko "),
        QStringLiteral("ServerCharSet="),
        QStringLiteral("SQLDialect=3"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("WaitOnLocks=True"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"),
        QStringLiteral("Trim Char=False"),
    };
}

bool sqlIdentifierAllowed(const QString& identifier, const QStringList& allowed)
{
    for (const QString& a : allowed)
        if (a.compare(identifier, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

QString Connection::param(const QString& name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& p : params_)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return QString();
}

void* Connection::nativeHandle()
{
    return &db_;
}

bool Connection::isOpen() const
{
    return db_ != 0 || lost_;
}

QString Connection::connectionLostMessage(const QString& database)
{
    return QStringLiteral("A conexão com o servidor de banco de dados foi perdida (o servidor parou, foi "
                          "reiniciado ou a rede caiu).\n"
                          "Nada da operação foi gravado; o que foi digitado continua na tela. Quando o servidor "
                          "voltar, repita a operação: o programa se conecta de novo sozinho.\n"
                          "Banco de dados: %1")
        .arg(database);
}

DbError Connection::translate(const DbError& e)
{
    if (!e.isConnectionLost())
        return e;
    // the attachment is dead: its handle is let go, the next transaction
    // attaches again
    dropPrepared();
    if (db_) {
        ISC_STATUS_ARRAY st;
        isc_db_handle h = db_;
        isc_detach_database(st, &h);
        db_ = 0;
    }
    lost_ = true;
    return DbError(connectionLostMessage(database()), e.gdsCode(), e.sqlCode());
}

void Connection::reconnect()
{
    try {
        open();
    } catch (const DbError& e) {
        // still away: the connection stays lost, to be tried again
        lost_ = true;
        if (e.isConnectionLost() || e.gdsCode() == isc_network_error || e.gdsCode() == isc_conn_lost
            || e.gdsCode() == isc_shutinprog || e.gdsCode() == isc_connect_reject)
            throw DbError(connectionLostMessage(database()), isc_network_error, e.sqlCode());
        throw;
    }
}

void Connection::open(const QString& database)
{
    close();
    params_ = connectionParameters(database);
    open();
}

void Connection::open()
{
    close();
    const QByteArray path = database().toUtf8();
    if (path.isEmpty())
        throw DbError(QStringLiteral("Caminho do banco de dados não informado"));
    // User and password come from the parameter list; the environment's
    // ISC_USER/ISC_PASSWORD take precedence for server installations.
    QByteArray user = param(QStringLiteral("User_Name")).toUtf8();
    QByteArray password = param(QStringLiteral("Password")).toUtf8();
    if (!qEnvironmentVariableIsEmpty("ISC_USER"))
        user = qgetenv("ISC_USER");
    if (!qEnvironmentVariableIsEmpty("ISC_PASSWORD"))
        password = qgetenv("ISC_PASSWORD");
    QByteArray role = param(QStringLiteral("RoleName")).toUtf8();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, password);
    add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    const int dialect = param(QStringLiteral("SQLDialect")).toInt() > 0 ? param(QStringLiteral("SQLDialect")).toInt() : 3;
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(dialect));
    if (!role.isEmpty() && role != "RoleName")
        add(isc_dpb_sql_role_name, role);
    try {
        prepareEmbeddedEngine();
    } catch (const DbError&) {
        // a database of a server ("host:/path") needs no lock folder here
        static const QRegularExpression servidor(QStringLiteral("^[^/\\\\:]{2,}:"));
        if (!servidor.match(database()).hasMatch())
            throw;
    }
    ISC_STATUS_ARRAY st;
    isc_db_handle h = 0;
    if (isc_attach_database(st, short(path.size()), path.constData(), &h, short(dpb.size()), dpb.constData()))
        throwAttachStatus(st, database());
    db_ = h;
    ++attachment_;
    lost_ = false;
    keyCache_.clear();
}

void Connection::addCloseHook(const void* owner, std::function<void()> hook)
{
    removeCloseHook(owner);
    closeHooks_.emplace_back(owner, std::move(hook));
}

void Connection::removeCloseHook(const void* owner)
{
    std::erase_if(closeHooks_, [owner](const auto& h) { return h.first == owner; });
}

void Connection::runCloseHooks()
{
    const auto hooks = std::move(closeHooks_);
    closeHooks_.clear();
    for (const auto& h : hooks)
        h.second();
}

std::unique_ptr<Connection::Prepared> Connection::takePrepared(const QByteArray& sql)
{
    // the most recently kept of that text
    for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it) {
        if ((*it)->sql == sql) {
            std::unique_ptr<Prepared> p = std::move(*it);
            prepared_.erase(std::next(it).base());
            return p;
        }
    }
    return nullptr;
}

void Connection::keepPrepared(std::unique_ptr<Prepared> p)
{
    if (!p || !p->stmt || !db_ || p->attachment != attachment_)
        return; // freed with p
    prepared_.push_back(std::move(p));
    if (int(prepared_.size()) > PreparedKept)
        prepared_.erase(prepared_.begin());
}

void Connection::dropPrepared()
{
    prepared_.clear();
}

void Connection::close()
{
    runCloseHooks();
    lost_ = false;
    dropPrepared();
    if (db_) {
        ISC_STATUS_ARRAY st;
        isc_db_handle h = db_;
        isc_detach_database(st, &h);
        db_ = 0;
    }
}

QStringList Connection::primaryKey(const QString& table)
{
    const QString key = table.toUpper();
    auto it = keyCache_.constFind(key);
    if (it != keyCache_.constEnd())
        return *it;
    Query q(*this,
            QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) AS FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                           "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                           "WHERE C.RDB$RELATION_NAME = :TABELA AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                           "ORDER BY S.RDB$FIELD_POSITION"));
    q.bind(QStringLiteral("TABELA"), key);
    q.exec();
    QStringList cols;
    for (int i = 0; i < q.rowCount(); ++i)
        cols << q.row(i).at(0).toString().trimmed();
    keyCache_.insert(key, cols);
    return cols;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& conn, Kind kind) : conn_(conn)
{
    if (!conn.isOpen())
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait, isc_tpb_lock_timeout, 4, 30, 0, 0, 0};
    // one moment of the database, reading only: it never waits for a lock
    // and holds none that another connection's writes would wait for
    static const char snapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    // writing, but giving way at once to a row another connection holds
    static const char semEspera[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
    const char* params = kind == ReadOnlySnapshot ? snapshot : kind == ReadWriteNoWait ? semEspera : tpb;
    const short paramsSize = kind == ReadOnlySnapshot ? short(sizeof snapshot)
        : kind == ReadWriteNoWait                     ? short(sizeof semEspera)
                                                      : short(sizeof tpb);
    const auto start = [&] {
        ISC_STATUS_ARRAY st;
        isc_tr_handle h = 0;
        auto* db = static_cast<isc_db_handle*>(conn.nativeHandle());
        if (isc_start_transaction(st, &h, 1, db, paramsSize, params))
            throwStatus(st);
        tr_ = h;
    };
    if (conn.isLost())
        conn.reconnect();
    try {
        start();
    } catch (const DbError& e) {
        if (!e.isConnectionLost())
            throw;
        // the server dropped this attachment while it was idle (a restart):
        // nothing was sent yet, so attach again and start over
        conn.translate(e);
        conn.reconnect();
        try {
            start();
        } catch (const DbError& again) {
            throw conn.translate(again);
        }
    }
}

Transaction::~Transaction()
{
    if (tr_) {
        ISC_STATUS_ARRAY st;
        isc_tr_handle h = tr_;
        isc_rollback_transaction(st, &h);
        tr_ = 0;
    }
}

void* Transaction::nativeHandle()
{
    return &tr_;
}

void Transaction::commit()
{
    if (!tr_)
        throw DbError(QStringLiteral("Transação não está ativa"));
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = tr_;
    if (isc_commit_transaction(st, &h)) {
        try {
            throwStatus(st);
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                tr_ = 0; // gone with its attachment
            throw conn_.translate(e);
        }
    }
    tr_ = 0;
    auto callbacks = std::move(onCommit_);
    onCommit_.clear();
    for (auto& fn : callbacks)
        fn();
}

void Transaction::rollback()
{
    onCommit_.clear();
    if (!tr_)
        return;
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = tr_;
    isc_rollback_transaction(st, &h);
    tr_ = 0;
}

// ---------------------------------------------------------------- Query

Query::Query(Connection& conn, Transaction* tr) : conn_(conn), tr_(tr) {}

Query::Query(Connection& conn, const QString& sql, Transaction* tr) : conn_(conn), tr_(tr)
{
    setSql(sql);
}


void Query::setSql(const QString& sql)
{
    sql_ = sql;
    order_.clear();
    translated_ = translateParams(sql, order_);
    rows_.clear();
    columns_.clear();
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const QString& n : order_)
        if (!names.contains(n))
            names << n;
    return names;
}

Query& Query::bind(const QString& name, const QVariant& value)
{
    bindings_.insert(name.toUpper(), value);
    return *this;
}

int columnIndexOf(const QList<ColumnInfo>& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Query::columnIndex(const QString& name) const
{
    return columnIndexOf(columns_, name);
}

QVariant Query::value(const QString& name, int i) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    if (i < 0 || i >= int(rows_.size()))
        return QVariant();
    return rows_[size_t(i)].at(c);
}

namespace {
// The names of the database's active indexes; none when they cannot be read.
std::optional<QSet<QString>> activeIndexes(Connection& conn)
{
    try {
        Query q(conn, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
        q.exec();
        QSet<QString> have;
        for (const QVariantList& r : q.rows())
            have.insert(r.value(0).toString());
        return have;
    } catch (const DbError&) {
        return std::nullopt;
    }
}

bool hasAll(const QSet<QString>& have, const QStringList& indexes)
{
    for (const QString& i : indexes)
        if (!have.contains(i.toUpper()))
            return false;
    return true;
}
} // namespace

bool indexesExist(Connection& conn, const QStringList& indexes)
{
    const auto have = activeIndexes(conn);
    return have && hasAll(*have, indexes);
}

QStringList columnsWithIndexes(Connection& conn, const QStringList& columns,
                               const std::function<QStringList(const QString&)>& indexesOf)
{
    QStringList out;
    const auto have = activeIndexes(conn);
    if (!have)
        return out;
    for (const QString& c : columns)
        if (hasAll(*have, indexesOf(c)))
            out << c;
    return out;
}

QString prefixSearchText(const QString& typed)
{
    return TextoDigitado(typed, false).left(PrefixSearchMax);
}

PrefixSearch prefixSearch(const QString& expression, const QString& param, const QString& typed)
{
    const QString text = prefixSearchText(typed);
    const bool wildcard = text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
    if (wildcard) {
        const QString like = QStringLiteral("UPPER(%1) LIKE UPPER(CAST(:%2 AS VARCHAR(8191)))").arg(expression, param);
        // the characters before the first wildcard are a beginning the
        // index can seek; the LIKE then checks only the rows that have it
        qsizetype inicio = text.indexOf(QLatin1Char('%'));
        const qsizetype sublinhado = text.indexOf(QLatin1Char('_'));
        if (inicio < 0 || (sublinhado >= 0 && sublinhado < inicio))
            inicio = sublinhado;
        if (inicio == 0)
            return {like, text + QLatin1Char('%'), true};
        // (LEFT counts characters: an emoji is two units of the text)
        inicio = QStringView(text).left(inicio).toUcs4().size();
        return {QStringLiteral("UPPER(%1) STARTING WITH UPPER(LEFT(CAST(:%2 AS VARCHAR(8191)), %3)) and ")
                        .arg(expression, param)
                        .arg(inicio)
                    + like,
                text + QLatin1Char('%'), true};
    }
    return {QStringLiteral("UPPER(%1) STARTING WITH UPPER(CAST(:%2 AS VARCHAR(8191)))").arg(expression, param), text,
            false};
}

bool prefixMatches(const QString& value, const QString& typed)
{
    // UPPER(value) LIKE UPPER(typed + '%'), character by character
    const QList<uint> v = value.toUpper().toUcs4();
    const QList<uint> p = (prefixSearchText(typed).toUpper() + QLatin1Char('%')).toUcs4();
    qsizetype i = 0, j = 0;
    qsizetype estrela = -1, marca = 0; // the last % met and where its run ends
    while (i < v.size()) {
        if (j < p.size() && p[j] == '%') {
            estrela = j++;
            marca = i;
        } else if (j < p.size() && (p[j] == '_' || p[j] == v[i])) {
            ++i;
            ++j;
        } else if (estrela >= 0) {
            j = estrela + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == '%')
        ++j;
    return j == p.size();
}

namespace {
std::function<void(const QString&, const QString&)>& planObserver()
{
    static std::function<void(const QString&, const QString&)> fn;
    return fn;
}

QString statementPlan(isc_stmt_handle* stmt)
{
    ISC_STATUS_ARRAY st;
    char item[] = {isc_info_sql_get_plan};
    QByteArray buf(16384, '\0');
    if (isc_dsql_sql_info(st, stmt, sizeof item, item, short(buf.size()), buf.data()) || buf[0] != isc_info_sql_get_plan)
        return QString();
    const int len = int(isc_vax_integer(buf.constData() + 1, 2));
    return QString::fromUtf8(buf.constData() + 3, std::min(len, int(buf.size()) - 3)).trimmed();
}
} // namespace

void Query::setPlanObserver(std::function<void(const QString&, const QString&)> fn)
{
    planObserver() = std::move(fn);
}

void Query::exec()
{
    try {
        run();
    } catch (const DbError& e) {
        throw conn_.translate(e);
    }
}

// A statement being run: prepared (or taken from the connection's kept
// ones) and given back to them when done, its cursor closed.
struct Query::OpenCursor {
    Connection* conn = nullptr;
    std::unique_ptr<Connection::Prepared> p;
    isc_db_handle* db = nullptr;
    isc_tr_handle* trh = nullptr;
    int nOut = 0;
    bool atEnd = false;
    bool executed = false;
    bool keep = false; // prepared and of a kind worth keeping
    ~OpenCursor()
    {
        if (!p)
            return;
        if (executed && (p->type == isc_info_sql_stmt_select || p->type == isc_info_sql_stmt_select_for_upd)) {
            ISC_STATUS_ARRAY st;
            // the cursor's transaction may have ended (and closed it)
            isc_dsql_free_statement(st, &p->stmt, DSQL_close);
        }
        if (keep && conn)
            conn->keepPrepared(std::move(p));
    }
};

namespace {
std::atomic<qint64> rowsFetchedTotal{0};
std::atomic<qint64> statementsPreparedTotal{0};
}

Query::~Query() = default;

qint64 Query::rowsFetched()
{
    return rowsFetchedTotal.load();
}

qint64 Query::statementsPrepared()
{
    return statementsPreparedTotal.load();
}

void Query::clearResults()
{
    cursor_.reset();
    rows_.clear();
    columns_.clear();
    rowsAffected_ = 0;
}

void Query::run()
{
    if (!conn_.isOpen())
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    clearResults();

    std::unique_ptr<Transaction> own;
    Transaction* tr = tr_;
    if (!tr) {
        own = std::make_unique<Transaction>(conn_);
        tr = own.get();
    }
    auto c = std::make_unique<OpenCursor>();
    const bool isSelect = start(*c, tr);
    if (isSelect) {
        fetchFrom(*c, -1);
        rowsAffected_ = int(rows_.size());
    } else {
        ISC_STATUS_ARRAY st;
        if (c->nOut) {
            QVariantList row;
            for (int i = 0; i < c->nOut; ++i)
                row << readValue(c->p->out.da->sqlvar[i], c->db, c->trh);
            rows_.push_back(std::move(row));
        }
        char item[] = {isc_info_sql_records};
        char buf[64];
        if (!isc_dsql_sql_info(st, &c->p->stmt, sizeof item, item, sizeof buf, buf) && buf[0] == isc_info_sql_records) {
            const char* p = buf + 3;
            int total = 0;
            while (*p != isc_info_end) {
                const char tag = *p++;
                const short len = short(isc_vax_integer(p, 2));
                p += 2;
                const int count = int(isc_vax_integer(p, len));
                p += len;
                if (tag == isc_info_req_insert_count || tag == isc_info_req_update_count
                    || tag == isc_info_req_delete_count)
                    total += count;
            }
            rowsAffected_ = total;
        }
    }
    c.reset();
    if (own)
        own->commit();
}

bool Query::start(OpenCursor& c, Transaction* tr)
{
    auto* db = static_cast<isc_db_handle*>(conn_.nativeHandle());
    auto* trh = static_cast<isc_tr_handle*>(tr->nativeHandle());
    c.db = db;
    c.trh = trh;

    ISC_STATUS_ARRAY st;
    c.conn = &conn_;
    c.p = conn_.takePrepared(translated_);
    if (!c.p) {
        auto p = std::make_unique<Connection::Prepared>();
        p->sql = translated_;
        p->attachment = conn_.attachment();
        if (isc_dsql_allocate_statement(st, db, &p->stmt))
            throwStatus(st);
        Sqlda& out = p->out;
        if (isc_dsql_prepare(st, trh, &p->stmt, 0, translated_.constData(), 3, out.da))
            throwStatus(st, sql_);
        ++statementsPreparedTotal;
        if (out.da->sqld > out.da->sqln) {
            out.alloc(out.da->sqld);
            if (isc_dsql_describe(st, &p->stmt, 1, out.da))
                throwStatus(st);
        }
        // statement type
        char typeItem[] = {isc_info_sql_stmt_type};
        char typeBuf[16];
        if (isc_dsql_sql_info(st, &p->stmt, sizeof typeItem, typeItem, sizeof typeBuf, typeBuf))
            throwStatus(st);
        if (typeBuf[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(typeBuf + 1, 2));
            p->type = int(isc_vax_integer(typeBuf + 3, len));
        }
        out.bindBuffers();
        c.p = std::move(p);
    }
    Connection::Prepared& p = *c.p;
    const int stmtType = p.type;
    // what reads or changes rows is kept for its next run; a change of the
    // structure frees the kept ones, which hold the objects they name
    c.keep = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd
        || stmtType == isc_info_sql_stmt_insert || stmtType == isc_info_sql_stmt_update
        || stmtType == isc_info_sql_stmt_delete || stmtType == isc_info_sql_stmt_exec_procedure;
    if (stmtType == isc_info_sql_stmt_ddl)
        conn_.dropPrepared();
    plan_.clear();
    if (capturePlan_ || planObserver()) {
        if (p.plan.isEmpty())
            p.plan = statementPlan(&p.stmt);
        plan_ = p.plan;
        if (planObserver())
            planObserver()(sql_, plan_);
    }
    Sqlda& out = p.out;

    // parameters
    Sqlda in(std::max<int>(1, int(order_.size())));
    if (isc_dsql_describe_bind(st, &p.stmt, 1, in.da))
        throwStatus(st);
    if (in.da->sqld > in.da->sqln) {
        in.alloc(in.da->sqld);
        if (isc_dsql_describe_bind(st, &p.stmt, 1, in.da))
            throwStatus(st);
    }
    const int nIn = in.da->sqld;
    if (nIn != order_.size())
        throw DbError(QStringLiteral("Número de parâmetros não confere: %1").arg(sql_));
    std::vector<QByteArray> inBufs(size_t(std::max(1, nIn)));
    std::vector<short> inNulls(size_t(std::max(1, nIn)));
    for (int i = 0; i < nIn; ++i) {
        const QString& name = order_[i];
        if (!bindings_.contains(name))
            throw DbError(QStringLiteral("Parâmetro '%1' sem valor").arg(name));
        writeValue(in.da->sqlvar[i], bindings_.value(name), inBufs[size_t(i)], inNulls[size_t(i)], db, trh, name);
    }

    // columns
    c.nOut = out.da->sqld;
    for (int i = 0; i < c.nOut; ++i) {
        const XSQLVAR& v = out.da->sqlvar[i];
        ColumnInfo col;
        col.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
        col.baseName = QString::fromUtf8(v.sqlname, v.sqlname_length);
        col.table = QString::fromUtf8(v.relname, v.relname_length);
        col.kind = kindOf(v);
        col.scale = v.sqlscale < 0 ? -v.sqlscale : 0;
        col.required = (v.sqltype & 1) == 0;
        if ((v.sqltype & ~1) == SQL_TEXT || (v.sqltype & ~1) == SQL_VARYING)
            col.size = v.sqllen / bytesPerChar(v);
        columns_ << col;
    }

    const bool isSelect = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
    c.executed = true;
    if (isSelect) {
        if (isc_dsql_execute(st, trh, &p.stmt, 3, nIn ? in.da : nullptr))
            throwStatus(st, sql_);
    } else {
        if (isc_dsql_execute2(st, trh, &p.stmt, 3, nIn ? in.da : nullptr, c.nOut ? out.da : nullptr))
            throwStatus(st, sql_);
    }
    return isSelect;
}

int Query::fetchFrom(OpenCursor& c, int n)
{
    ISC_STATUS_ARRAY st;
    int got = 0;
    while (!c.atEnd && (n < 0 || got < n)) {
        const ISC_STATUS rc = isc_dsql_fetch(st, &c.p->stmt, 3, c.p->out.da);
        if (rc == 100) {
            c.atEnd = true;
            break;
        }
        if (rc)
            throwStatus(st, sql_);
        QVariantList row;
        row.reserve(c.nOut);
        for (int i = 0; i < c.nOut; ++i)
            row << readValue(c.p->out.da->sqlvar[i], c.db, c.trh);
        rows_.push_back(std::move(row));
        ++got;
    }
    rowsFetchedTotal += got;
    return got;
}

void Query::openCursor()
{
    if (!tr_)
        throw DbError(QStringLiteral("Um cursor precisa de uma transação"));
    if (!conn_.isOpen())
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta"));
    clearResults();
    try {
        auto c = std::make_unique<OpenCursor>();
        if (!start(*c, tr_))
            throw DbError(QStringLiteral("O comando não devolve linhas: %1").arg(sql_));
        cursor_ = std::move(c);
    } catch (const DbError& e) {
        throw conn_.translate(e);
    }
}

int Query::fetch(int n)
{
    rows_.clear();
    if (!cursor_)
        return 0;
    try {
        const int got = fetchFrom(*cursor_, n);
        if (cursor_->atEnd)
            cursor_.reset();
        return got;
    } catch (const DbError& e) {
        cursor_.reset();
        throw conn_.translate(e);
    }
}

void Query::closeCursor()
{
    cursor_.reset();
}

QVariant queryValue(Connection& conn, const QString& sql, const QVariantMap& params, Transaction* tr)
{
    Query q(conn, sql, tr);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    if (q.isEmpty() || q.columns().isEmpty())
        return QVariant();
    return q.row(0).at(0);
}

int execSql(Connection& conn, const QString& sql, const QVariantMap& params, Transaction* tr)
{
    Query q(conn, sql, tr);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    return q.rowsAffected();
}
