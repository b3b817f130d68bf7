/*
 * Draws report pages either onto a QPainter or into a byte recording, behind one canvas interface,
 * and reads such recordings back. The recording canvas appends each drawing call as an opcode with
 * little-endian operands, after a 16-byte header holding a tag, the version, the dpi and the page
 * size. The painter canvas carries out the same calls on a painter: it clamps coordinates, skips
 * work outside the visible area and caches fonts by key. walk decodes a recording through a
 * bounds-checked Reader and passes the commands to a canvas, or only passes the texts to a
 * callback for search and checking. replay scales the painter so the page's pixels land on the
 * target, and restores the painter afterwards.
 */
#include "brcanvas.h"

#include "brglobals.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Written as header bytes 4 and 5. readHeader rejects a recording with any other value.
constexpr quint16 kVersion = 1;
// Tag 4 bytes, version 2, dpi 2, width 4 and height 4 make 16 bytes, where the commands start.
constexpr int kHeaderSize = 16;
// How many times over the large letters of one page may cover it.
constexpr int kLargeLetterPages = 16;
// How much more a page may be stretched one way than the other before its
// texts are filled as outlines rather than drawn from the glyph cache.
constexpr double kStretchedText = 4;

// Opcodes are numbered from 1 in this order, and the numbers are stored in recordings. walk treats
// any other byte, 0 included, as damage.
enum Op : quint8 {
    OpPen = 1, OpBrush, OpFont, OpFill, OpRect, OpEllipse, OpRound, OpLine, OpText, OpImage, OpClip, OpNoClip
};

// A recorded style above DashDotDotLine (5), a custom dash pattern for example, is replayed as a
// solid line.
Qt::PenStyle toPenStyle(quint8 v)
{
    return v <= quint8(Qt::DashDotDotLine) ? Qt::PenStyle(v) : Qt::SolidLine;
}
} // namespace

// ---------------------------------------------------------------- font info

TBRFontInfo TBRFontInfo::fromFont(const QFont& f, const QColor& color)
{
    TBRFontInfo s;
    s.family = f.family();
    // A font sized in pixels reports a point size of -1. Such a font is taken as 10 points.
    s.pointSize = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    s.bold = f.bold();
    s.italic = f.italic();
    s.underline = f.underline();
    s.strikeOut = f.strikeOut();
    s.color = color;
    return s;
}

