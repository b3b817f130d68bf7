// A read-only list read from a value far from both of its ends: when the
// row wanted lies further than SaltoMinimo from every row read, the list is
// read from the value of its first sort column estimated to lie there (or,
// sorted by a column and the table's key, from a pair of values sampled
// along the key), in the list's snapshot, in both directions.  The stretch
// so read gives way to the rows read from an end as soon as it meets them.
#include "recordlist.h"

#include "ordemsql.h"

#include <cmath>

QVariant RecordList::keyOf(const QVariantList& values) const
{
    return seekCol_ >= 0 && seekCol_ < values.size() ? values.at(seekCol_) : QVariant();
}

void RecordList::bindSeek(Query& q, const QVariant& key, bool forward) const
{
    QVariantMap p {{QStringLiteral("OS_CHAVE"), key}};
    if (seekEnds_)
        p.insert(forward ? QStringLiteral("OS_CHAVE_FIM") : QStringLiteral("OS_CHAVE_INI"), forward ? midFim_ : midIni_);
    bindAll(q, p);
}

std::pair<int, int> RecordList::firstInMid(const std::vector<QVariantList>& read) const
{
    for (size_t k = 0; k < read.size(); ++k) {
        const auto it = midHashes_.constFind(rowHash(read[k]));
        if (it != midHashes_.constEnd())
            return {int(k), int(*it - midFirst_)};
    }
    return {-1, -1};
}

bool RecordList::seekable()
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

QVariantList RecordList::valuesRead(int col) const
{
    QVariantList out;
    for (size_t i = 0; i < rows_.size() && i < 1000; ++i)
        out << rows_[i].values.at(col);
    for (const Row& r : tail_)
        out << r.values.at(col);
    return out;
}

bool RecordList::tieBefore(const std::pair<QVariant, QVariant>& a, const std::pair<QVariant, QVariant>& b) const
{
    // a descending item puts nulls last, as the server does
    int c = comparaValores(a.first, b.first);
    if (c != 0)
        return tieDescending_ ? c > 0 : c < 0;
    c = comparaValores(a.second, b.second);
    return tieKeyDescending_ ? c > 0 : c < 0;
}

void RecordList::sampleTies()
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

void RecordList::bindTie(Query& q, bool pair) const
{
    QVariantMap p {{QStringLiteral("OS_CHAVE"), midKey_}};
    if (pair)
        p.insert(QStringLiteral("OS_CHAVE_2"), midKey2_);
    bindAll(q, p);
}

bool RecordList::seekTie(int first, int last)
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

bool RecordList::openStretch(int first, int last, const QString& sql, const std::function<void(Query&)>& starts)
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

bool RecordList::seekTo(int first, int last)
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

bool RecordList::seekRow(int place, const QVariantList& row, const QStringList& keys, const QVariantList& keyValues)
{
    if (!reversible() || !snap_ || !fwd_ || !more_ || rows_.empty() || tail_.empty() || !seekable())
        return false;
    const QVariant v = keyOf(row);
    if (!v.isValid() || v.isNull())
        return false;
    bool read = false;
    if (tieCol_ >= 0) {
        // the row itself starts the stretch: its value, then its key on
        const QVariant k = row.value(tieCol_);
        if (!k.isValid() || k.isNull())
            return false;
        read = openStretch(place, place, tieFwdSql_, [this, &v, &k](Query& q) {
            midKey_ = v;
            midKey2_ = k;
            midFwdNext_ = true;
            midRevNext_ = true;
            bindTie(q, true);
        });
    } else {
        // the rows from its value on: those sharing it first
        const QVariant ini = keyOf(rows_.front().values);
        const QVariant fim = keyOf(tail_.front().values);
        if (seekEnds_ && (ini.isNull() || fim.isNull()))
            return false;
        read = openStretch(place, place, seekFwdSql_, [this, &v, &ini, &fim](Query& q) {
            midKey_ = v;
            midIni_ = ini;
            midFim_ = fim;
            bindSeek(q, v, true);
        });
    }
    QList<int> cols;
    for (const QString& k : keys)
        cols << fieldIndex(k);
    const int limit = 20 * std::max(pageSize_, 50);
    for (int i = 0; read && !mid_.empty() && i < limit; ++i) {
        if (i >= int(mid_.size()) && (!midFwd_ || fetchMid(std::max(pageSize_, 1), true) == 0 || i >= int(mid_.size())))
            break;
        bool same = true;
        for (int j = 0; j < cols.size() && same; ++j)
            same = mid_[size_t(i)].values.at(cols[j]) == keyValues.at(j);
        if (same) {
            cur_ = midAt_ + i;
            return true;
        }
    }
    return false;
}

int RecordList::fetchMid(int n, bool forward)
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

void RecordList::midMet(int real, int estimated, bool head)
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

void RecordList::dropMid()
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

bool RecordList::readMid(int first, int last, int limit, bool forward)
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
