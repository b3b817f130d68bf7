// The client reports: the list of all clients opened from the menu, and the
// orders of one client with its options form.

#include "formregistry.h"
#include "formsrelatorios.h"
#include "relatorioteste.h"
#include "relcliente.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

struct RelCliente : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        cliente(1, "ANA PAULA", QDate(2024, 2, 10), 10);
        cliente(2, "BRUNO LIMA");
        cliente(3, "ANTONIO SOUZA");
        ordem(10, 1, QDate(2024, 2, 1), "SIM", "Execução", QDate(2024, 2, 10));
        ordem(11, 2, QDate(2024, 2, 3));
        ordem(12, 1, QDate(2024, 2, 20));
        ordem(13, 1, QDate(2024, 3, 4));
        // the client search: picks the client the test says
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
    }
    void TearDown() override
    {
        RegistraFormsRelatorios();
        RelatorioTeste::TearDown();
    }
    static void escolhe(int cliente, QString* retornoVisto = nullptr)
    {
        dlg::queueModal([=](QDialog*) {
            if (retornoVisto)
                *retornoVisto = Retorno;
            CodCliente = cliente;
        });
    }
};

TEST_F(RelCliente, ClientListFromTheMenuIsPreviewedAtOnce)
{
    RegistraFormsRelatorios();
    ASSERT_TRUE(FormDisponivel("TFrmRelCliente"));
    EXPECT_EQ(AbreForm("TFrmRelCliente", nullptr), -1); // no window of its own
    EXPECT_EQ(dlg::pendingModals(), 0);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Visualizar);
    EXPECT_EQ(execucoes[0].titulo, "Relatório Geral Clientes");
    EXPECT_EQ(execucoes[0].paginas, 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Código Cliente Telefone Ultimo Serviço Última Ordem"));
    // by name
    const int ana = l.indexOf("1 ANA PAULA (19)9999-0000 10/02/2024 10");
    const int antonio = l.indexOf("3 ANTONIO SOUZA (19)9999-0000");
    const int bruno = l.indexOf("2 BRUNO LIMA (19)9999-0000");
    ASSERT_GE(ana, 0);
    EXPECT_GT(antonio, ana);
    EXPECT_GT(bruno, antonio);
}

TEST_F(RelCliente, OrdersOfOneClientInThePeriod)
{
    TFrmGerRelCliOs f;
    EXPECT_EQ(f.windowTitle(), "Relatório de Ordens por Cliente");
    EXPECT_EQ(f.EdInicial->text(), "05/03/2024");
    f.show();

    // Enter in the client edit starts the search on the typed name
    QString retorno;
    escolhe(1, &retorno);
    QTest::keyClicks(f.EdCliente, "AN");
    QTest::keyClick(f.EdCliente, Qt::Key_Return);
    EXPECT_EQ(retorno, "AN");
    EXPECT_TRUE(Retorno.isEmpty());
    EXPECT_EQ(f.EdCliente->text(), "ANA PAULA");
    EXPECT_EQ(CodCliente, 1);

    f.EdInicial->setText("01/02/2024");
    f.EdFinal->setText("29/02/2024");
    f.SbImprime->click();
    ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].titulo, "Relatório de Ordens Por Clientes");
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Período 01/02/2024 a 29/02/2024 Cliente : ANA PAULA"));
    EXPECT_TRUE(l.contains("Ordem Entrada Concluído Saída Aparelho Técnico Problema"));
    EXPECT_TRUE(l.contains("000010 01/02/2024 SIM 10/02/2024 TELEVISOR CARLOS NAO LIGA"));
    EXPECT_TRUE(l.contains("000012 20/02/2024 NAO TELEVISOR CARLOS NAO LIGA"));
    EXPECT_FALSE(texto().contains("000011")); // another client's
    EXPECT_FALSE(texto().contains("000013")); // after the period
    EXPECT_TRUE(Retorno.isEmpty());

    // the search button starts with an empty search
    escolhe(2, &retorno);
    f.SbCliente->click();
    EXPECT_EQ(retorno, "");
    EXPECT_EQ(f.EdCliente->text(), "BRUNO LIMA");
    f.SbVisualiza->click();
    EXPECT_TRUE(linhas().contains("Período 01/02/2024 a 29/02/2024 Cliente : BRUNO LIMA"));
    EXPECT_TRUE(texto().contains("000011"));

    // closing the form forgets the client
    f.reject();
    EXPECT_EQ(CodCliente, 0);
}

