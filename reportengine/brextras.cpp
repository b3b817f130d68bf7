/*
 * Prints the horizontal rule, the export-aware shape and the fitted picture. Each Print adds the
 * band offset to the control's native geometry and converts it to printer pixels. It hands the
 * shape or picture to the report's export filter when one is set, and draws on the printer canvas
 * only when the report prints to the device. TBRGrDBImage::Print takes the picture from the blob
 * field or from the control itself, lets DrawRect place it, and clips to the control while
 * drawing.
 */
#include "brextras.h"

#include "bandrpt.h"
#include "brexport.h"
#include "brpicture.h"
#include "brprinter.h"

namespace {
// The width and height are set as pixels between PushPixels and PopUnits, which brings back the
// size's previous units afterwards.
void initialSize(TBRPrintable* p, int width, int height)
{
    p->Size().PushPixels();
    p->Size().SetWidth(width);
    p->Size().SetHeight(height);
    p->Size().PopUnits();
}

struct NativeRect {
    double L, T, W, H;
};

// Left and top are shifted by the band offset; width and height are not.
NativeRect nativeRect(const TBRPrintable* p, double OfsX, double OfsY)
{
    return {p->Size().Native(TBRPrintableSize::LeftIndex) + OfsX, p->Size().Native(TBRPrintableSize::TopIndex) + OfsY,
            p->Size().Native(TBRPrintableSize::WidthIndex), p->Size().Native(TBRPrintableSize::HeightIndex)};
}
} // namespace

// ================================================================ rule

TBRHRule::TBRHRule(QObject* parent) : TBRPrintable(parent) { initialSize(this, 100, 10); }

void TBRHRule::Print(double OfsX, double OfsY)
{
    TCustomBandReport* r = ParentReport();
    if (!IsShown() || !printer_ || !r)
        return;
    const NativeRect n = nativeRect(this, OfsX, OfsY);
    // The export receives the shape at its top-left corner in printer pixels, even when nothing is
    // then drawn on the device.
    if (r->ExportFilter)
        r->ExportFilter->AcceptShape(printer_->XPos(n.L), printer_->YPos(n.T), this);
    TBRCanvas* c = printer_->Canvas();
    if (!r->PrintToDevice || !c)
        return;
    c->setPen(pen_.Color, pen_.Width, pen_.Style);
    c->setBrush(brush_.Color, brush_.Solid);
    // The line runs at the vertical middle, e.g. top 100 and height 10 in native units put it at
    // the printer position of 105.
    const int y = printer_->YPos(n.T + n.H / 2);
    c->line(printer_->XPos(n.L), y, printer_->XPos(n.L + n.W), y);
}

// ================================================================ PDF shape

TBRPDFShape::TBRPDFShape(QObject* parent) : TBRPrintable(parent) { initialSize(this, 100, 10); }

void TBRPDFShape::Print(double OfsX, double OfsY)
{
    TCustomBandReport* r = ParentReport();
    if (!IsShown() || !printer_ || !r)
        return;
    const NativeRect n = nativeRect(this, OfsX, OfsY);
    if (r->ExportFilter)
        r->ExportFilter->AcceptShape(printer_->XPos(n.L), printer_->YPos(n.T), this);
    TBRCanvas* c = printer_->Canvas();
    // A rounded rectangle is a shape of the export only: the canvas gets
    // nothing for it.
    if (!r->PrintToDevice || !c || ShapeType == TBRShapeType::qrsRoundRect)
        return;
    c->setPen(pen_.Color, pen_.Width, pen_.Style);
    c->setBrush(brush_.Color, brush_.Solid);
    const int l = printer_->XPos(n.L), t = printer_->YPos(n.T);
    const int rt = printer_->XPos(n.L + n.W), b = printer_->YPos(n.T + n.H);
    // The outline of a rectangle stays inside the control.
    const int inset = pen_.Style == Qt::NoPen ? 0 : pen_.Width / 2;
    // The corner size is a tenth of the pixel width through RoundFactor; with a 3-pixel pen the
    // inset is 1.
    brDrawShape(c, ShapeType, l, t, rt, b, printer_->XPos(n.L + n.W / 2), printer_->YPos(n.T + n.H / 2),
                int(PixelWidth() * RoundFactor), inset);
}

// ================================================================ fitted picture

