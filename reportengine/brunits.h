#pragma once
// Measurement holders.  Every size of a report is kept in native units of
// 0.1 mm and shown to code in the holder's chosen unit; the page set-up, the
// band size and the printable size are such holders.  The frame drawn around
// printables, bands and the page lives here too.

#include "brglobals.h"

#include <QColor>
#include <QList>
#include <functional>
#include <vector>

class TBRCanvas;
class TCustomBandReport;

class TBRUnitBase {
public:
    explicit TBRUnitBase(int valueCount);
    virtual ~TBRUnitBase() = default;

    TBRUnit Units() const { return units_; }
    virtual void SetUnits(TBRUnit u) { units_ = u; }
    // Switch to pixels for a while, and back.
    void PushPixels();
    void PopUnits();

    double FromNative(TBRUnit unit, bool horizontal, double value) const;
    double ToNative(TBRUnit unit, bool horizontal, double value) const;

    // Value `index` in the current units; setting it converts to native.
    double GetValue(int index) const;
    virtual void SetValue(int index, double value);
    // The stored native value.
    double Native(int index) const { return values_[size_t(index)]; }
    void SetNative(int index, double value);
    // The stored form: every value in native units, in index order.
    QList<double> Values() const;
    void SetValues(const QList<double>& values);

    int PixelsPerInch;  // the screen's, taken at creation
    int Zoom = 100;     // percent
    // Size in points of the report's font, for the Characters unit.
    std::function<double()> FontSize;

protected:
    virtual bool IsHorizontal(int index) const = 0;
    virtual void ValueChanged(int index) {}

    std::vector<double> values_;
    TBRUnit units_;
    TBRUnit saved_;
    bool updating_ = false;
};

// The page set-up of a report.
class TBRPage : public TBRUnitBase {
public:
    enum Index { BottomMarginIndex, LengthIndex, TopMarginIndex, WidthIndex, LeftMarginIndex, RightMarginIndex,
                 ColumnSpaceIndex };
    explicit TBRPage(TCustomBandReport* report = nullptr);

    double BottomMargin() const { return GetValue(BottomMarginIndex); }
    double Length() const { return GetValue(LengthIndex); }
    double TopMargin() const { return GetValue(TopMarginIndex); }
    double Width() const { return GetValue(WidthIndex); }
    double LeftMargin() const { return GetValue(LeftMarginIndex); }
    double RightMargin() const { return GetValue(RightMarginIndex); }
    double ColumnSpace() const { return GetValue(ColumnSpaceIndex); }
    void SetBottomMargin(double v) { SetValue(BottomMarginIndex, v); }
    // Length and Width are taken only while PaperSize is Custom.
    void SetLength(double v) { SetValue(LengthIndex, v); }
    void SetTopMargin(double v) { SetValue(TopMarginIndex, v); }
    void SetWidth(double v) { SetValue(WidthIndex, v); }
    void SetLeftMargin(double v) { SetValue(LeftMarginIndex, v); }
    void SetRightMargin(double v) { SetValue(RightMarginIndex, v); }
    void SetColumnSpace(double v) { SetValue(ColumnSpaceIndex, v); }
    void SetValue(int index, double value) override;

    int Columns() const { return columns_; }
    void SetColumns(int n);
    TPrinterOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation o);
    TBRPaperSize PaperSize() const { return paperSize_; }
    void SetPaperSize(TBRPaperSize s);
    bool Ruler = true;
    void SetReport(TCustomBandReport* report) { report_ = report; }

private:
    bool IsHorizontal(int index) const override { return index > TopMarginIndex; }
    void ValueChanged(int index) override;

    TCustomBandReport* report_;
    int columns_ = 1;
    TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
    TBRPaperSize paperSize_ = TBRPaperSize::A4;
};

class TBRBandSize : public TBRUnitBase {
public:
    enum Index { HeightIndex, WidthIndex };
    TBRBandSize() : TBRUnitBase(2) {}
    double Height() const { return GetValue(HeightIndex); }
    double Width() const { return GetValue(WidthIndex); }
    void SetHeight(double v) { SetValue(HeightIndex, v); }
    void SetWidth(double v) { SetValue(WidthIndex, v); }

private:
    bool IsHorizontal(int index) const override { return index == WidthIndex; }
};

class TBRPrintable;

class TBRPrintableSize : public TBRUnitBase {
public:
    enum Index { HeightIndex, LeftIndex, TopIndex, WidthIndex };
    explicit TBRPrintableSize(TBRPrintable* owner) : TBRUnitBase(4), owner_(owner) {}
    double Height() const { return GetValue(HeightIndex); }
    double Left() const { return GetValue(LeftIndex); }
    double Top() const { return GetValue(TopIndex); }
    double Width() const { return GetValue(WidthIndex); }
    void SetHeight(double v) { SetValue(HeightIndex, v); }
    void SetLeft(double v) { SetValue(LeftIndex, v); }
    void SetTop(double v) { SetValue(TopIndex, v); }
    void SetWidth(double v) { SetValue(WidthIndex, v); }

private:
    bool IsHorizontal(int index) const override { return index == LeftIndex || index == WidthIndex; }
    void ValueChanged(int index) override;
    TBRPrintable* owner_;
};

class TBRFrame {
public:
    QColor Color = Qt::black;
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    Qt::PenStyle Style = Qt::SolidLine;
    int Width = 1; // points

    bool AnyFrame() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
    // Draws the drawn sides inside the device rectangle (l, t, r, b);
    // xFactor/yFactor are device pixels per 0.1 mm.
    void Draw(TBRCanvas* canvas, int l, int t, int r, int b, double xFactor, double yFactor) const;
    // Side thickness in device pixels.
    int Thickness(double factor) const;
};
