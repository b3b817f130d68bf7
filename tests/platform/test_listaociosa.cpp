// A read-only list left idle gives its snapshot back (the server's garbage
// collection goes on for every workstation) and, when the user comes back,
// reads on from the row it was on.
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "testsupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ListaOciosa : ::testing::Test {
    testsupport::ScratchDir dir;
    QString banco;
    Connection conn;
    Connection outra; // another workstation
    void SetUp() override
    {
        banco = testsupport::freshDatabase(dir);
        conn.open(banco);
        outra.open(banco);
        // technicians 1..20000 named T00001..T20000
        execSql(conn, "EXECUTE BLOCK AS DECLARE N INT = 1; BEGIN WHILE (N <= 20000) DO BEGIN "
                      "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:N, 'T' || LPAD(:N, 5, '0')); "
                      "N = N + 1; END END");
    }
    void TearDown() override { RecordList::setIdleTime(-1); }
    // The read-only snapshot transactions of this program's attachment.
    int instantaneos()
    {
        return queryValue(outra, "select count(*) from MON$TRANSACTIONS T join MON$ATTACHMENTS A "
                                 "on A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID where T.MON$READ_ONLY = 1 "
                                 "and T.MON$ISOLATION_MODE = 1 and A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
            .toInt();
    }
    qint64 instantaneoDaLista()
    {
        return queryValue(outra, "select min(MON$TRANSACTION_ID) from MON$TRANSACTIONS where MON$READ_ONLY = 1 "
                                 "and MON$ISOLATION_MODE = 1 and MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
            .toLongLong();
    }
    // A few commits of the other workstation, then the oldest snapshot the
    // server keeps row versions for.
    qint64 maisAntigoDepoisDeCommits()
    {
        for (int i = 0; i < 3; ++i)
            execSql(outra, "UPDATE TECNICO SET NOMTECNICO = NOMTECNICO WHERE CODTECNICO = 1");
        return queryValue(outra, "select MON$OLDEST_SNAPSHOT from MON$DATABASE").toLongLong();
    }
    static int codigo(const DataSet& ds, int row) { return ds.rawValueAt(row, 0).toInt(); }
    // The idle time made nil, a read (which starts it again), and the
    // window's events let run: the list stands idle.
    static void ociosa(DataSet& ds)
    {
        RecordList::setIdleTime(0);
        ds.fetchMore();
        for (int i = 0; i < 100 && ds.holdsSnapshot(); ++i)
            QTest::qWait(1);
        RecordList::setIdleTime(-1);
    }
};

} // namespace

TEST_F(ListaOciosa, TheSnapshotEndsAfterTheIdleTimeAndTheServerCollectsAgain)
{
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(50);
    ds.open();
    ds.moveTo(26);
    ASSERT_TRUE(ds.holdsSnapshot());
    ASSERT_EQ(instantaneos(), 1);
    const qint64 daLista = instantaneoDaLista();
    // short of the idle time the snapshot stays, and holds the server back
    QCoreApplication::processEvents();
    EXPECT_TRUE(ds.holdsSnapshot());
    EXPECT_LE(maisAntigoDepoisDeCommits(), daLista);
    // idle: given back
    ociosa(ds);
    ASSERT_FALSE(ds.holdsSnapshot());
    EXPECT_EQ(instantaneos(), 0);
    EXPECT_GT(maisAntigoDepoisDeCommits(), daLista);
    // the rows read stay on show meanwhile
    EXPECT_EQ(ds.recNo(), 26);
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 26);
    EXPECT_EQ(codigo(ds, 0), 1);
    EXPECT_TRUE(ds.canFetchMore());
}