QFont TBRFontInfo::toFont(double canvasDpi, double deviceDpi) const
{
    QFont f(family);
    // Scales by canvasDpi / deviceDpi, so that text drawn on a device of another resolution covers
    // as many canvas pixels as intended. For example, 10 points on a 300 dpi canvas with a 96 dpi
    // device becomes 31.25 points. A device dpi of zero or less leaves the size unchanged.
    f.setPointSizeF(pointSize * canvasDpi / (deviceDpi > 0 ? deviceDpi : canvasDpi));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

// ---------------------------------------------------------------- painter canvas

namespace {
// Counts fonts built for the caches of all painter canvases in the process.
quint64 g_fontsResolved = 0;
}

quint64 brFontsResolved() { return g_fontsResolved; }

namespace {
// Counts replay calls that got past the header check, whether or not the walk then succeeded.
quint64 g_pagesReplayed = 0;
}

quint64 brPagesReplayed() { return g_pagesReplayed; }

TBRPainterCanvas::TBRPainterCanvas(QPainter* painter, QSize pageSize, int canvasDpi)
    : p_(painter), size_(pageSize), dpi_(canvasDpi)
{
    // Applies the default font, pen and brush, so the painter starts in the canvas's state and not
    // in whatever state it had.
    setFont(font_);
    applyPen();
    applyBrush();
}

TBRPainterCanvas::~TBRPainterCanvas() = default;

void TBRPainterCanvas::applyPen()
{
    if (penStyle_ == Qt::NoPen) {
        p_->setPen(Qt::NoPen);
        return;
    }
    QPen pen(penColor_);
    // The width is at least 1 pixel and at most the shorter page side. A width of 5000 on an 800
    // by 1100 page becomes 800.
    int width = qMax(1, penWidth_);
    if (!size_.isEmpty())
        width = qMin(width, qMax(1, qMin(size_.width(), size_.height())));
    pen.setWidth(width);
    pen.setStyle(penStyle_);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    p_->setPen(pen);
}

void TBRPainterCanvas::applyBrush()
{
    // A brush that is not solid means no fill at all.
    p_->setBrush(brushSolid_ ? QBrush(brushColor_) : QBrush(Qt::NoBrush));
}

void TBRPainterCanvas::setPen(const QColor& color, int width, Qt::PenStyle style)
{
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = style;
    applyPen();
}

void TBRPainterCanvas::setBrush(const QColor& color, bool solid)
{
    brushColor_ = color;
    brushSolid_ = solid;
    applyBrush();
}

void TBRPainterCanvas::setFont(const TBRFontInfo& font)
{
    // The same font again (most controls set theirs for every print) only
    // changes the colour.
    if (!fonts_.isEmpty() && font.family == font_.family && font.pointSize == font_.pointSize
        && font.bold == font_.bold && font.italic == font_.italic && font.underline == font_.underline
        && font.strikeOut == font_.strikeOut) {
        font_.color = font.color;
        return;
    }
    // The requested size is stored, not the capped one, so the equality check above compares what
    // callers ask for.
    font_ = font;
    TBRFontInfo drawn = font;
    // No report prints a letter a quarter of the page tall; larger sizes
    // are drawn that tall (a glyph that size costs the area it covers on
    // every paint).
    if (!size_.isEmpty() && dpi_ > 0)
        drawn.pointSize = qMin(drawn.pointSize, qMax(size_.width(), size_.height()) / 4.0 * 72.0 / dpi_);
    // The cache key joins the family, the size to 17 significant digits and the four style flags
    // as bits. Sizes that differ only in late digits therefore get separate entries. For the cap
    // above, a 2480 by 3508 page at 300 dpi allows 3508 / 4 × 72 / 300 = 210.5 points.
    const QString key = drawn.family + QLatin1Char('|') + QString::number(drawn.pointSize, 'g', 17)
                        + QLatin1Char('|') + QString::number(int(drawn.bold) | int(drawn.italic) << 1
                                                             | int(drawn.underline) << 2 | int(drawn.strikeOut) << 3);
    auto it = fonts_.constFind(key);
    if (it == fonts_.constEnd()) {
        // Once MaxFonts distinct fonts are cached, a further new font is not applied: the painter
        // keeps its current font.
        if (fonts_.size() >= MaxFonts)
            return;
        ++g_fontsResolved;
        // Stored with null metrics. metrics() builds them on first use.
        it = fonts_.insert(key, {drawn.toFont(dpi_, p_->device() ? p_->device()->logicalDpiY() : dpi_), nullptr});
    }
    fontKey_ = key;
    qfont_ = it->font;
    p_->setFont(qfont_);
    // Picks up metrics already measured for this key, or null if none were.
    fm_ = it->metrics;
}

const QFontMetrics& TBRPainterCanvas::metrics()
{
    // Measures against the painter's device on first need. It stores the shared metrics back in
    // the cache entry, so later switches to the same font reuse them.
    if (!fm_) {
        fm_ = std::make_shared<QFontMetrics>(qfont_, p_->device());
        if (auto it = fonts_.find(fontKey_); it != fonts_.end())
            it->metrics = fm_;
    }
    return *fm_;
}

// Keeps x between two page widths left of the page and three to its right. For width 1000 that is
// -2000 to 3000. Far-off values from a damaged recording therefore never reach the painter. The
// bounds are computed in 64 bits so 3 × w cannot overflow. An empty page size leaves x as it is.
int TBRPainterCanvas::clampX(int x) const
{
    if (size_.isEmpty())
        return x;
    const qint64 w = size_.width();
    return int(qBound(-2 * w, qint64(x), 3 * w));
}

int TBRPainterCanvas::clampY(int y) const
{
    if (size_.isEmpty())
        return y;
    const qint64 h = size_.height();
    return int(qBound(-2 * h, qint64(y), 3 * h));
}

// visible_ is in page pixels. An empty area means everything is drawn.
bool TBRPainterCanvas::shows(int l, int t, int r, int b) const
{
    if (visible_.isEmpty())
        return true;
    // Half the pen either side of the outline, and a pixel for rounding.
    const double m = (penStyle_ == Qt::NoPen ? 0 : penWidth_) + 1.0;
    // With a pen 3 wide the margin is 4, so a shape ending up to 4 pixels outside the area is
    // still drawn.
    return !(qMax(l, r) + m < visible_.left() || qMin(l, r) - m > visible_.right() || qMax(t, b) + m < visible_.top()
             || qMin(t, b) - m > visible_.bottom());
}

void TBRPainterCanvas::fillRect(int l, int t, int r, int b)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    if (!shows(l, t, r, b))
        return;
    // Fills only with a solid brush and a positive width and height. The right and bottom edges
    // are exclusive.
    if (brushSolid_ && r > l && b > t)
        p_->fillRect(QRect(l, t, r - l, b - t), brushColor_);
}

void TBRPainterCanvas::rectangle(int l, int t, int r, int b)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    if (r <= l || b <= t || !shows(l, t, r, b))
        return;
    // The dashed path is tried only for unfilled rectangles. Its corners at r - 1 and b - 1 are
    // the outline drawRect draws below.
    if (!brushSolid_) {
        const QPointF corners[4] = {QPointF(l, t), QPointF(r - 1, t), QPointF(r - 1, b - 1), QPointF(l, b - 1)};
        if (dashedOutline(corners, 4, true))
            return;
    }
    // drawRect's outline reaches one pixel past the width given. A width of r - l - 1 therefore
    // covers columns l through r - 1.
    p_->drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

