// A long list read through one cursor in a snapshot: pages cost the same
// wherever they are, another connection's commits never shift the pages of
// an open list, and its end is reached at once (read in reverse order).
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "ordemsql.h"
#include "testsupport.h"

#include <QScrollBar>
#include <random>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Lista : ::testing::Test {
    testsupport::ScratchDir dir;
    QString banco;
    Connection conn;
    void SetUp() override
    {
        banco = testsupport::freshDatabase(dir);
        conn.open(banco);
        // technicians 1..250 named T001..T250
        Transaction tr(conn);
        for (int i = 1; i <= 250; ++i)
            execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)",
                    {{"C", i}, {"N", QString("T%1").arg(i, 3, 10, QChar('0'))}}, &tr);
        tr.commit();
    }
    // Statements run while `fn` runs.
    static QStringList comandos(const std::function<void()>& fn)
    {
        QStringList vistos;
        Query::setPlanObserver([&](const QString& sql, const QString&) { vistos << sql; });
        fn();
        Query::setPlanObserver({});
        return vistos;
    }
    static QList<int> codigos(DataSet& ds)
    {
        QList<int> l;
        for (int r = 0; r < ds.recordCount(); ++r)
            l << ds.rawValueAt(r, 0).toInt();
        return l;
    }
    static QList<int> intervalo(int de, int ate)
    {
        QList<int> l;
        for (int i = de; i <= ate; ++i)
            l << i;
        return l;
    }
    // A read-only list of technicians in pages of 50, shown in a grid.
    static void naGrade(DataSet& ds, DataGrid& grade)
    {
        ds.setReadOnly(true);
        ds.setPageSize(50);
        ds.open();
        grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
        grade.resize(300, 200);
        grade.show();
    }
    // Technicians 251..20250 named X251..X20250.
    void maisTecnicos()
    {
        execSql(conn, "EXECUTE BLOCK AS DECLARE N INT = 251; BEGIN WHILE (N <= 20250) DO BEGIN "
                      "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:N, 'X' || :N); N = N + 1; END END");
    }
    // Read-only snapshot transactions open on this database.
    int instantaneos()
    {
        return queryValue(conn, "select count(*) from MON$TRANSACTIONS where MON$READ_ONLY = 1 "
                                "and MON$ISOLATION_MODE = 1")
            .toInt();
    }
};

} // namespace

TEST(OrdemInvertida, EachItemTurnsRoundAndThePlanWalksTheTwinIndexes)
{
    const struct {
        const char* sql;
        const char* invertido; // "" when the text cannot be read from the end
    } casos[] = {
        {"select * from T order by A", "select * from T ORDER BY A DESC"},
        {"select * from T where X = 1 PLAN (T ORDER IX_A) order by A desc, B",
         "select * from T where X = 1 PLAN (T ORDER IX_A_DESC) ORDER BY A ASC, B DESC"},
        {"select * from T order by UPPER(A) asc nulls first, 2 DESCENDING nulls last;",
         "select * from T ORDER BY UPPER(A) DESC NULLS LAST, 2 ASC NULLS FIRST"},
        {"select 'x order by y PLAN' as S from T order by S", "select 'x order by y PLAN' as S from T ORDER BY S DESC"},
        {"select * from (select first 3 * from T order by A) D order by B",
         "select * from (select first 3 * from T order by A) D ORDER BY B DESC"},
        {"select A from T PLAN (T NATURAL) union all select A from U PLAN (U NATURAL) order by 1",
         "select A from T PLAN (T NATURAL) union all select A from U PLAN (U NATURAL) ORDER BY 1 DESC"},
        {"select first 10 * from T order by A", ""},
        {"select * from T order by A rows 1 to 50", ""},
        {"select * from T order by A for update", ""},
        {"select * from T", ""},
        {"EXECUTE BLOCK RETURNS (A INTEGER) AS BEGIN SUSPEND; END", ""},
        // the indexes of an explicit plan replaced by their twins, or the
        // plan dropped when one has none
        {"select * from T, U where U.K = T.K PLAN JOIN (T ORDER IX_A, U INDEX (IX_K)) order by T.A",
         "select * from T, U where U.K = T.K PLAN JOIN (T ORDER IX_A_DESC, U INDEX (IX_K)) ORDER BY T.A DESC"},
        {"select * from T PLAN (T ORDER IX_B) order by T.B", "select * from T ORDER BY T.B DESC"},
        {"select * from T where A = 'unclosed order by A", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(reversedOrderSql(c.sql, [](const QString& ix) { return ix == "IX_A" ? QString("IX_A_DESC") : QString(); })
                      .toStdString(),
                  std::string(c.invertido))
            << c.sql;
}

TEST_F(Lista, TheReversedSelectGivesTheRowsInExactlyTheOppositeOrder)
{
    // nulls and repeated names: the order is total through the code
    execSql(conn, "update TECNICO set NOMTECNICO = null where mod(CODTECNICO, 7) = 0");
    execSql(conn, "update TECNICO set NOMTECNICO = 'MESMO' where mod(CODTECNICO, 5) = 0");
    for (const char* ordem : {"NOMTECNICO, CODTECNICO", "NOMTECNICO desc, CODTECNICO",
                              "NOMTECNICO nulls last, CODTECNICO desc", "UPPER(NOMTECNICO) desc nulls first, 1"}) {
        const QString sql = QString("select CODTECNICO from TECNICO order by ") + ordem;
        Query ida(conn, sql);
        ida.exec();
        Query volta(conn, reversedOrderSql(sql));
        volta.exec();
        ASSERT_EQ(ida.rowCount(), 250) << ordem;
        ASSERT_EQ(volta.rowCount(), 250) << ordem;
        for (int i = 0; i < 250; ++i)
            ASSERT_EQ(ida.row(i).at(0).toInt(), volta.row(249 - i).at(0).toInt()) << ordem << " row " << i;
    }
}

TEST_F(Lista, AnotherConnectionsCommitsNeitherRepeatNorSkipARowOfTheOpenList)
{
    Connection outra;
    outra.open(banco);
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(10);
    ds.open();
    ASSERT_EQ(codigos(ds), intervalo(1, 10));
    // between pages, rows are added and removed before and after the rows
    // read so far; each commit returns at once (the open list blocks none)
    int novo = 0;
    for (int pagina = 2; pagina <= 25; ++pagina) {
        execSql(outra, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, 'NOVO')", {{"C", novo--}});
        execSql(outra, "DELETE FROM TECNICO WHERE CODTECNICO = :C", {{"C", pagina}});
        execSql(outra, "DELETE FROM TECNICO WHERE CODTECNICO = :C", {{"C", 251 - pagina}});
        execSql(outra, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, 'NOVO')", {{"C", 300 + pagina}});
        ASSERT_EQ(ds.fetchMore(), 10) << pagina;
    }
    EXPECT_EQ(ds.fetchMore(), 0);
    // the list as it was when it was opened, each row once
    EXPECT_EQ(codigos(ds), intervalo(1, 250));
    EXPECT_EQ(ds.recordCount(), 250);

    // searched again, it shows the new moment
    ds.open();
    ds.fetchAll();
    const QList<int> agora = codigos(ds);
    EXPECT_EQ(agora.size(), 250 + 24 - 48 + 24);
    EXPECT_EQ(agora.first(), -23);
    EXPECT_FALSE(agora.contains(2));
    EXPECT_TRUE(agora.contains(325));
}

TEST_F(Lista, ADeepPageRunsNoStatementAndReadsOnlyItsOwnRows)
{
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(10);
    const QStringList abertura = comandos([&] { ds.open(); });
    EXPECT_EQ(abertura.size(), 1);
    EXPECT_FALSE(abertura.join(' ').contains("ROWS", Qt::CaseInsensitive));
    for (int pagina = 2; pagina <= 24; ++pagina) {
        const qint64 antes = Query::rowsFetched();
        const QStringList rodados = comandos([&] { ds.fetchMore(); });
        EXPECT_TRUE(rodados.isEmpty()) << pagina;
        EXPECT_EQ(Query::rowsFetched() - antes, 10) << pagina;
    }
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 1);
    ds.moveTo(240);
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 240);
}

