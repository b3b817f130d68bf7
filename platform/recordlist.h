#pragma once
// The rows of a select as a list to read: what the grids show and the
// reports walk.  Rows are read at open(), all of them or a page at a time
// through one cursor in a read-only snapshot; a read-only paged list reaches
// its end at once (read backwards), tells its size by an estimate, and is
// read from a value when a row far from both ends is wanted.  DataSet (see
// dataset.h) adds editing and browsing by key on top.
//
// recordlist.cpp holds opening, moving and reading from both ends;
// recordlistseek.cpp the stretch read from a value far from both ends.

#include "database.h"
#include "escalachave.h"
#include "recordsource.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text value matches fields that begin with it
    // a text value is what the user typed in a search: it matches the fields
    // the typed-text searches find (prefixSearch(), prefixMatches()), so that
    // a search that moves to a row takes a text as one that filters the list
    bool typedSearch = false;
};

class RecordList : public QObject, public RecordSource {
    Q_OBJECT
public:
    // Insert and Edit: a DataSet's row being written.
    enum State { Inactive, Browse, Insert, Edit };

    explicit RecordList(Connection& conn, QObject* parent = nullptr);
    RecordList(Connection& conn, const QString& commandText, QObject* parent = nullptr);
    ~RecordList() override;

    Connection& connection() { return conn_; }

    void setCommandText(const QString& sql);
    const QString& commandText() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    void clearParams() { params_.clear(); }
    // The table the select reads (the one after FROM) and its primary key.
    QString tableName() const;
    QStringList keyFields() const;
    void setReadOnly(bool on) { readOnly_ = on; }

    // Rows fetched as they are needed: open() reads the first `rows` rows
    // of the select (which then ends with its ORDER BY) and fetchMore() the
    // next ones; moving past the fetched rows, last() and locate() fetch on.
    // 0 (the default) reads every row at open.
    void setPageSize(int rows) { pageSize_ = std::max(0, rows); }
    // A select that cannot take ROWS (an EXECUTE BLOCK) pages through two
    // parameters of its own, set to the first and last row numbers wanted;
    // empty names (the default) page with ROWS.
    void setPageParams(const QString& first, const QString& last)
    {
        pageFirst_ = first.toUpper();
        pageLast_ = last.toUpper();
    }
    int pageSize() const { return pageSize_; }
    // The rows a grid shows at once (0: not shown): open() reads no more
    // than these at first, so that a search whose matches lie far apart
    // in the list's order walks no further than the screen needs; the next
    // pages are read as the grid scrolls.
    void setFirstRows(int rows) { firstRows_ = std::max(0, rows); }
    // A list whose cursors were given up (the server dropped them, or the
    // list stood idle) has more to read too: it is read again at the next
    // read (see resume()).
    bool canFetchMore() const { return state_ != Inactive && (more_ || interrupted_); }
    // Appends the next page; returns the number of rows appended.
    int fetchMore();
    void fetchAll();

