#include "caixateste.h"
#include "campodata.h"
#include "datagrid.h"
#include "dataset.h"
#include "pesqmovcaixa.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

struct Pesquisa : CaixaTeste {
    void SetUp() override
    {
        CaixaTeste::SetUp();
        // amounts whose binary sums would not be exact
        movimento(dia(9), QTime(10, 0), "R", 10, "DINHEIRO");
        movimento(dia(9), QTime(10, 1), "R", 20, "PIX", 2);
        movimento(dia(10), QTime(8, 0), "R", 123456789, "CHEQUE");
        movimento(dia(10), QTime(9, 0), "P", 123456799, "DINHEIRO", 1, "ALUGUEL");
        movimento(dia(10), QTime(7, 0), "X", 5000, "DINHEIRO"); // neither: ignored
        movimento(dia(12), QTime(7, 0), "R", 7000, "DINHEIRO");
    }

    static QStringList rotulos(QWidget* f)
    {
        QStringList out;
        for (const char* n : {"Label1", "Label2", "Label3"})
            out << f->findChild<QLabel*>(n)->text();
        return out;
    }
    static void pesquisa(QWidget* f, const QDate& ini, const QDate& fim)
    {
        f->findChild<CampoData*>("DtaIni")->setDate(ini);
        f->findChild<CampoData*>("DtaFim")->setDate(fim);
        f->findChild<QPushButton*>("btPesquisa")->click();
    }
    // The search shown on 30/04 with the movements of April, its grid
    // focused.
    static DataGrid* abril(TFrmPesqMovCaixa& f)
    {
        agora(30, 18);
        f.show();
        pesquisa(&f, QDate(2026, 4, 1), QDate(2026, 4, 30));
        auto* grade = f.findChild<DataGrid*>("dgMovimento");
        if (grade)
            grade->setFocus();
        return grade;
    }
};

} // namespace

TEST_F(Pesquisa, TodayOnOpening)
{
    agora(10, 18);
    TFrmPesqMovCaixa f;
    EXPECT_EQ(f.windowTitle(), "Pesquisa Movimento Diário Caixa");
    EXPECT_EQ(f.findChild<CampoData*>("DtaIni")->date(), dia(10));
    EXPECT_EQ(f.findChild<CampoData*>("DtaFim")->date(), dia(10));
    ASSERT_EQ(f.movimentos()->recordCount(), 3);
    f.movimentos()->first();
    EXPECT_EQ(f.movimentos()->value("TIPO").toString(), "X"); // by time of day
    EXPECT_EQ(rotulos(&f), (QStringList{"1.234.567,89", "1.234.567,99", "-0,10"}));
    EXPECT_EQ(f.totais().saldo(), -10);
}

TEST_F(Pesquisa, PeriodTotals)
{
    agora(12, 18);
    TFrmPesqMovCaixa f;
    struct Caso {
        QDate ini, fim;
        int linhas;
        QStringList labels;
    } casos[] = {
        {dia(9), dia(12), 6, {"1.234.638,19", "1.234.567,99", "70,20"}},
        {dia(9), dia(9), 2, {"0,30", "0,00", "0,30"}}, // receipts only: balance = receipts
        {dia(11), dia(11), 0, {"0,00", "0,00", "0,00"}}, // empty period
        {dia(12), dia(9), 0, {"0,00", "0,00", "0,00"}},  // start after end
    };
    for (const Caso& c : casos) {
        pesquisa(&f, c.ini, c.fim);
        SCOPED_TRACE(qPrintable(c.ini.toString("dd/MM") + " a " + c.fim.toString("dd/MM")));
        EXPECT_EQ(f.movimentos()->recordCount(), c.linhas);
        EXPECT_EQ(rotulos(&f), c.labels);
    }
}

