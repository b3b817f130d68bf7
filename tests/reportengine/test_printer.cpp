// The report printer: recorded pages, states and their errors, scales,
// paper, printing stored pages, and the canvas recorder and its replay.

#include "bandrpt.h"
#include "brcanvas.h"
#include "brprinter.h"
#include "pdftools.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Tests a report printer and its page recorder. A recording canvas turns drawing calls into a page
// of bytes that can be replayed onto a QPainter at any scale, searched for text and refused when
// damaged. The printer moves through ready, busy and finished states between BeginDoc, NewPage and
// EndDoc, and converts tenths of a millimetre to pixels. It stores the recorded pages and prints a
// chosen range of them to PDF, honouring cancellation and replacing an existing file only with a
// complete document. PinScreen sets the screen to 96 pixels per inch for a test's scope and sets
// it back to 0 when destroyed, so no later test inherits the pinned value.
struct PinScreen {
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

// The same drawing through any canvas.
void drawSample(TBRCanvas& c)
{
    c.setBrush(QColor(240, 240, 200), true);
    c.fillRect(10, 10, 390, 60);
    c.setPen(Qt::blue, 2, Qt::SolidLine);
    c.setBrush(Qt::white, false);
    c.rectangle(20, 80, 200, 160);
    c.ellipse(220, 80, 380, 160);
    c.roundRect(20, 170, 200, 230, 20, 20);
    c.setPen(Qt::red, 1, Qt::DashLine);
    // The line runs from x 0 to 399, the last column of a 400-pixel-wide image, so the drawing
    // stays on the canvas.
    c.line(0, 290, 399, 240);
    TBRFontInfo f;
    f.family = QStringLiteral("Liberation Sans");
    f.pointSize = 12;
    f.bold = true;
    c.setFont(f);
    // Accented letters and a dash check that non-ASCII text survives recording and replay
    // unchanged.
    c.textOut(15, 20, TBRTextAlign::Left, QStringLiteral("São Paulo — Ordem"));
    f.bold = false;
    f.italic = true;
    f.color = Qt::darkGreen;
    c.setFont(f);
    c.textOut(380, 20, TBRTextAlign::Right, QStringLiteral("R$ 1.234,56"));
    c.textOut(200, 40, TBRTextAlign::Center, QStringLiteral("centro"));
    // A 16 by 8 image is drawn into a 48 by 24 box (250..298, 180..204), three times its size, so
    // replay must scale images the same way direct drawing does.
    QImage img(16, 8, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30));
    img.setPixelColor(3, 3, Qt::black);
    c.drawImage(250, 180, 298, 204, img);
    // The clip limits the magenta fill to 300..340 by 170..200, though the fill asks for more;
    // clearClip afterwards keeps the clip from reaching anything drawn later.
    c.setClip(300, 170, 340, 200);
    c.setBrush(Qt::magenta, true);
    c.fillRect(280, 160, 360, 230);
    c.clearClip();
}

// Both images start from the same white background, so pixel equality depends only on what was
// drawn.
QImage blank(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}
} // namespace

TEST(Recorder, ReplayDrawsTheSameImageAsDirectDrawing)
{
    PinScreen pin;
    const QSize size(400, 300);
    QImage direct = blank(size);
    {
        QPainter p(&direct);
        // The painter canvas draws at once at 96 dpi; the recording canvas below stores the same
        // calls to replay later.
        TBRPainterCanvas c(&p, size, 96);
        drawSample(c);
    }
    TBRRecordingCanvas rec(size, 96);
    drawSample(rec);
    QImage replayed = blank(size);
    {
        QPainter p(&replayed);
        ASSERT_TRUE(rec.page().replay(&p));
    }
    // QImage equality compares every pixel, so any difference between recording and direct drawing
    // fails here.
    EXPECT_TRUE(direct == replayed);
    EXPECT_NE(direct, blank(size)); // something was drawn

    // At twice the scale the page fills an image twice the size.
    QImage big = blank(size * 2);
    {
        QPainter p(&big);
        // An 800 by 600 target doubles both axes: pixel (700, 50) comes from (350, 25) inside the
        // first fill rectangle (10..390, 10..60), and pixel (10, 10) comes from (5, 5), which is
        // outside it and stays white.
        ASSERT_TRUE(rec.page().replay(&p, QRectF(0, 0, 800, 600)));
    }
    EXPECT_EQ(big.pixelColor(700, 50), QColor(240, 240, 200));
    EXPECT_EQ(big.pixelColor(10, 10), QColor(Qt::white));
}

