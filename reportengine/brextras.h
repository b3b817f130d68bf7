#pragma once
// Three more printables: TBRHRule, a horizontal rule; TBRPDFShape, a shape
// that also reaches the PDF export; TBRGrDBImage, a picture from a blob
// field fitted into the control in several ways.

#include "brshapes.h"

class TBRHRule : public TBRPrintable {
    Q_OBJECT
public:
    // Created 100 x 10 pixels.
    explicit TBRHRule(QObject* parent);

    TBRPen& Pen() { return pen_; }
    const TBRPen& Pen() const { return pen_; }
    TBRBrush& Brush() { return brush_; }
    const TBRBrush& Brush() const { return brush_; }
    int VertAdjust = 0; // kept with the report; not used when printing

    // A line across the whole width at half the height.
    void Print(double OfsX, double OfsY) override;

private:
    TBRPen pen_;
    TBRBrush brush_;
};

class TBRPDFShape : public TBRPrintable {
    Q_OBJECT
public:
    // Created 100 x 10 pixels.
    explicit TBRPDFShape(QObject* parent);

    TBRShapeType ShapeType = TBRShapeType::qrsRectangle;
    TBRPen& Pen() { return pen_; }
    const TBRPen& Pen() const { return pen_; }
    TBRBrush& Brush() { return brush_; }
    const TBRBrush& Brush() const { return brush_; }
    int VertAdjust = 0; // kept with the report; not used when printing
    // Corner ellipses of a round rectangle: this fraction of the width.
    static constexpr double RoundFactor = 0.1;

    void Print(double OfsX, double OfsY) override;

private:
    TBRPen pen_;
    TBRBrush brush_;
};

enum class TFitMode { fmProportional, fmKeepWidth, fmKeepHeight, fmInsideProp };

class TBRGrDBImage : public TBRCustomImage {
    Q_OBJECT
public:
    // Created 105 x 105 pixels.
    explicit TBRGrDBImage(QObject* parent);

    bool ClipImage() const { return clipImage_; }
    void SetClipImage(bool on) { clipImage_ = on; }
    TFitMode FitMode() const { return fitMode_; }
    void SetFitMode(TFitMode m) { fitMode_ = m; }
    // The control's own picture, printed when no blob field is bound.
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& image);
    bool PictureLoaded() const { return pictureLoaded_; }

    void Print(double OfsX, double OfsY) override;
    // Where the picture goes for the control rectangle `control` (device
    // pixels of the report printer) and the control's offset; empty when
    // nothing is drawn.
    QRect DrawRect(const QImage& picture, const QRect& control, double OfsX, double OfsY) const;

private:
    bool clipImage_ = false;
    TFitMode fitMode_ = TFitMode::fmProportional;
    QImage picture_;
    bool pictureLoaded_ = false;
};