TEST_F(Pesquisa, GridShowsSignsAndHandsBackTheChosenCell)
{
    agora(10, 18);
    TFrmPesqMovCaixa f;
    pesquisa(&f, dia(9), dia(10));
    auto* grid = f.findChild<DataGrid*>("dgMovimento");
    ASSERT_NE(grid, nullptr);
    // rows by day and time: 09 10:00 R, 09 10:01 R, 10 07:00 X, 10 08:00 R, 10 09:00 P
    EXPECT_EQ(f.textoCelula(0, 0), "09/03/2026");
    EXPECT_EQ(f.textoCelula(3, 3), "1234567,89");
    EXPECT_EQ(f.textoCelula(3, 4), "+");
    EXPECT_EQ(f.textoCelula(4, 4), "-");
    EXPECT_EQ(f.textoCelula(2, 4), "X");
    EXPECT_EQ(f.coresLinha(4, false).second, QColor(255, 0, 0)); // payments red
    EXPECT_EQ(f.coresLinha(3, false).second, QColor(0, 0, 255)); // receipts blue
    EXPECT_EQ(f.coresLinha(0, false).first, QColor(0xFF, 0xFB, 0xF0));
    EXPECT_EQ(f.coresLinha(0, true).first, QColor(0xC0, 0xDC, 0xC0));

    f.show();
    grid->setCurrentIndex(grid->model()->index(4, 1));
    emit grid->rowActivated();
    EXPECT_EQ(Parametro, "ALUGUEL");
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Pesquisa, LongPeriodsAreTotalledFromTheDayTotalsAndTheDaysWithoutThem)
{
    // more movements: a payment on the 11th at terminal 3, a receipt on the
    // 13th deleted, one on the 14th whose value is changed from 1,00 to 3,00
    movimento(dia(11), QTime(9, 0), "P", 250, "DINHEIRO", 3);
    movimento(dia(13), QTime(9, 0), "R", 500, "DINHEIRO");
    movimento(dia(14), QTime(9, 0), "R", 100, "DINHEIRO");
    execSql(Conexao(), "DELETE FROM MOV_CAIXA WHERE DATA_MOV = :D", {{"D", dia(13)}});
    execSql(Conexao(), "UPDATE MOV_CAIXA SET VALOR = 3 WHERE DATA_MOV = :D", {{"D", dia(14)}});

    // the day rows the movements keep, per day, register and terminal
    // (with how many movements each holds)
    Query q(Conexao(), "SELECT EXTRACT(DAY FROM DATA_MOV), TERMINAL, RECEBIDO, PAGO, QTD FROM MOV_CAIXA_DIA "
                       "ORDER BY DATA_MOV, CAIXA, TERMINAL");
    q.exec();
    QStringList dias;
    for (const QVariantList& r : q.rows())
        dias << QStringLiteral("%1 t%2 %3 %4 %5").arg(r[0].toInt()).arg(r[1].toInt())
                    .arg(r[2].value<Decimal>().cents()).arg(r[3].value<Decimal>().cents()).arg(r[4].toInt());
    EXPECT_EQ(dias, (QStringList{"9 t1 10 0 1", "9 t2 20 0 1", "10 t1 123456789 123456799 3", "11 t3 0 250 1",
                                 "12 t1 7000 0 1", "13 t1 0 0 0", "14 t1 300 0 1"}));

    // days the day totals do not cover (the 10th and the 11th) come from
    // their movements
    execSql(Conexao(), "DELETE FROM MOV_CAIXA_DIA WHERE DATA_MOV IN (:A, :B)", {{"A", dia(10)}, {"B", dia(11)}});
    // the movements a period holds are counted the same way (the cash
    // search's list is that long)
    struct Caso { int ini, fim; qint64 recebido, pago; int quantos; } casos[] = {
        {9, 14, 123464119, 123457049, 8},
        {1, 31, 123464119, 123457049, 8},
        {10, 10, 123456789, 123456799, 3}, // only a day without a row
        {10, 11, 123456789, 123457049, 4}, // only days without rows
        {8, 9, 30, 0, 2},                  // starts before the first day row
        {11, 12, 7000, 250, 2},            // starts on a day without a row
        {9, 10, 123456819, 123456799, 5},  // ends on a day without a row
        {12, 20, 7300, 0, 2},              // ends after the last day row
        {13, 13, 0, 0, 0},                 // its one movement deleted
        {15, 20, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ini);
        SCOPED_TRACE(c.fim);
        const TotaisMovimento t = CaixaRegras::totalizaPeriodo(dia(c.ini), dia(c.fim));
        EXPECT_EQ(t.recebido, c.recebido);
        EXPECT_EQ(t.pago, c.pago);
        EXPECT_EQ(queryValue(Conexao(), CaixaRegras::sqlQuantidadePeriodo(), {{"DtaIni", dia(c.ini)}, {"DtaFim", dia(c.fim)}})
                      .toInt(),
                  c.quantos);
        // the same as summing every movement of the period
        for (const char* tipo : {"R", "P"}) {
            const QVariant v = queryValue(Conexao(), "SELECT COALESCE(SUM(VALOR), 0) FROM MOV_CAIXA WHERE DATA_MOV >= :I "
                                                     "AND DATA_MOV <= :F AND TIPO = :T",
                                          {{"I", dia(c.ini)}, {"F", dia(c.fim)}, {"T", tipo}});
            const qint64 soma = v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().cents() : v.toLongLong() * 100;
            EXPECT_EQ(QString(tipo) == "R" ? t.recebido : t.pago, soma) << tipo;
        }
    }
    EXPECT_EQ(CaixaRegras::totalizaPeriodo(dia(12), dia(9)).recebido, 0); // start after end
}

