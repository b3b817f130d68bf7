#pragma once
// Printer models: the escape table a job speaks through, the custom model's
// codes, and the conversions made at output (accents, code page, box
// letters, code lists).

#include "tptypes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// Escape strings of the custom model; every one but the name is a list of
// decimal byte values separated by single blanks ("27 69").  A value that is
// not such a list is refused (message box, old value kept).
class TCustom {
public:
    TCustom();

    QString NomeImpressora;

#define TP_CUSTOM_CODE(name)                                      \
    const QString& name() const { return codes_[int(Code::name)]; } \
    bool set##name(const QString& v) { return setCode(Code::name, v); }
    TP_CUSTOM_CODE(AvancaOitavos)
    TP_CUSTOM_CODE(AvancaSextos)
    TP_CUSTOM_CODE(SaltoPagina)
    TP_CUSTOM_CODE(TamanhoPagina)
    TP_CUSTOM_CODE(Negrito)
    TP_CUSTOM_CODE(Italico)
    TP_CUSTOM_CODE(Sublinhado)
    TP_CUSTOM_CODE(Expandido)
    TP_CUSTOM_CODE(Normal10)
    TP_CUSTOM_CODE(Comprimir12)
    TP_CUSTOM_CODE(Comprimir17)
    TP_CUSTOM_CODE(Comprimir20)
    TP_CUSTOM_CODE(Reset)
    TP_CUSTOM_CODE(Inicializar)
#undef TP_CUSTOM_CODE

    void AssignTo(TCustom& dest) const { dest = *this; }

private:
    enum class Code {
        AvancaOitavos, AvancaSextos, SaltoPagina, TamanhoPagina, Negrito, Italico, Sublinhado,
        Expandido, Normal10, Comprimir12, Comprimir17, Comprimir20, Reset, Inicializar, Count
    };
    bool setCode(Code c, const QString& v);
    std::array<QString, int(Code::Count)> codes_;
};

namespace textprint {

// The control sequences of a job and the values derived with them.
struct EscapeTable {
    QByteArray lpp, formFeed, pageLength;
    QByteArray bold, italic, underline, expanded;
    QByteArray cpi10, cpi12, cpi17, cpi20;
    QByteArray reset, init;

    int defaultPitch = 10;
    TFonte defaultFont;
    int defaultCode = 0;
    QByteArray defaultStyle;
    // Width factors of expanded, 10, 12, 17 and 20 cpi at the default pitch.
    std::array<double, 5> factors {2.0, 1.0, 0.833333, 0.584795, 0.5};
};

struct ModelSettings {
    TModelo modelo = TModelo::Epson;
    int linhas = 66;
    TLinha lpp = TLinha::Seis;
    TSize tamanho = TSize::S10cpp;
    TStyle estilo;
    const TCustom* custom = nullptr;
};

EscapeTable selectModel(const ModelSettings& s);

// The default font set of a pitch and a style.
TFonte defaultFontSet(TSize tamanho, TStyle estilo);

// "27 69" -> bytes 27, 69.  Empty text gives no bytes; anything but numbers
// 0-255 separated by single blanks gives nullopt.
std::optional<QByteArray> parseCodes(const QString& text);

// Accent handling of a text at output, giving the bytes to send: without
// accents (SemAcento, or the Rima model, which has no accented letters)
// plain ASCII (removeAccents), which every printer's code page prints as
// meant; in the OEM page for the other text models, one byte per character
// (the nearest the page has); unchanged (Windows page) for the graphic
// model.  Control characters become blanks.
QByteArray convertText(const QString& text, TAcento acento, TModelo modelo);
// The text in plain ASCII: letters without their accents, typographic
// quotes and dashes as ' " -, "…" as "...", "€" as "EUR", ordinals as
// letters, fractions and the section sign as blanks, anything else '?'.
QString removeAccents(const QString& text);

// Box letters to code page 437 line-drawing bytes; other bytes stay.
QByteArray convertBoxLetters(const QByteArray& letters);

// The model a printer's name asks for, when it names one.
std::optional<TModelo> modelForPrinterName(const QString& printerName);

} // namespace textprint
