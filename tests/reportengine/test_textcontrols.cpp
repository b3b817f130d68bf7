// Text controls: line layout, automatic width, stretching, field formats,
// expressions and system data.

#include "bandrpt.h"
#include "brctrls.h"
#include "recordsource.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {
// Pins the screen at 96 pixels per inch for the scope, so every pixel size the tests expect is
// reproducible; the destructor sets it back to 0 so later tests do not inherit the pin.
struct PinScreen {
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

// Width of `s` in 10-point Arial on the measuring device, plus one pixel, which is the width an
// auto-sized label is expected to take for the same text.
int textPixels(const QString& s)
{
    return QFontMetrics(QFont(QStringLiteral("Arial"), 10), measuringDevice()).horizontalAdvance(s) + 1;
}

// Height of one 10-point Arial line; the memo test sizes its control to exactly five of these plus
// one pixel.
int linePixels() { return QFontMetrics(QFont(QStringLiteral("Arial"), 10), measuringDevice()).height(); }
} // namespace

// "\r\n" and a lone "\r" each end a line, while a bare "\n" is dropped, so "dois\nx" joins into
// "doisx"; an empty caption still yields one empty line and a control at least one line plus a
// pixel tall.
TEST(TextControls, LineBreaksSplitOnCarriageReturnsAndIgnoreLineFeeds)
{
    PinScreen pin;
    TBandReport rep;
    TBRBand* band = rep.Bands().SetHasDetail(true);
    auto* l = new TBRLabel(band);
    l->SetAutoSize(false);
    l->SetPixelWidth(300);
    l->SetCaption(QStringLiteral("um\r\ndois\nx\rtrês"));
    EXPECT_EQ(l->FormattedLines, QStringList({QStringLiteral("um"), QStringLiteral("doisx"), QStringLiteral("três")}));
    l->SetCaption(QString());
    EXPECT_EQ(l->FormattedLines, QStringList({QString()}));
    EXPECT_GE(l->PixelHeight(), linePixels() + 1);
}

TEST(TextControls, WordWrapKeepsTheSpaceAtTheEndOfTheLine)
{
    PinScreen pin;
    TBandReport rep;
    auto* l = new TBRLabel(rep.Bands().SetHasDetail(true));
    l->SetAutoSize(false);
    const QString a = QStringLiteral("palavra "), b = QStringLiteral("seguinte");
    // The width fits "palavra " alone and "seguinte" alone but not both, as the next assertion
    // checks, so the wrap must split there with the space kept on the first line.
    l->SetPixelWidth(qMax(textPixels(a), textPixels(b)) + 2);
    ASSERT_GT(textPixels(a + b), l->PixelWidth());
    l->SetCaption(a + b);
    EXPECT_EQ(l->FormattedLines, QStringList({a, b}));

    // A word wider than the control goes on over the next lines, each as
    // full as it can be; the words after it follow on its last line.
    const QString longo = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    // Joining the lines must give back the whole caption: no letter or space is lost where the
    // long word is broken.
    l->SetCaption(longo + QStringLiteral(" x"));
    ASSERT_GE(l->FormattedLines.size(), 3);
    EXPECT_EQ(l->FormattedLines.join(QString()), longo + QStringLiteral(" x"));
    for (qsizetype i = 0; i < l->FormattedLines.size(); ++i) {
        const QString& line = l->FormattedLines[i];
        EXPECT_LE(textPixels(line), l->PixelWidth()) << i;
        if (i + 1 < l->FormattedLines.size()) // a full line: one more letter would not fit
            EXPECT_GT(textPixels(line + l->FormattedLines[i + 1].left(1)), l->PixelWidth()) << i;
    }

    // Without word wrap only the first line is kept, a long word cut.
    l->SetWordWrap(false);
    // With word wrap off, the caption is cut after the first line, so "seguinte" is gone and a
    // single long word keeps only a proper prefix.
    l->SetCaption(a + b);
    EXPECT_EQ(l->FormattedLines, QStringList({a}));
    l->SetCaption(longo);
    ASSERT_EQ(l->FormattedLines.size(), 1);
    EXPECT_TRUE(longo.startsWith(l->FormattedLines[0]));
    EXPECT_LT(l->FormattedLines[0].size(), longo.size());
}

