#include "database.h"
#include "dataset.h"
#include "processofilho.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

using testsupport::ScratchDir;

namespace {
struct Db : ::testing::Test {
    ScratchDir dir;
    Connection conn;
    void SetUp() override { conn.open(testsupport::freshDatabase(dir)); }
};
} // namespace

TEST(ConnectionParams, FourteenInFixedOrder)
{
    const QStringList p = connectionParameters(QStringLiteral("/x/DADOS.FDB"));
    const QStringList expected = {
        "DriverName=Interbase", "Database=/x/DADOS.FDB", "RoleName=RoleName", "User_Name=SYSDBA",
        "Password=velbrasko ", "ServerCharSet=", "SQLDialect=3", "ErrorResourceFile=", "LocaleCode=0000",
        "BlobSize=-1", "CommitRetain=False", "WaitOnLocks=True", "Interbase TransIsolation=ReadCommited",
        "Trim Char=False"};
    EXPECT_EQ(p, expected);
}

TEST_F(Db, ParametersNeverPastedIntoSql)
{
    execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)",
            {{"C", 1}, {"N", QStringLiteral("O'B';DROP TABLE X--")}});
    EXPECT_EQ(queryValue(conn, "SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = :C", {{"C", 1}}).toString(),
              QStringLiteral("O'B';DROP TABLE X--"));
    // a ':' inside a literal is not a parameter
    EXPECT_EQ(queryValue(conn, "SELECT ':X' FROM RDB$DATABASE").toString(), QStringLiteral(":X"));
}

TEST_F(Db, MoneyIsExactCents)
{
    execSql(conn, "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, VALOR) VALUES (:D, :H, 1, 1, :V)",
            {{"D", QDate(2026, 1, 2)}, {"H", QTime(10, 0)}, {"V", QVariant::fromValue(Decimal::fromCents(1234567890123))}});
    const QVariant v = queryValue(conn, "SELECT VALOR FROM MOV_CAIXA");
    ASSERT_EQ(v.metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(v.value<Decimal>().cents(), 1234567890123);
    EXPECT_EQ(queryValue(conn, "SELECT DATA_MOV FROM MOV_CAIXA").toDate(), QDate(2026, 1, 2));
    EXPECT_EQ(queryValue(conn, "SELECT HORA FROM MOV_CAIXA").toTime(), QTime(10, 0));
}

TEST_F(Db, DataSetEditsAndApplies)
{
    DataSet ds(conn, "select * from TECNICO order by CODTECNICO");
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    ds.append();
    ds.field("CODTECNICO").setInteger(7);
    ds.field("NOMTECNICO").setString("JOAO");
    ds.post();
    ds.append();
    ds.field("codtecnico").setInteger(12);
    ds.field("NOMTECNICO").setString("MARIA");
    ds.post();
    ds.applyUpdates();
    EXPECT_FALSE(ds.hasPendingChanges());

    DataSet again(conn, "select * from TECNICO order by CODTECNICO");
    again.open();
    ASSERT_EQ(again.recordCount(), 2);
    // exact locate: 1 must not find 12
    EXPECT_FALSE(again.locate("CODTECNICO", 1));
    ASSERT_TRUE(again.locate("CODTECNICO", 12));
    again.edit();
    again.field("NOMTECNICO").setString("MARIA JOSE");
    again.post();
    again.first();
    again.beforeDelete = [] { return false; };
    EXPECT_FALSE(again.remove());
    again.beforeDelete = nullptr;
    EXPECT_TRUE(again.remove());
    again.applyUpdates();
    EXPECT_EQ(queryValue(conn, "SELECT COUNT(*) FROM TECNICO").toLongLong(), 1);
    EXPECT_EQ(queryValue(conn, "SELECT NOMTECNICO FROM TECNICO").toString(), QStringLiteral("MARIA JOSE"));
}

TEST_F(Db, FailedApplyReportsAndKeepsChanges)
{
    execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'A')");
    DataSet ds(conn, "select * from TECNICO");
    ds.open();
    ds.append();
    ds.field("CODTECNICO").setInteger(2);
    ds.field("NOMTECNICO").setString("B");
    ds.post();
    ds.append();
    ds.field("CODTECNICO").setInteger(1); // duplicate key
    ds.field("NOMTECNICO").setString("C");
    ds.post();
    try {
        ds.applyUpdates();
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation()) << e.message().toStdString();
    }
    EXPECT_TRUE(ds.hasPendingChanges());
    // nothing of the failed batch reached the database
    EXPECT_EQ(queryValue(conn, "SELECT COUNT(*) FROM TECNICO").toLongLong(), 1);
    // mend the offending row and apply again
    ASSERT_TRUE(ds.locate("NOMTECNICO", "C"));
    ds.edit();
    ds.field("CODTECNICO").setInteger(3);
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(queryValue(conn, "SELECT COUNT(*) FROM TECNICO").toLongLong(), 3);
}

