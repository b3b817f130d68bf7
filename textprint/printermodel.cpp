/*
 * Builds the byte sequences a print job sends for each printer model, and converts text for
 * output. selectModel fills an EscapeTable from ModelSettings: fixed sequences for Epson, Rima and
 * HP, none for the graphic model, and for the custom model the TCustom code lists read through
 * parseCodes. It then derives the default pitch, font, style bytes and width factors. TCustom
 * keeps its code lists as text and takes a new one only when parseCodes reads it. convertText
 * chooses between removeAccents (ASCII), the OEM page and the ANSI page by model, then blanks
 * control bytes.
 */
#include "printermodel.h"

#include "codepage.h"
#include "dialogs.h"

#include <QGuiApplication>
#include <functional>

namespace {
// One default list per Code value, in the enum's order: fourteen entries for Code::Count, each a
// valid parseCodes list.
const char* const kCustomDefaults[] = {
    "27 48", "27 50", "12", "27 67 66", "27 69", "27 52", "27 45 49", "27 14", "18 27 80",
    "18 27 77", "27 80 27 15", "27 77 27 15", "27 80 18 20 27 53 27 70 27 45 48", "27 64",
};
} // namespace

TCustom::TCustom() : NomeImpressora(QStringLiteral("Modelo Personalizado - (Epson)"))
{
    // Relies on kCustomDefaults having exactly Code::Count entries; a shorter array would be read
    // past its end.
    for (int i = 0; i < int(Code::Count); ++i)
        codes_[i] = QString::fromLatin1(kCustomDefaults[i]);
}

bool TCustom::setCode(Code c, const QString& v)
{
    // An empty string passes, since parseCodes gives no bytes for it; "27  69" (two blanks),
    // "1234" or "256" fail, and the stored value stays as it was.
    if (!textprint::parseCodes(v)) {
        dlg::messageBox(QStringLiteral("TEXTPRINT: Código de impressora inválido: \"%1\"\n"
                                       "Use números de 0 a 255 separados por um espaço.")
                            .arg(v),
                        QGuiApplication::applicationDisplayName(), dlg::MB_OK | dlg::MB_ICONSTOP);
        return false;
    }
    // Only reached after validation, so every stored code reads back through parseCodes.
    codes_[int(c)] = v;
    return true;
}

