#pragma once
// Export filters receive the output of a report run (pages, text, shapes)
// instead of, or besides, the printer canvas, and write it in another file
// format.  This is the base every filter derives from; the run drives it
// with Start, NewPage/EndPage around each page, TextOut and AcceptShape for
// the content (positions in device pixels of the report printer) and
// Finish.

#include "brglobals.h"

#include <QColor>
#include <QFont>
#include <QString>

class TBRPrintable;

class TBRExportFilter {
public:
    explicit TBRExportFilter(const QString& fileName) : FileName(fileName) {}
    virtual ~TBRExportFilter() = default;

    virtual QString GetDescription() const { return QStringLiteral("Abstract non-working export filter"); }
    virtual QString GetExtension() const { return {}; }
    virtual QString GetFilterName() const { return QStringLiteral("Abstract filter"); }
    virtual QString GetVendorName() const { return {}; }
    virtual bool UsesStream() const { return false; }

    // PaperWidth and PaperHeight in 0.1 mm.
    virtual void Start(int PaperWidth, int PaperHeight, const QFont& Font) { Active = true; }
    virtual void EndPage() {}
    virtual void Finish() { Active = false; }
    virtual void NewPage() {}
    virtual void AcceptShape(double OffsetX, double OffsetY, TBRPrintable* Control) {}
    virtual void TextOut(double X, double Y, const QFont& Font, const QColor& BGColor, TAlignment Alignment,
                         const QString& Text) {}

    QString FileName;
    bool Active = false;
};