TEST(Recorder, BytesAreDeterministicAndLittleEndian)
{
    TBRRecordingCanvas a(QSize(794, 1123), 96), b(QSize(794, 1123), 96);
    drawSample(a);
    drawSample(b);
    // Two recordings of the same drawing must give identical bytes, with no per-run data in the
    // page.
    EXPECT_EQ(a.page().bytes(), b.page().bytes());
    const QByteArray bytes = a.page().bytes(); // page() gives a copy of the page
    // At least 16 bytes must be present before the header bytes below are indexed.
    ASSERT_GE(bytes.size(), 16);
    EXPECT_EQ(bytes.left(4), QByteArray("BRPG"));
    EXPECT_EQ(quint8(bytes[6]), 96); // resolution, low byte first
    // 794 is 0x031A, so byte 8 holds 0x1A and byte 9 holds 3, low byte first.
    EXPECT_EQ(quint8(bytes[8]), 794 & 0xff);
    EXPECT_EQ(quint8(bytes[9]), 794 >> 8);
    EXPECT_EQ(a.page().size(), QSize(794, 1123));
    EXPECT_EQ(a.page().dpi(), 96);
}

TEST(Recorder, TextSearchComparesWholeCharacters)
{
    TBRRecordingCanvas rec(QSize(100, 100), 96);
    rec.textOut(0, 0, TBRTextAlign::Left, QStringLiteral("Conexão São Paulo"));
    // U+0150 has 0x50 as its low byte, the code of 'P'; the search below must still not find "P",
    // which proves it compares whole characters rather than bytes.
    rec.textOut(0, 20, TBRTextAlign::Left, QString(QChar(0x0150))); // Ő: low byte is 'P'
    TBRRecordedPage page = rec.page();
    EXPECT_EQ(page.texts(), QStringList({QStringLiteral("Conexão São Paulo"), QString(QChar(0x0150))}));
    // With case sensitivity off, "são" matches "São"; with it on, the match fails.
    EXPECT_TRUE(page.containsText(QStringLiteral("são"), false));
    EXPECT_FALSE(page.containsText(QStringLiteral("são"), true));
    // Upper case of an accented letter (Ã) must also fold, not only ASCII.
    EXPECT_TRUE(page.containsText(QStringLiteral("CONEXÃO"), false));
    TBRRecordingCanvas other(QSize(100, 100), 96);
    other.textOut(0, 0, TBRTextAlign::Left, QString(QChar(0x0150)));
    EXPECT_FALSE(other.page().containsText(QStringLiteral("P"), true));

    TBandReport rep;
    EXPECT_TRUE(rep.FindTextInPage(QStringLiteral("paulo"), page, false));
    // The trailing "!" occurs in no text on the page, so the report's search finds nothing.
    EXPECT_FALSE(rep.FindTextInPage(QStringLiteral("Paulo!"), page, false));
}

TEST(Recorder, DamagedPagesAreRefused)
{
    TBRRecordingCanvas rec(QSize(100, 100), 96);
    rec.textOut(0, 0, TBRTextAlign::Left, QStringLiteral("abc"));
    QByteArray bytes = rec.page().bytes();
    // Cutting three bytes off the end leaves the last record incomplete.
    bytes.chop(3);
    QImage img = blank(QSize(100, 100));
    QPainter p(&img);
    EXPECT_FALSE(TBRRecordedPage(bytes).replay(&p));
    EXPECT_FALSE(TBRRecordedPage(QByteArray("junk")).isValid());
    // A truncated page yields no texts at all, not the part that could still be read.
    EXPECT_TRUE(TBRRecordedPage(bytes).texts().isEmpty());
}

TEST(Printer, ScalesAndPositionsAtNinetySixPixelsPerInch)
{
    PinScreen pin;
    TBRPrinter pr;
    pr.BeginDoc();
    // 2100 tenths of a millimetre is A4's width: 2100 * 96 / 254 = 793.7, rounded to 794; likewise
    // 2970 gives 1122.5, rounded to 1123.
    EXPECT_EQ(pr.XSize(2100), 794); // round(2100 * 96 / 254)
    EXPECT_EQ(pr.YSize(2970), 1123);
    EXPECT_EQ(pr.XPos(0), 0); // no offsets on recorded pages
    EXPECT_EQ(pr.LeftOffset(), 0);
    pr.NewPage();
    EXPECT_EQ(pr.Canvas()->pageSize(), QSize(794, 1123));
    pr.EndDoc();
}

