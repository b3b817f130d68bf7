#include "database.h"
#include "dialogs.h"
#include "formsordens.h"
#include "ordem.h"
#include "principal.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

TEST(MenuOrdem, OrdemDeServicoOpensTheOrderForm)
{
    testsupport::ScratchDir dir;
    const QString db = testsupport::freshDatabase(dir);
    QFile ini(dir.file("Banco.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nTERMINAL=03\r\n").arg(db).toUtf8());
    ini.close();
    qputenv("ORDEMSERVICO_INI", ini.fileName().toUtf8());
    dlg::setScripted(true);
    dlg::resetScript();
    RegistraFormsOrdens();
    {
        TFrmPrincipal w;
        w.FormCreate();
        w.show();
        QAction* item = w.item("Cliente1");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), "Ordem de Serviço");
        EXPECT_TRUE(item->isVisible());
        QString aberto;
        dlg::queueModal([&aberto](QDialog* d) {
            if (auto* f = qobject_cast<TFrmOrdem*>(d))
                aberto = f->windowTitle();
        });
        item->trigger();
        EXPECT_EQ(aberto, "Ordem de Serviço");
    }
    qunsetenv("ORDEMSERVICO_INI");
    Conexao().close();
}