// The right edge is recorded once and must not move: growing from "ab" to the long caption widens
// the control and moves its left edge below 400 by the same amount.
TEST(TextControls, AutoSizeRightAlignedGrowsToTheLeft)
{
    PinScreen pin;
    TBandReport rep;
    auto* l = new TBRLabel(rep.Bands().SetHasDetail(true), QStringLiteral("ab"));
    l->SetAlignment(TAlignment::taRightJustify);
    l->SetPixelLeft(400);
    l->SetCaption(QStringLiteral("ab"));
    const int right = l->PixelLeft() + l->PixelWidth();
    EXPECT_EQ(l->PixelWidth(), textPixels(QStringLiteral("ab")));
    l->SetCaption(QStringLiteral("um texto bem mais longo"));
    EXPECT_EQ(l->PixelWidth(), textPixels(QStringLiteral("um texto bem mais longo")));
    EXPECT_EQ(l->PixelLeft() + l->PixelWidth(), right);
    EXPECT_LT(l->PixelLeft(), 400);
}

namespace {
// One Memo record whose lines are joined by "\r\n", so each "linha N" becomes its own formatted
// line; the cursor is put on the first record before returning.
MemoryRecordSource memoSource(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("linha %1").arg(i);
    MemoryRecordSource src({{"OBS", FieldKind::Memo, 0}});
    src.appendRow({text.join(QStringLiteral("\r\n"))});
    src.first();
    return src;
}

// Counts every text across all stored pages that starts with "linha ", which gives the number of
// memo lines actually printed.
int countLines(TBRPrinter* pr)
{
    int n = 0;
    for (int p = 1; p <= pr->PageCount(); ++p)
        for (const QString& t : pr->GetPage(p)->texts())
            n += t.startsWith(QStringLiteral("linha ")) ? 1 : 0;
    return n;
}
} // namespace

// The memo is five lines tall and the band is set to the same native height; with AutoStretch all
// 120 lines print and run onto page 2, whose first text is a memo line, and without it only the 5
// lines that fit print, on one page.
TEST(TextControls, MemoStretchesOverPagesOnlyWithAutoStretch)
{
    PinScreen pin;
    for (bool stretch : {true, false}) {
        MemoryRecordSource src = memoSource(120);
        TBandReport rep;
        rep.SetDataSet(&src);
        TBRBand* detail = rep.Bands().SetHasDetail(true);
        auto* memo = new TBRDBText(detail);
        memo->SetAutoSize(false);
        memo->AutoStretch = stretch;
        memo->SetDataSet(&src);
        memo->SetDataField(QStringLiteral("OBS"));
        memo->SetPixelWidth(300);
        memo->SetPixelHeight(5 * linePixels() + 1);
        detail->Size().SetNative(TBRBandSize::HeightIndex, memo->Size().Native(TBRPrintableSize::HeightIndex));
        rep.Preview();
        if (stretch) {
            EXPECT_EQ(countLines(rep.ReportPrinter()), 120);
            EXPECT_GE(rep.ReportPrinter()->PageCount(), 2);
            EXPECT_EQ(rep.ReportPrinter()->GetPage(2)->texts().value(0).left(6), QStringLiteral("linha "));
        } else {
            EXPECT_EQ(countLines(rep.ReportPrinter()), 5);
            EXPECT_EQ(rep.ReportPrinter()->PageCount(), 1);
        }
    }
}

