/*
 * Converts and stores report measurements. Each TBRUnitBase keeps its values in native units of
 * 0.1 mm and converts them on every get and set through the current unit; ValueChanged is called
 * only when a stored value really changes. TBRPage builds the page set-up on this: a named paper
 * size fixes the width and length, and changes to the page size, paper or columns make the report
 * rearrange its bands. TBRPrintableSize passes changes to its owner's BoundsChanged, guarded
 * against re-entry. TBRFrame turns a line width in points into device pixels and paints each drawn
 * side as a filled strip.
 */
#include "brunits.h"

#include "bandrpt.h"
#include "brcanvas.h"
#include "brprintable.h"

TBRUnitBase::TBRUnitBase(int valueCount)
    : PixelsPerInch(screenPixelsPerInch()), values_(size_t(valueCount), 0.0), units_(defaultUnit()),
      saved_(defaultUnit())
{
}

// Only one unit is saved, so pushes do not nest: a second PushPixels before PopUnits saves Pixels,
// and PopUnits then stays in pixels.
void TBRUnitBase::PushPixels()
{
    saved_ = units_;
    units_ = TBRUnit::Pixels;
}

void TBRUnitBase::PopUnits() { units_ = saved_; }

namespace {
// A character cell in millimetres for the Characters unit. A size of zero or less counts as 10
// points; at 10 points a horizontal cell is 80 / 10 / 2.54, about 3.15 mm.
double cellMM(double fontSize, bool horizontal)
{
    if (fontSize <= 0)
        fontSize = 10;
    return (horizontal ? 80.0 : 145.3) / fontSize / 2.54;
}
} // namespace

// Pixels are scaled by Zoom. At 96 ppi, 254 native units (one inch) give 254 / (254 / 96) = 96
// pixels, and 192 at Zoom 200. Without a FontSize callback, characters use 10 points.
double TBRUnitBase::FromNative(TBRUnit unit, bool horizontal, double v) const
{
    double ppi = PixelsPerInch > 0 ? PixelsPerInch : 96;
    switch (unit) {
    case TBRUnit::MM: return v / 10;
    case TBRUnit::Inches: return v / 254;
    case TBRUnit::Pixels: return v / (254 / ppi) * Zoom / 100;
    case TBRUnit::Characters: return v / cellMM(FontSize ? FontSize() : 10, horizontal) / 10;
    case TBRUnit::Native: return v;
    }
    return v;
}

// The inverse of FromNative. At 96 ppi and Zoom 100, 96 pixels give 254 / 96 * 96 = 254 native
// units, and 2 horizontal characters at 10 points give about 3.15 * 2 * 10 = 63.
double TBRUnitBase::ToNative(TBRUnit unit, bool horizontal, double v) const
{
    double ppi = PixelsPerInch > 0 ? PixelsPerInch : 96;
    switch (unit) {
    case TBRUnit::MM: return v * 10;
    case TBRUnit::Inches: return v * 254;
    case TBRUnit::Pixels: return 254 / ppi * v / Zoom * 100;
    case TBRUnit::Characters: return cellMM(FontSize ? FontSize() : 10, horizontal) * v * 10;
    case TBRUnit::Native: return v;
    }
    return v;
}

double TBRUnitBase::GetValue(int index) const { return FromNative(units_, IsHorizontal(index), values_[size_t(index)]); }

// The comparison is made after conversion, so setting the value that is already stored raises no
// ValueChanged.
void TBRUnitBase::SetValue(int index, double value)
{
    double n = ToNative(units_, IsHorizontal(index), value);
    if (n == values_[size_t(index)])
        return;
    values_[size_t(index)] = n;
    ValueChanged(index);
}

// No unit conversion here; the value is stored as given, and ValueChanged still runs on a change.
void TBRUnitBase::SetNative(int index, double value)
{
    if (value == values_[size_t(index)])
        return;
    values_[size_t(index)] = value;
    ValueChanged(index);
}

QList<double> TBRUnitBase::Values() const { return QList<double>(values_.begin(), values_.end()); }

// Copies stored values without calling ValueChanged. Extra values are ignored, and indexes the
// list does not reach keep their old values.
void TBRUnitBase::SetValues(const QList<double>& values)
{
    for (int i = 0; i < values.size() && i < int(values_.size()); ++i)
        values_[size_t(i)] = values[i];
}

// ---------------------------------------------------------------- page

