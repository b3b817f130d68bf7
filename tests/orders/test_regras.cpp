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

TEST(ConsultaOrdemSql, OneRuleChoosesHowTheRowsAreRead)
{
    using L = LeituraBusca;
    const int muitos = RegraLeitura::LimiteSonda;
    const struct {
        bool mesmaColuna, buscavel, mesmaTabela;
        int achados, noInicio;
        L esperada;
        int amostra = -1; // a pattern's matches among the first rows of its beginning
    } casos[] = {
        {false, false, true, -1, -1, L::Servidor}, // "%ZU": nothing to seek
        {true, true, false, -1, -1, L::Navega},    // sorted by the searched column
        {true, true, true, -1, -1, L::Navega, 2},   // a pattern with 2 matches among them, in its column's order
        {true, true, true, -1, -1, L::Ordena, 1},   // "MAR%ZU" that few match: sought and sorted
        {false, true, true, muitos, 0, L::Ordena, 0},
        {false, true, true, muitos, 0, L::Filtra, 2},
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
        EXPECT_EQ(RegraLeitura::escolhe(c.mesmaColuna, c.buscavel, c.mesmaTabela, c.achados, c.noInicio, c.amostra),
                  c.esperada)
            << c.achados << " " << c.noInicio << " " << c.amostra;
}

namespace {
// Orders 10 to 14 whose second serials, models and clients' names make
// every way of the search find a few of them: clients 6 ANTONIO, 7 ABEL and
// 8 ZE besides the fixture's 1 CLIENTE UM and 5 MARIA SILVA.
struct BuscaOrdens : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (6, 'ANTONIO')");
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (7, 'ABEL')");
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (8, 'ZE')");
        const struct {
            int ordem, cliente;
            const char* ssn;
        } ordens[] = {{10, 6, "AB-3"}, {11, 5, "ab-1"}, {12, 1, "AB-2"}, {13, 7, "AC-1"}, {14, 8, "ZAB"}};
        for (const auto& o : ordens)
            sql("insert into ORDEM (ORDEM, CLIENTE, SSN, PROBLEMA) values (:N, :C, :S, 'X')",
                {{"N", o.ordem}, {"C", o.cliente}, {"S", o.ssn}});
    }
    // The order numbers a statement gives, in its order, and the plan the
    // server read them by.
    static QStringList numeros(const ComandoSql& c, QString* plano = nullptr)
    {
        Query q(Conexao(), c.sql);
        for (auto it = c.params.begin(); it != c.params.end(); ++it)
            q.bind(it.key(), it.value());
        q.setCapturePlan(true);
        q.exec();
        if (plano)
            *plano = q.plan();
        QStringList l;
        for (int i = 0; i < q.rowCount(); ++i)
            l << q.row(i).value(0).toString();
        return l;
    }
};
} // namespace

