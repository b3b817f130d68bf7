// Printer models: escape tables, custom codes, accents and box letters.

#include "codepage.h"
#include "printermodel.h"
#include "textprinttest.h"

using namespace textprint;

namespace {

// Builds an escape sequence from the ESC byte (27) followed by the given text, the form in which
// the HP sequences are written.
QByteArray esc(const char* s) { return QByteArray("\x1b") + s; }

TEST(PrinterModel, EpsonTable)
{
    ModelSettings s;
    // Of these settings, only the page length follows linhas: its last byte is the line count, 66
    // here and 88 below. Switching lpp to TLinha::Oito changes only the lpp sequence.
    s.linhas = 66;
    const EscapeTable t = selectModel(s);
    EXPECT_EQ(t.lpp, B({27, 50}));
    EXPECT_EQ(t.formFeed, B({12}));
    EXPECT_EQ(t.pageLength, B({27, 67, 66}));
    EXPECT_EQ(t.cpi17, B({27, 80, 27, 15}));
    EXPECT_EQ(t.reset, B({27, 80, 18, 20, 27, 53, 27, 70, 27, 45, 48}));
    EXPECT_EQ(t.init, B({27, 64}));
    EXPECT_EQ(t.defaultStyle, B({18, 27, 80}));
    EXPECT_EQ(t.defaultPitch, 10);
    EXPECT_EQ(t.defaultCode, 16);
    s.lpp = TLinha::Oito;
    s.linhas = 88;
    EXPECT_EQ(selectModel(s).lpp, B({27, 48}));
    EXPECT_EQ(selectModel(s).pageLength, B({27, 67, 88}));
}

TEST(PrinterModel, RimaTable)
{
    ModelSettings s;
    s.modelo = TModelo::Rima;
    s.tamanho = TSize::S17cpp;
    s.estilo = TEstilo::Sitalico | TEstilo::Snegrito;
    // Rima's reset begins with its own cpi10 sequence, and defaultPitch and the second width
    // factor follow the 17 cpi default chosen here.
    const EscapeTable t = selectModel(s);
    EXPECT_EQ(t.cpi10, B({30, 48}));
    EXPECT_EQ(t.cpi20, B({30, 53}));
    EXPECT_EQ(t.reset, B({30, 48, 27, 53, 27, 70, 27, 45, 48}));
    // italic, then bold, then the pitch
    EXPECT_EQ(t.defaultStyle, B({27, 52, 27, 69, 30, 52}));
    EXPECT_EQ(t.defaultPitch, 17);
    EXPECT_DOUBLE_EQ(t.factors[1], 1.71);
}

TEST(PrinterModel, HpTable)
{
    ModelSettings s;
    s.modelo = TModelo::HP;
    s.tamanho = TSize::S12cpp;
    s.estilo = TEstilo::Ssublinhado;
    // linhas is left as constructed, and the page length reads 66.
    const EscapeTable t = selectModel(s);
    EXPECT_EQ(t.lpp, esc("&l6D"));
    EXPECT_EQ(t.formFeed, esc("&l0H"));
    EXPECT_EQ(t.pageLength, esc("&l66P"));
    EXPECT_EQ(t.expanded, esc("(s6H"));
    EXPECT_EQ(t.cpi17, esc("(s16.67H"));
    EXPECT_EQ(t.reset, B({27, 40, 115, 48, 66, 27, 40, 115, 48, 83, 27, 38, 100, 64, 27, 40, 115, 49, 48, 72, 27, 40,
                          49, 50, 85, 27, 38, 108, 48, 76}));
    EXPECT_EQ(t.init, esc("E"));
    // The default style joins the underline sequence and the twelve-pitch sequence, in that order.
    EXPECT_EQ(t.defaultStyle, esc("&d0D") + esc("(s12H"));
    // At 5 cpi the model has no expanded sequence, and the default style drops its pitch part as
    // well.
    s.tamanho = TSize::S05cpp;
    EXPECT_TRUE(selectModel(s).expanded.isEmpty());
    EXPECT_EQ(selectModel(s).defaultStyle, esc("&d0D")); // no double width at 5 cpi
}

TEST(PrinterModel, GraphicTableIsEmpty)
{
    ModelSettings s;
    s.modelo = TModelo::Grafico;
    const EscapeTable t = selectModel(s);
    // The graphic model sends no control bytes, yet its default font code stays 16, so records
    // carry the same code on every model.
    EXPECT_TRUE(t.lpp.isEmpty() && t.formFeed.isEmpty() && t.reset.isEmpty() && t.init.isEmpty());
    EXPECT_EQ(t.defaultCode, 16);
}

TEST(PrinterModel, CustomTableAndCodes)
{
    TCustom c;
    EXPECT_EQ(c.NomeImpressora, "Modelo Personalizado - (Epson)");
    EXPECT_EQ(c.Reset(), "27 80 18 20 27 53 27 70 27 45 48");
    // parseCodes takes decimal bytes from 0 to 255 separated by single blanks, and an empty string
    // gives an empty array. The list below shows what makes it fail: doubled, leading or trailing
    // blanks, non-digits, values over 255, signs and commas.
    EXPECT_EQ(parseCodes("27 69"), B({27, 69}));
    EXPECT_EQ(parseCodes("12"), B({12}));
    EXPECT_EQ(parseCodes(""), QByteArray());
    for (const char* bad : {"27  69", "27 x", "256", " 27", "27 ", "-1", "1,2"})
        EXPECT_FALSE(parseCodes(bad)) << bad;

    ModelSettings s;
    s.modelo = TModelo::Personalizado;
    s.custom = &c;
    s.linhas = 40; // not used by the custom page length
    ASSERT_TRUE(c.setNegrito("1 2 3"));
    const EscapeTable t = selectModel(s);
    EXPECT_EQ(t.bold, B({1, 2, 3}));
    // The custom table keeps its own page length, unaffected by linhas 40, and keeps the default
    // lpp; only the bold sequence changed by setNegrito differs.
    EXPECT_EQ(t.pageLength, B({27, 67, 66}));
    EXPECT_EQ(t.lpp, B({27, 50}));
}

TEST(PrinterModel, InvalidCustomCodesAreRefused)
{
    // Scripted dialogs record their messages instead of waiting on a user, so the refusals can be
    // counted; scripting is switched back off at the end.
    dlg::setScripted(true);
    dlg::resetScript();
    TCustom c;
    EXPECT_FALSE(c.setItalico("27  52"));
    EXPECT_FALSE(c.setSaltoPagina("300"));
    // A refused setter keeps the previous value, and each refusal shows one message.
    EXPECT_EQ(c.Italico(), "27 52");
    EXPECT_EQ(c.SaltoPagina(), "12");
    EXPECT_EQ(dlg::shownMessages().size(), 2);
    // An empty list is accepted for the page feed, just as parseCodes accepts an empty string.
    EXPECT_TRUE(c.setSaltoPagina(""));
    dlg::setScripted(false);
}

TEST(PrinterModel, AccentsAndCodePages)
{
    const QString text = QStringLiteral("Ação é ç ª º ½§ Ñ");
    // Without accents, or on Rima whatever the setting: plain letters.
    const QByteArray plain = "Acao e c a o    N";
    EXPECT_EQ(convertText(text, TAcento::SemAcento, TModelo::Epson), plain);
    EXPECT_EQ(convertText(text, TAcento::Transliterate, TModelo::Rima), plain);
    // Text models: the OEM page (CP850).
    EXPECT_EQ(convertText(QStringLiteral("çãÇé"), TAcento::Transliterate, TModelo::Epson),
              B({0x87, 0xC6, 0x80, 0x82}));
    EXPECT_EQ(convertText(QStringLiteral("çã"), TAcento::Transliterate, TModelo::HP), B({0x87, 0xC6}));
    // The graphic model keeps the text (Windows page in files).
    EXPECT_EQ(convertText(QStringLiteral("çã"), TAcento::Transliterate, TModelo::Grafico), B({0xE7, 0xE3}));
    // Control characters print as blanks; characters the page lacks as the
    // nearest it has, one for one, or '?'.
    EXPECT_EQ(convertText(QStringLiteral("a\x1b" "b\x0c" "c€"), TAcento::Transliterate, TModelo::Epson), "a b c?");
    const struct {
        const char16_t* texto;
        const char* impresso;
    } casos[] = {
        {u"\u201cTELA\u201d", "\"TELA\""},                  // typographic double quotes
        {u"D\u2019AGUA \u2018X\u2019", "D'AGUA 'X'"},        // single quotes, apostrophe
        {u"10\u201320 \u2014 A\u2212B", "10-20 - A-B"},     // dashes, minus
        {u"FIM\u2026", "FIM."},                               // ellipsis: one column
        {u"R$\u202f10\u2009m", "R$ 10 m"},                    // narrow blanks
        {u"\u0103\u01ce\u1ebd\u0159", "aaer"},                // letters with accents the page lacks
        {u"\u263a", "?"},                                     // nothing near
    };
    // Here the ellipsis takes one column, a single period, while the no-accent row in the next
    // test spells it out as three periods.
    for (const auto& c : casos)
        EXPECT_EQ(convertText(QString::fromUtf16(c.texto), TAcento::Transliterate, TModelo::Epson),
                  QByteArray(c.impresso))
            << QString::fromUtf16(c.texto).toStdString();
}

// Every sign and accented letter, for every text model and accent mode, on
// the two OEM pages of dot-matrix printers: without accents (and on Rima)
// plain ASCII, the nearest character; with accents the page's own byte
// for the letter (CP850 and CP437 tables), else the nearest plain one.
TEST(PrinterModel, EveryModelGetsBytesItsCodePagePrintsAsMeant)
{
    const struct {
        const char16_t* texto;
        QByteArray ascii, cp850, cp437;
    } linhas[] = {
        {u"\u201c", "\"", "\"", "\""}, {u"\u201d", "\"", "\"", "\""}, {u"\u2018", "'", "'", "'"},
        {u"\u2019", "'", "'", "'"},    {u"\u2013", "-", "-", "-"},    {u"\u2014", "-", "-", "-"},
        {u"\u2026", "...", ".", "."},  {u"\u20ac", "EUR", "?", "?"},
        {u"á", "a", B({0xA0}), B({0xA0})}, {u"é", "e", B({0x82}), B({0x82})}, {u"í", "i", B({0xA1}), B({0xA1})},
        {u"ó", "o", B({0xA2}), B({0xA2})}, {u"ú", "u", B({0xA3}), B({0xA3})}, {u"à", "a", B({0x85}), B({0x85})},
        {u"â", "a", B({0x83}), B({0x83})}, {u"ê", "e", B({0x88}), B({0x88})}, {u"ô", "o", B({0x93}), B({0x93})},
        {u"ã", "a", B({0xC6}), "a"},       {u"õ", "o", B({0xE4}), "o"},       {u"ç", "c", B({0x87}), B({0x87})},
        {u"ü", "u", B({0x81}), B({0x81})}, {u"Á", "A", B({0xB5}), "A"},       {u"É", "E", B({0x90}), B({0x90})},
        {u"Í", "I", B({0xD6}), "I"},       {u"Ó", "O", B({0xE0}), "O"},       {u"Ú", "U", B({0xE9}), "U"},
        {u"À", "A", B({0xB7}), "A"},       {u"Â", "A", B({0xB6}), "A"},       {u"Ê", "E", B({0xD2}), "E"},
        {u"Ô", "O", B({0xE2}), "O"},       {u"Ã", "A", B({0xC7}), "A"},       {u"Õ", "O", B({0xE5}), "O"},
        {u"Ç", "C", B({0x80}), B({0x80})},
    };
    // Restores the default OEM page when the test ends, even when an ASSERT returns early, so
    // later tests such as OemPageIsConfigurable start from CP850.
    struct Restaura {
        ~Restaura() { codepage::setOemCodePage("CP850"); }
    } restaura;
    const TModelo modelos[] = {TModelo::Epson, TModelo::Rima, TModelo::HP, TModelo::Personalizado};
    for (const char* pagina : {"CP850", "CP437"}) {
        ASSERT_TRUE(codepage::setOemCodePage(pagina));
        for (const TModelo modelo : modelos) {
            for (const TAcento acento : {TAcento::SemAcento, TAcento::Transliterate}) {
                QString texto;
                QByteArray esperado;
                for (const auto& l : linhas) {
                    // The 'x' after each entry marks where that entry ends. Any entry that
                    // converts to different bytes inside the whole string than it does alone, such
                    // as EUR for the euro, therefore makes the whole-string comparison fail.
                    texto += QString::fromUtf16(l.texto) + QLatin1Char('x');
                    // Rima always takes the plain column, whatever the accent mode.
                    const bool semAcento = acento == TAcento::SemAcento || modelo == TModelo::Rima;
                    esperado += (semAcento ? l.ascii : QByteArray(pagina) == "CP850" ? l.cp850 : l.cp437) + 'x';
                    EXPECT_EQ(convertText(QString::fromUtf16(l.texto), acento, modelo),
                              semAcento ? l.ascii : QByteArray(pagina) == "CP850" ? l.cp850 : l.cp437)
                        << pagina << " model " << int(modelo) << " mode " << int(acento) << " "
                        << QString::fromUtf16(l.texto).toStdString();
                }
                // The whole string is also converted in one call, which checks that converting
                // character by character and converting in bulk agree.
                const QByteArray saida = convertText(texto, acento, modelo);
                EXPECT_EQ(saida, esperado) << pagina << " model " << int(modelo) << " mode " << int(acento);
                // On the plain paths, no output byte may be 0x80 or above.
                if (acento == TAcento::SemAcento || modelo == TModelo::Rima) {
                    for (const char c : saida)
                        EXPECT_LT(uchar(c), 0x80);
                }
            }
        }
    }
}

// Without accents, what has no plain form: '?' once per character;
// letters the classic table lacks lose their accents too; marks and
// invisible characters take no column.
TEST(PrinterModel, WithoutAccentsEveryOtherCharacterIsPlain)
{
    const struct {
        const char16_t* texto;
        const char* impresso;
    } casos[] = {
        {u"\u0103\u01ce\u1ebd\u0159\u00fd", "aaery"}, // accents of other languages
        {u"e\u0301", "e"},                              // an accent typed apart
        {u"\u00df\u263a\U0001F600", "???"},            // no plain form, one '?' each
        {u"A\u00a0B\u200bC", "A BC"},                   // no-break blank, zero-width space
        {u"30\u00b0C \u00abX\u00bb", "30oC \"X\""},    // degree, angle quotes
    };
    // A combining accent is dropped together with its mark, the zero-width space vanishes, and the
    // no-break blank becomes a blank. An emoji outside the BMP is two UTF-16 units, yet it still
    // gives a single '?'.
    for (const auto& c : casos)
        EXPECT_EQ(convertText(QString::fromUtf16(c.texto), TAcento::SemAcento, TModelo::Epson),
                  QByteArray(c.impresso))
            << QString::fromUtf16(c.texto).toStdString();
}

TEST(PrinterModel, OemPageIsConfigurable)
{
    // This check needs the page to be CP850 on entry, which the guard in the previous test
    // restores.
    EXPECT_EQ(codepage::oemCodePage(), "CP850");
    ASSERT_TRUE(codepage::setOemCodePage("CP437"));
    // not in 437: the letter without its accent
    EXPECT_EQ(convertText(QStringLiteral("ãõÃ"), TAcento::Transliterate, TModelo::Epson), "aoA");
    EXPECT_EQ(convertText(QStringLiteral("ç"), TAcento::Transliterate, TModelo::Epson), B({0x87}));
    // An unknown page name is refused, and the current page, CP437, stays in place.
    EXPECT_FALSE(codepage::setOemCodePage("NO-SUCH-PAGE"));
    EXPECT_EQ(codepage::oemCodePage(), "CP437");
    ASSERT_TRUE(codepage::setOemCodePage("CP850"));
    // fromAnsi and toAnsi use the Windows page, not the OEM page set above, so € and ç map to 0x80
    // and 0xE7.
    EXPECT_EQ(codepage::fromAnsi(B({0x80, 0xE7})), QStringLiteral("€ç"));
    EXPECT_EQ(codepage::toAnsi(QStringLiteral("€ç")), B({0x80, 0xE7}));
}

TEST(PrinterModel, BoxLettersToCodePage437)
{
    // Upper-case letters and '=' are the forms Box writes when its double flag is true; the
    // lower-case letters and '-' are the ones it writes when the flag is false.
    EXPECT_EQ(convertBoxLetters("=IABCDTV[]#"),
              B({0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8, 0xCB, 0xCA, 0xCC, 0xB9, 0xCE}));
    EXPECT_EQ(convertBoxLetters("-iabcdtv<>+"),
              B({0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5}));
    // Characters outside the box set, including upper-case Z, are copied unchanged.
    EXPECT_EQ(convertBoxLetters("x -Z"), B({'x', ' ', 0xC4, 'Z'}));
}

TEST(PrinterModel, PrinterNameToModel)
{
    const struct {
        const char* name;
        std::optional<TModelo> modelo;
    } cases[] = {
        {"EPSON LX-300", TModelo::Epson},     {"Generic / Text Only", TModelo::Epson},
        {"Genérico Somente Texto", TModelo::Epson}, {"grafix", TModelo::Epson},
        {"Rima XT-180", TModelo::Rima},       {"Emilia PS", TModelo::Rima},
        {"HP LaserJet 1020", TModelo::HP},    {"deskjet 640", TModelo::HP},
        {"Gráfico A4", TModelo::Grafico},     {"GRAFICO", TModelo::Grafico},
        {"Personal fiscal", TModelo::Personalizado}, {"Especial 2", TModelo::Personalizado},
        {"Brother", std::nullopt},
    };
    // Matching ignores case and accents, as the Gráfico and GRAFICO pairs show. Generic text-only
    // names select Epson, grafix falls back to Epson rather than the graphic model, and an unknown
    // name yields no model.
    for (const auto& c : cases)
        EXPECT_EQ(modelForPrinterName(QString::fromUtf8(c.name)), c.modelo) << c.name;
}

} // namespace
