#pragma once
// The SQL connection over the Firebird client library, its transactions and
// parametrised statements.  No value is ever pasted into SQL text: values go
// through named parameters (":NAME"); identifiers that must vary are checked
// against fixed lists by the callers (see sqlIdentifierAllowed()).

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "recordsource.h"

// An exact decimal value: unscaled * 10^-scale (NUMERIC/DECIMAL columns).
struct Decimal {
    qint64 unscaled = 0;
    int scale = 0;

    static Decimal fromCents(qint64 cents) { return Decimal{cents, 2}; }
    // The value with `targetScale` decimals, halves away from zero.
    qint64 rescaled(int targetScale) const;
    qint64 cents() const { return rescaled(2); }
    double toDouble() const;
    QString toString() const; // plain "1234.56"
    bool operator==(const Decimal& o) const; // same value, whatever the scales
};
Q_DECLARE_METATYPE(Decimal)

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, long gdsCode = 0, int sqlCode = 0);
    QString message() const { return message_; }
    long gdsCode() const { return gdsCode_; }
    int sqlCode() const { return sqlCode_; }
    // A primary-key or unique-constraint violation.
    bool isKeyViolation() const;
    // A value longer than its column.
    bool isTruncation() const;
    // The connection is gone (server down, network lost).
    bool isConnectionLost() const;
    // The server refused the user name or password.
    bool isLoginRejected() const;
    // An embedded database file that another process holds open.
    bool isDatabaseInUse() const;
    // Another connection changed the same row first (update conflict,
    // deadlock, lock conflict or lock time-out).
    bool isUpdateConflict() const;
    // The lock wait ran out: another connection held the row the whole
    // time (one of the update conflicts above).
    bool isLockTimeout() const;
    // The row was deleted by another connection while this one waited for
    // it ("cannot update erased record").
    bool isRowDeletedMeanwhile() const;

private:
    QString message_;
    long gdsCode_;
    int sqlCode_;
};

// Runs `acao`, a transaction of its own from its start to its commit, again
// when a concurrent change of another connection made it conflict (update
// conflict, deadlock, lock conflict or time-out), a few times with a
// growing pause; any other failure, or a conflict that persists, is thrown.
// A lock wait that ran out is thrown at once: it has waited long already.
// `tambem`, when given, names another failure of the same kind (a row two
// connections both created at once, say).
template <class Acao>
auto RepeteSeConflito(Acao&& acao, const std::function<bool(const DbError&)>& tambem = {}) -> decltype(acao())
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return acao();
        } catch (const DbError& e) {
            if (!(e.isUpdateConflict() || (tambem && tambem(e))) || e.isLockTimeout() || tentativa >= 20)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * tentativa));
        }
    }
}

// The lock folder of the embedded engine.  FIREBIRD_LOCK when it is set;
// otherwise /tmp/ordemservico-firebird-<uid>, a folder of the running user
// alone (created 0700), so that an ordinary user never depends on a shared
// folder that root or the server's user created first.  In the engine's
// default mode (Super) two processes never share an embedded file whatever
// their lock folders: the engine holds the file itself locked while it is
// open.  When the engine's configuration shares files between processes
// (SuperClassic, Classic), every process must use the same folder: the
// result is then empty and the engine keeps its stock folder.
QString embeddedLockFolder();
// True when firebird.conf text `conf` sets a server mode in which several
// processes open one database file together.
bool serverModeSharesFiles(const QString& conf);
// Puts embeddedLockFolder() into FIREBIRD_LOCK (creating the folder) before
// the first attach or service call of this process; later calls do nothing.
// Throws DbError when the folder cannot be made or belongs to someone else.
void prepareEmbeddedEngine();

// The fourteen connection parameters, in their fixed order.
QStringList connectionParameters(const QString& database);

// True when `identifier` is one of `allowed` (case-insensitive); used for
// the few identifiers that vary at run time (generator names, sort columns).
bool sqlIdentifierAllowed(const QString& identifier, const QStringList& allowed);