// Returns true when the dashes have been handled here: drawn as filled device rectangles, or none
// of them is visible. False sends the caller to the painter's own drawing.
bool TBRPainterCanvas::dashedOutline(const QPointF* points, int n, bool closed)
{
    // Only Dash through DashDotDot are handled. Solid, no pen and custom patterns fall through.
    if (penStyle_ <= Qt::SolidLine || penStyle_ > Qt::DashDotDotLine)
        return false;
    const QPaintEngine* engine = p_->paintEngine();
    const QTransform m = p_->combinedTransform();
    // Needs the raster engine and a transform with no rotation or shear, because the dashes are
    // built as axis-aligned device rectangles.
    if (!engine || engine->type() != QPaintEngine::Raster || m.type() > QTransform::TxScale)
        return false;
    const QPen& pen = p_->pen();
    const double w = pen.widthF();
    // A pen a pixel wide or thinner is drawn by the painter's own fast way.
    if (!(w > 0) || w * qMin(std::abs(m.m11()), std::abs(m.m22())) <= 1)
        return false;
    // Every segment must be horizontal or vertical. A closed outline also checks the segment from
    // the last point back to the first.
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const QPointF a = points[i], b = points[(i + 1) % n];
        if (a.x() != b.x() && a.y() != b.y())
            return false;
    }
    // The dashes as the painter lays them: the pen's pattern (in pen
    // widths) from the first corner on, going on round the corners; each
    // piece of a dash squared off half a pen past its ends, as the square
    // caps and mitred corners are.
    const QList<qreal> pattern = pen.dashPattern();
    // The period is measured in pen widths. Negative entries count as 0.
    double period = 0;
    for (qreal v : pattern)
        period += qMax(v, 0.0);
    double total = 0;
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
        total += QLineF(points[i], points[(i + 1) % n]).length();
    // Past so many dashes the painter draws a lighter solid line instead.
    if (pattern.isEmpty() || !(period > 0) || total / (period * w) > 10000)
        return false;
    // Dashes wholly outside the part being painted are left out.
    const QRectF shown = visible_.isEmpty() ? QRectF() : m.mapRect(visible_).adjusted(-2, -2, 2, 2);
    QVarLengthArray<QRect, 256> dashes;
    int k = 0;
    // left is what remains of the current pattern entry, in pixels. An even index k is a dash, an
    // odd one a gap. With DashLine's pattern of 4 and 2 and a pen 3 wide, dashes are 12 pixels and
    // gaps 6.
    double left = pattern.at(0) * w;
    const double h = w / 2;
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const QPointF a = points[i], b = points[(i + 1) % n];
        const double length = QLineF(a, b).length();
        const QPointF dir = length > 0 ? (b - a) / length : QPointF(1, 0);
        // Half a pen is added across the segment: to x for a vertical segment and to y for a
        // horizontal one.
        const double across = dir.x() == 0 ? h : 0, down = dir.y() == 0 ? h : 0;
        double at = 0;
        while (at < length) {
            // A step stops at the segment's end. A dash that runs round a corner goes on along the
            // next segment with what is left of it.
            const double step = qMin(left, length - at);
            if (k % 2 == 0) {
                // The piece reaches h past both ends, like a square cap or a mitred corner.
                const QPointF s = a + dir * (at - h), e = a + dir * (at + step + h);
                // On the device, with the edges rounded as the painter
                // rounds a filled rectangle's.
                const double l = m.m11() * (qMin(s.x(), e.x()) - across) + m.dx();
                const double r = m.m11() * (qMax(s.x(), e.x()) + across) + m.dx();
                const double t = m.m22() * (qMin(s.y(), e.y()) - down) + m.dy();
                const double bo = m.m22() * (qMax(s.y(), e.y()) + down) + m.dy();
                const int x1 = qRound(qMin(l, r)), x2 = qRound(qMax(l, r));
                const int y1 = qRound(qMin(t, bo)), y2 = qRound(qMax(t, bo));
                if (x2 > x1 && y2 > y1
                    && (shown.isEmpty()
                        || (x2 >= shown.left() && x1 <= shown.right() && y2 >= shown.top() && y1 <= shown.bottom())))
                    dashes.append(QRect(x1, y1, x2 - x1, y2 - y1));
            }
            at += step;
            left -= step;
            // Treats float leftovers as zero, then moves to the next pattern entry, wrapping after
            // the last.
            if (left <= 1e-9) {
                k = (k + 1) % int(pattern.size());
                left = qMax(pattern.at(k), 0.0) * w;
            }
        }
    }
    if (dashes.isEmpty())
        return true;
    p_->save();
    // Draws in device pixels with the pen's colour as the brush and no pen. restore brings back
    // the transform, pen and brush.
    p_->resetTransform();
    p_->setPen(Qt::NoPen);
    p_->setBrush(pen.color());
    p_->drawRects(dashes.constData(), int(dashes.size()));
    p_->restore();
    return true;
}

