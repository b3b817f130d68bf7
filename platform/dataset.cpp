#include "dataset.h"

#include "escalachave.h"
#include "formatos.h"
#include "ordemsql.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <type_traits>

namespace {

bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

// ---------------------------------------------------------------- Field

QString Field::name() const { return ds_->fieldName(index_); }
FieldKind Field::kind() const { return ds_->fieldKind(index_); }
int Field::size() const { return ds_->fieldSize(index_); }
int Field::scale() const { return ds_->columns_.value(index_).scale; }
bool Field::required() const { return ds_->columns_.value(index_).required; }
bool Field::isNull() const { return ds_->fieldIsNull(index_); }
QVariant Field::value() const { return ds_->rawValue(index_); }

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

qint64 Field::asInteger() const
{
    const QVariant v = ds_->rawValue(index_);
    if (isNullVariant(v))
        return 0;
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

qint64 Field::asCents() const
{
    return asDecimal().rescaled(2);
}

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

QByteArray Field::asBytes() const
{
    const QVariant v = ds_->rawValue(index_);
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void Field::setValue(const QVariant& v) { ds_->setValue(index_, v); }
void Field::setString(const QString& s) { ds_->setValue(index_, s.isEmpty() ? QVariant() : QVariant(s)); }
void Field::setInteger(qint64 v) { ds_->setValue(index_, v); }
void Field::setCents(qint64 cents) { ds_->setValue(index_, QVariant::fromValue(Decimal::fromCents(cents))); }
void Field::setDecimal(const Decimal& d) { ds_->setValue(index_, QVariant::fromValue(d)); }
void Field::setDate(const QDate& d) { ds_->setValue(index_, d.isValid() ? QVariant(d) : QVariant()); }
void Field::setTime(const QTime& t) { ds_->setValue(index_, t.isValid() ? QVariant(t) : QVariant()); }
void Field::setBytes(const QByteArray& b) { ds_->setValue(index_, b.isNull() ? QVariant() : QVariant(b)); }
void Field::clear() { ds_->setValue(index_, QVariant()); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(Connection& conn, QObject* parent) : QObject(parent), conn_(conn) {}

DataSet::DataSet(Connection& conn, const QString& commandText, QObject* parent)
    : QObject(parent), conn_(conn), sql_(commandText)
{
}

DataSet::~DataSet()
{
    release();
}

void DataSet::setCommandText(const QString& sql)
{
    sql_ = sql;
    sizeHintSql_.clear();
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    params_.insert(name.toUpper(), value);
}

void DataSet::requery(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        params_.insert(it.key().toUpper(), it.value());
    if (isOpen())
        open();
}

QString DataSet::tableName() const
{
    if (!table_.isEmpty())
        return table_;
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql_);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

void DataSet::setKeyFields(const QStringList& fields)
{
    keys_.clear();
    for (const QString& f : fields)
        keys_ << f.toUpper();
}

QStringList DataSet::keyFields() const
{
    if (!keys_.isEmpty())
        return keys_;
    return const_cast<Connection&>(conn_).primaryKey(tableName());
}

std::vector<DataSet::Row> DataSet::readRows(const QString& sql, const QVariantMap& extra, QList<ColumnInfo>* cols)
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

void DataSet::bindAll(Query& q, const QVariantMap& extra) const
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

QVariantMap DataSet::pageParams(int from, int to) const
{
    if (pageFirst_.isEmpty())
        return {};
    return {{pageFirst_, from}, {pageLast_, to}};
}

void DataSet::release()
{
    // nothing more can be read once the cursors are gone
    more_ = false;
    dropMid();
    rev_.reset();
    fwd_.reset();
    if (snap_) {
        snap_.reset(); // read only: nothing to keep
        conn_.removeCloseHook(this);
    }
}

namespace {
std::vector<QVariantList> takeRows(Query& q)
{
    return std::move(q.rows());
}
} // namespace

namespace {
// A fingerprint of a row's values: the same rows read from both ends of a
// list are recognised by it (two different rows that happen to share it
// only make the list read on from its start, which is always right).
quint64 rowHash(const QVariantList& values)
{
    quint64 h = 1469598103934665603ull;
    for (const QVariant& v : values) {
        quint64 x;
        if (!v.isValid() || v.isNull())
            x = 0x9e3779b97f4a7c15ull;
        else if (v.metaType() == QMetaType::fromType<Decimal>())
            x = quint64(v.value<Decimal>().unscaled) * 31u + quint64(v.value<Decimal>().scale);
        else if (v.metaType().id() == QMetaType::QByteArray)
            x = qHash(v.toByteArray());
        else
            x = qHash(v.toString()) ^ (quint64(v.metaType().id()) << 40);
        h = (h ^ x) * 1099511628211ull;
    }
    return h;
}
} // namespace

int DataSet::fetchForward(int n)
{
    if (!fwd_ || !fwd_->cursorOpen()) {
        more_ = false;
        return 0;
    }
    const int got = fwd_->fetch(n);
    std::vector<QVariantList> read = takeRows(*fwd_);
    if (!mid_.empty() && !read.empty()) {
        // reaching the stretch read far from the ends: its place becomes
        // exact (the rows between are read again from here); short of it,
        // the rows between were more than estimated
        hashHead();
        const int h0 = int(rows_.size());
        const auto [k, j] = firstInMid(read);
        if (k >= 0) {
            midMet(h0 + k, midAt_ + j, true);
        } else if (h0 + int(read.size()) >= midAt_) {
            // (rows that have not met keep a gap between them, however
            // small: reaching the place estimated for the other is not
            // meeting it)
            const int guess = std::max(2 * std::max(pageSize_, 1), keyedGap(read.back(), mid_.front().values));
            shiftRows(midAt_, h0 + int(read.size()) - midAt_ + guess);
        }
    }
    const bool hashing = !tail_.empty() || !mid_.empty();
    bool met = false;
    for (QVariantList& r : read) {
        Row row = Row::read(std::move(r));
        if (hashing) {
            const quint64 h = rowHash(row.values);
            met = met || tailHashes_.contains(h);
            headHashes_.insert(h, int(rows_.size()));
        }
        rows_.push_back(std::move(row));
    }
    fetched_ += got;
    if (met) {
        endsMet();
        return got;
    }
    if (!fwd_->cursorOpen()) {
        more_ = false;
        const bool sized = total_ >= 0;
        tail_.clear();
        release();
        if (sized && !settling_) {
            const qint64 old = total_;
            total_ = qint64(rows_.size());
            if (total_ != old)
                emit rowsShifted(int(old), int(total_ - old));
        }
    } else if (mid_.empty() && !tail_.empty() && qint64(rows_.size() + tail_.size()) >= total_) {
        setEstimate(qint64(rows_.size() + tail_.size()) + gapEstimate());
    }
    return got;
}

int DataSet::fetchBackward(int n)
{
    if (!rev_ || !rev_->cursorOpen() || total_ < 0)
        return 0;
    const int got = rev_->fetch(n);
    hashHead();
    bool met = !rev_->cursorOpen(); // the whole list read backwards
    std::vector<QVariantList> read = takeRows(*rev_);
    if (!mid_.empty() && !read.empty()) {
        // reaching the stretch read far from the ends (see fetchForward())
        const int t0 = int(tail_.size());
        const int e = midAt_ + int(mid_.size());
        const auto [k, j] = firstInMid(read);
        if (k >= 0) {
            midMet(int(total_) - 1 - (t0 + k), midAt_ + j, false);
        } else if (gapEnd() - int(read.size()) <= e) {
            const int guess = std::max(2 * std::max(pageSize_, 1), keyedGap(mid_.back().values, read.back()));
            setEstimate(total_ + (e - (gapEnd() - int(read.size()))) + guess);
        }
    }
    for (QVariantList& r : read) {
        Row row = Row::read(std::move(r));
        const quint64 h = rowHash(row.values);
        met = met || headHashes_.contains(h);
        tailHashes_.insert(h, int(tail_.size()));
        tail_.push_back(std::move(row));
    }
    if (met) {
        endsMet();
        return got;
    }
    if (mid_.empty() && qint64(rows_.size() + tail_.size()) >= total_)
        setEstimate(qint64(rows_.size() + tail_.size()) + gapEstimate());
    return got;
}

void DataSet::hashHead()
{
    if (headHashes_.isEmpty())
        for (size_t i = 0; i < rows_.size(); ++i)
            headHashes_.insert(rowHash(rows_[i].values), int(i));
}

int DataSet::keyedGap(const QVariantList& low, const QVariantList& high) const
{
    // the rows a stretch of values holds, at the rate of the rows read at
    // both ends of the list; -1 when the values do not tell
    const auto& escala = scale_;
    if (seekCol_ < 0 || tieCol_ >= 0 || rows_.empty() || tail_.empty() || !escala || escala->texto())
        return -1;
    const QVariant a = keyOf(low);
    const QVariant b = keyOf(high);
    if (!escala || a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return -1;
    double passos = 0;
    double extensao = 0;
    const auto mede = [&](const QVariantList& de, const QVariantList& ate, size_t linhas) {
        const QVariant x = keyOf(de);
        const QVariant y = keyOf(ate);
        if (linhas < 2 || !x.isValid() || x.isNull() || !y.isValid() || y.isNull())
            return;
        passos += double(linhas - 1);
        extensao += std::fabs(escala->posicao(y) - escala->posicao(x));
    };
    mede(rows_.front().values, rows_.back().values, rows_.size());
    mede(tail_.back().values, tail_.front().values, tail_.size());
    if (passos <= 0 || extensao <= 0)
        return -1;
    const double entre = std::fabs(escala->posicao(b) - escala->posicao(a)) * passos / extensao - 1;
    return int(std::clamp(std::round(entre), 0.0, 5000000.0));
}

int DataSet::gapEstimate() const
{
    // nothing tells how many rows lie between the two ends until they meet
    // but the size the list was said to have (setSizeHint()), or the values
    // of the first sort column when they are numbers, dates or times: as
    // many as the rows read hold over as wide a stretch of values; otherwise
    // more the further the list was read; at least two pages more
    const int least = 2 * std::max(pageSize_, 1);
    // the size the list was said to have, while the rows read are fewer
    const qint64 read = qint64(rows_.size() + tail_.size() + mid_.size());
    if (sizeHint_ - read > least)
        return int(std::min<qint64>(sizeHint_ - read, 5000000));
    if (!rows_.empty() && !tail_.empty()) {
        const int k = keyedGap(rows_.back().values, tail_.back().values);
        if (k >= 0)
            return std::max(least, k);
    }
    return std::max<int>(least, int(std::min<size_t>(rows_.size() + tail_.size(), 1 << 20)));
}

void DataSet::setEstimate(qint64 total)
{
    // the rows read from the end keep their places counted from the end:
    // rows come into (or leave) the list just before them, and after the
    // rows read from the start (rows just read at either end may reach
    // past the place the estimate gave the other end's)
    shiftRows(std::max(gapEnd(), int(rows_.size())), int(total - total_));
}

void DataSet::shiftRows(int at, int delta)
{
    // `delta` rows come in at `at` (or the rows at - |delta| .. at - 1 go):
    // the rows read after them move
    if (delta == 0)
        return;
    const auto move = [at, delta](int& place) {
        if (place >= at)
            place += delta;
        else if (delta < 0 && place >= at + delta)
            place = at + delta;
    };
    move(cur_);
    for (int* place : tracked_)
        move(*place);
    if (!mid_.empty() && midAt_ >= at)
        midAt_ += delta;
    total_ += delta;
    emit rowsShifted(at, delta);
}

void DataSet::endsMet()
{
    // the rows read from the start reach the ones read from the end: the
    // start's cursor alone reads on to the end, which is near (rows that
    // sort alike may come in another order from the end), and the list's
    // size is exact
    dropMid();
    const qint64 old = total_;
    const int at = gapEnd();
    const qint64 fromEnd = cur_ >= at ? total_ - cur_ : 0;
    dropTail();
    settling_ = true;
    while (fwd_ && fwd_->cursorOpen())
        fetchForward(std::max(pageSize_, 1000));
    settling_ = false;
    total_ = qint64(rows_.size());
    if (fromEnd > 0)
        cur_ = int(std::max<qint64>(0, total_ - fromEnd));
    if (total_ != old)
        emit rowsShifted(at, int(total_ - old));
    if (total_ > 0)
        emit rowsLoaded(0, int(total_));
}

void DataSet::dropTail()
{
    tail_.clear();
    tailHashes_.clear();
    headHashes_.clear();
    rev_.reset();
}

bool DataSet::reversible() const
{
    if (!readOnly_ || pageSize_ <= 0 || keyedBrowse())
        return false;
    if (!pageFirst_.isEmpty())
        return !reverseSql_.isEmpty();
    return true;
}

const DataSet::Row* DataSet::rowAt(int r) const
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

// ---------------------------------------------------------------- a stretch far from both ends

QVariant DataSet::keyOf(const QVariantList& values) const
{
    return seekCol_ >= 0 && seekCol_ < values.size() ? values.at(seekCol_) : QVariant();
}

void DataSet::bindSeek(Query& q, const QVariant& key, bool forward) const
{
    QVariantMap p {{QStringLiteral("OS_CHAVE"), key}};
    if (seekEnds_)
        p.insert(forward ? QStringLiteral("OS_CHAVE_FIM") : QStringLiteral("OS_CHAVE_INI"), forward ? midFim_ : midIni_);
    bindAll(q, p);
}

std::pair<int, int> DataSet::firstInMid(const std::vector<QVariantList>& read) const
{
    for (size_t k = 0; k < read.size(); ++k) {
        const auto it = midHashes_.constFind(rowHash(read[k]));
        if (it != midHashes_.constEnd())
            return {int(k), int(*it - midFirst_)};
    }
    return {-1, -1};
}

bool DataSet::seekable()
{
    if (seekCol_ != -2)
        return seekCol_ >= 0;
    seekCol_ = -1;
    const BoundedSelect b = boundedOrderSql(sql_, QStringLiteral("OS_CHAVE"),
                                            [this](const QString& ix) { return twinIndex(ix); });
    if (b.forward.isEmpty())
        return false;
    // the column the select gives for an ORDER BY item: the same column of
    // the same table (or of the only table that has one of that name)
    const auto coluna = [this](const QString& item) {
        const QString nome = item.section(QLatin1Char('.'), -1);
        const QString tabela = item.contains(QLatin1Char('.')) ? item.section(QLatin1Char('.'), 0, 0) : QString();
        for (int pass = 0; pass < 2; ++pass) {
            int found = -1;
            int count = 0;
            for (int i = 0; i < columns_.size(); ++i) {
                const ColumnInfo& c = columns_[i];
                if (c.baseName.compare(nome, Qt::CaseInsensitive) != 0)
                    continue;
                if (pass == 0 && !tabela.isEmpty() && c.table.compare(tabela, Qt::CaseInsensitive) != 0)
                    continue;
                found = i;
                ++count;
            }
            if (count == 1)
                return found;
        }
        return -1;
    };
    const int primeira = coluna(b.column);
    if (primeira < 0)
        return false;
    QList<int> chave; // the sort columns read, from the first on
    for (const QString& item : b.columns) {
        const int i = coluna(item);
        if (i < 0)
            break;
        chave << i;
    }
    // rows that sort alike come from the end in the same order as from the
    // start (a descending index keeps equal keys in the ascending one's
    // order), so rows read from a value inside a long run of rows that sort
    // alike (a status, a column still empty in the first rows) would meet
    // the end's rows far before their place: a list is read from a value
    // when the first rows at each end differ in one of ten at least (two at
    // least) by their sort columns
    const auto distintos = [](const auto& linhas, const QList<int>& colunas) {
        QSet<quint64> vistos;
        int n = 0;
        for (const Row& r : linhas) {
            if (n == 200)
                break;
            ++n;
            QVariantList valores;
            for (int i : colunas)
                valores << r.values.at(i);
            vistos.insert(rowHash(valores));
        }
        return vistos.size() >= std::max(2, n / 10);
    };
    if (!distintos(rows_, chave) || !distintos(tail_, chave))
        return false;
    seekCol_ = primeira;
    seekFwdSql_ = b.forward;
    seekRevSql_ = b.backward;
    seekEnds_ = b.withEnds;
    // Sorted by a column and then by the table's key, with the list's size
    // told: read from a value of the first column alone, the list would
    // start at that value's first row wherever it was wanted (a flag, a
    // unit: long runs of rows share each value), and a value placed by its
    // characters or its number tells its place only as well as the values
    // spread evenly (prices, quantities, names do not).  Such a list is
    // read from a pair of values, the place of each told by rows sampled
    // evenly along the key, against the list's size.
    tieCol_ = -1;
    if (chave.size() == 2 && b.columns.size() >= 2 && !b.tieForward.isEmpty() && !sizeHintSql_.isEmpty()) {
        const QString segunda = b.columns.at(1);
        const QString tabela = segunda.contains(QLatin1Char('.')) ? segunda.section(QLatin1Char('.'), 0, 0) : QString();
        QStringList pk;
        if (tabela.isEmpty() || tabela.compare(tableName(), Qt::CaseInsensitive) == 0) {
            try {
                pk = keyFields();
            } catch (const DbError&) {
            }
        }
        if (pk.size() == 1 && pk.first().compare(segunda.section(QLatin1Char('.'), -1), Qt::CaseInsensitive) == 0) {
            tieCol_ = chave.at(1);
            tieDescending_ = b.descending;
            tieKeyDescending_ = b.secondDescending;
            tieFwdSql_ = b.tieForward;
            tieRevSql_ = b.tieBackward;
            afterRunSql_ = b.afterRun;
            probeSql_ = b.probe;
            probeFirstSql_ = b.probeFirst;
            probeLastSql_ = b.probeLast;
        }
    }
    return true;
}

namespace {
// -1, 0 or 1 as `a` sorts before, with or after `b` in an ascending ORDER
// BY (nulls first)
int comparaValores(const QVariant& a, const QVariant& b)
{
    const bool na = a.isNull() || !a.isValid();
    const bool nb = b.isNull() || !b.isValid();
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1;
    // exact numbers by their value, at the larger of the two scales
    const auto decimal = QMetaType::fromType<Decimal>();
    if (a.metaType() == decimal || b.metaType() == decimal) {
        const auto comoDecimal = [&decimal](const QVariant& v) {
            return v.metaType() == decimal ? v.value<Decimal>() : Decimal{v.toLongLong(), 0};
        };
        const Decimal x = comoDecimal(a);
        const Decimal y = comoDecimal(b);
        const int escala = std::max(x.scale, y.scale);
        const qint64 p = x.rescaled(escala);
        const qint64 q = y.rescaled(escala);
        return p < q ? -1 : p > q ? 1 : 0;
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    const QString x = a.toString();
    const QString y = b.toString();
    return x < y ? -1 : x > y ? 1 : 0;
}
} // namespace

QVariantList DataSet::valuesRead(int col) const
{
    QVariantList out;
    for (size_t i = 0; i < rows_.size() && i < 1000; ++i)
        out << rows_[i].values.at(col);
    for (const Row& r : tail_)
        out << r.values.at(col);
    return out;
}

bool DataSet::tieBefore(const std::pair<QVariant, QVariant>& a, const std::pair<QVariant, QVariant>& b) const
{
    // a descending item puts nulls last, as the server does
    int c = comparaValores(a.first, b.first);
    if (c != 0)
        return tieDescending_ ? c > 0 : c < 0;
    c = comparaValores(a.second, b.second);
    return tieKeyDescending_ ? c > 0 : c < 0;
}

void DataSet::sampleTies()
{
    // rows spread evenly along the key (a number given to each row, one
    // after another, or a code), in the list's order: the n-th of them lies
    // about n / (their count) of the way down the list
    tieSampled_ = true;
    tieSamples_.clear();
    tieScale_.reset();
    const int col = tieCol_;
    const int c1 = seekCol_;
    const auto linha = [this](const QString& sql, const QVariantMap& extra) -> std::optional<QVariantList> {
        Query q(conn_, sql, snap_.get());
        bindAll(q, extra);
        q.exec();
        if (q.rowCount() == 0)
            return std::nullopt;
        return q.row(0);
    };
    const auto menor = linha(probeFirstSql_, {});
    const auto maior = linha(probeLastSql_, {});
    if (!menor || !maior || col >= menor->size() || col >= maior->size())
        return;
    const QVariant lo = menor->at(col);
    const QVariant hi = maior->at(col);
    // a text key is placed by its characters: those of the keys read at
    // both ends of the list (spread over all the key's values, since the
    // list is not in the key's order)
    tieScale_ = EscalaChave::entre(lo, hi, valuesRead(col) << lo << hi);
    if (!tieScale_)
        return;
    tieSamples_.emplace_back(menor->at(c1), lo);
    tieSamples_.emplace_back(maior->at(c1), hi);
    const double pa = tieScale_->posicao(lo);
    const double pb = tieScale_->posicao(hi);
    constexpr int Amostras = 128;
    Query q(conn_, probeSql_, snap_.get());
    for (int j = 0; j < Amostras; ++j) {
        const QVariant x = tieScale_->valor(pa + (double(j) + 0.5) / Amostras * (pb - pa), columns_[col].size);
        if (!x.isValid())
            continue;
        q.clearBindings();
        bindAll(q, {{QStringLiteral("OS_CHAVE_SONDA"), x}});
        q.exec();
        if (q.rowCount() > 0)
            tieSamples_.emplace_back(q.row(0).at(c1), q.row(0).at(col));
    }
    std::sort(tieSamples_.begin(), tieSamples_.end(),
              [this](const auto& a, const auto& b) { return tieBefore(a, b); });
}

void DataSet::bindTie(Query& q, bool pair) const
{
    QVariantMap p {{QStringLiteral("OS_CHAVE"), midKey_}};
    if (pair)
        p.insert(QStringLiteral("OS_CHAVE_2"), midKey2_);
    bindAll(q, p);
}

bool DataSet::seekTie(int first, int last)
{
    if (!tieSampled_) {
        try {
            sampleTies();
        } catch (const DbError&) {
            tieSamples_.clear();
        }
    }
    if (tieSamples_.size() < 2 || total_ <= 0)
        return false;
    // the pair of values at `first`: the sample there, and within a run of
    // one first value, the key between it and the next sample's
    const double at = std::clamp(double(first) / double(total_), 0.0, 1.0) * double(tieSamples_.size() - 1);
    const size_t i = std::min(size_t(at), tieSamples_.size() - 1);
    const QVariant v1 = tieSamples_[i].first;
    QVariant v2 = tieSamples_[i].second;
    if (v1.isNull() || !v1.isValid() || v2.isNull() || !v2.isValid())
        return false;
    if (i + 1 < tieSamples_.size() && comparaValores(tieSamples_[i + 1].first, v1) == 0 && tieScale_) {
        const double pa = tieScale_->posicao(v2);
        const double pb = tieScale_->posicao(tieSamples_[i + 1].second);
        const QVariant k = tieScale_->valor(pa + (at - double(i)) * (pb - pa), columns_[tieCol_].size);
        if (k.isValid() && !k.isNull())
            v2 = k;
    }
    return openStretch(first, last, tieFwdSql_, [this, &v1, &v2](Query& q) {
        midKey_ = v1;
        midKey2_ = v2;
        // that value's rows first, each way
        midFwdNext_ = true;
        midRevNext_ = true;
        bindTie(q, true);
    });
}

bool DataSet::openStretch(int first, int last, const QString& sql, const std::function<void(Query&)>& starts)
{
    dropMid();
    const qint64 total = total_;
    try {
        midAt_ = first;
        midFirst_ = 0;
        midFwd_ = std::make_unique<Query>(conn_, sql, snap_.get());
        starts(*midFwd_);
        midFwd_->openCursor();
        const int got = fetchMid(std::max(pageSize_, last - first + 1), true);
        return got > 0 || total_ != total;
    } catch (const DbError&) {
        // a value the column does not take: read from the ends instead
        dropMid();
        tieCol_ = -1;
        seekCol_ = -1;
        return false;
    }
}

bool DataSet::seekTo(int first, int last)
{
    if (!reversible() || !snap_ || !fwd_ || !more_ || rows_.empty() || tail_.empty() || !seekable())
        return false;
    if (tieCol_ >= 0)
        return seekTie(first, last);
    const auto& escala = scale_;
    const QVariant a = keyOf(rows_.back());
    const QVariant b = keyOf(tail_.back());
    if (!escala || !a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return false;
    // the list's own ends bound the reads from a value too: they have one
    const QVariant ini = keyOf(rows_.front().values);
    const QVariant fim = keyOf(tail_.front().values);
    if (seekEnds_ && (ini.isNull() || fim.isNull()))
        return false;
    // the value at `first`, between the last row read from the start and
    // the first read from the end
    const int lo = int(rows_.size()) - 1;
    const int hi = gapEnd();
    const double f = double(first - lo) / double(hi - lo);
    const double pa = escala->posicao(a);
    const QVariant k = escala->valor(pa + f * (escala->posicao(b) - pa), columns_[seekCol_].size);
    if (!k.isValid())
        return false;
    return openStretch(first, last, seekFwdSql_, [this, &k, &ini, &fim](Query& q) {
        midKey_ = k;
        midIni_ = ini;
        midFim_ = fim;
        bindSeek(q, k, true);
    });
}

int DataSet::fetchMid(int n, bool forward)
{
    if (!forward && mid_.empty())
        return 0;
    if (!forward && !midRev_ && !midRevDone_) {
        if (tieCol_ >= 0 && midRevNext_) {
            // the rows of the stretch's first value before its pair first
            midRev_ = std::make_unique<Query>(conn_, tieRevSql_, snap_.get());
            bindTie(*midRev_, true);
        } else {
            midRev_ = std::make_unique<Query>(conn_, seekRevSql_, snap_.get());
            bindSeek(*midRev_, midKey_, false);
        }
        midRev_->openCursor();
    }
    Query* q = forward ? midFwd_.get() : midRev_.get();
    if (!q || !q->cursorOpen())
        return 0;
    q->fetch(n);
    std::vector<QVariantList> read = takeRows(*q);
    // read from a pair of values: the rows of its first value ended, the
    // rows after (before) that value come next
    bool& next = forward ? midFwdNext_ : midRevNext_;
    if (tieCol_ >= 0 && next && !q->cursorOpen()) {
        next = false;
        auto seguinte = std::make_unique<Query>(conn_, forward ? afterRunSql_ : seekRevSql_, snap_.get());
        bindTie(*seguinte, false);
        seguinte->openCursor();
        if (int(read.size()) < n) {
            seguinte->fetch(n - int(read.size()));
            for (QVariantList& r : takeRows(*seguinte))
                read.push_back(std::move(r));
        }
        (forward ? midFwd_ : midRev_) = std::move(seguinte);
        q = forward ? midFwd_.get() : midRev_.get();
    }
    if (!q->cursorOpen()) {
        if (forward) {
            midFwd_.reset();
        } else {
            midRev_.reset();
            midRevDone_ = true;
        }
    }
    hashHead();
    // a row already read from either end: the stretch meets it
    const int m = int(mid_.size());
    for (size_t k = 0; k < read.size(); ++k) {
        const quint64 h = rowHash(read[k]);
        const int estimated = forward ? midAt_ + m + int(k) : midAt_ - 1 - int(k);
        const auto a = headHashes_.constFind(h);
        if (a != headHashes_.constEnd()) {
            midMet(*a, estimated, true);
            return 0;
        }
        const auto b = tailHashes_.constFind(h);
        if (b != tailHashes_.constEnd()) {
            midMet(int(total_) - 1 - *b, estimated, false);
            return 0;
        }
    }
    const int got = int(read.size());
    if (got == 0) {
        if (mid_.empty())
            dropMid();
        return 0;
    }
    const int least = 2 * std::max(pageSize_, 1);
    if (forward) {
        const int e = midAt_ + m;
        if (e + got >= gapEnd())
            setEstimate(total_ + (e + got - gapEnd())
                        + std::max(least, keyedGap(read.back(), tail_.back().values)));
        for (QVariantList& r : read) {
            midHashes_.insert(rowHash(r), midFirst_ + qint64(mid_.size()));
            mid_.push_back(Row::read(std::move(r)));
        }
        emit rowsLoaded(e, got);
    } else {
        const int h = int(rows_.size());
        if (midAt_ - got <= h)
            shiftRows(h, h - (midAt_ - got) + std::max(least, keyedGap(rows_.back().values, read.back())));
        for (QVariantList& r : read) {
            midHashes_.insert(rowHash(r), --midFirst_);
            mid_.push_front(Row::read(std::move(r)));
        }
        midAt_ -= got;
        emit rowsLoaded(midAt_, got);
    }
    return got;
}

void DataSet::midMet(int real, int estimated, bool head)
{
    // the stretch reaches rows read from an end: the rows between them were
    // fewer than estimated (they go), and the stretch gives way to that
    // end's cursor, which reads on in its own order
    if (head) {
        const int fewer = std::min(estimated - real, midAt_ - int(rows_.size()));
        if (fewer > 0)
            shiftRows(midAt_, -fewer);
    } else {
        const int fewer = std::min(real - estimated, gapEnd() - (midAt_ + int(mid_.size())));
        if (fewer > 0)
            shiftRows(gapEnd(), -fewer);
    }
    const int at = midAt_;
    const int n = int(mid_.size());
    if (cur_ >= at && cur_ < at + n)
        atualPerdida_ = true;
    dropMid();
    if (n > 0)
        emit rowsLoaded(at, std::min<qint64>(n, total_ - at));
}

void DataSet::dropMid()
{
    mid_.clear();
    midHashes_.clear();
    midFwd_.reset();
    midRev_.reset();
    midRevDone_ = false;
    midFirst_ = 0;
    midFwdNext_ = false;
    midRevNext_ = false;
}

bool DataSet::readMid(int first, int last, int limit, bool forward)
{
    // on from the stretch, or backwards from it; the rows wanted move with
    // the rows that come in before them
    bool any = false;
    int read = 0;
    const Tracked a(this, &first);
    const Tracked b(this, &last);
    while (!mid_.empty() && read < limit) {
        const int e = midAt_ + int(mid_.size());
        if (forward ? !midFwd_ || e > last : first >= midAt_)
            break;
        const int got = fetchMid(std::min(std::max(pageSize_, forward ? last + 1 - e : midAt_ - first), limit - read),
                                 forward);
        if (got == 0)
            break;
        read += got;
        any = true;
    }
    // the stretch met rows read from an end and gave way: they are read
    // from there
    if (mid_.empty() && read < limit)
        return loadRows(first, last, limit - read) || any;
    return any;
}

bool DataSet::loadRows(int first, int last, int limit)
{
    return reading([&] { return loadRowsNow(first, last, limit); });
}

bool DataSet::loadRowsNow(int first, int last, int limit)
{
    if (state_ == Inactive)
        return false;
    limit = std::max(limit, std::max(pageSize_, 1));
    if (!sizeKnown()) {
        const int before = int(rows_.size());
        while (int(rows_.size()) <= last && int(rows_.size()) - before < limit && canFetchMore() && fetchMore() > 0) {
        }
        return int(rows_.size()) > before;
    }
    first = std::max(first, int(rows_.size()));
    last = std::min<qint64>(last, gapEnd() - 1);
    if (!mid_.empty()) {
        // the rows outside the stretch; those after it in a later call
        const int a = midAt_;
        const int e = midAt_ + int(mid_.size());
        if (first >= a)
            first = std::max(first, e);
        else
            last = std::min(last, a - 1);
    }
    if (first > last)
        return false;
    // the gap holding them, and the cursors that read into it from its ends
    const bool beforeMid = !mid_.empty() && last < midAt_;
    const bool afterMid = !mid_.empty() && !beforeMid;
    const int low = afterMid ? midAt_ + int(mid_.size()) : int(rows_.size());
    const int high = beforeMid ? midAt_ : gapEnd();
    const bool lowReads = afterMid ? bool(midFwd_) : more_ && fwd_;
    const bool highReads = beforeMid ? !midRevDone_ : bool(rev_);
    const int fromLow = first - low;
    const int fromHigh = high - 1 - last;
    const int nearest = std::min(lowReads ? fromLow : INT_MAX, highReads ? fromHigh : INT_MAX);
    if (nearest > SaltoMinimo && !seeking_) {
        const Tracked a(this, &first);
        const Tracked b(this, &last);
        if (seekTo(first, last)) {
            if (!mid_.empty())
                return true;
            // the value estimated there lay among rows read from an end: the
            // rows between were fewer, and the wanted ones are read from
            // that end (once, without seeking again)
            seeking_ = true;
            try {
                loadRows(first, last, limit);
            } catch (...) {
                seeking_ = false;
                throw;
            }
            seeking_ = false;
            return true;
        }
    }
    if (highReads && (!lowReads || fromLow > fromHigh)) {
        if (beforeMid)
            return readMid(first, last, limit, false);
        bool any = false;
        int read = 0;
        // nearer the end: read on backwards from the end (the estimate of
        // the rows between grows when they run out)
        while (rev_ && sizeKnown() && first < gapEnd() && read < limit) {
            const int lo = gapEnd();
            const qint64 total = total_;
            const int got = fetchBackward(std::min(std::max(pageSize_, lo - first), limit - read));
            if (got == 0)
                break;
            read += got;
            any = true;
            if (total_ == total && rev_)
                emit rowsLoaded(gapEnd(), lo - gapEnd());
            first += int(total_ - total);
        }
        return any;
    }
    if (afterMid)
        return readMid(first, last, limit, true);
    // from the start: one cursor, no row read twice
    const int from = int(rows_.size());
    while (more_ && int(rows_.size()) <= last && fwd_ && int(rows_.size()) - from < limit) {
        const int want = std::min(std::max(pageSize_, last + 1 - int(rows_.size())), limit - (int(rows_.size()) - from));
        if (fetchForward(want) == 0)
            break;
    }
    if (int(rows_.size()) > from)
        emit rowsLoaded(from, int(rows_.size()) - from);
    return int(rows_.size()) > from;
}

void DataSet::fetch()
{
    release();
    deleted_.clear();
    dropTail();
    total_ = -1;
    more_ = false;
    fetched_ = 0;
    seekCol_ = -2;
    scale_.reset();
    sizeHint_ = -1;
    tieCol_ = -1;
    tieSampled_ = false;
    tieSamples_.clear();
    tieScale_.reset();
    if (keyedBrowse()) {
        rows_ = readRows(keyedSql(QString(), QStringLiteral("ASC")), {}, &columns_);
        return;
    }
    if (pageSize_ > 0) {
        rows_.clear();
        snap_ = std::make_unique<Transaction>(conn_, Transaction::ReadOnlySnapshot);
        interrupted_ = false;
        conn_.addCloseHook(this, [this]() {
            // given up because the server dropped the attachment: the rows
            // not read yet are read again once it is back
            const bool reading = more_ || rev_ || midFwd_ || midRev_;
            release();
            if (reading && conn_.isLost() && readOnly_)
                interrupted_ = true;
        });
        try {
            fwd_ = std::make_unique<Query>(conn_, sql_, snap_.get());
            bindAll(*fwd_, pageParams(1, INT_MAX));
            fwd_->openCursor();
            columns_ = fwd_->columns();
            more_ = true;
            fetchForward(firstRows_ > 0 ? std::min(pageSize_, firstRows_) : pageSize_);
        } catch (...) {
            release();
            throw;
        }
        return;
    }
    rows_ = readRows(sql_, {}, &columns_);
}

template <typename Leitura>
auto DataSet::reading(Leitura&& leitura, bool mantem) -> decltype(leitura())
{
    if (readingDepth_ > 0 || pageSize_ <= 0 || keyedBrowse())
        return leitura();
    struct Profundidade {
        int& n;
        explicit Profundidade(int& p) : n(p) { ++n; }
        ~Profundidade() { --n; }
    } profundidade(readingDepth_);
    // the read, and then the current row kept (unless the read moves it):
    // rows read far from both ends give way when they meet the rows read
    // from an end (to be read again from there), and the row the list is on
    // must not go with them
    const auto leEMantem = [&]() -> decltype(leitura()) {
        atualPerdida_ = false;
        if constexpr (std::is_void_v<decltype(leitura())>) {
            leitura();
            if (mantem)
                mantemAtual();
        } else {
            auto r = leitura();
            if (mantem)
                mantemAtual();
            return r;
        }
    };
    // (read again only a list that holds no changes of its own: reopening
    // would drop them)
    const bool retoma = readOnly_ && !hasPendingChanges();
    if (retoma && (interrupted_ || (snap_ && conn_.isLost())))
        resume();
    try {
        return leEMantem();
    } catch (const DbError& e) {
        if (!retoma || !snap_ || !(e.isConnectionLost() || conn_.isLost()))
            throw;
    }
    // the cursors died under this read (a server restarted while the list
    // was open): once more in a new snapshot, if the server answers now
    resume();
    return leEMantem();
}

void DataSet::leParaMover(int row)
{
    reading([this, row] { return loadRowsNow(row, row, INT_MAX); }, false);
}

void DataSet::mantemAtual()
{
    // (from the end the stretch met: it lies next to it)
    if (atualPerdida_ && state_ == Browse && cur_ >= 0 && cur_ < recordCount() && !rowAt(cur_))
        loadRowsNow(cur_, cur_, INT_MAX);
    atualPerdida_ = false;
}

void DataSet::resume()
{
    // attaches again, or throws the lost-connection message with the rows
    // read so far kept
    { Transaction ensaio(conn_, Transaction::ReadOnlySnapshot); }
    // (still marked while the row is sought again, so that a row read from
    // the end is sought from the end, not by reading the whole list)
    refresh();
}

int DataSet::fetchMore()
{
    return reading([this] {
    if (!canFetchMore())
        return 0;
    const int first = int(rows_.size());
    const bool sized = sizeKnown();
    const int n = fetchForward(pageSize_);
    if (n == 0)
        return 0;
    if (eof_ && cur_ < first && state_ == Browse && first > 0)
        eof_ = false;
    if (sized)
        emit rowsLoaded(first, n);
    else
        emit rowsAppended(first, n);
    return n;
    });
}

void DataSet::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

// ---------------------------------------------------------------- browsing by key

void DataSet::setKeyedBrowse(const QStringList& keyFields)
{
    browseKeys_.clear();
    for (const QString& k : keyFields)
        if (!k.trimmed().isEmpty())
            browseKeys_ << k.trimmed().toUpper();
}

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

QString DataSet::keyedStep(const QVariantList& key, bool after, QVariantMap& params) const
{
    // k1 >= :K1 AND (k1 > :K1 OR (k1 = :K1 AND (k2 > :K2 OR ...))): the
    // first comparison lets the server seek the key index
    const QString op = after ? QStringLiteral(">") : QStringLiteral("<");
    QString inner;
    for (int i = int(browseKeys_.size()) - 1; i >= 0; --i) {
        const QString p = QStringLiteral(":CHAVE_NAV%1").arg(i);
        params.insert(QStringLiteral("CHAVE_NAV%1").arg(i), key.value(i));
        const QString cmp = browseKeys_[i] + QLatin1Char(' ') + op + QLatin1Char(' ') + p;
        inner = inner.isEmpty() ? cmp
                                : QStringLiteral("(%1 OR (%2 = %3 AND %4))").arg(cmp, browseKeys_[i], p, inner);
    }
    if (browseKeys_.size() == 1)
        return inner;
    return QStringLiteral("%1 %2= :CHAVE_NAV0 AND %3").arg(browseKeys_[0], op, inner);
}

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

bool DataSet::keyedNeighbour(const QVariantList& key)
{
    QVariantMap p;
    if (keyedLoad(keyedStep(key, true, p), p, false))
        return true;
    p.clear();
    return keyedLoad(keyedStep(key, false, p), p, true);
}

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
    bof_ = eof_ = false;
    doScroll();
    return true;
}
void DataSet::open()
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

void DataSet::close()
{
    release();
    if (state_ == Inactive)
        return;
    dropTail();
    total_ = -1;
    more_ = false;
    rows_.clear();
    deleted_.clear();
    saved_.reset();
    state_ = Inactive;
    cur_ = 0;
    eof_ = bof_ = true;
    emit stateChanged();
    emit dataChanged();
}

void DataSet::refresh()
{
    if (keyedBrowse() && isOpen() && !rows_.empty()) {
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
        return;
    }
    QStringList keys;
    QVariantList keyValues;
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
    const int oldCur = cur_;
    // a row read from the end (one of a stretch read far from both ends is
    // sought from the start, as one in the rows read from there)
    const bool nearEnd = sizeKnown() && !sizeExact() && cur_ >= gapEnd();
    open();
    if (nearEnd && !keys.isEmpty() && reversible()) {
        // a row read from the end: found again from the end
        last();
        for (int k = 0; k < 4 * std::max(pageSize_, 1); ++k) {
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
        last();
        return;
    }
    if (!keys.isEmpty() && locate(keys, keyValues))
        return;
    if (recordCount() > 0)
        moveTo(std::min(oldCur, recordCount() - 1) + 1);
}

void DataSet::requireOpen() const
{
    if (state_ == Inactive)
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados fechado"));
}

void DataSet::requireRecord() const
{
    requireOpen();
    if (rows_.empty())
        throw DbError(QStringLiteral("Operação não permitida em um conjunto de dados vazio"));
}

void DataSet::doScroll()
{
    emit afterScroll();
}

void DataSet::first()
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
    if (keyedBrowse())
        keyedLoad(QString(), {}, false);
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    doScroll();
}

void DataSet::next()
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
    bof_ = false;
    if (keyedBrowse() && !rows_.empty()) {
        QVariantMap p;
        const QString cond = keyedStep(currentKey(), true, p);
        if (keyedLoad(cond, p, false)) {
            eof_ = false;
            doScroll();
        } else {
            eof_ = true;
        }
        return;
    }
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

void DataSet::prior()
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
    eof_ = false;
    if (keyedBrowse() && !rows_.empty()) {
        QVariantMap p;
        const QString cond = keyedStep(currentKey(), false, p);
        if (keyedLoad(cond, p, true)) {
            bof_ = false;
            doScroll();
        } else {
            bof_ = true;
        }
        return;
    }
    if (cur_ > 0) {
        leParaMover(cur_ - 1);
        --cur_;
        bof_ = false;
        doScroll();
    } else {
        bof_ = true;
    }
}

void DataSet::last()
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
    if (keyedBrowse())
        keyedLoad(QString(), {}, true);
    else
        reading(
            [this] {
                if (canFetchMore() && !readEnd())
                    fetchAll();
            },
            false);
    cur_ = recordCount() == 0 ? 0 : recordCount() - 1;
    eof_ = true;
    bof_ = recordCount() == 0;
    doScroll();
}

QString DataSet::twinIndex(const QString& index)
{
    // the index of the same table over the same columns (no expression) in
    // the other direction
    auto it = twins_.constFind(index);
    if (it != twins_.constEnd())
        return *it;
    QString twin;
    try {
        twin = queryValue(conn_,
                          QStringLiteral(
                              "SELECT FIRST 1 TRIM(I2.RDB$INDEX_NAME) FROM RDB$INDICES I1 JOIN RDB$INDICES I2 "
                              "ON I2.RDB$RELATION_NAME = I1.RDB$RELATION_NAME AND I2.RDB$INDEX_NAME <> I1.RDB$INDEX_NAME "
                              "AND COALESCE(I2.RDB$INDEX_TYPE, 0) <> COALESCE(I1.RDB$INDEX_TYPE, 0) "
                              "AND COALESCE(I2.RDB$INDEX_INACTIVE, 0) = 0 AND I2.RDB$SEGMENT_COUNT = I1.RDB$SEGMENT_COUNT "
                              "AND I1.RDB$EXPRESSION_BLR IS NULL AND I2.RDB$EXPRESSION_BLR IS NULL "
                              "WHERE I1.RDB$INDEX_NAME = :N AND NOT EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS S1 "
                              "WHERE S1.RDB$INDEX_NAME = I1.RDB$INDEX_NAME AND NOT EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS S2 "
                              "WHERE S2.RDB$INDEX_NAME = I2.RDB$INDEX_NAME AND S2.RDB$FIELD_NAME = S1.RDB$FIELD_NAME "
                              "AND S2.RDB$FIELD_POSITION = S1.RDB$FIELD_POSITION))"),
                          {{QStringLiteral("N"), index}}, snap_.get())
                   .toString();
    } catch (const DbError&) {
        twin.clear();
    }
    twins_.insert(index, twin);
    return twin;
}

bool DataSet::readEnd()
{
    // read backwards in the list's snapshot through the reversed select
    if (!reversible() || !snap_)
        return false;
    if (!sizeKnown()) {
        const QString reversed = !reverseSql_.isEmpty() ? reverseSql_ : reversedOrderSql(sql_, [this](const QString& ix) {
            return twinIndex(ix);
        });
        if (reversed.isEmpty())
            return false;
        rev_ = std::make_unique<Query>(conn_, reversed, snap_.get());
        bindAll(*rev_, pageParams(1, INT_MAX));
        rev_->openCursor();
        total_ = qint64(rows_.size()) + gapEstimate();
        fetchBackward(std::max(pageSize_, 1));
        // with both ends read, the values of the first sort column tell
        // the rows between
        if (rev_ && !tail_.empty() && seekable()) {
            // the characters of texts placed among those of the rows read
            scale_ = EscalaChave::entre(keyOf(rows_.front()), keyOf(tail_.front()), valuesRead(seekCol_));
            if (!sizeHintSql_.isEmpty()) {
                try {
                    const QVariant n = queryValue(conn_, sizeHintSql_, params_, snap_.get());
                    sizeHint_ = n.isNull() ? -1 : n.toLongLong();
                } catch (const DbError&) {
                    sizeHint_ = -1;
                }
            }
            if (sizeHint_ >= 0 || keyedGap(rows_.back().values, tail_.back().values) >= 0)
                total_ = qint64(rows_.size() + tail_.size()) + gapEstimate();
        }
        emit dataChanged();
    }
    return true;
}

void DataSet::moveTo(int recNo)
{
    requireOpen();
    if (sizeKnown()) {
        // a row counted from the end keeps its place from the end when the
        // estimate of the rows before it changes
        const qint64 total = total_;
        const int r = recNo - 1;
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
    if (state_ == Insert || state_ == Edit)
        post();
    cur_ = std::clamp(recNo - 1, 0, recordCount() - 1);
    bof_ = eof_ = false;
    doScroll();
}

QString DataSet::fieldName(int i) const
{
    return columns_.value(i).name;
}

int DataSet::fieldIndex(const QString& name) const
{
    return columnIndexOf(columns_, name);
}

FieldKind DataSet::fieldKind(int i) const
{
    return columns_.value(i).kind;
}

int DataSet::fieldSize(int i) const
{
    return columns_.value(i).size;
}

QVariant DataSet::rawValue(int i) const
{
    if (state_ == Inactive || i < 0 || i >= columns_.size())
        return QVariant();
    const Row* r = rowAt(cur_);
    return r ? r->values.at(i) : QVariant();
}

QVariant DataSet::rawValueAt(int row, int col) const
{
    if (col < 0 || col >= columns_.size())
        return QVariant();
    const Row* r = rowAt(row);
    return r ? r->values.at(col) : QVariant();
}

QVariant DataSet::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return rawValue(i);
}

bool DataSet::fieldIsNull(int i) const
{
    return isNullVariant(rawValue(i));
}

QVariant DataSet::fieldValue(int i) const
{
    const QVariant v = rawValue(i);
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v;
}

Field DataSet::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return Field(this, i);
}

QVariant DataSet::normalise(int i, const QVariant& v) const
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
    case FieldKind::Currency: {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return QVariant::fromValue(Decimal{v.value<Decimal>().rescaled(c.scale), c.scale});
        if (v.metaType().id() == QMetaType::Double) {
            const double x = v.toDouble() * std::pow(10.0, c.scale);
            return QVariant::fromValue(Decimal{qint64(std::llround(x)), c.scale});
        }
        if (v.metaType().id() == QMetaType::QString) {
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
    case FieldKind::Boolean:
        return v.toBool();
    case FieldKind::Blob:
        if (v.metaType().id() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    return v;
}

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

bool DataSet::locate(const QString& field, const QVariant& value, LocateOptions opt)
{
    return locate(QStringList{field}, QVariantList{value}, opt);
}

bool DataSet::locate(const QStringList& fields, const QVariantList& values, LocateOptions opt)
{
    requireOpen();
    if (state_ == Insert || state_ == Edit)
        post();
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
            if (columns_[i].kind == FieldKind::String || columns_[i].kind == FieldKind::Memo)
                w = values.value(k).toString();
            else
                return false; // a value of the wrong kind matches nothing
        }
        want << w;
    }
    if (keyedBrowse())
        return keyedLocate(fields, values, opt);
    const Qt::CaseSensitivity cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0;; ++r) {
        if (r >= int(rows_.size()) && !(canFetchMore() && fetchMore() > 0))
            break;
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            const QVariant& have = rows_[size_t(r)].values.at(idx[k]);
            const QVariant& w = want[k];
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
                match = opt.typedSearch ? prefixMatches(h, s)
                    : opt.partialKey    ? h.startsWith(s, cs)
                                        : h.compare(s, cs) == 0;
            } else if (kind == FieldKind::Currency) {
                match = have.value<Decimal>() == w.value<Decimal>();
            } else {
                match = have == w;
            }
        }
        if (match) {
            cur_ = r;
            bof_ = eof_ = false;
            doScroll();
            return true;
        }
    }
    return false;
}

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
    insertedAt_ = at;
    saved_.reset();
    state_ = Insert;
    bof_ = eof_ = false;
    emit stateChanged();
    emit dataChanged();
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
    const auto hooks = updateHooks_;
    for (const auto& h : hooks)
        h.second();
}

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
    if (state_ == Edit && row.status == Unmodified && row.values != row.original)
        row.status = Modified;
    saved_.reset();
    insertedAt_ = -1;
    state_ = Browse;
    emit stateChanged();
    emit dataChanged();
}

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
        insertedAt_ = -1;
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
    if (row.status != Inserted) {
        row.values = row.original;
        deleted_.push_back(std::move(row));
    }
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

void DataSet::applyUpdates()
{
    Transaction tr(conn_);
    applyUpdates(tr);
    tr.commit();
}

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
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].table.compare(table, Qt::CaseInsensitive) == 0 && !columns_[i].baseName.isEmpty())
            own << i;
    QList<int> keyIdx;
    for (const QString& k : keys) {
        int found = -1;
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
        execNoRowGone(real, changedElsewhere);
        if (real.rowsAffected() != 1)
            throw DbError(changedElsewhere);
    }
    merges.push_back([this]() { deleted_.clear(); });

    for (int r = 0; r < int(rows_.size()); ++r) {
        Row& row = rows_[size_t(r)];
        if (row.status == Modified) {
            QStringList sets;
            Query q(conn_, &tr);
            QVariantMap binds;
            int n = 0;
            for (int i : own) {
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
            QVariantList returned = q.isEmpty() ? QVariantList() : q.row(0);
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
