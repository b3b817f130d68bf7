// The PDF writer on its own: document structure, cross-reference offsets,
// positions, text escaping, standard fonts and picture encoding.

#include "brglobals.h"
#include "brpdfwriter.h"
#include "pdftools.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
TPDFItemRec text(double x, double y, const QString& s, const QString& font = QStringLiteral("Arial"))
{
    TPDFItemRec item;
    item.kind = TPDFItemRec::TextItem;
    item.X = x;
    item.Y = y;
    item.Text = s;
    item.FontName = font;
    return item;
}

TPDFItemRec rectangle(double x, double y, double w, double h)
{
    TPDFItemRec item;
    item.kind = TPDFItemRec::ShapeItem;
    item.ShapeType = TPDFItemRec::Rectangle;
    item.X = x;
    item.Y = y;
    item.Width = w;
    item.Height = h;
    item.PenWidth = 0.75;
    return item;
}

// Every object the cross-reference table lists starts at its offset, and
// startxref gives the table's offset.
void expectExactOffsets(const QByteArray& pdf)
{
    // Index of the "xref" keyword itself: the search includes the CRLF before it, so +2 skips
    // those two bytes. Taking the last match keeps an earlier "xref" inside page content from
    // being picked.
    const qsizetype xref = pdf.lastIndexOf("\r\nxref\r\n") + 2;
    // The $ anchor makes startxref the very last thing in the file, with CRLF line ends.
    // fromLatin1 turns each byte into one character, so positions in the string equal byte
    // offsets.
    auto start = QRegularExpression(QStringLiteral("startxref\\r\\n(\\d+)\\r\\n%%EOF\\r\\n$"))
                     .match(QString::fromLatin1(pdf));
    ASSERT_TRUE(start.hasMatch());
    EXPECT_EQ(start.captured(1).toLongLong(), xref);
    // The section header "0 N" gives N entries, counting the free entry 0. The two-page test below
    // expects N = 11 for ten objects.
    auto head = QRegularExpression(QStringLiteral("^xref\\r\\n0 (\\d+)\\r\\n")).match(QString::fromLatin1(pdf.mid(xref)));
    ASSERT_TRUE(head.hasMatch());
    const int size = head.captured(1).toInt();
    const qsizetype entries = xref + head.capturedLength(0);
    // Every entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
    // space, the type letter and CRLF. Entry 0 is the head of the free list, generation 65535.
    EXPECT_EQ(pdf.mid(entries, 20), QByteArray("0000000000 65535 f\r\n"));
    // Entry n sits at entries + 20 * n, so entry 4 starts 80 bytes in. Its first ten digits must
    // point exactly at "4 0 obj" with CRLF, so being off by one byte anywhere fails the test.
    for (int n = 1; n < size; ++n) {
        const QByteArray entry = pdf.mid(entries + 20 * n, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\r\n")) << "object " << n;
    }
}
} // namespace

// The first AddItem opens page 1, since PageCount is 0 before it. The expected strings pin the
// numbering: catalog 1, pages 4 and 6, font 8, info 9 and procset 10. The xref and /Size count 11
// because entry 0 is included.
TEST(PdfWriter, TwoPagesAndOneFontMakeTenObjects)
{
    TPDFDocument doc;
    EXPECT_EQ(doc.PageCount(), 0);
    doc.AddItem(text(10, 20, QStringLiteral("um")));
    EXPECT_EQ(doc.PageCount(), 1);
    doc.PageBreak();
    doc.AddItem(text(10, 20, QStringLiteral("dois")));
    const QByteArray pdf = doc.Document();
    EXPECT_TRUE(pdf.startsWith("%PDF-1.3\r\n"));
    EXPECT_TRUE(pdf.contains("\r\nxref\r\n0 11\r\n"));
    EXPECT_TRUE(pdf.contains("/Size 11\r\n/Root 1 0 R\r\n/Info 9 0 R\r\n"));
    EXPECT_TRUE(pdf.contains("/Kids [4 0 R 6 0 R ]"));
    // Both texts use Arial, so the two pages share a single font resource, F00.
    EXPECT_TRUE(pdf.contains("  /F00 8 0 R \r\n"));
    EXPECT_TRUE(pdf.contains("/ProcSet 10 0 R"));
    EXPECT_TRUE(pdf.contains("10 0 obj\r\n[/PDF /Text]\r\nendobj"));
    expectExactOffsets(pdf);
}

