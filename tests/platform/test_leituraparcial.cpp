// Reading large tables a little at a time: typed-prefix conditions, pages of
// a grid's dataset, browsing one row per step by key, and the server's plan.
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "leiturabusca.h"
#include "testsupport.h"

#include <QScrollBar>
#include <functional>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Leitura : ::testing::Test {
    testsupport::ScratchDir dir;
    Connection conn;
    void SetUp() override
    {
        conn.open(testsupport::freshDatabase(dir));
        // technicians 1..250 named T001..T250, code 7 in lower case
        Transaction tr(conn);
        for (int i = 1; i <= 250; ++i)
            execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)",
                    {{"C", i}, {"N", i == 7 ? QString("t007") : QString("T%1").arg(i, 3, 10, QChar('0'))}}, &tr);
        tr.commit();
    }
    static QList<int> codigos(DataSet& ds)
    {
        QList<int> l;
        for (int r = 0; r < ds.recordCount(); ++r)
            l << ds.rawValueAt(r, 0).toInt();
        return l;
    }
};

} // namespace

TEST(PrefixSearch, StartingWithUnlessAWildcardIsTyped)
{
    const struct {
        const char* digitado;
        const char* condicao;
        const char* valor;
    } casos[] = {
        {"ana", "UPPER(C.NOME) STARTING WITH UPPER(CAST(:P AS VARCHAR(8191)))", "ana"},
        {"O'BRIEN; --", "UPPER(C.NOME) STARTING WITH UPPER(CAST(:P AS VARCHAR(8191)))", "O'BRIEN; --"},
        // a beginning before the first wildcard is sought first
        {"a%b", "UPPER(C.NOME) STARTING WITH UPPER(LEFT(CAST(:P AS VARCHAR(8191)), 1)) and "
                "UPPER(C.NOME) LIKE UPPER(CAST(:P AS VARCHAR(8191)))", "a%b%"},
        {"MAR_Z%U", "UPPER(C.NOME) STARTING WITH UPPER(LEFT(CAST(:P AS VARCHAR(8191)), 3)) and "
                    "UPPER(C.NOME) LIKE UPPER(CAST(:P AS VARCHAR(8191)))", "MAR_Z%U%"},
        {"MA%R_", "UPPER(C.NOME) STARTING WITH UPPER(LEFT(CAST(:P AS VARCHAR(8191)), 2)) and "
                  "UPPER(C.NOME) LIKE UPPER(CAST(:P AS VARCHAR(8191)))", "MA%R_%"},
        {"_x", "UPPER(C.NOME) LIKE UPPER(CAST(:P AS VARCHAR(8191)))", "_x%"},
        {"%x", "UPPER(C.NOME) LIKE UPPER(CAST(:P AS VARCHAR(8191)))", "%x%"},
    };
    for (const auto& c : casos) {
        const PrefixSearch p = prefixSearch("C.NOME", "P", QString::fromUtf8(c.digitado));
        EXPECT_EQ(p.condition, c.condicao) << c.digitado;
        EXPECT_EQ(p.value, c.valor) << c.digitado;
    }
}

TEST_F(Leitura, PrefixMatchesLikeAndSeeksTheIndex)
{
    // same rows as LIKE text% for every typed text, wildcards included
    for (const char* t : {"t00", "T01", "t007", "T2", "X", "%5", "T_0", "t", "t%1", "T0%0_", "_0"}) {
        const PrefixSearch p = prefixSearch("NOMTECNICO", "P", t);
        Query a(conn, "select CODTECNICO from TECNICO where " + p.condition + " order by CODTECNICO");
        a.bind("P", p.value);
        a.setCapturePlan(true);
        a.exec();
        Query b(conn, "select CODTECNICO from TECNICO where UPPER(NOMTECNICO) LIKE UPPER(:P) order by CODTECNICO");
        b.bind("P", QString::fromUtf8(t) + "%");
        b.exec();
        ASSERT_EQ(a.rowCount(), b.rowCount()) << t;
        for (int i = 0; i < a.rowCount(); ++i)
            EXPECT_EQ(a.row(i).at(0), b.row(i).at(0)) << t;
        // and the same rows told apart once read, by the searches that move
        // to a row of their list
        QList<int> lidos;
        for (int i = 1; i <= 250; ++i)
            if (prefixMatches(i == 7 ? QString("t007") : QString("T%1").arg(i, 3, 10, QChar('0')), t))
                lidos << i;
        QList<int> achados;
        for (int i = 0; i < b.rowCount(); ++i)
            achados << b.row(i).at(0).toInt();
        EXPECT_EQ(lidos, achados) << t;
        // a seek unless the text begins with a wildcard
        if (t[0] != '%' && t[0] != '_') {
            EXPECT_TRUE(a.plan().contains("IX_TECNICO_NOMTECNICO_UP")) << a.plan().toStdString();
        }
    }
    // the plan is kept only when asked for
    Query c(conn, "select * from TECNICO where CODTECNICO = 3");
    c.exec();
    EXPECT_TRUE(c.plan().isEmpty());
    QStringList vistos;
    Query::setPlanObserver([&](const QString&, const QString& plano) { vistos << plano; });
    c.exec();
    Query::setPlanObserver({});
    EXPECT_EQ(vistos, QStringList{"PLAN (TECNICO INDEX (PK_TECNICO))"});
}

