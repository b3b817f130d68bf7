#pragma once
// The base of every control that prints inside a band (or directly on the
// report page): geometry in native units, frame, alignment, and the run
// hooks the band calls.

#include "brglobals.h"
#include "brunits.h"

#include <QColor>
#include <QObject>
#include <memory>

class TBRPrinter;
class TCustomBandReport;
class TBRCustomBand;

class TBRPrintable : public QObject {
    Q_OBJECT
public:
    // `parent` is a band or a report.
    explicit TBRPrintable(QObject* parent);
    ~TBRPrintable() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    TBRFrame& Frame() { return frame_; }
    const TBRFrame& Frame() const { return frame_; }
    TBRPrintableSize& Size() { return *size_; }
    const TBRPrintableSize& Size() const { return *size_; }
    // Position and size in the size holder's units (by default the
    // report's): a shorthand for Size().SetLeft() ...
    void SetBounds(double left, double top, double width, double height);

    TAlignment Alignment() const { return alignment_; }
    virtual void SetAlignment(TAlignment a);
    bool AlignToBand() const { return alignToBand_; }
    void SetAlignToBand(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }
    QColor Color() const { return color_; }
    void SetColor(const QColor& c) { color_ = c; }

    TCustomBandReport* ParentReport() const;
    TBRCustomBand* ParentBand() const;

    // Run state.
    bool IsPrinting() const { return isPrinting_; }
    TBRPrinter* ReportPrinter() const { return printer_; }
    // False while the control still has content to continue on the next
    // column or page.
    bool PrintFinished = true;
    // Set by Print when it put new content on the page; a band uses it to
    // stop repeating a control that can no longer make progress.
    bool ContentAdvanced = false;

    // Pixel bounds on the screen, as the layout sees them.
    int PixelLeft() const;
    int PixelTop() const;
    int PixelWidth() const;
    int PixelHeight() const;
    void SetPixelLeft(int v);
    void SetPixelWidth(int v);
    void SetPixelHeight(int v);

    virtual bool IsShown() const;
    // Re-aligns the control inside its band when AlignToBand is set.
    virtual void ApplyAlignToBand();
    virtual void Prepare();
    virtual void Print(double OfsX, double OfsY);
    virtual void ParentResized(int kind);
    virtual void Unprepare();
    // Height in screen pixels the control needs for its current content.
    virtual void GetExpandedHeight(double& height);
    // Takes the current value from the data source.
    virtual void FetchContent();
    // Whether the band's pre-calculated height takes this control into
    // account (data-bound texts and pictures).
    virtual bool TakesPartInBandHeight() const { return false; }

    // Called by the size holder after a change.
    virtual void BoundsChanged();

protected:
    void DrawFrame(double OfsX, double OfsY, double extraHeight = 0);

    bool enabled_ = true;
    TBRFrame frame_;
    std::unique_ptr<TBRPrintableSize> size_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool alignToBand_ = false;
    bool aligning_ = false;
    bool transparent_ = false;
    QColor color_ = Qt::white;
    bool isPrinting_ = false;
    TBRPrinter* printer_ = nullptr;
};
