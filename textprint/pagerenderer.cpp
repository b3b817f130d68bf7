#include "pagerenderer.h"

#include "codepage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace textprint {
namespace {

constexpr int kCellW = 8;
constexpr int kCellH = 16;

// Arms of a box letter: up, down, left, right.
struct Arms {
    bool up, down, left, right, dbl;
};

bool boxArms(QChar c, Arms* a)
{
    const char ch = c.toLatin1();
    const bool dbl = QByteArrayView("=IABCDTV[]#").contains(ch);
    const int k = QByteArrayView(dbl ? "=IABCDTV[]#" : "-iabcdtv<>+").indexOf(ch);
    if (k < 0)
        return false;
    //                  =/-    I/i    A/a    B/b    C/c    D/d    T/t    V/v    [/<    ]/>    #/+
    static const bool up[] = {false, true, false, false, true, true, false, true, true, true, true};
    static const bool dn[] = {false, true, true, true, false, false, true, false, true, true, true};
    static const bool lf[] = {true, false, false, true, true, false, true, true, false, true, true};
    static const bool rt[] = {true, false, true, false, false, true, true, true, true, false, true};
    *a = Arms{up[k], dn[k], lf[k], rt[k], dbl};
    return true;
}

void boxLines(const Arms& a, qreal x, qreal y, QList<QLineF>& out)
{
    const qreal cx = x + 4, cy = y + 8;
    if (!a.dbl) {
        if (a.up) out.append(QLineF(cx, cy, cx, y));
        if (a.down) out.append(QLineF(cx, cy, cx, y + kCellH));
        if (a.left) out.append(QLineF(cx, cy, x, cy));
        if (a.right) out.append(QLineF(cx, cy, x + kCellW, cy));
        return;
    }
    // Double lines: verticals 3 and 6 units in, horizontals 2 units either
    // side of the middle.  Each arm is two strokes; where a stroke stops is
    // decided by the arms beside it, so corners close, junctions open and
    // straight runs go through.
    const qreal v0 = x + 3, v1 = x + 6, h0 = cy - 2, h1 = cy + 2, mx = x + 4.5;
    if (a.right) {
        out.append(QLineF(a.up ? v1 : (a.left ? mx : v0), h0, x + kCellW, h0));
        out.append(QLineF(a.down ? v1 : (a.left ? mx : v0), h1, x + kCellW, h1));
    }
    if (a.left) {
        out.append(QLineF(x, h0, a.up ? v0 : (a.right ? mx : v1), h0));
        out.append(QLineF(x, h1, a.down ? v0 : (a.right ? mx : v1), h1));
    }
    if (a.up) {
        out.append(QLineF(v0, y, v0, a.left ? h0 : (a.down ? cy : h1)));
        out.append(QLineF(v1, y, v1, a.right ? h0 : (a.down ? cy : h1)));
    }
    if (a.down) {
        out.append(QLineF(v0, a.left ? h1 : (a.up ? cy : h0), v0, y + kCellH));
        out.append(QLineF(v1, a.right ? h1 : (a.up ? cy : h0), v1, y + kCellH));
    }
}

int pitchOfCode(int code, const PageLook& look)
{
    if (code == look.defaultCode || code == 0)
        return look.defaultPitch;
    int pitch = look.defaultPitch;
    if (code & 128) pitch = 20;
    if (code & 64) pitch = 17;
    if (code & 32) pitch = 12;
    if (code & 16) pitch = 10;
    if (code & 8) pitch = 5;
    return pitch;
}

QFont baseFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(13);
    return f;
}


// Arms packed in a byte: up 1, down 2, left 4, right 8, double 16.
quint8 packArms(const Arms& a)
{
    return quint8(a.up | a.down << 1 | a.left << 2 | a.right << 3 | a.dbl << 4);
}

Arms unpackArms(quint8 b) { return Arms{bool(b & 1), bool(b & 2), bool(b & 4), bool(b & 8), bool(b & 16)}; }

// Italic 1, bold 2, underline 4: the letter's look apart from its pitch.
constexpr int kVariants = 8;

QFont variantFont(int variant)
{
    QFont f = baseFont();
    f.setItalic(variant & 1);
    f.setBold(variant & 2);
    f.setUnderline(variant & 4);
    return f;
}

// The glyphs of each letter in each variant, placed in a cell as a text of
// that one letter centred in the cell would be: laid out once per letter
// and kept, so painting a page lays out no text.
class GlyphTable {
public:
    struct Piece {
        int font;       // index in fonts
        quint32 glyph;
        QPointF at;     // in the cell
    };
    struct Entry {
        int first = 0;
        int count = -1; // not yet laid out
        // The underline of an underlined letter, as text drawing puts it:
        // from x1 to x2 at height y, `width` thick.
        qreal x1 = 0, x2 = 0, y = 0, width = 0;
    };

