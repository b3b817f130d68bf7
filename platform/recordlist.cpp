/*
 * Presents the result of a parameterised SQL query as a record set with a current row, BOF/EOF
 * flags and change signals. Parameters are kept under upper-cased names and bound at each
 * execution, with per-call extras taking precedence over stored values. Rows sit in up to three
 * stores: head rows read from the start, a stretch held from midAt_, and rows read from the end
 * kept last-first; rowAt maps a 0-based record index onto them. Navigation calls requireOpen, then
 * leaveRow before cur_ changes, and ends with afterScroll. normalise converts a caller's value to
 * a column's kind so that locate compares like with like.
 */
#include "recordlist.h"

#include "formatos.h"
#include "ordemsql.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// An invalid QVariant and a valid one holding null both count as null, so a missing value and a
// SQL NULL compare alike.
bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

RecordList::RecordList(Connection& conn, QObject* parent) : QObject(parent), conn_(conn)
{
    initIdleTimer();
}

RecordList::RecordList(Connection& conn, const QString& commandText, QObject* parent)
    : QObject(parent), conn_(conn), sql_(commandText)
{
    initIdleTimer();
}

RecordList::~RecordList()
{
    release();
}

// sizeHintSql_ is cleared with the text so nothing kept for the old command survives it.
void RecordList::setCommandText(const QString& sql)
{
    sql_ = sql;
    sizeHintSql_.clear();
}

// Stored under the upper-cased name, replacing any value already held for it.
void RecordList::setParam(const QString& name, const QVariant& value)
{
    params_.insert(name.toUpper(), value);
}

// Merges the values into the stored parameters and reopens only an open set; a closed one keeps
// them for the next open().
void RecordList::requery(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        params_.insert(it.key().toUpper(), it.value());
    if (isOpen())
        open();
}

// Takes the first identifier after the first FROM, so "select (select x from t2) from t1" gives
// "T2"; empty when no FROM matches.
QString RecordList::tableName() const
{
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql_);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// const_cast lets this const method call primaryKey on the connection.
QStringList RecordList::keyFields() const
{
    return const_cast<Connection&>(conn_).primaryKey(tableName());
}

std::vector<RecordList::Row> RecordList::readRows(const QString& sql, const QVariantMap& extra, QList<ColumnInfo>* cols)
{
    Query q(conn_, sql);
    bindAll(q, extra);
    q.exec();
    if (cols)
        *cols = q.columns();
    std::vector<Row> out;
    out.reserve(q.rows().size());
    for (QVariantList& r : q.rows())
        out.push_back(Row::read(std::move(r)));
    return out;
}

// A name found in neither map throws before the query runs, so no execution happens with an
// unbound parameter.
void RecordList::bindAll(Query& q, const QVariantMap& extra) const
{
    const QStringList names = q.paramNames();
    for (const QString& n : names) {
        if (extra.contains(n))
            q.bind(n, extra.value(n));
        else if (params_.contains(n))
            q.bind(n, params_.value(n));
        else
            throw DbError(QStringLiteral("Parâmetro '%1' sem valor").arg(n));
    }
}


// cur_ 0 with bof_ set; eof_ is set only for an empty result. state_ is Browse before the signals,
// so handlers see the set open.
void RecordList::open()
{
    close();
    fetch();
    state_ = Browse;
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    emit stateChanged();
    emit dataChanged();
    emit afterScroll();
}

// release() runs even when already inactive; everything after it runs only for an active set, so a
// second close emits no signals.
void RecordList::close()
{
    release();
    if (state_ == Inactive)
        return;
    dropTail();
    total_ = -1;
    more_ = false;
    rows_.clear();
    state_ = Inactive;
    cur_ = 0;
    eof_ = bof_ = true;
    emit stateChanged();
    emit dataChanged();
}