TEST_F(Leitura, ATextLongerThanTheColumnFindsNothing)
{
    // typed or pasted beyond the column's width, with or without a wildcard
    for (const QString& t : {QString(61, 'T'), QString(9000, 'T'), QString(61, 'T') + "%"}) {
        const PrefixSearch p = prefixSearch("NOMTECNICO", "P", t);
        Query q(conn, "select count(*) from TECNICO where " + p.condition);
        q.bind("P", p.value);
        q.exec();
        EXPECT_EQ(q.row(0).at(0).toInt(), 0) << t.size();
    }
}

TEST_F(Leitura, PagesAreFetchedAsNeeded)
{
    DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
    ds.setReadOnly(true);
    ds.setPageSize(100);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 100);
    EXPECT_TRUE(ds.canFetchMore());

    // moving past the fetched rows fetches the next page
    ds.moveTo(100);
    ds.next();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 101);
    EXPECT_EQ(ds.recordCount(), 200);
    // locate looks further than the fetched rows
    EXPECT_TRUE(ds.locate("NOMTECNICO", "T240"));
    EXPECT_EQ(ds.recNo(), 240);
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_FALSE(ds.locate("NOMTECNICO", "T999"));
    EXPECT_EQ(ds.recNo(), 240);

    // last() reaches the end; reopening starts over with one page; the
    // rows between are read when wanted, and the size is exact once the
    // rows read from the start reach the ones read from the end
    ds.open();
    ds.last();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 250);
    ds.fetchAll();
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_TRUE(ds.sizeExact());
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 250);

    // the grid asks for rows as it scrolls
    ds.open();
    DataGrid grade;
    grade.setDataSet(&ds, {{"CODTECNICO", "Código"}, {"NOMTECNICO", "Técnico"}});
    grade.resize(300, 200);
    grade.show();
    EXPECT_EQ(grade.gridModel()->rowCount(), 100);
    grade.setFocus();
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&grade, Qt::Key_PageDown);
    EXPECT_EQ(grade.gridModel()->rowCount(), 250);
    EXPECT_EQ(ds.recNo(), 250);
}

TEST_F(Leitura, ABlockPagesThroughItsOwnParameters)
{
    // named parameters only in the block's list; in its body a colon marks
    // the block's own variables
    DataSet ds(conn, "EXECUTE BLOCK (DE INTEGER = :DE, PRIMEIRA INTEGER = :PRIMEIRA, ULTIMA INTEGER = :ULTIMA)\n"
                     "RETURNS (CODTECNICO INTEGER, NOMTECNICO VARCHAR(60), MARCA VARCHAR(10))\n"
                     "AS DECLARE C INTEGER = 0;\n"
                     "BEGIN\n"
                     "  FOR SELECT CODTECNICO, NOMTECNICO FROM TECNICO WHERE CODTECNICO >= :DE ORDER BY CODTECNICO\n"
                     "      INTO :CODTECNICO, :NOMTECNICO DO\n"
                     "  BEGIN\n"
                     "    C = C + 1;\n"
                     "    MARCA = ':NAO';\n"
                     "    IF (C >= PRIMEIRA) THEN SUSPEND;\n"
                     "    IF (C >= ULTIMA) THEN EXIT;\n"
                     "  END\n"
                     "END");
    ds.setReadOnly(true);
    ds.setPageSize(100);
    ds.setPageParams("PRIMEIRA", "ULTIMA");
    ds.setParam("DE", 11);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 100);
    EXPECT_TRUE(ds.canFetchMore());
    EXPECT_EQ(ds.field("MARCA").asString(), ":NAO");
    ds.last();
    EXPECT_EQ(ds.recordCount(), 240);
    QList<int> codigos;
    for (ds.first(); !ds.eof(); ds.next())
        codigos << ds.field("CODTECNICO").asInteger();
    QList<int> esperados;
    for (int i = 11; i <= 250; ++i)
        esperados << i;
    EXPECT_EQ(codigos, esperados);
}

