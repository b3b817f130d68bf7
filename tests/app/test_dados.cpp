/*
 * Exercises the database helpers against a freshly created database: GravaLog's audit rows, the
 * named generators of TDBXAutoInc, and the per-terminal code reservation of CodigoRede and
 * LiberaCodigoRede. The fixture opens the shared connection and sets the global Terminal and
 * Usuario that these helpers read. TearDown closes the connection and unfixes the clock that
 * FixaRelogio may have set.
 */
#include "codigorede.h"
#include "database.h"
#include "dbxautoinc.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>

namespace {
struct Banco : ::testing::Test {
    testsupport::ScratchDir dir;
    QString path;
    void SetUp() override
    {
        path = testsupport::freshDatabase(dir);
        Conexao().open(path);
        Terminal = "01";
        Usuario = "TESTE";
    }
    void TearDown() override
    {
        Conexao().close();
        FixaRelogio(QDateTime());
    }
};
} // namespace

TEST_F(Banco, GravaLogWritesOneRow)
{
    // A fixed clock makes DATA and HORA exact.
    FixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7)));
    Operacao = "INC";
    GravaLog(Operacao, "Cliente", "00000012");
    GravaLog("RGOS", "Relatorio", "");
    Query q(Conexao(), "SELECT * FROM LOG_USUARIO ORDER BY CODIGO");
    q.exec();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.value("OPCAO").toString(), "INC");
    EXPECT_EQ(q.value("TABELA").toString(), "Cliente");
    EXPECT_EQ(q.value("COD_CAD_TABELA").toString(), "00000012");
    // Terminal "01" is stored as the number 1.
    EXPECT_EQ(q.value("TERMINAL").toInt(), 1);
    EXPECT_EQ(q.value("DATA").toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(q.value("HORA").toTime(), QTime(9, 8, 7));
    EXPECT_EQ(q.value("USUARIO").toString(), "TESTE");
    EXPECT_NE(q.value("CODIGO", 0), q.value("CODIGO", 1)); // each row its own key
    // An empty record code is stored as NULL, so the second row's value is invalid.
    EXPECT_FALSE(q.value("COD_CAD_TABELA", 1).isValid());
}

TEST_F(Banco, GeradorAdvancesAndRefusesUnknownNames)
{
    const int a = TDBXAutoInc::GeraCodigo("CLIENTE_CONT", Conexao());
    // Generator names are matched without regard to case, and both calls draw from the same
    // sequence.
    const int b = TDBXAutoInc::GeraCodigo("cliente_cont", Conexao());
    EXPECT_EQ(b, a + 1);
    // A name that holds more than a generator name is refused with DbError instead of being run.
    EXPECT_THROW(TDBXAutoInc::GeraCodigo("CLIENTE_CONT,1) FROM RDB$DATABASE --", Conexao()), DbError);
    TDBXAutoInc auto1("APARELHO_CONT", &Conexao());
    EXPECT_EQ(auto1.Execute(), 1);
    EXPECT_EQ(auto1.ultimoValor(), 1);
}

TEST_F(Banco, CodigoRedeReservesPerTerminal)
{
    EXPECT_EQ(CodigoRede(3), 1);
    EXPECT_EQ(queryValue(Conexao(), "SELECT ULT_CODIGO FROM CONTROLE_COD WHERE TABELA = 3").toInt(), 1);
    EXPECT_EQ(queryValue(Conexao(), "SELECT COD_RESERVA FROM COD_RES_TERMINAL WHERE TERMINAL = 1 AND TABELA = 3").toInt(), 1);
    // While the terminal holds a reservation, asking again returns it without advancing
    // ULT_CODIGO.
    EXPECT_EQ(CodigoRede(3), 1); // same reservation, nothing written
    EXPECT_EQ(queryValue(Conexao(), "SELECT ULT_CODIGO FROM CONTROLE_COD WHERE TABELA = 3").toInt(), 1);
    LiberaCodigoRede(3);
    EXPECT_EQ(CodigoRede(3), 2);
    // A terminal code that is not a number makes the reservation fail.
    Terminal = "x";
    EXPECT_THROW(CodigoRede(3), DbError);
}

TEST_F(Banco, TwoTerminalsNeverShareACode)
{
    // Two connections, as two workstations; each reserves, saves and
    // releases in turn, interleaved across threads.
    Connection outra;
    outra.open(path);
    auto trabalho = [this](Connection* c, int terminal) {
        QList<int> codigos;
        for (int i = 0; i < 25; ++i) {
            codigos << CodigoRede(*c, terminal, 3);
            LiberaCodigoRede(*c, terminal, 3);
        }
        return codigos;
    };
    auto f1 = std::async(std::launch::async, trabalho, &Conexao(), 1);
    auto f2 = std::async(std::launch::async, trabalho, &outra, 2);
    // Fifty distinct codes counted from 1 whose largest is 50 can only be 1 to 50, so no code was
    // shared and none was skipped.
    QList<int> todos = f1.get() + f2.get();
    std::sort(todos.begin(), todos.end());
    EXPECT_EQ(std::adjacent_find(todos.begin(), todos.end()), todos.end());
    EXPECT_EQ(todos.size(), 50);
    EXPECT_EQ(todos.last(), 50);
}