// Keeps the current row's key values, reopens, then tries to put the cursor back on that row,
// falling back to the same record number.
void RecordList::refresh()
{
    QStringList keys;
    QVariantList keyValues;
    // A DbError from the key look-up, a key field missing from the columns, or no current row
    // leaves keys empty, which skips every key-based search below.
    if (isOpen() && recordCount() > 0) {
        try {
            keys = keyFields();
        } catch (const DbError&) {
            keys.clear();
        }
        for (const QString& k : keys) {
            const int i = fieldIndex(k);
            if (i < 0) {
                keys.clear();
                break;
            }
            const Row* r = rowAt(cur_);
            if (!r) {
                keys.clear();
                break;
            }
            keyValues << r->values.at(i);
        }
    }
    // Saved because open() resets cur_ to 0.
    const int oldCur = cur_;
    // a row read from the end, or one of a stretch read far from both ends
    const bool nearEnd = sizeKnown() && !sizeExact() && cur_ >= gapEnd();
    const qint64 fromEnd = nearEnd ? total_ - cur_ : 0;
    // A row past the head that rowAt still finds, yet below gapEnd(), can only be in mid_; its
    // values are copied before open() drops them.
    const bool inStretch = !nearEnd && sizeKnown() && !sizeExact() && cur_ >= int(rows_.size()) && rowAt(cur_);
    const QVariantList oldRow = inStretch ? rowAt(cur_)->values : QVariantList();
    open();
    // When seekRow fails this falls through; nearEnd is false here, so the key locate or the
    // record number follows.
    if (inStretch && !keys.isEmpty() && reversible()) {
        // found again from its values, the end read first as before (else
        // from the start, as a row read from there)
        last();
        if (seekRow(oldCur, oldRow, keys, keyValues)) {
            bof_ = eof_ = false;
            doScroll();
            return;
        }
    }
    if (nearEnd && !keys.isEmpty() && reversible()) {
        // a row read from the end: found again from the end, about as far
        // from it as it was
        last();
        // Steps back from the last row at most fromEnd plus four pages, e.g. fromEnd 10 and
        // pageSize_ 25 give 110 steps; a pageSize_ below 1 counts as 1.
        for (qint64 k = 0; k < fromEnd + 4 * std::max(pageSize_, 1); ++k) {
            const Row* r = rowAt(cur_);
            if (!r)
                break;
            bool same = true;
            for (int j = 0; j < keys.size() && same; ++j)
                same = r->values.at(fieldIndex(keys[j])) == keyValues[j];
            if (same) {
                doScroll();
                return;
            }
            if (cur_ == 0)
                break;
            moveTo(cur_); // the row before
        }
        // Not found within the bound: the cursor stays on the last row and the key locate from the
        // start is not tried.
        last();
        return;
    }
    if (!keys.isEmpty() && locate(keys, keyValues))
        return;
    // moveTo is 1-based, hence the +1: oldCur 7 with 5 records gives moveTo(5), index 4.
    if (recordCount() > 0)
        moveTo(std::min(oldCur, recordCount() - 1) + 1);
}

void RecordList::requireOpen() const
{
    if (state_ == Inactive)
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados fechado"));
}

void RecordList::doScroll()
{
    emit afterScroll();
}

void RecordList::first()
{
    requireOpen();
    leaveRow();
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    doScroll();
}

// More rows are fetched here only while the size is unknown; with no row after the current one,
// eof_ is set, cur_ stays and afterScroll is not emitted.
void RecordList::next()
{
    requireOpen();
    leaveRow();
    bof_ = false;
    if (cur_ + 1 >= recordCount() && canFetchMore() && !sizeKnown())
        fetchMore();
    if (cur_ + 1 < recordCount()) {
        leParaMover(cur_ + 1);
        ++cur_;
        eof_ = false;
        doScroll();
    } else {
        eof_ = true;
    }
}

// At row 0 only bof_ is set and afterScroll is not emitted.
void RecordList::prior()
{
    requireOpen();
    leaveRow();
    eof_ = false;
    if (cur_ > 0) {
        leParaMover(cur_ - 1);
        --cur_;
        bof_ = false;
        doScroll();
    } else {
        bof_ = true;
    }
}

// Head rows first, then the stretch, then indices from gapEnd() to total_-1 from tail_, stored
// last row first: total_ 1000 and r 998 give tail_[1]. Null for a negative index, an unread gap or
// a row past the end.
const RecordList::Row* RecordList::rowAt(int r) const
{
    if (r < 0)
        return nullptr;
    if (r < int(rows_.size()))
        return &rows_[size_t(r)];
    if (r >= midAt_ && r - midAt_ < int(mid_.size()))
        return &mid_[size_t(r - midAt_)];
    if (total_ >= 0 && r < total_ && r >= gapEnd())
        return &tail_[size_t(total_ - 1 - r)];
    return nullptr;
}

