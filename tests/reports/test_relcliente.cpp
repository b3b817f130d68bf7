// The client reports: the list of all clients opened from the menu, and the
// orders of one client with its options form.

#include "formregistry.h"
#include "formsrelatorios.h"
#include "relatorioteste.h"
#include "relcliente.h"

#include <QLineEdit>
#include <QTest>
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
