// The discharge term's template in the document folder, a template that
// cannot be written told with its cause, and "Visualizar" showing the
// term's pages in a window of the program (or saying why it cannot).

#include "termo.h"
#include "relatorioteste.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

namespace {

struct TermoDoc : RelatorioTeste {
    QStringList saidas;
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        DefineModeloTermo({});
        CaminhoDoc = dir.file("Docs");
        sql("insert into CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) values (5, 'JOSÉ DA SILVA', '123.456.789-09')");
        sql("insert into ORDEM (ORDEM, CLIENTE, APARELHO, MARCA, MODELO, SSN, NNFISCAL) "
            "values (123, 5, 'TELEVISOR', 'SAMSUNG', 'UN40', 'SSN55', 4321)");
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        CaminhoDoc.clear();
        RelatorioTeste::TearDown();
    }
    void captaSaidas()
    {
        DefineSaidaDocumento([this](const QString& arquivo, relatorio::Saida, QString*) {
            saidas << arquivo;
            return true;
        });
    }
    static void preenche(TFrmTermo& f)
    {
        f.show();
        for (auto [campo, texto] : {std::pair{f.edOrdem, "00000123"}, std::pair{f.edProcesso, "PROC-1"},
                                    std::pair{f.edKit, "KIT A"}, std::pair{f.edSerie, "SER99"},
                                    std::pair{f.edNfiscal, "NF777"}}) {
            campo->setFocus();
            QTest::keyClicks(campo, texto);
        }
    }
};

TEST_F(TermoDoc, TemplateIsKeptInTheDocumentFolder)
{
    captaSaidas();
    EXPECT_EQ(ModeloTermo(), dir.file("Docs/Doc001.odt"));
    TFrmTermo f;
    preenche(f);
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("Docs/Doc001.odt")).isFile());
    EXPECT_EQ(saidas, QStringList{dir.file("Docs/00000123.odt")});
}

TEST_F(TermoDoc, TemplateThatCannotBeWrittenIsToldWithItsCause)
{
    captaSaidas();
    // The document folder lies under a plain file: no folder can be made.
    QFile estorvo(dir.file("arquivo"));
    ASSERT_TRUE(estorvo.open(QIODevice::WriteOnly));
    estorvo.close();
    CaminhoDoc = dir.file("arquivo/Docs");
    TFrmTermo f;
    preenche(f);
    f.SbVisualiza->click();
    EXPECT_EQ(textosMensagens(),
              QStringList{"Não foi possível gravar o modelo do documento " + dir.file("arquivo/Docs/Doc001.odt") + ": "
                          + dir.file("arquivo") + " é um arquivo, não uma pasta"});
    EXPECT_TRUE(saidas.isEmpty());
}

// Without the office suite there is nothing to show the term with: said so.
TEST_F(TermoDoc, ViewingWithoutTheOfficeSuiteSaysSo)
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.file("sem-programas")));
    TFrmTermo f;
    preenche(f);
    f.SbVisualiza->click();
    qputenv("PATH", path);
    EXPECT_EQ(textosMensagens(), QStringList{"Não é possível mostrar o documento " + dir.file("Docs/00000123.odt")
                                             + "\nO processador de textos (LibreOffice) não está instalado."});
}

// The office suite without a display (as the install script sets it up)
// makes the PDF; its pages are shown in a window of the program.
TEST_F(TermoDoc, ViewingShowsTheTermsPages)
{
    if (ProgramaSuiteEscritorio().isEmpty() || ProgramaPaginasPdf().isEmpty())
        GTEST_SKIP() << "the office suite (soffice) or pdftoppm is not installed";
    TFrmTermo f;
    preenche(f);
    int paginas = 0;
    dlg::queueModal([&](QDialog* d) {
        auto* janela = dynamic_cast<TFrmVisualizaDocumento*>(d);
        ASSERT_NE(janela, nullptr);
        EXPECT_EQ(janela->windowTitle(), "00000123.odt");
        paginas = int(janela->Paginas.size());
        for (QLabel* p : janela->Paginas)
            EXPECT_GT(p->pixmap().width(), 500); // an A4 page at 96 dpi is about 794 wide
        janela->BtnFechar->click();
    });
    f.SbVisualiza->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_GE(paginas, 1);
}

} // namespace
