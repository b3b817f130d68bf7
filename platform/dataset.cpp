/*
 * Adds typed field access, a row edit buffer, cached changes and a browse-by-key mode on top of
 * RecordList. Reads and writes of a field pass through Field to the dataset, and setValue() stores
 * each value after normalise() into the current entry of rows_. edit() or insert()/append() open
 * the buffer, post() closes it and marks the row Modified, cancel() undoes it, and remove() moves
 * rows to deleted_. applyUpdates() then writes DELETEs, UPDATEs and INSERTs in one transaction
 * and, only on commit, marks the cache clean. When keys are set for browsing, the dataset holds
 * one row at a time and each move runs a statement limited by ROWS 1.
 */
#include "dataset.h"

#include "ordemsql.h"

#include <cmath>

namespace {

// An unset QVariant and one holding a null value both count as null here.
bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// An invalid date gives an empty string, so a null date shows nothing.
QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

// ---------------------------------------------------------------- Field

QString Field::name() const { return ds_->fieldName(index_); }
FieldKind Field::kind() const { return ds_->fieldKind(index_); }
int Field::size() const { return ds_->fieldSize(index_); }
int Field::scale() const { return ds_->columns().value(index_).scale; }
bool Field::required() const { return ds_->columns().value(index_).required; }
bool Field::isNull() const { return ds_->fieldIsNull(index_); }
QVariant Field::value() const { return ds_->rawValue(index_); }

// Null gives "". Decimals use their own text, dates dd/MM/yyyy, times HH:mm:ss, a date-time both
// separated by a space, and byte arrays are read as UTF-8.
QString Field::asString() const
{
    const QVariant v = ds_->rawValue(index_);
    if (isNullVariant(v))
        return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    switch (v.metaType().id()) {
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return dateText(v.toDateTime().date()) + QLatin1Char(' ') + v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// Null gives 0. Text is parsed after trimming, so " 42 " gives 42. A non-string value whose text
// is not an integer falls back to QVariant's own conversion. Only a string that does not parse
// throws.
qint64 Field::asInteger() const
{
    const QVariant v = ds_->rawValue(index_);
    if (isNullVariant(v))
        return 0;
    // rescaled(0) brings the decimal to a scale of 0.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().rescaled(0);
    bool ok = false;
    const qint64 r = v.toString().trimmed().toLongLong(&ok);
    if (!ok && v.metaType().id() != QMetaType::QString)
        return v.toLongLong();
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
    return r;
}

// The decimal brought to scale 2 as an integer count.
qint64 Field::asCents() const
{
    return asDecimal().rescaled(2);
}

// Null gives zero at scale 2. A double is rounded to two places, so 12.345 gives llround(1234.5) =
// 1235 at scale 2, that is 12.35. Any other value is read as an integer at scale 0.
Decimal Field::asDecimal() const
{
    const QVariant v = ds_->rawValue(index_);
    if (isNullVariant(v))
        return Decimal{0, 2};
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    if (v.metaType().id() == QMetaType::Double)
        return Decimal{qint64(std::llround(v.toDouble() * 100.0)), 2};
    return Decimal{v.toLongLong(), 0};
}

double Field::asFloat() const
{
    const QVariant v = ds_->rawValue(index_);
    if (isNullVariant(v))
        return 0.0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v.toDouble();
}

// A date-time yields only its date. A null or non-date value gives QVariant's conversion, an
// invalid QDate for an unset variant.
QDate Field::asDate() const
{
    const QVariant v = ds_->rawValue(index_);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QTime Field::asTime() const
{
    const QVariant v = ds_->rawValue(index_);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

// Strings are returned as their UTF-8 bytes.
QByteArray Field::asBytes() const
{
    const QVariant v = ds_->rawValue(index_);
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::setValue(const QVariant& v) { ds_->setValue(index_, v); }
// An empty string is stored as null, so asString() cannot tell "" from null.
void Field::setString(const QString& s) { ds_->setValue(index_, s.isEmpty() ? QVariant() : QVariant(s)); }
void Field::setInteger(qint64 v) { ds_->setValue(index_, v); }
void Field::setCents(qint64 cents) { ds_->setValue(index_, QVariant::fromValue(Decimal::fromCents(cents))); }
void Field::setDecimal(const Decimal& d) { ds_->setValue(index_, QVariant::fromValue(d)); }
// Invalid dates and times, and a null byte array, are stored as null. An empty but non-null byte
// array stays a value.
void Field::setDate(const QDate& d) { ds_->setValue(index_, d.isValid() ? QVariant(d) : QVariant()); }
void Field::setTime(const QTime& t) { ds_->setValue(index_, t.isValid() ? QVariant(t) : QVariant()); }
void Field::setBytes(const QByteArray& b) { ds_->setValue(index_, b.isNull() ? QVariant() : QVariant(b)); }
void Field::clear() { ds_->setValue(index_, QVariant()); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(Connection& conn, QObject* parent) : RecordList(conn, parent) {}

DataSet::DataSet(Connection& conn, const QString& commandText, QObject* parent)
    : RecordList(conn, commandText, parent)
{
}

// Pending deletions are dropped, so a re-fetch forgets them. In keyed browse only the row with the
// lowest key is read.
void DataSet::fetch()
{
    deleted_.clear();
    if (!keyedBrowse()) {
        RecordList::fetch();
        return;
    }
    resetReads();
    rows_ = readRows(keyedSql(QString(), QStringLiteral("ASC")), {}, &columns_);
}

// The edit copy and pending deletions go before the base close.
void DataSet::close()
{
    deleted_.clear();
    saved_.reset();
    RecordList::close();
}

// Called before every cursor move. If post() throws, the move is abandoned and the row stays in
// its edit state.
void DataSet::leaveRow()
{
    if (state_ == Insert || state_ == Edit)
        post();
}

// Open with at least one row; edit() and remove() depend on it.
void DataSet::requireRecord() const
{
    requireOpen();
    if (rows_.empty())
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados vazio"));
}

Field DataSet::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return Field(this, i);
}

// ---------------------------------------------------------------- browsing by key

void DataSet::setKeyedBrowse(const QStringList& keyFields)
{
    // Keys are stored trimmed and upper-cased and blanks are skipped, so " id " and "ID" name the
    // same key.
    browseKeys_.clear();
    for (const QString& k : keyFields)
        if (!k.trimmed().isEmpty())
            browseKeys_ << k.trimmed().toUpper();
}

// For sql_ "select * from T where A=1 order by B", condition "ID > :CHAVE_NAV0", order ASC and key
// ID, the result is "select * from T where A=1 AND ID > :CHAVE_NAV0 ORDER BY ID ASC ROWS 1". The
// original ORDER BY is cut off only when it is not at position 0.
QString DataSet::keyedSql(const QString& condition, const QString& order) const
{
    // the keys come from the form's definition and the condition from
    // fields of the dataset: no typed text reaches the statement
    QString sql = sql_;
    const int at = sql.lastIndexOf(QStringLiteral(" order by "), -1, Qt::CaseInsensitive);
    if (at > 0)
        sql.truncate(at); // the key gives the order
    if (!condition.isEmpty())
        sql += (sql.contains(QStringLiteral(" where "), Qt::CaseInsensitive) ? QStringLiteral(" AND ")
                                                                            : QStringLiteral(" WHERE "))
            + condition;
    QStringList by;
    for (const QString& k : browseKeys_)
        by << k + QLatin1Char(' ') + order;
    return sql + QStringLiteral(" ORDER BY ") + by.join(QStringLiteral(", ")) + QStringLiteral(" ROWS 1");
}

// Unposted or unapplied edits to key fields do not shift the position, because the key comes from
// the original values. Only an inserted row, which has no original, uses its current values. The
// result is empty if any key field is missing.
QVariantList DataSet::currentKey() const
{
    QVariantList key;
    if (rows_.empty())
        return key;
    const Row& r = rows_[size_t(cur_)];
    for (const QString& k : browseKeys_) {
        const int i = fieldIndex(k);
        if (i < 0)
            return {};
        key << (r.status == Inserted ? r.values.at(i) : r.original.at(i));
    }
    return key;
}

// For keys A,B going forward, the loop first builds "B > :CHAVE_NAV1", then "(A > :CHAVE_NAV0 OR
// (A = :CHAVE_NAV0 AND B > :CHAVE_NAV1))", and the result is prefixed with "A >= :CHAVE_NAV0 AND".
// With a single key only "A > :CHAVE_NAV0" is returned. Parameter names are inserted into params
// without the colon.
QString DataSet::keyedStep(const QVariantList& key, bool after, QVariantMap& params) const
{
    // k1 >= :K1 AND (k1 > :K1 OR (k1 = :K1 AND (k2 > :K2 OR ...))): the
    // first comparison lets the server seek the key index
    const QString op = after ? QStringLiteral(">") : QStringLiteral("<");
    QString inner;
    for (int i = int(browseKeys_.size()) - 1; i >= 0; --i) {
        const QString p = QStringLiteral(":CHAVE_NAV%1").arg(i);
        // A key shorter than browseKeys_ binds an invalid QVariant for the missing positions.
        params.insert(QStringLiteral("CHAVE_NAV%1").arg(i), key.value(i));
        const QString cmp = browseKeys_[i] + QLatin1Char(' ') + op + QLatin1Char(' ') + p;
        inner = inner.isEmpty() ? cmp
                                : QStringLiteral("(%1 OR (%2 = %3 AND %4))").arg(cmp, browseKeys_[i], p, inner);
    }
    if (browseKeys_.size() == 1)
        return inner;
    return QStringLiteral("%1 %2= :CHAVE_NAV0 AND %3").arg(browseKeys_[0], op, inner);
}

// Descending order makes ROWS 1 pick the nearest lower key. When nothing is found, the row held so
// far and cur_ stay as they were and false is returned.
bool DataSet::keyedLoad(const QString& condition, const QVariantMap& extra, bool descending)
{
    std::vector<Row> found = readRows(keyedSql(condition, descending ? QStringLiteral("DESC") : QStringLiteral("ASC")),
                                      extra);
    if (found.empty())
        return false;
    rows_ = std::move(found);
    cur_ = 0;
    emit dataChanged();
    return true;
}

// Used when the row held has gone: takes the next row by key, or failing that the previous one.
bool DataSet::keyedNeighbour(const QVariantList& key)
{
    QVariantMap p;
    if (keyedLoad(keyedStep(key, true, p), p, false))
        return true;
    p.clear();
    return keyedLoad(keyedStep(key, false, p), p, true);
}

// Each field adds one condition and they are ANDed. A value normalise() rejects cannot match the
// column, so the search just fails. Null becomes IS NULL. With partialKey, text columns use
// STARTING WITH, upper-cased on both sides when caseInsensitive.
bool DataSet::keyedLocate(const QStringList& fields, const QVariantList& values, LocateOptions opt)
{
    QStringList conds;
    QVariantMap extra;
    for (int k = 0; k < fields.size(); ++k) {
        const int i = fieldIndex(fields[k]);
        if (i < 0)
            throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(fields[k]));
        const QString col = columns_[i].name;
        const QString p = QStringLiteral("LOCALIZA%1").arg(k);
        QVariant w;
        try {
            w = normalise(i, values.value(k));
        } catch (const DbError&) {
            return false;
        }
        if (isNullVariant(w)) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        const bool text = columns_[i].kind == FieldKind::String || columns_[i].kind == FieldKind::Memo;
        // Typed search delegates the condition and the bound value to prefixSearch, which binds
        // its own value instead of the normalised one.
        if (text && opt.typedSearch) {
            const PrefixSearch busca = prefixSearch(col, p, values.value(k).toString());
            conds << busca.condition;
            extra.insert(p, busca.value);
            continue;
        }
        if (text && opt.caseInsensitive)
            conds << QStringLiteral("UPPER(%1) %2 UPPER(:%3)")
                         .arg(col, opt.partialKey ? QStringLiteral("STARTING WITH") : QStringLiteral("="), p);
        else if (text && opt.partialKey)
            conds << QStringLiteral("%1 STARTING WITH :%2").arg(col, p);
        else
            conds << QStringLiteral("%1 = :%2").arg(col, p);
        extra.insert(p, w);
    }
    if (!keyedLoad(conds.join(QStringLiteral(" AND ")), extra, false))
        return false;
    // Flags and the scroll notification change only after a row was found.
    bof_ = eof_ = false;
    doScroll();
    return true;
}

// rows_ is emptied before the search, so if neither the current key nor a neighbour is found the
// dataset ends empty with both flags set. Any pending edit and pending deletions are discarded
// without posting.
void DataSet::refresh()
{
    if (!keyedBrowse() || !isOpen() || rows_.empty()) {
        RecordList::refresh();
        return;
    }
    const QVariantList key = currentKey();
    rows_.clear();
    deleted_.clear();
    state_ = Browse;
    cur_ = 0;
    if (keyedLocate(browseKeys_, key, {}) || keyedNeighbour(key)) {
        bof_ = eof_ = false;
    } else {
        bof_ = eof_ = true;
        emit dataChanged();
    }
    emit stateChanged();
    doScroll();
}

// With no rows on the server, keyedLoad leaves rows_ untouched, so eof_ reflects whatever is still
// held.
void DataSet::first()
{
    if (!keyedBrowse()) {
        RecordList::first();
        return;
    }
    requireOpen();
    leaveRow();
    keyedLoad(QString(), {}, false);
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    doScroll();
}

// With no later key, the current row stays loaded and only eof_ is set. In the base path a pending
// edit is posted here, before RecordList::next().
void DataSet::next()
{
    requireOpen();
    leaveRow();
    if (!keyedBrowse() || rows_.empty()) {
        RecordList::next();
        return;
    }
    bof_ = false;
    QVariantMap p;
    const QString cond = keyedStep(currentKey(), true, p);
    if (keyedLoad(cond, p, false)) {
        eof_ = false;
        doScroll();
    } else {
        eof_ = true;
    }
}

// Mirror of next(): descending search for the nearest lower key, and bof_ set when there is none.
void DataSet::prior()
{
    requireOpen();
    leaveRow();
    if (!keyedBrowse() || rows_.empty()) {
        RecordList::prior();
        return;
    }
    eof_ = false;
    QVariantMap p;
    const QString cond = keyedStep(currentKey(), false, p);
    if (keyedLoad(cond, p, true)) {
        bof_ = false;
        doScroll();
    } else {
        bof_ = true;
    }
}

void DataSet::last()
{
    if (!keyedBrowse()) {
        RecordList::last();
        return;
    }
    requireOpen();
    leaveRow();
    keyedLoad(QString(), {}, true);
    // Keyed loads bring at most one row, so cur_ is normally 0 here.
    cur_ = recordCount() == 0 ? 0 : recordCount() - 1;
    eof_ = true;
    bof_ = recordCount() == 0;
    doScroll();
}

bool DataSet::locate(const QStringList& fields, const QVariantList& values, LocateOptions opt)
{
    if (!keyedBrowse())
        return RecordList::locate(fields, values, opt);
    requireOpen();
    leaveRow();
    return keyedLocate(fields, values, opt);
}

// Only the current row can be written, and only while Insert or Edit is open. The stored value is
// what normalise() returns, and it may throw on a value of the wrong kind.
void DataSet::setValue(int i, const QVariant& v)
{
    requireOpen();
    if (i < 0 || i >= columns_.size())
        throw DbError(QStringLiteral("Campo inexistente"));
    if (state_ != Insert && state_ != Edit)
        throw DbError(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    rows_[size_t(cur_)].values[i] = normalise(i, v);
    emit fieldChanged(i);
}

// For 5 rows with cur_ 2, insert places the new row at index 2 and shifts the old one to 3, while
// append places it at 5. In both cases prevCur_ is 2, which cancel() uses to return to the row the
// user was on.
void DataSet::newRecord(bool atEnd)
{
    requireOpen();
    if (readOnly_)
        throw DbError(QStringLiteral("O conjunto de dados é somente leitura"));
    if (state_ == Insert || state_ == Edit)
        post();
    Row row;
    row.values = QVariantList(columns_.size());
    row.original = row.values;
    row.status = Inserted;
    prevCur_ = cur_;
    const int at = atEnd || rows_.empty() ? int(rows_.size()) : cur_;
    rows_.insert(rows_.begin() + at, std::move(row));
    cur_ = at;
    // A new row has no edit copy; cancel() removes it instead of restoring it.
    saved_.reset();
    state_ = Insert;
    bof_ = eof_ = false;
    emit stateChanged();
    emit dataChanged();
    // onNewRecord runs after the signals, with the row already in Insert state, so it can set
    // default values through setValue().
    if (onNewRecord)
        onNewRecord();
    doScroll();
}

void DataSet::insert()
{
    newRecord(false);
}

void DataSet::append()
{
    newRecord(true);
}

// Keeps a full copy of the row for cancel(). Calling it while already editing or inserting does
// nothing, so the first copy is kept.
void DataSet::edit()
{
    requireRecord();
    if (readOnly_)
        throw DbError(QStringLiteral("O conjunto de dados é somente leitura"));
    if (state_ == Edit || state_ == Insert)
        return;
    saved_ = rows_[size_t(cur_)];
    state_ = Edit;
    emit stateChanged();
}

// The hook is dropped when its owner is destroyed. The lambda's context is this dataset, so the
// connection ends with it too.
void DataSet::addUpdateRecordHook(QObject* owner, std::function<void()> hook)
{
    updateHooks_.emplace_back(owner, std::move(hook));
    connect(owner, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(updateHooks_, [gone](const auto& h) { return h.first == gone; });
    });
}

void DataSet::updateRecord()
{
    if (state_ != Insert && state_ != Edit)
        return;
    // Iterates over a copy, so a hook that adds or removes hooks cannot invalidate the loop.
    const auto hooks = updateHooks_;
    for (const auto& h : hooks)
        h.second();
}

// Order: update hooks, then beforePost, then the required-field check. A throw from any of them
// leaves the row in Insert or Edit. Required fields are enforced only for columns of the update
// table, so joined columns may stay null.
void DataSet::post()
{
    if (state_ != Insert && state_ != Edit)
        return;
    updateRecord();
    if (beforePost)
        beforePost();
    Row& row = rows_[size_t(cur_)];
    for (int i = 0; i < columns_.size(); ++i) {
        const ColumnInfo& c = columns_[i];
        if (c.required && isNullVariant(row.values.at(i)) && !c.table.isEmpty()
            && c.table.compare(tableName(), Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("O campo '%1' precisa ter um valor").arg(c.name));
    }
    // Only Edit of an Unmodified row with real changes becomes Modified. An Inserted row stays
    // Inserted, and a Modified one stays Modified.
    if (state_ == Edit && row.status == Unmodified && row.values != row.original)
        row.status = Modified;
    saved_.reset();
    state_ = Browse;
    emit stateChanged();
    emit dataChanged();
}

// Insert removes the new row and returns to prevCur_, clamped to the remaining rows. Edit restores
// the copy taken by edit(). In Browse nothing happens.
void DataSet::cancel()
{
    if (state_ == Insert) {
        rows_.erase(rows_.begin() + cur_);
        if (rows_.empty()) {
            cur_ = 0;
            eof_ = bof_ = true;
        } else {
            cur_ = std::clamp(prevCur_, 0, int(rows_.size()) - 1);
        }
            state_ = Browse;
        emit stateChanged();
        emit dataChanged();
        doScroll();
        return;
    }
    if (state_ == Edit) {
        if (saved_)
            rows_[size_t(cur_)] = *saved_;
        saved_.reset();
        state_ = Browse;
        emit stateChanged();
        emit dataChanged();
        doScroll();
    }
}

// A row being inserted is simply cancelled, without asking beforeDelete. An edit in progress is
// undone before beforeDelete may veto with false.
bool DataSet::remove()
{
    requireOpen();
    if (state_ == Insert) {
        cancel();
        return true;
    }
    requireRecord();
    if (readOnly_)
        throw DbError(QStringLiteral("O conjunto de dados é somente leitura"));
    if (state_ == Edit)
        cancel();
    if (beforeDelete && !beforeDelete())
        return false;
    const QVariantList removedKey = keyedBrowse() ? currentKey() : QVariantList();
    Row row = std::move(rows_[size_t(cur_)]);
    rows_.erase(rows_.begin() + cur_);
    // A row never written to the server leaves no DELETE behind. The others keep their original
    // values for the key in the WHERE clause.
    if (row.status != Inserted) {
        row.values = row.original;
        deleted_.push_back(std::move(row));
    }
    // In keyed browse the only row held is gone, so the neighbour by the removed key is loaded.
    // The key is read before the erase for that reason.
    if (keyedBrowse() && rows_.empty() && !removedKey.isEmpty() && keyedNeighbour(removedKey))
        bof_ = eof_ = false;
    if (rows_.empty()) {
        cur_ = 0;
        eof_ = bof_ = true;
    } else if (cur_ >= int(rows_.size())) {
        cur_ = int(rows_.size()) - 1;
    }
    emit dataChanged();
    doScroll();
    return true;
}

bool DataSet::hasPendingChanges() const
{
    if (!deleted_.empty())
        return true;
    for (const Row& r : rows_)
        if (r.status != Unmodified)
            return true;
    return state_ == Insert || state_ == Edit;
}

// Inserted rows are dropped and edited rows get their originals back. Deleted rows return at the
// end of the list, not at their former positions. cur_ is clamped to the new size.
void DataSet::cancelUpdates()
{
    if (state_ == Insert || state_ == Edit)
        cancel();
    std::vector<Row> kept;
    for (Row& r : rows_) {
        if (r.status == Inserted)
            continue;
        r.values = r.original;
        r.status = Unmodified;
        kept.push_back(std::move(r));
    }
    for (Row& r : deleted_) {
        r.status = Unmodified;
        kept.push_back(std::move(r));
    }
    rows_ = std::move(kept);
    deleted_.clear();
    cur_ = rows_.empty() ? 0 : std::min(cur_, int(rows_.size()) - 1);
    eof_ = bof_ = rows_.empty();
    emit dataChanged();
    doScroll();
}

// Commits only if writeChanges returns. The cache is marked clean only through the commit
// callbacks.
void DataSet::applyUpdates()
{
    Transaction tr(conn_);
    applyUpdates(tr);
    tr.commit();
}

// Merges run only when the transaction commits. After a rollback the cache still holds every
// change and the write can be retried.
void DataSet::applyUpdates(Transaction& tr)
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
    std::vector<std::function<void()>> merges;
    writeChanges(tr, merges);
    tr.onCommit([this, merges = std::move(merges)]() {
        for (const auto& m : merges)
            m();
        emit dataChanged();
    });
}

namespace {
// Runs a row's UPDATE or DELETE.  A row another connection deleted while
// this one waited for it is refused as one deleted before: `gone`.
void execNoRowGone(Query& q, const QString& gone)
{
    try {
        q.exec();
    } catch (const DbError& e) {
        if (e.isRowDeletedMeanwhile())
            throw DbError(gone);
        throw;
    }
}
} // namespace

// The check for changes comes first, so a dataset without an update table or key throws only when
// it has something to write. Statements run as DELETE, then UPDATE, then INSERT.
void DataSet::writeChanges(Transaction& tr, std::vector<std::function<void()>>& merges)
{
    const QString table = tableName();
    bool anything = !deleted_.empty();
    for (const Row& r : rows_)
        anything = anything || r.status != Unmodified;
    if (!anything)
        return;
    if (table.isEmpty())
        throw DbError(QStringLiteral("Tabela de atualização não definida"));
    const QStringList keys = keyFields();
    if (keys.isEmpty())
        throw DbError(QStringLiteral("A tabela %1 não tem chave para atualização").arg(table));

    // Columns that belong to the table being written.
    QList<int> own;
    // Only columns of the update table that have a base name are written. Joined or computed
    // columns are left out.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].table.compare(table, Qt::CaseInsensitive) == 0 && !columns_[i].baseName.isEmpty())
            own << i;
    QList<int> keyIdx;
    for (const QString& k : keys) {
        int found = -1;
        // If several own columns share a key's base name, the last one found is used.
        for (int i : own)
            if (columns_[i].baseName.compare(k, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            throw DbError(QStringLiteral("O campo chave %1 não está no conjunto de dados").arg(k));
        keyIdx << found;
    }
    const QString changedElsewhere =
        QStringLiteral("Registro não encontrado ou alterado por outro usuário (tabela %1)").arg(table);

    // Deletions first, so that a key freed here can be taken again below.
    for (size_t d = 0; d < deleted_.size(); ++d) {
        const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ");
        Query real(conn_, &tr);
        QStringList conds;
        for (int k = 0; k < keyIdx.size(); ++k)
            conds << columns_[keyIdx[k]].baseName + QStringLiteral(" = :K_%1").arg(k);
        real.setSql(sql + conds.join(QStringLiteral(" AND ")));
        for (int k = 0; k < keyIdx.size(); ++k)
            real.bind(QStringLiteral("K_%1").arg(k), deleted_[d].original.at(keyIdx[k]));
        // Using the original key means a deletion still hits the row as it was read. Any count
        // other than one is reported as changed by another user.
        execNoRowGone(real, changedElsewhere);
        if (real.rowsAffected() != 1)
            throw DbError(changedElsewhere);
    }
    // Deletions are forgotten only after commit.
    merges.push_back([this]() { deleted_.clear(); });

    for (int r = 0; r < int(rows_.size()); ++r) {
        Row& row = rows_[size_t(r)];
        if (row.status == Modified) {
            QStringList sets;
            Query q(conn_, &tr);
            QVariantMap binds;
            int n = 0;
            for (int i : own) {
                // A column is skipped only when its value is equal and its nullness matches. The
                // key in the WHERE clause is the original one, so a changed key column is updated.
                if (row.values.at(i) == row.original.at(i)
                    && isNullVariant(row.values.at(i)) == isNullVariant(row.original.at(i)))
                    continue;
                const QString p = QStringLiteral("V_%1").arg(n++);
                sets << columns_[i].baseName + QStringLiteral(" = :") + p;
                binds.insert(p, row.values.at(i));
            }
            if (sets.isEmpty())
                continue;
            QStringList conds;
            for (int k = 0; k < keyIdx.size(); ++k)
                conds << columns_[keyIdx[k]].baseName + QStringLiteral(" = :K_%1").arg(k);
            q.setSql(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")));
            for (auto it = binds.begin(); it != binds.end(); ++it)
                q.bind(it.key(), it.value());
            for (int k = 0; k < keyIdx.size(); ++k)
                q.bind(QStringLiteral("K_%1").arg(k), row.original.at(keyIdx[k]));
            execNoRowGone(q, changedElsewhere);
            if (q.rowsAffected() != 1)
                throw DbError(changedElsewhere);
            // Merges capture the index r, so they check bounds and status first, since the rows
            // may change before the commit.
            merges.push_back([this, r]() {
                if (r < int(rows_.size()) && rows_[size_t(r)].status == Modified) {
                    rows_[size_t(r)].original = rows_[size_t(r)].values;
                    rows_[size_t(r)].status = Unmodified;
                }
            });
        } else if (row.status == Inserted) {
            QStringList cols, vals;
            QVariantMap binds;
            int n = 0;
            for (int i : own) {
                // Null columns are left out of the INSERT, so the table supplies their values.
                if (isNullVariant(row.values.at(i)))
                    continue;
                const QString p = QStringLiteral("V_%1").arg(n++);
                cols << columns_[i].baseName;
                vals << QStringLiteral(":") + p;
                binds.insert(p, row.values.at(i));
            }
            QStringList ret;
            for (int i : keyIdx)
                ret << columns_[i].baseName;
            Query q(conn_, &tr);
            q.setSql(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                     + QStringLiteral(") VALUES (") + vals.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING ")
                     + ret.join(QStringLiteral(", ")));
            for (auto it = binds.begin(); it != binds.end(); ++it)
                q.bind(it.key(), it.value());
            q.exec();
            // RETURNING gives the key values as stored by the server. An empty result leaves the
            // row's keys as they were.
            QVariantList returned = q.isEmpty() ? QVariantList() : q.row(0);
            // On commit, the keys returned are written into the row and the row becomes Unmodified
            // with matching originals.
            merges.push_back([this, r, returned, keyIdx]() {
                if (r >= int(rows_.size()) || rows_[size_t(r)].status != Inserted)
                    return;
                Row& row2 = rows_[size_t(r)];
                for (int k = 0; k < keyIdx.size() && k < returned.size(); ++k)
                    row2.values[keyIdx[k]] = returned.at(k);
                row2.original = row2.values;
                row2.status = Unmodified;
            });
        }
    }
}
