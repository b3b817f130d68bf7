// Reading a paged list: one cursor from the start in a read-only snapshot,
// a second from the end (the select turned round), the estimate of the rows
// between the two, and the list opened again in a new snapshot when its
// cursors were given up (the server dropped them, or the list stood idle).
#include "recordlist.h"

#include "ordemsql.h"

#include <cmath>
#include <type_traits>

QVariantMap RecordList::pageParams(int from, int to) const
{
    if (pageFirst_.isEmpty())
        return {};
    return {{pageFirst_, from}, {pageLast_, to}};
}

namespace {
int tempoOcioso = RecordList::TempoOciosoPadrao;
} // namespace

void RecordList::setIdleTime(int ms)
{
    tempoOcioso = ms < 0 ? TempoOciosoPadrao : ms;
}

int RecordList::idleTime()
{
    return tempoOcioso;
}

void RecordList::initIdleTimer()
{
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &RecordList::idle);
}

void RecordList::idle()
{
    // (only a list that is read again at its next read: read-only, with no
    // changes of its own)
    if (!snap_ || !readOnly_ || hasPendingChanges())
        return;
    if (readingDepth_ > 0) { // a read lets the window answer between its steps
        idleTimer_.start(idleTime());
        return;
    }
    // the rows read stay on show, those of a stretch too (the row the list
    // is on may be one of them, sought again by its key at the next read)
    const bool reading = more_ || rev_ || midFwd_ || midRev_;
    std::deque<Row> kept;
    kept.swap(mid_);
    release();
    mid_.swap(kept);
    interrupted_ = reading;
}

void RecordList::release()
{
    idleTimer_.stop();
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

std::vector<QVariantList> RecordList::takeRows(Query& q)
{
    return std::move(q.rows());
}

quint64 RecordList::rowHash(const QVariantList& values)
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

int RecordList::fetchForward(int n)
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

int RecordList::fetchBackward(int n)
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

void RecordList::hashHead()
{
    if (headHashes_.isEmpty())
        for (size_t i = 0; i < rows_.size(); ++i)
            headHashes_.insert(rowHash(rows_[i].values), int(i));
}

int RecordList::keyedGap(const QVariantList& low, const QVariantList& high) const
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

int RecordList::gapEstimate() const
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

void RecordList::setEstimate(qint64 total)
{
    // the rows read from the end keep their places counted from the end:
    // rows come into (or leave) the list just before them, and after the
    // rows read from the start (rows just read at either end may reach
    // past the place the estimate gave the other end's)
    shiftRows(std::max(gapEnd(), int(rows_.size())), int(total - total_));
}

void RecordList::shiftRows(int at, int delta)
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

void RecordList::endsMet()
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

void RecordList::dropTail()
{
    tail_.clear();
    tailHashes_.clear();
    headHashes_.clear();
    rev_.reset();
}

bool RecordList::reversible() const
{
    if (!readOnly_ || pageSize_ <= 0)
        return false;
    if (!pageFirst_.isEmpty())
        return !reverseSql_.isEmpty();
    return true;
}

bool RecordList::loadRows(int first, int last, int limit)
{
    return reading([&] { return loadRowsNow(first, last, limit); });
}

bool RecordList::loadRowsNow(int first, int last, int limit)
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

void RecordList::resetReads()
{
    release();
    interrupted_ = false;
    dropTail();
    total_ = -1;
    more_ = false;
    seekCol_ = -2;
    scale_.reset();
    sizeHint_ = -1;
    tieCol_ = -1;
    tieSampled_ = false;
    tieSamples_.clear();
    tieScale_.reset();
}

void RecordList::fetch()
{
    resetReads();
    if (pageSize_ > 0) {
        rows_.clear();
        snap_ = std::make_unique<Transaction>(conn_, Transaction::ReadOnlySnapshot);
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
            if (snap_)
                idleTimer_.start(idleTime());
        } catch (...) {
            release();
            throw;
        }
        return;
    }
    rows_ = readRows(sql_, {}, &columns_);
}

template <typename Leitura>
auto RecordList::reading(Leitura&& leitura, bool mantem) -> decltype(leitura())
{
    if (readingDepth_ > 0 || pageSize_ <= 0)
        return leitura();
    struct Profundidade {
        int& n;
        explicit Profundidade(int& p) : n(p) { ++n; }
        ~Profundidade() { --n; }
    } profundidade(readingDepth_);
    // every read puts off the end of an idle list's snapshot
    struct Ociosa {
        RecordList& l;
        ~Ociosa()
        {
            if (l.snap_)
                l.idleTimer_.start(idleTime());
        }
    } ociosa {*this};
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

void RecordList::leParaMover(int row)
{
    reading([this, row] { return loadRowsNow(row, row, INT_MAX); }, false);
}

void RecordList::mantemAtual()
{
    // (from the end the stretch met: it lies next to it)
    if (atualPerdida_ && state_ == Browse && cur_ >= 0 && cur_ < recordCount() && !rowAt(cur_))
        loadRowsNow(cur_, cur_, INT_MAX);
    atualPerdida_ = false;
}

void RecordList::resume()
{
    // attaches again, or throws the lost-connection message with the rows
    // read so far kept
    { Transaction ensaio(conn_, Transaction::ReadOnlySnapshot); }
    // (still marked while the row is sought again, so that a row read from
    // the end is sought from the end, not by reading the whole list)
    refresh();
}

int RecordList::fetchMore()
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

void RecordList::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

void RecordList::last()
{
    requireOpen();
    leaveRow();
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

QString RecordList::twinIndex(const QString& index)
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

bool RecordList::readEnd()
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