// recNo is 1-based. An empty set returns without calling leaveRow or moving.
void RecordList::moveTo(int recNo)
{
    requireOpen();
    if (sizeKnown()) {
        // a row counted from the end keeps its place from the end when the
        // estimate of the rows before it changes
        const qint64 total = total_;
        const int r = recNo - 1;
        // Past the head and either in the tail region or nearer gapEnd() than the head's end: head
        // 100, gapEnd() 900 and r 600 give 500 > 299, so the row counts from the end.
        const bool fromEnd = rev_ && mid_.empty() && r >= int(rows_.size())
            && (r >= gapEnd() || r - int(rows_.size()) > gapEnd() - 1 - r);
        // a row after rows that came in (or went) before it moves with them
        int moved = r;
        {
            const Tracked t(this, &moved);
            leParaMover(recNo - 1);
        }
        if (moved != r)
            recNo = moved + 1;
        else if (fromEnd && total_ != total)
            recNo += int(total_ - total);
    } else
        while (recNo > int(rows_.size()) && canFetchMore())
            fetchMore();
    if (recordCount() == 0)
        return;
    leaveRow();
    // Out-of-range targets are clamped, so recNo 0 lands on the first row.
    cur_ = std::clamp(recNo - 1, 0, recordCount() - 1);
    bof_ = eof_ = false;
    doScroll();
}

// QList::value gives a default ColumnInfo for a bad index, so this and the next getters return
// defaults rather than failing.
QString RecordList::fieldName(int i) const
{
    return columns_.value(i).name;
}

int RecordList::fieldIndex(const QString& name) const
{
    return columnIndexOf(columns_, name);
}

FieldKind RecordList::fieldKind(int i) const
{
    return columns_.value(i).kind;
}

int RecordList::fieldSize(int i) const
{
    return columns_.value(i).size;
}

// An invalid QVariant when closed, for a bad column or when the current row is not held.
QVariant RecordList::rawValue(int i) const
{
    if (state_ == Inactive || i < 0 || i >= columns_.size())
        return QVariant();
    const Row* r = rowAt(cur_);
    return r ? r->values.at(i) : QVariant();
}

// Reads only rows already held; nothing is fetched and the state is not checked.
QVariant RecordList::rawValueAt(int row, int col) const
{
    if (col < 0 || col >= columns_.size())
        return QVariant();
    const Row* r = rowAt(row);
    return r ? r->values.at(col) : QVariant();
}

// An unknown name throws, unlike rawValue's invalid result.
QVariant RecordList::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return rawValue(i);
}

bool RecordList::fieldIsNull(int i) const
{
    return isNullVariant(rawValue(i));
}

// A Decimal is handed out as a double; rawValue keeps the Decimal.
QVariant RecordList::fieldValue(int i) const
{
    const QVariant v = rawValue(i);
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v;
}