TEST(TextControls, FieldTextsFollowTheirMasks)
{
    MemoryRecordSource src({{"VALOR", FieldKind::Currency, 0},
                            {"NUM", FieldKind::Integer, 0},
                            {"TAXA", FieldKind::Float, 0},
                            {"DATA", FieldKind::Date, 0},
                            {"NOME", FieldKind::String, 10},
                            {"VAZIO", FieldKind::Integer, 0}});
    // Values in field order; VAZIO gets a null QVariant so its masked text is expected to be
    // empty.
    src.appendRow({1234.5, 42, 0.125, QDate(2024, 3, 7), QStringLiteral("Ana"), QVariant()});
    src.first();
    TBandReport rep;
    TBRBand* band = rep.Bands().SetHasDetail(true);
    struct Case {
        const char* field;
        const char* mask;
        QString text;
    } cases[] = {
        {"VALOR", "R$ ###,##0.#0", QStringLiteral("R$ 1.234,50")},
        {"VALOR", "", QStringLiteral("1234,5")},
        {"NUM", "0000000", QStringLiteral("0000042")},
        {"NUM", "#00000000", QStringLiteral("00000042")},
        {"NUM", "", QStringLiteral("42")},
        {"TAXA", "0.000", QStringLiteral("0,125")},
        {"DATA", "dd/mm/yyyy", QStringLiteral("07/03/2024")},
        {"DATA", "", QStringLiteral("07/03/2024")},
        {"NOME", "000", QStringLiteral("Ana")},
        {"VAZIO", "0000", QString()},
        {"NAO_EXISTE", "", QString()},
    };
    // Each case gets a fresh control: Prepare makes FieldText format the current record through
    // the mask, and after Unprepare the design caption is again the field name.
    for (const Case& c : cases) {
        auto* t = new TBRDBText(band);
        t->SetDataSet(&src);
        t->SetDataField(QLatin1String(c.field));
        t->Mask = QLatin1String(c.mask);
        t->Prepare();
        EXPECT_EQ(t->FieldText(), c.text) << c.field << " " << c.mask;
        t->Unprepare();
        EXPECT_EQ(t->Caption(), QLatin1String(c.field));
    }
}

// Design captions: an expression with none shows "(none)", and system data shows its text followed
// by a bracketed tag of its data kind.
TEST(TextControls, DesignCaptions)
{
    TBandReport rep;
    TBRBand* band = rep.Bands().SetHasDetail(true);
    auto* e = new TBRExpr(band);
    EXPECT_EQ(e->Caption(), QStringLiteral("(none)"));
    e->SetExpression(QStringLiteral("SUM(VALOR)"));
    EXPECT_EQ(e->Caption(), QStringLiteral("SUM(VALOR)"));
    auto* s = new TBRSysData(band, TBRSysDataType::qrsPageNumber);
    s->SetText(QStringLiteral("Página "));
    EXPECT_EQ(s->Caption(), QStringLiteral("Página (Page#)"));
    s->SetData(TBRSysDataType::qrsDateTime);
    EXPECT_EQ(s->Caption(), QStringLiteral("Página (Date/Time)"));
}

// Group A holds rows 1–4 (1.5, 3, 4.5, 6) and B rows 5–6 (7.5, 9); with record 2 vetoed, A sums to
// 1.5+4.5+6 = 12,00, B to 16,50, the unreset summary total to 28,50 and COUNT to 5.
TEST(TextControls, ExpressionWithResetAfterPrintGivesEachGroupItsOwnSum)
{
    PinScreen pin;
    MemoryRecordSource src({{"GRUPO", FieldKind::String, 2}, {"VALOR", FieldKind::Currency, 0}});
    for (int i = 1; i <= 6; ++i)
        src.appendRow({i <= 4 ? QStringLiteral("A") : QStringLiteral("B"), i * 1.5});
    src.first();
    TBandReport rep;
    rep.SetDataSet(&src);
    auto* group = new TBRGroup(&rep);
    group->Expression = QStringLiteral("GRUPO");
    auto* footer = new TBRBand(&rep, TBRBandType::rbGroupFooter);
    group->SetFooterBand(footer);
    auto* sum = new TBRExpr(footer);
    sum->SetExpression(QStringLiteral("SUM(VALOR)"));
    sum->SetMask(QStringLiteral("0.00"));
    // Resetting after each footer prints is what gives group B 16,50 rather than the running
    // 28,50.
    sum->ResetAfterPrint = true;
    auto* total = new TBRExpr(rep.Bands().SetHasSummary(true));
    total->SetExpression(QStringLiteral("SUM(VALOR)"));
    total->SetMask(QStringLiteral("0.00"));
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    // Vetoing record 2 removes it from every aggregate, not just from the printed detail.
    detail->BeforePrint = [&](TBRCustomBand*, bool& print) { print = src.recNo() != 2; };
    auto* count = new TBRExpr(rep.Bands().Band(TBRBandType::rbSummary));
    count->SetExpression(QStringLiteral("COUNT"));
    count->SetBounds(50, 0, 10, 5);
    rep.Preview();
    // Record 2 is vetoed by its band: it does not count.
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              QStringList({QStringLiteral("12,00"), QStringLiteral("16,50"), QStringLiteral("28,50"),
                           QStringLiteral("5")}));
    EXPECT_EQ(sum->Caption(), QStringLiteral("SUM(VALOR)"));
}

