// The order listings: the options forms' checks and the two reports run to
// PDF against orders of a fixture database.

#include "controlesordem.h"
#include "formatos.h"
#include "gerrelos.h"
#include "relatorioteste.h"
#include "relordem.h"
#include "relatorio.h"
#include "rotinas.h"
#include "database.h"
#include "leituraemblocos.h"

#include <QApplication>
#include <algorithm>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

namespace {

struct RelOrdem : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        cliente(1, "ANA PAULA");
        cliente(2, "BRUNO LIMA");
        ordem(10, 1, QDate(2024, 2, 1), "SIM", "Execução", QDate(2024, 2, 10));
        ordem(11, 2, QDate(2024, 2, 3), "NAO", "Orçamento");
        ordem(12, 1, QDate(2024, 2, 3), "NAO", "Orçamento");
        ordem(13, 2, QDate(2024, 2, 20), "SIM", "Garantia", QDate(2024, 2, 21));
        ordem(14, 2, QDate(2024, 3, 1), "NAO", "Orçamento");
    }
    static void periodo(TFrmOpcoesPeriodo& f, const QString& ini, const QString& fim)
    {
        f.EdInicial->setText(ini);
        f.EdFinal->setText(fim);
    }
    // Order numbers printed, in order.
    QStringList ordens() const
    {
        QStringList r;
        for (const QString& l : linhas()) {
            if (QRegularExpression(QStringLiteral("^\\d{6} ")).match(l).hasMatch())
                r << l.left(6);
        }
        return r;
    }
};

TEST_F(RelOrdem, OptionsFormsAndTheirDefaults)
{
    TFrmGerRelOS geral;
    EXPECT_EQ(geral.windowTitle(), "Relatório Geral de Ordem de Serviço");
    EXPECT_EQ(geral.EdInicial->text(), "05/03/2024");
    EXPECT_EQ(geral.EdFinal->text(), "05/03/2024");
    EXPECT_EQ(geral.RgConcluido->title(), "Conluído");
    ASSERT_EQ(geral.RgConcluido->count(), 3);
    EXPECT_EQ(geral.RgConcluido->item(2)->text(), "&Todos");
    EXPECT_EQ(geral.GbPeriodo->title(), "Período (Entrada)");

    TFrmGerStaOs status;
    EXPECT_EQ(status.windowTitle(), "Relação Geral de Ordens por Status");
    EXPECT_EQ(status.RgConcluido->title(), "Status");
    ASSERT_EQ(status.RgConcluido->count(), 4);
    EXPECT_EQ(status.RgConcluido->item(1)->text(), "&Garantia");

    // typing a date inserts its separators
    geral.show();
    geral.EdInicial->clear();
    QTest::keyClicks(geral.EdInicial, "01022024");
    EXPECT_EQ(geral.EdInicial->text(), "01/02/2024");
}

TEST_F(RelOrdem, TheDateTheFormOpensWithIsReplacedByWhatIsTyped)
{
    // The form opens on the starting date with today's date in it; the user
    // types a date over it and, after a refused date, types it again.
    TFrmGerRelOS f;
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_EQ(QApplication::focusWidget(), f.EdInicial);
    QTest::keyClicks(QApplication::focusWidget(), "01022024");
    EXPECT_EQ(f.EdInicial->text(), "01/02/2024");

    // leaving the window and coming back keeps the cursor where it was
    QWidget outra;
    outra.show();
    QApplication::setActiveWindow(&outra);
    QApplication::setActiveWindow(&f);
    ASSERT_EQ(QApplication::focusWidget(), f.EdInicial);
    EXPECT_FALSE(f.EdInicial->hasSelectedText());
}

