#pragma once
// The main window on a test database, for the tests that open forms from its
// menu: a settings file naming the database, scripted dialogs, the window
// created and shown.

#include "dialogs.h"
#include "principal.h"
#include "testsupport.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

struct FormAberto {
    QString classe; // class of the form the item opened ("" when none)
    QString titulo;
};

class JanelaDeTeste {
public:
    JanelaDeTeste(const testsupport::ScratchDir& dir, const QString& banco, const QString& terminal = QStringLiteral("01"))
    {
        QFile ini(dir.file(QStringLiteral("Banco.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write the settings file";
        ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=%2\r\nDOC=/tmp\r\n")
                      .arg(banco, terminal)
                      .toUtf8());
        ini.close();
        qputenv("ORDEMSERVICO_INI", ini.fileName().toUtf8());
        dlg::setScripted(true);
        dlg::resetScript();
        janela_.FormCreate();
        janela_.show();
    }
    ~JanelaDeTeste() { qunsetenv("ORDEMSERVICO_INI"); }

    TFrmPrincipal& janela() { return janela_; }

    // Triggers menu item `item` (which must be visible) and tells which form
    // opened; `acao` runs on the form while it is open.
    FormAberto abre(const char* item, std::function<void(QDialog*)> acao = {})
    {
        FormAberto aberto;
        QAction* a = janela_.item(QString::fromLatin1(item));
        if (!a) {
            ADD_FAILURE() << "no menu item " << item;
            return aberto;
        }
        EXPECT_TRUE(a->isVisible()) << item;
        dlg::queueModal([&aberto, acao](QDialog* d) {
            aberto.classe = QString::fromLatin1(d->metaObject()->className());
            aberto.titulo = d->windowTitle();
            if (acao)
                acao(d);
        });
        a->trigger();
        return aberto;
    }

private:
    TFrmPrincipal janela_;
};
