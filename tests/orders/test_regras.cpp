#include "consultaordem.h"
#include "ordemteste.h"
#include "regrasordem.h"

#include <future>

TEST(RegrasOrdem, WarrantyWindowIsNinetyDaysInclusive)
{
    const QDate hoje(2026, 3, 10);
    const struct {
        QDate solucao;
        bool garantia;
    } casos[] = {
        {hoje, true},
        {hoje.addDays(-89), true},
        {hoje.addDays(-90), true},
        {hoje.addDays(-91), false},
        {hoje.addDays(-400), false},
        {QDate(), false},          // never solved: very old
        {hoje.addDays(5), true},   // a solution date ahead of today
    };
    for (const auto& c : casos)
        EXPECT_EQ(RetornoEmGarantia(c.solucao, hoje), c.garantia) << c.solucao.toString(Qt::ISODate).toStdString();
}

TEST(RegrasOrdem, TextsAreCutToTheirColumn)
{
    EXPECT_EQ(CortaTexto("MAQUINA DE LAVAR ROUPAS AUTOMATICA", 25), "MAQUINA DE LAVAR ROUPAS A");
    EXPECT_EQ(CortaTexto("TV", 25), "TV");
    EXPECT_EQ(CortaTexto("ÁÉÍÓÚ", 3), "ÁÉÍ"); // characters, not bytes
    // an emoji is one character of the column, never split in two
    EXPECT_EQ(CortaTexto("TV 😀 SALA", 4), "TV 😀");
    EXPECT_EQ(CortaTexto("TV 😀 SALA", 5), "TV 😀 ");
    EXPECT_EQ(CortaTexto("😀😀😀", 2), "😀😀");
}

TEST(ConsultaOrdemSql, EachSearchKindIsOneParameter)
{
    const QString colunas = "Select Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Ordem.CodAdcional, "
                            "Ordem.Serie, Cliente.ENDERECOCLI, Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo ";
    const struct {
        int tipo;
        int escolha;
        const char* coluna;
    } casos[] = {
        {1, 0, "ORDEM.ORDEM"}, {1, 1, "Cliente.NomeCli"}, {1, 2, "ORDEM.SSN"},   {1, 3, "ORDEM.MODELO"},
        {1, 4, "Ordem.CodAdcional"}, {2, 2, "ORDEM.SSN"},  {2, 4, "Ordem.Serie"},
    };
    for (const auto& c : casos) {
        ConsultaOrdem q(c.tipo);
        const ComandoSql cmd = q.busca(c.escolha, "O'BRIEN; DROP", LeituraBusca::Servidor);
        EXPECT_EQ(cmd.sql, colunas + "from ORDEM,Cliente Where UPPER(" + c.coluna
                               + ") STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) and Ordem.Cliente = Cliente.Cliente "
                                 "order by " + (c.escolha == 1 ? "Cliente.Cliente" : "Ordem.Cliente"))
            << c.tipo << "/" << c.escolha;
        EXPECT_EQ(cmd.params, (QVariantMap{{"PCON", "O'BRIEN; DROP"}}));
        // a typed wildcard keeps the LIKE of a prefix, after a seek of the
        // beginning before it
        const ComandoSql curinga = q.busca(c.escolha, "A_B", LeituraBusca::Servidor);
        EXPECT_TRUE(curinga.sql.contains(QString("Where UPPER(%1) STARTING WITH UPPER(LEFT(CAST(:PCON AS VARCHAR(8191)), 1)) "
                                                 "and UPPER(%1) LIKE UPPER(CAST(:PCON AS VARCHAR(8191))) and ")
                                             .arg(c.coluna)))
            << curinga.sql.toStdString();
        EXPECT_EQ(curinga.params, (QVariantMap{{"PCON", "A_B%"}}));
    }
    EXPECT_THROW(ConsultaOrdem().busca(5, "X", LeituraBusca::Ordena), DbError);
}