    const QList<QRawFont>& fonts() const { return fonts_; }
    const Piece* pieces(int variant, QChar ch, int* count) { return pieces(entry(variant, ch), count); }
    const Piece* pieces(const Entry& e, int* count)
    {
        *count = e.count;
        return pieces_.data() + e.first;
    }
    const Entry& entry(int variant, QChar ch)
    {
        Entry* e;
        if (ch.unicode() < 256) {
            e = &latin_[variant][ch.unicode()];
        } else {
            e = &others_[quint32(variant) << 16 | ch.unicode()];
        }
        if (e->count < 0)
            *e = layOut(variant, ch);
        return *e;
    }

private:
    Entry layOut(int variant, QChar ch)
    {
        Entry e;
        e.first = int(pieces_.size());
        e.count = 0;
        // A space is seen only by its underline; a control prints as a space.
        if (ch.isSpace() && !(variant & 4))
            return e;
        QTextLayout layout(ch.unicode() < 0x20 ? QStringLiteral(" ") : QString(ch), variantFont(variant));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Centred as text drawing centres a line: by its advance, and by
        // its ascent and descent (not the line height, rounded up).
        const QPointF centre((kCellW - line.horizontalAdvance()) / 2, (kCellH - line.ascent() - line.descent()) / 2);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (variant & 4) {
            // Thickness and place from the font; the offset is rounded
            // down into the descent, the ends to whole units.
            const QFontMetricsF fm(variantFont(variant));
            const qreal offset = fm.underlinePos();
            qreal below = std::ceil(offset) + 0.5;
            if (offset <= fm.descent())
                below = qMin(below, fm.descent() - 0.5);
            e.x1 = std::floor(centre.x());
            e.x2 = std::floor(centre.x() + line.naturalTextWidth());
            e.y = centre.y() + line.ascent() + below;
            e.width = fm.lineWidth();
        }
        for (const QGlyphRun& g : runs) {
            int font = int(fonts_.indexOf(g.rawFont()));
            if (font < 0) {
                font = int(fonts_.size());
                fonts_.append(g.rawFont());
            }
            const QList<quint32> glyphs = g.glyphIndexes();
            const QList<QPointF> at = g.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
                pieces_.push_back(Piece{font, glyphs.at(i), at.at(i) + centre});
        }
        e.count = int(pieces_.size()) - e.first;
        return e;
    }

    QList<QRawFont> fonts_;
    std::vector<Piece> pieces_;
    Entry latin_[kVariants][256];
    QHash<quint32, Entry> others_;
};

} // namespace

QSize pageImageSize(int colunas, int linhas, bool remalina)
{
    if (remalina)
        return QSize(colunas * kCellW + 70, linhas * kCellH);
    return QSize(colunas * kCellW + 30, linhas * kCellH + 30);
}

// Letters k0 .. k0 + count - 1 of one record, drawn at x + k * 8 * sx on
// its line; the letters are in the drawing's pool from `first`.
struct Run {
    qint32 x, y;
    qint32 k0;
    qint32 first, count;
    qint32 variant;
    qreal sx;
};

struct BoxCell {
    qint32 x, y;
    quint8 arms;
};

struct PageDrawing::Data {
    PageLook look;
    std::vector<Run> runs;
    QString pool;
    std::vector<BoxCell> boxes;
    int letters = 0;
    // Shared by copies; filled as letters are first painted.
    std::shared_ptr<GlyphTable> glyphs = std::make_shared<GlyphTable>();
};

PageDrawing::PageDrawing() : d(std::make_unique<Data>()) {}
PageDrawing::~PageDrawing() = default;
PageDrawing::PageDrawing(const PageDrawing& o) : d(std::make_unique<Data>(*o.d)) {}
PageDrawing& PageDrawing::operator=(const PageDrawing& o)
{
    if (this != &o)
        *d = *o.d;
    return *this;
}
PageDrawing::PageDrawing(PageDrawing&& o) noexcept : d(std::make_unique<Data>())
{
    std::swap(d, o.d);
}
PageDrawing& PageDrawing::operator=(PageDrawing&& o) noexcept
{
    std::swap(d, o.d);
    return *this;
}

int PageDrawing::letters() const { return d->letters; }

