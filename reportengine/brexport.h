#pragma once
// Export filters receive the output of a report run (pages, text, shapes)
// instead of, or besides, the printer canvas, and write it in another file
// format.  This is the base every filter derives from; the run drives it
// with Start, NewPage/EndPage around each page, TextOut and AcceptShape for
// the content (positions in device pixels of the report printer) and
// Finish.
//
// TBRExportFilterLibrary is the list of filter classes the preview offers in
// its save dialog; a filter class joins it with RegisterFilter and leaves it
// with UnregisterFilter.

#include "brglobals.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TBRPrintable;
class TCustomBandReport;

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
    // A shape, rule or picture whose top-left corner is at (OffsetX,
    // OffsetY); its size is the control's.
    virtual void AcceptShape(double OffsetX, double OffsetY, TBRPrintable* Control) {}
    // One line of text; X is its left edge, right edge or centre by
    // Alignment, Y the top of its cell.
    virtual void TextOut(double X, double Y, const QFont& Font, const QColor& FontColor, const QColor& BGColor,
                         TAlignment Alignment, const QString& Text) {}

    // Whether the run the filter received went to its end, neither failed
    // nor cancelled (by the report or through its printer); true without a
    // report.  A filter writes its file only then: an older file is
    // replaced by a whole document or not at all.
    bool RunComplete() const;

    QString FileName;
    bool Active = false;
    // The report being exported, set for the run; its report printer gives
    // the device resolution of the positions.
    TCustomBandReport* Report = nullptr;
};

using TBRExportFilterClass = std::function<std::unique_ptr<TBRExportFilter>(const QString& fileName)>;

struct TBRExportFilterLibraryEntry {
    TBRExportFilterClass FilterClass;
    QString FilterName;
    QString Extension;
};

class TBRExportFilterLibrary {
public:
    // Adds the class under its filter name and extension.
    void RegisterFilter(const TBRExportFilterClass& filterClass);
    // Removes the first entry with the class's filter name; nothing when the
    // class is not listed.
    void UnregisterFilter(const TBRExportFilterClass& filterClass);
    template <class T> void RegisterFilter() { RegisterFilter(classOf<T>()); }
    template <class T> void UnregisterFilter() { UnregisterFilter(classOf<T>()); }

    const QList<TBRExportFilterLibraryEntry>& Filters() const { return entries_; }
    // The filter list of the preview's save dialog: the saved-report format
    // first, then every registered filter.
    QString SaveDialogFilter() const;
    // The filter of the save dialog's (1-based) index: index k >= 2 creates
    // entry k - 2 for the file name; anything else gives none.
    std::unique_ptr<TBRExportFilter> CreateFilter(int dialogIndex, const QString& fileName) const;

    template <class T> static TBRExportFilterClass classOf()
    {
        return [](const QString& fileName) -> std::unique_ptr<TBRExportFilter> {
            return std::make_unique<T>(fileName);
        };
    }

private:
    QList<TBRExportFilterLibraryEntry> entries_;
};

// The program's one filter library.
TBRExportFilterLibrary& BRExportFilterLibrary();