void TBRPainterCanvas::ellipse(int l, int t, int r, int b)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    if (r <= l || b <= t || !shows(l, t, r, b))
        return;
    // Same one-pixel-less size as rectangle, so both fill the same pixels.
    p_->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void TBRPainterCanvas::roundRect(int l, int t, int r, int b, int rx, int ry)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    if (r <= l || b <= t || !shows(l, t, r, b))
        return;
    // rx and ry are halved to give drawRoundedRect its radii.
    p_->drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), rx / 2.0, ry / 2.0);
}

void TBRPainterCanvas::line(int x1, int y1, int x2, int y2)
{
    x1 = clampX(x1), y1 = clampY(y1), x2 = clampX(x2), y2 = clampY(y2);
    if (!shows(x1, y1, x2, y2))
        return;
    const QPointF ends[2] = {QPointF(x1, y1), QPointF(x2, y2)};
    // A line of zero length always goes to drawLine.
    if ((x1 != x2 || y1 != y2) && dashedOutline(ends, 2, false))
        return;
    p_->drawLine(x1, y1, x2, y2);
}

void TBRPainterCanvas::textOut(int x, int y, TBRTextAlign align, const QString& text)
{
    const QFontMetrics& fm = metrics();
    // A text wholly below or above the page, or starting right of it,
    // shows nothing.
    if (!size_.isEmpty()
        && (y > 3 * qint64(size_.height()) || y + qint64(fm.height()) < -2 * qint64(size_.height())
            || (align == TBRTextAlign::Left && x > 3 * qint64(size_.width()))))
        return;
    // Nor one wholly above or below the part of the page being painted, or
    // starting right of it.
    if (!visible_.isEmpty()
        && (y - 2 > visible_.bottom() || y + qint64(fm.height()) + 2 < visible_.top()
            || (align == TBRTextAlign::Left && x - 2 > visible_.right())))
        return;
    // Only a text placed by its right edge or centre is measured.
    qint64 start = x;
    // Start is kept in 64 bits so the subtraction cannot overflow. Right-aligned at x = 500 with
    // an advance of 120, the text starts at 380. Centred, it starts at 440.
    if (align == TBRTextAlign::Right)
        start -= fm.horizontalAdvance(text);
    else if (align == TBRTextAlign::Center)
        start -= fm.horizontalAdvance(text) / 2;
    // A damaged file may place a text at the ends of the coordinates' range:
    // it begins, or its baseline lies, where no page reaches.
    constexpr qint64 kFar = std::numeric_limits<int>::max() / 2;
    if (start < -kFar || start > kFar || qint64(y) < -kFar || qint64(y) > kFar)
        return;
    x = int(start);
    // On a screen or an image (not in a PDF or a recording) letters too
    // large for the glyph cache are filled as outlines on every paint: of
    // such a text only the letters that reach into the page's width are
    // drawn.
    QString shown = text;
    const QPaintEngine* engine = p_->paintEngine();
    // The test is on the letter height in device pixels: the font height times the square root of
    // the transform's area scale, above 64.
    if (!size_.isEmpty() && !text.isEmpty() && engine && engine->type() != QPaintEngine::Pdf
        && engine->type() != QPaintEngine::Picture
        && fm.height() * std::sqrt(std::abs(p_->combinedTransform().determinant())) > 64) {
        const qint64 right = size_.width();
        // Letters wholly left of the page.
        const int before = brLongestFitting(
            int(shown.size()), [&](int k) { return x + qint64(fm.horizontalAdvance(shown.left(k))) <= 0; });
        if (before > 0) {
            x += fm.horizontalAdvance(shown.left(before));
            shown = shown.mid(before);
        }
        // Letters starting right of the page.
        const int kept = brLongestFitting(int(shown.size()), [&](int k) {
            // k of 0 always holds. A letter is kept while the text before it ends left of the
            // page's right edge.
            return k == 0 || x + qint64(fm.horizontalAdvance(shown.left(k - 1))) < right;
        });
        shown.truncate(kept);
        // Together they may cover the page some times over, not more.
        largeLetters_ += qint64(shown.size()) * fm.height() * fm.height();
        if (largeLetters_ > kLargeLetterPages * qint64(size_.width()) * size_.height())
            return;
    }
    // A page stretched far more one way than the other (a damaged file's
    // page one pixel wide, say) would ask the glyph cache for letters
    // thousands of pixels long and a fraction of one thick, which it cannot
    // render: those letters are filled as outlines.
    if (engine && engine->type() != QPaintEngine::Pdf && engine->type() != QPaintEngine::Picture) {
        const QTransform m = p_->combinedTransform();
        // The scales along the two axes. A zero or NaN scale means the text would show nothing, so
        // it is dropped.
        const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
        if (!(sx > 0) || !(sy > 0))
            return;
        if (sx > kStretchedText * sy || sy > kStretchedText * sx) {
            QPainterPath outline;
            // Baseline at y plus the ascent, as for drawText below: y is the top of the text.
            outline.addText(QPointF(x, y + fm.ascent()), qfont_, shown);
            p_->fillPath(outline, font_.color);
            return;
        }
    }
    // Text needs a pen in the font's colour. applyPen then puts back the canvas's own pen.
    p_->setPen(QPen(font_.color));
    p_->drawText(QPoint(x, y + fm.ascent()), shown);
    applyPen();
}

