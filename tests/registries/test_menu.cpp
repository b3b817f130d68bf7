// The registry forms open from the main window's menu.

#include "cadastroteste.h"
#include "formscadastros.h"
#include "menuteste.h"

TEST_F(CadastroTeste, RegistryFormsOpenFromTheMainMenu)
{
    Conexao().close();
    RegistraFormsCadastros();
    JanelaDeTeste j(dir, path);
    const struct {
        // The menu entry's object name as the window knows it, used as it stands.
        const char* item;
        const char* titulo;
    } itens[] = {
        {"Cliente2", "Cadastro de Clientes"},
        {"cnico1", "Cadastro Técnicos"},
        {"Caixa1", "Cadastro de Caixas"},
        {"FormasPagamento1", "Formas de Pagamento"},
        {"Produto1", "Cadastro Produto"},
    };
    // Each menu item is opened through the window, its dialog is closed with BtnSair, and the
    // title it showed must match, read as UTF-8 because titles such as "Cadastro Técnicos" carry
    // accents.
    for (const auto& i : itens)
        EXPECT_EQ(j.abre(i.item, [](QDialog* d) { clica(d, "BtnSair"); }).titulo, QString::fromUtf8(i.titulo));
}
