#pragma once
// The drawing surface of a report page.  Report controls draw in device
// pixels through TBRCanvas; TBRPainterCanvas draws at once on a QPainter
// (printer, PDF, image), TBRRecordingCanvas records the drawing as a compact
// list of commands (a recorded page) that can be replayed on any QPainter at
// any scale and searched for text.
//
// Recorded page format (all numbers little-endian):
//   header  "BRPG", u16 version (1), u16 pixels per inch, u32 width, u32 height
//   then commands, each a u8 code followed by its arguments:
//     1 pen     u8 style, i32 width, u32 argb
//     2 brush   u8 solid, u32 argb
//     3 font    str family, f64 point size, u8 flags (1 bold, 2 italic,
//               4 underline, 8 strike-out), u32 argb
//     4 fill    rect                    (brush, no outline)
//     5 rect    rect                    (pen outline, brush inside)
//     6 ellipse rect
//     7 round   rect, i32 rx, i32 ry
//     8 line    i32 x1, y1, x2, y2
//     9 text    i32 x, i32 y (top of the text), u8 align (0 left, 1 right,
//               2 centre on x), str text
//    10 image   rect, i32 w, i32 h, w*h*4 bytes of ARGB32 pixels
//    11 clip    rect
//    12 noclip
//   rect = i32 x, y, width, height; str = u32 count of UTF-16 units + units.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QPaintDevice;
class QFontMetrics;

// Limits of a recorded page (a page read from a file beyond them is
// damaged): the page's side and a pen's width in pixels, its resolution, a
// picture's side in pixels, a font's size in points.
constexpr int brMaxPageSide = 1 << 20;
constexpr int brMaxPageDpi = 4800;
constexpr int brMaxPictureSide = 32767;
constexpr double brMaxFontPoints = 1638;

struct TBRFontInfo {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;

    static TBRFontInfo fromFont(const QFont& f, const QColor& color);
    // A QFont that renders this font at `canvasDpi` coordinates on a device of
    // `deviceDpi` logical resolution.
    QFont toFont(double canvasDpi, double deviceDpi) const;
    bool operator==(const TBRFontInfo&) const = default;
};

enum class TBRTextAlign : quint8 { Left = 0, Right = 1, Center = 2 };

class TBRCanvas {
public:
    virtual ~TBRCanvas() = default;

    virtual QSize pageSize() const = 0; // device pixels
    virtual int dpi() const = 0;        // pixels per inch of the coordinates

    virtual void setPen(const QColor& color, int width, Qt::PenStyle style) = 0;
    virtual void setBrush(const QColor& color, bool solid) = 0;
    virtual void setFont(const TBRFontInfo& font) = 0;
    virtual const TBRFontInfo& font() const = 0;

    // Rectangles are given as left, top, right, bottom with the right and
    // bottom edges excluded.
    virtual void fillRect(int l, int t, int r, int b) = 0;
    virtual void rectangle(int l, int t, int r, int b) = 0;
    virtual void ellipse(int l, int t, int r, int b) = 0;
    virtual void roundRect(int l, int t, int r, int b, int rx, int ry) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    // Text whose cell top is at y; x is its left edge, right edge or centre.
    virtual void textOut(int x, int y, TBRTextAlign align, const QString& text) = 0;
    virtual void drawImage(int l, int t, int r, int b, const QImage& image) = 0;
    virtual void setClip(int l, int t, int r, int b) = 0;
    virtual void clearClip() = 0;

    // Extents in the canvas's pixels, with the current font.
    virtual int textWidth(const QString& text) = 0;
    virtual int textHeight(const QString& text) = 0;
};

// Draws on a painter.  `canvasDpi` is the resolution the coordinates are in;
// the painter may carry a scale (replay of a recorded page).
// Fonts resolved by painter canvases since the program started (each
// distinct font once per canvas), for tests and measurements.
quint64 brFontsResolved();
// Recorded pages replayed since the program started.
quint64 brPagesReplayed();

class TBRPainterCanvas : public TBRCanvas {
public:
    TBRPainterCanvas(QPainter* painter, QSize pageSize, int canvasDpi);
    ~TBRPainterCanvas() override;

    QSize pageSize() const override { return size_; }
    int dpi() const override { return dpi_; }
    void setPen(const QColor& color, int width, Qt::PenStyle style) override;
    void setBrush(const QColor& color, bool solid) override;
    void setFont(const TBRFontInfo& font) override;
    const TBRFontInfo& font() const override { return font_; }
    void fillRect(int l, int t, int r, int b) override;
    void rectangle(int l, int t, int r, int b) override;
    void ellipse(int l, int t, int r, int b) override;
    void roundRect(int l, int t, int r, int b, int rx, int ry) override;
    void line(int x1, int y1, int x2, int y2) override;
    void textOut(int x, int y, TBRTextAlign align, const QString& text) override;
    void drawImage(int l, int t, int r, int b, const QImage& image) override;
    void setClip(int l, int t, int r, int b) override;
    void clearClip() override;
    int textWidth(const QString& text) override;
    int textHeight(const QString& text) override;