void TBRPainterCanvas::drawImage(int l, int t, int r, int b, const QImage& image)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    // The picture is stretched to fill the rectangle.
    if (r > l && b > t && !image.isNull() && shows(l, t, r, b))
        p_->drawImage(QRect(l, t, r - l, b - t), image);
}

void TBRPainterCanvas::setClip(int l, int t, int r, int b)
{
    l = clampX(l), r = clampX(r), t = clampY(t), b = clampY(b);
    // A negative width or height becomes 0, and an empty clip hides everything drawn after it.
    p_->setClipRect(QRect(l, t, qMax(0, r - l), qMax(0, b - t)));
}

void TBRPainterCanvas::clearClip() { p_->setClipping(false); }

int TBRPainterCanvas::textWidth(const QString& text) { return metrics().horizontalAdvance(text); }

// The height comes from the font alone. The text is ignored.
int TBRPainterCanvas::textHeight(const QString&) { return metrics().height(); }

// ---------------------------------------------------------------- recorder

TBRRecordingCanvas::TBRRecordingCanvas(QSize pageSize, int dpi) : size_(pageSize), dpi_(dpi)
{
    // Writes the 16-byte header: the tag, the version low byte first, the dpi as 16 bits (higher
    // values lose their upper bits), then width and height with negatives written as 0.
    bytes_.reserve(4096);
    bytes_.append("BRPG", 4);
    u8(kVersion & 0xff);
    u8(kVersion >> 8);
    u8(quint8(dpi & 0xff));
    u8(quint8(dpi >> 8));
    u32(quint32(qMax(0, pageSize.width())));
    u32(quint32(qMax(0, pageSize.height())));
}

TBRRecordingCanvas::~TBRRecordingCanvas() = default;

void TBRRecordingCanvas::u8(quint8 v) { bytes_.append(char(v)); }

// Always little-endian, whatever the host's byte order.
void TBRRecordingCanvas::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    bytes_.append(b, 4);
}

void TBRRecordingCanvas::i32(qint32 v) { u32(quint32(v)); }

// Stores the double's raw bits, little-endian. The reader restores exactly the same value, NaN
// included.
void TBRRecordingCanvas::f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    bytes_.append(b, 8);
}

// Writes the length in UTF-16 code units, then 2 bytes per unit. Reader::str reads them back the
// same way.
void TBRRecordingCanvas::str(const QString& s)
{
    u32(quint32(s.size()));
    for (QChar c : s) {
        char b[2];
        qToLittleEndian(c.unicode(), b);
        bytes_.append(b, 2);
    }
}

// Stored as left, top, width and height. Reader::rect rebuilds right and bottom and rejects any
// that leave int range.
void TBRRecordingCanvas::rect(int l, int t, int r, int b)
{
    i32(l);
    i32(t);
    i32(r - l);
    i32(b - t);
}

void TBRRecordingCanvas::setPen(const QColor& color, int width, Qt::PenStyle style)
{
    u8(OpPen);
    u8(quint8(style));
    // Capped at brMaxPageSide because walk treats a larger pen width as damage.
    i32(qMin(width, brMaxPageSide));
    u32(color.rgba());
}

void TBRRecordingCanvas::setBrush(const QColor& color, bool solid)
{
    u8(OpBrush);
    u8(solid ? 1 : 0);
    u32(color.rgba());
}

