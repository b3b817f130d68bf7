// Page composition: the exact bytes each printer model is sent.

#include "composer.h"
#include "rawprint.h"
#include "samplejob.h"
#include "textprinttest.h"

#include <QDir>

using namespace textprint;
using namespace sample;

namespace {

struct ModelCase {
    const char* name;
    TModelo modelo;
    const ModelBytes* bytes;
};

class ComposeModels : public TextPrintTest, public ::testing::WithParamInterface<ModelCase> {};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ComposeModels, PortFileGetsTheExactBytes)
{
    tp.Impressora = GetParam().modelo;
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setAvancaSextos("1 6"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setReset("9 9"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setNegrito("200 201"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setSaltoPagina("12 12"));
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(readFile(tp.PortaComunicacao).toHex(' '), sampleJob(*GetParam().bytes, "\r\n").toHex(' '));
}

// Without accents, as the order layouts print: a text pasted from a phone
// reaches every model as plain ASCII, each sign as its nearest plain form;
// the job holds no byte above 127.
TEST_P(ComposeModels, TextWithoutAccentsReachesThePrinterAsPlainAscii)
{
    tp.Impressora = GetParam().modelo;
    tp.Acentuacao = TAcento::SemAcento;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, QStringLiteral("\u201cTELA\u201d \u2018OK\u2019 \u2013 R$ 10 \u20ac \u2014 A\u00c7\u00c3O\u2026 n\u00ba 5"));
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QByteArray job = readFile(tp.PortaComunicacao);
    EXPECT_TRUE(job.contains("\"TELA\" 'OK' - R$ 10 EUR - ACAO... no 5")) << job.toHex(' ').toStdString();
    for (const char c : job)
        EXPECT_LT(uchar(c), 0x80) << job.toHex(' ').toStdString();
}

const ModelCase kModels[] = {
    {"Epson", TModelo::Epson, &kEpson},
    {"Rima", TModelo::Rima, &kRima},
    {"HP", TModelo::HP, &kHp},
    {"Personalizado", TModelo::Personalizado, &kCustom},
};
INSTANTIATE_TEST_SUITE_P(TextPrint, ComposeModels, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink that keeps what it is sent.
struct Collect : ComposerSink {
    QByteArray bytes;
    void send(const QByteArray& b) override { bytes += b; }
};

TEST_F(TextPrintTest, SpoolerLineEndIsLineFeedThenCarriageReturn)
{
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    const PageComposer c(TTextPrint::TabelaEscape(), tp.Acentuacao, tp.Impressora, "\n\r");
    Collect sink;
    ASSERT_EQ(c.composePage(TTextPrint::Registros(), 1, sink), PageComposer::Result::Done);
    EXPECT_EQ(sink.bytes.toHex(' '), samplePage(kEpson, "\n\r").toHex(' '));
}

TEST_F(TextPrintTest, DefaultStyleRulesTheComposition)
{
    // Default 12 cpi bold: a 12 cpi bold text is plain, a 10 cpi one is
    // backspaced, and the header carries bold and 12 cpi.
    tp.FonteTamanhoPadrao = TSize::S12cpp;
    tp.FonteEstiloPadrao = TEstilo::Snegrito;
    tp.TamanhoQteLinhas = 72;
    tp.TamanhoQteLPP = TLinha::Oito;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "ab");
    tp.ImpF(1, 3, "cd", Fonte::Normal);
    tp.ImpF(1, 4, "e", Fonte::Sublinhado | Fonte::Italico | Fonte::Comp12);
    ASSERT_TRUE(tp.Fechar());
    const QByteArray style = B({27, 69, 18, 27, 77});
    const QByteArray reset = kEpson.reset;
    QByteArray expected = B({27, 48, 27, 67, 72}) + reset + style;
    expected += "ab";
    expected += B({18, 27, 80}) + "cd\b\b" + reset + style;
    expected += " " + B({18, 27, 77, 27, 45, 49, 27, 52}) + "e" + reset + style; // 12 cpi, underline, italic
    expected += B({12, 27, 64});
    EXPECT_EQ(readFile(tp.PortaComunicacao).toHex(' '), expected.toHex(' '));
}

TEST_F(TextPrintTest, RunPrintsUpToTheLastBufferedPageForEachCopy)
{
    tp.NumerodeCopias = 2;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "1");
    tp.NovaPagina();
    tp.NovaPagina();
    tp.ImpF(2, 1, "3");
    ASSERT_TRUE(tp.Fechar());
    const QByteArray page1 = "1" + B({12});
    const QByteArray page2 = B({12}); // an empty page is a form feed
    const QByteArray page3 = "\r\n3" + B({12});
    const QByteArray head = kEpson.lpp + kEpson.pageLength + kEpson.reset + kEpson.style;
    EXPECT_EQ(readFile(tp.PortaComunicacao), head + page1 + page2 + page3 + page1 + page2 + page3 + kEpson.init);
}