TEST_F(Pesquisa, TheLargestTotalFitsItsLabel)
{
    // the largest value of the column, NUMERIC(15,2), received on the 20th
    // and paid on the 21st
    movimento(dia(20), QTime(9, 0), "R", 999999999999999, "DINHEIRO");
    movimento(dia(21), QTime(9, 0), "P", 999999999999999, "DINHEIRO");
    agora(21, 18);
    TFrmPesqMovCaixa f;
    f.show();
    QApplication::processEvents();
    struct Caso { int ini, fim; QStringList labels; } casos[] = {
        {20, 20, {"9.999.999.999.999,99", "0,00", "9.999.999.999.999,99"}},
        {21, 21, {"0,00", "9.999.999.999.999,99", "-9.999.999.999.999,99"}},
    };
    for (const Caso& c : casos) {
        pesquisa(&f, dia(c.ini), dia(c.fim));
        QApplication::processEvents();
        EXPECT_EQ(rotulos(&f), c.labels);
        for (const char* n : {"Label1", "Label2", "Label3"}) {
            auto* l = f.findChild<QLabel*>(n);
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                << n << " " << l->text().toStdString();
        }
    }
}

TEST_F(Pesquisa, ALongPeriodSpansItsMovementsAndIsReadFromWhereTheScrollBarIsLetGo)
{
    // 400 movements a day, every two minutes from 08:00, from 31/03 to
    // 02/05: the period of April holds 30 x 400 = 12,000
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE D DATE = '2026-03-31'; DECLARE M INT; BEGIN "
                       "WHILE (D <= '2026-05-02') DO BEGIN M = 0; WHILE (M < 400) DO BEGIN "
                       "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
                       "VALUES (:D, DATEADD(2 * :M MINUTE TO TIME '08:00'), 1, 1, 'ANA', 'R', 1, 'MOV', 'DINHEIRO'); "
                       "M = M + 1; END D = D + 1; END END");
    const auto lugar = [](const QDate& d, const QTime& h) { // in the list, from 0
        return (QDate(2026, 4, 1).daysTo(d)) * 400 + QTime(8, 0).secsTo(h) / 120;
    };
    TFrmPesqMovCaixa f;
    DataGrid* grade = abril(f);
    ASSERT_TRUE(grade);
    DataSet* ds = f.movimentos();
    QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
    // the day rows tell the size at once, and the last row is the last one
    EXPECT_EQ(ds->recordCount(), 12000);
    EXPECT_EQ(ds->recNo(), 12000);
    EXPECT_EQ(ds->value("DATA_MOV").toDate(), QDate(2026, 4, 30));
    EXPECT_EQ(ds->value("HORA").toTime(), QTime(21, 18));

    // let go in the middle: read from the date there, a page or two
    QScrollBar* barra = grade->verticalScrollBar();
    const qint64 antes = Query::rowsFetched();
    barra->setSliderDown(true);
    barra->setSliderPosition(barra->maximum() / 2);
    barra->setSliderDown(false);
    QApplication::processEvents();
    EXPECT_LE(Query::rowsFetched() - antes, 2 * kLinhasPorPagina);
    EXPECT_GT(ds->seekRows(), 0);
    const int topo = grade->rowAt(0);
    ASSERT_GE(topo, 0);
    ASSERT_TRUE(ds->rowLoaded(topo));
    const QDate data = ds->rawValueAt(topo, ds->fieldIndex("DATA_MOV")).toDate();
    EXPECT_GE(data, QDate(2026, 4, 13));
    EXPECT_LE(data, QDate(2026, 4, 18));

    // walked down from there to the end, every movement once and in order
    ds->moveTo(topo + 1);
    long long esperado = lugar(ds->value("DATA_MOV").toDate(), ds->value("HORA").toTime());
    int passos = 0;
    for (; !ds->eof(); ds->next(), ++passos, ++esperado)
        ASSERT_EQ(lugar(ds->value("DATA_MOV").toDate(), ds->value("HORA").toTime()), esperado) << passos;
    EXPECT_EQ(esperado, 12000);
    // and from the top, the size exact
    int linhas = 0;
    for (ds->first(); !ds->eof(); ds->next(), ++linhas)
        ASSERT_EQ(lugar(ds->value("DATA_MOV").toDate(), ds->value("HORA").toTime()), linhas);
    EXPECT_EQ(linhas, 12000);
    EXPECT_TRUE(ds->sizeExact());
    EXPECT_EQ(ds->recordCount(), 12000);
}

