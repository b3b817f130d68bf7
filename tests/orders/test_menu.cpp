/*
 * Checks that menu item Cliente1 of a test window over a fresh database is labelled "Ordem de
 * Serviço" and opens a TFrmOrdem form with that title.
 */
#include "database.h"
#include "formsordens.h"
#include "menuteste.h"
#include "rotinas.h"

TEST(MenuOrdem, OrdemDeServicoOpensTheOrderForm)
{
    testsupport::ScratchDir dir;
    RegistraFormsOrdens();
    {
        JanelaDeTeste j(dir, testsupport::freshDatabase(dir), QStringLiteral("03"));
        EXPECT_EQ(j.janela().item("Cliente1")->text(), "Ordem de Serviço");
        const FormAberto f = j.abre("Cliente1");
        EXPECT_EQ(f.classe, "TFrmOrdem");
        EXPECT_EQ(f.titulo, "Ordem de Serviço");
    }
    Conexao().close();
}