// Each way reads through the indexes it is meant to, and all of them find the
// same orders in the sort order.
TEST_F(BuscaOrdens, EachWayReadsThroughItsIndexesAndFindsTheSameOrders)
{
    using L = LeituraBusca;
    const QString ssn = "IX_ORDEM_SSN_UP";
    const struct {
        const char* campo; // "" the order the form opens with (the client code)
        bool nomeNaOrdem;
        int escolha;
        const char* texto;
        L leitura;
        QString plano;
        QStringList ordens;
    } casos[] = {
        // by client code: 1 (12), 5 (11), 6 (10)
        {"", false, 2, "AB", L::Ordena, "PLAN SORT (JOIN (ORDEM INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE)))",
         {"12", "11", "10"}},
        {"", false, 2, "AB", L::Filtra,
         "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE))", {"12", "11", "10"}},
        {"", false, 2, "AB", L::Percorre, "PLAN JOIN (ORDEM ORDER IX_ORDEM_CLIENTE, CLIENTE INDEX (PK_CLIENTE))",
         {"12", "11", "10"}},
        // a wildcard after the beginning: ab-1 and AC-1, clients 5 and 7
        {"", false, 2, "A%1", L::Ordena, "PLAN SORT (JOIN (ORDEM INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE)))",
         {"11", "13"}},
        // the client's name in the clients' own order: their key
        {"", false, 1, "A", L::Filtra,
         "PLAN JOIN (CLIENTE ORDER PK_CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), ORDEM INDEX (IX_ORDEM_CLIENTE))",
         {"10", "13"}},
        // sorted by the searched column: its upper-case index in order, or
        // the few matches sorted by the upper-case value
        {"SSN", false, 2, "AB", L::Navega, "PLAN JOIN (ORDEM ORDER " + ssn + ", CLIENTE INDEX (PK_CLIENTE))",
         {"11", "12", "10"}},
        {"SSN", false, 2, "AB", L::Ordena, "PLAN SORT (JOIN (ORDEM INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE)))",
         {"11", "12", "10"}},
        // by the client's name (ANTONIO, CLIENTE UM, MARIA SILVA) from the
        // client table: no order index to filter, the matches are sorted
        {"NOMECLI", false, 2, "AB", L::Filtra,
         "PLAN SORT (JOIN (ORDEM INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE)))", {"10", "12", "11"}},
        // and from its copy on the order, whose index the searched one filters
        {"NOMECLI", true, 2, "AB", L::Filtra,
         "PLAN JOIN (ORDEM ORDER IX_ORDEM_NOMECLI_ORDEM INDEX (" + ssn + "), CLIENTE INDEX (PK_CLIENTE))",
         {"10", "12", "11"}},
        // the name sought on the orders' copy in the number's order
        {"ORDEM", true, 1, "A", L::Filtra,
         "PLAN JOIN (ORDEM ORDER PK_ORDEM INDEX (IX_ORDEM_NOMECLI_UP), CLIENTE INDEX (PK_CLIENTE))", {"10", "13"}},
        // a pattern after the name's beginning is sought among the clients
        {"ORDEM", true, 1, "A%O", L::Ordena,
         "PLAN SORT (JOIN (CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), ORDEM INDEX (IX_ORDEM_CLIENTE)))", {"10"}},
        // (many are read on the orders' copy, as a plain beginning)
        {"ORDEM", true, 1, "A%O", L::Filtra,
         "PLAN JOIN (ORDEM ORDER PK_ORDEM INDEX (IX_ORDEM_NOMECLI_UP), CLIENTE INDEX (PK_CLIENTE))", {"10"}},
        {"NOMECLI", true, 1, "A%", L::Navega, "PLAN JOIN (ORDEM ORDER IX_ORDEM_NOMECLI_UP, CLIENTE INDEX (PK_CLIENTE))",
         {"13", "10"}},
        {"NOMECLI", true, 1, "A%", L::Ordena,
         "PLAN SORT (JOIN (CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), ORDEM INDEX (IX_ORDEM_CLIENTE)))", {"13", "10"}},
        {"ORDEM", false, 0, "1", L::Percorre, "PLAN JOIN (ORDEM ORDER PK_ORDEM, CLIENTE INDEX (PK_CLIENTE))",
         {"10", "11", "12", "13", "14"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 %2 %3 %4 %5").arg(c.campo).arg(c.nomeNaOrdem).arg(c.escolha).arg(c.texto).arg(int(c.leitura))
                         .toStdString());
        ConsultaOrdem q(1);
        q.leIndices(Conexao()); // as the form: a fresh database has every index
        q.setNomeNaOrdem(c.nomeNaOrdem);
        if (*c.campo) {
            ASSERT_TRUE(q.ordenaPor(c.campo));
        }
        QString plano;
        EXPECT_EQ(numeros(q.busca(c.escolha, c.texto, c.leitura), &plano).join(' ').toStdString(),
                  c.ordens.join(' ').toStdString());
        EXPECT_EQ(plano.toStdString(), c.plano.toStdString());
        // the server's own plan finds them too
        EXPECT_EQ(numeros(q.busca(c.escolha, c.texto, L::Servidor)).size(), c.ordens.size());
    }
}

// The counts read the searched index in its order (stopping at the limit),
// the sort order's index, and the first rows of a pattern's beginning as
// they are stored, and count what was worked out by hand.
TEST_F(BuscaOrdens, TheCountsReadTheirIndexesAndCountTheMatches)
{
    const struct {
        const char* campo;
        int escolha;
        const char* texto;
        int achados, noInicio, amostra;
        const char* plano;
        const char* planoInicio;
        const char* planoAmostra;
        bool nomeNaOrdem = false;
    } casos[] = {
        {"", 2, "AB", 3, 3, 3, "PLAN (ORDEM ORDER IX_ORDEM_SSN_UP)", "PLAN (ORDEM ORDER IX_ORDEM_CLIENTE)",
         "PLAN (ORDEM INDEX (IX_ORDEM_SSN_UP))"},
        // a pattern: its beginning counted (AB-3, ab-1, AB-2, AC-1), and its
        // matches among the beginning's rows (ab-1, AC-1)
        {"", 2, "A%1", 4, 2, 2, "PLAN (ORDEM ORDER IX_ORDEM_SSN_UP)", "PLAN (ORDEM ORDER IX_ORDEM_CLIENTE)",
         "PLAN (ORDEM INDEX (IX_ORDEM_SSN_UP))"},
        {"", 2, "A%9", 4, 0, 0, "PLAN (ORDEM ORDER IX_ORDEM_SSN_UP)", "PLAN (ORDEM ORDER IX_ORDEM_CLIENTE)",
         "PLAN (ORDEM INDEX (IX_ORDEM_SSN_UP))"},
        // the client's name among the clients: ANTONIO and ABEL, one order each
        {"", 1, "a", 2, 2, 2, "PLAN JOIN (CLIENTE ORDER IX_CLIENTE_NOMECLI_UP, ORDEM INDEX (IX_ORDEM_CLIENTE))",
         "PLAN JOIN (CLIENTE ORDER PK_CLIENTE, ORDEM INDEX (IX_ORDEM_CLIENTE))",
         "PLAN (CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP))"},
        {"MODELO", 2, "z", 1, 1, 1, "PLAN (ORDEM ORDER IX_ORDEM_SSN_UP)", "PLAN (ORDEM ORDER IX_ORDEM_MODELO_ORDEM)",
         "PLAN (ORDEM INDEX (IX_ORDEM_SSN_UP))"},
        // the name on the orders' copy; a pattern after it sampled on the
        // clients (ANTONIO)
        {"ORDEM", 1, "a", 2, 2, 2, "PLAN (ORDEM ORDER IX_ORDEM_NOMECLI_UP)", "PLAN (ORDEM ORDER PK_ORDEM)",
         "PLAN (ORDEM INDEX (IX_ORDEM_NOMECLI_UP))", true},
        {"ORDEM", 1, "a%o", 2, 1, 1, "PLAN (ORDEM ORDER IX_ORDEM_NOMECLI_UP)", "PLAN (ORDEM ORDER PK_ORDEM)",
         "PLAN (CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP))", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.campo).arg(c.escolha).arg(c.texto).toStdString());
        ConsultaOrdem q(1);
        q.leIndices(Conexao());
        q.setNomeNaOrdem(c.nomeNaOrdem);
        if (*c.campo) {
            ASSERT_TRUE(q.ordenaPor(c.campo));
        }
        QString plano;
        EXPECT_EQ(numeros(q.sonda(c.escolha, c.texto), &plano), QStringList{QString::number(c.achados)});
        EXPECT_EQ(plano.toStdString(), c.plano);
        EXPECT_EQ(numeros(q.sondaInicio(c.escolha, c.texto), &plano), QStringList{QString::number(c.noInicio)});
        EXPECT_EQ(plano.toStdString(), c.planoInicio);
        EXPECT_EQ(numeros(q.sondaAmostra(c.escolha, c.texto), &plano), QStringList{QString::number(c.amostra)});
        EXPECT_EQ(plano.toStdString(), c.planoAmostra);
    }
}