void TBRRecordingCanvas::setFont(const TBRFontInfo& font)
{
    // Compared against the stored, corrected copy. A font whose size had to be corrected therefore
    // differs every time and is written again on each call.
    if (fontSent_ && font == font_)
        return;
    font_ = font;
    // What a reader takes for a damaged page is never recorded.
    if (!(font_.pointSize > 0))
        font_.pointSize = 10;
    font_.pointSize = qMin(font_.pointSize, brMaxFontPoints);
    fontSent_ = true;
    // Dropped so the next measurement uses the new font.
    fm_.reset();
    u8(OpFont);
    // The family, the corrected size, style bits (1 bold, 2 italic, 4 underline, 8 strike-out) and
    // the colour as ARGB.
    str(font.family);
    f64(font_.pointSize);
    u8(quint8((font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0) | (font.strikeOut ? 8 : 0)));
    u32(font.color.rgba());
}

void TBRRecordingCanvas::fillRect(int l, int t, int r, int b)
{
    u8(OpFill);
    rect(l, t, r, b);
}

void TBRRecordingCanvas::rectangle(int l, int t, int r, int b)
{
    u8(OpRect);
    rect(l, t, r, b);
}

void TBRRecordingCanvas::ellipse(int l, int t, int r, int b)
{
    u8(OpEllipse);
    rect(l, t, r, b);
}

void TBRRecordingCanvas::roundRect(int l, int t, int r, int b, int rx, int ry)
{
    u8(OpRound);
    rect(l, t, r, b);
    i32(rx);
    i32(ry);
}

void TBRRecordingCanvas::line(int x1, int y1, int x2, int y2)
{
    u8(OpLine);
    i32(x1);
    i32(y1);
    i32(x2);
    i32(y2);
}

void TBRRecordingCanvas::textOut(int x, int y, TBRTextAlign align, const QString& text)
{
    // Makes sure a font command comes before the first text, so a replay never draws text without
    // a font.
    if (!fontSent_)
        setFont(font_);
    u8(OpText);
    i32(x);
    i32(y);
    u8(quint8(align));
    str(text);
}

