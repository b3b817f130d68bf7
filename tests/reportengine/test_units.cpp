// Rounding, unit conversions, paper sizes, alignment inside a band, frames.

#include "bandrpt.h"
#include "brctrls.h"
#include "brglobals.h"
#include "brprinter.h"
#include "brunits.h"

#include <gtest/gtest.h>

namespace {
// Pins 96 pixels per inch for the scope, which the pixel and character conversions below depend
// on.
struct PinScreen {
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};
} // namespace

// Exact halves go to the even neighbour (2.5 → 2, 3.5 → 4, -2.5 → -2); any other fraction rounds
// to the nearest integer.
TEST(Units, RoundingGoesToTheEvenNeighbourOnHalves)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {793.7007, 794}, {-793.7, -794}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(brRound(c.in), c.out) << c.in;
}

// Native unit is 0.1 mm: 25.4 mm and 1 inch are 254; at 96 ppi, 96 pixels make one inch (254) and
// 48 make 127.
TEST(Units, ConversionTable)
{
    PinScreen pin;
    TBRBandSize s; // any holder
    struct Case {
        TBRUnit unit;
        bool horizontal;
        double value;  // in the unit
        double native; // 0.1 mm
    } cases[] = {
        {TBRUnit::MM, true, 25.4, 254},
        {TBRUnit::Inches, true, 1, 254},
        {TBRUnit::Pixels, true, 96, 254},
        {TBRUnit::Pixels, false, 48, 127},
        {TBRUnit::Native, false, 123.4, 123.4},
        // Character cells of a 10-point font: 80/10/2.54 mm wide, 145.3/10/2.54 mm high.
        {TBRUnit::Characters, true, 1, 80.0 / 10 / 2.54 * 10},
        {TBRUnit::Characters, false, 2, 145.3 / 10 / 2.54 * 10 * 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(s.ToNative(c.unit, c.horizontal, c.value), c.native, 1e-9) << int(c.unit);
        EXPECT_NEAR(s.FromNative(c.unit, c.horizontal, c.native), c.value, 1e-9) << int(c.unit);
    }
}

// The holder keeps the native value; changing units only changes how it is read, so 25.4 mm reads
// back as 1 inch.
TEST(Units, HolderStoresNativeAndReadsInItsUnit)
{
    TBRBandSize s;
    s.SetUnits(TBRUnit::MM);
    s.SetHeight(25.4);
    EXPECT_DOUBLE_EQ(s.Native(TBRBandSize::HeightIndex), 254);
    s.SetUnits(TBRUnit::Inches);
    EXPECT_DOUBLE_EQ(s.Height(), 1);
}

// Landscape swaps A4 to 297 × 210 mm; width changes are ignored unless the paper is Custom, and 0
// columns becomes 1.
TEST(Units, PaperSizeSetsPageDimensionsAndGuardsThem)
{
    TBandReport rep;
    TBRPage& page = rep.Page();
    page.SetUnits(TBRUnit::MM);
    page.SetOrientation(TPrinterOrientation::poLandscape);
    page.SetPaperSize(TBRPaperSize::A4);
    EXPECT_DOUBLE_EQ(page.Width(), 297);
    EXPECT_DOUBLE_EQ(page.Length(), 210);
    page.SetWidth(100); // ignored until the paper is Custom
    EXPECT_DOUBLE_EQ(page.Width(), 297);
    page.SetPaperSize(TBRPaperSize::Custom);
    page.SetWidth(100);
    EXPECT_DOUBLE_EQ(page.Width(), 100);
    page.SetOrientation(TPrinterOrientation::poPortrait);
    page.SetPaperSize(TBRPaperSize::Note);
    EXPECT_DOUBLE_EQ(page.Length(), 279.0);
    page.SetColumns(0);
    EXPECT_EQ(page.Columns(), 1);
}

TEST(Units, PaperTableCodes)
{
    EXPECT_EQ(paperCode(TBRPaperSize::A4), 9);
    EXPECT_EQ(paperCode(TBRPaperSize::Custom), 256);
    EXPECT_EQ(paperCode(TBRPaperSize::ESheet), 26);
    EXPECT_DOUBLE_EQ(paperInfo(TBRPaperSize::Env9).width, 98.43);
    EXPECT_EQ(binCode(TBRBin::Cassette), 14);
    EXPECT_EQ(binCode(TBRBin::Auto), 7);
}

// Band 300 px, label 101 px: centred left is (300−101)/2 = 99.5, taken as 99; right aligned is
// 300−101 = 199.
TEST(Units, AlignToBandCentresRoundingTowardZero)
{
    PinScreen pin;
    TBandReport rep;
    TBRBand* band = rep.Bands().SetHasDetail(true);
    band->Size().SetNative(TBRBandSize::WidthIndex, band->Size().ToNative(TBRUnit::Pixels, true, 300));
    auto* label = new TBRLabel(band, QStringLiteral("x"));
    label->SetAutoSize(false);
    label->SetPixelWidth(101);
    label->SetAlignment(TAlignment::taCenter);
    label->SetAlignToBand(true);
    EXPECT_EQ(label->PixelLeft(), 99);
    label->SetAlignment(TAlignment::taRightJustify);
    EXPECT_EQ(label->PixelLeft(), 199);
    label->SetAlignment(TAlignment::taLeftJustify);
    EXPECT_EQ(label->PixelLeft(), 0);
}

// The argument is device pixels per 0.1 mm; a width of 1 comes out as 8 at 600 dpi and 1 at 96
// dpi, 0 gives 0 and -1 gives 1.
TEST(Units, FrameThickness)
{
    TBRFrame f;
    f.Width = 1;
    EXPECT_EQ(f.Thickness(600 / 254.0), 8); // one point at 600 dpi
    EXPECT_EQ(f.Thickness(96 / 254.0), 1);
    f.Width = 0;
    EXPECT_EQ(f.Thickness(600 / 254.0), 0);
    f.Width = -1;
    EXPECT_EQ(f.Thickness(600 / 254.0), 1);
}