TBRPage::TBRPage(TCustomBandReport* report) : TBRUnitBase(7), report_(report)
{
    // New page set-up: U.S. letter with half-inch margins, else A4 with 10 mm.
    SetBottomMargin(0);
    if (defaultUnit() == TBRUnit::Inches) {
        // The unit is set before the margins so that 0.5 is read as inches and 10 as millimetres.
        units_ = TBRUnit::Inches;
        SetPaperSize(TBRPaperSize::Letter);
        SetTopMargin(0.5);
        SetBottomMargin(0.5);
        SetLeftMargin(0.5);
        SetRightMargin(0.5);
    } else {
        units_ = TBRUnit::MM;
        SetPaperSize(TBRPaperSize::A4);
        SetTopMargin(10);
        SetBottomMargin(10);
        SetLeftMargin(10);
        SetRightMargin(10);
    }
    SetColumnSpace(0);
}

void TBRPage::SetValue(int index, double value)
{
    // While a named paper size is chosen, width and length set from outside are dropped;
    // SetPaperSize gets past this by marking the page Custom while it writes them.
    if ((index == LengthIndex || index == WidthIndex) && paperSize_ != TBRPaperSize::Custom)
        return;
    TBRUnitBase::SetValue(index, value);
}

void TBRPage::ValueChanged(int index)
{
    if (report_ && (index == LengthIndex || index == WidthIndex))
        report_->ArrangeBands();
}

void TBRPage::SetColumns(int n)
{
    // A count below one is ignored.
    if (n < 1 || n == columns_)
        return;
    columns_ = n;
    if (report_)
        report_->ArrangeBands();
}

void TBRPage::SetOrientation(TPrinterOrientation o)
{
    orientation_ = o;
    // Applying the paper size again swaps width and length for the new orientation. For Default or
    // Custom the stored sizes are left as they are.
    SetPaperSize(paperSize_);
}

void TBRPage::SetPaperSize(TBRPaperSize s)
{
    if (s != TBRPaperSize::Default && s != TBRPaperSize::Custom) {
        // The paper table is read in millimetres. The page is marked Custom for a moment so that
        // TBRPage::SetValue accepts width and length; in landscape the table's length becomes the
        // width.
        TBRUnit saved = units_;
        units_ = TBRUnit::MM;
        paperSize_ = TBRPaperSize::Custom;
        const TBRPaperInfo& info = paperInfo(s);
        bool landscape = orientation_ == TPrinterOrientation::poLandscape;
        SetWidth(landscape ? info.length : info.width);
        SetLength(landscape ? info.width : info.length);
        units_ = saved;
    }
    paperSize_ = s;
    if (report_)
        report_->ArrangeBands();
}

// ---------------------------------------------------------------- printable size

void TBRPrintableSize::ValueChanged(int index)
{
    // updating_ keeps a BoundsChanged that itself sets a size from calling BoundsChanged again.
    if (owner_ && !updating_) {
        updating_ = true;
        owner_->BoundsChanged();
        updating_ = false;
    }
}

// ---------------------------------------------------------------- frame

int TBRFrame::Thickness(double factor) const
{
    // A width of -1 always gives a one-pixel line.
    if (Width == -1)
        return 1;
    // Points to device pixels: Width / 72 inch * 254 native units * factor. For example, 1 point
    // at 0.1 pixel per native unit gives 0.35, which rounds to 0 and is raised to 1. Only a width
    // of 0 gives 0.
    int t = brRound(Width / 72.0 * 254 * factor);
    if (t < 1 && Width >= 1)
        t = 1;
    return t;
}

// The sides are filled strips inside the rectangle, so where two sides meet their corners overlap.
// The brush is made clear again at the end so later shapes drawn on the canvas are not filled.
void TBRFrame::Draw(TBRCanvas* canvas, int l, int t, int r, int b, double xFactor, double yFactor) const
{
    if (!canvas || !AnyFrame())
        return;
    int tx = Thickness(xFactor);
    int ty = Thickness(yFactor);
    canvas->setBrush(Color, true);
    canvas->setPen(Color, 1, Style);
    if (DrawTop)
        canvas->fillRect(l, t, r, t + ty);
    if (DrawBottom)
        canvas->fillRect(l, b - ty, r, b);
    if (DrawLeft)
        canvas->fillRect(l, t, l + tx, b);
    if (DrawRight)
        canvas->fillRect(r - tx, t, r, b);
    canvas->setBrush(Color, false);
}