TEST_F(BuscaOrdens, SortOnlyByTheGridsColumns)
{
    ConsultaOrdem q(1);
    EXPECT_TRUE(q.ordenaPor("nomecli"));
    // every order by its client's name: ABEL 13, ANTONIO 10, CLIENTE UM 12,
    // MARIA SILVA 11, ZE 14; read through the name's index, or as the server
    // chooses on a database without it
    QString plano;
    const QStringList porNome = {"13", "10", "12", "11", "14"};
    EXPECT_EQ(numeros(q.todas(true), &plano), porNome);
    EXPECT_EQ(plano.toStdString(), "PLAN JOIN (CLIENTE ORDER IX_CLIENTE_NOMECLI, ORDEM INDEX (IX_ORDEM_CLIENTE))");
    EXPECT_EQ(numeros(q.todas(false)), porNome);
    EXPECT_EQ(numeros(q.busca(2, "A", LeituraBusca::Servidor)), (QStringList{"13", "10", "12", "11"}));
    for (const char* ruim : {"SERIE", "NOMECLI; DELETE FROM ORDEM", "1", "ENDERECOCLI"})
        EXPECT_FALSE(q.ordenaPor(ruim)) << ruim;
    EXPECT_EQ(q.ordenacao(), "NOMECLI");
    ConsultaOrdem veiculos(2);
    EXPECT_TRUE(veiculos.ordenaPor("SERIE"));
    EXPECT_FALSE(veiculos.ordenaPor("CODADCIONAL"));
    EXPECT_EQ(veiculos.rotuloEscolha2(), "Placa");
    EXPECT_EQ(veiculos.rotuloEscolha4(), "Chassi");
}