TEST_F(Db, TooLongTextIsRefusedNotCut)
{
    DataSet ds(conn, "select * from TECNICO");
    ds.open();
    ds.append();
    ds.field("CODTECNICO").setInteger(1);
    ds.field("NOMTECNICO").setString(QString(21, 'X'));
    ds.post();
    try {
        ds.applyUpdates();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isTruncation()) << e.message().toStdString();
    }
}

TEST_F(Db, TriggerKeysComeBackAfterInsert)
{
    DataSet ds(conn, "select * from HISTORICO");
    ds.open();
    for (int i = 0; i < 2; ++i) {
        ds.append();
        ds.field("COD_HIST").setInteger(1);
        ds.field("ORDEM").setInteger(10 + i);
        ds.field("HISTORICO_ORD").setString(QString(4000, QChar(0xE7))); // ç, 2 bytes each
        ds.post();
    }
    ds.applyUpdates();
    ds.first();
    const qint64 a = ds.field("COD_HIST").asInteger();
    ds.next();
    const qint64 b = ds.field("COD_HIST").asInteger();
    EXPECT_NE(a, b);
    ds.edit();
    ds.field("STATUS").setString("OK");
    ds.post();
    ds.applyUpdates(); // updates by the real key
    EXPECT_EQ(queryValue(conn, "SELECT STATUS FROM HISTORICO WHERE ORDEM = 11").toString(), QStringLiteral("OK"));
}

TEST_F(Db, BlobsRoundTrip)
{
    QByteArray jpeg(100000, '\0');
    for (int i = 0; i < jpeg.size(); ++i)
        jpeg[i] = char(i * 31);
    execSql(conn, "INSERT INTO ORDEM_DOC (ORDEM, NRDOC, DOC) VALUES (1, 1, :B)", {{"B", jpeg}});
    EXPECT_EQ(queryValue(conn, "SELECT DOC FROM ORDEM_DOC").toByteArray(), jpeg);
}

TEST_F(Db, TransactionRollsBackEverything)
{
    {
        Transaction tr(conn);
        execSql(conn, "INSERT INTO TECNICO (CODTECNICO) VALUES (1)", {}, &tr);
        // not committed
    }
    EXPECT_EQ(queryValue(conn, "SELECT COUNT(*) FROM TECNICO").toLongLong(), 0);
}

TEST_F(Db, AStatementIsPreparedOnceAndRunAgainWithItsNewParameters)
{
    const auto preparados = [] { return Query::statementsPrepared(); };
    const QString insere = "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)";
    const QString le = "SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = :C";
    qint64 antes = preparados();
    for (int i = 1; i <= 5; ++i)
        execSql(conn, insere, {{"C", i}, {"N", QString("T%1").arg(i)}});
    EXPECT_EQ(preparados() - antes, 1);
    antes = preparados();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(queryValue(conn, le, {{"C", i}}).toString(), QString("T%1").arg(i));
    EXPECT_EQ(preparados() - antes, 1);
    // a failed run leaves it usable: the key repeated, then a new one
    EXPECT_THROW(execSql(conn, insere, {{"C", 1}, {"N", "X"}}), DbError);
    execSql(conn, insere, {{"C", 6}, {"N", "T6"}});
    EXPECT_EQ(queryValue(conn, le, {{"C", 6}}).toString(), "T6");

    // one text open as a cursor and run beside it: each its own statement
    Transaction tr(conn, Transaction::ReadOnlySnapshot);
    Query lista(conn, "SELECT CODTECNICO FROM TECNICO WHERE CODTECNICO >= :C ORDER BY CODTECNICO", &tr);
    lista.bind("C", 2);
    lista.openCursor();
    EXPECT_EQ(lista.fetch(2), 2);
    EXPECT_EQ(lista.row(0).at(0).toInt(), 2);
    EXPECT_EQ(queryValue(conn, "SELECT CODTECNICO FROM TECNICO WHERE CODTECNICO >= :C ORDER BY CODTECNICO", {{"C", 5}})
                  .toInt(),
              5);
    EXPECT_EQ(lista.fetch(10), 3); // 4, 5, 6: the open cursor went on
    EXPECT_EQ(lista.row(2).at(0).toInt(), 6);
    tr.commit();

    // a change of structure frees what was kept (it holds the objects it
    // names), and what was kept is prepared again after it
    execSql(conn, "CREATE INDEX IX_TESTE_NOMTECNICO ON TECNICO (NOMTECNICO)");
    execSql(conn, "DROP INDEX IX_TESTE_NOMTECNICO");
    antes = preparados();
    EXPECT_EQ(queryValue(conn, le, {{"C", 3}}).toString(), "T3");
    EXPECT_EQ(preparados() - antes, 1);

    // so does a new attachment
    conn.close();
    conn.open();
    antes = preparados();
    EXPECT_EQ(queryValue(conn, le, {{"C", 4}}).toString(), "T4");
    EXPECT_EQ(preparados() - antes, 1);
}