TBRGrDBImage::TBRGrDBImage(QObject* parent) : TBRCustomImage(parent) { initialSize(this, 105, 105); }

void TBRGrDBImage::SetPicture(const QImage& image)
{
    picture_ = image;
    pictureLoaded_ = true;
}

QRect TBRGrDBImage::DrawRect(const QImage& picture, const QRect& control, double OfsX, double OfsY) const
{
    // An empty rectangle makes Print skip both the export and the drawing.
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || !printer_)
        return {};
    // Stretching fills the control whatever the picture's aspect ratio.
    if (stretch_)
        return control;
    const NativeRect n = nativeRect(this, OfsX, OfsY);
    if (n.W <= 0 || n.H <= 0)
        return {};
    const double pw = picture.width(), ph = picture.height();
    const double ratio = pw / ph;
    // Right and bottom are one past the QRect edges, so r - l and b - t are the full width and
    // height.
    int l = control.left(), t = control.top(), r = control.right() + 1, b = control.bottom() + 1;
    if (clipImage_) {
        // The picture keeps its natural size: pixels over screen pixels per inch, times 254 and
        // the printer scale, e.g. 96 pixels at 96 ppi give 254 before scaling; the clip in Print
        // cuts off any overflow.
        const double ppi = screenPixelsPerInch();
        const int w = brRound(pw / ppi * 254 * printer_->XScale);
        const int h = brRound(ph / ppi * 254 * printer_->YScale);
        QRect d(l, t, w, h);
        if (center_)
            d.translate(brDiv(control.width() - w, 2), brDiv(control.height() - h, 2));
        return d;
    }
    // True when the picture's aspect ratio is at least the control's, e.g. 200 x 100 in a 100 x
    // 100 control: 100/100 <= 200/100.
    const bool wider = ph / n.H <= pw / n.W;
    // keepWidth keeps the full width and moves the bottom to width over ratio; keepHeight keeps
    // the full height and moves the right to height times ratio.
    auto keepWidth = [&] { b = printer_->YPos(n.T + n.W / ratio); };
    auto keepHeight = [&] { r = printer_->XPos(n.L + n.H * ratio); };
    switch (fitMode_) {
    case TFitMode::fmKeepWidth:
        keepWidth();
        break;
    case TFitMode::fmKeepHeight:
        keepHeight();
        break;
    // Proportional keeps the height for a wider picture, so it covers the control and overflows
    // the width; fmInsideProp below does the opposite, so the picture fits inside and is centred.
    case TFitMode::fmProportional:
        if (wider)
            keepHeight();
        else
            keepWidth();
        break;
    case TFitMode::fmInsideProp:
        if (wider) {
            keepWidth();
            // Half the leftover height, e.g. a 100-pixel control and a 60-pixel picture height
            // shift it down by 20.
            const int shift = brDiv(control.height() - (b - t), 2);
            t += shift;
            b += shift;
        } else {
            keepHeight();
            const int shift = brDiv(control.width() - (r - l), 2);
            l += shift;
            r += shift;
        }
        break;
    }
    return QRect(l, t, r - l, b - t);
}

void TBRGrDBImage::Print(double OfsX, double OfsY)
{
    TCustomBandReport* r = ParentReport();
    if (!IsShown() || !printer_ || !r)
        return;
    // A bound blob field takes precedence over the control's own picture.
    const QImage picture = FieldIsBlob() ? LoadPicture() : picture_;
    const QRect control = controlRect(OfsX, OfsY);
    const QRect draw = DrawRect(picture, control, OfsX, OfsY);
    if (!draw.isEmpty()) {
        if (r->ExportFilter) {
            // ContentAdvanced is set only when an export filter received the picture.
            exportPicture(picture, control, draw, false);
            ContentAdvanced = true;
        }
        TBRCanvas* c = printer_->Canvas();
        if (r->PrintToDevice && c) {
            // The clip's right and bottom are exclusive, as in DrawRect.
            c->setClip(control.left(), control.top(), control.right() + 1, control.bottom() + 1);
            brDrawPicture(c, draw.left(), draw.top(), draw.right() + 1, draw.bottom() + 1, picture);
            c->clearClip();
        }
    }
    // The base Print runs even when no picture was drawn.
    TBRPrintable::Print(OfsX, OfsY);
}
