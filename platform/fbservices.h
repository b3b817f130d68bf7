#pragma once
// The database server's backup and restore services, reached through the
// local service manager ("service_mgr"): no server name, the administrator
// user, verbose output.  Each run attaches, starts the service, hands every
// line the server writes to the caller and detaches.  A run that does not end
// cleanly throws DbError with the server's own text: the service manager does
// not always return an error status (a truncated backup file only shows up in
// the output), so the output is read for error lines and for the line the
// server writes when it has finished.
//
// Above the two services sit the safe procedures the program uses:
// geraBackup() writes the backup beside its final name and renames it only
// when the backup is complete; restauraBackup() rebuilds the database in a
// temporary file of the target's folder and replaces the target only after a
// complete, attachable restore, closing and reopening the caller's connection
// when it is the database being replaced.

#include <QString>
#include <QStringList>
#include <functional>

class Connection;

class ServicoBanco {
public:
    using Saida = std::function<void(const QString& linha)>;

    // User and password of the service manager; ISC_USER and ISC_PASSWORD
    // take precedence, as for the connection.
    explicit ServicoBanco(const QString& usuario = QStringLiteral("sysdba"),
                          const QString& senha = QStringLiteral("velbrasko"));

    // Backup of database file `banco` into `arquivo`, without garbage
    // collection.  An existing `arquivo` is overwritten.
    void backup(const QString& banco, const QString& arquivo, const Saida& saida = {});
    // Rebuilds database file `banco` from backup `arquivo`, using all space.
    // With `substituir` an existing `banco` is replaced; without it the file
    // must not exist.
    void restore(const QString& arquivo, const QString& banco, bool substituir, const Saida& saida = {});

    // Output lines of the last run.
    const QStringList& linhas() const { return linhas_; }

    // ---- the safe procedures
    // Backup of `banco` into `arquivo` through a temporary file of the same
    // folder; the folder is created when missing; a failed run leaves no
    // file behind and an older `arquivo` untouched.
    void geraBackup(const QString& banco, const QString& arquivo, const Saida& saida = {});

    struct Restauracao {
        bool conexaoFechada = false; // `emUso` had the target open: closed for the replacement
        bool conexaoReaberta = false;
        QString erroReabertura;      // server text when reopening failed
        QString aviso;               // what `confere` said of the restored database
    };
    // Looks at the restored database before it replaces anything: throws
    // DbError to refuse it, or returns a warning ("" when there is none).
    using Conferencia = std::function<QString(Connection& restaurado)>;
    // Restores `arquivo` into `banco` through a temporary file in `banco`'s
    // folder (created when missing).  The target is replaced only after the
    // restore ended cleanly, the new file opens and `confere` accepts it; it
    // is refused while other connections have the target open.  When `emUso`
    // is open on the target it is closed just for the replacement and
    // reopened afterwards (also when the replacement is refused).
    Restauracao restauraBackup(const QString& arquivo, const QString& banco, Connection* emUso,
                               const Saida& saida = {}, const Conferencia& confere = {});

    // True when `a` and `b` name the same database file.
    static bool mesmoArquivo(const QString& a, const QString& b);

    // ---- a database of a Firebird server ("host:/path")
    // True when `banco` names a database through a server (also localhost).
    static bool bancoServido(const QString& banco);

private:
    void executa(int acao, const QString& banco, const QString& arquivo, unsigned opcoes, const Saida& saida);

    QString usuario_;
    QString senha_;
    QStringList linhas_;
};
