#pragma once
// A sample page that exercises every branch of the page composer, and the
// bytes each printer model is sent for it, written out by hand.

#include "textprint.h"
#include "textprinttest.h"

namespace sample {

// One page exercising every branch of the composer:
//   line 1: default text, a 17 cpi text (backspaced), a bold accented text
//   lines 2-4: a single-line box with a text inside
//   line 5: a long text followed by one placed inside it (backspaces)
inline void placeSample(TTextPrint& t)
{
    t.ImpF(1, 1, "AB");
    t.ImpF(1, 5, "xy", Fonte::Comp17);
    t.ImpF(1, 10, QStringLiteral("Ç"), Fonte::Negrito);
    t.Box(2, 1, 4, 3, false);
    t.ImpF(3, 2, "Z");
    t.ImpF(5, 1, "ABCDEFGH");
    t.ImpF(5, 5, "X");
}

struct ModelBytes {
    QByteArray lpp, pageLength, reset, style, cpi17, bold, ff, init, cedilla;
};

// The page as sent, from the model's sequences written out by hand.
inline QByteArray samplePage(const ModelBytes& m, const QByteArray& eol)
{
    const QByteArray after = m.reset + m.style;
    QByteArray p;
    p += "AB";
    p += "  " + m.cpi17 + "xy\b\b" + after;
    p += "     " + m.bold + m.cedilla + after;
    p += eol + B({0xDA, 0xC4, 0xBF}) + after;
    p += eol + B({0xB3}) + after + "Z" + B({0xB3}) + after;
    p += eol + B({0xC0, 0xC4, 0xD9}) + after;
    p += eol + "ABCDEFGH" + "\b\b\b\bX";
    p += m.ff;
    return p;
}

inline QByteArray sampleJob(const ModelBytes& m, const QByteArray& eol)
{
    return m.lpp + m.pageLength + m.reset + m.style + samplePage(m, eol) + m.init;
}

inline QByteArray esc(const char* s) { return QByteArray("\x1b") + s; }

inline const ModelBytes kEpson {B({27, 50}), B({27, 67, 66}), B({27, 80, 18, 20, 27, 53, 27, 70, 27, 45, 48}),
                         B({18, 27, 80}), B({27, 80, 27, 15}), B({27, 69}), B({12}), B({27, 64}), B({0x80})};
inline const ModelBytes kRima {B({27, 50}), B({27, 67, 66}), B({30, 48, 27, 53, 27, 70, 27, 45, 48}), B({30, 48}),
                        B({30, 52}), B({27, 69}), B({12}), B({27, 64}), "C"};
inline const ModelBytes kHp {esc("&l6D"), esc("&l66P"), esc("(s0B") + esc("(s0S") + esc("&d@") + esc("(s10H") + esc("(12U") + esc("&l0L"),
                      esc("(s10H"), esc("(s16.67H"), esc("(s3B"), esc("&l0H"), esc("E"), B({0x80})};
// The custom model with a few codes of its own.
inline const ModelBytes kCustom {B({1, 6}), B({27, 67, 66}), B({9, 9}), B({18, 27, 80}), B({27, 80, 27, 15}),
                          B({200, 201}), B({12, 12}), B({27, 64}), B({0x80})};

} // namespace sample