    // A paged list is read through one open cursor in a read-only snapshot
    // of the database, taken at open(): a page deep in the list costs what
    // the first one costs, and the list shows that one moment (another
    // workstation's commit never repeats or skips a row) until it is opened
    // again or closed, which ends the snapshot.  A read-only paged list
    // reaches its end at once: last() reads the end through the same
    // select in the reverse order (see reversedOrderSql()), in the same
    // snapshot, and the list's size becomes an estimate (the rows read from
    // both ends and a guess of those between) that is exact once the two
    // ends meet; rows between them are read when they are wanted
    // (loadRows()), from the nearer end.  A select that cannot be turned
    // round (an EXECUTE BLOCK) may be given its reversed statement, with
    // the same parameters; without one last() reads on to the end.
    void setReverseCommandText(const QString& reversedSql) { reverseSql_ = reversedSql; }
    // recordCount() is the list's size (exact or estimated): rows not read
    // yet read as null until loadRows() reads them.
    bool sizeKnown() const { return total_ >= 0; }
    // True when recordCount() is the exact number of rows.
    bool sizeExact() const { return !more_ && !interrupted_; }
    // Reads the rows first..last (0-based) that are not read yet, from the
    // start or from the end of the list, whichever is nearer; true when any
    // was read.
    // At most `limit` rows are read by one call (a caller that reads far
    // into the list calls again, letting the window answer in between).
    bool loadRows(int first, int last, int limit = INT_MAX);
    bool rowLoaded(int row) const { return rowAt(row) != nullptr; }
    // Rows wanted further than this from every row read are not read up to
    // from an end when the list can be read from a value: its first ORDER
    // BY item is a column the select gives and does not bound already, and
    // its first rows at each end differ by their sort columns.  The list is
    // then read from the value estimated to lie at the wanted row, in the
    // same snapshot (a stretch of its own, read on in both directions; the
    // rows before it by the reversed select).  Its place is an estimate,
    // made exact when it meets the rows read from either end.  The list's
    // size is told by that column's values at both ends when they are
    // numbers, dates or times, or by setSizeHint().
    // A list sorted by a column and then by the table's key (one column),
    // with setSizeHint(), is read from a pair of values instead: about 130
    // rows read once along the key, evenly spread over its values, tell in
    // the list's order which pair lies at the wanted row (a long run of rows
    // sharing one value is then read from its middle), and the stretch reads
    // that value's rows from the key on, then the rows after the value.
    static constexpr int SaltoMinimo = 5000;
    // A statement giving about how many rows the list holds (one number,
    // run with the list's parameters in its snapshot when its end is read),
    // for a list whose first sort column's values do not tell its size well
    // (a whole table sorted by a text, a period of dates with many rows a
    // day): the scroll bar then spans that many rows, and the list is read
    // from anywhere it is dragged to.  When given, it is taken before the
    // size the values tell.  Cleared by setCommandText().
    void setSizeHint(const QString& sql) { sizeHintSql_ = sql; }
    // Rows read by that stretch (0 when there is none).
    int seekRows() const { return int(mid_.size()); }

    // A snapshot holds back the server's garbage collection for every
    // workstation while it lasts: a read-only list that has not read for
    // this long ends its snapshot and cursors, and at its next read (a
    // scroll, a key, a refresh) opens again on the row it was on.
    static constexpr int TempoOciosoPadrao = 5 * 60 * 1000; // ms
    static void setIdleTime(int ms); // tests; < 0 restores the default
    static int idleTime();
    // True while the list holds its snapshot open.
    bool holdsSnapshot() const { return bool(snap_); }

    virtual void open(); // throws DbError
    virtual void close();
    virtual void refresh(); // reopen, staying on the same key when possible
    bool isOpen() const { return state_ != Inactive; }
    State state() const { return state_; }

    // ---- RecordSource
    bool isActive() const override { return state_ != Inactive; }
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    int recordCount() const override { return total_ >= 0 ? int(total_) : int(rows_.size()); }
    int recNo() const override { return recordCount() == 0 ? 0 : cur_ + 1; }
    int fieldCount() const override { return int(columns_.size()); }
    QString fieldName(int i) const override;
    int fieldIndex(const QString& name) const override;
    FieldKind fieldKind(int i) const override;
    int fieldSize(int i) const override;
    bool fieldIsNull(int i) const override;
    QVariant fieldValue(int i) const override; // Currency as double
    QVariantMap parameters() const override { return params_; }
    void requery(const QVariantMap& values) override; // reopens when open

    bool isEmpty() const { return recordCount() == 0; }
    void moveTo(int recNo); // 1-based
    const QList<ColumnInfo>& columns() const { return columns_; }

    QVariant rawValue(int i) const;
    QVariant rawValueAt(int row, int col) const; // for grids
    QVariant value(const QString& name) const;   // raw value, Decimal for numerics

    // Moves to the first record matching all `values`; false leaves the cursor.
    virtual bool locate(const QStringList& fields, const QVariantList& values, LocateOptions opt = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions opt = {});