TEST_F(RelOrdem, DateChecksStopBeforeAnyReport)
{
    TFrmGerRelOS f;
    const struct {
        const char* inicial;
        const char* final;
        const char* mensagem;
    } casos[] = {
        {"31/02/2024", "01/03/2024", "A Data Inicial está Inválida!!!"},
        {"", "01/03/2024", "A Data Inicial está Inválida!!!"},
        {"01/02/2024", "32/01/2024", "A Data Final está Inválida!!!"},
        {"01/03/2024", "29/02/2024", "A Data Final está menor que a Data Inicial!!!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicial);
        dlg::resetScript();
        periodo(f, c.inicial, c.final);
        f.SbImprime->click();
        ASSERT_EQ(textosMensagens(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
        EXPECT_EQ(dlg::lastMessage().flags, 48);
    }
    EXPECT_TRUE(execucoes.isEmpty());
}

TEST_F(RelOrdem, TypedDatesTakeTwoDigitYears)
{
    // the dates typed as a user does (the edit puts the slashes in); a
    // two-digit year is the one nearest today, impossible dates stay refused
    TFrmGerRelOS f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    f.RgConcluido->item(2)->setChecked(true); // all orders
    const auto digita = [&f](QLineEdit* campo, const char* teclas) {
        // the report's run may have taken the activation meanwhile
        QApplication::setActiveWindow(&f);
        QApplication::processEvents();
        QTest::mouseClick(campo, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), campo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // select what is there
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(teclas));
    };
    const struct {
        const char* inicial;
        const char* final;
        const char* mostrado; // the period as typed
        const char* mensagem;
        QStringList ordens;
    } casos[] = {
        {"010224", "290224", "01/02/24 a 29/02/24", "", {"000010", "000011", "000012", "000013"}},
        {"03022024", "200224", "03/02/2024 a 20/02/24", "", {"000011", "000012", "000013"}},
        {"300224", "290224", "", "A Data Inicial está Inválida!!!", {}},
        {"010223", "290223", "", "A Data Final está Inválida!!!", {}},
        {"010324", "290224", "", "A Data Final está menor que a Data Inicial!!!", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicial);
        dlg::resetScript();
        const qsizetype antes = execucoes.size();
        digita(f.EdInicial, c.inicial);
        digita(f.EdFinal, c.final);
        f.SbImprime->click();
        if (*c.mensagem) {
            EXPECT_EQ(textosMensagens(), QStringList{QString::fromUtf8(c.mensagem)});
            EXPECT_EQ(execucoes.size(), antes);
            // the refused date is selected for retyping (the initial one of
            // an inverted period, as on every period form)
            QLineEdit* recusado = QString::fromUtf8(c.mensagem).startsWith("A Data Final está Inv") ? f.EdFinal : f.EdInicial;
            EXPECT_EQ(QApplication::focusWidget(), recusado);
            EXPECT_EQ(recusado->selectedText(), recusado->text());
        } else {
            ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
            ASSERT_EQ(execucoes.size(), antes + 1);
            EXPECT_TRUE(linhas().contains(QStringLiteral("Período ") + QString::fromLatin1(c.mostrado)))
                << linhas().join('\n').toStdString();
            EXPECT_EQ(ordens(), c.ordens);
        }
    }
}

TEST_F(RelOrdem, GeneralReportByConcludedFlag)
{
    TFrmGerRelOS f;
    periodo(f, "01/02/2024", "29/02/2024");
    const struct {
        int indice;
        QStringList ordens;
    } casos[] = {
        {2, {"000010", "000011", "000012", "000013"}},
        {0, {"000010", "000013"}},
        {1, {"000011", "000012"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indice);
        f.RgConcluido->item(c.indice)->setChecked(true);
        f.SbImprime->click();
        ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
        const Execucao& e = execucoes.last();
        EXPECT_EQ(e.saida, relatorio::Saida::Imprimir);
        EXPECT_EQ(e.paginas, 1);
        const QString t = texto();
        EXPECT_TRUE(t.contains("Relatório Geral Ordem Serviço"));
        EXPECT_TRUE(t.contains("OFICINA BOA VISTA"));
        // the issue date is the day the report runs
        EXPECT_TRUE(t.contains("Emissão : " + formatos::DateToStr(QDate::currentDate())));
        EXPECT_TRUE(t.contains("Página : 1"));
        EXPECT_TRUE(linhas().contains("Período 01/02/2024 a 29/02/2024"));
        EXPECT_EQ(ordens(), c.ordens);
        EXPECT_TRUE(linhas().contains(QStringLiteral("Total de Ordens: %1").arg(c.ordens.size(), 7, 10, QLatin1Char('0'))));
    }
    // a detail line: order, client, entry, concluded, exit, device, technician
    EXPECT_TRUE(linhas(0).contains("000010 ANA PAULA 01/02/2024 SIM 10/02/2024 TELEVISOR CARLOS"));
    EXPECT_EQ(TFrmGerRelOS::filtro(), "NAO"); // kept for the next opening
}

TEST_F(RelOrdem, OneDayPeriodAndAnEmptyResult)
{
    TFrmGerRelOS f;
    f.RgConcluido->item(2)->setChecked(true);
    periodo(f, "03/02/2024", "03/02/2024");
    f.SbVisualiza->click();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Visualizar);
    EXPECT_EQ(execucoes[0].paginas, 1);
    EXPECT_EQ(ordens(), QStringList({"000011", "000012"}));

    periodo(f, "01/01/2023", "31/12/2023");
    f.SbVisualiza->click();
    EXPECT_EQ(ordens(), QStringList());
    EXPECT_TRUE(texto().contains("Relatório Geral Ordem Serviço"));
    EXPECT_TRUE(linhas().contains("Total de Ordens: 0000000"));
}

TEST_F(RelOrdem, ReportByStatusLeavesAMissingExitDateEmpty)
{
    sql("update ORDEM set STATUS = 'Execução' where ORDEM = 11");
    TFrmGerStaOs f;
    periodo(f, "01/02/2024", "31/03/2024");
    f.RgConcluido->item(2)->setChecked(true); // Execução
    f.SbImprime->click();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_TRUE(texto().contains("Relatório Geral Status Ordem Serviço"));
    EXPECT_EQ(ordens(), QStringList({"000010", "000011"}));
    EXPECT_TRUE(linhas().contains("000010 ANA PAULA 01/02/2024 10/02/2024 TELEVISOR Execução"));
    EXPECT_TRUE(linhas().contains("000011 BRUNO LIMA 03/02/2024 TELEVISOR Execução"));
    EXPECT_TRUE(linhas().contains("Total de Ordens: 0000002"));

    f.RgConcluido->item(0)->setChecked(true);
    f.SbImprime->click();
    EXPECT_EQ(ordens(), QStringList({"000012", "000014"}));
}

TEST_F(RelOrdem, ManyOrdersRunOverPagesWithTheHeaderOnEach)
{
    for (int n = 100; n < 160; ++n)
        ordem(n, 1 + n % 2, QDate(2024, 1, 10));
    TFrmGerRelOS f;
    f.RgConcluido->item(2)->setChecked(true);
    periodo(f, "10/01/2024", "10/01/2024");
    f.SbImprime->click();
    ASSERT_EQ(execucoes.size(), 1);
    const int paginas = pdfPageCount(execucoes[0].pdf);
    ASSERT_EQ(paginas, 2);
    for (int p = 1; p <= paginas; ++p) {
        const QString t = pdfPageText(execucoes[0].pdf, p);
        EXPECT_TRUE(t.contains("Relatório Geral Ordem Serviço")) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("Página : %1").arg(p))) << p;
    }
    EXPECT_EQ(ordens().size(), 60);
    EXPECT_TRUE(pdfPageText(execucoes[0].pdf, 2).simplified().contains("Total de Ordens: 0000060"));
}