TEST_F(Pesquisa, OnADatabaseNotYetUpgradedTheDayRowsCountNothingAndThePeriodIsListedWhole)
{
    // the day rows as the release before kept them: no count
    execSql(Conexao(), "CREATE OR ALTER TRIGGER MOV_CAIXA_DIA_AIUD FOR MOV_CAIXA ACTIVE AFTER INSERT OR UPDATE OR "
                       "DELETE POSITION 0 AS BEGIN END");
    execSql(Conexao(), "ALTER TABLE MOV_CAIXA_DIA DROP QTD");
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE M INT = 0; BEGIN WHILE (M < 300) DO BEGIN "
                       "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
                       "VALUES (DATE '2026-04-01' + MOD(:M, 3), DATEADD(:M MINUTE TO TIME '08:00'), 1, 1, 'ANA', 'R', 1, "
                       "'MOV', 'DINHEIRO'); M = M + 1; END END");
    TFrmPesqMovCaixa f;
    DataGrid* grade = abril(f);
    ASSERT_TRUE(grade);
    DataSet* ds = f.movimentos();
    QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds->value("DATA_MOV").toDate(), QDate(2026, 4, 3));
    // walked up from the end: every movement once
    QSet<QString> vistos;
    for (; !ds->bof(); ds->prior())
        vistos.insert(ds->value("DATA_MOV").toDate().toString() + ds->value("HORA").toTime().toString());
    EXPECT_EQ(vistos.size(), 300);
    EXPECT_EQ(ds->recordCount(), 300);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}