// A typed-prefix search on UPPER(expression), with the results of
// "UPPER(expression) LIKE UPPER(text + '%')": "STARTING WITH", which the
// server answers with a seek on an UPPER() expression index, and the text as
// typed; when the text holds a LIKE wildcard (% or _), the LIKE itself with
// text + "%", after a "STARTING WITH" of the characters before the first
// wildcard when there are some (so "MAR%ZU" seeks "MAR" first).  `expression` is fixed by the caller, never typed.  The
// parameter is typed as a long text of its own rather than taking the
// column's width, so that a text longer than the column finds nothing
// instead of failing; a text beyond PrefixSearchMax characters (longer than
// any column searched) is cut there.
inline constexpr int PrefixSearchMax = 8000;
struct PrefixSearch {
    QString condition; // "UPPER(expr) STARTING WITH UPPER(CAST(:param AS VARCHAR(8191)))" or "... LIKE ..."
    QString value;     // the parameter's value
    bool like = false; // the typed text holds a % or _
};
PrefixSearch prefixSearch(const QString& expression, const QString& param, const QString& typed);
// The typed text as every search takes it: as the stored texts are kept
// (composed: an accent typed apart from its letter; without byte-order
// marks), at most PrefixSearchMax units.
QString prefixSearchText(const QString& typed);
// The same test made on a value already read: true when the condition of
// prefixSearch(..., typed) holds for `value` (it begins with `typed`, in any
// case; a typed % stands for any run of characters, a _ for any one).  For
// the searches that move to a row of a list instead of asking the server.
bool prefixMatches(const QString& value, const QString& typed);

class Transaction;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Parameter list ("Name=Value" strings), rebuilt by the callers.
    void setParams(const QStringList& params) { params_ = params; }
    const QStringList& params() const { return params_; }
    QString param(const QString& name) const;

    // Attaches with the parameter list; throws DbError.
    void open();
    // Closes, rebuilds the parameter list for `database` and opens.
    void open(const QString& database);
    void close();
    // Open, or lost and to be attached again at the next transaction.
    bool isOpen() const;

    // A lost server connection (server stopped or restarted, network down)
    // is found here once, for every statement: the attachment is given up,
    // the error says so in Portuguese (connectionLostMessage()), and the
    // next transaction attaches again, so the user's next action works as
    // soon as the server is back.  Nothing of a transaction that was open is
    // kept: the server never committed it.  A transaction that cannot start
    // on an attachment the server dropped while it was idle attaches again
    // at once, so an idle workstation does not notice the restart.
    bool isLost() const { return lost_; }
    // Gives up the attachment and attaches again with the same parameters;
    // throws DbError (the lost-connection message while the server is away).
    void reconnect();
    // The error to report for `e`: a lost connection is marked and becomes
    // the Portuguese message, anything else is `e` itself.
    DbError translate(const DbError& e);
    static QString connectionLostMessage(const QString& database);
    QString database() const { return param(QStringLiteral("Database")); }

    // Handle for the implementation.
    void* nativeHandle();

    // Primary-key columns of a table (upper case), cached.
    QStringList primaryKey(const QString& table);

    // Run before the attachment is given up (close, reconnect): open lists
    // end their cursors and snapshots there, which would otherwise keep the
    // attachment from detaching.
    void addCloseHook(const void* owner, std::function<void()> hook);
    void removeCloseHook(const void* owner);

    // Statements prepared on this attachment, kept after their run for the
    // next run of the same text (a search typed key by key, the log written
    // by every operation): preparing costs more than running most of them.
    // A statement in use (an open cursor) is taken out; the attachment's end
    // frees them all, and so does a change of the database's structure.
    struct Prepared;
    static constexpr int PreparedKept = 64;
    std::unique_ptr<Prepared> takePrepared(const QByteArray& sql);
    void keepPrepared(std::unique_ptr<Prepared> p);
    void dropPrepared();
    // Counts the attachments made, so that a statement prepared on an
    // earlier one is never kept for a later one.
    quint64 attachment() const { return attachment_; }

private:
    void runCloseHooks();
    std::vector<std::unique_ptr<Prepared>> prepared_; // the oldest first
    quint64 attachment_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> closeHooks_;
    QStringList params_;
    unsigned int db_ = 0;
    bool lost_ = false;
    QHash<QString, QStringList> keyCache_;
};

// A read-committed, waiting transaction (ReadWrite), or a read-only view of
// one moment of the database (ReadOnlySnapshot: what other connections
// commit after it started stays out of it; it blocks no writer).  Rolled
// back when destroyed active.
class Transaction {
public:
    enum Kind { ReadWrite, ReadOnlySnapshot };
    explicit Transaction(Connection& conn, Kind kind = ReadWrite);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return tr_ != 0; }
    Connection& connection() { return conn_; }
    void* nativeHandle();
    // Run after a successful commit (datasets merge their applied changes).
    void onCommit(std::function<void()> fn) { onCommit_.push_back(std::move(fn)); }