    // Only what reaches into `area` (canvas pixels) needs drawing: shapes,
    // lines, pictures and texts wholly outside it are left out.  An empty
    // area (the default) is the whole page.
    void setVisibleArea(const QRectF& area) { visible_ = area; }

    // Most distinct fonts one canvas resolves; a page that changes to yet
    // another font goes on in the font it has.
    static constexpr int MaxFonts = 64;

private:
    void applyPen();
    void applyBrush();

    const QFontMetrics& metrics();
    // Coordinates kept within a few page sides of the page, and pens no
    // wider than the page's narrower side: what lies further out is never
    // seen on the paper, and drawing it at full size would cost without
    // bound.
    int clampX(int x) const;
    int clampY(int y) const;
    // Draws the outline through `points` (n corners, closed or not) as the
    // pen's dashes filled as rectangles, when the pen is dashed and wider
    // than a device pixel and the outline runs along the axes on a painter
    // that only moves and scales; false when it must be stroked instead.
    bool dashedOutline(const QPointF* points, int n, bool closed);
    // Whether a shape within l, t, r, b (outline included) may show.
    bool shows(int l, int t, int r, int b) const;

    struct ResolvedFont {
        QFont font;
        std::shared_ptr<QFontMetrics> metrics;
    };
    QHash<QString, ResolvedFont> fonts_;
    QString fontKey_;
    qint64 largeLetters_ = 0; // area of the large letters drawn
    QRectF visible_;

    QPainter* p_;
    QSize size_;
    int dpi_;
    TBRFontInfo font_;
    QFont qfont_;
    std::shared_ptr<QFontMetrics> fm_;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    QColor brushColor_ = Qt::white;
    bool brushSolid_ = true;
};

// One recorded page: the command bytes and their header.
class TBRRecordedPage {
public:
    TBRRecordedPage() = default;
    explicit TBRRecordedPage(QByteArray bytes) : bytes_(std::move(bytes)) {}

    bool isValid() const;
    // Whether the whole command list reads back without damage (isValid
    // checks the header only).
    bool isWellFormed() const;
    const QByteArray& bytes() const { return bytes_; }
    QSize size() const; // pixels
    int dpi() const;

    // Draws the page with its top-left corner at the painter's origin, scaled
    // by (sx, sy); `visible` is in the page's pixels.  Returns false when the bytes are damaged (drawing stops
    // at the damage).
    bool replay(QPainter* painter, double sx = 1.0, double sy = 1.0, const QRectF& visible = QRectF()) const;
    // Draws the page into `target` (device coordinates of the painter).
    // Only what falls in `visible` (same coordinates; empty for all) needs
    // drawing: what lies wholly outside it is left out.
    bool replay(QPainter* painter, const QRectF& target, const QRectF& visible = QRectF()) const;
    // The texts written on the page, in drawing order.
    QStringList texts() const;
    // Whether a text command holds `text` (whole characters compared).
    bool containsText(const QString& text, bool matchCase) const;

private:
    QByteArray bytes_;
};

// Records drawing commands for one page.  Text is measured on the screen
// measuring device (the page's resolution).
class TBRRecordingCanvas : public TBRCanvas {
public:
    TBRRecordingCanvas(QSize pageSize, int dpi);
    ~TBRRecordingCanvas() override;

    QSize pageSize() const override { return size_; }
    int dpi() const override { return dpi_; }
    void setPen(const QColor& color, int width, Qt::PenStyle style) override;
    void setBrush(const QColor& color, bool solid) override;
    void setFont(const TBRFontInfo& font) override;
    const TBRFontInfo& font() const override { return font_; }
    void fillRect(int l, int t, int r, int b) override;
    void rectangle(int l, int t, int r, int b) override;
    void ellipse(int l, int t, int r, int b) override;
    void roundRect(int l, int t, int r, int b, int rx, int ry) override;
    void line(int x1, int y1, int x2, int y2) override;
    void textOut(int x, int y, TBRTextAlign align, const QString& text) override;
    void drawImage(int l, int t, int r, int b, const QImage& image) override;
    void setClip(int l, int t, int r, int b) override;
    void clearClip() override;
    int textWidth(const QString& text) override;
    int textHeight(const QString& text) override;

    // The page recorded so far.
    TBRRecordedPage page() const { return TBRRecordedPage(bytes_); }

private:
    void u8(quint8 v);
    void i32(qint32 v);
    void u32(quint32 v);
    void f64(double v);
    void str(const QString& s);
    void rect(int l, int t, int r, int b);
    const QFontMetrics& metrics();

    QByteArray bytes_;
    QSize size_;
    int dpi_;
    TBRFontInfo font_;
    bool fontSent_ = false;
    std::unique_ptr<QFontMetrics> fm_;
};
