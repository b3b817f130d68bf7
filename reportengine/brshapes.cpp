/*
 * Draws the shape and database-picture report controls, and turns frames and fills into shapes for
 * export filters. Each Print adds the band offset to the control's native position, converts it to
 * device pixels through the printer's XPos/YPos, offers the result to the report's export filter,
 * and then draws on the printer's canvas when the report prints to the device. The export helpers
 * reuse a local TBRShape whose native size is reset from device sizes divided by the filter's
 * factors. Pictures come from a blob field of the bound record source, resolved in Prepare and
 * dropped in Unprepare.
 */
#include "brshapes.h"

#include "bandrpt.h"
#include "brexport.h"
#include "brpicture.h"
#include "brprinter.h"
#include "recordsource.h"

#include <QPainter>

// ================================================================ shape

TBRShape::TBRShape(QObject* parent) : TBRPrintable(parent)
{
    // The default size is set in pixels, 65 by 65, and the previous units are restored afterwards.
    Size().PushPixels();
    Size().SetWidth(65);
    Size().SetHeight(65);
    Size().PopUnits();
}

// Draws one shape in device pixels between l,t and r,b. Only the rectangle uses inset, which moves
// every side inward. The single lines run through xMid or yMid, and the two-line kinds put their
// second line one pixel inside the right or bottom edge.
void brDrawShape(TBRCanvas* c, TBRShapeType type, int l, int t, int r, int b, int xMid, int yMid, int corner,
                 int inset)
{
    switch (type) {
    case TBRShapeType::qrsRectangle:
        c->rectangle(l + inset, t + inset, r - inset, b - inset);
        break;
    case TBRShapeType::qrsCircle:
        c->ellipse(l, t, r, b);
        break;
    case TBRShapeType::qrsVertLine:
        c->line(xMid, t, xMid, b);
        break;
    case TBRShapeType::qrsHorLine:
        c->line(l, yMid, r, yMid);
        break;
    case TBRShapeType::qrsTopAndBottom:
        c->line(l, t, r, t);
        c->line(l, b - 1, r, b - 1);
        break;
    case TBRShapeType::qrsRightAndLeft:
        c->line(l, t, l, b);
        c->line(r - 1, t, r - 1, b);
        break;
    case TBRShapeType::qrsRoundRect:
        c->roundRect(l, t, r, b, corner, corner);
        break;
    }
}

void TBRShape::Print(double OfsX, double OfsY)
{
    if (!IsShown() || !printer_)
        return;
    TCustomBandReport* r = ParentReport();
    if (!r)
        return;
    // The position includes the band offset; the width and height do not.
    const double L = Size().Native(TBRPrintableSize::LeftIndex) + OfsX;
    const double T = Size().Native(TBRPrintableSize::TopIndex) + OfsY;
    const double W = Size().Native(TBRPrintableSize::WidthIndex);
    const double H = Size().Native(TBRPrintableSize::HeightIndex);
    // The filter gets only the device position of the top-left corner and reads everything else
    // from the control. This happens even when the report does not print to the device.
    if (r->ExportFilter)
        r->ExportFilter->AcceptShape(printer_->XPos(L), printer_->YPos(T), this);
    TBRCanvas* c = printer_->Canvas();
    if (!r->PrintToDevice || !c)
        return;
    c->setPen(pen_.Color, pen_.Width, pen_.Style);
    c->setBrush(brush_.Color, brush_.Solid);
    // Each edge is converted and rounded on its own, so the drawn width is the difference of two
    // rounded positions.
    const int l = printer_->XPos(L), t = printer_->YPos(T), rt = printer_->XPos(L + W), b = printer_->YPos(T + H);
    // The corner size for rounded rectangles is the control's pixel width times RoundFactor,
    // truncated to an int.
    brDrawShape(c, shape_, l, t, rt, b, printer_->XPos(L + W / 2), printer_->YPos(T + H / 2),
                int(PixelWidth() * RoundFactor));
}

