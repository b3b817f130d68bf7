// Every layout on every printer model: shown in the preview and printed from
// it to the port file, the graphic printer, and a RAW spooler queue.

#include "dfmprevi.h"
#include "impressaofixture.h"
#include "output.h"
#include "privatecupsd.h"
#include "rawprint.h"

#include <QDir>
#include <QPushButton>

using namespace fixture;

namespace {

struct CasoModelo {
    // The model's text name, passed to configura and shown in each trace.
    const char* nome; // IMPPADRAO
    TModelo modelo;
};

// Text models only; the graphic model writes a PDF and has its own test.
const CasoModelo kModelosTexto[] = {
    {"Epson", TModelo::Epson},
    {"Rima", TModelo::Rima},
    {"HP", TModelo::HP},
    {"Personalizado", TModelo::Personalizado},
};

// Pages of each layout for the fixture order (layout 3 with 30 items).
const int kPaginas[] = {1, 1, 2, 1};

class Saidas : public ImpressaoTest {
protected:
    void SetUp() override
    {
        // Base setup first, then the rows the layouts print.
        ImpressaoTest::SetUp();
        insereCliente();
        insereOrdem();
        insereAnexo();
        // Thirty items, coded 00000001 to 00000030 at 1000 each, are what push layout 3 onto a
        // second page.
        for (int i = 1; i <= 30; ++i)
            insereItem(123, StrZero(i, 8), QStringLiteral("PEÇA %1").arg(i), 1, 1000);
    }

