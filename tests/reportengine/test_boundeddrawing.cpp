// Small saved pages that ask for huge drawing work: thousands of font
// changes, letters larger than the page, pens wider than a page one pixel
// high.  Each page is saved, opened as the preview opens it and painted
// stretched, as printing paints it, on a device that counts the work the
// painter is given.

#include "brcanvas.h"
#include "brglobals.h"
#include "brpreview.h"
#include "brprinter.h"
#include "fuzzing.h"
#include "testsupport.h"

#include <QFile>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A paint device of the paper's size that draws nothing and counts what it
// is asked to draw, in device pixels.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & (DirtyTransform | DirtyPen)) {
            const QPen pen = painter()->pen();
            if (pen.style() != Qt::NoPen)
                widestPen = qMax(widestPen, pen.widthF() * scale());
        }
    }
    void drawPath(const QPainterPath& path) override { add(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        add(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { addRect(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { addRect(r); }
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        const double size = item.font().pixelSize() > 0 ? item.font().pixelSize() : item.font().pointSizeF() * 96 / 72;
        const double letter = size * scale();
        largestLetter = qMax(largestLetter, letter);
        letterArea += item.text().size() * letter * letter;
        ++texts;
    }

    double widestPen = 0;
    double largestLetter = 0;
    double letterArea = 0; // letters drawn times their size squared
    qint64 pathElements = 0;
    QRectF reach; // what the shapes cover
    int texts = 0;

private:
    double scale() const
    {
        const QTransform t = painter()->combinedTransform();
        return qMax(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    }
    void add(const QPainterPath& path)
    {
        pathElements += path.elementCount();
        addRect(path.boundingRect());
    }
    void addRect(const QRectF& r) { reach |= painter()->combinedTransform().mapRect(r); }
};

class CountingDevice : public QPaintDevice {
public:
    explicit CountingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmNumColors: return 0;
        default: return size_.width() * 254 / 960;
        }
    }

private:
    QSize size_;
};

const QSize kPaper(794, 1123); // A4 at 96 pixels per inch

// The page saved and opened again as the preview's "Open" does.
TBRRecordedPage savedAndOpened(const testsupport::ScratchDir& dir, const TBRRecordedPage& page, qint64* fileSize)
{
    TBRPageList list;
    list.Start(250000);
    list.AddPage(page);
    list.Finish();
    const QString file = dir.file(QStringLiteral("pagina.BRP"));
    list.SaveToFile(file);
    *fileSize = QFile(file).size();
    TBRPrinter printer;
    printer.Load(file);
    return *printer.GetPage(1);
}

// The page painted over the whole paper, stretched as printing stretches it.
const CountingEngine& painted(const TBRRecordedPage& page, CountingDevice& device)
{
    QPainter painter(&device);
    EXPECT_TRUE(page.replay(&painter, QRectF(QPointF(0, 0), kPaper)));
    painter.end();
    return device.engine;
}

} // namespace

TEST(BoundedDrawing, ThousandsOfFontChangesResolveEachFontOnce)
{
    testsupport::ScratchDir dir;
    TBRRecordingCanvas few(kPaper, 96), many(kPaper, 96);
    static const char* const families[] = {"Arial", "Times New Roman", "Courier New"};
    for (int i = 0; i < 5000; ++i) {
        TBRFontInfo f;
        f.family = QString::fromLatin1(families[i % 3]);
        f.pointSize = 8 + i % 3;
        few.setFont(f);
        few.textOut(10, i % 1100, TBRTextAlign::Left, QStringLiteral("x"));
        // Every change a font of its own.
        f.family = QStringLiteral("Família %1").arg(i);
        many.setFont(f);
        many.textOut(10, i % 1100, TBRTextAlign::Left, QStringLiteral("x"));
    }
    for (TBRRecordingCanvas* c : {&few, &many}) {
        qint64 size = 0;
        const TBRRecordedPage page = savedAndOpened(dir, c->page(), &size);
        EXPECT_LT(size, 300 * 1024);
        CountingDevice device(kPaper);
        const quint64 before = brFontsResolved();
        const CountingEngine& work = painted(page, device);
        const quint64 resolved = brFontsResolved() - before;
        // The canvas's first font and three fonts in three sizes; a page of
        // 5,000 distinct fonts resolves no more than the canvas's limit.
        EXPECT_LE(resolved, c == &few ? 4u : quint64(TBRPainterCanvas::MaxFonts));
        EXPECT_EQ(work.texts, 5000) << "every text is still drawn";
    }
}

TEST(BoundedDrawing, LettersLargerThanThePageCoverItAFewTimesAtMost)
{
    testsupport::ScratchDir dir;
    TBRRecordingCanvas c(kPaper, 96);
    TBRFontInfo f;
    f.pointSize = brMaxFontPoints;
    c.setFont(f);
    for (int i = 0; i < 3000; ++i)
        c.textOut(i % 700, (i * 37) % 1100, TBRTextAlign::Left, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    qint64 size = 0;
    const TBRRecordedPage page = savedAndOpened(dir, c.page(), &size);
    EXPECT_LT(size, 200 * 1024);
    CountingDevice device(kPaper);
    const CountingEngine& work = painted(page, device);
    // 1638 points would be 2184 pixels; drawn a quarter of the page tall.
    const double quarter = kPaper.height() / 4.0;
    EXPECT_LE(work.largestLetter, quarter + 1);
    EXPECT_GT(work.largestLetter, quarter / 2);
    // The letters drawn cover the page 16 times at most (plus the one
    // text that crosses that line), not 3000 times twenty letters.
    EXPECT_LE(work.letterArea, 16.0 * kPaper.width() * kPaper.height() + 20 * quarter * quarter * 1.5);
    EXPECT_GE(work.texts, 1);
}

TEST(BoundedDrawing, PensWiderThanAPageOnePixelHighAreDrawnAsWideAsItIs)
{
    // A page one pixel high whose dashed pen is 16,386 pixels wide, with
    // shapes far below it, as the fuzz test made it; stretched over the
    // paper, as printing does, every pixel of the page is 1123 high.
    testsupport::ScratchDir dir;
    TBRRecordingCanvas c(QSize(794, 1), 96);
    c.setPen(Qt::blue, 16386, Qt::DashLine);
    c.setBrush(Qt::yellow, true);
    for (int i = 0; i < 50; ++i) {
        c.fillRect(10, 10, 200, 40);
        c.rectangle(10, 50, 200, 90);
        c.ellipse(220, 10, 300, 90);
        c.roundRect(320, 10, 400, 90, 12, 12);
        c.line(10, 100, 780, 100);
    }
    qint64 size = 0;
    const TBRRecordedPage page = savedAndOpened(dir, c.page(), &size);
    EXPECT_LT(size, 16 * 1024);
    CountingDevice device(kPaper);
    const CountingEngine& work = painted(page, device);
    // The pen is one page pixel wide: 1123 device pixels at most.
    EXPECT_LE(work.widestPen, kPaper.height() + 1);
    // Nothing is drawn further than two paper heights from the paper.
    EXPECT_GE(work.reach.top(), -2.0 * kPaper.height() - 1);
    EXPECT_LE(work.reach.bottom(), 3.0 * kPaper.height() + 1);
    EXPECT_LE(work.pathElements, 250 * 40);
}

TEST(BoundedDrawing, TextsAtTheEndsOfTheCoordinatesAreNotDrawn)
{
    // Texts a damaged file placed at the ends of the coordinates' range, by
    // each of their alignments (a right-aligned one at the far left once
    // wrapped round to the far right), and one text on the page.
    testsupport::ScratchDir dir;
    TBRRecordingCanvas c(kPaper, 96);
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    for (TBRTextAlign a : {TBRTextAlign::Left, TBRTextAlign::Right, TBRTextAlign::Center})
        for (QPoint p : {QPoint(kMin, 100), QPoint(kMax, 100), QPoint(kMin + 5, 100), QPoint(100, kMin),
                         QPoint(100, kMax)})
            c.textOut(p.x(), p.y(), a, QStringLiteral("Total R$ 10,00"));
    c.textOut(100, 100, TBRTextAlign::Right, QStringLiteral("Total R$ 10,00"));
    qint64 size = 0;
    const TBRRecordedPage page = savedAndOpened(dir, c.page(), &size);
    CountingDevice device(kPaper);
    const CountingEngine& work = painted(page, device);
    EXPECT_EQ(work.texts, 1);
}

TEST(BoundedDrawing, TextsOnAPageStretchedFarMoreOneWayThanTheOtherArePainted)
{
    // Pages a damaged file may give, one pixel wide or high, painted over a
    // page-shaped preview and thumbnail: their letters are stretched to
    // thousands of pixels one way and a fraction of one the other, which the
    // glyph cache cannot render (the painting crashed).  Each size is
    // painted in a process of its own, so a crash fails only its row.
    const struct {
        QSize page;
        double points;
    } casos[] = {{{1, 1123}, 2}, {{1, 1123}, 8}, {{1, 1123}, 30}, {{794, 1}, 8}, {{794, 1}, 30}, {{3, 1123}, 8}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.page.width() << "x" << c.page.height() << " " << c.points << " pt");
        TBRRecordingCanvas canvas(c.page, 96);
        TBRFontInfo f;
        f.family = QStringLiteral("DejaVu Sans");
        f.pointSize = c.points;
        canvas.setFont(f);
        canvas.textOut(0, 0, TBRTextAlign::Left, QStringLiteral("Ordem 00012345 W"));
        canvas.textOut(0, 5, TBRTextAlign::Right, QStringLiteral("Total R$ 10,00"));
        const TBRRecordedPage page = canvas.page();
        const fuzzing::Outcome o = fuzzing::runIsolated(
            [&] {
                for (QSize alvo : {QSize(400, 566), QSize(60, 85), QSize(566, 400)}) {
                    QImage imagem(alvo, QImage::Format_ARGB32_Premultiplied);
                    imagem.fill(Qt::gray);
                    QPainter painter(&imagem);
                    brDrawPreviewPage(painter, imagem.rect(), page);
                }
                return int(fuzzing::ExitLoaded);
            },
            10000);
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitLoaded)) << o.describe();
    }
}
