// The engine (embedded or a server), connections and transactions.
#include "dbinternal.h"
#include "gravacaosegura.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace fbinterno;

// ---------------------------------------------------------------- helpers

bool serverModeSharesFiles(const QString& conf)
{
    // Without any ServerMode line the mode stays Super; when several lines set it, the last one
    // wins.
    QString mode = QStringLiteral("Super");
    for (QString line : conf.split(QLatin1Char('\n'))) {
        // Cutting at '#' first makes a commented-out "#ServerMode = Classic" count for nothing and
        // keeps "ServerMode = Classic # note" reading as Classic.
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 requires a key before the '='; the key is compared trimmed and in any case.
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("ServerMode"), Qt::CaseInsensitive) == 0)
            mode = line.mid(eq + 1).trimmed();
    }
    // Any mode other than Super or ThreadedDedicated counts as sharing, an unknown name included:
    // "ServerMode = SuperClassic" gives true, an empty text gives false.
    return mode.compare(QLatin1String("Super"), Qt::CaseInsensitive) != 0
        && mode.compare(QLatin1String("ThreadedDedicated"), Qt::CaseInsensitive) != 0;
}

namespace {
// The configuration the engine of this process reads.
QString engineConfText()
{
    // When FIREBIRD is set, only its firebird.conf is read; otherwise only the fixed system path
    // is read.
    const QString root = qEnvironmentVariable("FIREBIRD");
    for (const QString& path : {root.isEmpty() ? QString() : root + QStringLiteral("/firebird.conf"),
                                QStringLiteral("/etc/firebird/3.0/firebird.conf")}) {
        if (path.isEmpty())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
        // An unreadable file under FIREBIRD ends the search with an empty text, which
        // serverModeSharesFiles() reads as Super.
        if (!root.isEmpty())
            break; // FIREBIRD names the engine's folder: nothing else counts
    }
    return QString();
}
} // namespace

QString embeddedLockFolder()
{
    // A folder set by the user is returned as it stands, before the configuration is read.
    const QString env = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!env.isEmpty())
        return env;
    // An empty result tells prepareEmbeddedEngine() to leave FIREBIRD_LOCK unset, so the engine
    // uses its stock folder.
    if (serverModeSharesFiles(engineConfText()))
        return QString();
    // The folder is per effective user: uid 1000 gives /tmp/ordemservico-firebird-1000.
    return QStringLiteral("/tmp/ordemservico-firebird-%1").arg(uint(::geteuid()));
}

void prepareEmbeddedEngine()
{
    // The mutex and flag make the work happen once per process; done is set only on success, so a
    // call that threw is tried again by the next one.
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    // This is tested before embeddedLockFolder() runs; a folder named in the environment is
    // neither created nor checked here.
    const bool fromEnvironment = !qEnvironmentVariableIsEmpty("FIREBIRD_LOCK");
    const QString folder = embeddedLockFolder();
    if (!fromEnvironment && !folder.isEmpty()) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is accepted because an earlier run may have made the folder; the lstat below then
        // decides whether it can be used.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            throw DbError(QStringLiteral("Não foi possível criar a pasta de travas do banco de dados %1: %2")
                              .arg(folder, gravacao::causa(errno, QFileInfo(folder).absolutePath())));
        struct stat st {};
        // lstat does not follow a symbolic link, so a link at that path fails the directory test;
        // the folder must also belong to the effective user.
        if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            throw DbError(QStringLiteral("A pasta de travas do banco de dados %1 não pertence a este usuário; "
                                         "apague-a ou indique outra pasta em FIREBIRD_LOCK.")
                              .arg(folder));
        // Set in the environment so that the engine reads it at the attach that follows.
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
    // A linear, case-insensitive comparison; an empty list allows nothing.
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
    // The name must be followed by '=' and is matched in any case; the first entry wins, and a
    // missing name gives an empty string.
    const QString prefix = name + QLatin1Char('=');
    for (const QString& p : params_)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return QString();
}

void* Connection::nativeHandle()
{
    // The address is returned so that callers can pass an isc_db_handle* straight to the client
    // API.
    return &db_;
}

bool Connection::isOpen() const
{
    // A lost connection still counts as open, so that the Transaction constructor accepts it and
    // reconnects instead of refusing.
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
        // The detach status is ignored; the handle is cleared whatever the server answers.
        isc_detach_database(st, &h);
        db_ = 0;
    }
    // With lost_ set, isOpen() stays true and the next Transaction calls reconnect().
    lost_ = true;
    // The message is replaced, but the gds and SQL codes of the original error are kept.
    return DbError(connectionLostMessage(database()), e.gdsCode(), e.sqlCode());
}

