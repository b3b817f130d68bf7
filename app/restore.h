#pragma once
// Rebuilding a database file from a backup through the server's restore
// service.  The chosen database is replaced only by a complete restore of a
// schema version this program uses (an older one after a warning, as at
// start-up); when it is the database the program has open, the connection is
// closed for the replacement and reopened afterwards.

#include "formservico.h"

class QPushButton;

class TFrmRestore : public FormServicoBanco {
    Q_OBJECT
public:
    explicit TFrmRestore(QWidget* owner);

    // "Efeutar Restauração Backup": asks for the backup and the database
    // file, restores and tells how it went.
    void BtnRestaurarClick();
    // The restore itself; false when a dialog was cancelled or the server
    // failed (its text in erro()).
    bool EfetuaRestauracao();

    // The program's connection was closed for the replacement and reopened.
    bool conexaoReaberta() const { return reaberta_; }

private:
    QPushButton* BtnRestaurar = nullptr;
    bool reaberta_ = false;
    QString avisoConexao_; // connection closed and not reopened
    QString avisoVersao_;  // the restored database is older than the program
};
