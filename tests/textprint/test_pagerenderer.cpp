// The page drawing: letters drawn as runs land where drawing them one by
// one, each centred in its cell, puts them; the drawing of a full page
// stays small; painting a part of the page draws that part as the whole
// page does.

#include "pagerenderer.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using textprint::PageDrawing;
using textprint::PageLook;
using textprint::RecordBuffer;

// The page's texts drawn the plain way: every letter its own text, centred
// in its cell (8 by 16 units; a pitch other than 10 cpi stretches the cell),
// spaces left blank unless underlined.  Text records only, each cell
// written by at most three letters.
void drawLetterByLetter(QPainter& p, const RecordBuffer& buffer, const PageLook& look)
{
    QFont base(QStringLiteral("Courier New"));
    base.setStyleHint(QFont::TypeWriter);
    base.setFixedPitch(true);
    base.setPixelSize(13);
    p.save();
    p.fillRect(QRectF(12, 12, look.colunas * 8 + 18, look.linhas * 16 + 18), QColor(0x80, 0x80, 0x80));
    p.fillRect(QRectF(0, 0, look.colunas * 8 + 18, look.linhas * 16 + 18), look.papel);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(0, 0, look.colunas * 8 + 17, look.linhas * 16 + 17));
    p.translate(9, 9);
    p.setPen(QPen(look.letra, 1.0));
    for (const QString& s : buffer.records()) {
        textprint::Record r;
        ASSERT_TRUE(textprint::parseRecord(s, &r));
        const int code = r.font;
        const double pitch = code & 64 ? 17 : code & 32 ? 12 : code & 8 ? 5 : 10;
        const double sx = 10 / pitch;
        QFont f = base;
        f.setItalic(code & 1);
        f.setBold(code & 2);
        f.setUnderline(code & 4);
        p.setFont(f);
        p.save();
        p.translate((r.column - 1) * 8, (r.line - 1) * 16);
        p.scale(sx, 1);
        for (int k = 0; k < r.text.size(); ++k) {
            const QChar ch = r.text.at(k);
            if (ch == QLatin1Char(' ') && !(code & 4))
                continue;
            p.drawText(QRectF(k * 8, 0, 8, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                       ch.unicode() < 0x20 ? QStringLiteral(" ") : QString(ch));
        }
        p.restore();
    }
    p.restore();
}

QImage paint(const QSize& size, double zoom, const std::function<void(QPainter&)>& draw)
{
    QImage img((QSizeF(size) * zoom).toSize(), QImage::Format_RGB32);
    img.fill(Qt::darkGray);
    QPainter p(&img);
    p.scale(zoom, zoom);
    draw(p);
    return img;
}

// Pixels whose grey differs by more than `tolerance`.
int differing(const QImage& a, const QImage& b, int tolerance)
{
    EXPECT_EQ(a.size(), b.size());
    int n = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            n += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > tolerance;
    return n;
}

int inked(const QImage& a)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) < 128;
    return n;
}

RecordBuffer sampleTexts()
{
    // Letters drawn, line by line: 21 (spaces left blank), 14 (underlined,
    // spaces too), 30, 5, 10 (underlined), 10 + 12.
    // Fonts: 16 plain 10 cpi, 23 italic bold underlined, 64 17 cpi, 24
    // expanded, 20 underlined; accents and a control letter; two records
    // crossing on line 6.
    RecordBuffer b;
    b.add(textprint::formatRecord(1, 1, 1, 16, QLatin1Char('T'), QStringLiteral("Ordem de Serviço 0001234")));
    b.add(textprint::formatRecord(1, 2, 3, 23, QLatin1Char('T'), QStringLiteral("a b  c Negrito")));
    b.add(textprint::formatRecord(1, 3, 1, 64, QLatin1Char('T'), QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRST")));
    b.add(textprint::formatRecord(1, 4, 2, 24, QLatin1Char('T'), QStringLiteral("LARGO")));
    b.add(textprint::formatRecord(1, 5, 1, 20, QLatin1Char('T'), QStringLiteral("ação é x") + QChar(1) + "y"));
    b.add(textprint::formatRecord(1, 6, 1, 16, QLatin1Char('T'), QStringLiteral("WWWWWWWWWW")));
    b.add(textprint::formatRecord(1, 6, 5, 17, QLatin1Char('T'), QStringLiteral("iiiiiiiiiiii")));
    return b;
}

} // namespace

TEST(PageDrawing, RunsOfLettersLandWhereLettersDrawnOneByOneDo)
{
    const RecordBuffer buffer = sampleTexts();
    PageLook look;
    look.colunas = 30;
    look.linhas = 6;
    look.letra = QColor(0x20, 0x20, 0x60);
    const QSize size = textprint::pageImageSize(look.colunas, look.linhas, false);
    for (double zoom : {1.0, 2.5, 0.5}) {
        SCOPED_TRACE(zoom);
        const QImage runs = paint(size, zoom, [&](QPainter& p) {
            EXPECT_EQ(textprint::renderPage(p, buffer, 1, look), 21 + 14 + 30 + 5 + 10 + 10 + 12);
        });
        const QImage letters = paint(size, zoom, [&](QPainter& p) { drawLetterByLetter(p, buffer, look); });
        ASSERT_GT(inked(letters), 300 * zoom * zoom);
        // The same pixels but at the edges of a few letters, where a glyph
        // placed at a fraction of a pixel may round the other way.
        EXPECT_LT(differing(runs, letters, 64), inked(letters) / 50);
    }
}

TEST(PageDrawing, APartOfThePageIsDrawnAsTheWholePageDrawsIt)
{
    // Painting a window of the page (as the preview's paints do) gives,
    // inside the window, the pixels of the whole page's painting.
    RecordBuffer buffer = sampleTexts();
    buffer.add(textprint::formatRecord(1, 2, 20, 0, QLatin1Char('B'), QStringLiteral("a-b=I#")));
    PageLook look;
    look.colunas = 30;
    look.linhas = 6;
    look.zebrada = true;
    const PageDrawing drawing(buffer, 1, look);
    const QSize size = textprint::pageImageSize(look.colunas, look.linhas, false);
    const QImage whole = paint(size, 2, [&](QPainter& p) { drawing.play(p); });
    const QRect window(70, 30, 180, 90); // pixels at 200 %
    const QImage part = paint(size, 2, [&](QPainter& p) {
        p.setClipRect(QRectF(window.topLeft() / 2.0, window.size() / 2.0));
        drawing.play(p, QRectF(window.topLeft() / 2.0, window.size() / 2.0));
    });
    EXPECT_EQ(differing(whole.copy(window), part.copy(window), 0), 0);
}

TEST(PageDrawing, AFullPageKeepsASmallDrawing)
{
    // 999 lines of 999 letters, each line written three times (three
    // letters a cell, the most a cell takes) and a fourth time (left out):
    // about two bytes a letter drawn, not the hundreds a recording of
    // painter commands takes.
    QStringList records;
    for (int line = 1; line <= 999; ++line)
        for (int k = 0; k < 4; ++k)
            records << textprint::formatRecord(1, line, 1, 16, QLatin1Char('T'),
                                               QString(999, QChar(u'A' + (line + k) % 26)));
    RecordBuffer buffer;
    buffer.assign(records);
    PageLook look;
    look.colunas = 999;
    look.linhas = 999;
    const PageDrawing drawing(buffer, 1, look);
    EXPECT_EQ(drawing.letters(), 3 * 999 * 999);
    EXPECT_LT(drawing.bytes(), 3 * 999 * 999 * 2 + 999 * 3 * 64 + 4096);
}