namespace textprint {

int pitchOf(TSize s)
{
    switch (s) {
    case TSize::S05cpp: return 5;
    case TSize::S10cpp: return 10;
    case TSize::S12cpp: return 12;
    case TSize::S17cpp: return 17;
    case TSize::S20cpp: return 20;
    }
    // Reached only for a value outside the five enumerators, which then prints at 10 cpi.
    return 10;
}

std::optional<QByteArray> parseCodes(const QString& text)
{
    QByteArray out;
    // Must come before split: splitting "" would yield one empty piece and be refused below.
    if (text.isEmpty())
        return out;
    const QStringList pieces = text.split(QLatin1Char(' '));
    for (const QString& p : pieces) {
        // An empty piece comes from a leading, trailing or doubled blank, so "27 69 " is refused;
        // the three-digit limit keeps v small before the range check.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        int v = 0;
        for (QChar ch : p) {
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return std::nullopt;
            // Leading zeros are accepted: "007" gives byte 7.
            v = v * 10 + (ch.unicode() - '0');
        }
        if (v > 255)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

TFonte defaultFontSet(TSize tamanho, TStyle estilo)
{
    TFonte f;
    switch (tamanho) {
    // Exactly one size flag is set, then one flag for each style bit present.
    case TSize::S05cpp: f |= Fonte::Expandido; break;
    case TSize::S10cpp: f |= Fonte::Normal; break;
    case TSize::S12cpp: f |= Fonte::Comp12; break;
    case TSize::S17cpp: f |= Fonte::Comp17; break;
    case TSize::S20cpp: f |= Fonte::Comp20; break;
    }
    if (estilo & TEstilo::Snegrito)
        f |= Fonte::Negrito;
    if (estilo & TEstilo::Sitalico)
        f |= Fonte::Italico;
    if (estilo & TEstilo::Ssublinhado)
        f |= Fonte::Sublinhado;
    return f;
}

namespace {
// Each value is cut to its low eight bits by the char conversion.
QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}
// Prefixes byte 0x1B to the ASCII text; the HP sequences below are all built this way.
QByteArray esc(const char* ascii) { return QByteArray("\x1b") + ascii; }
QByteArray custom(const TCustom* c, const QString& (TCustom::*get)() const)
{
    // Both a missing TCustom and a code that fails to parse give an empty sequence, so that
    // command sends nothing.
    return c ? parseCodes((c->*get)()).value_or(QByteArray()) : QByteArray();
}
} // namespace

EscapeTable selectModel(const ModelSettings& s)
{
    EscapeTable t;
    // Any TLinha other than Seis selects the eight-lines sequences.
    const bool seis = s.lpp == TLinha::Seis;
    switch (s.modelo) {
    case TModelo::Epson:
    case TModelo::Rima:
        t.lpp = seis ? bytes({27, 50}) : bytes({27, 48});
        t.formFeed = bytes({12});
        // Only the low byte of the line count is kept: 300 lines would send 44.
        t.pageLength = bytes({27, 67, s.linhas & 0xFF});
        t.bold = bytes({27, 69});
        t.italic = bytes({27, 52});
        t.underline = bytes({27, 45, 49});
        t.expanded = bytes({27, 14});
        // Epson and Rima share every sequence but the pitch and reset ones.
        if (s.modelo == TModelo::Epson) {
            t.cpi10 = bytes({18, 27, 80});
            t.cpi12 = bytes({18, 27, 77});
            t.cpi17 = bytes({27, 80, 27, 15});
            t.cpi20 = bytes({27, 77, 27, 15});
            t.reset = bytes({27, 80, 18, 20, 27, 53, 27, 70, 27, 45, 48});
        } else {
            t.cpi10 = bytes({30, 48});
            t.cpi12 = bytes({30, 50});
            t.cpi17 = bytes({30, 52});
            t.cpi20 = bytes({30, 53});
            t.reset = bytes({30, 48, 27, 53, 27, 70, 27, 45, 48});
        }
        t.init = bytes({27, 64});
        break;
    case TModelo::HP:
        t.lpp = seis ? esc("&l6D") : esc("&l8D");
        t.formFeed = esc("&l0H");
        // HP takes the line count as decimal text: 66 lines gives "&l66P" after the 0x1B byte.
        t.pageLength = esc("&l") + QByteArray::number(s.linhas) + "P";
        t.bold = esc("(s3B");
        t.italic = esc("(s1S");
        t.underline = esc("&d0D");
        // HP's expanded sequence depends on the job's pitch; at 5 cpi it stays empty, so the 5 cpi
        // default style adds nothing for HP.
        switch (s.tamanho) {
        case TSize::S05cpp: break; // no double width at 5 cpi
        case TSize::S10cpp: t.expanded = esc("(s5H"); break;
        case TSize::S12cpp: t.expanded = esc("(s6H"); break;
        case TSize::S17cpp: t.expanded = esc("(s8.33H"); break;
        case TSize::S20cpp: t.expanded = esc("(s10H"); break;
        }
        t.cpi10 = esc("(s10H");
        t.cpi12 = esc("(s12H");
        t.cpi17 = esc("(s16.67H");
        t.cpi20 = esc("(s20H");
        t.reset = esc("(s0B") + esc("(s0S") + esc("&d@") + esc("(s10H") + esc("(12U") + esc("&l0L");
        t.init = esc("E");
        break;
    // The graphic model keeps every sequence empty; the derived values below are still filled in.
    case TModelo::Grafico:
        break;
    case TModelo::Personalizado: {
        const TCustom* c = s.custom;
        // The six- or eight-lines code is chosen when the table is built, like the built-in
        // models'.
        t.lpp = custom(c, seis ? &TCustom::AvancaSextos : &TCustom::AvancaOitavos);
        t.formFeed = custom(c, &TCustom::SaltoPagina);
        t.pageLength = custom(c, &TCustom::TamanhoPagina);
        t.bold = custom(c, &TCustom::Negrito);
        t.italic = custom(c, &TCustom::Italico);
        t.underline = custom(c, &TCustom::Sublinhado);
        t.expanded = custom(c, &TCustom::Expandido);
        t.cpi10 = custom(c, &TCustom::Normal10);
        t.cpi12 = custom(c, &TCustom::Comprimir12);
        t.cpi17 = custom(c, &TCustom::Comprimir17);
        t.cpi20 = custom(c, &TCustom::Comprimir20);
        t.reset = custom(c, &TCustom::Reset);
        t.init = custom(c, &TCustom::Inicializar);
        break;
    }
    }

    // Everything from here on runs for every model, on the sequences chosen above.
    t.defaultPitch = pitchOf(s.tamanho);
    t.defaultFont = defaultFontSet(s.tamanho, s.estilo);
    t.defaultCode = fontCode(t.defaultFont);
    // Style bytes are appended in a fixed order: italic, bold, underline, then the pitch or
    // expanded sequence.
    if (s.estilo & TEstilo::Sitalico)
        t.defaultStyle += t.italic;
    if (s.estilo & TEstilo::Snegrito)
        t.defaultStyle += t.bold;
    if (s.estilo & TEstilo::Ssublinhado)
        t.defaultStyle += t.underline;
    switch (s.tamanho) {
    case TSize::S05cpp: t.defaultStyle += t.expanded; break;
    case TSize::S10cpp: t.defaultStyle += t.cpi10; break;
    case TSize::S12cpp: t.defaultStyle += t.cpi12; break;
    case TSize::S17cpp: t.defaultStyle += t.cpi17; break;
    case TSize::S20cpp: t.defaultStyle += t.cpi20; break;
    }

    // Apart from the first entry (always 2.0), each factor is the default pitch over the column's
    // pitch, with 17 cpi counted as 17.1: at 12 cpi, 12/10 = 1.2 and 12/17.1 ≈ 0.701754. A default
    // pitch of 5 takes the 10 cpi row.
    switch (t.defaultPitch) {
    case 12: t.factors = {2.0, 1.2, 1.0, 0.701754, 0.6}; break;
    case 17: t.factors = {2.0, 1.71, 1.425, 1.0, 0.855}; break;
    case 20: t.factors = {2.0, 2.0, 1.666666, 1.16959, 1.0}; break;
    default: t.factors = {2.0, 1.0, 0.833333, 0.584795, 0.5}; break;
    }
    return t;
}

namespace {
// The plain form of a typographic sign; empty when it has none.
QString plainSign(char16_t u)
{
    switch (u) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x00B4: case 0x0060:
        return QStringLiteral("'");
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x00AB: case 0x00BB:
        return QStringLiteral("\"");
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: case 0x00AD:
        return QStringLiteral("-");
    case 0x2026:
        return QStringLiteral("...");
    case 0x20AC:
        return QStringLiteral("EUR");
    case 0x00B0:
        return QStringLiteral("o");
    case 0x00B7: case 0x2022:
        return QStringLiteral(".");
    default:
        return {};
    }
}
} // namespace

// Output contains only ASCII: kept characters are below 0x80, and every replacement is an ASCII
// letter, sign, blank or '?'.
QString removeAccents(const QString& original)
{
    // The letters of the classic table first (the ordinals as letters, the
    // fractions and the section sign as blanks).
    static const struct {
        const char16_t* from;
        char16_t to;
    } groups[] = {
        {u"áàãâäª", u'a'}, {u"éèêë", u'e'}, {u"íìîï", u'i'}, {u"óòõôöº", u'o'}, {u"úùûü", u'u'},
        {u"ÁÀÃÂÄ", u'A'},  {u"ÉÈÊË", u'E'}, {u"ÍÌÎÏ", u'I'}, {u"ÓÒÕÔÖ", u'O'},  {u"ÚÙÛÜ", u'U'},
        {u"ç", u'c'},      {u"Ç", u'C'},    {u"ñ", u'n'},    {u"Ñ", u'N'},      {u"¼½¾§", u' '},
    };
    // Returns 0 when the character is in no group; 0 never appears as a target, so it marks "not
    // found".
    auto inGroups = [](char16_t u) -> char16_t {
        for (const auto& g : groups) {
            for (const char16_t* p = g.from; *p; ++p) {
                if (*p == u)
                    return g.to;
            }
        }
        return 0;
    };
    // The nearest plain character of any other: the letter without its
    // accent, a sign's plain form, a blank for a blank; else '?'.
    std::function<QString(char16_t)> nearest = [&](char16_t u) -> QString {
        // The fixed groups are checked before decomposition, so ª gives 'a' and ¼ a blank instead
        // of their compatibility forms.
        if (const char16_t g = inGroups(u))
            return QString(QChar(g));
        if (const QString sign = plainSign(u); !sign.isEmpty())
            return sign;
        const QChar c(u);
        // Compatibility forms give several letters: the ligature U+FB01 decomposes to "fi" and
        // prints as "fi"; canonical forms lose their combining accent.
        if (c.decompositionTag() == QChar::Canonical || c.decompositionTag() == QChar::Compat) {
            const QString d = c.decomposition();
            // A decomposition that begins with the character itself is skipped.
            if (!d.isEmpty() && d[0].unicode() != u) {
                QString out;
                for (const QChar part : d) {
                    if (part.unicode() < 0x80)
                        out += part;
                    else if (part.category() != QChar::Mark_NonSpacing)
                        out += nearest(part.unicode());
                }
                if (!out.isEmpty())
                    return out;
            }
        }
        // Controls and any space, line or paragraph separator become one blank; anything left
        // becomes '?'.
        if (codepage::isControl(u) || c.category() == QChar::Separator_Space
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral(" ");
        return QStringLiteral("?");
    };
    // Composing first lets a letter followed by a combining accent reach the table as one
    // character, e.g. 'e' plus U+0301 becomes 'é' and then 'e'.
    const QString text = original.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out += ch;
        } else if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Both halves are consumed, so a character outside the basic plane prints as a single
            // '?', not two.
            out += QLatin1Char('?'); // one character outside the basic plane
            ++i;
        } else if (ch.category() == QChar::Mark_NonSpacing || (ch.category() == QChar::Other_Format && u != 0x00AD)) {
            // an accent on no letter, an invisible mark: nothing to print
        } else {
            // The soft hyphen is excluded from the format characters dropped above, so it gets
            // here and plainSign turns it into '-'.
            out += nearest(u);
        }
    }
    return out;
}

