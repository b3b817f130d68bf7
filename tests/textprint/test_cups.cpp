// A RAW job through the spooler reaching a queue whose backend copies it to
// a file.  The test runs a private cupsd of its own (socket, spool and
// configuration in a scratch folder) and stops it afterwards; where that is
// not possible the tests are skipped.

#include "privatecupsd.h"
#include "rawprint.h"
#include "samplejob.h"
#include "textprinttest.h"

namespace {

using namespace testsupport;

class CupsQueue : public TextPrintTest {
protected:
    static void SetUpTestSuite()
    {
        PrivateCupsd& s = server();
        s.skipReason = startServer(s);
        if (!s.skipReason.isEmpty())
            stopServer(s);
    }
    static void TearDownTestSuite() { stopServer(server()); }

    void SetUp() override
    {
        TextPrintTest::SetUp();
        if (!server().skipReason.isEmpty())
            GTEST_SKIP() << server().skipReason.toStdString();
        QFile::remove(server().output);
        rawprint::setCurrentPrinter(kQueue);
    }
    void TearDown() override
    {
        rawprint::setCurrentPrinter(QString());
        TextPrintTest::TearDown();
    }
    // What the backend wrote, once it is there.
    QByteArray received()
    {
        waitFor([] { return QFile::exists(server().output); }, 10000);
        return readFile(server().output);
    }
};

TEST_F(CupsQueue, QueueIsListedWithItsPort)
{
    EXPECT_TRUE(rawprint::printerNames().contains(kQueue));
    EXPECT_EQ(rawprint::printerPort(kQueue), "tpfile:" + server().output);
    EXPECT_EQ(rawprint::printerPort("NO-SUCH-QUEUE"), QString());
    // A job without a port takes the current printer's.
    tp.PortaComunicacao.clear();
    ASSERT_TRUE(tp.Abrir());
    EXPECT_EQ(tp.PortaComunicacao, "tpfile:" + server().output);
}

struct SpoolCase {
    const char* name;
    TModelo modelo;
    const sample::ModelBytes* bytes;
};
void PrintTo(const SpoolCase& c, std::ostream* os) { *os << c.name; }

class CupsModels : public CupsQueue, public ::testing::WithParamInterface<SpoolCase> {};

TEST_P(CupsModels, RawJobReachesTheQueueByteExact)
{
    tp.UsaGerenciadorImpr = true;
    tp.Impressora = GetParam().modelo;
    tp.TitulodoRelatorio = "Ordem 00000042";
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setAvancaSextos("1 6"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setReset("9 9"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setNegrito("200 201"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setSaltoPagina("12 12"));
    ASSERT_TRUE(tp.Abrir());
    sample::placeSample(tp);
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(received().toHex(' '), sample::sampleJob(*GetParam().bytes, "\n\r").toHex(' '));
}

const SpoolCase kSpoolModels[] = {
    {"Epson", TModelo::Epson, &sample::kEpson},
    {"Rima", TModelo::Rima, &sample::kRima},
    {"HP", TModelo::HP, &sample::kHp},
    {"Personalizado", TModelo::Personalizado, &sample::kCustom},
};
INSTANTIATE_TEST_SUITE_P(TextPrint, CupsModels, ::testing::ValuesIn(kSpoolModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CupsQueue, GraphicModelPrintsThroughTheQueue)
{
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "Gráfico");
    tp.Box(2, 1, 5, 20, false);
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(received().startsWith("%PDF"));
}

TEST_F(CupsQueue, UnknownQueueIsReported)
{
    rawprint::setCurrentPrinter("NO-SUCH-QUEUE");
    tp.UsaGerenciadorImpr = true;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    ASSERT_TRUE(tp.Fechar());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Error ")) << errors.first().toStdString();
}

} // namespace
