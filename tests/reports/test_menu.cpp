// The report items of the main window open the report forms, and the
// logging items write their audit row before the form opens.

#include "database.h"
#include "formsrelatorios.h"
#include "gravalog.h"
#include "menuteste.h"
#include "relatorio.h"
#include "rotinas.h"

namespace {

TEST(MenuRelatorios, EveryReportItemOpensItsForm)
{
    testsupport::ScratchDir dir;
    // Registration makes the report forms findable by class name, so each menu item can open its
    // form.
    RegistraFormsRelatorios();
    int previews = 0;
    // The observer counts each previewed report run; only the client list item is expected to add
    // one.
    relatorio::DefineObservador({{}, [&](TCustomBandReport&, relatorio::Saida) { ++previews; }});
    {
        JanelaDeTeste j(dir, testsupport::freshDatabase(dir));
        const struct {
            const char* item;
            const char* classe;
            const char* titulo;
            const char* opcao; // logged before opening, "" for none
        } casos[] = {
            {"OrdemServio1", "TFrmGerRelOS", "Relatório Geral de Ordem de Serviço", "RGOS"},
            {"GeralStatus1", "TFrmGerStaOs", "Relação Geral de Ordens por Status", "RGSTA"},
            {"ClientesXOrdens1", "TFrmGerRelCliOs", "Relatório de Ordens por Cliente", "RCLIOS"},
            {"MovimentaoCaixa1", "TFrmGerRelCaixa", "Movimentação Caixa", ""},
            {"EmissoRecibosAvulsos1", "TFrmReciboAvulso", "Emissão Recibo Avulso", ""},
            {"ImpressoTermo1", "TFrmTermo", "Impressão Termo de Quitação", ""},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(c.item);
            // Row count before the item is opened, compared with the count once its form has
            // closed.
            const int antes = queryValue(Conexao(), "select count(*) from LOG_USUARIO").toInt();
            QString logadoAntes;
            // The callback runs while the form is open, so it reads the newest audit row at that
            // moment. For "OrdemServio1", the count goes from antes to antes + 1, and "RGOS" is
            // already the newest OPCAO when the form shows, so it was written before the form
            // opened.
            const FormAberto f = j.abre(c.item, [&](QDialog*) {
                logadoAntes = queryValue(Conexao(), "select first 1 OPCAO from LOG_USUARIO order by CODIGO desc")
                                  .toString();
            });
            EXPECT_EQ(f.classe, QString::fromLatin1(c.classe));
            EXPECT_EQ(f.titulo, QString::fromUtf8(c.titulo));
            const int depois = queryValue(Conexao(), "select count(*) from LOG_USUARIO").toInt();
            // Entries listed with "" have a zero first character and take the branch that expects
            // no new row.
            if (*c.opcao) {
                EXPECT_EQ(depois, antes + 1);
                EXPECT_EQ(logadoAntes, QString::fromLatin1(c.opcao));
            } else {
                EXPECT_EQ(depois, antes);
            }
        }
        // the client list is previewed at once, without a form
        const FormAberto f = j.abre("GeralClientes1");
        // An empty class means no form was opened.
        EXPECT_EQ(f.classe, "");
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(queryValue(Conexao(), "select first 1 OPCAO from LOG_USUARIO order by CODIGO desc").toString(),
                  "RGCLI");
        EXPECT_EQ(dlg::pendingModals(), 1); // the queued action found no form
        // The pending modal action is dropped here, so it cannot act on a later dialog.
        dlg::resetScript();
    }
    // The observer is cleared and the connection closed only after the window's scope has ended.
    relatorio::DefineObservador({});
    Conexao().close();
}

} // namespace
