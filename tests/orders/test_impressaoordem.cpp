// The order printouts: every record of each layout for a fixture order, the
// paging of the cost table, the dispatch and the edge cases.

#include "impressaofixture.h"

using namespace fixture;

namespace {

const QString kCorte = QStringLiteral(">") + tracos(78) + QStringLiteral("<");

// ---- the shared blocks for the fixture rows

Tabela cabecalhoPrimeiraVia()
{
    // Each entry is row, column, style and text. This is the header of the first copy, rows 1 to
    // 5, with the order number padded to 8 digits and the exit date printed as its empty mask.
    return {
        {1, 32, NEG, "OFICINA BOA VISTA"},
        {2, 31, N, "BOA VISTA CONSERTOS"},
        {2, 74, N, "1ª Via"},
        {4, 1, N, "Data Entrada:"},
        {4, 15, NEG, "04/03/2024"},
        {4, 34, NEGIT, "Ordem:"},
        {4, 41, NEGC12, "00000123"},
        {4, 58, N, "Data Saida:"},
        {4, 70, N, "  /  /    "},
        {5, 1, kBox, tracos(80)},
    };
}

// The row is a parameter so the same cells serve the first copy at row 6 and the second at b + 7.
Tabela clienteNome(int l)
{
    return {{l, 1, N, "Cliente..:"}, {l, 11, N, "JOSÉ DA SILVA"}, {l, 52, N, "Telefone:"}, {l, 61, N, "(19)9999-1234"}};
}

Tabela clienteEndereco(int l)
{
    return {{l, 1, N, "Endereço.:"}, {l, 11, N, "AV BRASIL, 500"}, {l, 52, N, "Bairro..:"}, {l, 61, C12, "JARDIM IPÊ"}};
}

// Rows 6 to 9 of the first copy; the second copy repeats only the name and address rows, not the
// CPF row.
Tabela blocoCliente()
{
    return clienteNome(6) + clienteEndereco(7)
        + Tabela {{8, 1, N, "CPF......:"}, {8, 11, N, "123.456.789-09"}, {8, 34, N, "CEP..:"},
                  {8, 40, N, "13.010-000"}, {8, 52, N, "Cidade..:"}, {8, 61, N, "CAMPINAS"}, {9, 1, kBox, tracos(80)}};
}

// The company block of the second copy, from row b; unlike the first copy's header it includes the
// address and phones.
Tabela empresaSegundaVia(int b)
{
    return {
        {b, 32, NEG, "OFICINA BOA VISTA"},
        {b + 1, 31, N, "BOA VISTA CONSERTOS"},
        {b + 2, 1, N, QString(20, ' ') + "RUA DAS FLORES, 123"},
        {b + 2, 41, N, "CENTRO"},
        {b + 2, 54, N, "(19)3232-1010"},
        {b + 2, 74, N, "2ª Via"},
        {b + 3, 20, N, QString(12, ' ') + "CAMPINAS"},
        {b + 3, 40, N, "/"},
        {b + 3, 41, N, "SP"},
        {b + 3, 54, N, "(19)3232-2020"},
    };
}

// Kept apart because each layout puts the issuer and the time at its own rows beside the signature
// line.
Tabela emissao(int emitido, int hora)
{
    return {{emitido, 1, N, "Emitido por..:"}, {emitido, 16, N, "MARIA"}, {hora, 1, N, "Hora Emissao.:"},
            {hora, 16, N, "14:07:09"}};
}

// The second copy's header spans rows b to b + 9, with the order number at b + 5, column 46.
Tabela cabecalhoSegundaVia(int b)
{
    return empresaSegundaVia(b) + emissao(b + 4, b + 5)
        + Tabela {{b + 5, 28, NEGIT, "Ordem de Servico:"}, {b + 5, 46, NEGC12, "00000123"},
                  {b + 5, 58, N, "Data Entrada:"}, {b + 5, 71, NEG, "04/03/2024"}, {b + 6, 1, kBox, tracos(80)}}
        + clienteNome(b + 7) + clienteEndereco(b + 8) + Tabela {{b + 9, 1, kBox, tracos(80)}};
}

// The four closing messages, at rows that differ by layout.
Tabela mensagens(int l1, int l2, int l3, int l4)
{
    return {{l1, 30, N, "Garantia de 90 dias."},
            {l2, 28, N, "Obrigado pela preferencia"},
            {l3, 32, C12, "Retire em ate 90 dias"},
            {l4, 33, C12, "www.boavista.com.br"}};
}

// ---- layout 1

Tabela modelo1()
{
    // First copy on rows 1 to 29, the cut line at 33, the second copy's header from 36, the device
    // repeated at 46 to 51 and the messages at 58 to 62.
    Tabela t = cabecalhoPrimeiraVia() + blocoCliente();
    t = t + Tabela {
        {10, 1, N, "Aparelho.:"}, {10, 11, N, "TELEVISOR"}, {10, 52, N, "Modelo..:"}, {10, 61, N, "TV-42"},
        {11, 1, N, "Marca....:"}, {11, 11, N, "PHILCO"}, {11, 52, N, "Serie...:"}, {11, 61, N, "SR123"},
        {12, 1, N, "Tecnico..:"}, {12, 11, N, "CARLOS"}, {12, 52, N, "N/S.....:"}, {12, 61, N, "NS999"},
        {13, 1, N, "Status...:"}, {13, 11, N, "ABERTO"}, {13, 52, N, "SSN.....:"}, {13, 61, N, "SSN55"},
        {14, 1, N, "Venda....:"}, {14, 11, N, "20/12/2023"}, {14, 52, N, "Colmeia.:"}, {14, 61, N, "15"},
        {15, 1, N, "Emite NF.:"}, {15, 11, N, "LOJA X"}, {15, 52, N, "No NF...:"}, {15, 61, N, "0001234"},
        {16, 1, N, "Defeito..:"}, {16, 11, N, "NAO LIGA"},
        {17, 1, N, "Solucao..:"}, {17, 11, N, "TROCAR FONTE"},
        {18, 1, N, "Obs......:"}, {18, 11, N, "SEM CONTROLE"},
        {19, 1, N, "Orcamento:"},
        {20, 11, kBox, tracos(70)},
        {21, 1, kBox, tracos(80)}, {22, 1, kBox, tracos(80)}, {23, 1, kBox, tracos(80)}, {24, 1, kBox, tracos(80)},
        {25, 1, kBox, tracos(80)},
        {27, 40, kBox, tracos(41)},
        {29, 52, NEGC12, "Assinatura do Cliente"},
        {33, 1, N, kCorte},
        {46, 1, N, "Aparelho.:"}, {46, 11, N, "TELEVISOR"}, {46, 52, N, "Modelo..:"}, {46, 61, N, "TV-42"},
        {47, 1, N, "Marca....:"}, {47, 11, N, "PHILCO"}, {47, 52, N, "Serie...:"}, {47, 61, N, "SR123"},
        {48, 1, N, "Tecnico..:"}, {48, 11, N, "CARLOS"}, {48, 52, N, "SSN.....:"}, {48, 61, N, "SSN55"},
        {49, 1, N, "Defeito..:"}, {49, 11, N, "NAO LIGA"},
        {50, 1, N, "Solucao..:"}, {50, 11, N, "TROCAR FONTE"},
        {51, 1, N, "Obs......:"}, {51, 11, N, "SEM CONTROLE"},
    };
    return t + emissao(27, 28) + cabecalhoSegundaVia(36) + mensagens(58, 59, 61, 62);
}

// ---- layout 4: layout 1 with the budget, the location and the tags

Tabela modelo4()
{
    // Copies layout 1 without the SSN cells of rows 13 and 48 and without the Colmeia label. The
    // value at row 14, column 61 stays and is printed under the Localiza label added below.
    Tabela t;
    for (const Esp& e : modelo1()) {
        const bool ssn = (e.linha == 13 || e.linha == 48) && (e.coluna == 52 || e.coluna == 61);
        const bool colmeia = e.linha == 14 && e.coluna == 52;
        if (!ssn && !colmeia)
            t.push_back(e);
    }
    // The budget 150,00 is right-aligned in 10 characters, and the order number is printed three
    // times on row 31.
    return t + Tabela {
        {13, 52, N, "Valor...:"}, {13, 61, N, "    150,00"}, {14, 52, N, "Localiza:"},
        {31, 3, NEG, "OS"}, {31, 6, NEGC12, "00000123"},
        {31, 36, NEG, "OS"}, {31, 39, NEGC12, "00000123"},
        {31, 68, NEG, "OS"}, {31, 71, NEGC12, "00000123"},
    };
}

// ---- layout 2

Tabela esbocos()
{
    // The two sketches span rows 10 to 15, the left one from column 10 and the right one from
    // column 43. Repeated entries are expected as repeated records.
    return {
        // left sketch
        {10, 15, kBox, tracos(11)}, {10, 14, kBox, "a"}, {10, 26, kBox, "b"},
        {11, 26, kBox, "i"}, {11, 26, kBox, "i"}, {11, 14, kBox, "i"}, {11, 14, kBox, "i"},
        {12, 11, kBox, "---"}, {12, 27, kBox, "-----"},
        {12, 32, kBox, "b"}, {12, 10, kBox, "a"}, {12, 14, kBox, "c"}, {12, 26, kBox, "d"},
        {13, 10, kBox, "i"}, {14, 10, kBox, "i"}, {13, 32, kBox, "i"}, {14, 32, kBox, "i"},
        {15, 10, kBox, "d---c"}, {15, 18, kBox, "d------c"}, {15, 29, kBox, "d--c"},
        {14, 15, kBox, "a-b"}, {15, 15, kBox, "d-c"}, {14, 26, kBox, "a-b"}, {15, 26, kBox, "d-c"},
        // right sketch
        {10, 50, kBox, tracos(11)}, {10, 49, kBox, "a"}, {10, 61, kBox, "b"},
        {11, 61, kBox, "i"}, {11, 61, kBox, "i"}, {11, 49, kBox, "i"}, {11, 49, kBox, "i"},
        {12, 44, kBox, "-----"}, {12, 62, kBox, "---"},
        {12, 65, kBox, "b"}, {12, 49, kBox, "c"}, {12, 61, kBox, "d"}, {12, 43, kBox, "a"},
        {13, 43, kBox, "i"}, {14, 43, kBox, "i"}, {13, 65, kBox, "i"}, {14, 65, kBox, "i"},
        {15, 61, kBox, "d---c"}, {15, 50, kBox, "d------c"}, {15, 43, kBox, "d--c"},
        {14, 47, kBox, "a-b"}, {15, 47, kBox, "d-c"}, {14, 58, kBox, "a-b"}, {15, 58, kBox, "d-c"},
    };
}

// The same block sits at row 17 and at row 50. Its values are the order's fields shown in layout
// 1, such as SSN55 under Placa, SR123 under Chassi and NS999 under Cor. It holds 13 check-list
// flags, so a printout has 26.
Tabela blocoVeiculo(int v)
{
    return {
        {v, 1, N, "Placa ...:"}, {v, 11, N, "SSN55"}, {v, 52, N, "Modelo..:"}, {v, 61, N, "TV-42"},
        {v + 1, 1, N, "Marca....:"}, {v + 1, 11, N, "PHILCO"}, {v + 1, 52, N, "Chassi..:"}, {v + 1, 61, N, "SR123"},
        {v + 2, 1, N, "Combust..:"}, {v + 2, 11, N, "1/2"}, {v + 2, 52, N, "Tipo Com:"}, {v + 2, 61, N, "FLEX"},
        {v + 3, 1, N, "Status...:"}, {v + 3, 11, N, "ABERTO"}, {v + 3, 52, N, "Ano.....:"}, {v + 3, 61, N, "2015"},
        {v + 4, 1, N, "Km.......:"}, {v + 4, 11, N, "45000"}, {v + 4, 52, N, "Cor.....:"}, {v + 4, 61, N, "NS999"},
        {v + 5, 1, N, "Defeitos.:"}, {v + 5, 11, N, "RISCO PORTA"},
        {v + 6, 1, N, "Interior.:"}, {v + 6, 11, N, "BANCO RASGADO"},
        {v + 7, 1, N, "-------------------------------- ACESSORIOS ------------------------------------"},
        {v + 8, 1, N, "Tapetes..:"}, {v + 8, 11, NEG, "Sim"},
        {v + 8, 16, N, "Som CD/DVD.:"}, {v + 8, 28, NEG, "Não"},
        {v + 8, 33, N, "Extintor.:"}, {v + 8, 43, NEG, "Não"},
        {v + 8, 48, N, "Estepe...:"}, {v + 8, 58, NEG, "Não"},
        {v + 8, 63, N, "Alarme...:"}, {v + 8, 73, NEG, "Não"},
        {v + 9, 1, N, "Macaco...:"}, {v + 9, 11, NEG, "Sim"},
        {v + 9, 16, N, "Chave Roda.:"}, {v + 9, 28, NEG, "Sim"},
        {v + 9, 33, N, "Triangulo:"}, {v + 9, 43, NEG, "Não"},
        {v + 9, 48, N, "Mão Força:"}, {v + 9, 58, NEG, "Sim"},
        {v + 9, 63, N, "Lanterna.:"}, {v + 9, 73, NEG, "Não"},
        {v + 10, 1, N, "Arranhado:"}, {v + 10, 11, NEG, "Sim"},
        {v + 10, 16, N, "Amassado...:"}, {v + 10, 28, NEG, "Não"},
        {v + 10, 33, N, "Mossas...:"}, {v + 10, 43, NEG, "Sim"},
    };
}

// Both copies carry the vehicle block; the priced services fill rows 29 to 34 and the cut line is
// at 38.
Tabela modelo2()
{
    return cabecalhoPrimeiraVia() + blocoCliente() + esbocos() + blocoVeiculo(17)
        + Tabela {
            {28, 1, N, tracos(80)},
            {29, 1, N, "Revitalização de Pintura = _____________________________________________________"},
            {30, 1, N, "Reparo Vidro Trincado    = _____________________________________________________"},
            {31, 1, N, "Polimento Vidro          = _____________________________________________________"},
            {32, 1, N, "Reparo em Velocimetro    = _____________________________________________________"},
            {33, 1, N, "Retirar Mossas           = _____________________________________________________"},
            {34, 1, N, "Total R$                 = _____________________________________________________"},
            {36, 40, kBox, tracos(41)},
            {37, 52, NEGC12, "Assinatura do Cliente"},
            {38, 1, N, kCorte},
        }
        + emissao(36, 37) + cabecalhoSegundaVia(40) + blocoVeiculo(50) + mensagens(61, 62, 63, 64);
}

// ---- layout 3

const QString kCustos = QStringLiteral("CÁLCULO DOS CUSTOS DOS SERVIÇOS");
const QString kColunas =
    QStringLiteral("Código  Descrição Produtos/Serviços           Quantd Valor Uni R$ Valor Total R$");

// The page number is padded to 3 digits, as in Pag:001. The order number is a parameter for the
// orders made by CostTableRunsOverPages.
Tabela cabecalho3(int pagina, const QString& numero = QStringLiteral("00000123"))
{
    return Tabela {
        {1, 32, NEG, "OFICINA BOA VISTA"},
        {1, 74, N, QStringLiteral("Pag:%1").arg(pagina, 3, 10, QLatin1Char('0'))},
        {2, 31, N, "BOA VISTA CONSERTOS"},
        {2, 74, N, "1ª Via"},
        {3, 55, N, "Aos Cuidados de: "},
        {4, 1, N, "Data: "},
        {4, 8, NEG, "04/03/2024"},
        {4, 28, NEGIT, "Ordem de Serviço:"},
        {4, 45, NEGC12, numero},
        {5, 1, kBox, tracos(80)},
    } + blocoCliente();
}

// Printed on the first page only: the request text, the service lines on rows 25 to 28 and the
// cost table's titles, whose first item row is 34.
Tabela corpo3()
{
    return {
        {10, 1, N, "Prezados Senhores,"},
        {11, 1, N, "Solicitamos providenciar a execução dos serviços abaixo discriminados, de acordo"},
        {12, 1, N, "com os seguintes regimes:"},
        {13, 2, N, "1)COM PREÇOS UNITÁRIOS (já aprovados ou novos, a justificar)................( )"},
        {14, 2, N, "2)COM PREÇO GLOBAL com preço fixo.....( )  Com preço reajustável............( )"},
        {15, 2, N, "3)EM ADMINISTRAÇÃO(emitindo diários de adm. E apresent. de NF dos materiais)( )"},
        {18, 2, N, "_______________________                                 _______________________"},
        {19, 2, N, "      COORDENADOR                                             DEP. COMPRAS"},
        {21, 1, N, "Prazo de Entrega:___________________ Condições de Pagamento:____________________"},
        {22, 1, kBox, tracos(80)},
        {23, 27, NEG, "DISCRIMINAÇÃO DOS SERVIÇOS"},
        {24, 1, kBox, tracos(80)},
        {25, 1, N, "Trocar a fonte de alimentação"},
        {26, 1, N, "Revisar placa principal"},
        {28, 1, N, "Teste final"},
        {29, 1, kBox, tracos(80)},
        {30, 25, NEG, kCustos},
        {31, 1, kBox, tracos(80)},
        {32, 1, N, kColunas},
        {33, 1, kBox, tracos(80)},
    };
}

// The footer on rows 56 to 66, printed on every page with that page's total.
Tabela rodape3(const QString& total)
{
    Tabela t = {
        {56, 1, kBox, tracos(80)}, {56, 58, kBox, "t"}, {57, 58, kBox, "i"}, {58, 58, kBox, "v"},
        {57, 1, NEG, "Obs.:"}, {57, 60, NEG, "Total R$"}, {57, 71, NEG, total},
        {58, 1, kBox, tracos(80)}, {58, 20, kBox, "t"}, {58, 50, kBox, "t"},
        {59, 1, NEG, "Distribuição"}, {59, 32, NEG, "Vistos"}, {59, 60, NEG, "De Acordo"},
        {60, 1, kBox, tracos(80)}, {60, 35, kBox, "t"}, {60, 65, kBox, "t"},
        {61, 24, N, "Emitente"}, {61, 37, N, "Eng. de Obra"}, {61, 52, N, "Emp. ou For."}, {61, 70, N, "Cliente"},
        {62, 1, N, "Coordenador"}, {62, 20, kBox, "<"}, {62, 21, kBox, tracos(60)},
        {63, 1, N, "Cliente"}, {64, 1, N, "Empr./Forn."},
        {65, 1, N, "Obra"}, {65, 20, kBox, "<"}, {65, 21, kBox, tracos(60)},
        {66, 24, N, "  /  /  "}, {66, 39, N, "  /  /  "}, {66, 54, N, "  /  /  "}, {66, 70, N, "  /  /  "},
    };
    // Vertical marks at columns 20 and 50 on rows 59 to 66, and at 35 and 65 on rows 61 to 66.
    for (int l = 59; l <= 66; ++l)
        t = t + Tabela {{l, 20, kBox, "i"}, {l, 50, kBox, "i"}};
    for (int l = 61; l <= 66; ++l)
        t = t + Tabela {{l, 35, kBox, "i"}, {l, 65, kBox, "i"}};
    return t;
}

Tabela modelo3()
{
    // Items come in the order they were written, with the quantity in 4 digits and values in 10
    // characters: 2 × 1.234,50 + 80,00 = 2.549,00.
    return cabecalho3(1) + corpo3()
        + Tabela {
            {34, 1, N, "00000001"}, {34, 9, N, "FONTE ATX"}, {34, 49, N, "0002"},
            {34, 56, N, "  1.234,50"}, {34, 71, N, "  2.469,00"},
            {35, 1, N, "99999999"}, {35, 9, N, "Mão de Obra"}, {35, 49, N, "0001"},
            {35, 56, N, "     80,00"}, {35, 71, N, "     80,00"},
        }
        + rodape3("  2.549,00");
}

// Every test starts from order 123 with one client, one attachment row and two items.
class Layouts : public ImpressaoTest {
protected:
    void SetUp() override
    {
        ImpressaoTest::SetUp();
        insereCliente();
        insereOrdem();
        insereAnexo();
        insereItem(123, "00000001", "FONTE ATX", 2, 123450);
        insereItem(123, "99999999", QStringLiteral("Mão de Obra"), 1, 8000);
    }
    // Prints order `ordem` in `formulario` and returns whether it printed.
    bool imprime(int formulario, int ordem = 123)
    {
        // The captured records are cleared so each print is compared alone.
        configura(formulario);
        capturados.clear();
        return ImprimeOrdem(ordem, tp);
    }
};

struct CasoLayout {
    int formulario;
    // Builds the table that the layout is expected to print.
    Tabela (*esperado)();
};

TEST_F(Layouts, EveryRecordOfEachLayout)
{
    const CasoLayout casos[] = {{1, modelo1}, {2, modelo2}, {3, modelo3}, {4, modelo4}};
    for (const CasoLayout& c : casos) {
        SCOPED_TRACE(c.formulario);
        ASSERT_TRUE(imprime(c.formulario));
        // registros turns the table into record strings, and mesmosRegistros compares them with
        // what was captured.
        EXPECT_TRUE(mesmosRegistros(registros(c.esperado()), capturados));
    }
    // One preview per print, and no job left open afterwards.
    EXPECT_EQ(previews, 4);
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_FALSE(TTextPrint::JobAberto());
}

// ---- layout 3: the cost table over several pages

struct CasoPaginas {
    int itens;
    std::vector<QString> totais; // footer total of each page
    // Counts per page: page 1 holds 21 item rows, 34 to 54, and later pages 41, 14 to 54.
    std::vector<int> linhas;     // item rows on each page
};

TEST_F(Layouts, CostTableRunsOverPages)
{
    // Each footer shows the running total at 10,00 per item. 21 items still print a second, empty
    // page showing 210,00. 62 items fill two pages, 21 + 41, and a third page repeats 620,00.
    const CasoPaginas casos[] = {
        {21, {"    210,00", "    210,00"}, {21, 0}},
        {22, {"    210,00", "    220,00"}, {21, 1}},
        {62, {"    210,00", "    620,00", "    620,00"}, {21, 41, 0}},
    };
    for (const CasoPaginas& c : casos) {
        SCOPED_TRACE(c.itens);
        // A new order for each case: its items stand in the order they were written.
        const int ordem = 300 + c.itens;
        insereOrdem(ordem);
        for (int i = 1; i <= c.itens; ++i)
            insereItem(ordem, StrZero(i, 8), QStringLiteral("ITEM %1").arg(i), 1, 1000);
        ASSERT_TRUE(imprime(3, ordem));
        const int paginas = int(c.totais.size());
        // The page after the last must have no records.
        ASSERT_EQ(pagina(paginas + 1).size(), 0);
        for (int p = 1; p <= paginas; ++p) {
            SCOPED_TRACE(p);
            const int primeira = p == 1 ? 34 : 14;
            // rows of this page, each with the next item code, from its first row line on
            Tabela linhas;
            // Counts the items printed on earlier pages; the sum covers cases of up to three
            // pages.
            const int antes = p == 1 ? 0 : c.linhas[0] + (p > 2 ? c.linhas[1] : 0);
            for (int i = 0; i < c.linhas[size_t(p - 1)]; ++i) {
                const int n = antes + i + 1;
                linhas = linhas + Tabela {{primeira + i, 1, N, StrZero(n, 8)},
                                          {primeira + i, 9, N, QStringLiteral("ITEM %1").arg(n)},
                                          {primeira + i, 49, N, "0001"},
                                          {primeira + i, 56, N, "     10,00"},
                                          {primeira + i, 71, N, "     10,00"}};
            }
            // Later pages repeat only the cost table's title and column heads, on rows 10 to 13.
            const Tabela titulos = p == 1 ? corpo3()
                                          : Tabela {{10, 25, NEG, kCustos},
                                                    {11, 1, kBox, tracos(80)},
                                                    {12, 1, N, kColunas},
                                                    {13, 1, kBox, tracos(80)}};
            EXPECT_TRUE(mesmosRegistros(registros(cabecalho3(p, StrZero(ordem, 8)) + titulos + linhas + rodape3(c.totais[size_t(p - 1)]), p),
                                        pagina(p)));
        }
    }
}

TEST_F(Layouts, OrderWithoutItemsPrintsNoItemRows)
{
    // With no items, the table is left blank and the total prints as 0,00 in its 10 characters.
    execSql(Conexao(), "DELETE FROM ORDEMDET");
    ASSERT_TRUE(imprime(3));
    EXPECT_TRUE(mesmosRegistros(registros(cabecalho3(1) + corpo3() + rodape3("      0,00")), capturados));
}

// ---- the client block when the order's client is not there

TEST_F(Layouts, MissingClientPrintsEmptyClientFields)
{
    // Another client exists; none of its data may show.
    insereOrdem(124, 999);
    // Order 124 names a client that is not there, and order 125 has a null client.
    insereOrdem(125, QVariant());
    for (const int ordem : {124, 125}) {
        SCOPED_TRACE(ordem);
        ASSERT_TRUE(imprime(1, ordem));
        const QString tudo = capturados.join('\n');
        EXPECT_FALSE(tudo.contains("JOSÉ DA SILVA"));
        EXPECT_FALSE(tudo.contains("AV BRASIL"));
        QStringList cliente;
        for (const QString& r : capturados) {
            // Records are read by position: the row at 4 to 6, the column at 7 to 9 and the text
            // from 14 on.
            const int linha = r.mid(4, 3).toInt();
            // Rows 6 to 8 are the first copy's client rows, and rows 43 and 44 are the second
            // copy's (b = 36).
            if ((linha >= 6 && linha <= 8) || linha == 43 || linha == 44)
                cliente << r.mid(7, 3) + QLatin1Char(' ') + r.mid(14);
        }
        cliente.sort();
        // Only the 11 labels remain: 7 on the first copy's three rows and 4 on the second copy's
        // two.
        EXPECT_EQ(cliente, (QStringList {"001 CPF......:", "001 Cliente..:", "001 Cliente..:", "001 Endereço.:",
                                         "001 Endereço.:", "034 CEP..:", "052 Bairro..:", "052 Bairro..:",
                                         "052 Cidade..:", "052 Telefone:", "052 Telefone:"}));
    }
}

// ---- values turned into text

TEST_F(Layouts, ValuesAsPrinted)
{
    const QString longo = QString(200, QLatin1Char('P'));
    // Order 123 becomes order 7, with null optional fields and a zero budget; its defect is 200
    // characters long.
    execSql(Conexao(),
            "UPDATE ORDEM SET ORDEM = 7, NNFISCAL = NULL, DATAVENDA = NULL, COLMEIA = NULL, PROBLEMA = :P, "
            "VALOR_ORCA = 0 WHERE ORDEM = 123",
            {{"P", longo}});
    execSql(Conexao(), "INSERT INTO ORDEM (ORDEM, CLIENTE, VALOR_ORCA) VALUES (123456789, 7, -5)");
    execSql(Conexao(), "INSERT INTO ORDEM (ORDEM, CLIENTE) VALUES (42, 7)");
    // Returns the texts printed at one row and column, as often as they appear.
    auto em = [this](int linha, int coluna) {
        QStringList out;
        for (const QString& r : capturados) {
            if (r.mid(4, 3).toInt() == linha && r.mid(7, 3).toInt() == coluna)
                out << r.mid(14);
        }
        return out;
    };

    ASSERT_TRUE(imprime(1, 7));
    // 7 is padded to 8 digits in both copies; row 41, column 46 is the second copy's number.
    EXPECT_EQ(em(4, 41), QStringList {"00000007"});
    EXPECT_EQ(em(41, 46), QStringList {"00000007"});
    // A null invoice number prints as 7 zeros.
    EXPECT_EQ(em(15, 61), QStringList {"0000000"});
    EXPECT_TRUE(em(14, 11).isEmpty()); // null sale date
    EXPECT_TRUE(em(14, 61).isEmpty()); // null storage position
    // The long defect prints whole, not cut, in both copies.
    EXPECT_EQ(em(16, 11), QStringList {longo});
    EXPECT_EQ(em(49, 11), QStringList {longo});

    ASSERT_TRUE(imprime(1, 123456789));
    // A number longer than 8 digits prints in full.
    EXPECT_EQ(em(4, 41), QStringList {"123456789"});

    // layout 4: no budget value for zero, negative or null
    for (const int ordem : {7, 123456789, 42}) {
        SCOPED_TRACE(ordem);
        ASSERT_TRUE(imprime(4, ordem));
        EXPECT_EQ(em(13, 52), QStringList {"Valor...:"});
        EXPECT_TRUE(em(13, 61).isEmpty());
    }
    // Order 42's tags are padded to 8 digits like the headers.
    EXPECT_EQ(em(31, 6), QStringList {"00000042"});
    EXPECT_EQ(em(31, 39), QStringList {"00000042"});
    EXPECT_EQ(em(31, 71), QStringList {"00000042"});

    // layout 2 without a check-list row: every flag "Não", no texts
    ASSERT_TRUE(imprime(2, 42));
    // 13 flags per copy, all Não; rows 22 and 21 at column 11 are the defects and km cells of the
    // block starting at row 17.
    EXPECT_EQ(capturados.filter(QRegularExpression("T(Sim|Não)$")).size(), 26);
    EXPECT_EQ(capturados.filter("TNão").size(), 26);
    EXPECT_TRUE(em(22, 11).isEmpty());
    EXPECT_TRUE(em(21, 11).isEmpty()); // null KM
}

// ---- dispatch

TEST_F(Layouts, LayoutOutsideOneToFourPrintsNothing)
{
    for (const int formulario : {0, 5}) {
        SCOPED_TRACE(formulario);
        EXPECT_FALSE(imprime(formulario));
    }
    // A null layout is refused the same way: no preview, no job, no message and no error.
    execSql(Conexao(), "UPDATE CONFIGURACAO SET FORMULARIO = NULL");
    EXPECT_FALSE(ImprimeOrdem(123, tp));
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(TTextPrint::JobAberto());
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(Layouts, UnknownOrderPrintsNothing)
{
    // An unknown order prints nothing and opens no job.
    EXPECT_FALSE(imprime(1, 999));
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(TTextPrint::JobAberto());
}

TEST_F(Layouts, PrinterModelFromTheConfiguration)
{
    // The model is taken only for an exact, case-sensitive name; a lower-case name, an unknown
    // name or an empty one keeps the model set before.
    const struct {
        const char* nome;
        TModelo antes;
        TModelo depois;
    } casos[] = {
        {"Epson", TModelo::HP, TModelo::Epson},
        {"HP", TModelo::Epson, TModelo::HP},
        {"Grafico", TModelo::Epson, TModelo::Grafico},
        {"Personalizado", TModelo::Epson, TModelo::Personalizado},
        {"Rima", TModelo::Epson, TModelo::Rima},
        {"epson", TModelo::HP, TModelo::HP},
        {"", TModelo::Rima, TModelo::Rima},
        {"EPSON LX-300", TModelo::Personalizado, TModelo::Personalizado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        tp.Impressora = c.antes;
        configura(1, QString::fromUtf8(c.nome));
        ASSERT_TRUE(ImprimeOrdem(123, tp));
        EXPECT_EQ(tp.Impressora, c.depois);
    }
    // A layout outside 1-4 still takes the model.
    tp.Impressora = TModelo::Epson;
    configura(9, "Rima");
    EXPECT_FALSE(ImprimeOrdem(123, tp));
    EXPECT_EQ(tp.Impressora, TModelo::Rima);
}

TEST_F(Layouts, ConfigurationIsReadAtEveryPrint)
{
    // Layout 1 prints the company name in both copies; layout 3 prints it once per page, so the
    // second count is 1.
    ASSERT_TRUE(imprime(1));
    EXPECT_EQ(capturados.filter("TOFICINA BOA VISTA").size(), 2);
    execSql(Conexao(), "UPDATE CONFIGURACAO SET NOMEMP = 'OFICINA NOVA', FORMULARIO = 3");
    capturados.clear();
    ASSERT_TRUE(ImprimeOrdem(123, tp));
    EXPECT_EQ(capturados.filter("TOFICINA NOVA").size(), 1); // layout 3: one heading
    EXPECT_TRUE(capturados.filter("TOFICINA BOA VISTA").isEmpty());
}

TEST_F(Layouts, AnotherOpenJobIsLeftAlone)
{
    // A second job is opened first, with its own error handler silenced.
    TTextPrint outro;
    outro.OnErro = [](TTextPrint*, const QString&) {};
    ASSERT_TRUE(outro.Abrir());
    outro.ImpF(1, 1, "outro");
    configura(1);
    ImprimeOrdem(123, tp);
    // The error is reported through tp's handler, while the other job's one record stays and the
    // job is still open.
    EXPECT_EQ(erros, QStringList {"Erro #01 - (ABRIR) Relatório já foi aberto..."});
    EXPECT_EQ(TTextPrint::Registros().records(), QStringList {"0001001001016Toutro"});
    EXPECT_TRUE(TTextPrint::JobAberto());
    // Aborting closes the other job so later tests do not find it open.
    outro.Abortar();
}

TEST(ConfiguraTextPrint, OrderFormSettings)
{
    TTextPrint tp;
    // Starts from a different model and read button, so the checks show ConfiguraTextPrintOrdem
    // overwrites them.
    tp.Impressora = TModelo::HP;
    tp.OpcoesPreview.BotaoLer = TStatBut::Invisivel;
    ConfiguraTextPrintOrdem(tp);
    EXPECT_EQ(tp.Impressora, TModelo::Epson);
    EXPECT_EQ(tp.PortaComunicacao, "LPT1");
    EXPECT_FALSE(tp.UsaGerenciadorImpr);
    EXPECT_TRUE(tp.TestarPorta);
    EXPECT_EQ(tp.Acentuacao, TAcento::SemAcento);
    EXPECT_EQ(tp.TitulodoRelatorio, QStringLiteral("Ordem de Serviço"));
    EXPECT_EQ(tp.CaptionSetup, QStringLiteral("Ordem Serviço Setup"));
    EXPECT_TRUE(tp.OpcoesPreview.Preview);
    EXPECT_EQ(tp.OpcoesPreview.CaptionPreview, QStringLiteral("Visualizador Relatórios"));
    EXPECT_EQ(tp.OpcoesPreview.PreviewZoom, -1);
    EXPECT_EQ(tp.OpcoesPreview.BotaoLer, TStatBut::Ativo);
    EXPECT_EQ(tp.ImpressoraPersonalizada.NomeImpressora, QStringLiteral("Modelo Personalizado - (Epson)"));
    EXPECT_EQ(tp.ImpressoraPersonalizada.TamanhoPagina(), QStringLiteral("27 67 66"));
}

} // namespace
