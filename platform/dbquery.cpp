// Statements: prepared (and kept by the connection for reuse), bound, run
// and read through a cursor; the small helpers built on them.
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

using namespace fbinterno;

// ---------------------------------------------------------------- Query

Query::Query(Connection& conn, Transaction* tr) : conn_(conn), tr_(tr) {}

// When tr is null, each exec() runs in a transaction of its own that is committed at its end;
// otherwise it runs inside tr.
Query::Query(Connection& conn, const QString& sql, Transaction* tr) : conn_(conn), tr_(tr)
{
    setSql(sql);
}


// Resets the place order, the translated text and any results, but keeps the values already bound,
// so a query can be re-pointed at new text with the same bindings.
void Query::setSql(const QString& sql)
{
    sql_ = sql;
    order_.clear();
    translated_ = translateParams(sql, order_);
    rows_.clear();
    columns_.clear();
}

// order_ has one entry per place, so a name used twice appears twice there; this keeps each name
// once, in the order it first appears. For example, ":A … :B … :A" gives order_ [A, B, A] and
// names [A, B].
QStringList Query::paramNames() const
{
    QStringList names;
    for (const QString& n : order_)
        if (!names.contains(n))
            names << n;
    return names;
}

// Names are stored upper-cased, so "id" and "ID" set the same value, and a later bind of a name
// replaces the earlier one. start() looks the values up by the names in order_.
Query& Query::bind(const QString& name, const QVariant& value)
{
    bindings_.insert(name.toUpper(), value);
    return *this;
}

// Case-insensitive linear search: with duplicate column names the first one wins, and -1 means
// absent.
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

// An unknown column throws, while a row index out of range only gives a null QVariant.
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
    // TRIM because the catalogue pads the names. Any DbError counts as "cannot be read", so
    // callers treat every index as unknown rather than failing.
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

// The catalogue holds upper-case names, hence toUpper on each requested one. An empty list is
// always satisfied.
bool hasAll(const QSet<QString>& have, const QStringList& indexes)
{
    for (const QString& i : indexes)
        if (!have.contains(i.toUpper()))
            return false;
    return true;
}
} // namespace

// False when the catalogue cannot be read, even for an empty list.
bool indexesExist(Connection& conn, const QStringList& indexes)
{
    const auto have = activeIndexes(conn);
    return have && hasAll(*have, indexes);
}

// Keeps each column whose indexes, as given by indexesOf, are all active; a column with no indexes
// listed is kept. It returns nothing at all when the catalogue cannot be read.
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

// With a wildcard the value gets a trailing '%' and the third member is true. The text before the
// first wildcard also becomes a STARTING WITH guard, so the index can seek. Example: "ab%c" gives
// STARTING WITH LEFT(…, 2) and LIKE with "ab%c%". "%x" has nothing before the wildcard, so only
// the LIKE is used.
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
        // Picks whichever of '%' and '_' comes first.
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

// Matches in memory the way prefixSearch's condition does on the server. '%' takes any run and '_'
// any one character, with backtracking to the last '%' on a mismatch. Trace of "abcx" against
// "a%x": the pattern is "A%X%"; 'X' fails against B and C, so the '%' run grows, then X matches,
// and the trailing '%' is consumed.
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
    // Pattern left over is acceptable only if it is all '%'; the typed text always ends in one.
    while (j < p.size() && p[j] == '%')
        ++j;
    return j == p.size();
}

namespace {
// One observer for the whole process, shared by every Query.
std::function<void(const QString&, const QString&)>& planObserver()
{
    static std::function<void(const QString&, const QString&)> fn;
    return fn;
}

// The reply is a tag, a two-byte length and the plan text. Any failure or other tag gives an empty
// plan, and the length is clamped to the buffer.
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

// Engine errors are passed through the connection's translate() before reaching the caller.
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
    // Statements are kept only when the connection is set.
    Connection* conn = nullptr;
    std::unique_ptr<Connection::Prepared> p;
    isc_db_handle* db = nullptr;
    isc_tr_handle* trh = nullptr;
    int nOut = 0;
    bool atEnd = false;
    bool executed = false;
    bool keep = false; // prepared and of a kind worth keeping
    // A select's cursor is closed only once it has been executed. The status is ignored because
    // the transaction may already have closed the cursor. Then a statement worth keeping goes back
    // to the connection.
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
// Process-wide counters, for statistics across every query.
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

// Dropping cursor_ runs OpenCursor's destructor, which closes an open cursor and hands its
// statement back.
void Query::clearResults()
{
    cursor_.reset();
    rows_.clear();
    columns_.clear();
    rowsAffected_ = 0;
}

// A select reads all its rows, and rowsAffected is their count. Any other statement gives its
// output values, such as those of an executed procedure, as one row, and counts inserted, updated
// and deleted records.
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
        // buf+3 skips the reply's tag and length; then each entry is a tag, a two-byte length and
        // a count of that length.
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
    // The cursor is closed and its statement given back before the own transaction commits.
    c.reset();
    if (own)
        own->commit();
}

// Reuses a statement kept under the same translated text. Otherwise it allocates, prepares in
// dialect 3, reads the statement type and binds output buffers. Parameters are described and
// written anew on each run.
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
        // out starts with 20 slots; a wider result is described again into a descriptor of the
        // right size.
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
    // Kept statements are dropped before this one runs, so they do not hold the objects it
    // changes.
    if (stmtType == isc_info_sql_stmt_ddl)
        conn_.dropPrepared();
    plan_.clear();
    // The plan is read once per prepared statement and reused on later runs.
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
    // Every place the engine sees must be one that translateParams named; otherwise it throws
    // before anything runs.
    if (nIn != order_.size())
        throw DbError(QStringLiteral("Número de parâmetros não confere: %1").arg(sql_));
    // At least one slot even without parameters; these buffers live until start returns, past the
    // execute.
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
        // The engine stores scale as a negative number. Text size is in characters, so for example
        // sqllen 40 in a 4-byte character set gives 10. A column is required when its null flag
        // bit is clear.
        col.scale = v.sqlscale < 0 ? -v.sqlscale : 0;
        col.required = (v.sqltype & 1) == 0;
        if ((v.sqltype & ~1) == SQL_TEXT || (v.sqltype & ~1) == SQL_VARYING)
            col.size = v.sqllen / bytesPerChar(v);
        columns_ << col;
    }

    const bool isSelect = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
    // Set before executing, so that if the execute throws, the destructor still closes a select's
    // cursor.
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

// n < 0 reads every remaining row. Status 100 is the end of the result set and leaves atEnd set,
// so later calls read nothing.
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

// A cursor outlives this call, so it needs the caller's transaction. A statement that returns no
// rows is refused, and its OpenCursor is released at once.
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

// Replaces rows_ with the next batch of at most n rows. At the end, or on an error, the cursor is
// dropped, so further calls return 0.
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

// The first column of the first row; null when there are no rows or no columns.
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

// For a select this is the number of rows it returned.
int execSql(Connection& conn, const QString& sql, const QVariantMap& params, Transaction* tr)
{
    Query q(conn, sql, tr);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    return q.rowsAffected();
}