QByteArray convertText(const QString& original, TAcento acento, TModelo modelo)
{
    // Also a text read from a saved print goes out one byte per cell.
    const QString text = codepage::cells(original);
    QByteArray out;
    // removeAccents gives only ASCII, so toLatin1 loses nothing here.
    if (acento == TAcento::SemAcento || modelo == TModelo::Rima)
        out = removeAccents(text).toLatin1(); // plain ASCII: every code page prints it as meant
    else if (modelo != TModelo::Grafico)
        out = codepage::toOem(text);
    else
        out = codepage::toAnsi(text);
    // A control character inside a text would move the head or change the
    // printer's state: print it as a blank.
    for (char& c : out) {
        // Bytes from 0x80 up, the code page's own letters, are left as they are.
        if (uchar(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return out;
}

QByteArray convertBoxLetters(const QByteArray& letters)
{
    // Built once on first call; every byte starts mapped to itself.
    static const std::array<uchar, 256> map = [] {
        std::array<uchar, 256> m {};
        for (int i = 0; i < 256; ++i)
            m[i] = uchar(i);
        const char* from = "=IABCDTV[]#-iabcdtv<>+";
        const uchar to[] = {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8, 0xCB, 0xCA, 0xCC, 0xB9, 0xCE,
                            0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5};
        // Each character of `from` maps to the byte at the same index in `to`: '=' to 0xCD, '+' to
        // 0xC5; the two lists hold 22 entries each.
        for (int i = 0; from[i]; ++i)
            m[uchar(from[i])] = to[i];
        return m;
    }();
    QByteArray out = letters;
    for (char& c : out)
        c = char(map[uchar(c)]);
    return out;
}

std::optional<TModelo> modelForPrinterName(const QString& printerName)
{
    // Matching is by substring of the upper-cased name, with no word boundaries.
    const QString up = printerName.toUpper();
    static const struct {
        const char16_t* names[7];
        TModelo modelo;
    } table[] = {
        {{u"EPSON", u"GRAFIX", u"GENERIC", u"GENÉRICO", u"GENéRICO", u"GENERICO", nullptr}, TModelo::Epson},
        {{u"RIMA", u"EMILIA", nullptr}, TModelo::Rima},
        {{u"HP", u"DESKJET", nullptr}, TModelo::HP},
        {{u"GRAFICO", u"GRÁFICO", nullptr}, TModelo::Grafico},
        {{u"PERSONAL", u"ESPECIAL", nullptr}, TModelo::Personalizado},
    };
    // Rows are tried in table order and the first hit wins, so a name containing both EPSON and HP
    // gives Epson.
    for (const auto& row : table) {
        for (int i = 0; row.names[i]; ++i) {
            if (up.contains(QString::fromUtf16(row.names[i])))
                return row.modelo;
        }
    }
    return std::nullopt;
}

} // namespace textprint