TEST_F(RelOrdem, ALongPeriodIsReadABlockAtATimeWhileTheWindowAnswers)
{
    // 1,200 orders over two days, numbered out of their days' order, and
    // the fixture's around them
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE N INTEGER = 0; BEGIN WHILE (N < 1200) DO BEGIN "
                       "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, CONCLUIDO, STATUS, APARELHO, TECNICO) "
                       "VALUES (:N + 1000, 1, IIF(MOD(:N, 3) = 0, DATE '2024-01-20', DATE '2024-01-21'), 'NAO', "
                       "'Orçamento', 'TV', 'JOSE'); N = N + 1; END END");
    Periodo periodo;
    periodo.inicial = QDate(2024, 1, 20);
    periodo.final = QDate(2024, 1, 21);
    periodo.textoInicial = "20/01/2024";
    periodo.textoFinal = "21/01/2024";
    TFrmRelGerOS rel(nullptr, {QStringLiteral("TODOS"), periodo});
    // a timer of the window's event loop, looking at the rows as they are read
    int vezes = 0;
    int lidasAoDisparar = -1;
    int retidas = 0;
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        ++vezes;
        retidas = std::max(retidas, rel.QrOrdem->linhasRetidas());
        if (rel.QrOrdem->isActive() && lidasAoDisparar < 0 && rel.QrOrdem->recNo() > 1)
            lidasAoDisparar = rel.QrOrdem->recNo();
    });
    vigia.start();
    relatorio::Executa(*rel.QkpRelatorio, relatorio::Saida::Imprimir);
    vigia.stop();
    EXPECT_GT(lidasAoDisparar, 1); // the window answered while the rows were read
    EXPECT_LT(lidasAoDisparar, 1200);
    EXPECT_LE(retidas, 501);       // a block of 500 and the row before it
    // every order of the period once, the first day's before the second's
    const QStringList impressas = ordens();
    ASSERT_EQ(impressas.size(), 1200);
    QStringList esperadas;
    for (int dia = 0; dia < 2; ++dia)
        for (int n = 0; n < 1200; ++n)
            if ((n % 3 == 0) == (dia == 0))
                esperadas << QStringLiteral("%1").arg(n + 1000, 6, 10, QLatin1Char('0'));
    QStringList porDia = impressas;
    // rows of one day come in the order the server reads them: compare each day's set
    std::sort(porDia.begin(), porDia.begin() + 400);
    std::sort(porDia.begin() + 400, porDia.end());
    EXPECT_EQ(porDia, esperadas);
    EXPECT_TRUE(texto().simplified().contains("Total de Ordens: 0001200"));
}

} // namespace
