// Damaged saved reports and blob pictures: the crafted faults (a picture
// command whose size overflows, one of no width and a huge height, a file
// over 2 GiB) and a mutation run over small valid files.  Every file either
// loads, with each page painted and searched, or is refused with the
// message of a damaged file; nothing crashes, hangs or allocates without
// bound.

#include "brglobals.h"
#include "brpagestore.h"
#include "brpicture.h"
#include "brpreview.h"
#include "brprinter.h"
#include "fuzzing.h"
#include "relatoriosdanificados.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

using danificados::pageWithPicture;
using danificados::rawFileOf;

namespace {

const QString kDamaged = QStringLiteral("não é um relatório gravado legível");

// A page with one command of each kind, a small picture among them.
TBRRecordedPage samplePage(int n)
{
    TBRRecordingCanvas c(QSize(794, 1123), 96);
    c.setPen(Qt::blue, 2, Qt::DashLine);
    c.setBrush(Qt::yellow, true);
    TBRFontInfo f;
    f.family = QStringLiteral("DejaVu Sans");
    f.pointSize = 11;
    f.bold = true;
    c.setFont(f);
    c.fillRect(10, 10, 200, 40);
    c.rectangle(10, 50, 200, 90);
    c.ellipse(220, 10, 300, 90);
    c.roundRect(320, 10, 400, 90, 12, 12);
    c.line(10, 100, 780, 100);
    c.setClip(0, 0, 700, 1000);
    c.textOut(40, 120, TBRTextAlign::Left, QStringLiteral("Ordem %1").arg(n));
    c.textOut(700, 140, TBRTextAlign::Right, QStringLiteral("Total R$ 10,00"));
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgba(10, 20, 30, 255));
    c.drawImage(40, 200, 100, 240, img);
    c.clearClip();
    c.textOut(397, 300, TBRTextAlign::Center, QStringLiteral("fim"));
    return c.page();
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray savedReport(const testsupport::ScratchDir& dir, const QList<TBRRecordedPage>& pages, bool compressed)
{
    TBRPageList list;
    list.Compression = compressed;
    list.Start(250000);
    for (const TBRRecordedPage& p : pages)
        list.AddPage(p);
    list.Finish();
    const QString file = dir.file(QStringLiteral("semente.BRP"));
    list.SaveToFile(file);
    return readAll(file);
}

// Loads `file` as the preview's "Open" does, then paints every page at two
// sizes (page and thumbnail) and searches it, as the preview does.
int loadPaintAndSearch(TBRPrinter& printer, const QString& file)
{
    try {
        printer.Load(file);
    } catch (const EBRError& e) {
        return e.message().contains(kDamaged) ? fuzzing::ExitRefused : fuzzing::ExitWrong;
    }
    for (int n = 1; n <= printer.PageCount(); ++n) {
        const std::optional<TBRRecordedPage> page = printer.GetPage(n);
        if (!page)
            return fuzzing::ExitWrong; // a loaded file gives all its pages
        for (QSize size : {QSize(400, 566), QSize(60, 85)}) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::gray);
            QPainter painter(&image);
            brDrawPreviewPage(painter, image.rect(), *page);
        }
        page->containsText(QStringLiteral("ordem"), false);
        page->containsText(QStringLiteral("nada disso"), true);
    }
    return fuzzing::ExitLoaded;
}

} // namespace