    // True when rows of the list were written here and not yet to the
    // database (a DataSet's; a plain list holds none).
    virtual bool hasPendingChanges() const { return false; }

signals:
    void afterScroll();
    void stateChanged();
    void dataChanged();   // rows replaced (open, refresh, close)
    void rowsAppended(int first, int count); // a page fetched
    void rowsLoaded(int first, int count);   // rows of a list of known size read
    // The estimated size changed: `delta` rows came in at `at` (or, when
    // negative, the rows at - |delta| .. at - 1 went away).
    void rowsShifted(int at, int delta);

protected:
    enum RowStatus { Unmodified, Modified, Inserted };
    struct Row {
        QVariantList values;
        QVariantList original; // as read (a DataSet's changes are in values)
        RowStatus status = Unmodified;
        static Row read(QVariantList values) // a row as the server gave it
        {
            Row r;
            r.values = std::move(values);
            r.original = r.values;
            return r;
        }
    };

    // Reads the rows of the select into rows_ and columns_ (a page of them
    // when paged); the reads of the last opening are dropped first.
    virtual void fetch();
    void resetReads();
    // Called before the list moves to another row (a DataSet posts the row
    // being written).
    virtual void leaveRow() {}
    std::vector<Row> readRows(const QString& sql, const QVariantMap& extra, QList<ColumnInfo>* cols = nullptr);
    void bindAll(Query& q, const QVariantMap& extra) const;
    const Row* rowAt(int r) const;
    void doScroll();
    void requireOpen() const;
    // `v` as a value of column `i` (a Decimal for a Currency column, a date
    // for a date's text...); throws DbError when it is not one.
    QVariant normalise(int i, const QVariant& v) const;

    Connection& conn_;
    QString sql_;
    QVariantMap params_;
    bool readOnly_ = false;
    QList<ColumnInfo> columns_;
    std::vector<Row> rows_; // the rows read from the start
    int cur_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = Inactive;

private:
    void release();                 // ends the cursors and the snapshot
    // Runs a read of the list's cursors.  Cursors given up under the list
    // (the server dropped them, found by the read's error or by the
    // attachment made again meanwhile; or the list stood idle) are opened
    // again in a new snapshot, staying on the same row, and the read is
    // made again: the list goes on as soon as the server answers.  While it
    // does not, the rows read stay and the lost-connection message is
    // thrown.
    // `mantem`: the current row is read again when the read took it away
    // (false for a read that moves the list to another row).
    template <typename Leitura>
    auto reading(Leitura&& leitura, bool mantem = true) -> decltype(leitura());
    void resume();
    void initIdleTimer();
    void idle();                    // the idle time passed with no read
    bool loadRowsNow(int first, int last, int limit);
    void mantemAtual(); // reads the current row again when a read took it away
    void leParaMover(int row); // reads `row` for the list to move to it
    int gapEnd() const { return int(total_) - int(tail_.size()); }
    bool reversible() const;
    QVariantMap pageParams(int from, int to) const;
    int fetchForward(int n);        // rows appended
    int fetchBackward(int n);       // rows put before the tail
    void dropTail();
    int gapEstimate() const;
    int keyedGap(const QVariantList& low, const QVariantList& high) const;
    void setEstimate(qint64 total);
    void shiftRows(int at, int delta);
    void endsMet();
    void hashHead();
    // A fingerprint of a row's values: the same rows read from both ends of
    // a list are recognised by it (two different rows that happen to share
    // it only make the list read on from its start, which is always right).
    static quint64 rowHash(const QVariantList& values);
    static std::vector<QVariantList> takeRows(Query& q);
    bool readEnd();                 // reads the end backwards
    QString twinIndex(const QString& index);