TEST_F(TextPrintTest, RangeOfThePrint)
{
    tp.PaginaInicial = 2;
    tp.PaginaFinal = 2;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "1");
    tp.NovaPagina();
    tp.ImpF(1, 1, "2");
    tp.NovaPagina();
    tp.ImpF(1, 1, "3");
    ASSERT_TRUE(tp.Fechar());
    const QByteArray head = kEpson.lpp + kEpson.pageLength + kEpson.reset + kEpson.style;
    EXPECT_EQ(readFile(tp.PortaComunicacao), head + "2" + B({12}) + kEpson.init);
}

TEST_F(TextPrintTest, CodeRecordsAreSentRaw)
{
    // Code records come only from loaded files: build one through the buffer.
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "a");
    const QString file = dir.file("codes.TPF");
    ASSERT_TRUE(tp.GravaArquivoTPF(file));
    QByteArray content = readFile(file);
    content.replace("000001\r\n", "000002\r\n");
    content += "0001001002016C27 69 0\r\n";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ASSERT_TRUE(tp.LeArquivoTPF(file));
    ASSERT_TRUE(tp.Fechar());
    const QByteArray head = kEpson.lpp + kEpson.pageLength + kEpson.reset + kEpson.style;
    EXPECT_EQ(readFile(tp.PortaComunicacao), head + "a" + B({27, 69, 0}) + B({12}) + kEpson.init);
}

TEST_F(TextPrintTest, UnopenablePortIsReported)
{
    tp.PortaComunicacao = dir.file("no/such/folder/out.prn");
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    EXPECT_TRUE(tp.Fechar());
    EXPECT_EQ(errors, QStringList{"Erro #03 - I/O " + tp.PortaComunicacao + " 2: " + dir.file("no/such/folder")
                                  + " não existe; nada foi gravado."});
}

TEST_F(TextPrintTest, ClassicNamesMapToDevices)
{
    const QString dev = dir.file("dev");
    ASSERT_TRUE(QDir().mkpath(dev + "/usb"));
    rawprint::setDeviceFolder(dev);
    EXPECT_EQ(rawprint::devicePath("LPT1"), dev + "/lp0");
    EXPECT_EQ(rawprint::devicePath("lpt3:"), dev + "/lp2");
    EXPECT_EQ(rawprint::devicePath("PRN"), dev + "/lp0");
    EXPECT_EQ(rawprint::devicePath("COM2"), dev + "/ttyS1");
    EXPECT_EQ(rawprint::devicePath("/tmp/out.prn"), "/tmp/out.prn");
    EXPECT_EQ(rawprint::devicePath("LPTX"), "LPTX");
    // A USB printer stands in for a parallel port that is not there.
    ASSERT_TRUE(QFile::link("/dev/null", dev + "/usb/lp1"));
    EXPECT_EQ(rawprint::devicePath("LPT2"), dev + "/usb/lp1");
    EXPECT_TRUE(rawprint::isPortName("prn:"));
    EXPECT_FALSE(rawprint::isPortName("LPT0"));
    EXPECT_FALSE(rawprint::isPortName(dev + "/lp0"));
    EXPECT_EQ(rawprint::parallelPortNumber("LPT4"), 4);
    EXPECT_EQ(rawprint::parallelPortNumber("LPT5"), 0);
    EXPECT_EQ(rawprint::parallelPortNumber("COM1"), 0);
}

// The port test through a scripted status source.
class PortTest : public TextPrintTest {
protected:
    void SetUp() override
    {
        TextPrintTest::SetUp();
        // LPT1 of these tests is a device folder of their own, without devices.
        rawprint::setDeviceFolder(dir.path());
        rawprint::setParallelPortStatusReader([this](int n) {
            readPorts << n;
            return statuses.isEmpty() ? 0x90 : statuses.takeFirst();
        });
    }
    void TearDown() override
    {
        rawprint::setParallelPortStatusReader({});
        rawprint::setRawStatusReader({});
        TextPrintTest::TearDown();
    }
    QList<int> statuses;
    QList<int> readPorts;
};