TEST_F(Leitura, KeyedBrowseReadsOneRowPerStep)
{
    DataSet ds(conn, "select * from TECNICO order by NOMTECNICO");
    ds.setKeyedBrowse("CODTECNICO");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 1);
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 1);
    ds.next();
    ds.next();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 3);
    ds.last();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 250);
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 250);
    ds.prior();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 249);
    EXPECT_EQ(ds.recordCount(), 1);

    // locate: by key, by the beginning of a name in any case; a miss stays
    EXPECT_TRUE(ds.locate("CODTECNICO", 120));
    EXPECT_EQ(ds.field("NOMTECNICO").asString(), "T120");
    EXPECT_TRUE(ds.locate("NOMTECNICO", "T00", {true, true}));
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 1);
    EXPECT_TRUE(ds.locate("NOMTECNICO", "T007", {true, false}));
    EXPECT_EQ(ds.field("NOMTECNICO").asString(), "t007");
    EXPECT_FALSE(ds.locate("CODTECNICO", 999));
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 7);

    // editing and deleting apply by key; a deleted row gives way to the next
    ds.edit();
    ds.field("NOMTECNICO").setString("SETE");
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(queryValue(conn, "select NOMTECNICO from TECNICO where CODTECNICO = 7").toString(), "SETE");
    ASSERT_TRUE(ds.remove());
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 8);
    ds.applyUpdates();
    EXPECT_EQ(queryValue(conn, "select count(*) from TECNICO where CODTECNICO = 7").toInt(), 0);
    ds.prior();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 6);
    ds.last();
    ASSERT_TRUE(ds.remove()); // the last one: the row before it
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 249);
    ds.applyUpdates();

    // a new row is browsed from like any other
    ds.append();
    ds.field("CODTECNICO").setInteger(500);
    ds.field("NOMTECNICO").setString("NOVO");
    ds.post();
    ds.applyUpdates();
    ds.prior();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 249);
    ds.next();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 500);

    // refresh rereads the row shown, or its neighbour when it has gone
    execSql(conn, "update TECNICO set NOMTECNICO = 'MUDOU' where CODTECNICO = 500");
    ds.refresh();
    EXPECT_EQ(ds.field("NOMTECNICO").asString(), "MUDOU");
    execSql(conn, "delete from TECNICO where CODTECNICO = 500");
    ds.refresh();
    EXPECT_EQ(ds.field("CODTECNICO").asInteger(), 249);
}

TEST_F(Leitura, KeyedBrowseOverSeveralKeyFields)
{
    execSql(conn, "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, VALOR) VALUES ('2026-03-01', '10:00:00', 1, 2, 1)");
    execSql(conn, "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, VALOR) VALUES ('2026-03-01', '10:00:00', 1, 1, 2)");
    execSql(conn, "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, VALOR) VALUES ('2026-03-01', '09:00:00', 2, 3, 3)");
    execSql(conn, "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, VALOR) VALUES ('2026-02-28', '18:00:00', 1, 1, 4)");
    DataSet ds(conn, "select * from MOV_CAIXA");
    ds.setReadOnly(true);
    ds.setKeyedBrowse(QStringList{"DATA_MOV", "HORA", "TERMINAL", "CAIXA"});
    ds.open();
    QList<int> ida, volta;
    for (ds.first(); !ds.eof(); ds.next())
        ida << int(ds.field("VALOR").asCents() / 100);
    for (ds.last(); !ds.bof(); ds.prior())
        volta << int(ds.field("VALOR").asCents() / 100);
    EXPECT_EQ(ida, (QList<int>{4, 3, 2, 1}));
    EXPECT_EQ(volta, (QList<int>{1, 2, 3, 4}));
}