// ================================================================ frames for export filters

namespace {
// One shape handed to the filter at device position (x, y) with a device
// size (w, h).
void sendShape(TBRExportFilter* filter, TBRShape& shape, double x, double y, double w, double h, double xFactor,
               double yFactor)
{
    // Empty sizes and non-positive factors send nothing; the factor check also keeps the divisions
    // below from dividing by zero.
    if (w <= 0 || h <= 0 || xFactor <= 0 || yFactor <= 0)
        return;
    // Dividing by the factors turns device sizes back into native units: for example, w 50 with
    // xFactor 2.5 stores a native width of 20.
    shape.Size().SetNative(TBRPrintableSize::WidthIndex, w / xFactor);
    shape.Size().SetNative(TBRPrintableSize::HeightIndex, h / yFactor);
    filter->AcceptShape(x, y, &shape);
}
} // namespace

void brExportFill(TBRExportFilter* filter, const QColor& color, int l, int t, int r, int b, double xFactor,
                  double yFactor)
{
    if (!filter)
        return;
    // The shape is local and has no parent, so it exists only during this call.
    TBRShape shape(nullptr);
    shape.SetShape(TBRShapeType::qrsRectangle);
    shape.Pen().Style = Qt::NoPen;
    shape.Pen().Width = 0;
    // A solid fill with no outline pen.
    shape.Brush() = {color, true};
    sendShape(filter, shape, l, t, r - l, b - t, xFactor, yFactor);
}

void brExportFrame(TBRExportFilter* filter, const TBRFrame& frame, int l, int t, int r, int b, double xFactor,
                   double yFactor, const QColor* background)
{
    if (!filter)
        return;
    // The background is sent first, so the frame lines reach the filter after it.
    if (background)
        brExportFill(filter, *background, l, t, r, b, xFactor, yFactor);
    if (!frame.AnyFrame())
        return;
    // The thickness is computed per axis: horizontal lines use ty and vertical lines use tx.
    const int tx = frame.Thickness(xFactor);
    const int ty = frame.Thickness(yFactor);
    TBRShape shape(nullptr);
    shape.Brush().Solid = false;
    shape.Pen().Color = frame.Color;
    shape.Pen().Style = frame.Style;
    // A full frame becomes one outlined rectangle that depends only on tx. When tx is zero,
    // nothing is sent, even if ty is positive.
    if (frame.DrawTop && frame.DrawBottom && frame.DrawLeft && frame.DrawRight) {
        if (tx <= 0)
            return;
        // The outline's centre runs half a thickness inside the rectangle,
        // so the stroke covers the same strips as on a device.
        shape.SetShape(TBRShapeType::qrsRectangle);
        shape.Pen().Width = tx;
        // For example, with l 0, t 0, r 100, b 50 and tx = ty = 4, the rectangle sits at (2,2)
        // with a size of 96 by 46, so the 4-pixel stroke spans 0..4 and 96..100.
        sendShape(filter, shape, l + tx / 2.0, t + ty / 2.0, r - l - tx, b - t - ty, xFactor, yFactor);
        return;
    }
    // A partial frame becomes separate strips. Top and bottom are ty high across the full width,
    // and left and right are tx wide down the full height, so the strips overlap at corners where
    // both sides are drawn.
    if (ty > 0) {
        shape.SetShape(TBRShapeType::qrsHorLine);
        shape.Pen().Width = ty;
        if (frame.DrawTop)
            sendShape(filter, shape, l, t, r - l, ty, xFactor, yFactor);
        if (frame.DrawBottom)
            sendShape(filter, shape, l, b - ty, r - l, ty, xFactor, yFactor);
    }
    if (tx > 0) {
        shape.SetShape(TBRShapeType::qrsVertLine);
        shape.Pen().Width = tx;
        if (frame.DrawLeft)
            sendShape(filter, shape, l, t, tx, b - t, xFactor, yFactor);
        if (frame.DrawRight)
            sendShape(filter, shape, r - tx, t, tx, b - t, xFactor, yFactor);
    }
}