TEST(PdfWriter, DocumentsOfEveryShapeAreSoundFiles)
{
    testsupport::ScratchDir dir;
    struct Case {
        const char* name;
        std::function<void(TPDFDocument&)> fill;
        int pages;
    };
    // Even an empty document yields one page. Two breaks with no items yield three pages.
    const QList<Case> cases = {
        {"empty", [](TPDFDocument&) {}, 1},
        {"breaks only", [](TPDFDocument& d) { d.PageBreak(); d.PageBreak(); }, 3},
        {"fonts and shapes",
         [](TPDFDocument& d) {
             // Verdana has no standard counterpart; FontKeysGiveTheStandardFonts shows it falls
             // back to Courier.
             for (const char* f : {"Arial", "Times New Roman", "Courier New", "Verdana"})
                 d.AddItem(text(50, 100, QString::fromLatin1(f), QString::fromLatin1(f)));
             // Shape codes 0 to 6 are placed 60 units apart, alternating solid and empty brushes,
             // all with corner 10.
             for (quint8 code = 0; code <= 6; ++code) {
                 TPDFItemRec s = rectangle(50 + 60 * code, 200, 50, 30);
                 s.ShapeType = code;
                 s.BrushSolid = code % 2 == 0;
                 s.Corner = 10;
                 d.AddItem(s);
             }
         },
         1},
        {"pictures",
         [](TPDFDocument& d) {
             TPDFItemRec p;
             p.kind = TPDFItemRec::PictureItem;
             p.X = 100;
             p.Y = 100;
             p.Width = 60;
             p.Height = 30;
             // 4 x 2 pixels of three bytes each make 24 bytes, all one colour. The same pixels go
             // in first as plain hex, then run-length encoded before hex with RunLength set.
             p.PixelWidth = 4;
             p.PixelHeight = 2;
             QByteArray pixels;
             for (int i = 0; i < 8; ++i)
                 pixels += QByteArray::fromHex("FF0000");
             p.Data = TPDFDocument::HexEncode(pixels);
             d.AddItem(p);
             p.RunLength = true;
             p.Y = 200;
             p.Data = TPDFDocument::HexEncode(TPDFDocument::RunLengthEncode(pixels));
             d.AddItem(p);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFDocument doc;
        c.fill(doc);
        const QString file = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        doc.WriteDocument(file);
        const QpdfCheck check = qpdfCheck(file);
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_EQ(pdfPageCount(file), c.pages);
        expectExactOffsets(doc.Document());
    }
}

// With a Brazilian default locale, QLocale would write decimal commas. The expected strings below
// use points, so the writer formats its numbers without the locale. The default is put back before
// the checks.
TEST(PdfWriter, ItemsArePlacedFromTheTopLeftCornerOfThePaper)
{
    // The document's numbers never follow the user's locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TPDFDocument doc;
    doc.SetPageGeometry(595.28, 841.89);
    // Y is measured down from the top but PDF counts up from the bottom: 841.89 - 50.5 = 791.39,
    // as in the Tm line below.
    doc.AddItem(text(100, 50.5, QStringLiteral("Texto")));
    // A rectangle's y becomes the bottom edge: 841.89 - 20 - 40.25 = 781.64.
    doc.AddItem(rectangle(10, 20, 30, 40.25));
    TPDFItemRec empty;
    empty.kind = TPDFItemRec::PictureItem;
    empty.Width = 10;
    empty.Height = 10;
    empty.PixelHeight = 4;
    empty.Data = "00";
    doc.AddItem(empty); // no pixel columns: nothing is added
    const QByteArray pdf = doc.Document();
    // BI opens an inline image in PDF content. Its absence shows that the picture with zero pixel
    // width was dropped.
    EXPECT_FALSE(pdf.contains("BI"));
    QLocale::setDefault(QLocale::c());
    // The page size 595.28 x 841.89 is rounded to 595 x 842 for MediaBox.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595 842]"));
    EXPECT_TRUE(pdf.contains("\r\n1 0 0 1 100 791.39 Tm (Texto) Tj\r\n"));
    // The expected sequence is pen width 0.75, black stroke colour (RG), the re rectangle, then s
    // to close and stroke.
    EXPECT_TRUE(pdf.contains("\r\n0.75 w\r\n0.00 0.00 0.00 RG\r\n10 781.64 30 40.25 re\r\ns\r\n"));
}

// Text is converted to the Windows code page, then escaped. Parentheses and backslash get a
// backslash; other non-ASCII or control bytes become three-digit octal. Examples: ç = 0xE7 becomes
// \347, € = 0x80 becomes \200, tab 9 becomes \011.
TEST(PdfWriter, TextsAreEscapedInTheWindowsCodePage)
{
    const QList<std::pair<QString, QByteArray>> cases = {
        {QStringLiteral("a(b)c\\d"), "a\\(b\\)c\\\\d"},
        {QStringLiteral("Ação €"), "A\\347\\343o \\200"},
        {QStringLiteral("tab\there"), "tab\\011here"},
        // a letter the page lacks as the nearest it has, '?' without one
        {QString(QChar(0x0150)), "O"},
        {QString(QChar(0x263A)), "?"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TPDFDocument::EscapeText(in), out) << in.toStdString();
}

// FontKey replaces spaces with hyphens and appends ", bold" and/or ", italic". StandardFontName
// maps such keys onto the PDF standard families. Names it does not know become Courier with their
// style, while Symbol drops the style.
TEST(PdfWriter, FontKeysGiveTheStandardFonts)
{
    EXPECT_EQ(TPDFDocument::FontKey(QStringLiteral("Times New Roman"), true, false),
              QStringLiteral("Times-New-Roman, bold"));
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Times-New-Roman, bold"), QStringLiteral("Times-Bold")},
        {QStringLiteral("Times-New-Roman"), QStringLiteral("Times-Roman")},
        {QStringLiteral("Times, bold, italic"), QStringLiteral("Times-BoldItalic")},
        {QStringLiteral("Arial"), QStringLiteral("Helvetica")},
        {QStringLiteral("Arial, bold, italic"), QStringLiteral("Helvetica-BoldOblique")},
        {QStringLiteral("Courier-New, italic"), QStringLiteral("Courier-Oblique")},
        {QStringLiteral("Verdana"), QStringLiteral("Courier")},
        {QStringLiteral("MS-Sans-Serif, bold"), QStringLiteral("Courier-Bold")},
        {QStringLiteral("Symbol, bold"), QStringLiteral("Symbol")},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(TPDFDocument::StandardFontName(key), name) << key.toStdString();
}

TEST(PdfWriter, RunLengthEncodingDecodesBack)
{
    // A reference decoder in the PDF RunLengthDecode format. A length byte 0–127 copies the next
    // len+1 bytes, 129–255 repeats the next byte 257-len times, and 128 ends the data.
    auto decode = [](const QByteArray& in) {
        QByteArray out;
        for (qsizetype i = 0; i < in.size();) {
            const int len = quint8(in[i++]);
            if (len == 128)
                break;
            if (len < 128) {
                out += in.mid(i, len + 1);
                i += len + 1;
            } else {
                out += QByteArray(257 - len, in[i++]);
            }
        }
        return out;
    };
    QByteArray mixed;
    // Most positions with i % 7 < 3 give runs of 'x', and the rest vary, so the encoder keeps
    // switching between runs and literal stretches.
    for (int i = 0; i < 1000; ++i)
        mixed += char(i % 7 < 3 ? 'x' : i % 251);
    // Cases: empty input (only the end marker), a single byte, a run longer than one 128-byte
    // chunk, alternating bytes with no repeats, a short repeating pattern, and the mixed buffer.
    const QList<QByteArray> cases = {QByteArray(), QByteArray("a"), QByteArray(300, 'z'), QByteArray("abababab"),
                                     QByteArray::fromHex("C81E1EC81E1E"), mixed};
    for (const QByteArray& c : cases) {
        const QByteArray encoded = TPDFDocument::RunLengthEncode(c);
        EXPECT_TRUE(encoded.endsWith(char(128)));
        EXPECT_EQ(decode(encoded), c);
    }
    // 300 bytes of 'z' split into repeats of 128, 128 and 44. Each repeat takes two bytes (length
    // byte and value), giving 6, plus the end marker: 7.
    EXPECT_EQ(TPDFDocument::RunLengthEncode(QByteArray(300, 'z')).size(), 7);
    // Hex output is uppercase, two digits per byte, with no separators.
    EXPECT_EQ(TPDFDocument::HexEncode(QByteArray::fromHex("00ff1a")), QByteArray("00FF1A"));
}

// The same items are written once all at once with Document() and once streamed into a QBuffer as
// they are added. The two results must match byte for byte.
TEST(PdfWriter, StreamedDocumentIsTheDocumentMadeWhole)
{
    testsupport::ScratchDir dir;
    const QDateTime created(QDate(2026, 12, 12), QTime(10, 0), QTimeZone::utc());
    auto fill = [](TPDFDocument& d) {
        for (int p = 0; p < 3; ++p) {
            if (p > 0)
                d.PageBreak();
            // Two texts of one font and colour, then another font.
            d.AddItem(text(50, 100, QStringLiteral("Página %1").arg(p + 1)));
            d.AddItem(text(50, 120, QStringLiteral("Ação")));
            d.AddItem(text(50, 140, QStringLiteral("Times"), QStringLiteral("Times New Roman")));
            d.AddItem(rectangle(10, 20, 30, 40));
        }
    };
    TPDFDocument whole;
    // Both documents get the same CreationDate, so the byte comparison does not depend on the
    // clock.
    whole.CreationDate = created;
    fill(whole);
    const QByteArray expected = whole.Document();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    TPDFDocument streamed;
    streamed.CreationDate = created;
    // StreamTo is called before any item is added, so the pages go to the buffer as they are made.
    // FinishStream completes the file before the buffer is closed.
    streamed.StreamTo(&buffer);
    fill(streamed);
    EXPECT_EQ(streamed.PageCount(), 3);
    streamed.FinishStream();
    buffer.close();

    // The same bytes as the document made whole.
    EXPECT_EQ(bytes, expected);
    // Slices one object, from the CRLF before "n 0 obj" up to, but not including, endobj.
    auto object = [](const QByteArray& pdf, int n) {
        const qsizetype at = pdf.indexOf("\r\n" + QByteArray::number(n) + " 0 obj\r\n");
        return pdf.mid(at, pdf.indexOf("endobj", at) - at);
    };
    // Font and colour are set once per page while they stay the same.
    const QByteArray page = object(bytes, 5);
    EXPECT_EQ(page.count(" rg\r\n"), 1);
    EXPECT_EQ(page.count(" Tf\r\n"), 2);
    EXPECT_EQ(page.count(" Tj\r\n"), 3);

    const QString file = dir.file(QStringLiteral("streamed.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(qpdfCheck(file).exitCode, 0);
    EXPECT_EQ(pdfPageCount(file), 3);
    // "Página 2" read back from page 2 shows that the accented letter survives streaming and text
    // extraction.
    EXPECT_TRUE(pdfPageText(file, 2).contains(QStringLiteral("Página 2")));
}