// Null input gives an invalid QVariant for every kind; a failed conversion throws a DbError naming
// the value and field. i must be a valid column index.
QVariant RecordList::normalise(int i, const QVariant& v) const
{
    if (isNullVariant(v))
        return QVariant();
    const ColumnInfo& c = columns_[i];
    const auto bad = [&]() -> QVariant {
        throw DbError(QStringLiteral("'%1' não é um valor válido para o campo %2").arg(v.toString(), c.name));
    };
    switch (c.kind) {
    case FieldKind::String:
    case FieldKind::Memo:
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toString();
        return v.toString();
    // Decimals are rescaled to no decimals, strings trimmed, doubles rounded half away from zero
    // (2.5 gives 3).
    case FieldKind::Integer: {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().rescaled(0);
        if (v.metaType().id() == QMetaType::QString) {
            bool ok = false;
            const qint64 x = v.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(x) : bad();
        }
        if (v.metaType().id() == QMetaType::Double)
            return qint64(std::llround(v.toDouble()));
        bool ok = false;
        const qint64 x = v.toLongLong(&ok);
        return ok ? QVariant(x) : bad();
    }
    // Every form becomes a Decimal at the column's scale; a double 3.7 at scale 2 gives 370.
    case FieldKind::Currency: {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return QVariant::fromValue(Decimal{v.value<Decimal>().rescaled(c.scale), c.scale});
        if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble() * std::pow(10.0, c.scale);
            return QVariant::fromValue(Decimal{qint64(std::llround(x)), c.scale});
        }
        if (v.metaType().id() == QMetaType::QString) {
            // Sign, digits, then an optional point or comma with decimals: "-12,5" gives 125 with
            // 1 decimal, negated, then rescaled. A sign or separator with no digit is rejected.
            static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:[.,](\\d*))?\\s*$"));
            const auto m = re.match(v.toString());
            if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
                return bad();
            const QString frac = m.captured(3);
            qint64 un = m.captured(2).toLongLong();
            for (int k = 0; k < frac.size(); ++k)
                un = un * 10 + frac[k].digitValue();
            Decimal d{m.captured(1) == QLatin1String("-") ? -un : un, int(frac.size())};
            return QVariant::fromValue(Decimal{d.rescaled(c.scale), c.scale});
        }
        bool ok = false;
        const qint64 x = v.toLongLong(&ok);
        if (!ok)
            return bad();
        return QVariant::fromValue(Decimal{Decimal{x, 0}.rescaled(c.scale), c.scale});
    }
    case FieldKind::Float: {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>().toDouble();
        bool ok = false;
        const double x = v.toDouble(&ok);
        return ok ? QVariant(x) : bad();
    }
    case FieldKind::Date: {
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (v.metaType().id() == QMetaType::QString) {
            // the program's own date conversion (two-digit years included)
            const QDate d = formatos::StrToDate(v.toString());
            return d.isValid() ? QVariant(d) : bad();
        }
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d) : bad();
    }
    // A string must follow the "HH:mm:ss" form.
    case FieldKind::Time: {
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().time();
        const QTime t = v.metaType().id() == QMetaType::QString
            ? QTime::fromString(v.toString(), QStringLiteral("HH:mm:ss"))
            : v.toTime();
        return t.isValid() ? QVariant(t) : bad();
    }
    case FieldKind::DateTime: {
        if (v.metaType().id() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(dt) : bad();
    }
    // Any value converts through toBool, so this kind never throws.
    case FieldKind::Boolean:
        return v.toBool();
    case FieldKind::Blob:
        if (v.metaType().id() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    return v;
}

bool RecordList::locate(const QString& field, const QVariant& value, LocateOptions opt)
{
    return locate(QStringList{field}, QVariantList{value}, opt);
}

// Scans from row 0 through the head rows, fetching more as needed, and stops at the first match.
bool RecordList::locate(const QStringList& fields, const QVariantList& values, LocateOptions opt)
{
    requireOpen();
    leaveRow();
    QList<int> idx;
    QVariantList want;
    for (int k = 0; k < fields.size(); ++k) {
        const int i = fieldIndex(fields[k]);
        if (i < 0)
            throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(fields[k]));
        idx << i;
        QVariant w;
        try {
            w = normalise(i, values.value(k));
        } catch (const DbError&) {
            // A value the column cannot take still compares as text for text columns; for other
            // kinds locate returns false at once.
            if (columns_[i].kind == FieldKind::String || columns_[i].kind == FieldKind::Memo)
                w = values.value(k).toString();
            else
                return false; // a value of the wrong kind matches nothing
        }
        want << w;
    }
    const Qt::CaseSensitivity cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0;; ++r) {
        // Ends when the head rows run out and no fetch brings more.
        if (r >= int(rows_.size()) && !(canFetchMore() && fetchMore() > 0))
            break;
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            const QVariant& have = rows_[size_t(r)].values.at(idx[k]);
            const QVariant& w = want[k];
            // Two nulls match, and a null stored value also matches an empty string sought.
            if (isNullVariant(w) || isNullVariant(have)) {
                match = isNullVariant(w) && isNullVariant(have);
                if (!match && isNullVariant(have) && w.metaType().id() == QMetaType::QString && w.toString().isEmpty())
                    match = true;
                continue;
            }
            const FieldKind kind = columns_[idx[k]].kind;
            if (kind == FieldKind::String || kind == FieldKind::Memo) {
                const QString h = have.toString();
                const QString s = w.toString();
                // typedSearch goes through prefixMatches, partialKey compares a prefix, otherwise
                // the whole text; the case option applies to the last two.
                match = opt.typedSearch ? prefixMatches(h, s)
                    : opt.partialKey    ? h.startsWith(s, cs)
                                        : h.compare(s, cs) == 0;
            } else if (kind == FieldKind::Currency) {
                match = have.value<Decimal>() == w.value<Decimal>();
            } else {
                match = have == w;
            }
        }
        // Only a match moves the cursor; on failure cur_ and the flags stay as they were, though
        // rows may have been fetched.
        if (match) {
            cur_ = r;
            bof_ = eof_ = false;
            doScroll();
            return true;
        }
    }
    return false;
}

