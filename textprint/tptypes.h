#pragma once
// Value types of the text print job: printer models, pitches, styles and the
// one-byte font set of every placement.

#include <QColor>
#include <QFlags>
#include <QString>

enum class TModelo { Epson, Rima, HP, Grafico, Personalizado };
enum class TAcento { Transliterate, SemAcento };
enum class TLinha { Seis, Oito };
enum class TSize { S05cpp, S10cpp, S12cpp, S17cpp, S20cpp };
enum class TStatBut { Ativo, Inativo, Invisivel };
enum class TAutor { Padrao };

enum class TEstilo : quint8 { Snegrito = 0x01, Sitalico = 0x02, Ssublinhado = 0x04 };
Q_DECLARE_FLAGS(TStyle, TEstilo)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStyle)

// Elements of a font set, bit 0 first.  The empty set means "the job's
// default font set".
enum class Fonte : quint8 {
    Negrito = 0x01,
    Italico = 0x02,
    Sublinhado = 0x04,
    Expandido = 0x08,
    Normal = 0x10,
    Comp12 = 0x20,
    Comp17 = 0x40,
    Comp20 = 0x80,
};
Q_DECLARE_FLAGS(TFonte, Fonte)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFonte)

namespace textprint {

// Font code stored in a record: the set's byte with its two lowest bits
// swapped (italic 1, bold 2, underline 4, expanded 8, 10 cpi 16, 12 cpi 32,
// 17 cpi 64, 20 cpi 128).
inline int fontCode(TFonte f)
{
    const int b = int(f.toInt());
    return (b & ~3) | ((b & 1) << 1) | ((b & 2) >> 1);
}
inline TFonte fontFromCode(int code)
{
    const int b = (code & ~3) | ((code & 1) << 1) | ((code & 2) >> 1);
    return TFonte::fromInt(b & 0xFF);
}

int pitchOf(TSize s); // 5, 10, 12, 17, 20

// Colours of the classic three-dimensional face and of a window.
inline QColor clBtnFace() { return QColor(0xF0, 0xF0, 0xF0); }
inline QColor clBlack() { return QColor(Qt::black); }
inline QColor clWhite() { return QColor(Qt::white); }

} // namespace textprint