// A search form's counts, typed on key by key: a text that extends the last
// one matches the same rows or fewer, so only the counts whose answer could
// change are run again, and the way chosen is the one fresh counts choose.
TEST_F(Leitura, TypingOnRunsOnlyTheCountsTheLastOnesDoNotAnswer)
{
    using L = LeituraBusca;
    // what the counting statements answer now, and how often they ran
    int achados = 0, noInicio = 0, amostra = 0, contouAchados = 0, contouInicio = 0, contouAmostra = 0;
    bool falha = false;
    const auto conta = [&](int& vezes, const int& valor) {
        ++vezes;
        return ComandoSql{falha ? QStringLiteral("select nada from lugar_nenhum")
                                : QStringLiteral("select %1 from RDB$DATABASE").arg(valor),
                          {}};
    };
    SondasDaBusca sondas;
    const struct {
        const char* contexto;
        const char* texto;
        bool mesmaColuna;
        int achados, noInicio, amostra; // the counts' answers at this keystroke
        bool falha;
        int contaAchados, contaInicio, contaAmostra; // counts expected to run
        L esperada;
    } teclas[] = {
        {"A", "XR", false, 200, 20, 0, false, 1, 1, 0, L::Percorre},     // 20 of the first 200: the walk
        {"A", "XR-", false, 200, 0, 0, false, 1, 1, 0, L::Filtra},       // a longer beginning, and 20 could fall
        // same beginning; none of the first rows can only stay none; the
        // pattern sampled on the beginning's first rows: 40 of them, the
        // walk finds a screen within the beginning's first rows
        {"A", "XR-%", false, 200, 0, 40, false, 0, 0, 1, L::Filtra},
        {"A", "XR-%5", false, 200, 0, 1, false, 0, 0, 1, L::Ordena},     // 1: rare, sought and sorted
        {"A", "XR-%55", false, 200, 0, 1, false, 0, 0, 0, L::Ordena},    // and 1 can only fall
        {"A", "XR-%", false, 200, 0, 40, false, 1, 1, 1, L::Filtra},     // a key erased: counted afresh
        {"B", "XR-%5", false, 200, 9, 1, false, 1, 1, 0, L::Percorre},   // another sort order or kind; the walk
        {"B", "XR-%55", false, 200, 0, 5, false, 0, 1, 1, L::Filtra},    // 9 may have fallen to none
        {"D", "XR-%5", false, 200, 2, 0, false, 1, 1, 0, L::Filtra},     // a few of the first rows: walked unsampled
        {"D", "XR-%55", false, 200, 0, 1, false, 0, 1, 1, L::Ordena},    // the few may have fallen to none
        {"A", "ZU", false, 5, 0, 0, false, 1, 0, 0, L::Ordena},          // few rows: sorted, no second count
        {"A", "ZUL", false, 5, 0, 0, false, 0, 0, 0, L::Ordena},         // fewer still
        {"A", "ZUL%I", false, 5, 0, 0, false, 0, 0, 0, L::Ordena},
        {"A", "%ZU", false, 5, 0, 0, false, 0, 0, 0, L::Servidor},       // nothing to seek
        {"A", "%ZUL", false, 5, 0, 0, false, 0, 0, 0, L::Servidor},
        {"A", "AB", true, 5, 0, 0, false, 0, 0, 0, L::Navega},           // sorted by the searched column
        {"C", "AB%", true, 200, 0, 50, false, 0, 0, 1, L::Navega},       // a pattern, sampled: many
        {"C", "AB%Z", true, 200, 0, 1, false, 0, 0, 1, L::Ordena},       // rare: sorted
        {"C", "AB%ZU", true, 200, 0, 1, false, 0, 0, 0, L::Ordena},
        {"A", "QX", false, 300, 1, 0, false, 1, 1, 0, L::Filtra},
        {"A", "QXY", false, 300, 1, 0, true, 1, 0, 0, L::Servidor},      // a count fails: the server's plan
        {"A", "QXYZ", false, 300, 1, 0, false, 1, 1, 0, L::Filtra},      // and the last counts are forgotten
    };
    for (const auto& t : teclas) {
        achados = t.achados;
        noInicio = t.noInicio;
        amostra = t.amostra;
        falha = t.falha;
        contouAchados = contouInicio = contouAmostra = 0;
        const L l = sondas.escolhe(
            conn, t.contexto, t.texto, t.mesmaColuna, true, [&] { return conta(contouAchados, achados); },
            [&] { return conta(contouInicio, noInicio); }, [&] { return conta(contouAmostra, amostra); });
        EXPECT_EQ(l, t.esperada) << t.contexto << " " << t.texto;
        EXPECT_EQ(contouAchados, t.contaAchados) << t.contexto << " " << t.texto;
        EXPECT_EQ(contouInicio, t.contaInicio) << t.contexto << " " << t.texto;
        EXPECT_EQ(contouAmostra, t.contaAmostra) << t.contexto << " " << t.texto;
    }
}

