/*
 * TPDFDocument gathers text, shape and picture items into pages, each with a graphics buffer and a
 * text buffer, and keeps every font used in one list that page-tree objects and font objects are
 * numbered from. Document() builds the whole PDF 1.3 file in memory. StreamTo() sets up streaming
 * instead: each PageBreak writes the finished pages to a temporary file, and FinishStream() writes
 * header, catalog and page tree, then copies the waiting pages, then fonts, information and
 * cross-reference table. StreamTo must come before the first item and FinishStream after the last.
 * The Emitter records each object's absolute offset for the cross-reference table.
 */
#include "brpdfwriter.h"

#include "brglobals.h"
#include "codepage.h"
#include "gravacaosegura.h"

#include <QDir>
#include <QTemporaryFile>
#include <charconv>
#include <cmath>
#include <QIODevice>

namespace {
// Every line ends in CR LF; emitPage counts kEol.size() into each stream's /Length, so the length
// follows this constant.
const QByteArray kEol = QByteArrayLiteral("\r\n");

// v with two decimals, rounded as printf's "%.2f" rounds.
void appendFixed2(QByteArray& out, double v, int width = 0)
{
    char buf[64];
    // A value whose fixed form does not fit the 64-byte buffer makes to_chars fail, so n is 0 and
    // only the padding is appended.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    const int n = r.ec == std::errc() ? int(r.ptr - buf) : 0;
    // Left padding to `width`, as "%4.2f" pads: 0.5 gives "0.50", already four wide, so no padding
    // is added.
    for (int pad = width - n; pad > 0; --pad)
        out += ' ';
    out.append(buf, n);
}

// A PDF number: at most two decimals, no exponent, point as separator.
QByteArray num(double v)
{
    if (!std::isfinite(v))
        v = 0;
    QByteArray s;
    // Rounded to hundredths, then trailing zeros dropped: 12.345 gives "12.35", 3.1 gives "3.10"
    // then "3.1", and 100 gives "100.00" then "100.", where the point stops the loop so the
    // integer zeros stay.
    appendFixed2(s, std::round(v * 100) / 100);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0", written as "0".
    if (s == "-0")
        s = "0";
    return s;
}

// "%4.2f %4.2f %4.2f" of three components.
QByteArray components(double r, double g, double b)
{
    QByteArray out;
    out.reserve(16);
    // Colours are compared as these strings in addText, so equal components always give equal
    // text.
    appendFixed2(out, r, 4);
    out += ' ';
    appendFixed2(out, g, 4);
    out += ' ';
    appendFixed2(out, b, 4);
    return out;
}

QByteArray rgb(const QColor& c) { return components(c.redF(), c.greenF(), c.blueF()); }

// A font resource name, "F" and at least two digits.
QByteArray fontName(int i)
{
    QByteArray n = QByteArray::number(i);
    // 5 gives "F05", 12 gives "F12".
    return (n.size() < 2 ? QByteArray("F0") : QByteArray("F")) + n;
}

// An offset of the cross-reference table, ten digits.
QByteArray offset10(qint64 v)
{
    QByteArray n = QByteArray::number(v);
    // 1234 gives "0000001234", keeping every cross-reference entry at the fixed width of the
    // table's lines.
    return QByteArray(qMax<qsizetype>(0, 10 - n.size()), '0') + n;
}

void line(QByteArray& out, const QByteArray& s)
{
    out += s;
    out += kEol;
}
} // namespace

TPDFDocument::TPDFDocument() = default;
TPDFDocument::~TPDFDocument() = default;

void TPDFDocument::SetPageGeometry(double width, double height, double xOffset1, double xOffset2, double yOffset)
{
    pageWidth_ = width;
    pageHeight_ = height;
    // The two horizontal offsets are kept only as their sum.
    xOffset_ = xOffset1 + xOffset2;
    yOffset_ = yOffset;
}

TPDFDocument::Page& TPDFDocument::current()
{
    // A page is created when none is open or the list is empty; otherwise items go to the last
    // page.
    if (!pageOpen_ || pages_.isEmpty()) {
        pages_.append(Page());
        pageOpen_ = true;
    }
    return pages_.last();
}