TEST_F(RelCliente, WithoutAClientNothingRuns)
{
    CodCliente = 3; // left by another form: not this report's choice
    TFrmGerRelCliOs f;
    f.SbImprime->click();
    EXPECT_EQ(textosMensagens(), QStringList{"Campo Código Cliente está Vazio!!!"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::lastMessage().flags, 48);

    // the search closed without a choice leaves it empty
    dlg::resetScript();
    f.SbCliente->click();
    EXPECT_EQ(CodCliente, 0);
    f.EdInicial->setText("31/02/2024");
    f.SbVisualiza->click();
    EXPECT_EQ(textosMensagens(), QStringList{"A Data Inicial está Inválida!!!"});
    EXPECT_TRUE(execucoes.isEmpty());
}

TEST_F(RelCliente, TheClientsNameIsOnEveryPage)
{
    for (int n = 100; n < 160; ++n)
        ordem(n, 3, QDate(2024, 1, 15));
    TFrmGerRelCliOs f;
    escolhe(3);
    f.SbCliente->click();
    f.EdInicial->setText("01/01/2024");
    f.SbImprime->click();
    ASSERT_EQ(execucoes.size(), 1);
    const QString pdf = execucoes[0].pdf;
    ASSERT_EQ(pdfPageCount(pdf), 2);
    for (int p = 1; p <= 2; ++p) {
        const QString t = pdfPageText(pdf, p).simplified();
        EXPECT_TRUE(t.contains("Cliente : ANTONIO SOUZA")) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("Página : %1").arg(p))) << p;
    }
}

} // namespace

TEST_F(RelCliente, TheClientListIsReadABlockAtATimeInTheOrderOfNames)
{
    // names without text, one name over several blocks (one row with a
    // trailing blank, equal to the others for the database), lower case
    // after upper case; names pasted with a byte-order mark before them
    // (after every letter, by their codes; one of them over several
    // blocks), which a name sent back to the server as a parameter loses;
    // with the three of the set-up
    sql("insert into CLIENTE (CLIENTE) values (20)");
    sql("insert into CLIENTE (CLIENTE) values (14)");
    for (int c : {9, 12, 5, 11, 7})
        cliente(c, "ANA");
    cliente(8, "ANA ");
    cliente(10, "CAIO");
    cliente(6, "CAIO");
    cliente(13, "bia");
    const QString marca(QChar(0xFEFF));
    cliente(30, marca + "ANA");
    for (int c : {35, 33, 34})
        cliente(c, marca + "CAIO");
    cliente(32, marca + "BETO");
    const QList<qint64> esperados{14, 20, 5, 7, 8, 9, 11, 12, 1, 3, 2, 6, 10, 13, 30, 32, 33, 34, 35};
    // the database's own order of names, then keys
    QList<qint64> banco;
    Query q(Conexao(), "select CLIENTE from CLIENTE order by NOMECLI, CLIENTE");
    q.exec();
    for (const QVariantList& r : q.rows())
        banco << r[0].toLongLong();
    EXPECT_EQ(banco, esperados);

    for (int bloco : {2, 3, 4, 5, 100}) {
        SCOPED_TRACE(bloco);
        LeituraEmBlocos l(Conexao(), "CLIENTE", "NOMECLI", "CLIENTE", "IX_CLIENTE_NOMECLI", bloco);
        l.open();
        EXPECT_EQ(l.recordCount(), 35); // keys 1 to 35 until the end is read
        QList<qint64> lidos;
        int maior = 0;
        const int chave = l.fieldIndex("cliente");
        for (l.first(); !l.eof() && lidos.size() <= esperados.size(); l.next()) {
            lidos << l.fieldValue(chave).toLongLong();
            EXPECT_EQ(l.recNo(), lidos.size());
            maior = std::max(maior, l.linhasRetidas());
        }
        EXPECT_EQ(lidos, esperados);
        EXPECT_EQ(l.recordCount(), 19);
        EXPECT_LE(maior, bloco + 1); // one block and the row before it
        // one step back from the end, and across a block's beginning
        l.prior();
        EXPECT_EQ(l.fieldValue(chave).toLongLong(), 35);
        l.close();
        EXPECT_EQ(l.linhasRetidas(), 0);
        EXPECT_FALSE(l.isActive());
    }
}

TEST_F(RelCliente, TheClientListAnswersEventsWhileMadeAndLetsItsRowsGoWhenClosed)
{
    for (int c = 4; c <= 300; ++c)
        cliente(c, QStringLiteral("CLIENTE %1").arg(c, 4, 10, QLatin1Char('0')));
    TFrmRelCliente rel;
    // a timer of the window's event loop, looking at the list as it is read
    int vezes = 0;
    int lidasAoDisparar = -1;
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        ++vezes;
        if (rel.QrCliente->isActive() && lidasAoDisparar < 0 && rel.QrCliente->recNo() > 1)
            lidasAoDisparar = rel.QrCliente->recNo();
    });
    vigia.start();
    relatorio::Executa(*rel.QkpCliente, relatorio::Saida::Visualizar);
    vigia.stop();
    EXPECT_GT(vezes, 1);
    EXPECT_GT(lidasAoDisparar, 1);   // it ran while the list was being read
    EXPECT_LT(lidasAoDisparar, 300);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_GT(execucoes[0].paginas, 1);
    // the pages made: of the rows, only the last is held
    EXPECT_LE(rel.QrCliente->linhasRetidas(), 1);
}

