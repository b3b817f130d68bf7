#include "cadastroteste.h"
#include "tecnico.h"

TEST_F(CadastroTeste, TecnicoSmoke)
{
    TFrmTecnico f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    EXPECT_EQ(texto(&f, "EdCodigo"), "1");
    escreve(&f, "EdTecnico", "JOAO");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(log(), QStringList{"INC Tecnico 1"});
}