qint64 PageDrawing::bytes() const
{
    return qint64(sizeof(Data)) + qint64(d->runs.capacity()) * qint64(sizeof(Run)) + d->pool.capacity() * 2
           + qint64(d->boxes.capacity()) * qint64(sizeof(BoxCell));
}

PageDrawing::PageDrawing(const RecordBuffer& buffer, int page, const PageLook& look) : PageDrawing()
{
    d->look = look;
    const int textW = look.colunas * kCellW;

    // A page shows its columns by its lines and no more: a record starting
    // off the page is left out, a text is cut at the page's right edge, and
    // a cell takes at most kMaxLettersPerCell letters, whatever the records
    // pile on it.  So the work of one page is bounded by its size, not by
    // its records.
    const auto [first, end] = buffer.pageRange(page);
    const int colunas = qMax(0, look.colunas), linhas = qMax(0, look.linhas);
    QByteArray usos(qsizetype(colunas) * linhas, '\0');
    auto reserva = [&](int linha, qreal x) {
        const int coluna = int(x / kCellW);
        if (coluna < 0 || coluna >= colunas)
            return false;
        char& n = usos[qsizetype(linha) * colunas + coluna];
        if (n >= kMaxLettersPerCell)
            return false;
        ++n;
        ++d->letters;
        return true;
    };
    // Letter k of the record at (x, y) goes on the record's current run,
    // or starts one.
    Run* run = nullptr;
    auto poe = [&](qint32 x, qint32 y, int k, int variant, qreal sx, QChar ch) {
        if (!run || run->k0 + run->count != k) {
            d->runs.push_back(Run{x, y, k, qint32(d->pool.size()), 0, variant, sx});
            run = &d->runs.back();
        }
        d->pool.append(ch);
        ++run->count;
    };
    Record r;
    for (int i = first; i < end; ++i) {
        if (!parseRecord(buffer.at(i), &r) || r.type == QLatin1Char('C'))
            continue;
        if (r.line < 1 || r.line > linhas || r.column < 1 || r.column > colunas)
            continue;
        run = nullptr;
        // A text read from a saved print may hold characters that take two
        // units, or controls: drawn one cell per character, as printed.
        // Only the part that can reach the right edge is looked at.
        r.text = codepage::cells(r.text.left(qsizetype(colunas) * 8));
        const qint32 x = (r.column - 1) * kCellW;
        const qint32 y = (r.line - 1) * kCellH;
        if (r.type == QLatin1Char('B')) {
            Arms a;
            for (int k = 0; k < r.text.size() && x + k * kCellW < textW; ++k) {
                if (!reserva(r.line - 1, x + k * kCellW)) {
                    run = nullptr;
                    continue;
                }
                if (boxArms(r.text.at(k), &a)) {
                    d->boxes.push_back(BoxCell{x + k * kCellW, y, packArms(a)});
                    run = nullptr;
                } else {
                    poe(x, y, k, 0, 1.0, r.text.at(k));
                }
            }
            continue;
        }
        const int code = r.font == 0 ? look.defaultCode : r.font;
        const qreal sx = qreal(look.defaultPitch) / pitchOfCode(code, look);
        for (int k = 0; k < r.text.size() && x + k * kCellW * sx < textW; ++k) {
            const QChar ch = r.text.at(k);
            if (ch.isSpace() && !(code & 4)) {
                // Left blank; the run goes on over it.
                if (run && run->k0 + run->count == k)
                    poe(x, y, k, code & 7, sx, QLatin1Char(' '));
                continue;
            }
            if (!reserva(r.line - 1, x + k * kCellW * sx)) {
                run = nullptr;
                continue;
            }
            poe(x, y, k, code & 7, sx, ch.unicode() < 0x20 ? QChar(QLatin1Char(' ')) : ch);
        }
    }
    d->pool.squeeze();
    d->runs.shrink_to_fit();
    d->boxes.shrink_to_fit();
}

namespace {
void drawSheet(QPainter& p, const PageLook& look, QPointF* origin)
{
    const int textW = look.colunas * kCellW;
    const int textH = look.linhas * kCellH;
    *origin = QPointF(0, 0);
    if (look.printer)
        return;
    if (!look.remalina) {
        // Sheet with a 30-unit margin and a shadow 12 units off.
        const QRectF sheet(0, 0, textW + 18, textH + 18);
        p.fillRect(sheet.translated(12, 12), QColor(0x80, 0x80, 0x80));
        p.fillRect(sheet, look.papel);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(sheet.adjusted(0, 0, -1, -1));
        *origin = QPointF(9, 9);
    } else {
        // Continuous form: 35 units of margin each side with tractor
        // holes every three lines.
        const QRectF sheet(0, 0, textW + 70, textH);
        p.fillRect(sheet, look.papel);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(QLineF(30, 0, 30, textH));
        p.drawLine(QLineF(textW + 40, 0, textW + 40, textH));
        p.setBrush(look.furos);
        for (int y = 24; y < textH; y += 48) {
            p.drawEllipse(QRectF(17.5 - 5.5, y - 5.5, 11, 11));
            p.drawEllipse(QRectF(textW + 52.5 - 5.5, y - 5.5, 11, 11));
        }
        p.setBrush(Qt::NoBrush);
        *origin = QPointF(35, 0);
    }
    if (look.zebrada) {
        for (int l = 1; l <= look.linhas - 1; l += 2)
            p.fillRect(QRectF(origin->x(), origin->y() + (l - 1) * kCellH, textW, kCellH), zebraColor());
    }
}
} // namespace