TEST_F(Lista, TheSnapshotEndsWhenTheListIsReadSearchedAgainOrClosed)
{
    EXPECT_EQ(instantaneos(), 0);
    DataSet ds(conn, "select CODTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(10);
    ds.open();
    EXPECT_EQ(instantaneos(), 1);
    ds.open(); // searched again: one snapshot still
    EXPECT_EQ(instantaneos(), 1);
    ds.fetchAll(); // read to the end: nothing left to read
    EXPECT_EQ(instantaneos(), 0);
    ds.open();
    ds.close();
    EXPECT_EQ(instantaneos(), 0);
    // a list left open does not keep the connection from attaching again
    ds.open();
    conn.open();
    EXPECT_EQ(instantaneos(), 0);
    // and keeps the rows it had, with nothing more to read
    EXPECT_FALSE(ds.canFetchMore());
    ds.fetchAll();
    EXPECT_EQ(ds.recordCount(), 10);
    EXPECT_EQ(queryValue(conn, "select count(*) from TECNICO").toInt(), 250);
}

TEST_F(Lista, CtrlEndInTheGridShowsTheTrueLastRowAtOnce)
{
    const struct {
        const char* ordem;
        bool sobe;
        const char* planoDoFim; // the plan of the end read
    } casos[] = {
        // a plan walks its index's twin in the other direction
        {"PLAN (TECNICO ORDER PK_TECNICO) order by CODTECNICO", true, "PLAN (TECNICO ORDER IX_TECNICO_CODTECNICO_DESC)"},
        // an index without a twin: the server chooses
        {"PLAN (TECNICO ORDER IX_TECNICO_NOMTECNICO) order by NOMTECNICO", true, "PLAN SORT (TECNICO NATURAL)"},
        {"order by CODTECNICO desc", false, "PLAN (TECNICO ORDER PK_TECNICO)"},
        {"order by NOMTECNICO desc", false, "PLAN (TECNICO ORDER IX_TECNICO_NOMTECNICO)"},
    };
    for (const auto& caso : casos) {
        const char* ordem = caso.ordem;
        const bool sobe = caso.sobe;
        DataSet ds(conn, QString("select CODTECNICO, NOMTECNICO from TECNICO ") + ordem);
        ds.setReadOnly(true);
        ds.setPageSize(50);
        ds.open();
        DataGrid grade;
        grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
        grade.resize(300, 200);
        grade.show();
        grade.setFocus();
        const qint64 antes = Query::rowsFetched();
        QStringList planos;
        Query::setPlanObserver([&](const QString& sql, const QString& plano) {
            if (!sql.startsWith("SELECT FIRST 1 TRIM"))
                planos << plano;
        });
        QTest::keyClick(&grade, Qt::Key_End, Qt::ControlModifier);
        Query::setPlanObserver({});
        EXPECT_EQ(planos, QStringList{caso.planoDoFim}) << ordem;
        const int ultimo = sobe ? 250 : 1;
        EXPECT_EQ(ds.field("CODTECNICO").asInteger(), ultimo) << ordem;
        const QModelIndex atual = grade.currentIndex();
        EXPECT_EQ(atual.row(), ds.recordCount() - 1) << ordem;
        EXPECT_EQ(grade.gridModel()->index(atual.row(), 1).data().toString(),
                  QString("T%1").arg(ultimo, 3, 10, QChar('0')))
            << ordem;
        // only the end was read, not the rows between
        EXPECT_LE(Query::rowsFetched() - antes, 60) << ordem;
        // the scroll bar spans more than the rows read from both ends
        EXPECT_GT(grade.verticalScrollBar()->maximum() + grade.verticalScrollBar()->pageStep(), 100) << ordem;

        // walking up to the top shows every row once, in order, and the
        // list's size becomes exact
        QList<int> vistos{int(ds.field("CODTECNICO").asInteger())};
        for (int i = 0; i < 400 && !ds.bof(); ++i) {
            QTest::keyClick(&grade, Qt::Key_Up);
            if (ds.recNo() == 1 && vistos.size() > 1 && vistos.last() == int(ds.field("CODTECNICO").asInteger()))
                break;
            vistos << int(ds.field("CODTECNICO").asInteger());
        }
        QList<int> esperados = intervalo(1, 250);
        if (sobe)
            std::reverse(esperados.begin(), esperados.end());
        EXPECT_EQ(vistos, esperados) << ordem;
        EXPECT_TRUE(ds.sizeExact()) << ordem;
        EXPECT_EQ(ds.recordCount(), 250) << ordem;
        EXPECT_EQ(grade.verticalScrollBar()->maximum() + grade.verticalScrollBar()->pageStep(), 250) << ordem;

        // Ctrl+Home goes back to the first row
        QTest::keyClick(&grade, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(ds.recNo(), 1);
    }
}

TEST_F(Lista, TheScrollBarDraggedToItsEndShowsTheLastRow)
{
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by NOMTECNICO");
    DataGrid grade;
    naGrade(ds, grade);
    QScrollBar* barra = grade.verticalScrollBar();
    testsupport::arrasta(barra, barra->maximum());
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 250);
    EXPECT_EQ(barra->value(), barra->maximum());
    // the rows in view at the end are all read
    const int fim = ds.recordCount() - 1;
    for (int r = grade.rowAt(0); r <= fim; ++r)
        EXPECT_TRUE(ds.rowLoaded(r)) << r;
    EXPECT_EQ(grade.gridModel()->index(fim, 1).data().toString(), "T250");
    // dragged to the middle, the rows there are read when it is let go
    testsupport::arrasta(barra, barra->maximum() / 2);
    const int meio = grade.rowAt(0);
    ASSERT_GE(meio, 0);
    EXPECT_TRUE(ds.rowLoaded(meio));
    EXPECT_FALSE(grade.gridModel()->index(meio, 1).data().toString().isEmpty());
}

TEST_F(Lista, DraggedDeepIntoALongListTheRowsComeStepByStepWithTheWindowAnswering)
{
    // 20,000 more technicians, of which 10,000 are read from the start and
    // the end is read: sorted by an expression, the list is then taken to
    // have about 10,000 more rows between those ends, and their middle lies
    // some 5,000 rows from either
    maisTecnicos();
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO + 0");
    DataGrid grade;
    naGrade(ds, grade);
    while (ds.recordCount() < 10000 && ds.canFetchMore())
        ds.fetchMore();
    QScrollBar* barra = grade.verticalScrollBar();
    testsupport::arrasta(barra, barra->maximum()); // the end, read at once
    ASSERT_TRUE(ds.sizeKnown());
    const int meioDoVao = (10000 + ds.recordCount()) / 2;
    ASSERT_GT(meioDoVao, 14000);
    ASSERT_FALSE(ds.rowLoaded(meioDoVao));

    QList<int> passos; // the rows each step read
    QObject::connect(&ds, &DataSet::rowsLoaded, [&](int, int n) { passos << n; });
    const qint64 antes = Query::rowsFetched();
    testsupport::arrasta(barra, meioDoVao);
    // one step read, the rest waits for the events to be served
    EXPECT_LE(Query::rowsFetched() - antes, DataGrid::LinhasPorPasso);
    const int meio = grade.rowAt(0);
    ASSERT_GE(meio, 0);
    EXPECT_FALSE(ds.rowLoaded(meio));
    EXPECT_TRUE(grade.readingRows());
    EXPECT_EQ(grade.viewport()->cursor().shape(), Qt::BusyCursor);
    for (int i = 0; grade.readingRows() && i < 100; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(grade.readingRows());
    // about 5,000 rows, 2,000 at a time
    EXPECT_GE(passos.size(), 3) << passos.size();
    for (int n : passos)
        EXPECT_LE(n, DataGrid::LinhasPorPasso);
    const int visivel = grade.rowAt(0);
    ASSERT_GE(visivel, 0);
    EXPECT_TRUE(ds.rowLoaded(visivel));
    EXPECT_FALSE(grade.gridModel()->index(visivel, 1).data().toString().isEmpty());
    EXPECT_NE(grade.viewport()->cursor().shape(), Qt::BusyCursor);
}

TEST_F(Lista, DraggedFarFromBothEndsTheListIsReadFromTheValueEstimatedThere)
{
    maisTecnicos();
    // every technician by name, as the database's default collation orders
    // them (by character codes)
    QList<QPair<QString, int>> porNome;
    for (int i = 1; i <= 20250; ++i)
        porNome << qMakePair(i <= 250 ? QString("T%1").arg(i, 3, 10, QChar('0')) : QString("X%1").arg(i), i);
    std::sort(porNome.begin(), porNome.end());
    QList<int> codigosPorNome;
    for (const auto& p : porNome)
        codigosPorNome << p.second;
    QList<int> descendo = intervalo(1, 20250);
    std::reverse(descendo.begin(), descendo.end());
    const struct {
        const char* ordem;
        QList<int> esperados;  // the codes of the whole list, in its order
        bool tamanhoExato;     // dense codes: the size told by the values is exact
        const char* dica;      // the statement said to give the size
        int lidas;             // rows read before the end
        int tamanho;           // the size once the end is read
    } casos[] = {
        // 50 rows over 49 codes at each end: one row per code, and the codes
        // between the two ends hold 20,150 rows
        {"PLAN (TECNICO ORDER PK_TECNICO) order by CODTECNICO", intervalo(1, 20250), true, "", 50, 20250},
        {"order by CODTECNICO desc", descendo, true, "", 50, 20250},
        // a period of codes: the select bounds its sort column itself
        {"where CODTECNICO between :I and :F order by CODTECNICO", intervalo(1, 20250), true, "", 50, 20250},
        {"where CODTECNICO between :I and :F order by CODTECNICO desc", descendo, true, "", 50, 20250},
        // texts do not tell the size: it is guessed from the rows read (the
        // 12,000 read first, and as many again), for a middle 6,000 rows
        // from either end; or told by a statement
        {"order by NOMTECNICO", codigosPorNome, false, "", 12000, 24000},
        {"order by NOMTECNICO", codigosPorNome, false, "select count(*) from TECNICO", 50, 20250},
    };
    for (const auto& caso : casos) {
        for (const char* caminho : {"down to the end", "up to the top", "from the top"}) {
            const QString rotulo = QString("%1 %2, %3").arg(caso.ordem, caso.dica, caminho);
            DataSet ds(conn, QString("select CODTECNICO, NOMTECNICO from TECNICO ") + caso.ordem);
            if (QString(caso.ordem).contains(":I")) {
                ds.setParam("I", 0);
                ds.setParam("F", 30000);
            }
            ds.setSizeHint(caso.dica);
            auto grade = std::make_unique<DataGrid>();
            naGrade(ds, *grade);
            while (ds.recordCount() < caso.lidas)
                ds.fetchMore();
            // another workstation deletes a technician once the list is open
            {
                Connection outra;
                outra.open(banco);
                execSql(outra, "DELETE FROM TECNICO WHERE CODTECNICO = 10100");
            }
            QScrollBar* barra = grade->verticalScrollBar();
            testsupport::arrasta(barra, barra->maximum());
            ASSERT_TRUE(ds.sizeKnown()) << rotulo.toStdString();
            EXPECT_EQ(ds.recordCount(), caso.tamanho) << rotulo.toStdString();

            // the middle: read from the value there, about a page
            const qint64 antes = Query::rowsFetched();
            testsupport::arrasta(barra, barra->maximum() / 2);
            EXPECT_LE(Query::rowsFetched() - antes, 2 * kLinhasPorPagina) << rotulo.toStdString();
            EXPECT_FALSE(grade->readingRows()) << rotulo.toStdString();
            const int topo = grade->rowAt(0);
            ASSERT_GE(topo, 0) << rotulo.toStdString();
            ASSERT_TRUE(ds.rowLoaded(topo)) << rotulo.toStdString();
            const int codigo = ds.rawValueAt(topo, 0).toInt();
            if (caso.tamanhoExato) {
                // one row per code: the row there is the one at that place
                EXPECT_EQ(codigo, caso.esperados[topo]) << rotulo.toStdString();
            }
            // not reached from either end: the codes are dense, so the
            // middle; names are not (250 beginning with T, 20,000 with X),
            // so only somewhere among the X
            const int lugar = int(caso.esperados.indexOf(codigo));
            ASSERT_GT(lugar, caso.tamanhoExato ? 10000 : 200) << rotulo.toStdString();
            ASSERT_LT(lugar, caso.tamanhoExato ? 10250 : 20200) << rotulo.toStdString();
            ds.moveTo(topo + 1);

            // walked from there (by the dataset alone, no grid reading the
            // rows it shows), every row comes once and in order, the deleted
            // one still there (the list is one moment)
            grade.reset();
            QList<int> vistos;
            QList<int> esperados;
            if (QString(caminho) == "down to the end") {
                vistos << int(ds.field("CODTECNICO").asInteger());
                for (ds.next(); !ds.eof(); ds.next())
                    vistos << int(ds.field("CODTECNICO").asInteger());
                esperados = caso.esperados.mid(lugar);
            } else if (QString(caminho) == "up to the top") {
                vistos << int(ds.field("CODTECNICO").asInteger());
                for (ds.prior(); !ds.bof(); ds.prior())
                    vistos << int(ds.field("CODTECNICO").asInteger());
                esperados = caso.esperados.mid(0, lugar + 1);
                std::reverse(esperados.begin(), esperados.end());
                EXPECT_EQ(ds.recNo(), 1) << rotulo.toStdString();
            } else {
                for (ds.first(); !ds.eof(); ds.next())
                    vistos << int(ds.field("CODTECNICO").asInteger());
                esperados = caso.esperados;
                EXPECT_TRUE(ds.sizeExact()) << rotulo.toStdString();
                EXPECT_EQ(ds.recordCount(), 20250) << rotulo.toStdString();
            }
            EXPECT_EQ(vistos.size(), esperados.size()) << rotulo.toStdString();
            for (int i = 0; i < std::min(vistos.size(), esperados.size()); ++i)
                if (vistos[i] != esperados[i]) {
                    ADD_FAILURE() << rotulo.toStdString() << ": row " << i << " walked is " << vistos[i] << ", not "
                                  << esperados[i];
                    break;
                }
            execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (10100, 'X10100')");
        }
    }
}

TEST(OrdemLimitada, TheListIsReadFromAValueOfItsFirstSortColumnInBothDirections)
{
    const struct {
        const char* sql;
        const char* adiante; // "" when the list cannot be read from a value
        const char* atras;
    } casos[] = {
        {"select * from T order by A", "select * from T WHERE A >= :K order by A", "select * from T WHERE A < :K ORDER BY A DESC"},
        {"select * from T, U where U.K = T.K or T.X = 1 PLAN JOIN (T ORDER IX_A, U INDEX (IX_K)) order by T.A desc, T.B",
         "select * from T, U where (U.K = T.K or T.X = 1) AND T.A <= :K PLAN JOIN (T ORDER IX_A, U INDEX (IX_K)) order by T.A desc, T.B",
         "select * from T, U where (U.K = T.K or T.X = 1) AND T.A > :K PLAN JOIN (T ORDER IX_A_DESC, U INDEX (IX_K)) ORDER BY T.A ASC, T.B DESC"},
        {"select * from T where A in (select A from U where B = 1 order by A) order by B",
         "select * from T where (A in (select A from U where B = 1 order by A)) AND B >= :K order by B",
         "select * from T where (A in (select A from U where B = 1 order by A)) AND B < :K ORDER BY B DESC"},
        // a select that bounds the column already: the value and the list's
        // far end come first, as the bounds the server walks the index by
        {"select * from T where A >= :I and A <= :F order by A, B",
         "select * from T where A >= :K AND A <= :K_FIM AND (A >= :I and A <= :F) order by A, B",
         "select * from T where A < :K AND A >= :K_INI AND (A >= :I and A <= :F) ORDER BY A DESC, B DESC"},
        {"select * from T where :I < T.A order by T.A desc",
         "select * from T where T.A <= :K AND T.A >= :K_FIM AND (:I < T.A) order by T.A desc",
         "select * from T where T.A > :K AND T.A <= :K_INI AND (:I < T.A) ORDER BY T.A ASC"},
        {"select * from T where A between 1 and 9 PLAN (T ORDER IX_A) order by A",
         "select * from T where A >= :K AND A <= :K_FIM AND (A between 1 and 9) PLAN (T ORDER IX_A) order by A",
         "select * from T where A < :K AND A >= :K_INI AND (A between 1 and 9) PLAN (T ORDER IX_A_DESC) ORDER BY A DESC"},
        // not a column, or a select that is not one list in one order
        {"select * from T order by UPPER(A)", "", ""},
        {"select * from T order by 1", "", ""},
        {"select A, count(*) from T group by A order by A", "", ""},
        {"select A from T union select A from U order by A", "", ""},
        {"select first 10 * from T order by A", "", ""},
        {"select * from T", "", ""},
    };
    for (const auto& c : casos) {
        const BoundedSelect b
            = boundedOrderSql(c.sql, "K", [](const QString& ix) { return ix == "IX_A" ? QString("IX_A_DESC") : QString(); });
        EXPECT_EQ(b.forward.toStdString(), std::string(c.adiante)) << c.sql;
        EXPECT_EQ(b.backward.toStdString(), std::string(c.atras)) << c.sql;
    }
}

TEST(OrdemLimitada, AListSortedByTwoColumnsIsReadFromAPairOfValues)
{
    const struct {
        const char* sql;
        const char* par;     // from the pair on, within the first value
        const char* depois;  // after the first value
        const char* parAtras; // before the pair, within the first value
        const char* sonda;   // the first row from a value of the second column
    } casos[] = {
        {"select * from T order by A, B",
         "select * from T WHERE A = :K AND B >= :K_2 order by A, B",
         "select * from T WHERE A > :K order by A, B",
         "select * from T WHERE A = :K AND B < :K_2 ORDER BY A DESC, B DESC",
         "SELECT FIRST 1 * from T WHERE B >= :K_SONDA ORDER BY B"},
        // both descending, a WHERE and a PLAN of its own: the sample takes
        // neither the PLAN nor the order
        {"select * from T where X = 1 PLAN (T ORDER IX_A) order by T.A desc, T.B desc",
         "select * from T where (X = 1) AND T.A = :K AND T.B <= :K_2 PLAN (T ORDER IX_A) order by T.A desc, T.B desc",
         "select * from T where (X = 1) AND T.A < :K PLAN (T ORDER IX_A) order by T.A desc, T.B desc",
         "select * from T where (X = 1) AND T.A = :K AND T.B > :K_2 PLAN (T ORDER IX_A_DESC) ORDER BY T.A ASC, T.B ASC",
         "SELECT FIRST 1 * from T where (X = 1) AND T.B >= :K_SONDA ORDER BY T.B"},
        // one column only, or a period of its own: no pair
        {"select * from T order by A", "", "", "", ""},
        {"select * from T where A >= :I and A <= :F order by A, B", "", "", "", ""},
    };
    for (const auto& c : casos) {
        const BoundedSelect b
            = boundedOrderSql(c.sql, "K", [](const QString& ix) { return ix == "IX_A" ? QString("IX_A_DESC") : QString(); });
        EXPECT_EQ(b.tieForward.toStdString(), std::string(c.par)) << c.sql;
        EXPECT_EQ(b.afterRun.toStdString(), std::string(c.depois)) << c.sql;
        EXPECT_EQ(b.tieBackward.toStdString(), std::string(c.parAtras)) << c.sql;
        EXPECT_EQ(b.probe.toStdString(), std::string(c.sonda)) << c.sql;
    }
}

TEST_F(Lista, RandomMovesThroughALongListSeeEveryRowOnceInItsOrder)
{
    // 30,000 technicians more, named by a scramble of their codes: about
    // four share each name; then one in 97 has no name (they come first
    // going up and last going down); then only three names are left.  By
    // the name alone, with rows without a name or with three names, no list
    // is read from a value (their first rows share one value, and rows of
    // one name come in the same order from either end); by the name and the
    // code (the table's key), either way, every phase is, from the pair of
    // values estimated at the place (the code tells apart the rows of one
    // name; going down, the rows without a name come last, after the
    // rows after the last name).
    execSql(conn, "EXECUTE BLOCK AS DECLARE N INT = 251; BEGIN WHILE (N <= 30250) DO BEGIN "
                  "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:N, 'N' || LPAD(MOD(:N * 7919, 7500), 4, '0')); "
                  "N = N + 1; END END");
    const char* fases[] = {"names shared by about four", "some without a name", "three names"};
    for (int fase = 0; fase < 3; ++fase) {
        if (fase == 1)
            execSql(conn, "UPDATE TECNICO SET NOMTECNICO = NULL WHERE MOD(CODTECNICO, 97) = 0");
        if (fase == 2)
            execSql(conn, "UPDATE TECNICO SET NOMTECNICO = 'N' || MOD(CODTECNICO, 3)");
        for (const char* ordem :
             {"order by NOMTECNICO", "order by NOMTECNICO desc", "order by NOMTECNICO, CODTECNICO",
              "order by NOMTECNICO desc, CODTECNICO desc"}) {
            const bool desce = QString(ordem).endsWith("desc");
            const bool soNome = !QString(ordem).contains("CODTECNICO");
            const std::string rotulo = std::string(ordem) + ", " + fases[fase];
            DataSet ds(conn, QString("select CODTECNICO, NOMTECNICO from TECNICO ") + ordem);
            ds.setReadOnly(true);
            ds.setPageSize(50);
            ds.setSizeHint("select count(*) from TECNICO");
            ds.open();
            ds.last();
            // in the list's order: nulls first going up, last going down
            const auto antes = [desce](const QVariant& a, const QVariant& b) {
                if (a.isNull() || b.isNull())
                    return desce ? !a.isNull() && b.isNull() : a.isNull() && !b.isNull();
                return desce ? a.toString() > b.toString() : a.toString() < b.toString();
            };
            std::mt19937 sorte(unsigned(3 + fase));
            int lidosDeUmValor = 0; // jumps read from a value
            for (int salto = 0; salto < 40; ++salto) {
                // the middle first, then anywhere
                const int alvo = salto == 0 ? ds.recordCount() / 2 : int(sorte() % unsigned(ds.recordCount())) + 1;
                ds.moveTo(alvo);
                ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << rotulo << " jump " << salto;
                lidosDeUmValor += ds.seekRows() > 0 ? 1 : 0;
                QVariant anterior = ds.value("NOMTECNICO");
                const bool adiante = sorte() % 2;
                for (int passo = 0; passo < 120; ++passo) {
                    if (adiante)
                        ds.next();
                    else
                        ds.prior();
                    if (ds.eof() || ds.bof())
                        break;
                    ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << rotulo << " jump " << salto << " step " << passo;
                    const QVariant nome = ds.value("NOMTECNICO");
                    // never out of the list's order
                    EXPECT_FALSE(adiante ? antes(nome, anterior) : antes(anterior, nome))
                        << rotulo << " jump " << salto << " step " << passo;
                    anterior = nome;
                }
            }
            if (soNome && fase > 0)
                EXPECT_EQ(lidosDeUmValor, 0) << rotulo;
            else
                EXPECT_GT(lidosDeUmValor, 20) << rotulo;
            // and the whole list from the top: every technician once, in order
            QSet<int> vistos;
            QVariant anterior;
            int linhas = 0;
            bool ordenada = true;
            for (ds.first(); !ds.eof(); ds.next(), ++linhas) {
                ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << rotulo << " row " << linhas;
                const QVariant nome = ds.value("NOMTECNICO");
                if (linhas > 0 && antes(nome, anterior))
                    ordenada = false;
                anterior = nome;
                vistos.insert(int(ds.field("CODTECNICO").asInteger()));
            }
            EXPECT_TRUE(ordenada) << rotulo;
            EXPECT_EQ(linhas, 30250) << rotulo;
            EXPECT_EQ(vistos.size(), 30250) << rotulo;
            EXPECT_TRUE(ds.sizeExact()) << rotulo;
            EXPECT_EQ(ds.recordCount(), 30250) << rotulo;
        }
    }
}

TEST_F(Lista, ALongRunOfOneValueSortedByTheKeyIsReadFromThePairOfValuesAtThePlace)
{
    // 30,000 technicians, "ABERTO" the codes that 50 divides (600), the
    // others "FECHADO" (29,400): by the name then the code, a place in the
    // closed ones is their (place - 600)-th code, about (place - 599) * 50 /
    // 49 going up; going down the closed ones come first, from 29,999 down.
    execSql(conn, "EXECUTE BLOCK AS DECLARE N INT = 251; BEGIN WHILE (N <= 30000) DO BEGIN "
                  "INSERT INTO TECNICO (CODTECNICO) VALUES (:N); N = N + 1; END END");
    execSql(conn, "UPDATE TECNICO SET NOMTECNICO = IIF(MOD(CODTECNICO, 50) = 0, 'ABERTO', 'FECHADO')");
    const struct {
        const char* ordem;
        bool desce;
    } casos[] = {{"order by NOMTECNICO, CODTECNICO", false}, {"order by NOMTECNICO desc, CODTECNICO desc", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ordem);
        DataSet ds(conn, QString("select CODTECNICO, NOMTECNICO from TECNICO ") + c.ordem);
        ds.setReadOnly(true);
        ds.setPageSize(50);
        ds.setSizeHint("select count(*) from TECNICO");
        ds.open();
        ds.last();
        EXPECT_EQ(ds.field("CODTECNICO").asInteger(), c.desce ? 50 : 29999);
        EXPECT_EQ(ds.recordCount(), 30000);
        const auto antes = [&c](const QVariantList& a, const QVariantList& b) {
            const int n = QString::compare(a[1].toString(), b[1].toString());
            const int k = n != 0 ? n : (a[0].toInt() < b[0].toInt() ? -1 : a[0].toInt() > b[0].toInt() ? 1 : 0);
            return c.desce ? k > 0 : k < 0;
        };
        for (const int lugar : {15000, 24000, 7000}) {
            SCOPED_TRACE(lugar);
            const qint64 lidas = Query::rowsFetched();
            ds.moveTo(lugar + 1);
            // read from the pair estimated there: the samples along the
            // codes once, then a page
            EXPECT_GT(ds.seekRows(), 0);
            EXPECT_LE(Query::rowsFetched() - lidas, lugar == 15000 ? 300 : 100);
            EXPECT_EQ(ds.value("NOMTECNICO").toString(), "FECHADO");
            const double esperado = c.desce ? 30000.0 - (lugar + 1) * 50.0 / 49.0 : (lugar - 599) * 50.0 / 49.0;
            EXPECT_NEAR(double(ds.field("CODTECNICO").asInteger()), esperado, 1500.0);
            // on from there both ways, in the list's order
            for (const bool adiante : {true, false}) {
                ds.moveTo(lugar + 1);
                QVariantList anterior {ds.value("CODTECNICO"), ds.value("NOMTECNICO")};
                for (int passo = 0; passo < 200; ++passo) {
                    adiante ? ds.next() : ds.prior();
                    ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << passo;
                    const QVariantList atual {ds.value("CODTECNICO"), ds.value("NOMTECNICO")};
                    EXPECT_TRUE(adiante ? antes(anterior, atual) : antes(atual, anterior)) << passo;
                    anterior = atual;
                }
            }
        }
        // the whole list from the top: every technician once, in order
        QSet<int> vistos;
        QVariantList anterior;
        int linhas = 0;
        bool ordenada = true;
        for (ds.first(); !ds.eof(); ds.next(), ++linhas) {
            ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << linhas;
            const QVariantList atual {ds.value("CODTECNICO"), ds.value("NOMTECNICO")};
            if (linhas > 0 && !antes(anterior, atual))
                ordenada = false;
            anterior = atual;
            vistos.insert(atual[0].toInt());
        }
        EXPECT_TRUE(ordenada);
        EXPECT_EQ(linhas, 30000);
        EXPECT_EQ(vistos.size(), 30000);
        EXPECT_TRUE(ds.sizeExact());
        EXPECT_EQ(ds.recordCount(), 30000);
    }
}

TEST_F(Lista, ALongRunOfOnePriceIsReadFromThePairAtThePlaceInThePricesOrder)
{
    // 30,000 products P00001 to P30000 priced 5.00, 10.00 and 20.00 in turn
    // (by the number's rest by 3: 0, 1, 2), sorted by the price, then the
    // code: 10,000 of each, the prices in the numbers' order (as texts
    // "10.00" would come first), and a place in each the code about three
    // times its place in the run
    execSql(conn, "EXECUTE BLOCK AS DECLARE N INT = 1; BEGIN WHILE (N <= 30000) DO BEGIN "
                  "INSERT INTO PRODUTO (CODIGO, COD_PROD, PRECO) VALUES ('P' || LPAD(:N, 5, '0'), :N, "
                  "DECODE(MOD(:N, 3), 0, 5, 1, 10, 20)); N = N + 1; END END");
    DataSet ds(conn, "select CODIGO, PRECO from PRODUTO order by PRECO, CODIGO");
    ds.setReadOnly(true);
    ds.setPageSize(50);
    ds.setSizeHint("select count(*) from PRODUTO");
    ds.open();
    ds.last();
    EXPECT_EQ(ds.field("CODIGO").asString(), "P29999");
    const struct {
        int lugar;
        qint64 preco;  // cents
        int codigo;    // about
    } casos[] = {{6000, 500, 3 * 6001}, {24000, 2000, 2 + 3 * 4000}, {15000, 1000, 1 + 3 * 5000}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lugar);
        ds.moveTo(c.lugar + 1);
        EXPECT_GT(ds.seekRows(), 0);
        EXPECT_EQ(ds.field("PRECO").asCents(), c.preco);
        // the place an estimate from the rows sampled: within a tenth of
        // the list (3,000 rows, 9,000 codes), not at the price's first row
        EXPECT_NEAR(ds.field("CODIGO").asString().mid(1).toDouble(), double(c.codigo), 9000.0);
    }
    // from the top, every product once, in the prices' order
    int linhas = 0;
    qint64 anterior = 0;
    bool ordenada = true;
    for (ds.first(); !ds.eof(); ds.next(), ++linhas) {
        ASSERT_TRUE(ds.rowLoaded(ds.recNo() - 1)) << linhas;
        ordenada = ordenada && ds.field("PRECO").asCents() >= anterior;
        anterior = ds.field("PRECO").asCents();
    }
    EXPECT_TRUE(ordenada);
    EXPECT_EQ(linhas, 30000);
    EXPECT_EQ(ds.recordCount(), 30000);
}

TEST_F(Lista, AListOpenedInAShownGridReadsItsScreenAndALittleMoreThenPagesAsItIsScrolled)
{
    for (const bool mostrada : {true, false}) {
        SCOPED_TRACE(mostrada ? "a grid on screen" : "a grid not shown");
        DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by NOMTECNICO");
        ds.setReadOnly(true);
        ds.setPageSize(50);
        DataGrid grade;
        grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
        grade.resize(300, 200);
        if (mostrada)
            grade.show();
        const qint64 antes = Query::rowsFetched();
        ds.open();
        QCoreApplication::processEvents();
        const qint64 lidas = Query::rowsFetched() - antes;
        if (!mostrada) {
            EXPECT_EQ(lidas, 50); // a whole page: nothing tells what is shown
            continue;
        }
        // every row on screen, and more (the grid sees the list goes on),
        // but not a whole page: a search whose matches lie far apart walks
        // no further than the screen needs
        const int naTela = testsupport::rowsInView(grade);
        ASSERT_GT(naTela, 3);
        EXPECT_GT(lidas, naTela);
        EXPECT_LT(lidas, 50);
        for (int r = 0; r < naTela; ++r)
            EXPECT_TRUE(ds.rowLoaded(r)) << r;
        // walked down, every technician once, in order
        grade.setFocus();
        QList<int> vistos{int(ds.field("CODTECNICO").asInteger())};
        for (int i = 0; i < 300 && ds.recNo() < 250; ++i) {
            QTest::keyClick(&grade, Qt::Key_Down);
            vistos << int(ds.field("CODTECNICO").asInteger());
        }
        EXPECT_EQ(vistos, intervalo(1, 250));
        EXPECT_TRUE(ds.sizeExact());
    }
}

TEST_F(Lista, WalkedUpFromTheEndPastRowsEstimatedTooFewEveryRowComesOnceInItsPlace)
{
    // sparse codes at both ends and 1,000 crowded between them: the codes
    // read at the ends say there are about 60 rows between, and the rows
    // read upwards from the end run past that estimate
    Transaction tr(conn);
    execSql(conn, "DELETE FROM TECNICO", {}, &tr);
    QList<int> codigos;
    for (int i = 1; i <= 20; ++i)
        codigos << 1000 * i;
    for (int c = 50000; c < 51000; ++c)
        codigos << c;
    for (int i = 60; i < 120; ++i)
        codigos << 1000 * i;
    for (int c : codigos)
        execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, 'N' || :C)", {{"C", c}}, &tr);
    tr.commit();
    // a short grid: few rows read from the start
    for (const int altura : {100, 200}) {
        SCOPED_TRACE(altura);
        DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO PLAN (TECNICO ORDER PK_TECNICO) "
                         "order by CODTECNICO");
        ds.setReadOnly(true);
        ds.setPageSize(50);
        DataGrid grade;
        grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
        grade.resize(300, altura);
        grade.show();
        ds.open();
        const int lidas = ds.recordCount();
        grade.setFocus();
        QTest::keyClick(&grade, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(ds.field("CODTECNICO").asInteger(), 119000);
        ASSERT_FALSE(ds.sizeExact());
        // the rows read from the start stay where they are, whatever comes
        // in after them
        QList<QPersistentModelIndex> doInicio;
        for (int r = 0; r < lidas; ++r)
            doInicio << QPersistentModelIndex(grade.gridModel()->index(r, 0));
        QList<int> vistos{int(ds.field("CODTECNICO").asInteger())};
        bool emDia = true; // the grid knows every row the list has
        for (int i = 0; i < 1200 && ds.recNo() > 1; ++i) {
            QTest::keyClick(&grade, Qt::Key_Up);
            vistos << int(ds.field("CODTECNICO").asInteger());
            emDia = emDia && grade.gridModel()->rowCount() == ds.recordCount()
                && grade.currentIndex().row() == ds.recNo() - 1;
        }
        std::reverse(vistos.begin(), vistos.end());
        EXPECT_EQ(vistos, codigos);
        EXPECT_TRUE(emDia);
        EXPECT_TRUE(ds.sizeExact());
        EXPECT_EQ(ds.recordCount(), codigos.size());
        for (int r = 0; r < doInicio.size(); ++r) {
            EXPECT_EQ(doInicio[r].row(), r);
            EXPECT_EQ(doInicio[r].data().toInt(), codigos[r]) << r;
        }
    }
}