// ================================================================ pictures

TBRCustomImage::TBRCustomImage(QObject* parent) : TBRPrintable(parent) {}

// The connection to the record source's destroyed signal must not outlive this image, since its
// lambda writes to this object.
TBRCustomImage::~TBRCustomImage() { QObject::disconnect(dataSetLink_); }

void TBRCustomImage::SetDataSet(RecordSource* ds)
{
    // The old connection is dropped first, so destroying the previous source no longer clears this
    // image's fields.
    QObject::disconnect(dataSetLink_);
    dataSet_ = ds;
    fieldIndex_ = -1;
    // Only a source that is also a QObject can clear the pointer when it is destroyed; any other
    // source is held without that guard.
    if (auto* o = dynamic_cast<QObject*>(ds))
        dataSetLink_ = connect(o, &QObject::destroyed, this, [this] {
            dataSet_ = nullptr;
            fieldIndex_ = -1;
            blob_ = false;
        });
}

void TBRCustomImage::Prepare()
{
    TBRPrintable::Prepare();
    // The field is looked up once per run. A missing source or field gives -1, and the image then
    // counts as not bound to a blob.
    fieldIndex_ = dataSet_ ? dataSet_->fieldIndex(dataField_) : -1;
    blob_ = fieldIndex_ >= 0 && dataSet_->fieldKind(fieldIndex_) == FieldKind::Blob;
}

void TBRCustomImage::Unprepare()
{
    fieldIndex_ = -1;
    blob_ = false;
    exportImage_ = QImage();
    TBRPrintable::Unprepare();
}

QImage TBRCustomImage::LoadPicture() const
{
    // Unbound, non-blob or null fields yield a null image, which Print treats as having no
    // picture.
    if (!FieldIsBlob() || !dataSet_ || dataSet_->fieldIsNull(fieldIndex_))
        return {};
    return brLoadPicture(dataSet_->fieldValue(fieldIndex_).toByteArray());
}

QString TBRCustomImage::DesignText() const
{
    // The text shows the bound field's name, or else the control's object name, in parentheses,
    // such as "(Photo)".
    const bool bound = dataSet_ && dataSet_->fieldIndex(dataField_) >= 0;
    const QString name = bound ? dataSet_->fieldName(dataSet_->fieldIndex(dataField_)) : objectName();
    return QStringLiteral("(") + name + QStringLiteral(")");
}

QRect TBRCustomImage::controlRect(double OfsX, double OfsY) const
{
    const double L = Size().Native(TBRPrintableSize::LeftIndex) + OfsX;
    const double T = Size().Native(TBRPrintableSize::TopIndex) + OfsY;
    const double W = Size().Native(TBRPrintableSize::WidthIndex);
    const double H = Size().Native(TBRPrintableSize::HeightIndex);
    // As in the shape, each far edge is converted on its own, so the width is XPos(L + W) minus l.
    const int l = printer_->XPos(L), t = printer_->YPos(T);
    return QRect(l, t, printer_->XPos(L + W) - l, printer_->YPos(T + H) - t);
}

