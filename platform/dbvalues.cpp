// Values to and from the engine: exact decimals, the ":NAME" parameters of
// a statement, and each column's value read from (written into) the
// engine's buffers, blobs included.
#include "dbinternal.h"
#include "textocoluna.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

// ---------------------------------------------------------------- Decimal

static qint64 pow10i(int n)
{
    // Computes 10^n by repeated multiplication; n <= 0 gives 1, so callers never pass a negative
    // exponent for a fraction.
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Changes the number of decimals and rounds half away from zero when decimals are dropped. For
// example, 12355 at scale 3 taken to scale 1 gives div 100, q 123 and r 55; 110 >= 100, so the
// result is 124. For -12355, q is -123 and r is -55, so it becomes -124.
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

// Equal values at different scales compare equal: (150, 2) and (15, 1) are both 1.5. The
// smaller-scale side is multiplied up in 128 bits, so lifting a large unscaled value cannot wrap
// before the comparison.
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
    // A zero or negative scale means there are no fractional digits; the value is multiplied out
    // to a plain integer.
    if (scale <= 0)
        return QString::number(unscaled * pow10i(-scale));
    const qint64 p = pow10i(scale);
    // Works on the magnitude so the sign is not lost when the integer part is zero. (-5, 2) gives
    // a = 5 and "0" + "." + "05", then "-0.05".
    const qint64 a = std::llabs(unscaled);
    QString s = QString::number(a / p) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % p, scale, 10, QLatin1Char('0'));
    return unscaled < 0 ? QLatin1Char('-') + s : s;
}

namespace {

// ISC date: days since 17 Nov 1858.
const QDate kIscEpoch(1858, 11, 17);

QDate fromIscDate(ISC_DATE d) { return kIscEpoch.addDays(d); }
ISC_DATE toIscDate(const QDate& d) { return ISC_DATE(kIscEpoch.daysTo(d)); }
// ISC_TIME counts tenths of a millisecond, as the divide and multiply by 10 show; converting to
// QTime drops the last digit.
QTime fromIscTime(ISC_TIME t) { return QTime(0, 0).addMSecs(int(t / 10)); }
ISC_TIME toIscTime(const QTime& t) { return ISC_TIME(QTime(0, 0).msecsTo(t)) * 10; }

} // namespace

namespace fbinterno {

// Where the :NAME parameters of a statement may stand: the whole text, or
// for an EXECUTE BLOCK only its list of input parameters (in its body a
// colon marks the block's own variables).
int parameterZoneEnd(const QString& sql)
{
    // Only a statement that begins with EXECUTE BLOCK, ignoring case, gets a reduced zone; any
    // other text is searched for parameters over its whole length.
    static const QRegularExpression block(QStringLiteral("^\\s*EXECUTE\\s+BLOCK\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = block.match(sql);
    if (!m.hasMatch())
        return int(sql.size());
    int i = int(m.capturedEnd());
    // An EXECUTE BLOCK with no '(' right after it has no input parameter list, so the zone is
    // empty and no colon in it is translated.
    if (i >= sql.size() || sql[i] != QLatin1Char('('))
        return 0;
    int depth = 0;
    for (; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Quoted text is skipped whole, so parentheses inside a default value or identifier do not
        // change the depth. An unclosed quote ends the search at the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = sql.indexOf(c, i + 1);
            if (close < 0)
                return int(sql.size());
            i = close;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            // Returns the index of the ')' that closes the input list. In "EXECUTE BLOCK (x INT =
            // :a) AS ... :v", :a lies before it and is translated, while :v is left alone.
            return i;
        }
    }
    return int(sql.size());
}

// Replaces :NAME parameters outside quotes and comments by '?'.
QByteArray translateParams(const QString& sql, QStringList& order)
{
    // Builds the engine's text with '?' placeholders and appends each parameter's upper-cased name
    // to `order`, once per occurrence and in order. A name used twice therefore appears twice and
    // is bound twice.
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    const int zone = parameterZoneEnd(sql);
    for (int i = 0; i < n; ++i) {
        // From the zone's end on, the rest of the text is copied unchanged.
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
                    // A doubled quote character inside a literal is an escaped quote, not the end
                    // of the literal. When the literal is unclosed, i reaches n and the copy runs
                    // to the end of the text.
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
            // A line comment is copied up to, but not including, the newline. The newline is then
            // handled by the next pass of the loop.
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
        // A parameter is a colon followed by a letter or underscore; later characters may also be
        // digits or '$'. A colon followed by a digit or by another colon is copied as it is.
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
    // The low byte of sqlsubtype holds the column's character set id. It sets how many bytes one
    // character of a CHAR column may take.
    const int charset = v.sqlsubtype & 0xFF;
    switch (charset) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
    }
}

FieldKind kindOf(const XSQLVAR& v)
{
    // The low bit of sqltype is the nullable flag, so it is masked off before the type is tested.
    // Character set 1 on a text column is treated as bytes, and a negative scale makes an integer
    // column exact-decimal.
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
    // Opens the blob by the id taken from the row buffer, within the given transaction. A failure
    // throws before any handle needs closing.
    if (isc_open_blob2(st, db, tr, &blob, &id, 0, nullptr))
        throwStatus(st);
    QByteArray data;
    char seg[16384];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof seg, seg);
        // isc_segment reports a segment larger than the buffer that was only partly read. The
        // received bytes are kept and the loop reads on.
        if (rc == 0 || st[1] == isc_segment) {
            data.append(seg, got);
            continue;
        }
        if (st[1] == isc_segstr_eof)
            break;
        // Closes the blob with a separate status array so that `st` still holds the read error
        // when it is thrown.
        ISC_STATUS_ARRAY st2;
        isc_close_blob(st2, &blob);
        throwStatus(st);
    }
    isc_close_blob(st, &blob);
    if (text)
        return QString::fromUtf8(data);
    return data;
}