TEST(DecimalValue, ComparesAcrossScalesWithoutOverflow)
{
    EXPECT_TRUE((Decimal{150, 2} == Decimal{15, 1}));
    EXPECT_TRUE((Decimal{200005, 2} == Decimal{2000050, 3}));
    EXPECT_FALSE((Decimal{200005, 2} == Decimal{200006, 2}));
    EXPECT_TRUE((Decimal{922337203685477580LL, 2} == Decimal{922337203685477580LL, 2}));
    EXPECT_FALSE((Decimal{922337203685477580LL, 0} == Decimal{922337203685477580LL, 2}));
}

// A program the program starts gets its standard channels only: the
// database file and the engine's lock files stay with the program (a child
// that kept them kept an embedded database taken while it lived).  A
// program that cannot start is still told as such.
TEST_F(Db, AChildProcessInheritsNeitherTheDatabaseNorTheEnginesFiles)
{
    auto abertos = [](bool protegido) {
        QProcess p;
        if (protegido)
            SemArquivosHerdados(p);
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$$/fd")});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QString banco = conn.param(QStringLiteral("Database"));
    ASSERT_FALSE(banco.isEmpty());
    // without it, the child holds them (the reason for it)
    EXPECT_TRUE(abertos(false).contains(banco));
    const QString filho = abertos(true);
    EXPECT_FALSE(filho.contains(banco)) << filho.toStdString();
    EXPECT_FALSE(filho.contains(QStringLiteral("fb_lock"))) << filho.toStdString();
    EXPECT_TRUE(filho.contains(QStringLiteral(" 0 -> "))) << "its standard channels stay";

    QProcess ausente;
    SemArquivosHerdados(ausente);
    ausente.start(QStringLiteral("/nonexistent/ordemservico-helper"), {});
    EXPECT_FALSE(ausente.waitForStarted(10000));
    EXPECT_EQ(ausente.error(), QProcess::FailedToStart);
}

// Another workstation's save of the same row commits while this one waits
// for it: the refusal says first, in the user's words, what happened and
// what to do; made again, the same change goes through.
TEST_F(Db, AChangeThatMetAnotherWorkstationsSaveSaysSoAndGoesThroughWhenMadeAgain)
{
    execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'ANA')");
    const QString banco = conn.param(QStringLiteral("Database"));
    const auto altera = [&] {
        Transaction tr(conn);
        execSql(conn, "UPDATE TECNICO SET NOMTECNICO = 'CAIO' WHERE CODTECNICO = 1", {}, &tr);
        tr.commit();
    };
    {
        testsupport::OutraEstacaoGravando outra(banco, {"UPDATE TECNICO SET NOMTECNICO = 'BIA' WHERE CODTECNICO = 1"});
        try {
            altera();
            ADD_FAILURE() << "the change did not meet the other save";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isUpdateConflict());
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Outra estação de trabalho alterou o mesmo registro ao mesmo tempo.\nTente novamente.\n")))
                << e.message().toStdString();
        }
        EXPECT_TRUE(outra.termina());
    }
    {
        testsupport::OutraEstacaoGravando outra(banco, {"UPDATE TECNICO SET NOMTECNICO = 'BIA' WHERE CODTECNICO = 1"});
        EXPECT_NO_THROW(RepeteSeConflito(altera));
        EXPECT_TRUE(outra.termina());
    }
    EXPECT_EQ(queryValue(conn, "SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = 1").toString(), "CAIO");

    // deleted there while this change waited for it: said so first
    {
        testsupport::OutraEstacaoGravando outra(banco, {"DELETE FROM TECNICO WHERE CODTECNICO = 1"});
        try {
            altera();
            ADD_FAILURE() << "the change did not meet the other deletion";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Outra estação de trabalho excluiu este registro ao mesmo tempo.\n")))
                << e.message().toStdString();
        }
        EXPECT_TRUE(outra.termina());
    }
}

// A lock wait that ran out has waited long already: it is not waited for
// again; a conflict is, a few times; anything else is not.
TEST(RepeticaoDeConflito, ALockWaitThatRanOutIsNotMadeAgain)
{
    const struct {
        long codigo;
        int vezes;
    } casos[] = {{335544510L /* lock time-out */, 1}, {335544336L /* deadlock */, 20}, {335544665L /* key */, 1}};
    for (const auto& c : casos) {
        int vezes = 0;
        EXPECT_THROW(RepeteSeConflito([&] {
                         ++vezes;
                         throw DbError(QStringLiteral("recusa"), c.codigo);
                     }),
                     DbError);
        EXPECT_EQ(vezes, c.vezes) << c.codigo;
    }
}
