// Drawing a recorded page in the preview: dashed outlines drawn as their
// dashes look as the painter strokes them, and painting a part of a page
// gives that part of the whole page's painting.

#include "brcanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each entry is drawn twice, once through the recording canvas and once straight with QPainter, so
// both drawings share these page coordinates, this width and this style.
struct Outline {
    Qt::PenStyle style;
    int width;
    int l, t, r, b; // a rectangle, or a line from (l, t) to (r, b) when `line`
    bool line;
};

// Rectangles and lines along the axes in every dashed style, one and two
// pixels wide, and one slanted line.
const Outline kOutlines[] = {
    {Qt::DashLine, 1, 10, 10, 90, 60, false},       {Qt::DotLine, 1, 100, 10, 190, 45, false},
    {Qt::DashDotLine, 1, 10, 70, 70, 140, false},   {Qt::DashDotDotLine, 2, 80, 70, 190, 140, false},
    {Qt::DashLine, 2, 15, 20, 60, 50, false},       {Qt::DashLine, 1, 5, 5, 195, 5, true},
    {Qt::DotLine, 2, 195, 10, 195, 145, true},      {Qt::DashLine, 1, 20, 148, 180, 100, true},
    {Qt::DashDotLine, 1, 120, 52, 121, 53, false},
};

// Builds the QPainter pen that the replayed canvas pen must match pixel for pixel: black, miter
// joins and square caps, with the outline's width and dash style.
QPen penOf(const Outline& o)
{
    QPen pen(Qt::black);
    pen.setWidth(o.width);
    pen.setStyle(o.style);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Records every outline on a 200 by 150 page at 96 pixels per inch, setting the pen for each one,
// so the replay holds only pen strokes on a white brush with its flag off.
TBRRecordedPage outlinesPage()
{
    TBRRecordingCanvas canvas(QSize(200, 150), 96);
    canvas.setBrush(Qt::white, false);
    for (const Outline& o : kOutlines) {
        canvas.setPen(Qt::black, o.width, o.style);
        if (o.line)
            canvas.line(o.l, o.t, o.r, o.b);
        else
            canvas.rectangle(o.l, o.t, o.r, o.b);
    }
    return canvas.page();
}

// Both drawings start from the same all-white RGB32 image, so any difference comes from the
// strokes alone.
QImage blank(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Counts pixels darker than mid gray (qGray below 128); the test uses it to show the reference
// drawing really put ink down.
int inked(const QImage& a)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) < 128;
    return n;
}

// Counts pixels that are dark in exactly one image; shades on the same side of 128 count as equal,
// so small antialiasing differences are ignored. Both images must be the same size.
int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
    return n;
}

} // namespace

TEST(HeavyPages, DashedOutlinesLookAsThePainterStrokesThem)
{
    const TBRRecordedPage page = outlinesPage();
    for (double zoom : {1.0, 2.0, 3.0, 4.5}) {
        SCOPED_TRACE(zoom);
        // The image grows with the zoom; at 4.5 the 200 by 150 page becomes 900 by 675.
        const QSize size = (QSizeF(200, 150) * zoom).toSize();
        QImage replayed = blank(size);
        {
            QPainter p(&replayed);
            // The painter is ended when this block closes, so the pixels are complete before they
            // are compared.
            ASSERT_TRUE(page.replay(&p, zoom, zoom));
        }
        QImage stroked = blank(size);
        {
            QPainter p(&stroked);
            // The reference scales the painter itself. A canvas rectangle(l, t, r, b) is compared
            // with QRect(l, t, r - l - 1, b - t - 1); for (10, 10, 90, 60) that is QRect(10, 10,
            // 79, 49).
            p.scale(zoom, zoom);
            for (const Outline& o : kOutlines) {
                p.setPen(penOf(o));
                if (o.line)
                    p.drawLine(o.l, o.t, o.r, o.b);
                else
                    p.drawRect(QRect(o.l, o.t, o.r - o.l - 1, o.b - o.t - 1));
            }
        }
        // Requires more than 1000 dark pixels per unit of zoom (over 2000 at zoom 2), so a blank
        // reference cannot pass the pixel comparison by matching a blank replay.
        ASSERT_GT(inked(stroked), 1000 * zoom);
        // The same dashes, pixel for pixel.
        EXPECT_EQ(differing(replayed, stroked), 0);
    }
}

TEST(HeavyPages, APartOfAPageIsPaintedAsTheWholePagePaintsIt)
{
    TBRRecordingCanvas canvas(QSize(200, 150), 96);
    canvas.setPen(Qt::blue, 2, Qt::DashLine);
    canvas.setBrush(Qt::white, false);
    // 400 rectangles spread over the page: i = 5 gives x = 185 mod 180 = 5 and y = 265 mod 130 =
    // 5, with a size of 10 by 8.
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 37) % 180, y = (i * 53) % 130;
        canvas.rectangle(x, y, x + 5 + i % 40, y + 3 + i % 25);
    }
    canvas.setBrush(Qt::yellow, true);
    canvas.fillRect(150, 100, 190, 140);
    canvas.setFont(TBRFontInfo{});
    canvas.textOut(20, 60, TBRTextAlign::Left, QStringLiteral("Parte da página"));
    canvas.line(0, 149, 199, 0);
    const TBRRecordedPage page = canvas.page();
    // The page is scaled three times into a 600 by 450 target that leaves a 3-pixel white margin
    // all round the 606 by 456 image.
    const QRectF target(3, 3, 600, 450);
    QImage whole = blank(QSize(606, 456));
    {
        QPainter p(&whole);
        page.replay(&p, target);
    }
    // One window sits in the middle, one runs to the image's bottom-right corner (400 + 206 = 606,
    // 300 + 156 = 456), and one is a full-height strip crossing the left margin.
    for (const QRect window : {QRect(100, 80, 200, 150), QRect(400, 300, 206, 156), QRect(0, 0, 40, 456)}) {
        QImage part = blank(whole.size());
        {
            QPainter p(&part);
            // The painter is clipped to the window and the window is also passed to replay; only
            // the window's pixels are compared, and they must equal those of the whole-page
            // painting.
            p.setClipRect(window);
            page.replay(&p, target, window);
        }
        EXPECT_EQ(part.copy(window), whole.copy(window)) << window.x() << "," << window.y();
    }
}