void Connection::reconnect()
{
    try {
        // open() begins with close(), which runs the close hooks and clears lost_; lost_ is set
        // again below when the attach fails.
        open();
    } catch (const DbError& e) {
        // still away: the connection stays lost, to be tried again
        lost_ = true;
        // Only failures that mean the server is unreachable are reported as a lost connection; any
        // other failure, such as a rejected login, is rethrown unchanged.
        if (e.isConnectionLost() || e.gdsCode() == isc_network_error || e.gdsCode() == isc_conn_lost
            || e.gdsCode() == isc_shutinprog || e.gdsCode() == isc_connect_reject)
            throw DbError(connectionLostMessage(database()), isc_network_error, e.sqlCode());
        throw;
    }
}

void Connection::open(const QString& database)
{
    // Closing first runs the hooks and detaches under the old parameters, before they are
    // replaced.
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
    // The parameter buffer is a version byte followed by entries made of a tag, one length byte
    // and the value.
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray& v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, password);
    // Texts are exchanged with the server as UTF-8.
    add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // A missing or non-positive SQLDialect gives 3: "SQLDialect=1" gives 1, and an empty value
    // reads as 0 and gives 3.
    const int dialect = param(QStringLiteral("SQLDialect")).toInt() > 0 ? param(QStringLiteral("SQLDialect")).toInt() : 3;
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(dialect));
    // The literal "RoleName" placed by connectionParameters() stands for no role, so no role entry
    // is sent.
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
    // Raising the counter makes keepPrepared() refuse statements prepared on an earlier
    // attachment.
    ++attachment_;
    lost_ = false;
    // The cached keys may not hold for the database now attached.
    keyCache_.clear();
}

void Connection::addCloseHook(const void* owner, std::function<void()> hook)
{
    // Each owner has at most one hook; adding another replaces the first.
    removeCloseHook(owner);
    closeHooks_.emplace_back(owner, std::move(hook));
}

void Connection::removeCloseHook(const void* owner)
{
    std::erase_if(closeHooks_, [owner](const auto& h) { return h.first == owner; });
}

void Connection::runCloseHooks()
{
    // The list is moved out before any hook runs, so a hook that adds or removes hooks does not
    // change the list being walked, and each hook runs once.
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
    // A statement that is null, not prepared, on a closed connection or from an earlier attachment
    // is not kept; returning destroys it.
    if (!p || !p->stmt || !db_ || p->attachment != attachment_)
        return; // freed with p
    prepared_.push_back(std::move(p));
    // At PreparedKept (64) statements, keeping a 65th erases the oldest at the front.
    if (int(prepared_.size()) > PreparedKept)
        prepared_.erase(prepared_.begin());
}

void Connection::dropPrepared()
{
    prepared_.clear();
}

void Connection::close()
{
    // Hooks run first because open cursors and snapshots would keep the attachment from detaching.
    runCloseHooks();
    // An explicit close ends the lost state; only open() attaches again.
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
    // The table name is upper-cased both for the cache key and for the query, so "os" and "OS"
    // share one entry.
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
    // An empty result is cached as well, so a table without a key is not asked about again until
    // the next open().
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
    // One Kind decides both the buffer and its size, taken with sizeof from the fixed arrays.
    const char* params = kind == ReadOnlySnapshot ? snapshot : tpb;
    const short paramsSize = kind == ReadOnlySnapshot ? short(sizeof snapshot) : short(sizeof tpb);
    const auto start = [&] {
        ISC_STATUS_ARRAY st;
        isc_tr_handle h = 0;
        // The handle is fetched inside the lambda so that a retry after reconnect() uses the new
        // attachment.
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
        // Any error other than a lost connection is thrown unchanged, and no retry is made.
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
        // The rollback status is ignored; the destructor never throws.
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
    // After a failed commit tr_ stays set unless the connection was lost, so the destructor still
    // rolls back.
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
    // Moving the callbacks out runs each one once; they run after tr_ is cleared, so isActive() is
    // false inside them.
    auto callbacks = std::move(onCommit_);
    onCommit_.clear();
    for (auto& fn : callbacks)
        fn();
}

void Transaction::rollback()
{
    // Callbacks are discarded even when no transaction is active, so none of them survives to a
    // later commit.
    onCommit_.clear();
    if (!tr_)
        return;
    ISC_STATUS_ARRAY st;
    isc_tr_handle h = tr_;
    isc_rollback_transaction(st, &h);
    tr_ = 0;
}