TEST(Printer, StatesRaiseOnIllegalCalls)
{
    TBRPrinter pr;
    try {
        // NewPage is legal only while busy, so it throws before BeginDoc.
        pr.NewPage();
        FAIL() << "NewPage while ready";
    } catch (const EBRError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal call to NewPage"));
    }
    // A refused call leaves the status as it was.
    EXPECT_EQ(pr.Status(), TBRPrinter::StatusReady);
    pr.BeginDoc();
    try {
        pr.BeginDoc();
        FAIL() << "BeginDoc while busy";
    } catch (const EBRError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("BRPrinter not ready"));
    }
    EXPECT_EQ(pr.Status(), TBRPrinter::StatusBusy);
    pr.NewPage();
    pr.NewPage();
    pr.EndDoc();
    EXPECT_EQ(pr.Status(), TBRPrinter::StatusFinished);
    EXPECT_EQ(pr.PageCount(), 2);
    // Pages are numbered from 1; with two pages stored, page 3 yields an empty optional.
    EXPECT_TRUE(pr.GetPage(2).has_value());
    EXPECT_FALSE(pr.GetPage(3).has_value());
    EXPECT_THROW(pr.NewPage(), EBRError);
    // ResetStore returns the printer to ready and drops every stored page.
    pr.ResetStore();
    EXPECT_EQ(pr.Status(), TBRPrinter::StatusReady);
    EXPECT_FALSE(pr.GetPage(1).has_value());
}

TEST(Printer, PageCountsArriveAsQueuedSignals)
{
    TBRPrinter pr;
    QObject receiver;
    QList<int> ready;
    // The queued connection delivers only when the event loop runs, so the counts collect during
    // EndDoc.
    QObject::connect(&pr, &TBRPrinter::pagesReadyChanged, &receiver, [&](int n) { ready << n; },
                     Qt::QueuedConnection);
    pr.BeginDoc();
    pr.NewPage();
    pr.NewPage();
    pr.NewPage();
    EXPECT_TRUE(ready.isEmpty()); // nothing delivered before the event loop runs
    pr.EndDoc();                  // processes pending events
    // Each NewPage reports the running page count, in order.
    EXPECT_EQ(ready, QList<int>({1, 2, 3}));
}

TEST(Printer, PaperFollowsOrientationAndSupportedSizes)
{
    TBRPrinter pr;
    pr.SetPaperSize(TBRPaperSize::A4);
    // Paper sizes are in tenths of a millimetre: A4 is 2100 by 2970.
    EXPECT_EQ(pr.PaperWidth(), 2100);
    EXPECT_EQ(pr.PaperLength(), 2970);
    pr.SetOrientation(TPrinterOrientation::poLandscape);
    // In landscape the printer reports width and length swapped.
    EXPECT_EQ(pr.PaperWidth(), 2970);
    EXPECT_EQ(pr.PaperLength(), 2100);
    EXPECT_EQ(pr.PrinterSettings().PaperWidth, 2100); // the settings keep portrait

    // With Legal marked unsupported, SetPaperSize leaves the settings at A4.
    pr.PrinterSettings().Supported[int(TBRPaperSize::Legal)] = false;
    pr.SetPaperSize(TBRPaperSize::Legal);
    EXPECT_EQ(pr.PrinterSettings().PaperSize, TBRPaperSize::A4);
    pr.SetOrientation(TPrinterOrientation::poPortrait);
    pr.PrinterSettings().PaperWidth = 1000;
    pr.PrinterSettings().PaperLength = 1500;
    // Custom takes the width and length already in the settings, here 1000 by 1500.
    pr.SetPaperSize(TBRPaperSize::Custom);
    EXPECT_EQ(paperCode(pr.PrinterSettings().PaperSize), 256);
    EXPECT_EQ(pr.PaperWidth(), 1000);
    EXPECT_EQ(pr.PaperLength(), 1500);
}

namespace {
// Five recorded pages, each with its number written on it.
void recordFivePages(TBRPrinter& pr)
{
    pr.BeginDoc();
    for (int i = 1; i <= 5; ++i) {
        pr.NewPage();
        // XPos and YPos turn 200 tenths of a millimetre into page pixels; each page carries only
        // its "Folha n" text.
        pr.Canvas()->textOut(pr.XPos(200), pr.YPos(200), TBRTextAlign::Left, QStringLiteral("Folha %1").arg(i));
    }
    pr.EndDoc();
}
} // namespace

TEST(Printer, PrintsStoredPagesInRangeToPdf)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    TBRPrinter pr;
    recordFivePages(pr);
    pr.PrinterSettings().OutputFileName = dir.file(QStringLiteral("stored.pdf"));
    // The range 2 to 4 selects three of the five stored pages, and the PDF numbers them from 1.
    pr.FirstPage = 2;
    pr.LastPage = 4;
    int afterPrint = 0;
    pr.AfterPrint = [&] { ++afterPrint; };
    pr.PrintPages();
    // AfterPrint runs once for the whole print, not once per page.
    EXPECT_EQ(afterPrint, 1);
    ASSERT_EQ(pdfPageCount(dir.file(QStringLiteral("stored.pdf"))), 3);
    EXPECT_TRUE(pdfPageText(dir.file(QStringLiteral("stored.pdf")), 1).contains(QStringLiteral("Folha 2")));
    EXPECT_TRUE(pdfPageText(dir.file(QStringLiteral("stored.pdf")), 3).contains(QStringLiteral("Folha 4")));
}