// Records under a disabled detail band are still aggregated: 1+2+3+4 gives "10", the only text
// printed, since the band itself prints nothing.
TEST(TextControls, DisabledDetailStillCountsItsRecords)
{
    PinScreen pin;
    MemoryRecordSource src({{"VALOR", FieldKind::Float, 0}});
    for (int i = 1; i <= 4; ++i)
        src.appendRow({double(i)});
    src.first();
    TBandReport rep;
    rep.SetDataSet(&src);
    rep.Bands().SetHasDetail(true)->Enabled = false;
    auto* total = new TBRExpr(rep.Bands().SetHasSummary(true));
    total->SetExpression(QStringLiteral("SUM(VALOR)"));
    rep.Preview();
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(), QStringList({QStringLiteral("10")}));
}

TEST(TextControls, OnPrintReplacesTheTextForOnePrint)
{
    PinScreen pin;
    TBandReport rep;
    // With no data source the report would otherwise print nothing; this forces the detail band
    // out once.
    rep.PrintIfEmpty = true;
    auto* l = new TBRLabel(rep.Bands().SetHasDetail(true), QStringLiteral("antes"));
    // The handler changes only the value being printed; PrintText afterwards is still the caption
    // "antes".
    l->OnPrint = [](TBRCustomLabel*, QString& v) { v = v.toUpper() + QStringLiteral("!"); };
    rep.Preview();
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(), QStringList({QStringLiteral("ANTES!")}));
    EXPECT_EQ(l->PrintText(), QStringLiteral("antes"));
}

namespace {
// Word wrap by the rule itself: a word joins the line while the whole line,
// measured as one text, stays within the width; a word too wide on its own
// goes on over the next lines, broken at the width.  Without word wrap (or
// width) it is cut (the first piece below the width, a later one within it).
QStringList wrapByWholeLines(QString s, int limit, const QFont& font, int zoom, bool wordWrap)
{
    const QFontMetrics fm(font, measuringDevice());
    // Measured width scaled by the zoom percent with integer division, e.g. an advance of 99 at
    // zoom 150 gives (99+1)*150/100 = 150.
    auto width = [&](const QString& t) { return (fm.horizontalAdvance(t) + 1) * zoom / 100; };
    QStringList out;
    QString current;
    // Set once a line is cut without word wrap; every later word is then dropped.
    bool closed = false;
    auto addWord = [&](QString w) {
        if (closed)
            return;
        if (width(current + w) > limit && wordWrap && limit > 0) {
            // a new line; a word wider than the limit broken over lines
            if (!current.isEmpty())
                out << current;
            current.clear();
            // Emits the longest prefix that fits, but at least one character, so the loop always
            // shortens w and ends even when a single letter is wider than the limit.
            while (width(w) > limit) {
                int i = 1;
                while (i < w.size() && width(w.left(i + 1)) <= limit)
                    ++i;
                out << w.left(i);
                w.remove(0, i);
            }
        } else if (width(current + w) > limit) {
            if (current.isEmpty()) {
                int i = 0;
                while (i < w.size() && width(current + w[i]) < limit)
                    current += w[i++];
                w.clear();
            }
            out << current;
            current.clear();
            // A word still too wide is chopped until it fits within the limit, or emptied when the
            // limit is 0.
            if (width(w) > limit) {
                if (limit == 0)
                    w.clear();
                else
                    while (!w.isEmpty() && width(w) > limit)
                        w.chop(1);
                out << w;
                w.clear();
            }
            if (!wordWrap) {
                w.clear();
                closed = true;
            }
        }
        current += w;
    };
    // Words end just after each space or hyphen, keeping the separator, so "pré-pago " gives
    // "pré-" and "pago ".
    int start = 0;
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('-')) {
            addWord(s.mid(start, i - start + 1));
            start = i + 1;
        }
    if (start < s.size())
        addWord(s.mid(start));
    if (!closed)
        out << current;
    return out;
}
} // namespace

