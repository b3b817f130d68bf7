// The print job and its record buffer: placements, job state and errors.

#include "textprinttest.h"

namespace {

using Place = std::function<void(TTextPrint&)>;

// One row of the placement table: the gtest name, the calls made on an open job, and the buffer
// records those calls must leave, in buffer order.
struct PlacementCase {
    const char* name;
    Place place;
    QStringList expected;
};

// gtest prints a parameter through this overload, so failure messages show the case name instead
// of the bytes of the std::function and the QStringList.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class Placements : public TextPrintTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placements, GiveTheirRecords)
{
    // Each case starts from a freshly opened job, and records() is compared whole, so a case that
    // leaves one extra record fails; no placement in the table may raise an error either.
    ASSERT_TRUE(tp.Abrir());
    GetParam().place(tp);
    EXPECT_EQ(records(), GetParam().expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Records read as page (4 digits), line (3), column (3), font code (3), a kind letter (T text, B
// box) and the text. Font codes add up: ImpF_font_set gives 64 for Comp17 + 2 bold + 1 italic =
// 67, against 16 for the normal default and 8 for expanded. ImpD and ImpC shift the column by the
// Round formula used further down, a letter counting 10000 and twice that expanded: ImpD of five
// letters at 40 shifts Round(4.51) = 5 to 35, ImpC of four expanded letters Round(3.51) = 4 to 36.
const PlacementCase kPlacements[] = {
    {"ImpF_default_font", [](TTextPrint& t) { t.ImpF(3, 7, QStringLiteral("Olá")); }, {"0001003007016TOlá"}},
    {"ImpF_font_set",
     [](TTextPrint& t) { t.ImpF(1, 1, "x", Fonte::Negrito | Fonte::Italico | Fonte::Comp17); },
     {"0001001001067Tx"}},
    {"ImpF_every_element",
     [](TTextPrint& t) { t.ImpF(999, 999, "z", TFonte::fromInt(0xFF)); },
     {"0001999999255Tz"}},
    {"ImpF_control_chars_become_blanks",
     [](TTextPrint& t) { t.ImpF(1, 1, QStringLiteral("a\tb\r\nc\x1b")); },
     {"0001001001016Ta b  c "}},
    {"ImpF_second_page",
     [](TTextPrint& t) {
         // NovaPagina before any placement moves the job to page 2, so the only record carries
         // 0002 and page 1 stays empty.
         t.NovaPagina();
         t.ImpF(2, 2, "p");
     },
     {"0002002002016Tp"}},
    {"ImpD_five_chars_at_40", [](TTextPrint& t) { t.ImpD(1, 40, "ABCDE"); }, {"0001001035016TABCDE"}},
    {"ImpD_one_char", [](TTextPrint& t) { t.ImpD(1, 40, "A"); }, {"0001001039016TA"}},
    {"ImpD_expanded", [](TTextPrint& t) { t.ImpD(1, 40, "ABCDE", Fonte::Expandido); }, {"0001001030008TABCDE"}},
    {"ImpD_comp17", [](TTextPrint& t) { t.ImpD(1, 40, "ABCDEFGHIJ", Fonte::Comp17); }, {"0001001035064TABCDEFGHIJ"}},
    {"ImpD_never_below_1", [](TTextPrint& t) { t.ImpD(1, 3, "ABCDE"); }, {"0001001001016TABCDE"}},
    {"ImpC_one_char_at_1", [](TTextPrint& t) { t.ImpC(1, 1, "X"); }, {"0001001001016TX"}},
    {"ImpC_even", [](TTextPrint& t) { t.ImpC(1, 40, "ABCD"); }, {"0001001038016TABCD"}},
    {"ImpC_odd", [](TTextPrint& t) { t.ImpC(1, 40, "ABCDE"); }, {"0001001038016TABCDE"}},
    {"ImpC_expanded", [](TTextPrint& t) { t.ImpC(1, 40, "ABCD", Fonte::Expandido); }, {"0001001036008TABCD"}},
    {"ImpDir_pads_and_right_aligns", [](TTextPrint& t) { t.ImpDir(1, 20, 6, "12"); }, {"0001001014016T    12"}},
    {"ImpDir_longer_text_kept", [](TTextPrint& t) { t.ImpDir(1, 20, 3, "12345"); }, {"0001001017016T12345"}},
    {"ImpVal_width_before_semicolon",
     [](TTextPrint& t) { t.ImpVal(1, 10, "###,##0.00;-###,##0.00", 1234.5); },
     {"0001001010016T  1.234,50"}},
    {"ImpVal_whole_mask", [](TTextPrint& t) { t.ImpVal(1, 10, "###,##0.00", 7); }, {"0001001010016T      7,00"}},
    {"ImpBox", [](TTextPrint& t) { t.ImpBox(2, 3, "a-b"); }, {"0001002003000Ba-b"}},
    {"Box_single",
     [](TTextPrint& t) { t.Box(1, 1, 4, 5, false); },
     {"0001001001000Ba---b", "0001002001000Bi", "0001002005000Bi", "0001003001000Bi", "0001003005000Bi",
      "0001004001000Bd---c"}},
    {"Box_double_narrow",
     [](TTextPrint& t) { t.Box(1, 1, 2, 2, true); },
     {"0001001001000BAB", "0001002001000BDC"}},
    {"LinhaH_tipo0", [](TTextPrint& t) { t.LinhaH(5, 2, 6, 0, false); }, {"0001005002000B-----"}},
    {"LinhaH_tipo1", [](TTextPrint& t) { t.LinhaH(5, 2, 6, 1, true); }, {"0001005002000BA===B"}},
    {"LinhaH_tipo2", [](TTextPrint& t) { t.LinhaH(5, 2, 6, 2, false); }, {"0001005002000Bd---c"}},
    {"LinhaH_tipo3", [](TTextPrint& t) { t.LinhaH(5, 2, 6, 3, true); }, {"0001005002000B[===]"}},
    {"LinhaH_other_tipo", [](TTextPrint& t) { t.LinhaH(5, 2, 6, 4, true); }, {}},
    {"LinhaV_tipo0",
     [](TTextPrint& t) { t.LinhaV(7, 1, 3, 0, false); },
     {"0001001007000Bi", "0001002007000Bi", "0001003007000Bi"}},
    {"LinhaV_tipo1",
     [](TTextPrint& t) { t.LinhaV(7, 1, 3, 1, true); },
     {"0001001007000BA", "0001002007000BI", "0001003007000BD"}},
    {"LinhaV_tipo2",
     [](TTextPrint& t) { t.LinhaV(7, 1, 3, 2, false); },
     {"0001001007000Bb", "0001002007000Bi", "0001003007000Bc"}},
    {"LinhaV_tipo3",
     [](TTextPrint& t) { t.LinhaV(7, 1, 3, 3, true); },
     {"0001001007000BT", "0001002007000BI", "0001003007000BV"}},
    {"LinhaV_other_tipo_places_the_middle",
     [](TTextPrint& t) { t.LinhaV(7, 1, 3, 9, true); },
     {"0001002007000BI"}},
    {"same_position_ordered_by_font_type_text",
     [](TTextPrint& t) {
         // Four records on the same cell: the order follows font code, kind and text, not call
         // order, so the box with code 000 comes first and bold 'a' precedes bold 'b' even though
         // 'b' was placed earlier.
         t.ImpF(1, 1, "b", Fonte::Negrito);
         t.ImpBox(1, 1, "-");
         t.ImpF(1, 1, "a", Fonte::Negrito);
         t.ImpF(1, 1, "z");
     },
     {"0001001001000B-", "0001001001002Ta", "0001001001002Tb", "0001001001016Tz"}},
    {"buffer_sorted_by_page_line_column",
     [](TTextPrint& t) {
         t.ImpF(10, 5, "c");
         t.ImpF(2, 50, "b");
         t.ImpF(2, 9, "a");
     },
     {"0001002009016Ta", "0001002050016Tb", "0001010005016Tc"}},
};

// Names each instance after its case's name field; gtest accepts only letters, digits and
// underscores in these names, which is why the names use underscores.
INSTANTIATE_TEST_SUITE_P(TextPrint, Placements, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextPrintTest, DefaultFontFollowsPitchAndStyle)
{
    tp.FonteTamanhoPadrao = TSize::S12cpp;
    tp.FonteEstiloPadrao = TEstilo::Snegrito | TEstilo::Ssublinhado;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    // Comp12 32 + underline 4 + bold 2
    EXPECT_EQ(records(), QStringList{"0001001001038Tx"});
    // The escape table's default code is the same 38 that ImpF wrote, so the records and the table
    // agree on the default font.
    EXPECT_EQ(TTextPrint::TabelaEscape().defaultCode, 38);
}

TEST_F(TextPrintTest, TwelvePitchDefaultWidensNormalTexts)
{
    tp.FonteTamanhoPadrao = TSize::S12cpp;
    ASSERT_TRUE(tp.Abrir());
    // factor 1.2: shift Round((4 * 12000 / 2 - 4900) / 10000) = Round(1.91) = 2
    tp.ImpC(1, 40, "ABCD", Fonte::Normal);
    // default width for a set without a pitch: shift Round(1.51) = 2
    tp.ImpC(2, 40, "ABCD", Fonte::Negrito);
    tp.ImpD(3, 40, "ABCDE", Fonte::Normal); // Round((60000 - 4900) / 10000) = 6
    // Each column is 40 less its shift: 38, 38 and 34. At ten pitch the same ImpD gives 35
    // (ImpD_five_chars_at_40), so the twelve-pitch default alone moves it one column further left.
    EXPECT_EQ(records(), (QStringList{"0001001038016TABCD", "0001002038002TABCD", "0001003034016TABCDE"}));
}

TEST_F(TextPrintTest, PositionBelowOneIsRefusedInABox)
{
    ASSERT_TRUE(tp.Abrir());
    EXPECT_FALSE(tp.ImpF(0, 5, "x"));
    EXPECT_FALSE(tp.ImpF(5, 0, "x"));
    EXPECT_TRUE(records().isEmpty());
    // Each refused call shows its own box, so two refusals give two messages, and nothing enters
    // the buffer.
    ASSERT_EQ(dlg::shownMessages().size(), 2);
    EXPECT_EQ(dlg::lastMessage().text, "TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser > 0");
    EXPECT_TRUE(errors.isEmpty()); // never through OnErro
}

TEST_F(TextPrintTest, EmptyTextAddsNothingButSucceeds)
{
    ASSERT_TRUE(tp.Abrir());
    // Success here means only that no error occurred; the return value does not show whether a
    // record was added.
    EXPECT_TRUE(tp.ImpF(1, 1, ""));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TextPrintTest, PositionsBeyondTheRecordFieldsAreRefused)
{
    ASSERT_TRUE(tp.Abrir());
    // Line and column fields have three digits, so 999 is the highest accepted; 1000 on either
    // axis, or as a box's last line, is refused with the same message.
    EXPECT_FALSE(tp.ImpF(1000, 1, "x"));
    EXPECT_FALSE(tp.ImpF(1, 1000, "x"));
    EXPECT_FALSE(tp.Box(1, 1, 1000, 5, false));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(dlg::lastMessage().text, "TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser <= 999");
    ASSERT_TRUE(tp.Abortar());

    // The page field has four digits: page 9999 still takes records, NovaPagina still counts on to
    // 10000, and only the placement on that page is refused.
    tp.NumeroPaginaInicial = 9999;
    ASSERT_TRUE(tp.Abrir());
    EXPECT_TRUE(tp.ImpF(1, 1, "last"));
    EXPECT_EQ(tp.NovaPagina(), 10000);
    EXPECT_FALSE(tp.ImpF(1, 1, "beyond"));
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("TEXTPRINT: Página de Impressão inválida"));
    // The refused placement left the buffer as it was, so only the record from page 9999 remains.
    EXPECT_EQ(records(), QStringList{"9999001001016Tlast"});
}

TEST_F(TextPrintTest, BoxWithEqualLinesIsRefused)
{
    ASSERT_TRUE(tp.Abrir());
    // Equal first and last lines, and in the next call equal first and last columns, are both
    // refused before anything is placed.
    EXPECT_FALSE(tp.Box(5, 10, 5, 20, true));
    EXPECT_FALSE(tp.Box(5, 20, 8, 20, true));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(dlg::lastMessage().text, "TEXTPRINT: Parâmetros inválidos para BOX...");
}

TEST_F(TextPrintTest, OperationsWithoutAJobReportAndPlaceNothing)
{
    // No Abrir was called: each call fails and reports a numbered error through OnErro, in call
    // order, and NovaPagina returns -1; ImpBox, Box, LinhaH and LinhaV share number 07.
    EXPECT_FALSE(tp.ImpF(1, 1, "x"));
    EXPECT_EQ(tp.NovaPagina(), -1);
    EXPECT_FALSE(tp.Fechar());
    EXPECT_FALSE(tp.Setup());
    EXPECT_FALSE(tp.ImpBox(1, 1, "-"));
    EXPECT_FALSE(tp.Box(1, 1, 3, 3, false));
    EXPECT_FALSE(tp.LinhaH(1, 1, 3, 0, false));
    EXPECT_FALSE(tp.LinhaV(1, 1, 3, 0, false));
    EXPECT_EQ(errors, (QStringList{"Erro #06 - (IMP/IMPF) Relatório não foi aberto...",
                                   "Erro #04 - (NOVA PAGINA) Relatório não foi aberto...",
                                   "Erro #02 - (FECHAR) Relatório não foi aberto...",
                                   "Erro #05 - (SETUP) Relatório não foi aberto...",
                                   "Erro #07 - (BOX/LINHA) Relatório não foi aberto...",
                                   "Erro #07 - (BOX/LINHA) Relatório não foi aberto...",
                                   "Erro #07 - (BOX/LINHA) Relatório não foi aberto...",
                                   "Erro #07 - (BOX/LINHA) Relatório não foi aberto..."}));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TextPrintTest, ErrorsGoToAMessageBoxWithoutOnErro)
{
    // With no OnErro handler, the same error text goes to a message box instead.
    tp.OnErro = nullptr;
    EXPECT_EQ(tp.NovaPagina(), -1);
    EXPECT_EQ(dlg::lastMessage().text, "Erro #04 - (NOVA PAGINA) Relatório não foi aberto...");
}

TEST_F(TextPrintTest, SecondAbrirLeavesTheOpenJobUntouched)
{
    // NumeroPaginaInicial 3 starts the job at page 3, and the NovaPagina below makes it 4.
    tp.NumeroPaginaInicial = 3;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "first");
    tp.NovaPagina();

    TTextPrint other;
    other.OnErro = [this](TTextPrint*, const QString& m) { errors << m; };
    other.NumeroPaginaInicial = 50;
    other.NumerodeCopias = 7;
    // The job state is static and shared between TTextPrint objects, so a second Abrir fails with
    // error 01, and its start page 50 and its seven copies never take effect: the page stays 4 and
    // the copies stay 1.
    EXPECT_FALSE(other.Abrir());
    EXPECT_EQ(errors, QStringList{"Erro #01 - (ABRIR) Relatório já foi aberto..."});
    EXPECT_EQ(TTextPrint::PaginaAtual(), 4);
    EXPECT_EQ(TTextPrint::CopiasImpressao(), 1);
    EXPECT_EQ(records(), QStringList{"0003001001016Tfirst"});
    // The job is shared: the other component places into it.
    EXPECT_TRUE(other.ImpF(2, 1, "shared"));
    EXPECT_EQ(records().size(), 2);
}

TEST_F(TextPrintTest, EventsOfTheJob)
{
    QStringList log;
    // OnNewPage fires in Abrir for page 1 and again after each NovaPagina; OnBeforeNewPage fires
    // for the page being left, and Fechar fires it for the last page before OnBeforePrint.
    tp.OnNewPage = [&](TTextPrint*, int p) { log << QString("new %1").arg(p); };
    tp.OnBeforeNewPage = [&](TTextPrint*, int p) { log << QString("before %1").arg(p); };
    tp.OnBeforePrint = [&](TTextPrint*, bool& go) {
        log << "print";
        // Setting go to false calls the print off: Fechar still returns true and ends the job, no
        // output reaches PortaComunicacao, and, as the expected log shows, OnCancel is not raised.
        go = false;
    };
    tp.OnCancel = [&](TTextPrint*) { log << "cancel"; };
    ASSERT_TRUE(tp.Abrir());
    EXPECT_EQ(tp.NovaPagina(), 2);
    EXPECT_TRUE(tp.Fechar());
    EXPECT_EQ(log, (QStringList{"new 1", "before 1", "new 2", "before 2", "print"}));
    EXPECT_FALSE(TTextPrint::JobAberto());
    EXPECT_FALSE(QFile::exists(tp.PortaComunicacao)); // the print was called off
}

TEST_F(TextPrintTest, AbortarEndsTheJobAndFecharThenSucceeds)
{
    int cancels = 0;
    tp.OnCancel = [&](TTextPrint*) { ++cancels; };
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    // Abortar ends the job and empties the shared buffer. The following Fechar succeeds without
    // printing, and a second Abortar fails with error 08; over this sequence OnCancel runs twice.
    EXPECT_TRUE(tp.Abortar());
    EXPECT_FALSE(TTextPrint::JobAberto());
    EXPECT_TRUE(TTextPrint::Registros().isEmpty());
    EXPECT_TRUE(tp.Fechar()); // aborted: nothing happens
    EXPECT_FALSE(QFile::exists(tp.PortaComunicacao));
    EXPECT_FALSE(tp.Abortar());
    EXPECT_EQ(errors, QStringList{"Erro #08 - (ABORTAR) Relatório não foi aberto..."});
    EXPECT_EQ(cancels, 2);
    ASSERT_TRUE(tp.Abrir()); // clears the aborted mark
    EXPECT_FALSE(TTextPrint::JobAbortado());
}

TEST_F(TextPrintTest, SpoolerSwitchesThePortTestOff)
{
    // When the spooler is in use, Abrir leaves TestarPorta false.
    tp.UsaGerenciadorImpr = true;
    ASSERT_TRUE(tp.Abrir());
    EXPECT_FALSE(tp.TestarPorta);
}

TEST_F(TextPrintTest, AboutIsConstant)
{
    const QString about = tp.About();
    // setAbout is accepted but has no effect: About keeps returning the same text, which carries
    // the version string 3.0h.
    tp.setAbout("x");
    EXPECT_EQ(tp.About(), about);
    EXPECT_TRUE(about.contains("3.0h"));
}

} // namespace
