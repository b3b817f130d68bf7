// The registry forms open from the main window's menu.

#include "cadastroteste.h"
#include "formscadastros.h"
#include "principal.h"

#include <QAction>
#include <QFile>

TEST_F(CadastroTeste, RegistryFormsOpenFromTheMainMenu)
{
    Conexao().close();
    const QString ini = dir.file("Banco.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=01\r\nDOC=/tmp\r\n").arg(path).toUtf8());
    f.close();
    qputenv("ORDEMSERVICO_INI", ini.toUtf8());

    RegistraFormsCadastros();
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    const struct {
        const char* item;
        const char* titulo;
    } itens[] = {
        {"Cliente2", "Cadastro de Clientes"},
        {"cnico1", "Cadastro Técnicos"},
        {"Caixa1", "Cadastro de Caixas"},
        {"FormasPagamento1", "Formas de Pagamento"},
    };
    for (const auto& i : itens) {
        QAction* a = w.item(i.item);
        ASSERT_TRUE(a) << i.item;
        EXPECT_TRUE(a->isVisible()) << i.item;
        QString aberto;
        dlg::queueModal([&aberto](QDialog* d) {
            aberto = d->windowTitle();
            clica(d, "BtnSair");
        });
        a->trigger();
        EXPECT_EQ(aberto, QString::fromUtf8(i.titulo));
    }
    qunsetenv("ORDEMSERVICO_INI");
}
