#pragma once
// Backup of a database file through the server's backup service: the file
// "Backup_" + yyyymmddhhmm + ".gbk" beside the chosen database.

#include "formservico.h"

#include <QDateTime>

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
    // failed (its text in erro()).  A database in use through a Firebird
    // server ("host:/path") is backed up by that server, without a choice.
    bool EfetuaBackup();

    // Backup file of the last run.
    const QString& arquivoBackup() const { return arquivo_; }

private:
    bool BackupNoServidor();

    QString arquivo_;
};