void TBRCustomImage::exportPicture(const QImage& picture, const QRect& control, const QRect& draw, bool fill)
{
    TCustomBandReport* r = ParentReport();
    if (!r || !r->ExportFilter)
        return;
    // With fill, the whole control is sent. Otherwise only the part of the picture that lies
    // inside the control is sent, and nothing at all when the two do not overlap.
    const QRect visible = fill ? control : draw.intersected(control);
    if (visible.width() < 1 || visible.height() < 1)
        return;
    QImage bitmap(visible.size(), QImage::Format_RGB32);
    // The control's colour shows wherever the picture does not cover the bitmap.
    bitmap.fill(color_);
    if (!picture.isNull() && !draw.isEmpty()) {
        QImage source = picture;
        // A picture more than twice the drawn size in either direction is scaled down smoothly
        // first; any other picture is scaled while it is drawn.
        if (source.width() > 2 * draw.width() || source.height() > 2 * draw.height())
            source = source.scaled(draw.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The draw rectangle is shifted into bitmap coordinates: draw at (110,210) with visible at
        // (100,200) lands at (10,10).
        p.drawImage(QRect(draw.topLeft() - visible.topLeft(), draw.size()), source);
    }
    // The bitmap and rectangle are kept only while AcceptShape runs, so the filter can read them
    // from this control, and they are released right after.
    exportImage_ = bitmap;
    exportRect_ = visible;
    r->ExportFilter->AcceptShape(visible.left(), visible.top(), this);
    exportImage_ = QImage();
}

TBRDBImage::TBRDBImage(QObject* parent) : TBRCustomImage(parent)
{
    Size().PushPixels();
    Size().SetWidth(105);
    Size().SetHeight(105);
    Size().PopUnits();
    transparent_ = false;
}

void TBRDBImage::Print(double OfsX, double OfsY)
{
    if (!IsShown() || !printer_)
        return;
    TCustomBandReport* r = ParentReport();
    if (!r)
        return;
    if (FieldIsBlob()) {
        const QRect rect = controlRect(OfsX, OfsY);
        const QImage picture = LoadPicture();
        QRect draw;
        bool fill = false;
        // A stretched picture fills the control, and a stretched control without a picture is
        // filled with its colour. An unstretched control without a picture draws nothing.
        if (stretch_) {
            if (picture.isNull())
                fill = true;
            else
                draw = rect;
        } else if (!picture.isNull()) {
            // The natural size: the picture's pixels taken as screen pixels.
            const double ppi = screenPixelsPerInch();
            // Screen pixels become 0.1 mm at 254 units per inch, then device pixels. For example,
            // a 96-pixel-wide picture at 96 ppi is 254 units, which is 508 device pixels at an
            // XScale of 2.
            const int w = brRound(picture.width() / ppi * 254 * printer_->XScale);
            const int h = brRound(picture.height() / ppi * 254 * printer_->YScale);
            draw = QRect(rect.left(), rect.top(), w, h);
            // Centring shifts the picture by half the difference between the control and the
            // picture; the shift is negative when the picture is larger.
            if (center_)
                draw.translate(brDiv(printer_->XSize(Size().Native(TBRPrintableSize::WidthIndex)) - w, 2),
                               brDiv(printer_->YSize(Size().Native(TBRPrintableSize::HeightIndex)) - h, 2));
        }
        // ContentAdvanced is set only when something was actually handed to the filter.
        if (r->ExportFilter && (fill || !draw.isEmpty())) {
            exportPicture(picture, rect, draw, fill);
            ContentAdvanced = true;
        }
        TBRCanvas* c = printer_->Canvas();
        if (r->PrintToDevice && c) {
            c->setBrush(color_, true);
            if (fill) {
                // The canvas calls take the far edge one past QRect's inclusive right() and
                // bottom(), hence the +1.
                c->fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
            } else if (!draw.isEmpty()) {
                // Only an unstretched picture can overrun the control, so only it is clipped to
                // the control.
                if (!stretch_)
                    c->setClip(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
                brDrawPicture(c, draw.left(), draw.top(), draw.right() + 1, draw.bottom() + 1, picture);
                if (!stretch_)
                    c->clearClip();
            }
        }
    }
    // The base Print runs whenever the early checks pass, whether or not the control is bound to a
    // picture.
    TBRPrintable::Print(OfsX, OfsY);
}

void TBRDBImage::GetExpandedHeight(double& height)
{
    // The height is the control's pixel height, or for a blob field the picture's own pixel
    // height, which is 0 when no picture loads.
    height = PixelHeight();
    if (FieldIsBlob())
        height = LoadPicture().height();
}
