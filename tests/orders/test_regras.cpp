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
        const ComandoSql cmd = q.busca(c.escolha, "O'BRIEN; DROP");
        // the client name walks the clients in code order (the same order as
        // the orders' client code) through a fixed plan
        const QString ordem = c.escolha == 1 ? "PLAN JOIN (CLIENTE ORDER PK_CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), "
                                               "ORDEM INDEX (IX_ORDEM_CLIENTE)) order by Cliente.Cliente"
                                             : "order by Cliente";
        EXPECT_EQ(cmd.sql, colunas + "from ORDEM,Cliente Where UPPER(" + c.coluna
                               + ") STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) and Ordem.Cliente = Cliente.Cliente " + ordem)
            << c.tipo << "/" << c.escolha;
        EXPECT_EQ(cmd.params, (QVariantMap{{"PCON", "O'BRIEN; DROP"}}));
        // a typed wildcard keeps the LIKE of a prefix
        const ComandoSql curinga = q.busca(c.escolha, "A_B");
        EXPECT_EQ(curinga.sql, colunas + "from ORDEM,Cliente Where UPPER(" + c.coluna
                                   + ") LIKE UPPER(CAST(:PCON AS VARCHAR(8191))) and Ordem.Cliente = Cliente.Cliente order by Cliente");
        EXPECT_EQ(curinga.params, (QVariantMap{{"PCON", "A_B%"}}));
    }
    EXPECT_THROW(ConsultaOrdem().busca(5, "X"), DbError);
}

TEST(ConsultaOrdemSql, TheCountedMatchesChooseThePlan)
{
    ConsultaOrdem q(1);
    EXPECT_EQ(q.sonda(2, "AB").sql, "Select count(*) from (Select FIRST 500 ORDEM.ORDEM from ORDEM Where "
                                    "UPPER(ORDEM.SSN) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) order by UPPER(ORDEM.SSN))");
    EXPECT_EQ(q.sonda(2, "AB").params, (QVariantMap{{"PCON", "AB"}}));
    const QString antes = "from ORDEM,Cliente Where UPPER(ORDEM.SSN) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) and "
                          "Ordem.Cliente = Cliente.Cliente ";
    EXPECT_TRUE(q.busca(2, "AB", 499).sql.endsWith(
        antes + "PLAN SORT (JOIN (ORDEM INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE))) order by Cliente"));
    EXPECT_TRUE(q.busca(2, "AB", 500).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE)) "
                "order by Cliente"));
    EXPECT_TRUE(q.busca(2, "AB").sql.endsWith(antes + "order by Cliente"));
    // many matches, a screen of them among the first orders of the sort
    // order: those are read without the searched index
    EXPECT_EQ(q.sondaInicio(2, "AB").sql, "Select count(*) from (Select FIRST 1000 ORDEM.SSN as V from ORDEM "
                                          "order by Cliente) where UPPER(V) STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191)))");
    EXPECT_TRUE(q.busca(2, "AB", 500, 50).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE, CLIENTE INDEX (PK_CLIENTE)) order by Cliente"));
    EXPECT_TRUE(q.busca(2, "AB", 500, 49).sql.endsWith(
        antes + "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE INDEX (IX_ORDEM_SSN_UP), CLIENTE INDEX (PK_CLIENTE)) "
                "order by Cliente"));
    EXPECT_TRUE(q.sondaInicio(1, "AB").sql.isEmpty());
    // nothing to count: the client name (its own plan), a typed wildcard
    EXPECT_TRUE(q.sonda(1, "AB").sql.isEmpty());
    EXPECT_TRUE(q.sonda(2, "A%").sql.isEmpty());
    EXPECT_FALSE(q.busca(2, "A%", 10).sql.contains("PLAN"));
    // sorted by a client column, the server chooses
    ASSERT_TRUE(q.ordenaPor("NOMECLI"));
    EXPECT_TRUE(q.sonda(2, "AB").sql.isEmpty());
    ASSERT_TRUE(q.ordenaPor("MODELO"));
    EXPECT_TRUE(q.busca(0, "1", 500).sql.endsWith(
        "PLAN JOIN (ORDEM ORDER IX_ORDEM_MODELO INDEX (IX_ORDEM_ORDEM_UP), CLIENTE INDEX (PK_CLIENTE)) order by MODELO"));
}

TEST(ConsultaOrdemSql, SortOnlyByTheGridsColumns)
{
    ConsultaOrdem q(1);
    EXPECT_TRUE(q.ordenaPor("nomecli"));
    EXPECT_TRUE(q.todas().sql.endsWith("Ordem.Cliente = Cliente.Cliente order by NOMECLI"));
    EXPECT_TRUE(q.busca(3, "X").sql.endsWith("order by NOMECLI"));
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