void TPDFDocument::PageBreak()
{
    // current() first, so the page being closed exists even when no item reached it: a break in an
    // empty document gives a blank page and then the new one.
    current();
    pages_.append(Page());
    // Every page but the new last one is complete, so they may be streamed now.
    flushStream(false);
}

void TPDFDocument::AddItem(const TPDFItemRec& item)
{
    // A kind not listed here is ignored.
    switch (item.kind) {
    case TPDFItemRec::PageBreakItem: PageBreak(); break;
    case TPDFItemRec::TextItem: addText(current(), item); break;
    case TPDFItemRec::ShapeItem: addShape(current(), item); break;
    case TPDFItemRec::PictureItem: addPicture(current(), item); break;
    }
}

// ---------------------------------------------------------------- fonts and text

QString TPDFDocument::FontKey(const QString& fontName, bool bold, bool italic)
{
    QString key = fontName;
    // Spaces become dashes so the family stays one word: "Times New Roman", bold, gives
    // "Times-New-Roman, bold".
    key.replace(QLatin1Char(' '), QLatin1Char('-'));
    if (bold)
        key += QStringLiteral(", bold");
    if (italic)
        key += QStringLiteral(", italic");
    return key;
}

QString TPDFDocument::StandardFontName(const QString& fontKey)
{
    // Bold and italic are found anywhere in the key, in any case.
    const bool bold = fontKey.contains(QLatin1String("bold"), Qt::CaseInsensitive);
    const bool italic = fontKey.contains(QLatin1String("italic"), Qt::CaseInsensitive);
    QString family = fontKey.section(QLatin1Char(','), 0, 0).trimmed();
    // Windows family prefix : PDF family.
    static const QStringList table = {QStringLiteral("Arial:Helvetica"), QStringLiteral("Times-new-roman:Times"),
                                      QStringLiteral("Courier-new:Courier")};
    // The family only has to be a prefix of a table entry, compared without case: "Arial" and
    // "Times-New-Roman" match and become "Helvetica" and "Times".
    for (const QString& entry : table)
        if (!family.isEmpty() && entry.startsWith(family, Qt::CaseInsensitive)) {
            family = entry.contains(QLatin1Char(':')) ? entry.section(QLatin1Char(':'), 1) : QStringLiteral("Courier");
            break;
        }
    // A family left with a dash keeps the part before it: "Helvetica-Narrow" gives "Helvetica".
    const int dash = family.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        family = family.left(dash);
    static const QStringList standard = {QStringLiteral("Courier"), QStringLiteral("Helvetica"),
                                         QStringLiteral("Times"), QStringLiteral("Symbol"),
                                         QStringLiteral("ZapfDingbats")};
    // A family that is no standard one falls back to Courier, so "Verdana" gives "Courier".
    QString base = QStringLiteral("Courier");
    for (const QString& s : standard)
        if (s.compare(family, Qt::CaseInsensitive) == 0)
            base = s;
    // Trace: FontKey("Arial", true, true) is "Arial, bold, italic", family "Arial" becomes
    // "Helvetica", result "Helvetica-BoldOblique".
    if (base == QLatin1String("Courier") || base == QLatin1String("Helvetica")) {
        if (bold && italic)
            return base + QStringLiteral("-BoldOblique");
        if (bold)
            return base + QStringLiteral("-Bold");
        if (italic)
            return base + QStringLiteral("-Oblique");
        return base;
    }
    if (base == QLatin1String("Times")) {
        if (bold && italic)
            return base + QStringLiteral("-BoldItalic");
        if (bold)
            return base + QStringLiteral("-Bold");
        if (italic)
            return base + QStringLiteral("-Italic");
        return base + QStringLiteral("-Roman");
    }
    // Symbol and ZapfDingbats take no style suffix.
    return base;
}