// Compares the control's layout with the reference rule over 900 random texts, so any case where
// line-by-line measurement differs from whole-line measurement shows up.
TEST(TextControls, WrappedLinesAreTheSameAsWhenEveryLineIsMeasuredWhole)
{
    PinScreen pin;
    // Texts of accented words, hyphens, runs of spaces, long words and
    // kerning pairs, in fonts, sizes and zooms of every kind.
    static const char* const words[] = {"Assistência", "técnica", "AVTAWAY", "troca", "de", "tela", "—", "Ação",
                                        "conexão", "fi", "ffl", "W.", "Yo", "T", "pré-pago", "R$", "1.234,56",
                                        "  ", "-", "abcdefghijklmnopqrstuvwxyzabcdefghij", "LT", "Pç", "«x»"};
    struct Case {
        QFont font;
        int zoom;
    };
    const Case cases[] = {{QFont(QStringLiteral("Arial"), 10), 100},
                          {QFont(QStringLiteral("Arial"), 14, QFont::Bold), 100},
                          {QFont(QStringLiteral("Times New Roman"), 9, -1, true), 100},
                          {QFont(QStringLiteral("Courier New"), 8), 100},
                          {QFont(QStringLiteral("Arial"), 11), 150},
                          {QFont(QStringLiteral("Arial"), 72), 100}};
    // A fixed-seed linear congruential generator, so the same 900 texts are built on every run;
    // bits above 16 are taken, reduced modulo n.
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int compared = 0;
    for (const Case& c : cases) {
        TBandReport rep;
        rep.SetZoom(c.zoom);
        auto* l = new TBRLabel(rep.Bands().SetHasDetail(true));
        l->SetAutoSize(false);
        l->SetFont(c.font);
        for (int t = 0; t < 150; ++t) {
            QString text;
            // 0–24 words, each followed by a space three times in four; wrap is on four times in
            // five and the width is 0–399.
            const int n = int(next(25));
            for (int w = 0; w < n; ++w)
                text += QString::fromUtf8(words[next(std::size(words))]) + (next(4) ? QStringLiteral(" ") : QString());
            const bool wrap = next(5) != 0;
            const int limit = int(next(400));
            l->SetWordWrap(wrap);
            l->SetPixelWidth(limit);
            l->SetCaption(text);
            // The reference gets the width the control actually holds after SetPixelWidth, not the
            // requested value.
            ASSERT_EQ(l->FormattedLines, wrapByWholeLines(text, l->PixelWidth(), c.font, c.zoom, wrap))
                << c.font.family().toStdString() << " " << c.font.pointSize() << " zoom " << c.zoom << " width "
                << l->PixelWidth() << " text \"" << text.toStdString() << "\"";
            ++compared;
        }
    }
    // 6 cases × 150 texts; a lower count would mean a case was left out.
    EXPECT_EQ(compared, 900);
}
