#pragma once
// Backup of a database file through the server's backup service: the file
// "Backup_" + yyyymmddhhmm + ".gbk" beside the chosen database.

#include "formservico.h"

#include <QDateTime>

class Connection;

// What a served database records of the server's backups (the table
// BACKUP_SERVIDOR, written by the server's daily backup job).
struct BackupServidor {
    bool tabela = false;   // the database has the table (its schema is recent enough)
    QString arquivo;       // the last backup made: its file on the server
    QDateTime feitoEm;     // when it was made (the server's clock)
    QDateTime falhouEm;    // the last failure, and its text
    QString falha;
    QString comando;       // the job's command, to run on the server
};
BackupServidor LeBackupServidor(Connection& conn);
// The text the Backup form shows for the served database `banco` (its
// "host:/path"): where and when the server made its last backup, a later
// failure, and how to make one now on the server.
QString TextoBackupServidor(const BackupServidor& b, const QString& banco);

// Backup file of database `banco` made at `quando`: the database's folder +
// "Backup_" + year, month, day, hour, minute + ".gbk".
QString NomeArquivoBackup(const QString& banco, const QDateTime& quando);

class TFrmBackup : public FormServicoBanco {
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget* owner);

    // "Efeutar Backup Tipo 01": points to the other kind.
    void BtnTipo01Click();
    // "Efeutar Backup Tipo 02": asks for the database, makes the backup and
    // tells how it went.
    void BtnTipo02Click();
    // The backup itself; false when no database was chosen or the server
    // failed (its text in erro()).  For a database in use through a
    // Firebird server ("host:/path") nothing is made here (the server makes
    // its own backups): false, with erro() empty and the server's record
    // in textoServidor().
    bool EfetuaBackup();

    // What the form said of the server's backups of a served database.
    const QString& textoServidor() const { return textoServidor_; }

    // Backup file of the last run.
    const QString& arquivoBackup() const { return arquivo_; }

private:
    void InformaBackupServidor();

    QString arquivo_;
    QString textoServidor_;
};