QByteArray TPDFDocument::EscapeText(const QString& text)
{
    // A control character (a name pasted from another program may hold
    // one) is no letter: the text is measured with a blank in its place, and
    // in the Windows page DEL and some C1 controls would show as bullets.
    QString t = text;
    for (QChar& c : t)
        if (c != QLatin1Char('\t') && codepage::isControl(c.unicode()))
            c = QLatin1Char(' ');
    const QByteArray ansi = codepage::toAnsi(t);
    QByteArray out;
    out.reserve(ansi.size() + 8);
    for (char ch : ansi) {
        const auto b = quint8(ch);
        // Backslash and parentheses delimit PDF literal strings, so they are escaped.
        if (b == '\\' || b == '(' || b == ')') {
            out += '\\';
            out += char(b);
        } else if (b < 0x20 || b >= 0x7F) {
            out += '\\';
            out += char('0' + ((b >> 6) & 7));
            out += char('0' + ((b >> 3) & 7));
            out += char('0' + (b & 7));
        } else {
            out += char(b);
        }
    }
    return out;
}

int TPDFDocument::fontIndex(const QString& key)
{
    // A linear search; fonts are never removed, so an index stays the same for the whole document
    // and also fixes its resource name and object number.
    int i = fonts_.indexOf(key);
    if (i < 0) {
        fonts_.append(key);
        i = int(fonts_.size()) - 1;
    }
    return i;
}

void TPDFDocument::addText(Page& page, const TPDFItemRec& item)
{
    if (item.Text.isEmpty())
        return;
    const int font = fontIndex(FontKey(item.FontName, item.Bold, item.Italic));
    // Colour and font stay set for the page's later texts.
    const QByteArray colour = components(item.Red / 255.0, item.Green / 255.0, item.Blue / 255.0);
    // Colour and font commands are written only when they differ from the last ones on this page,
    // so texts in one style add just one positioning line each.
    if (colour != page.textColour) {
        line(page.text, colour + " rg");
        page.textColour = colour;
    }
    const QByteArray selection = "/" + fontName(font) + " " + num(item.FontSize) + " Tf";
    if (selection != page.textFont) {
        line(page.text, selection);
        page.textFont = selection;
    }
    // Each text is placed with an absolute text matrix, so its position does not depend on the
    // texts before it.
    line(page.text, "1 0 0 1 " + num(pdfX(item.X)) + " " + num(pdfY(item.Y)) + " Tm (" + EscapeText(item.Text)
                        + ") Tj");
}

// ---------------------------------------------------------------- shapes and pictures

