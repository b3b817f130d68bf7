#include "caixateste.h"
#include "datagrid.h"
#include "dataset.h"
#include "pesqmovcaixa.h"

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