// Creates a blob in the transaction and writes the data in segments. It returns the blob id that
// goes into the parameter's buffer. Empty data writes no segments but still yields a closed blob.
ISC_QUAD writeBlob(isc_db_handle* db, isc_tr_handle* tr, const QByteArray& data)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, db, tr, &blob, &id, 0, nullptr))
        throwStatus(st);
    // Each segment length must fit the unsigned short that isc_put_segment takes; 32768 does.
    const int chunk = 32768;
    for (int pos = 0; pos < data.size(); pos += chunk) {
        const int len = std::min(chunk, int(data.size()) - pos);
        if (isc_put_segment(st, &blob, (unsigned short)len, data.constData() + pos)) {
            ISC_STATUS_ARRAY st2;
            // A failed write cancels the blob instead of closing it, so no partial blob is kept.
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
    // The indicator is read only when the column is nullable. A negative indicator means SQL NULL,
    // which becomes an invalid QVariant.
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return QVariant();
    // The data is copied out with memcpy rather than cast, so no aligned access into the engine's
    // buffer is assumed.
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
        // A VARYING value starts with a 2-byte length, and its bytes follow.
        std::memcpy(&len, d, 2);
        if ((v.sqlsubtype & 0xFF) == 1)
            return QByteArray(d + 2, len);
        return QString::fromUtf8(d + 2, len);
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, d, 2);
        // A scaled integer keeps its exact digits: NUMERIC with sqlscale -2 holding 12345 becomes
        // Decimal{12345, 2}, that is 123.45.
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
        // Reading a blob column opens and reads the blob here, so it needs a live database and
        // transaction handle. Subtype 1 decodes it as UTF-8 text.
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
    // Produces `out` as an integer holding `scale` implied decimals. It returns false when the
    // value's type cannot be converted or the text does not parse.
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
        // A whole number only gains trailing zeros: 7 at scale 2 gives 700.
        out = value.toLongLong() * pow10i(scale);
        return true;
    case QMetaType::Bool:
        out = value.toBool() ? pow10i(scale) : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = value.toDouble() * double(pow10i(scale));
        out = qint64(std::llround(x));
        // `out` is assigned even when the product is infinite or NaN; the return value tells the
        // caller whether to use it.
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
        // The parse keeps the text's own number of decimals and then rescales. "-12,5" at scale 2
        // gives ip 12 and frac "5", so Decimal{125, 1}, then -125, then -1250.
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
    // `v` keeps pointers to `nullInd` and into `buf`. Both must stay alive and unchanged until the
    // statement has run, and `buf` is reassigned here, never grown afterwards.
    nullInd = 0;
    v.sqlind = &nullInd;
    if (!value.isValid() || value.isNull()) {
        nullInd = -1;
        v.sqltype |= 1;
        // A NULL still gets a zeroed buffer big enough for the declared length plus a length
        // prefix, so sqldata always points at real memory.
        buf = QByteArray(std::max<int>(v.sqllen, 8) + 2, '\0');
        v.sqldata = buf.data();
        return;
    }
    // The nullable bit is set even for non-null values so that the engine reads the indicator,
    // which is 0 here.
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
        // Any text is re-declared as VARYING in UTF8 of its real byte length. Over 32765 bytes it
        // throws with isc_string_truncation before any buffer is built.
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
        // The column's scale is left in sqlscale while the type becomes INT64. A value scaled by
        // toScaled therefore carries the column's own number of decimals.
        const int scale = -v.sqlscale;
        // Scaled columns, and values that may carry a fraction or text, go through the exact
        // conversion. Other values must convert to a whole number.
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
        // Every floating column is bound as an 8-byte DOUBLE, whatever its declared width.
        v.sqltype = SQL_DOUBLE | 1;
        v.sqllen = 8;
        buf = QByteArray(8, '\0');
        std::memcpy(buf.data(), &x, 8);
        break;
    }
    case SQL_TYPE_DATE: {
        // A QDateTime supplies its date part; any other value must convert to a valid QDate.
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
        // A bare QDate becomes a timestamp at midnight.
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
        // The blob is written into the same transaction before the statement runs; only its id
        // goes into the parameter buffer.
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
    // Points the parameter at the buffer filled above, for every branch that did not return early.
    v.sqldata = buf.data();
}

} // namespace fbinterno