// A grid's scroll bars look exactly as their style paints them after every
// change, and searching the same list again (which lays the bars out again)
// shows the kept painting instead of painting them once more.
TEST_F(Leitura, AGridsScrollBarsLookAsTheirStylePaintsThemAndArePaintedAgainOnlyWhenTheyChange)
{
    // a grid as most forms have it, and one with a style sheet of its own as
    // the client search's
    for (const char* folha : {"", "QTableView { color: black; selection-background-color: #C0DCC0; }"}) {
        SCOPED_TRACE(folha);
        DataSet ds(conn, "select CODTECNICO, NOMTECNICO from TECNICO order by CODTECNICO");
        ds.setReadOnly(true);
        ds.setPageSize(100);
        QWidget janela;
        janela.resize(700, 300);
        DataGrid grade(&janela);
        grade.setStyleSheet(folha);
        grade.setDataSet(&ds, {{"CODTECNICO", "Código", {}, 200}, {"NOMTECNICO", "Técnico", {}, 250}});
        grade.setGeometry(0, 0, 300, 200);
        // the same bars drawn by the style alone, in the same window
        QScrollBar vertical(Qt::Vertical, &janela), horizontal(Qt::Horizontal, &janela);
        vertical.move(400, 0);
        horizontal.move(400, 250);
        ds.open();
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        QCoreApplication::processEvents();
        QScrollBar* barras[] = {grade.verticalScrollBar(), grade.horizontalScrollBar()};
        QScrollBar* modelos[] = {&vertical, &horizontal};
        ASSERT_TRUE(barras[0]->isVisible() && barras[1]->isVisible()); // 450 px of columns in 300
        const auto comoOEstilo = [&](const char* passo) {
            for (int i = 0; i < 2; ++i) {
                QScrollBar* b = barras[i];
                QScrollBar* m = modelos[i];
                m->resize(b->size());
                m->setRange(b->minimum(), b->maximum());
                m->setPageStep(b->pageStep());
                m->setSingleStep(b->singleStep());
                m->setValue(b->value());
                m->setEnabled(b->isEnabled());
                EXPECT_EQ(b->grab().toImage(), m->grab().toImage()) << passo << (i == 0 ? " vertical" : " horizontal");
            }
        };
        const auto pintadas = [&] {
            return barras[0]->findChild<PinturaBarra*>()->pintadas() + barras[1]->findChild<PinturaBarra*>()->pintadas();
        };
        const auto repetidas = [&] {
            return barras[0]->findChild<PinturaBarra*>()->repetidas() + barras[1]->findChild<PinturaBarra*>()->repetidas();
        };
        comoOEstilo("opened");

        // the same list searched again: the bars are laid out again, not changed
        // (the first search reads the rows the grid shows, and the bar changes)
        ds.close();
        ds.open();
        QCoreApplication::processEvents();
        int antes = pintadas();
        const int repetidasAntes = repetidas();
        for (int i = 0; i < 3; ++i) {
            ds.close();
            ds.open();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(pintadas(), antes);
        EXPECT_GT(repetidas(), repetidasAntes);
        comoOEstilo("searched again");

        const struct {
            const char* passo;
            std::function<void()> faz;
        } mudancas[] = {
            {"scrolled down", [&] { barras[0]->setValue(40); }},
            {"scrolled right", [&] { barras[1]->setValue(barras[1]->maximum()); }},
            {"more rows", [&] { ds.moveTo(250); }},
            {"disabled", [&] { grade.setEnabled(false); }},
            {"enabled", [&] { grade.setEnabled(true); }},
            {"taller", [&] { grade.resize(300, 260); }},
        };
        for (const auto& m : mudancas) {
            antes = pintadas();
            m.faz();
            QCoreApplication::processEvents();
            EXPECT_GT(pintadas(), antes) << m.passo;
            comoOEstilo(m.passo);
        }
    }
}