void PageDrawing::play(QPainter& p, const QRectF& area) const
{
    const PageLook& look = d->look;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPointF origin;
    drawSheet(p, look, &origin);
    p.translate(origin);
    // What is painted, in the text's units, with a cell's margin for ink
    // reaching out of its cell.
    const bool all = area.isEmpty();
    const QRectF shown = area.translated(-origin).adjusted(-kCellW, -kCellH, kCellW, kCellH);

    QPen pen(look.printer ? QColor(Qt::black) : look.letra);
    pen.setWidthF(1.0);
    p.setPen(pen);

    QList<QLineF> lines;
    for (const BoxCell& c : d->boxes)
        if (all || shown.intersects(QRectF(c.x, c.y, kCellW, kCellH)))
            boxLines(unpackArms(c.arms), c.x, c.y, lines);
    if (!lines.isEmpty())
        p.drawLines(lines);

    GlyphTable& table = *d->glyphs;
    const QTransform base = p.transform();
    // Glyphs of one run gathered by font (one font but for letters only a
    // fallback font has).
    QList<QList<quint32>> glyphs;
    QList<QList<QPointF>> places;
    // Underlines are drawn as lines, not as the glyph runs' decoration:
    // that one lands off its letters on a moved or scaled painter.
    QList<QLineF> underlines;
    QPen underline = pen;
    underline.setCapStyle(Qt::FlatCap);
    for (const Run& run : d->runs) {
        const qreal step = kCellW * run.sx;
        int from = 0, to = run.count;
        if (!all) {
            if (run.y > shown.bottom() || run.y + kCellH < shown.top())
                continue;
            const qreal left = (shown.left() - run.x) / step - run.k0, right = (shown.right() - run.x) / step - run.k0;
            from = int(qBound(0.0, std::floor(left), qreal(run.count)));
            to = int(qBound(0.0, std::ceil(right) + 1, qreal(run.count)));
            if (from >= to)
                continue;
        }
        for (auto& g : glyphs)
            g.clear();
        for (auto& g : places)
            g.clear();
        underlines.clear();
        for (int j = from; j < to; ++j) {
            int n = 0;
            const GlyphTable::Entry& e = table.entry(run.variant, d->pool.at(run.first + j));
            const GlyphTable::Piece* piece = table.pieces(e, &n);
            const qreal cell = (run.k0 + j) * kCellW;
            if (e.width > 0) {
                underline.setWidthF(e.width);
                underlines.append(QLineF(cell + e.x1, e.y, cell + e.x2, e.y));
            }
            for (int i = 0; i < n; ++i, ++piece) {
                if (piece->font >= glyphs.size()) {
                    glyphs.resize(piece->font + 1);
                    places.resize(piece->font + 1);
                }
                glyphs[piece->font].append(piece->glyph);
                places[piece->font].append(QPointF(cell + piece->at.x(), piece->at.y()));
            }
        }
        p.setTransform(base);
        p.translate(run.x, run.y);
        p.scale(run.sx, 1.0);
        for (qsizetype font = 0; font < glyphs.size(); ++font) {
            if (glyphs.at(font).isEmpty())
                continue;
            QGlyphRun g;
            g.setRawFont(table.fonts().at(font));
            g.setGlyphIndexes(glyphs.at(font));
            g.setPositions(places.at(font));
            p.drawGlyphRun(QPointF(0, 0), g);
        }
        if (!underlines.isEmpty()) {
            p.setPen(underline);
            p.drawLines(underlines);
            p.setPen(pen);
        }
    }
    p.restore();
}

int renderPage(QPainter& p, const RecordBuffer& buffer, int page, const PageLook& look)
{
    const PageDrawing drawing(buffer, page, look);
    drawing.play(p);
    return drawing.letters();
}

} // namespace textprint