// The rows read far from both ends give way when they meet the rows read
// from an end, and are read again from there; the row the list is on stays
// read.  A row chosen in the middle of a long list, then the grid scrolled
// (the wheel, the scroll bar) page by page to either end: the rows shown are
// read, and the chosen row is still there to be taken.
TEST_F(Lista, ARowChosenInTheMiddleStaysReadWhileTheGridIsScrolledToAnEnd)
{
    maisTecnicos();
    for (const bool desce : {true, false}) {
        SCOPED_TRACE(desce ? "down to the end" : "up to the top");
        DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
        DataGrid grade;
        naGrade(ds, grade);
        grade.setFocus();
        QTest::keyClick(&grade, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(ds.recordCount(), 20250);
        QScrollBar* barra = grade.verticalScrollBar();
        testsupport::arrasta(barra, barra->maximum() / 2);
        ASSERT_GT(ds.seekRows(), 0); // read from the code estimated there
        const int escolhida = grade.rowAt(0) + 1;
        ds.moveTo(escolhida);
        ASSERT_EQ(ds.field("CODTECNICO").asInteger(), escolhida);
        int passos = 0;
        for (; passos < 5000 && barra->value() != (desce ? barra->maximum() : barra->minimum()); ++passos) {
            barra->triggerAction(desce ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
            ASSERT_EQ(ds.recNo(), escolhida) << "step " << passos;
            ASSERT_TRUE(ds.rowLoaded(escolhida - 1)) << "step " << passos;
            ASSERT_EQ(ds.field("CODTECNICO").asInteger(), escolhida) << "step " << passos;
        }
        EXPECT_LT(passos, 5000);
        const int topo = grade.rowAt(0);
        ASSERT_TRUE(ds.rowLoaded(topo));
        EXPECT_EQ(ds.rawValueAt(topo, 0).toInt(), topo + 1);
        EXPECT_EQ(ds.recordCount(), 20250);
    }
}