// Typed text only ever travels as a parameter: a text with a quote and a
// semicolon is found as typed by every search kind, and a typed wildcard
// keeps its LIKE meaning.
TEST_F(BuscaOrdens, EachSearchKindTakesTheTextAsAParameter)
{
    const QString hostil = "O'BRIEN; DROP";
    sql("insert into CLIENTE (CLIENTE, NOMECLI) values (9, :N)", {{"N", hostil}});
    sql("insert into ORDEM (ORDEM, CLIENTE, SSN, MODELO, CODADCIONAL, SERIE, PROBLEMA) values (20, 9, :T, :T, :T, :T, 'X')",
        {{"T", hostil}});
    const struct {
        int tipo, escolha;
    } casos[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 4}};
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1/%2").arg(c.tipo).arg(c.escolha).toStdString());
        ConsultaOrdem q(c.tipo);
        for (const char* texto : {"o'brien; dr", "o_brien", "o%; d"}) {
            const ComandoSql cmd = q.busca(c.escolha, texto, LeituraBusca::Servidor);
            EXPECT_FALSE(cmd.sql.contains("BRIEN", Qt::CaseInsensitive)) << cmd.sql.toStdString();
            EXPECT_EQ(numeros(cmd), QStringList{"20"}) << texto;
        }
        EXPECT_EQ(q.busca(c.escolha, "o'brien; dr", LeituraBusca::Servidor).params,
                  (QVariantMap{{"PCON", "o'brien; dr"}}));
        EXPECT_EQ(q.busca(c.escolha, "o_brien", LeituraBusca::Servidor).params, (QVariantMap{{"PCON", "o_brien%"}}));
    }
    // the number is searched as text: 20, not 10 to 14
    EXPECT_EQ(numeros(ConsultaOrdem(1).busca(0, "2", LeituraBusca::Servidor)), QStringList{"20"});
    EXPECT_THROW(ConsultaOrdem().busca(5, "X", LeituraBusca::Ordena), DbError);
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
