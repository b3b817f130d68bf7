/*
 * Keeps the export filter classes the save dialog offers and turns a dialog choice back into a
 * filter object. Registering builds a throwaway probe of the class, with an empty file name, only
 * to read its filter name and extension. Unregistering probes again and matches by that name. The
 * dialog string and CreateFilter share one numbering.
 */
#include "brexport.h"

#include "bandrpt.h"

bool TBRExportFilter::RunComplete() const
{
    // Without a report nothing can have failed, so the result is true.
    return !Report || (Report->Finished && !Report->Cancelled);
}

void TBRExportFilterLibrary::RegisterFilter(const TBRExportFilterClass& filterClass)
{
    // Null classes and classes that return no object are ignored; registering the same class twice
    // lists it twice.
    if (!filterClass)
        return;
    std::unique_ptr<TBRExportFilter> probe = filterClass(QString());
    if (!probe)
        return;
    entries_.append({filterClass, probe->GetFilterName(), probe->GetExtension()});
}

void TBRExportFilterLibrary::UnregisterFilter(const TBRExportFilterClass& filterClass)
{
    if (!filterClass)
        return;
    std::unique_ptr<TBRExportFilter> probe = filterClass(QString());
    if (!probe)
        return;
    const QString name = probe->GetFilterName();
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].FilterName == name) {
            entries_.removeAt(i);
            return;
        }
}

QString TBRExportFilterLibrary::SaveDialogFilter() const
{
    // Pairs of caption and pattern are joined by '|', so entry k of the list sits at dialog
    // position k + 2.
    QString s = QStringLiteral("BandReport file") + QStringLiteral("(*.") + QStringLiteral("BRP") + QStringLiteral(")|*.")
                + QStringLiteral("BRP");
    for (const TBRExportFilterLibraryEntry& e : entries_)
        s += QStringLiteral("|") + e.FilterName + QStringLiteral(" (*.") + e.Extension + QStringLiteral(")|*.")
             + e.Extension;
    return s;
}

std::unique_ptr<TBRExportFilter> TBRExportFilterLibrary::CreateFilter(int dialogIndex, const QString& fileName) const
{
    // Position 1 is the saved-report format, which no filter handles, so it and anything below it
    // give null.
    const int i = dialogIndex - 2;
    if (i < 0 || i >= entries_.size() || !entries_[i].FilterClass)
        return nullptr;
    return entries_[i].FilterClass(fileName);
}

TBRExportFilterLibrary& BRExportFilterLibrary()
{
    static TBRExportFilterLibrary library;
    return library;
}