TEST(ConsultaOrdemSql, OneRuleChoosesHowTheRowsAreRead)
{
    using L = LeituraBusca;
    const int muitos = RegraLeitura::LimiteSonda;
    const struct {
        bool mesmaColuna, buscavel, mesmaTabela;
        int achados, noInicio;
        L esperada;
    } casos[] = {
        {false, false, true, -1, -1, L::Servidor}, // "%ZU": nothing to seek
        {true, true, false, -1, -1, L::Navega},    // sorted by the searched column
        {false, true, true, 0, -1, L::Ordena},
        {false, true, false, muitos - 1, -1, L::Ordena},
        {false, true, true, muitos, 4, L::Percorre}, // one in fifty of the first 200 rows
        {false, true, true, muitos, 3, L::Filtra},
        {false, true, false, muitos, 3, L::Percorre}, // 3 in the first 300: a screen within ~5000 rows
        {false, true, false, muitos, 300, L::Percorre},
        {false, true, false, muitos, 2, L::Ordena}, // no index of one table to filter the walk
        {false, true, true, muitos, -1, L::Filtra},
    };
    for (const auto& c : casos)
        EXPECT_EQ(RegraLeitura::escolhe(c.mesmaColuna, c.buscavel, c.mesmaTabela, c.achados, c.noInicio), c.esperada)
            << c.achados << " " << c.noInicio;

    ConsultaOrdem q(1);
    // the counts of the default order (the client code)
    EXPECT_EQ(q.sonda(2, "AB").sql, "Select count(*) from (Select FIRST 200 ORDEM.ORDEM from ORDEM Where "
                                    "UPPER(ORDEM.SSN) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) "
                                    "PLAN (ORDEM ORDER IX_ORDEM_SSN_UP) order by UPPER(ORDEM.SSN))");
    EXPECT_EQ(q.sonda(2, "AB").params, (QVariantMap{{"PCON", "AB"}}));
    EXPECT_EQ(q.sondaInicio(2, "AB").sql,
              "Select count(*) from (Select FIRST 200 ORDEM.SSN as V from ORDEM PLAN (ORDEM ORDER IX_ORDEM_CLIENTE) "
              "order by Ordem.Cliente) where UPPER(V) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191)))");
    const QString antes = "from ORDEM,Cliente Where UPPER(ORDEM.SSN) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) and "
                          "Ordem.Cliente = Cliente.Cliente ";
    EXPECT_TRUE(q.busca(2, "AB", L::Ordena).sql.endsWith(
        antes + "PLAN SORT (JOIN (ORDEM INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE))) order by Ordem.Cliente"));
    EXPECT_TRUE(q.busca(2, "AB", L::Filtra).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE)) "
                "order by Ordem.Cliente"));
    EXPECT_TRUE(q.busca(2, "AB", L::Percorre).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE, CLIENTE INDEX (PK_CLIENTE)) order by Ordem.Cliente"));
    // the client name in the client code's order: the clients' own key
    EXPECT_TRUE(q.busca(1, "AB", L::Filtra).sql.endsWith(
        "PLAN JOIN (CLIENTE ORDER PK_CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), ORDEM INDEX (IX_ORDEM_CLIENTE)) "
        "order by Cliente.Cliente"));
    // sorted by the searched column: its index, in order
    ASSERT_TRUE(q.ordenaPor("SSN"));
    EXPECT_TRUE(q.mesmaColuna(2));
    EXPECT_TRUE(q.busca(2, "AB", L::Navega).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_SSN_UP, CLIENTE INDEX (PK_CLIENTE)) order by UPPER(ORDEM.SSN)"));
    ASSERT_TRUE(q.ordenaPor("NOMECLI"));
    EXPECT_TRUE(q.mesmaColuna(1));
    EXPECT_FALSE(q.mesmaTabela(2));
    // walking another table's order cannot use the searched index: the
    // matches are sorted
    EXPECT_TRUE(q.busca(2, "AB", L::Filtra).sql.endsWith(
        antes + "PLAN SORT (JOIN (ORDEM INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE))) order by Cliente.NomeCli"));
    // the orders carrying their client's name: that order is of the orders'
    // own index, which the searched index filters
    q.setNomeNaOrdem(true);
    EXPECT_TRUE(q.mesmaTabela(2));
    EXPECT_TRUE(q.busca(2, "AB", L::Filtra).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_NOMECLI INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE)) "
                "order by Ordem.NomeCli_Busca"));
    // the number is sorted as a number: its text index does not give that order
    ASSERT_TRUE(q.ordenaPor("ORDEM"));
    EXPECT_FALSE(q.mesmaColuna(0));
    // a client's name in the number's order is sought on the orders' copy
    EXPECT_TRUE(q.mesmaTabela(1));
    EXPECT_TRUE(q.busca(1, "AB", L::Filtra).sql.contains(
        "Where UPPER(Ordem.NomeCli_Busca) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) and "));
    EXPECT_TRUE(q.busca(1, "AB", L::Filtra).sql.endsWith(
        "PLAN JOIN (ORDEM ORDER PK_ORDEM INDEX (IX_ORDEM_NOMECLI_UP), CLIENTE INDEX (PK_CLIENTE)) order by Ordem.Ordem"));
}