// The three faults found in the field, each written as a file.
TEST(DamagedSavedReport, CraftedPicturesAreRefusedWithTheMessage)
{
    testsupport::ScratchDir dir;
    const struct {
        const char* what;
        QByteArray page;
    } cases[] = {
        // w * h * 4 overflows 64 bits and wrapped to a negative size
        {"size near 2^31 by 2^31", pageWithPicture(0x7fffffff, 0x7fffffff, 64)},
        {"size 2^31 by 2^31 minus one", pageWithPicture(0x40000000, 0x7fffffff, 64)},
        // no pixels, but 2^31 rows walked on every paint
        {"width 0, huge height", pageWithPicture(0, 0x7fffffff, 0)},
        {"huge width, height 0", pageWithPicture(0x7fffffff, 0, 0)},
        {"negative height", pageWithPicture(2, -1, 64)},
        {"more pixels than bytes", pageWithPicture(4, 4, 60)},
    };
    TBRPrinter printer;
    for (const auto& c : cases) {
        const QString file = dir.file(QStringLiteral("ruim.BRP"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(rawFileOf(c.page));
        f.close();
        const fuzzing::Outcome o = fuzzing::runIsolated([&] {
            try {
                TBRPageList list;
                list.LoadFromFile(file);
            } catch (const EBRError& e) {
                return e.message().contains(kDamaged) ? int(fuzzing::ExitRefused) : int(fuzzing::ExitWrong);
            }
            return int(fuzzing::ExitLoaded);
        });
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << c.what << ": " << o.describe();
    }
    // Painting a page that was never checked stops at the damage at once.
    for (const auto& c : cases) {
        const fuzzing::Outcome o = fuzzing::runIsolated([&] {
            const TBRRecordedPage page(c.page);
            QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            const bool drawn = page.replay(&painter, 1.0, 1.0);
            page.containsText(QStringLiteral("x"), false);
            return drawn ? int(fuzzing::ExitWrong) : int(fuzzing::ExitRefused);
        });
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << c.what << ": " << o.describe();
    }
}

TEST(DamagedSavedReport, FileOver2GiBIsRefusedAndTheShownPagesStay)
{
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("grande.BRP"));
    if (!danificados::writeOver2GiB(file, samplePage(1).bytes())) {
        GTEST_SKIP() << "no sparse file of 2 GiB here";
    }
    TBRPageList shown;
    shown.Start(250000);
    shown.AddPage(samplePage(7));
    shown.Finish();
    const fuzzing::Outcome o = fuzzing::runIsolated([&] {
        try {
            shown.LoadFromFile(file);
        } catch (const EBRError& e) {
            if (!e.message().contains(kDamaged))
                return int(fuzzing::ExitWrong);
            // the pages shown before stay
            return shown.PageCount() == 1 && shown.GetPage(1)->bytes() == samplePage(7).bytes()
                ? int(fuzzing::ExitRefused)
                : int(fuzzing::ExitWrong);
        }
        return int(fuzzing::ExitLoaded);
    });
    EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << o.describe();
}

TEST(DamagedSavedReport, Fuzz)
{
    testsupport::ScratchDir dir;
    const QList<TBRRecordedPage> pages = {samplePage(1), samplePage(2)};
    const QList<QByteArray> seeds = {savedReport(dir, pages, false), savedReport(dir, pages, true),
                                     danificados::withOldHeader(savedReport(dir, {samplePage(3)}, false))};
    // Warm the printer, fonts and painting up once, so that every child
    // starts where a running program would be.
    TBRPrinter printer;
    const QString file = dir.file(QStringLiteral("entrada.BRP"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(seeds[0]);
    }
    ASSERT_EQ(loadPaintAndSearch(printer, file), int(fuzzing::ExitLoaded));
    fuzzing::campaign(QStringLiteral("saved-report"), seeds, file, 3000,
                      [&](const QString& input) { return loadPaintAndSearch(printer, input); });
}

TEST(DamagedPicture, BlobPicturesFuzz)
{
    testsupport::ScratchDir dir;
    QImage colour(24, 16, QImage::Format_RGB888);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, qRgb(x * 10, y * 15, 128));
    auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        colour.save(&buffer, format);
        return bytes;
    };
    const QList<QByteArray> seeds = {encoded("JPG"), encoded("PNG"), encoded("BMP")};
    for (const QByteArray& s : seeds)
        ASSERT_FALSE(brLoadPicture(s).isNull());
    const QString file = dir.file(QStringLiteral("entrada.bin"));
    fuzzing::campaign(QStringLiteral("blob-picture"), seeds, file, 1000, [](const QString& input) {
        const QImage img = brLoadPicture(readAll(input));
        if (img.isNull())
            return int(fuzzing::ExitRefused);
        TBRRecordingCanvas canvas(QSize(794, 1123), 96);
        brDrawPicture(&canvas, 10, 10, 200, 150, img);
        return canvas.page().isWellFormed() ? int(fuzzing::ExitLoaded) : int(fuzzing::ExitWrong);
    });
}
