#include "caixateste.h"
#include "datagrid.h"
#include "dataset.h"
#include "pesqmovcaixa.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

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
        f->findChild<QDateEdit*>("DtaIni")->setDate(ini);
        f->findChild<QDateEdit*>("DtaFim")->setDate(fim);
        f->findChild<QPushButton*>("btPesquisa")->click();
    }
};

} // namespace

TEST_F(Pesquisa, TodayOnOpening)
{
    agora(10, 18);
    TFrmPesqMovCaixa f;
    EXPECT_EQ(f.windowTitle(), "Pesquisa Movimento Diário Caixa");
    EXPECT_EQ(f.findChild<QDateEdit*>("DtaIni")->date(), dia(10));
    EXPECT_EQ(f.findChild<QDateEdit*>("DtaFim")->date(), dia(10));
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
    Query q(Conexao(), "SELECT EXTRACT(DAY FROM DATA_MOV), TERMINAL, RECEBIDO, PAGO FROM MOV_CAIXA_DIA "
                       "ORDER BY DATA_MOV, CAIXA, TERMINAL");
    q.exec();
    QStringList dias;
    for (const QVariantList& r : q.rows())
        dias << QStringLiteral("%1 t%2 %3 %4").arg(r[0].toInt()).arg(r[1].toInt())
                    .arg(r[2].value<Decimal>().cents()).arg(r[3].value<Decimal>().cents());
    EXPECT_EQ(dias, (QStringList{"9 t1 10 0", "9 t2 20 0", "10 t1 123456789 123456799", "11 t3 0 250",
                                 "12 t1 7000 0", "13 t1 0 0", "14 t1 300 0"}));

    // days the day totals do not cover (the 10th and the 11th) come from
    // their movements
    execSql(Conexao(), "DELETE FROM MOV_CAIXA_DIA WHERE DATA_MOV IN (:A, :B)", {{"A", dia(10)}, {"B", dia(11)}});
    struct Caso { int ini, fim; qint64 recebido, pago; } casos[] = {
        {9, 14, 123464119, 123457049},
        {1, 31, 123464119, 123457049},
        {10, 10, 123456789, 123456799}, // only a day without a row
        {10, 11, 123456789, 123457049}, // only days without rows
        {8, 9, 30, 0},                  // starts before the first day row
        {11, 12, 7000, 250},            // starts on a day without a row
        {9, 10, 123456819, 123456799},  // ends on a day without a row
        {12, 20, 7300, 0},              // ends after the last day row
        {13, 13, 0, 0},                 // its one movement deleted
        {15, 20, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ini);
        SCOPED_TRACE(c.fim);
        const TotaisMovimento t = CaixaRegras::totalizaPeriodo(dia(c.ini), dia(c.fim));
        EXPECT_EQ(t.recebido, c.recebido);
        EXPECT_EQ(t.pago, c.pago);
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