void TBRRecordingCanvas::drawImage(int l, int t, int r, int b, const QImage& image)
{
    // Pixels are written as ARGB32 words, row by row from the top. Sides over brMaxPictureSide are
    // shrunk to it without keeping the aspect ratio, because the reader refuses larger pictures.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    if (img.width() > brMaxPictureSide || img.height() > brMaxPictureSide)
        img = img.scaled(qMin(img.width(), brMaxPictureSide), qMin(img.height(), brMaxPictureSide),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    u8(OpImage);
    rect(l, t, r, b);
    i32(img.width());
    i32(img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            u32(line[x]);
    }
}

void TBRRecordingCanvas::setClip(int l, int t, int r, int b)
{
    u8(OpClip);
    rect(l, t, r, b);
}

void TBRRecordingCanvas::clearClip() { u8(OpNoClip); }

const QFontMetrics& TBRRecordingCanvas::metrics()
{
    // Measures the current font on the measuring device, scaled between the two resolutions as in
    // toFont.
    if (!fm_)
        fm_ = std::make_unique<QFontMetrics>(font_.toFont(dpi_, measuringDevice()->logicalDpiY()),
                                             measuringDevice());
    return *fm_;
}

int TBRRecordingCanvas::textWidth(const QString& text) { return metrics().horizontalAdvance(text); }

int TBRRecordingCanvas::textHeight(const QString&) { return metrics().height(); }

// ---------------------------------------------------------------- recorded page

namespace {
// Reads the command stream; every read checks the bounds.
class Reader {
public:
    // Keeps a pointer into the array, which must outlive the reader. Once a read fails, ok_ stays
    // false and every later read returns 0.
    explicit Reader(const QByteArray& b) : d_(b.constData()), n_(b.size()) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= n_; }
    void seek(int p) { pos_ = p; }
    quint8 u8()
    {
        if (!need(1))
            return 0;
        return quint8(d_[pos_++]);
    }
    quint16 u16()
    {
        if (!need(2))
            return 0;
        quint16 v = qFromLittleEndian<quint16>(d_ + pos_);
        pos_ += 2;
        return v;
    }
    quint32 u32()
    {
        if (!need(4))
            return 0;
        quint32 v = qFromLittleEndian<quint32>(d_ + pos_);
        pos_ += 4;
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    double f64()
    {
        if (!need(8))
            return 0;
        quint64 bits = qFromLittleEndian<quint64>(d_ + pos_);
        pos_ += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QString str()
    {
        quint32 n = u32();
        // The length is checked against the bytes left before anything is allocated, so a damaged
        // length cannot ask for a huge string.
        if (!ok_ || qint64(n) * 2 > qint64(n_ - pos_)) {
            ok_ = false;
            return {};
        }
        QString s(int(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            s[int(i)] = QChar(u16());
        return s;
    }
    // Left, top, width and height; right and bottom must stay in range.
    void rect(int* l, int* t, int* r, int* b)
    {
        *l = i32();
        *t = i32();
        const qint64 right = qint64(*l) + i32();
        const qint64 bottom = qint64(*t) + i32();
        // For example, a left of 2,000,000,000 with a width of 500,000,000 passes int range. The
        // page is then damaged, and right and bottom collapse onto left and top.
        if (!fits(right) || !fits(bottom)) {
            ok_ = false;
            *r = *l;
            *b = *t;
            return;
        }
        *r = int(right);
        *b = int(bottom);
    }
    // Width, height and the pixels: a size the bytes left can hold and no
    // larger than brMaxPictureSide either way; no pixels at all is 0 by 0.
    QImage image()
    {
        const qint32 w = i32(), h = i32();
        qint64 bytes = 0;
        // The sides must be 0 to brMaxPictureSide and both zero or both positive. w × h × 4 must
        // neither overflow nor exceed the bytes left.
        if (!ok_ || w < 0 || h < 0 || w > brMaxPictureSide || h > brMaxPictureSide || (w == 0) != (h == 0)
            || __builtin_mul_overflow(qint64(w), qint64(h), &bytes) || __builtin_mul_overflow(bytes, 4, &bytes)
            || bytes > qint64(n_ - pos_)) {
            ok_ = false;
            return {};
        }
        if (w == 0)
            return {};
        if (!decode_) {
            pos_ += int(bytes); // checking only: the pixels are not needed
            return {};
        }
        // A failed allocation counts as damage.
        QImage img(w, h, QImage::Format_ARGB32);
        if (img.isNull()) {
            ok_ = false;
            return {};
        }
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = u32();
        }
        return img;
    }
    // Whether pictures are decoded or only stepped over.
    void setDecode(bool on) { decode_ = on; }

private:
    static bool fits(qint64 v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); }
    bool need(int k)
    {
        // Written as k > n_ - pos_ so the comparison itself cannot overflow.
        if (!ok_ || k > n_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const char* d_;
    int n_;
    int pos_ = 0;
    bool ok_ = true;
    bool decode_ = true;
};

// The dpi and page size as stored in a recording's header.
struct Header {
    int dpi = 0;
    QSize size;
};

bool readHeader(const QByteArray& b, Header* h)
{
    // Checks the length and the tag, then requires the exact version. The dpi and size are not
    // range-checked here; a size field above int range comes out negative.
    if (b.size() < kHeaderSize || !b.startsWith("BRPG"))
        return false;
    Reader r(b);
    r.seek(4);
    if (r.u16() != kVersion)
        return false;
    h->dpi = r.u16();
    int w = int(r.u32());
    int hh = int(r.u32());
    h->size = QSize(w, hh);
    return true;
}

// Walks the commands, handing each to `canvas` (may be null) and each text
// to `onText`.  False when the bytes are damaged.
template <typename OnText>
bool walk(const QByteArray& bytes, TBRCanvas* canvas, OnText onText)
{
    Header h;
    if (!readHeader(bytes, &h))
        return false;
    Reader r(bytes);
    r.seek(kHeaderSize);
    // Without a canvas, pictures are only stepped over. Their sizes are still checked.
    r.setDecode(canvas != nullptr);
    int l, t, rr, b;
    while (!r.atEnd()) {
        quint8 op = r.u8();
        switch (op) {
        case OpPen: {
            quint8 style = r.u8();
            int w = r.i32();
            QColor c = QColor::fromRgba(r.u32());
            // Checked even when nothing is drawn, so isWellFormed rejects pages the recorder could
            // never have written.
            if (w > brMaxPageSide)
                return false;
            // A command is drawn only if every operand was read. A failed read ends the walk after
            // the switch.
            if (r.ok() && canvas)
                canvas->setPen(c, w, toPenStyle(style));
            break;
        }
        case OpBrush: {
            bool solid = r.u8() != 0;
            QColor c = QColor::fromRgba(r.u32());
            if (r.ok() && canvas)
                canvas->setBrush(c, solid);
            break;
        }
        case OpFont: {
            TBRFontInfo f;
            f.family = r.str();
            f.pointSize = r.f64();
            quint8 flags = r.u8();
            f.bold = flags & 1;
            f.italic = flags & 2;
            f.underline = flags & 4;
            f.strikeOut = flags & 8;
            f.color = QColor::fromRgba(r.u32());
            if (!(f.pointSize > 0 && f.pointSize <= brMaxFontPoints)) // NaN too
                return false;
            if (r.ok() && canvas)
                canvas->setFont(f);
            break;
        }
        case OpFill:
        case OpRect:
        case OpEllipse:
        case OpClip:
            r.rect(&l, &t, &rr, &b);
            if (r.ok() && canvas) {
                if (op == OpFill)
                    canvas->fillRect(l, t, rr, b);
                else if (op == OpRect)
                    canvas->rectangle(l, t, rr, b);
                else if (op == OpEllipse)
                    canvas->ellipse(l, t, rr, b);
                else
                    canvas->setClip(l, t, rr, b);
            }
            break;
        case OpRound: {
            r.rect(&l, &t, &rr, &b);
            int rx = r.i32(), ry = r.i32();
            if (r.ok() && canvas)
                canvas->roundRect(l, t, rr, b, rx, ry);
            break;
        }
        case OpLine: {
            int x1 = r.i32(), y1 = r.i32(), x2 = r.i32(), y2 = r.i32();
            if (r.ok() && canvas)
                canvas->line(x1, y1, x2, y2);
            break;
        }
        case OpText: {
            int x = r.i32(), y = r.i32();
            quint8 a = r.u8();
            QString s = r.str();
            // A damaged text is neither drawn nor passed on. The check after the switch then
            // returns false.
            if (!r.ok())
                break;
            if (canvas)
                canvas->textOut(x, y, a <= 2 ? TBRTextAlign(a) : TBRTextAlign::Left, s);
            // A callback returning false ends the walk early, and that counts as success.
            if (!onText(s))
                return true;
            break;
        }
        case OpImage: {
            r.rect(&l, &t, &rr, &b);
            QImage img = r.image();
            if (r.ok() && canvas)
                canvas->drawImage(l, t, rr, b, img);
            break;
        }
        case OpNoClip:
            if (canvas)
                canvas->clearClip();
            break;
        default:
            // An unknown opcode, 0 included, means the page is damaged.
            return false;
        }
        if (!r.ok())
            return false;
    }
    return true;
}
} // namespace

// Checks the header only, not the commands.
bool TBRRecordedPage::isValid() const
{
    Header h;
    return readHeader(bytes_, &h);
}

bool TBRRecordedPage::isWellFormed() const
{
    Header h;
    // Checks the dpi and size ranges, then walks every command without drawing.
    if (!readHeader(bytes_, &h) || h.dpi <= 0 || h.dpi > brMaxPageDpi || h.size.width() <= 0
        || h.size.height() <= 0 || h.size.width() > brMaxPageSide || h.size.height() > brMaxPageSide)
        return false;
    return walk(bytes_, nullptr, [](const QString&) { return true; });
}

QSize TBRRecordedPage::size() const
{
    Header h;
    return readHeader(bytes_, &h) ? h.size : QSize();
}

int TBRRecordedPage::dpi() const
{
    Header h;
    return readHeader(bytes_, &h) ? h.dpi : 0;
}

bool TBRRecordedPage::replay(QPainter* painter, double sx, double sy, const QRectF& visible) const
{
    Header h;
    if (!painter || !readHeader(bytes_, &h))
        return false;
    ++g_pagesReplayed;
    painter->save();
    // Scaling makes the page's pixel coordinates land in painter units. visible is given in page
    // pixels.
    painter->scale(sx, sy);
    bool ok;
    {
        // The canvas lives in its own block, so it is gone before the painter is restored.
        TBRPainterCanvas canvas(painter, h.size, h.dpi);
        canvas.setVisibleArea(visible);
        ok = walk(bytes_, &canvas, [](const QString&) { return true; });
    }
    painter->restore();
    return ok;
}

bool TBRRecordedPage::replay(QPainter* painter, const QRectF& target, const QRectF& visible) const
{
    Header h;
    if (!painter || !readHeader(bytes_, &h) || h.size.isEmpty())
        return false;
    // A 2480 by 3508 page into a 595 by 842 target gives sx and sy of about 0.24. The visible area
    // is mapped back into page pixels by dividing by these.
    const double sx = target.width() / h.size.width(), sy = target.height() / h.size.height();
    QRectF area;
    if (!visible.isEmpty() && sx > 0 && sy > 0) {
        area = QRectF((visible.left() - target.left()) / sx, (visible.top() - target.top()) / sy,
                      visible.width() / sx, visible.height() / sy);
        if (area.isEmpty()) // thinner than the page's pixel: still something to draw
            area.setSize(area.size().expandedTo(QSizeF(1e-3, 1e-3)));
    }
    painter->save();
    painter->translate(target.topLeft());
    bool ok = replay(painter, sx, sy, area);
    painter->restore();
    return ok;
}

QStringList TBRRecordedPage::texts() const
{
    QStringList out;
    // Returns the texts read before any damage; the walk's result is not checked.
    walk(bytes_, nullptr, [&](const QString& s) {
        out << s;
        return true;
    });
    return out;
}

bool TBRRecordedPage::containsText(const QString& text, bool matchCase) const
{
    // Upper-cases both sides for a match that ignores case. A match must lie within a single text
    // command.
    const QString needle = matchCase ? text : text.toUpper();
    bool found = false;
    walk(bytes_, nullptr, [&](const QString& s) {
        found = (matchCase ? s : s.toUpper()).contains(needle);
        // Returning false stops the walk at the first match.
        return !found;
    });
    return found;
}