void TPDFDocument::addShape(Page& page, const TPDFItemRec& item)
{
    QByteArray& g = page.graphics;
    const double x = pdfX(item.X), top = pdfY(item.Y), w = item.Width, h = item.Height;
    // The shape reaches down from `top` by its height.
    const double bottom = top - h;
    // A pen of width 0 still strokes.
    const bool stroke = item.PenVisible && item.PenWidth >= 0;
    const bool fill = item.BrushSolid;
    auto pen = [&] {
        line(g, num(item.PenWidth) + " w");
        line(g, rgb(item.PenColor) + " RG");
    };
    auto seg = [&](double x1, double y1, double x2, double y2) {
        line(g, num(x1) + " " + num(y1) + " m " + num(x2) + " " + num(y2) + " l S");
    };
    switch (item.ShapeType) {
    case TPDFItemRec::Rectangle: {
        const QByteArray re = num(x) + " " + num(bottom) + " " + num(w) + " " + num(h) + " re";
        // Fill before stroke, so the outline is drawn over the filled area.
        if (fill) {
            line(g, rgb(item.BrushColor) + " rg");
            line(g, re);
            line(g, "f");
        }
        if (stroke) {
            pen();
            line(g, re);
            line(g, "s");
        }
        break;
    }
    case TPDFItemRec::Circle: {
        // The usual control-point factor for approximating a quarter ellipse with one cubic Bézier
        // curve; four curves run counter-clockwise from the rightmost point, giving an ellipse
        // when width and height differ.
        const double k = 0.55229;
        const double cx = x + w / 2, cy = top - h / 2, rx = w / 2, ry = h / 2;
        if (stroke)
            pen();
        if (fill)
            line(g, rgb(item.BrushColor) + " rg");
        // With neither pen nor brush nothing is written, as pen() and the fill colour were skipped
        // above.
        if (!stroke && !fill)
            break;
        line(g, num(cx + rx) + " " + num(cy) + " m");
        auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
            line(g, num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + num(x3) + " " + num(y3) + " c");
        };
        curve(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
        curve(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
        curve(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
        curve(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
        // "b" closes, fills and strokes; "f" fills; "s" closes and strokes.
        line(g, fill && stroke ? "b" : fill ? "f" : "s");
        break;
    }
    case TPDFItemRec::HorLine:
        if (stroke) {
            pen();
            // A horizontal line runs through the vertical middle of the box, a vertical one
            // through its horizontal middle.
            seg(x, top - h / 2, x + w, top - h / 2);
        }
        break;
    case TPDFItemRec::VertLine:
        if (stroke) {
            pen();
            seg(x + w / 2, top, x + w / 2, bottom);
        }
        break;
    case TPDFItemRec::TopAndBottom:
        if (stroke) {
            pen();
            seg(x, top, x + w, top);
            seg(x, bottom, x + w, bottom);
        }
        break;
    case TPDFItemRec::RightAndLeft:
        if (stroke) {
            pen();
            seg(x, top, x, bottom);
            seg(x + w, top, x + w, bottom);
        }
        break;
    case TPDFItemRec::RoundRect: {
        if (!stroke && !fill)
            break;
        // The radius is half of Corner, kept between 0 and half the smaller side: Corner 20 in a
        // 100 by 12 box gives min(10, 6) = 6.
        const double r = qMin(qMax(0.0, item.Corner / 2), qMin(w, h) / 2);
        const double k = 0.55229 * r;
        if (stroke)
            pen();
        if (fill)
            line(g, rgb(item.BrushColor) + " rg");
        // The outline starts on the top edge past the left corner and runs clockwise: top edge,
        // top-right corner, right edge and so on back to the start.
        line(g, num(x + r) + " " + num(top) + " m");
        line(g, num(x + w - r) + " " + num(top) + " l");
        line(g, num(x + w - r + k) + " " + num(top) + " " + num(x + w) + " " + num(top - r + k) + " " + num(x + w)
                    + " " + num(top - r) + " c");
        line(g, num(x + w) + " " + num(bottom + r) + " l");
        line(g, num(x + w) + " " + num(bottom + r - k) + " " + num(x + w - r + k) + " " + num(bottom) + " "
                    + num(x + w - r) + " " + num(bottom) + " c");
        line(g, num(x + r) + " " + num(bottom) + " l");
        line(g, num(x + r - k) + " " + num(bottom) + " " + num(x) + " " + num(bottom + r - k) + " " + num(x) + " "
                    + num(bottom + r) + " c");
        line(g, num(x) + " " + num(top - r) + " l");
        line(g, num(x) + " " + num(top - r + k) + " " + num(x + r - k) + " " + num(top) + " " + num(x + r) + " "
                    + num(top) + " c");
        line(g, fill && stroke ? "b" : fill ? "f" : "s");
        break;
    }
    }
}

void TPDFDocument::addPicture(Page& page, const TPDFItemRec& item)
{
    // A picture with no pixels or no data adds nothing.
    if (item.PixelWidth < 1 || item.PixelHeight < 1 || item.Data.isEmpty())
        return;
    // Makes the procedure set name ImageC.
    hasPictures_ = true;
    QByteArray& g = page.graphics;
    // The matrix maps the unit square onto the picture's box: scaled to its size and moved to its
    // lower-left corner, the top minus the height; Q restores the previous state.
    line(g, "q " + num(item.Width) + " 0 0 " + num(item.Height) + " " + num(pdfX(item.X)) + " "
                + num(pdfY(item.Y) - item.Height) + " cm");
    line(g, "BI");
    line(g, "/Width " + QByteArray::number(item.PixelWidth));
    line(g, "/Height " + QByteArray::number(item.PixelHeight));
    line(g, "/BitsPerComponent 8");
    line(g, "/ColorSpace /DeviceRGB");
    // The hexadecimal text is decoded first, then the run-length code when RunLength is set, so
    // Data must be the hex of run-length coded bytes in that case.
    line(g, item.RunLength ? "/Filter [/ASCIIHexDecode /RunLengthDecode]" : "/Filter [/ASCIIHexDecode]");
    line(g, "ID");
    // Hexadecimal text in lines of 4096 digits (2048 bytes).
    for (qsizetype i = 0; i < item.Data.size(); i += 4096)
        line(g, item.Data.mid(i, 4096));
    // ">" ends the hexadecimal data.
    line(g, ">");
    line(g, "EI");
    line(g, "Q");
}

// Two upper-case digits per byte.
QByteArray TPDFDocument::HexEncode(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

QByteArray TPDFDocument::RunLengthEncode(const QByteArray& bytes)
{
    QByteArray out;
    const qsizetype n = bytes.size();
    auto runAt = [&](qsizetype i) {
        qsizetype run = 1;
        // Counts equal bytes from i, at most 128.
        while (i + run < n && run < 128 && bytes[i + run] == bytes[i])
            ++run;
        return run;
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype run = runAt(i);
        // Two equal bytes cost as much as a run as inside a literal.
        if (run >= 3) {
            // A run of n equal bytes (3 to 128) is its length byte 257 − n and the byte: 3 gives
            // 254, 128 gives 129.
            out += char(257 - run);
            out += bytes[i];
            i += run;
            continue;
        }
        const qsizetype start = i;
        // A literal grows until a run of three starts or it holds 128 bytes; its length byte is
        // the count minus one. Trace "ABAAAC": literal 1,'A','B'; run 254,'A'; literal 0,'C'; then
        // 128.
        while (i < n && i - start < 128 && runAt(i) < 3)
            ++i;
        out += char(i - start - 1);
        out += bytes.mid(start, i - start);
    }
    // 128 marks the end of the data.
    out += char(128);
    return out;
}

// ---------------------------------------------------------------- the document

// Objects of the document: 1 catalog, 2 outlines, 3 page tree, then page i
// (from 0) and its contents as 4 + 2i and 5 + 2i, then the fonts, the
// information dictionary and the procedure set.
struct TPDFDocument::Emitter {
    QByteArray out;
    // Offsets are indexed by object number; base makes them absolute when out holds only a later
    // part of the file.
    qint64 base = 0; // bytes already written before out
    QList<qint64> offsets;

    void begin(int n)
    {
        if (offsets.size() <= n)
            offsets.resize(n + 1, 0);
        offsets[n] = base + out.size();
        line(out, QByteArray::number(n) + " 0 obj");
    }
    void end() { line(out, "endobj"); }
};

void TPDFDocument::emitRoot(Emitter& e, int pageCount) const
{
    // Pages take objects 4 to 2p + 3, fonts follow, then the information object: 2 pages and 3
    // fonts give pages 4–7, fonts 8–10, information 11, procedure set 12.
    const int procSetObject = 2 * pageCount + 4 + int(fonts_.size()) + 1;
    QByteArray& out = e.out;
    e.begin(1);
    line(out, "<<");
    line(out, "/Type /Catalog");
    line(out, "/Pages 3 0 R");
    line(out, "/Outlines 2 0 R");
    line(out, "/ViewerPreferences << /HideToolbar false /FitWindow true >>");
    line(out, ">>");
    e.end();

    e.begin(2);
    line(out, "<<");
    line(out, "/Type /Outlines");
    line(out, "/Count 0");
    line(out, ">>");
    e.end();

    e.begin(3);
    line(out, "<<");
    line(out, "/Type /Pages");
    line(out, "/Count " + QByteArray::number(pageCount));
    QByteArray kids = "/Kids [";
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    line(out, kids + "]");
    line(out, "/MediaBox [0 0 " + QByteArray::number(brRound(pageWidth_)) + " "
                  + QByteArray::number(brRound(pageHeight_)) + "]");
    line(out, "/Resources << ");
    line(out, "/Font << ");
    // Fonts are resources of the page tree, so every page inherits every font.
    for (int i = 0; i < fonts_.size(); ++i)
        line(out, "  /" + fontName(i) + " " + QByteArray::number(2 * pageCount + 4 + i) + " 0 R ");
    line(out, "  >>");
    line(out, "/ProcSet " + QByteArray::number(procSetObject) + " 0 R");
    line(out, ">>");
    line(out, ">>");
    e.end();
}

void TPDFDocument::emitPage(Emitter& e, int i, const Page& page) const
{
    QByteArray& out = e.out;
    e.begin(4 + 2 * i);
    line(out, "<<");
    line(out, "/Type /Page");
    line(out, "/Parent 3 0 R");
    line(out, "/Contents " + QByteArray::number(5 + 2 * i) + " 0 R");
    line(out, ">>");
    e.end();

    // The stream is the graphics, "BT" and its line end, the text, "ET" and its line end; the
    // empty line after ET and "endstream" are outside the counted length.
    const qsizetype length = page.graphics.size() + 2 + kEol.size() + page.text.size() + 2 + kEol.size();
    e.begin(5 + 2 * i);
    line(out, "<< /Length " + QByteArray::number(length) + " >>");
    line(out, "stream");
    out += page.graphics;
    line(out, "BT");
    out += page.text;
    line(out, "ET");
    line(out, "");
    line(out, "endstream");
    e.end();
}

void TPDFDocument::emitTail(Emitter& e, int pageCount) const
{
    QByteArray& out = e.out;
    const int fontCount = int(fonts_.size());
    const int firstFont = 2 * pageCount + 4;
    const int infoObject = firstFont + fontCount;
    const int procSetObject = infoObject + 1;
    // The procedure set is the highest object; /Size is one more, counting the free object 0.
    const int objects = procSetObject;
    for (int i = 0; i < fontCount; ++i) {
        const QString base = StandardFontName(fonts_[i]);
        e.begin(firstFont + i);
        line(out, "<<");
        line(out, "/Type /Font");
        line(out, "/Subtype /Type1");
        line(out, "/Name /" + fontName(i));
        line(out, "/BaseFont /" + base.toLatin1());
        // The symbol fonts keep their own encodings.
        if (base != QLatin1String("Symbol") && base != QLatin1String("ZapfDingbats"))
            line(out, "/Encoding /WinAnsiEncoding");
        line(out, ">>");
        e.end();
    }

    // Without a set CreationDate the time of writing is used.
    const QDateTime created = CreationDate.isValid() ? CreationDate : QDateTime::currentDateTime();
    e.begin(infoObject);
    line(out, "<<");
    // Offset in minutes: −180 gives "-03'00'", UTC gives "Z".
    const int offset = created.offsetFromUtc() / 60;
    const QByteArray zone = offset == 0 ? QByteArray("Z")
                                        : QByteArray(offset < 0 ? "-" : "+")
                                              + QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + "'"
                                              + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + "'";
    line(out, "/CreationDate (D:" + created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone + ")");
    line(out, "/Producer (BandReport PDF Export)");
    line(out, "/Subject (" + EscapeText(Subject) + " )");
    line(out, "/Creator (BandReport)");
    line(out, "/Title (" + EscapeText(Title) + ")");
    line(out, "/Author (" + EscapeText(Author) + ")");
    line(out, ">>");
    e.end();

    e.begin(procSetObject);
    line(out, hasPictures_ ? "[/PDF /Text /ImageC]" : "[/PDF /Text]");
    e.end();

    const qint64 xref = e.base + out.size();
    line(out, "xref");
    line(out, "0 " + QByteArray::number(objects + 1));
    line(out, "0000000000 65535 f");
    for (int n = 1; n <= objects; ++n)
        line(out, offset10(e.offsets.value(n)) + " 00000 n");
    line(out, "trailer");
    line(out, "<<");
    line(out, "/Size " + QByteArray::number(objects + 1));
    line(out, "/Root 1 0 R");
    line(out, "/Info " + QByteArray::number(infoObject) + " 0 R");
    line(out, ">>");
    line(out, "startxref");
    line(out, QByteArray::number(xref));
    line(out, "%%EOF");
}

QByteArray TPDFDocument::Document() const
{
    // Copied so the method stays const; an empty document still gets one blank page for the page
    // tree.
    QList<Page> pages = pages_;
    if (pages.isEmpty())
        pages.append(Page());
    const int pageCount = int(pages.size());
    Emitter e;
    line(e.out, "%PDF-1.3");
    emitRoot(e, pageCount);
    for (int i = 0; i < pageCount; ++i)
        emitPage(e, i, pages[i]);
    emitTail(e, pageCount);
    return e.out;
}

// ---------------------------------------------------------------- streaming

void TPDFDocument::StreamTo(QIODevice* device)
{
    sink_ = device;
    // The pages wait in a temporary file until the objects that come before
    // them (the page tree names every page and font) can be written; without
    // one they wait in memory.
    spill_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("PDFXXXXXX.tmp")));
    // Without a temporary file the pages stay in memory and FinishStream writes Document() whole.
    if (!spill_->open())
        spill_.reset();
    stream_ = std::make_unique<Emitter>();
}

void TPDFDocument::flushStream(bool all)
{
    if (!spill_)
        return;
    // Every page but the open one is complete; written pages are dropped.
    const int complete = all ? int(pages_.size()) : int(pages_.size()) - 1;
    for (int i = 0; i < complete; ++i, ++streamed_)
        emitPage(*stream_, streamed_, pages_[i]);
    if (complete > 0)
        pages_.remove(0, complete);
    if (stream_->out.isEmpty())
        return;
    // A failed write is remembered and later writes are skipped, but base still advances so
    // offsets stay consistent; FinishStream then throws.
    if (!streamFailed_ && (spill_->write(stream_->out) != stream_->out.size() || !spill_->flush()))
        streamFailed_ = true;
    stream_->base += stream_->out.size();
    stream_->out.clear();
}

void TPDFDocument::FinishStream()
{
    if (!sink_)
        return;
    QIODevice* device = sink_;
    // Cleared first, so a second call does nothing.
    sink_ = nullptr;
    auto fail = [&] {
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo PDF: %1").arg(device->errorString()));
    };
    if (!spill_) {
        const QByteArray bytes = Document();
        if (device->write(bytes) != bytes.size())
            fail();
        return;
    }
    // When PageCount() gives 0 a blank page is added, so at least one page is written.
    if (PageCount() == 0)
        pages_.append(Page());
    flushStream(true);
    std::unique_ptr<QTemporaryFile> spill = std::move(spill_);
    // After the last flush streamed_ counts every page written.
    const int pageCount = streamed_;
    // The same bytes as Document(): header, catalog, outlines and page tree,
    // the pages, then the rest.
    Emitter head;
    line(head.out, "%PDF-1.3");
    emitRoot(head, pageCount);
    // The waiting pages are read back whole, or the document fails.
    bool ok = !streamFailed_ && spill->flush() && device->write(head.out) == head.out.size() && spill->seek(0);
    qint64 copied = 0;
    while (ok && !spill->atEnd()) {
        const QByteArray chunk = spill->read(1 << 20);
        ok = !chunk.isEmpty() && device->write(chunk) == chunk.size();
        copied += chunk.size();
    }
    // Fewer bytes copied back than spilled means the pages are incomplete.
    ok = ok && copied == stream_->base;
    Emitter tail;
    // Spilled page offsets counted from the start of the temporary file; they are moved by the
    // head's size, and objects 1 to 3 come from the head.
    tail.base = head.out.size() + stream_->base;
    tail.offsets = head.offsets;
    tail.offsets.resize(qMax(tail.offsets.size(), stream_->offsets.size()), 0);
    for (int n = 4; n < stream_->offsets.size(); ++n)
        tail.offsets[n] = stream_->offsets[n] + head.out.size();
    emitTail(tail, pageCount);
    if (!ok || device->write(tail.out) != tail.out.size())
        fail();
}

void TPDFDocument::WriteDocument(const QString& fileName) const
{
    const QByteArray bytes = Document();
    // The reason reported when the file name is empty.
    QString causa = QStringLiteral("nenhum nome de arquivo");
    if (fileName.isEmpty() || !gravacao::grava(fileName, bytes, &causa))
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, causa));
}
