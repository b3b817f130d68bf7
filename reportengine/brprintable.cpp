/*
 * Holds the geometry, frame, colour and alignment shared by controls printed in a band or on a
 * report page, and draws the frame during a run. Position and size live in a size holder in native
 * units; the pixel accessors convert through it and write back only when the rounded pixel value
 * really changes. Alignment to the band is reapplied when the alignment, the AlignToBand flag, the
 * bounds or the band width changes, with a flag against re-entry. Prepare must run before Print so
 * that the printer is known, and Unprepare clears it again.
 */
#include "brprintable.h"

#include "bandrpt.h"
#include "brprinter.h"
#include "brshapes.h"

TBRPrintable::TBRPrintable(QObject* parent) : QObject(parent), size_(std::make_unique<TBRPrintableSize>(this))
{
    // Takes the units of the report; created 10 x 10 pixels.
    if (TCustomBandReport* r = ParentReport()) {
        // The control takes the report's units, and its font-relative sizes follow the report's
        // current font size each time they are asked for.
        size_->SetUnits(r->Units());
        size_->FontSize = [r] { return r->Font().pointSizeF(); };
    }
    // Switching the holder to pixels for the defaults makes 10 mean 10 pixels in any report unit;
    // PopUnits then restores the units set just above.
    size_->PushPixels();
    size_->SetWidth(10);
    size_->SetHeight(10);
    size_->PopUnits();
}

TBRPrintable::~TBRPrintable() = default;

void TBRPrintable::SetBounds(double left, double top, double width, double height)
{
    size_->SetLeft(left);
    size_->SetTop(top);
    size_->SetWidth(width);
    size_->SetHeight(height);
}

TCustomBandReport* TBRPrintable::ParentReport() const
{
    // A report parent is taken first; for a band parent the band's report is used, and any other
    // parent gives null.
    if (auto* r = qobject_cast<TCustomBandReport*>(parent()))
        return r;
    if (auto* b = ParentBand())
        return b->ParentReport();
    return nullptr;
}

TBRCustomBand* TBRPrintable::ParentBand() const { return qobject_cast<TBRCustomBand*>(parent()); }

namespace {
int toPixels(const TBRUnitBase& s, bool horizontal, double native)
{
    return brRound(s.FromNative(TBRUnit::Pixels, horizontal, native));
}
} // namespace

int TBRPrintable::PixelLeft() const { return toPixels(*size_, true, size_->Native(TBRPrintableSize::LeftIndex)); }
int TBRPrintable::PixelTop() const { return toPixels(*size_, false, size_->Native(TBRPrintableSize::TopIndex)); }
int TBRPrintable::PixelWidth() const { return toPixels(*size_, true, size_->Native(TBRPrintableSize::WidthIndex)); }
int TBRPrintable::PixelHeight() const
{
    return toPixels(*size_, false, size_->Native(TBRPrintableSize::HeightIndex));
}

void TBRPrintable::SetPixelLeft(int v)
{
    // Comparing rounded pixels keeps the native value untouched when nothing visibly moves, so a
    // value such as 12.4 pixels is not snapped to 12 just by being set again.
    if (v != PixelLeft())
        size_->SetNative(TBRPrintableSize::LeftIndex, size_->ToNative(TBRUnit::Pixels, true, v));
}

void TBRPrintable::SetPixelWidth(int v)
{
    if (v != PixelWidth())
        size_->SetNative(TBRPrintableSize::WidthIndex, size_->ToNative(TBRUnit::Pixels, true, v));
}

void TBRPrintable::SetPixelHeight(int v)
{
    if (v != PixelHeight())
        size_->SetNative(TBRPrintableSize::HeightIndex, size_->ToNative(TBRUnit::Pixels, false, v));
}

void TBRPrintable::SetAlignment(TAlignment a)
{
    alignment_ = a;
    ApplyAlignToBand();
}

void TBRPrintable::SetAlignToBand(bool on)
{
    alignToBand_ = on;
    ApplyAlignToBand();
}

bool TBRPrintable::IsShown() const { return enabled_; }

void TBRPrintable::ApplyAlignToBand()
{
    // Moving the control makes the size holder call BoundsChanged, which comes back here;
    // aligning_ stops that second pass.
    if (!alignToBand_ || aligning_)
        return;
    aligning_ = true;
    if (alignment_ == TAlignment::taLeftJustify) {
        SetPixelLeft(0);
    } else if (TBRCustomBand* band = ParentBand()) {
        // Example: a band 400 pixels wide with a control 100 wide puts it at 300 for right justify
        // and at 150 when centred.
        int bandWidth = brRound(band->Size().FromNative(TBRUnit::Pixels, true,
                                                        band->Size().Native(TBRBandSize::WidthIndex)));
        if (alignment_ == TAlignment::taRightJustify)
            SetPixelLeft(bandWidth - PixelWidth());
        else
            SetPixelLeft(brDiv(bandWidth - PixelWidth(), 2));
    }
    aligning_ = false;
}

void TBRPrintable::BoundsChanged() { ApplyAlignToBand(); }

void TBRPrintable::Prepare()
{
    isPrinting_ = true;
    TCustomBandReport* r = ParentReport();
    printer_ = r ? r->ReportPrinter() : nullptr;
    PrintFinished = true;
}

void TBRPrintable::Unprepare()
{
    isPrinting_ = false;
    printer_ = nullptr;
}

void TBRPrintable::ParentResized(int kind)
{
    // Only kind 2 re-aligns; every other kind is ignored here.
    if (kind == 2)
        ApplyAlignToBand();
}

void TBRPrintable::GetExpandedHeight(double&) {}

void TBRPrintable::FetchContent() {}

void TBRPrintable::DrawFrame(double OfsX, double OfsY, double extraHeight)
{
    TCustomBandReport* r = ParentReport();
    // Without Prepare there is no printer, so nothing is drawn outside a run; a frame with no
    // sides is skipped as well.
    if (!printer_ || !r || !frame_.AnyFrame())
        return;
    double l = size_->Native(TBRPrintableSize::LeftIndex) + OfsX;
    double t = size_->Native(TBRPrintableSize::TopIndex) + OfsY;
    double w = size_->Native(TBRPrintableSize::WidthIndex);
    double h = size_->Native(TBRPrintableSize::HeightIndex) + extraHeight;
    // Edges are mapped separately, so the right and bottom edges include the width, height and
    // extra height in native units before conversion.
    const int left = printer_->XPos(l), top = printer_->YPos(t);
    const int right = printer_->XPos(l + w), bottom = printer_->YPos(t + h);
    if (r->PrintToDevice && printer_->Canvas())
        frame_.Draw(printer_->Canvas(), left, top, right, bottom, printer_->XScale, printer_->YScale);
    if (r->ExportFilter) {
        // A picture's background would cover the picture sent before it.
        const bool background = !transparent_ && !qobject_cast<const TBRCustomImage*>(this);
        // A null colour tells the export that the frame has no background to fill.
        brExportFrame(r->ExportFilter, frame_, left, top, right, bottom, printer_->XScale, printer_->YScale,
                      background ? &color_ : nullptr);
    }
}

// The base control prints only its frame; extra height stays zero.
void TBRPrintable::Print(double OfsX, double OfsY) { DrawFrame(OfsX, OfsY); }
