#pragma once
// Shapes and pictures of a report: TBRShape draws rectangles, ellipses and
// rules; TBRDBImage prints the picture held in a blob field of the current
// record.  Both print at the band's offset and hand themselves to the export
// filter of an export run.  TBRCustomImage holds what every picture control
// shares: the dataset link, loading the picture and the bitmap handed to an
// export filter.

#include "brprintable.h"

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QRect>
#include <QString>

class RecordSource;
class TBRExportFilter;

struct TBRPen {
    QColor Color = Qt::black;
    int Width = 1; // device pixels
    Qt::PenStyle Style = Qt::SolidLine;
};

struct TBRBrush {
    QColor Color = Qt::white;
    bool Solid = true; // false: clear
};

enum class TBRShapeType { qrsRectangle, qrsCircle, qrsVertLine, qrsHorLine, qrsTopAndBottom, qrsRightAndLeft,
                          qrsRoundRect };

class TBRCanvas;

// Draws `type` in the device rectangle (l, t)-(r, b) with the canvas's pen
// and brush; `xMid`/`yMid` are the middle lines, `corner` the rounding of a
// round rectangle and `inset` how far a rectangle's outline keeps inside.
void brDrawShape(TBRCanvas* c, TBRShapeType type, int l, int t, int r, int b, int xMid, int yMid, int corner,
                 int inset = 0);

class TBRShape : public TBRPrintable {
    Q_OBJECT
public:
    // Created 65 x 65 pixels.
    explicit TBRShape(QObject* parent);

    TBRShapeType Shape() const { return shape_; }
    void SetShape(TBRShapeType s) { shape_ = s; }
    TBRPen& Pen() { return pen_; }
    const TBRPen& Pen() const { return pen_; }
    TBRBrush& Brush() { return brush_; }
    const TBRBrush& Brush() const { return brush_; }
    // Corner ellipses of a round rectangle: this fraction of the width.
    double RoundFactor = 0.1;
    int VertAdjust = 0; // kept with the report; not used when printing

    void Print(double OfsX, double OfsY) override;

private:
    TBRShapeType shape_ = TBRShapeType::qrsRectangle;
    TBRPen pen_;
    TBRBrush brush_;
};

// Sends a frame drawn around the device rectangle (l, t, r, b) to an export
// filter as shapes: first, when `background` is given, a filled rectangle in
// that colour without pen; then the sides (one rectangle when all four are
// drawn, else rules of the frame's thickness).  xFactor/yFactor are device
// pixels per 0.1 mm.
void brExportFrame(TBRExportFilter* filter, const TBRFrame& frame, int l, int t, int r, int b, double xFactor,
                   double yFactor, const QColor* background = nullptr);
// Sends a filled rectangle without pen (a background) to an export filter.
void brExportFill(TBRExportFilter* filter, const QColor& color, int l, int t, int r, int b, double xFactor,
                  double yFactor);

class TBRCustomImage : public TBRPrintable {
    Q_OBJECT
public:
    explicit TBRCustomImage(QObject* parent);
    ~TBRCustomImage() override;

    RecordSource* DataSet() const { return dataSet_; }
    // A dataset that is a QObject is forgotten when it is destroyed.
    void SetDataSet(RecordSource* ds);
    QString DataField() const { return dataField_; }
    void SetDataField(const QString& name) { dataField_ = name; }
    bool Center() const { return center_; }
    void SetCenter(bool on) { center_ = on; }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on) { stretch_ = on; }

    // The field found by Prepare is a blob field.
    bool FieldIsBlob() const { return fieldIndex_ >= 0 && blob_; }
    // The picture of the current record (null without a blob field or with
    // an empty blob).
    QImage LoadPicture() const;
    // "(" + the bound field's name, or the control's name, + ")".
    QString DesignText() const;

    void Prepare() override;
    void Unprepare() override;

    // For the export filter, during AcceptShape: the visible part of the
    // picture as a bitmap, and where it goes in the report printer's pixels.
    const QImage& ExportImage() const { return exportImage_; }
    QRect ExportRect() const { return exportRect_; }

protected:
    // Device rectangle of the control at this offset.
    QRect controlRect(double OfsX, double OfsY) const;
    // Hands the picture drawn into `draw` and clipped to `control` (device
    // pixels) to the report's export filter; with `fill` the control is
    // first filled with its colour.
    void exportPicture(const QImage& picture, const QRect& control, const QRect& draw, bool fill);

    RecordSource* dataSet_ = nullptr;
    QMetaObject::Connection dataSetLink_;
    QString dataField_;
    int fieldIndex_ = -1;
    bool blob_ = false;
    bool center_ = true;
    bool stretch_ = false;
    QImage exportImage_;
    QRect exportRect_;
};

class TBRDBImage : public TBRCustomImage {
    Q_OBJECT
public:
    // Created 105 x 105 pixels, opaque.
    explicit TBRDBImage(QObject* parent);

    void Print(double OfsX, double OfsY) override;
    // The control's height, or the picture's when the field is a blob field
    // (screen pixels).
    void GetExpandedHeight(double& height) override;
    bool TakesPartInBandHeight() const override { return true; }
};