TEST(ConsultaOrdemSql, SortOnlyByTheGridsColumns)
{
    ConsultaOrdem q(1);
    EXPECT_TRUE(q.ordenaPor("nomecli"));
    EXPECT_TRUE(q.todas().sql.endsWith("Ordem.Cliente = Cliente.Cliente order by Cliente.NomeCli"));
    EXPECT_TRUE(q.todas(true).sql.endsWith("Ordem.Cliente = Cliente.Cliente PLAN JOIN (CLIENTE ORDER IX_CLIENTE_NOMECLI, "
                                           "ORDEM INDEX (IX_ORDEM_CLIENTE)) order by Cliente.NomeCli"));
    EXPECT_TRUE(q.busca(3, "X", LeituraBusca::Servidor).sql.endsWith("order by Cliente.NomeCli"));
    for (const char* ruim : {"SERIE", "NOMECLI; DELETE FROM ORDEM", "1", "ENDERECOCLI"})
        EXPECT_FALSE(q.ordenaPor(ruim)) << ruim;
    EXPECT_EQ(q.ordenacao(), "NOMECLI");
    ConsultaOrdem veiculos(2);
    EXPECT_TRUE(veiculos.ordenaPor("SERIE"));
    EXPECT_FALSE(veiculos.ordenaPor("CODADCIONAL"));
    EXPECT_EQ(veiculos.rotuloEscolha2(), "Placa");
    EXPECT_EQ(veiculos.rotuloEscolha4(), "Chassi");
}

TEST_F(OrdemTeste, KeyedMovesBetweenOrders)
{
    EXPECT_EQ(UltimaOrdem(Conexao()), 0);
    EXPECT_EQ(OrdemSeguinte(Conexao(), 0), 0);
    for (int n : {3, 7, 12})
        ordem(n);
    EXPECT_EQ(PrimeiraOrdem(Conexao()), 3);
    EXPECT_EQ(UltimaOrdem(Conexao()), 12);
    EXPECT_EQ(OrdemAnterior(Conexao(), 12), 7);
    EXPECT_EQ(OrdemAnterior(Conexao(), 3), 0);
    EXPECT_EQ(OrdemSeguinte(Conexao(), 7), 12);
    EXPECT_EQ(OrdemSeguinte(Conexao(), 12), 0);
}

TEST_F(OrdemTeste, SerialLooksAtTheLatestSolution)
{
    ordem(1, "SN1", QDate(2026, 2, 20));
    ordem(2, "SN1", QDate(2025, 1, 1));
    ordem(3, "SN1");                      // still open
    ordem(4, "SN2");
    const auto a = UltimaOrdemDaSerie(Conexao(), "SN1", 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ordem, 1);
    EXPECT_EQ(a->solucao, QDate(2026, 2, 20));
    EXPECT_EQ(UltimaOrdemDaSerie(Conexao(), "SN1", 1)->ordem, 2);
    EXPECT_FALSE(UltimaOrdemDaSerie(Conexao(), "SN2", 0)->solucao.isValid());
    EXPECT_FALSE(UltimaOrdemDaSerie(Conexao(), "sn1", 0)); // the serial as stored
}

TEST_F(OrdemTeste, TwoWorkstationsNeverShareANumber)
{
    // two connections, as two workstations reserving at the same time
    Connection outra;
    outra.open(caminho);
    auto reserva = [](Connection* c) {
        QList<int> n;
        for (int i = 0; i < 20; ++i)
            n << ReservaNumeroOrdem(*c);
        return n;
    };
    auto a = std::async(std::launch::async, reserva, &Conexao());
    auto b = std::async(std::launch::async, reserva, &outra);
    QList<int> todos = a.get() + b.get();
    std::sort(todos.begin(), todos.end());
    EXPECT_EQ(std::adjacent_find(todos.begin(), todos.end()), todos.end());
    EXPECT_EQ(todos.size(), 40);
}

TEST_F(OrdemTeste, ReservationSkipsPastOrdersAlreadyStored)
{
    EXPECT_EQ(ReservaNumeroOrdem(Conexao()), 101);
    ordem(500); // brought in with the generator left behind
    EXPECT_EQ(ReservaNumeroOrdem(Conexao()), 501);
    EXPECT_EQ(ReservaNumeroOrdem(Conexao()), 502);
}
