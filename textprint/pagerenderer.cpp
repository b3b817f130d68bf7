#include "pagerenderer.h"

#include "codepage.h"

#include <QFont>
#include <QPainter>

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

void drawBoxLetter(QPainter& p, const Arms& a, qreal x, qreal y)
{
    const qreal cx = x + 4, cy = y + 8;
    if (!a.dbl) {
        if (a.up) p.drawLine(QLineF(cx, cy, cx, y));
        if (a.down) p.drawLine(QLineF(cx, cy, cx, y + kCellH));
        if (a.left) p.drawLine(QLineF(cx, cy, x, cy));
        if (a.right) p.drawLine(QLineF(cx, cy, x + kCellW, cy));
        return;
    }
    // Double lines: verticals 3 and 6 units in, horizontals 2 units either
    // side of the middle.  Each arm is two strokes; where a stroke stops is
    // decided by the arms beside it, so corners close, junctions open and
    // straight runs go through.
    const qreal v0 = x + 3, v1 = x + 6, h0 = cy - 2, h1 = cy + 2, mx = x + 4.5;
    if (a.right) {
        p.drawLine(QLineF(a.up ? v1 : (a.left ? mx : v0), h0, x + kCellW, h0));
        p.drawLine(QLineF(a.down ? v1 : (a.left ? mx : v0), h1, x + kCellW, h1));
    }
    if (a.left) {
        p.drawLine(QLineF(x, h0, a.up ? v0 : (a.right ? mx : v1), h0));
        p.drawLine(QLineF(x, h1, a.down ? v0 : (a.right ? mx : v1), h1));
    }
    if (a.up) {
        p.drawLine(QLineF(v0, y, v0, a.left ? h0 : (a.down ? cy : h1)));
        p.drawLine(QLineF(v1, y, v1, a.right ? h0 : (a.down ? cy : h1)));
    }
    if (a.down) {
        p.drawLine(QLineF(v0, a.left ? h1 : (a.up ? cy : h0), v0, y + kCellH));
        p.drawLine(QLineF(v1, a.right ? h1 : (a.up ? cy : h0), v1, y + kCellH));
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

} // namespace

QSize pageImageSize(int colunas, int linhas, bool remalina)
{
    if (remalina)
        return QSize(colunas * kCellW + 70, linhas * kCellH);
    return QSize(colunas * kCellW + 30, linhas * kCellH + 30);
}

int renderPage(QPainter& p, const RecordBuffer& buffer, int page, const PageLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int textW = look.colunas * kCellW;
    const int textH = look.linhas * kCellH;
    QPointF origin(0, 0);
    const QColor letra = look.printer ? QColor(Qt::black) : look.letra;

    if (!look.printer) {
        if (!look.remalina) {
            // Sheet with a 30-unit margin and a shadow 12 units off.
            const QRectF sheet(0, 0, textW + 18, textH + 18);
            p.fillRect(sheet.translated(12, 12), QColor(0x80, 0x80, 0x80));
            p.fillRect(sheet, look.papel);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawRect(sheet.adjusted(0, 0, -1, -1));
            origin = QPointF(9, 9);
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
            origin = QPointF(35, 0);
        }
        if (look.zebrada) {
            for (int l = 1; l <= look.linhas - 1; l += 2)
                p.fillRect(QRectF(origin.x(), origin.y() + (l - 1) * kCellH, textW, kCellH), zebraColor());
        }
    }

    p.translate(origin);
    QPen pen(letra);
    pen.setWidthF(1.0);
    p.setPen(pen);
    const QFont base = baseFont();

    // A page shows its columns by its lines and no more: a record starting
    // off the page is left out, a text is cut at the page's right edge, and
    // a cell takes at most kMaxLettersPerCell letters (two at 17 or 20 cpi and
    // one written over them), whatever the records pile on it.  So the work
    // of one page is bounded by its size, not by its records.
    const auto [first, end] = buffer.pageRange(page);
    const int colunas = qMax(0, look.colunas), linhas = qMax(0, look.linhas);
    QByteArray usos(qsizetype(colunas) * linhas, '\0');
    int desenhados = 0;
    auto reserva = [&](int linha, qreal x) {
        const int coluna = int(x / kCellW);
        if (coluna < 0 || coluna >= colunas)
            return false;
        char& n = usos[qsizetype(linha) * colunas + coluna];
        if (n >= kMaxLettersPerCell)
            return false;
        ++n;
        ++desenhados;
        return true;
    };
    Record r;
    for (int i = first; i < end; ++i) {
        if (!parseRecord(buffer.at(i), &r) || r.type == QLatin1Char('C'))
            continue;
        if (r.line < 1 || r.line > linhas || r.column < 1 || r.column > colunas)
            continue;
        // A text read from a saved print may hold characters that take two
        // units, or controls: drawn one cell per character, as printed.
        // Only the part that can reach the right edge is looked at.
        r.text = codepage::cells(r.text.left(qsizetype(colunas) * 8));
        const qreal x = (r.column - 1) * kCellW;
        const qreal y = (r.line - 1) * kCellH;
        if (r.type == QLatin1Char('B')) {
            Arms a;
            for (int k = 0; k < r.text.size() && x + k * kCellW < textW; ++k) {
                if (!reserva(r.line - 1, x + k * kCellW))
                    continue;
                if (boxArms(r.text.at(k), &a))
                    drawBoxLetter(p, a, x + k * kCellW, y);
                else
                    p.drawText(QRectF(x + k * kCellW, y, kCellW, kCellH), Qt::AlignCenter, QString(r.text.at(k)));
            }
            continue;
        }
        const int code = r.font == 0 ? look.defaultCode : r.font;
        const qreal sx = qreal(look.defaultPitch) / pitchOfCode(code, look);
        // The font and the record's place are set on its first letter
        // drawn: a record drawing nothing leaves nothing in a recording.
        bool posto = false;
        for (int k = 0; k < r.text.size() && x + k * kCellW * sx < textW; ++k) {
            const QChar ch = r.text.at(k);
            if (ch.isSpace() && !(code & 4))
                continue;
            if (!reserva(r.line - 1, x + k * kCellW * sx))
                continue;
            if (!posto) {
                QFont f = base;
                f.setItalic(code & 1);
                f.setBold(code & 2);
                f.setUnderline(code & 4);
                p.setFont(f);
                p.save();
                p.translate(x, y);
                p.scale(sx, 1.0);
                posto = true;
            }
            p.drawText(QRectF(k * kCellW, 0, kCellW, kCellH), Qt::AlignHCenter | Qt::AlignVCenter,
                       ch.unicode() < 0x20 ? QStringLiteral(" ") : QString(ch));
        }
        if (posto)
            p.restore();
    }
    p.restore();
    return desenhados;
}

} // namespace textprint