    // Prints the order in `formulario` from the preview's print button;
    // returns the preview's page count and the model's form feed.
    void imprimePelaPrevia(int formulario, const QString& modelo, int* paginas, QByteArray* salto)
    {
        configura(formulario, modelo);
        bool abriu = false;
        // The handler is queued before ImprimeOrdem because the preview opens as a modal dialog
        // during that call. It reads the pages and the form feed while the preview is open, then
        // presses IMPRIMIR.
        dlg::queueModal([&](QDialog* d) {
            auto* previa = qobject_cast<TDFMPrevi*>(d);
            ASSERT_NE(previa, nullptr);
            abriu = true;
            EXPECT_EQ(previa->windowTitle().section(QStringLiteral(" - "), 0, 0),
                      QStringLiteral("Visualizador Relatórios"));
            *paginas = previa->paginas();
            *salto = TTextPrint::TabelaEscape().formFeed;
            previa->findChild<QPushButton*>(QStringLiteral("IMPRIMIR"))->click();
        });
        ASSERT_TRUE(ImprimeOrdem(123, tp));
        EXPECT_TRUE(abriu);
        // No queued handler was left unused, so no other dialog was expected or consumed.
        EXPECT_EQ(dlg::pendingModals(), 0);
    }
};

TEST_F(Saidas, EveryLayoutOnEveryTextModelToThePortFile)
{
    for (const CasoModelo& m : kModelosTexto) {
        for (int formulario = 1; formulario <= 4; ++formulario) {
            SCOPED_TRACE(std::string(m.nome) + " " + std::to_string(formulario));
            // Removes the port file first, so the bytes read back come from this print alone.
            QFile::remove(tp.PortaComunicacao);
            int paginas = 0;
            QByteArray salto;
            imprimePelaPrevia(formulario, QString::fromLatin1(m.nome), &paginas, &salto);
            EXPECT_EQ(tp.Impressora, m.modelo);
            EXPECT_EQ(paginas, kPaginas[formulario - 1]);
            const QByteArray saida = le(tp.PortaComunicacao);
            ASSERT_FALSE(salto.isEmpty());
            // One form feed per page the preview reported.
            EXPECT_EQ(saida.count(salto), paginas);
            EXPECT_TRUE(saida.contains("00000123"));
            EXPECT_TRUE(saida.contains("OFICINA BOA VISTA"));
        }
    }
    // The fixture's collected errors are printed in full if any were raised.
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(Saidas, EveryLayoutOnTheGraphicModel)
{
    for (int formulario = 1; formulario <= 4; ++formulario) {
        SCOPED_TRACE(formulario);
        // A separate PDF per layout, so each page count is read from its own file.
        const QString pdf = dir.file(QStringLiteral("grafico%1.pdf").arg(formulario));
        textprint::setGraphicOutputFile(pdf);
        int paginas = 0;
        QByteArray salto;
        configura(formulario, "Grafico");
        dlg::queueModal([&](QDialog* d) {
            auto* previa = qobject_cast<TDFMPrevi*>(d);
            ASSERT_NE(previa, nullptr);
            paginas = previa->paginas();
            previa->findChild<QPushButton*>(QStringLiteral("IMPRIMIR"))->click();
        });
        ASSERT_TRUE(ImprimeOrdem(123, tp));
        // Clears the PDF target so later prints do not write into this file.
        textprint::setGraphicOutputFile(QString());
        EXPECT_EQ(tp.Impressora, TModelo::Grafico);
        EXPECT_EQ(paginas, kPaginas[formulario - 1]);
        const QByteArray saida = le(pdf);
        EXPECT_TRUE(saida.startsWith("%PDF"));
        // Counts "/Type /Page" only when followed by a newline, carriage return or space, so
        // "/Type /Pages" entries are not counted.
        EXPECT_EQ(saida.count("/Type /Page\n") + saida.count("/Type /Page\r") + saida.count("/Type /Page "), paginas);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

// Through a RAW queue of a private spooler, the order form's port LPT1 bound
// to the queue in the settings file (the machine has no parallel port: the
// devices are looked for in an empty folder).
class SaidasFila : public Saidas {
protected:
    // One private spooler serves the whole suite; it is started once before the first test.
    static void SetUpTestSuite() { testsupport::startSuiteServer(); }
    static void TearDownTestSuite() { testsupport::stopSuiteServer(); }
    void SetUp() override
    {
        Saidas::SetUp();
        // The skip comes after the base setup, so a skipped test still has a fixture to tear down.
        OS_SKIP_WITHOUT_SPOOLER();
        dev = dir.file(QStringLiteral("dev"));
        QDir().mkpath(dev);
        // The device lookup points at this empty folder, so LPT1 never resolves to a device.
        rawprint::setDeviceFolder(dev);
        const QString ini = dir.file(QStringLiteral("Banco.ini"));
        // Binds LPT1 to the suite's RAW queue for terminal 01.
        ASSERT_TRUE(testsupport::writeText(ini, QStringLiteral("[TARNELO]\nTERMINAL=01\n[IMPRESSORAS]\nLPT1=%1\n")
                                                    .arg(QString::fromLatin1(testsupport::kQueue))));
        rawprint::setSettingsFile(ini);
    }
    void TearDown() override
    {
        // The settings file and device folder are cleared before the base teardown, so later tests
        // see neither.
        rawprint::setSettingsFile(QString());
        rawprint::setDeviceFolder(QString());
        Saidas::TearDown();
    }
    QString dev;
};

TEST_F(SaidasFila, EveryLayoutThroughTheBoundPortByteExact)
{
    // The file where the spooler's queue writes what it receives.
    const QString destino = testsupport::server().output;
    const QString arquivo = dir.file(QStringLiteral("porta.prn"));
    // Epson and HP only.
    for (const CasoModelo& m : {kModelosTexto[0], kModelosTexto[2]}) {
        for (int formulario = 1; formulario <= 4; ++formulario) {
            SCOPED_TRACE(std::string(m.nome) + " " + std::to_string(formulario));
            int paginas = 0;
            QByteArray salto;
            // The same print to a plain file, with the port's line ends.
            tp.PortaComunicacao = arquivo;
            QFile::remove(arquivo);
            imprimePelaPrevia(formulario, QString::fromLatin1(m.nome), &paginas, &salto);
            QByteArray esperado = le(arquivo);
            ASSERT_FALSE(esperado.isEmpty());
            // Swaps every CR LF pair for LF CR, so "AB\r\nC" becomes "AB\n\rC". This gives the
            // expected bytes for what arrives through the queue.
            esperado.replace("\r\n", "\n\r");

            ConfiguraTextPrintOrdem(tp); // port LPT1, no spooler, as the order form has it
            EXPECT_EQ(tp.PortaComunicacao, QStringLiteral("LPT1"));
            // Removes the old output first, so the wait below can only end on this print's file.
            QFile::remove(destino);
            imprimePelaPrevia(formulario, QString::fromLatin1(m.nome), &paginas, &salto);
            // Waits up to ten seconds for the queue to deliver.
            ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(destino); }, 10000));
            const QByteArray saida = le(destino);
            // Compared as spaced hex, so a mismatch shows the exact bytes.
            EXPECT_EQ(saida.toHex(' '), esperado.toHex(' '));
            EXPECT_EQ(saida.count(salto), paginas);
            EXPECT_TRUE(saida.contains("00000123"));
            // Nothing was written into the device folder; the bytes went through the queue.
            EXPECT_TRUE(QDir(dev).isEmpty());
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

} // namespace