TEST_F(PortTest, StatusMessages)
{
    const struct {
        int status;
        bool ready;
        const char* message;
    } cases[] = {
        {0x90, true, "Impressora Ok"},
        {0x38, false, "Impressora Sem Papel"},
        {0x20, false, "Impressora Desligada"},
        {0x18, false, "Impressora esta Fora de Linha"},
    };
    for (const auto& c : cases) {
        statuses = {c.status};
        EXPECT_EQ(tp.TestaPorta("lpt2"), c.ready);
        EXPECT_EQ(tp.MensagemPorta(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(readPorts, (QList<int>{2, 2, 2, 2}));
    statuses = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x90};
    EXPECT_FALSE(tp.TestaPorta("LPT1")); // eleven readings, then gives up
    EXPECT_EQ(tp.MensagemPorta(), "Impressora com Erro desconhecido");
    EXPECT_EQ(statuses, QList<int>{0x90});

    EXPECT_TRUE(tp.TestaPorta("COM1"));
    EXPECT_EQ(tp.MensagemPorta(), "Não é possível testar impressora em COM1");
    rawprint::setParallelPortStatusReader([](int) { return -1; }); // no status here
    EXPECT_TRUE(tp.TestaPorta("LPT1"));
    EXPECT_EQ(tp.MensagemPorta(), "Não é possível testar impressora em LPT1");
}

// The status byte as each kind of device answers it: a parallel port (lp)
// gives its status register, a USB printer (usb/lp, when there is no
// parallel device) the USB printer class's byte.  The devices are plain
// files in a folder of the test's own; their driver's answer is scripted.
TEST_F(PortTest, StatusOfParallelAndUsbDevicesIsDecodedByKind)
{
    rawprint::setParallelPortStatusReader({});
    QStringList read;
    int raw = 0;
    rawprint::setRawStatusReader([&](const QString& device) {
        read << device;
        return raw;
    });
    const QString dev = dir.file("dev");
    ASSERT_TRUE(QDir().mkpath(dev + "/usb"));
    rawprint::setDeviceFolder(dev);
    const struct {
        const char* name;
        const char* device; // what the port LPT1 has
        int raw;
        bool ready;
        const char* message;
    } cases[] = {
        {"USB ready", "usb/lp0", 0x18, true, "Impressora Ok"},
        {"USB out of paper", "usb/lp0", 0x38, false, "Impressora Sem Papel"},
        {"USB out of paper with error", "usb/lp0", 0x30, false, "Impressora Sem Papel"},
        {"USB selected with error", "usb/lp0", 0x10, false, "Impressora esta Fora de Linha"},
        {"USB not selected", "usb/lp0", 0x08, false, "Impressora esta Fora de Linha"},
        {"parallel ready", "lp0", 0xD8, true, "Impressora Ok"},
        {"parallel out of paper", "lp0", 0x70, false, "Impressora Sem Papel"},
        {"parallel off line", "lp0", 0x50, false, "Impressora esta Fora de Linha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dev + "/lp0");
        QFile::remove(dev + "/usb/lp0");
        QFile fake(dev + "/" + c.device);
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.close();
        read.clear();
        raw = c.raw;
        EXPECT_EQ(tp.TestaPorta("LPT1"), c.ready);
        EXPECT_EQ(tp.MensagemPorta(), QString::fromUtf8(c.message));
        ASSERT_FALSE(read.isEmpty());
        EXPECT_EQ(read.first(), dev + "/" + c.device);
    }
    // The register of a parallel port is not the USB byte: a ready USB
    // printer's byte read as a register is no known state.
    EXPECT_EQ(rawprint::decodePortStatus(rawprint::PortKind::Parallel, 0x18), 0x50);
    EXPECT_EQ(rawprint::decodePortStatus(rawprint::PortKind::Usb, 0x18), 0x90);
}

TEST_F(PortTest, RetryThenPrint)
{
    tp.PortaComunicacao = "LPT1";
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    statuses = {0x38};
    dlg::queueAnswer(dlg::IDRETRY);
    // The port has no device here; the test loop still runs first.
    tp.Fechar();
    ASSERT_GE(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::shownMessages().first().text, "Impressora Sem Papel");
    EXPECT_EQ(dlg::shownMessages().first().flags & 0x0F, dlg::MB_RETRYCANCEL);
    EXPECT_GE(readPorts.size(), 2);
}

TEST_F(PortTest, AbortEndsTheJob)
{
    tp.PortaComunicacao = "LPT1";
    int cancels = 0;
    tp.OnCancel = [&](TTextPrint*) { ++cancels; };
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    statuses = {0x20};
    dlg::queueAnswer(dlg::IDCANCEL);
    EXPECT_TRUE(tp.Fechar());
    EXPECT_TRUE(TTextPrint::JobAbortado());
    EXPECT_FALSE(TTextPrint::JobAberto());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(errors.isEmpty()); // nothing was opened
}

TEST_F(TextPrintTest, CancelFromTheProgressFormStopsTheRun)
{
    int cancels = 0;
    tp.OnCancel = [&](TTextPrint*) { ++cancels; };
    ASSERT_TRUE(tp.Abrir());
    for (int p = 1; p <= 50; ++p) {
        for (int l = 1; l <= 60; ++l)
            tp.ImpF(l, 1, QString("page %1 line %2").arg(p).arg(l));
        if (p < 50)
            tp.NovaPagina();
    }
    // The progress form's button, answered Yes, as soon as the run lets
    // window messages through.
    dlg::queueAnswer(dlg::IDYES);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = w->findChild<QToolButton*>("SpeedButton1"); b && w->isVisible())
                b->click();
        }
    });
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dlg::lastMessage().text, "Deseja realmente Cancelar ?");
    const QByteArray out = readFile(tp.PortaComunicacao);
    EXPECT_LT(out.count('\f'), 50);
    EXPECT_TRUE(out.endsWith(kEpson.init)); // the output is still closed properly
}

} // namespace
