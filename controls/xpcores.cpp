/*
 * Converts between packed colour values and QColor, and supplies two rounded integer divisions.
 */
#include "xpcores.h"

#include <QApplication>
#include <QPalette>

QColor CorTColor(TColor cor)
{
    // Only the high byte is tested. The low byte picks the palette role: clMenuText (7) gives the
    // menu palette's window text, and an unknown index gives the window colour.
    if ((cor & 0xFF000000u) == clSystemColor) {
        const QPalette pal = QApplication::palette();
        switch (cor & 0xFF) {
        case 4: return QApplication::palette("QMenu").color(QPalette::Window);
        case 5: return pal.color(QPalette::Base);
        case 7: return QApplication::palette("QMenu").color(QPalette::WindowText);
        case 8: return pal.color(QPalette::Text);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);
        case 16: return pal.color(QPalette::Dark);
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 20: return pal.color(QPalette::Light);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(cor & 0xFF), int((cor >> 8) & 0xFF), int((cor >> 16) & 0xFF));
}

TColor TColorDeCor(const QColor& cor)
{
    return TColor(cor.red()) | (TColor(cor.green()) << 8) | (TColor(cor.blue()) << 16);
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits. A negative divisor moves its sign to the numerator.
    qint64 n = qint64(a) * b;
    qint64 d = c;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // MulDiv(1, 3, 2) = (3 + 1) / 2 = 2 and MulDiv(-1, 3, 2) = -2.
    const qint64 q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return int(q);
}

int DivideArredondando(qint64 n, qint64 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    qint64 q = n / d;
    qint64 r = n % d; // same sign as n
    // -5 / 2 gives q -2 and r -1, and the tie keeps the even -2. -7 / 2 gives q -3, which is odd
    // and moves to -4.
    if (r < 0) {
        r = -r;
        // q was truncated towards zero; the exact value lies below it
        if (2 * r > d || (2 * r == d && (q % 2 != 0)))
            --q;
    } else if (2 * r > d || (2 * r == d && (q % 2 != 0))) {
        ++q;
    }
    return int(q);
}