// Rows read from the start, from the end, and far from both (a stretch read
// from a value): after the idle time, a step of the user reads on from the
// row the list was on, and the rows around it are the same.
TEST_F(ListaOciosa, AStepAfterTheIdleTimeReadsOnFromTheCurrentRow)
{
    struct Caso {
        const char* onde;
        int linha; // 1-based, before the list stands idle
    };
    for (const Caso& c : {Caso{"near the start", 26}, Caso{"near the end", 20000 - 1000},
                          Caso{"far from both ends", 12000}}) {
        SCOPED_TRACE(c.onde);
        DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
        ds.setReadOnly(true);
        ds.setPageSize(50);
        ds.open();
        if (c.linha > 10000)
            ds.last(); // the end read at once; the list's size an estimate
        ds.moveTo(c.linha);
        // (the place of a row read from the end or from a value is an
        // estimate: the row there is the one the user sees)
        const int codigoAntes = int(ds.field("CODTECNICO").asInteger());
        if (c.linha == 12000)
            ASSERT_GT(ds.seekRows(), 0);
        ASSERT_TRUE(ds.holdsSnapshot());
        ociosa(ds);
        ASSERT_FALSE(ds.holdsSnapshot());
        EXPECT_EQ(instantaneos(), 0);
        // another workstation's commit meanwhile: a new technician far away
        execSql(outra, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (30000, 'NOVO')");
        // the user comes back: down, down, up; the list is read again near
        // the row, not up to it (there are 12,000 rows before the stretch)
        const qint64 lidas = Query::rowsFetched();
        ds.next();
        EXPECT_LT(Query::rowsFetched() - lidas, 2000);
        EXPECT_EQ(ds.field("CODTECNICO").asInteger(), codigoAntes + 1);
        ds.next();
        EXPECT_EQ(ds.field("CODTECNICO").asInteger(), codigoAntes + 2);
        ds.prior();
        EXPECT_EQ(ds.field("CODTECNICO").asInteger(), codigoAntes + 1);
        // the rows around it, in order
        const int r = ds.recNo() - 1;
        for (int k = -3; k <= 3; ++k) {
            ds.loadRows(r + k, r + k);
            EXPECT_EQ(codigo(ds, r + k), codigoAntes + 1 + k) << k;
        }
        EXPECT_TRUE(ds.holdsSnapshot()); // a snapshot of its own again
        execSql(outra, "DELETE FROM TECNICO WHERE CODTECNICO = 30000");
    }
}

TEST_F(ListaOciosa, KeysInTheGridAfterTheIdleTimeGoOnFromTheChosenRow)
{
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(50);
    DataGrid grade;
    grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
    grade.resize(300, 200);
    grade.show();
    ds.open();
    grade.setFocus();
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(&grade, Qt::Key_Down);
    ASSERT_EQ(ds.field("CODTECNICO").asInteger(), 61);
    QTest::qWait(20); // the grid's own work after the keys
    ociosa(ds);
    ASSERT_FALSE(ds.holdsSnapshot());
    // another workstation removes a technician above
    execSql(outra, "DELETE FROM TECNICO WHERE CODTECNICO = 5");
    // down among the rows read: the next one, as shown before
    QTest::keyClick(&grade, Qt::Key_Down);
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 62);
    EXPECT_EQ(grade.currentIndex().row(), ds.recNo() - 1);
    EXPECT_EQ(grade.currentIndex().data().toString(), "62");
    // pages down past them: read on in a new snapshot from the row the
    // list was on
    for (int i = 0; i < 40 && !ds.holdsSnapshot(); ++i)
        QTest::keyClick(&grade, Qt::Key_PageDown);
    ASSERT_TRUE(ds.holdsSnapshot());
    QTest::keyClick(&grade, Qt::Key_Up);
    const int r = ds.recNo() - 1;
    const int atual = int(ds.field("CODTECNICO").asInteger());
    EXPECT_GT(atual, 62);
    EXPECT_EQ(grade.currentIndex().row(), r);
    EXPECT_EQ(grade.currentIndex().data().toString(), QString::number(atual));
    EXPECT_EQ(codigo(ds, r), atual);
    // the rows around it are the technicians before and after it; above
    // them, the one removed is gone
    EXPECT_EQ(codigo(ds, r - 1), atual - 1);
    EXPECT_EQ(codigo(ds, r + 1), atual + 1);
    EXPECT_EQ(codigo(ds, 3), 4);
    EXPECT_EQ(codigo(ds, 4), 6);
    EXPECT_TRUE(ds.holdsSnapshot());
}

// Sorted by a column long runs of rows share, then by the key: the row is
// sought again from its pair of values.
TEST_F(ListaOciosa, ARowInALongRunIsFoundAgainFromItsPairOfValues)
{
    // "ABERTO" the codes that 50 divides (400), the others "FECHADO"
    execSql(conn, "UPDATE TECNICO SET NOMTECNICO = IIF(MOD(CODTECNICO, 50) = 0, 'ABERTO', 'FECHADO')");
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by NOMTECNICO, CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(50);
    ds.setSizeHint("select count(*) from TECNICO");
    ds.open();
    ds.last();
    ds.moveTo(12001);
    ASSERT_GT(ds.seekRows(), 0);
    ASSERT_EQ(ds.value("NOMTECNICO").toString(), "FECHADO");
    const int antes = int(ds.field("CODTECNICO").asInteger());
    // the closed ones after and before it, skipping the codes 50 divides
    const auto seguinte = [](int c) { return (c + 1) % 50 == 0 ? c + 2 : c + 1; };
    const auto anterior = [](int c) { return (c - 1) % 50 == 0 ? c - 2 : c - 1; };
    ociosa(ds);
    ASSERT_FALSE(ds.holdsSnapshot());
    const qint64 lidas = Query::rowsFetched();
    ds.next();
    EXPECT_LT(Query::rowsFetched() - lidas, 2000);
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), seguinte(antes));
    ds.prior();
    ds.prior();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), anterior(antes));
    EXPECT_EQ(ds.value("NOMTECNICO").toString(), "FECHADO");
}