    // ---- the stretch read far from both ends (recordlistseek.cpp)
    bool seekable();
    QVariant keyOf(const QVariantList& values) const;
    void bindSeek(Query& q, const QVariant& key, bool forward) const;
    QVariant keyOf(const Row& r) const { return keyOf(r.values); }
    // The values of column `col` in the rows read from the start (the first
    // 1,000) and from the end: the characters a text scale places.
    QVariantList valuesRead(int col) const;
    // The first of `read` that the stretch holds: its place in `read` and
    // in the stretch; -1 when none.
    std::pair<int, int> firstInMid(const std::vector<QVariantList>& read) const;
    bool seekTo(int first, int last);
    // Reads the stretch at `place` from the values of `row` (a row read
    // before the list was opened again) and moves to the row of the same
    // key there; false when the list is not read from a value or the row
    // is not found near its value.
    bool seekRow(int place, const QVariantList& row, const QStringList& keys, const QVariantList& keyValues);
    // a list sorted by a column that long runs of rows share, then by the
    // table's key: read from the pair of values estimated at a place
    bool seekTie(int first, int last);
    // Reads the stretch at `first` by `sql`, which `starts` binds (after
    // the stretch before it is dropped): true when rows came in or the
    // list's size moved.
    bool openStretch(int first, int last, const QString& sql, const std::function<void(Query&)>& starts);
    void sampleTies();
    bool tieBefore(const std::pair<QVariant, QVariant>& a, const std::pair<QVariant, QVariant>& b) const;
    void bindTie(Query& q, bool pair) const;
    int fetchMid(int n, bool forward);
    bool readMid(int first, int last, int limit, bool forward);
    void midMet(int real, int estimated, bool head);
    void dropMid();

    int pageSize_ = 0;
    int firstRows_ = 0;
    QString pageFirst_;
    QString pageLast_;
    bool more_ = false;
    QString reverseSql_;
    // rows read from the start (their places), while the end or a stretch
    // is read too
    QHash<quint64, int> headHashes_;
    QHash<quint64, int> tailHashes_;
    std::deque<Row> mid_;       // the stretch, in the list's order
    int midAt_ = 0;             // the place of its first row (an estimate)
    qint64 midFirst_ = 0;       // the number of its first row in midHashes_
    QHash<quint64, qint64> midHashes_;
    QVariant midKey_;           // the value it was read from
    QVariant midIni_, midFim_;  // the values of the list's first and last rows
    std::unique_ptr<Query> midFwd_;
    std::unique_ptr<Query> midRev_;
    bool midRevDone_ = false;
    int seekCol_ = -2;          // the first sort item's column; -1 none, -2 not looked for
    std::optional<EscalaChave> scale_; // its values, once both ends are read
    QString seekFwdSql_;
    QString seekRevSql_;
    bool seekEnds_ = false;     // they bind the list's ends too
    // Read from a pair of values (see BoundedSelect): the key's column
    // (-1 when the list is read from a value of its first column alone),
    // the statements, and the rows sampled along the key, in the list's
    // order, with the key's scale.
    int tieCol_ = -1;
    bool tieDescending_ = false;    // the first sort column is descending
    bool tieKeyDescending_ = false; // and the key
    QString tieFwdSql_;
    QString tieRevSql_;
    QString afterRunSql_;
    QString probeSql_;
    QString probeFirstSql_;
    QString probeLastSql_;
    bool tieSampled_ = false;
    std::vector<std::pair<QVariant, QVariant>> tieSamples_;
    std::optional<EscalaChave> tieScale_;
    QVariant midKey2_;          // the key the stretch was read from
    bool midFwdNext_ = false;   // the rows after its first value are still to be read
    bool midRevNext_ = false;   // and those before it
    // places wanted while rows are read, moved with the rows by shiftRows()
    std::vector<int*> tracked_;
    bool seeking_ = false;      // a read after a seek that met an end
    bool interrupted_ = false;  // the cursors were given up (see reading())
    bool atualPerdida_ = false; // the current row went with the stretch
    int readingDepth_ = 0;
    class Tracked {
    public:
        Tracked(RecordList* list, int* place) : list_(list) { list_->tracked_.push_back(place); }
        ~Tracked() { list_->tracked_.pop_back(); }
        Tracked(const Tracked&) = delete;
        Tracked& operator=(const Tracked&) = delete;

    private:
        RecordList* list_;
    };
    QString sizeHintSql_;
    qint64 sizeHint_ = -1;      // its answer, once the end is read
    QHash<QString, QString> twins_; // index -> the one in the other direction
    std::unique_ptr<Transaction> snap_;
    QTimer idleTimer_;          // restarted by every read while snap_ is held
    std::unique_ptr<Query> fwd_;
    std::unique_ptr<Query> rev_;
    std::vector<Row> tail_; // the last rows, the very last first
    qint64 total_ = -1;
    bool settling_ = false;
};