private:
    Connection& conn_;
    unsigned int tr_ = 0;
    std::vector<std::function<void()>> onCommit_;
};

struct ColumnInfo {
    QString name;      // alias or column name as the server gives it (upper case)
    QString baseName;  // column of the base table ("" for expressions)
    QString table;     // base table ("" for expressions)
    FieldKind kind = FieldKind::String;
    int size = 0;      // characters of a text column
    int scale = 0;     // decimals of an exact numeric column
    bool required = false; // NOT NULL
};

// The position of column `name` (case-insensitive) among `columns`; -1 when
// it is not there.
int columnIndexOf(const QList<ColumnInfo>& columns, const QString& name);

// One statement with named parameters.  A select materialises its rows.
class Query {
public:
    // Without a transaction each exec() runs in a transaction of its own,
    // committed when the statement succeeded.
    explicit Query(Connection& conn, Transaction* tr = nullptr);
    Query(Connection& conn, const QString& sql, Transaction* tr = nullptr);
    ~Query();

    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    // Parameter names in order of appearance (upper case, repeated names once).
    QStringList paramNames() const;
    // Value of parameter `name` (case-insensitive); an invalid QVariant is NULL.
    Query& bind(const QString& name, const QVariant& value);
    void clearBindings() { bindings_.clear(); }

    // Executes; throws DbError.  Rows of a select (or RETURNING) are kept.
    void exec();

    // A select read a little at a time: openCursor() executes it in the
    // query's transaction (required) and fetch(n) reads its next n rows at
    // most into rows(), replacing the ones read before; the cursor closes
    // itself after the last row, or with closeCursor(), the transaction's
    // end or the query's destruction.  Throws DbError.
    void openCursor();
    int fetch(int n);
    bool cursorOpen() const { return cursor_ != nullptr; }
    void closeCursor();
    // Rows read from the server by every query of this process so far
    // (tests and measuring tools).
    static qint64 rowsFetched();
    // Statements prepared by every query of this process so far (a run of
    // a text kept prepared by its connection prepares none).
    static qint64 statementsPrepared();

    int rowsAffected() const { return rowsAffected_; }
    const QList<ColumnInfo>& columns() const { return columns_; }
    int columnIndex(const QString& name) const;
    int rowCount() const { return int(rows_.size()); }
    const QVariantList& row(int i) const { return rows_[size_t(i)]; }
    std::vector<QVariantList>& rows() { return rows_; }
    // Value of column `name` in row `i` (first row by default).
    QVariant value(const QString& name, int i = 0) const;
    bool isEmpty() const { return rows_.empty(); }

    // The server's plan of the last executed statement, when it was asked
    // for (setCapturePlan or a plan observer); "" otherwise.
    void setCapturePlan(bool on) { capturePlan_ = on; }
    const QString& plan() const { return plan_; }
    // Called with the text and plan of every statement executed while set
    // (measuring tools); an empty function stops it.
    static void setPlanObserver(std::function<void(const QString& sql, const QString& plan)> fn);

private:
    struct OpenCursor;
    void clearResults(); // the rows, columns and cursor of the last run
    void run();
    bool start(OpenCursor& c, Transaction* tr); // true for a select
    int fetchFrom(OpenCursor& c, int n);         // n < 0: every row

    Connection& conn_;
    Transaction* tr_;
    bool capturePlan_ = false;
    QString plan_;
    QString sql_;
    QByteArray translated_;
    QStringList order_; // parameter names by position
    QHash<QString, QVariant> bindings_;
    QList<ColumnInfo> columns_;
    std::vector<QVariantList> rows_;
    int rowsAffected_ = 0;
    std::unique_ptr<OpenCursor> cursor_;
};

// Convenience: one value of a one-row select.
QVariant queryValue(Connection& conn, const QString& sql, const QVariantMap& params = {}, Transaction* tr = nullptr);
// True when the database has every one of `indexes` active (a statement
// may then name them in its PLAN); false also when it cannot be told.
bool indexesExist(Connection& conn, const QStringList& indexes);
// The `columns` for which the database has every index `indexesOf` names,
// active, read from one look at its indexes (none when it cannot be told).
QStringList columnsWithIndexes(Connection& conn, const QStringList& columns,
                               const std::function<QStringList(const QString&)>& indexesOf);
// Convenience: runs a statement and returns the rows it touched.
int execSql(Connection& conn, const QString& sql, const QVariantMap& params = {}, Transaction* tr = nullptr);