TEST(Printer, PrintingStoredPagesStopsAtOnceWhenCancelled)
{
    testsupport::ScratchDir dir;
    TBRPrinter pr;
    recordFivePages(pr);
    pr.PrinterSettings().OutputFileName = dir.file(QStringLiteral("cancel.pdf"));
    QList<int> progress;
    QObject::connect(&pr, &TBRPrinter::progressChanged, [&](int p) {
        progress << p;
        // Cancelling from the first progress signal stops the job after one page of five, which is
        // 20 percent.
        pr.Cancel();
    });
    pr.PrintPages();
    EXPECT_EQ(progress, QList<int>({20}));
    EXPECT_EQ(pr.PageNumber(), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("cancel.pdf"))));
    // A cancelled job leaves no output file and no other file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Printing to a file that is there already: a job cancelled, by the stored
// pages' print or in the middle of a report's run, leaves it as it was; a
// whole job takes its place, with its permissions.  No other file is left.
TEST(Printer, APrintToAFileReplacesItOnlyWithAWholeDocument)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("relatorio.pdf"));
    const QByteArray before = "%PDF-1.3\nthe document printed last week\n%%EOF\n";
    // Writes the old document and gives it owner read/write and group read, so replacement can be
    // checked against both its content and its permissions.
    auto antigo = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(before), before.size());
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    };
    auto conteudo = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto sozinho = [&] {
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("relatorio.pdf")});
    };
    {
        SCOPED_TRACE("stored pages, cancelled");
        antigo();
        TBRPrinter pr;
        recordFivePages(pr);
        pr.PrinterSettings().OutputFileName = file;
        // Cancelling at the first progress signal must leave the old file untouched.
        QObject::connect(&pr, &TBRPrinter::progressChanged, [&](int) { pr.Cancel(); });
        pr.PrintPages();
        EXPECT_TRUE(conteudo() == before);
        sozinho();
    }
    for (bool inteiro : {false, true}) {
        SCOPED_TRACE(inteiro ? "pages printed as they are made, whole" : "pages printed as they are made, stopped");
        antigo();
        TBRPrinter pr;
        // With the printer destination, pages go to the file as they are made, not after the run
        // from the store.
        pr.Destination = TBRPrinter::PrinterDestination;
        pr.PrinterSettings().OutputFileName = file;
        pr.BeginDoc();
        for (int i = 1; i <= 3; ++i) {
            pr.NewPage();
            pr.Canvas()->textOut(pr.XPos(200), pr.YPos(200), TBRTextAlign::Left, QStringLiteral("Folha %1").arg(i));
        }
        if (inteiro) {
            pr.EndDoc();
            EXPECT_EQ(pdfPageCount(file), 3);
        } else {
            // Aborting after three pages must leave the earlier file as it was.
            pr.Abort();
            EXPECT_TRUE(conteudo() == before);
        }
        sozinho();
    }
    {
        SCOPED_TRACE("a new file, with the permissions of the process's mask");
        const QString novo = dir.file(QStringLiteral("novo.pdf"));
        // A mask of 027 clears group write and every permission for others, so the new file is
        // expected to be 0640.
        const mode_t antes = ::umask(027);
        TBRPrinter pr;
        recordFivePages(pr);
        pr.PrinterSettings().OutputFileName = novo;
        pr.PrintPages();
        ::umask(antes);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(novo).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        QFile::remove(novo);
    }
    {
        SCOPED_TRACE("stored pages, whole");
        antigo();
        TBRPrinter pr;
        recordFivePages(pr);
        pr.PrinterSettings().OutputFileName = file;
        pr.PrintPages();
        EXPECT_EQ(pdfPageCount(file), 5);
        // The replaced file keeps the old file's owner read/write and group read, and gains no
        // read for others.
        EXPECT_EQ(QFile::permissions(file) & (QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther),
                  QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        sozinho();
    }
}

TEST(Printer, PreviewPrintAsksForARerunWhenAWindowWaitsForIt)
{
    TBRPrinter pr;
    recordFivePages(pr);
    QObject window;
    pr.RerunWindow = &window;
    int reruns = 0;
    QObject::connect(&pr, &TBRPrinter::rerunRequested, [&] { ++reruns; });
    // Because a window is set in RerunWindow, printing the stored pages emits one rerunRequested
    // signal.
    pr.PrintPages();
    EXPECT_EQ(reruns, 1);
}
