// The run of a banded report: a band printing itself at the current
// position, the report's run (preparation, page and column breaks, page
// footers) and the ways to start it: preview, print and export.
#include "bandrpt.h"

#include "brexport.h"
#include "brprogress.h"
#include "brshapes.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPrinter>
#include <dialogs.h>

// ================================================================ band printing

void TBRCustomBand::MakeSpace()
{
    // Works out whether the band, with its linked bands, fits in what is left of the column, and
    // breaks to a new column or page when it does not; it also opens the first page, because the
    // first band of a run arrives with PageNumber still 0.
    TCustomBandReport* r = report_;
    int needed = brRound(NeededHeight(true));
    bool detail = type_ == TBRBandType::rbDetail;
    // Bands printed while a column is being opened (page header, column
    // header, reprinted group headers) never ask for another break: a new
    // column would only open with them again.
    if (type_ != TBRBandType::rbPageFooter && !r->atColumnStart_ && needed > r->AvailableSpace()) {
        // Room between the top and bottom margins of an empty page. With length 2970, top 100 and
        // bottom 100 that is 2770, so a band needing 3000 never gets a break and is printed where
        // it is.
        double pageRoom = r->page_.Native(TBRPage::LengthIndex)
                          - (r->page_.Native(TBRPage::BottomMarginIndex) + r->page_.Native(TBRPage::TopMarginIndex));
        // Breaking only helps when the band fits on an empty page; before the first page the break
        // is taken below instead.
        if (needed <= pageRoom && r->PageNumber > 0) {
            // Only detail bands mark the break, so a ForceNewPage met during it is not honoured a
            // second time.
            if (detail)
                r->BreakInProgress = true;
            r->EndColumn();
            return;
        }
        // A band taller than a whole page is printed where it is.
    }
    // CreateReport sets ColumnNumber to the page's column count, so this EndColumn takes its
    // last-column branch and starts page 1.
    if (r->PageNumber == 0) {
        if (detail)
            r->BreakInProgress = true;
        r->EndColumn();
    } else if (detail) {
        // A detail band that needed no break clears any break mark left from before.
        r->BreakInProgress = false;
    }
}

// Prints the band once at the report's CurrentX/CurrentY, moves CurrentY down by the height used,
// then prints its child band; controls that do not fit continue in following columns or pages.
void TBRCustomBand::PrintContent()
{
    TCustomBandReport* r = report_;
    TBRPrinter* pr = r->ReportPrinter();
    // A disabled band never calls BeforePrint; BeforePrint can only veto an enabled band.
    bool printBand = Enabled;
    if (Enabled && BeforePrint)
        BeforePrint(this, printBand);
    if (printBand) {
        // Title, page header, page footer and overlay bands are placed by the page logic itself
        // and never force a break.
        bool breakable = type_ != TBRBandType::rbTitle && type_ != TBRBandType::rbPageHeader
                         && type_ != TBRBandType::rbPageFooter && type_ != TBRBandType::rbOverlay;
        // A forced new page is skipped while a detail break is in progress, so one record does not
        // open two pages.
        if (breakable && r->PageNumber > 0 && ForceNewPage && !r->BreakInProgress)
            r->NewPage();
        else if (breakable && r->PageNumber > 0 && ForceNewColumn)
            r->NewColumn();
        // After a forced break the band still needs room (the request may
        // have been skipped once after the title).
        MakeSpace();

        // Aggregates step once for each print of a band that belongs to a controller, before its
        // controls print.
        if (OwnerController)
            OwnerController->UpdateAggregates();

        // Decided on the precalculated height, not the design height. When the band does not fit,
        // its column ends before anything is drawn.
        if (KeepOnOnePage && PrecalculatedHeight() > r->AvailableSpace())
            r->EndColumn();

        // The design height is put back at the end of the print, so a precalculated height or a
        // continuation never changes the band as designed.
        const double savedHeight = size_.Native(TBRBandSize::HeightIndex);
        double height = PreCaluculateBandHeight ? PrecalculatedHeight() : savedHeight;
        if (PreCaluculateBandHeight)
            size_.SetNative(TBRBandSize::HeightIndex, height);
        const double width = size_.Native(TBRBandSize::WidthIndex);
        if (height > 0 && Enabled) {
            // The background is filled on the export filter and on the canvas separately; a
            // transparent band fills neither.
            if (r->ExportFilter && !TransparentBand)
                brExportFill(r->ExportFilter, Color, pr->XPos(r->CurrentX), pr->YPos(r->CurrentY),
                             pr->XPos(r->CurrentX + width), pr->YPos(r->CurrentY + height), pr->XScale, pr->YScale);
            if (r->PrintToDevice && !TransparentBand && pr->Canvas()) {
                TBRCanvas* c = pr->Canvas();
                c->setBrush(Color, true);
                c->fillRect(pr->XPos(r->CurrentX), pr->YPos(r->CurrentY), pr->XPos(r->CurrentX + width),
                            pr->YPos(r->CurrentY + height));
            }
            // Stretching controls raise Expanded through ExpandBand while they print; it starts
            // from zero on each pass.
            Expanded = 0;
            bool firstPass = true;
            const QList<TBRPrintable*> controls = Printables();
            // Each pass prints the controls; when any control is left unfinished, the column ends
            // and a further pass prints what is left in the next column.
            for (;;) {
                // Expand requests count per pass, so a control can ask again after a break.
                expandRequests_.clear();
                bool allDone = true;
                bool advanced = false;
                for (TBRPrintable* p : controls) {
                    if (!p->Enabled())
                        continue;
                    // On continuation passes, finished controls are skipped so their content is
                    // not printed twice.
                    if (!firstPass && p->PrintFinished)
                        continue;
                    // Reset so the pass can tell whether any control made progress.
                    p->ContentAdvanced = false;
                    p->Print(r->CurrentX, r->CurrentY);
                    if (!p->PrintFinished)
                        allDone = false;
                    if (p->ContentAdvanced)
                        advanced = true;
                }
                // The frame is drawn on every pass and so closes each column's part of the band;
                // its bottom follows the grown height plus 1.
                if ((r->PrintToDevice || r->ExportFilter) && frame_.AnyFrame()) {
                    const int fl = pr->XPos(r->CurrentX), ft = pr->YPos(r->CurrentY);
                    const int fr = pr->XPos(r->CurrentX + width);
                    const int fb = pr->YPos(r->CurrentY + size_.Native(TBRBandSize::HeightIndex) + Expanded + 1);
                    if (r->PrintToDevice && pr->Canvas())
                        frame_.Draw(pr->Canvas(), fl, ft, fr, fb, pr->XScale, pr->YScale);
                    if (r->ExportFilter)
                        brExportFrame(r->ExportFilter, frame_, fl, ft, fr, fb, pr->XScale, pr->YScale);
                }
                if (allDone)
                    break;
                // A continuation pass that advanced nothing would repeat without end, so every
                // control is marked finished and the band stops.
                if (!firstPass && !advanced) {
                    // Nothing more fits even on a fresh column: drop the rest
                    // rather than open pages without end.
                    for (TBRPrintable* p : controls)
                        p->PrintFinished = true;
                    break;
                }
                // The break is marked as in progress only while EndColumn runs.
                r->BreakInProgress = true;
                r->EndColumn();
                r->BreakInProgress = false;
                // The next part starts again from the pass's starting height with no growth.
                size_.SetNative(TBRBandSize::HeightIndex, height);
                Expanded = 0;
                firstPass = false;
            }
            // The height used is rounded once: a height of 50 with Expanded 12.4 moves CurrentY by
            // 62.
            r->CurrentY += brRound(size_.Native(TBRBandSize::HeightIndex) + Expanded);
        }
        // Restores the design height saved before the precalculation.
        size_.SetNative(TBRBandSize::HeightIndex, savedHeight);
    } else if (!Enabled && OwnerController) {
        // A disabled band still steps the aggregates, so totals count records whose band is
        // hidden; a band vetoed by BeforePrint does not.
        OwnerController->UpdateAggregates();
    }
    if (AfterPrint)
        AfterPrint(this, printBand);
    // The child is printed even when the parent was vetoed, and it goes through PrintBand so its
    // own bottom alignment applies.
    if (TBRChildBand* child = ChildBand()) {
        // A page footer's child is printed as a page footer for this print, so it is neither
        // breakable nor checked for space in MakeSpace, and then turned back into a child band.
        if (type_ == TBRBandType::rbPageFooter) {
            child->SetBandType(TBRBandType::rbPageFooter);
            r->PrintBand(child);
            child->SetBandType(TBRBandType::rbChild);
        } else {
            r->PrintBand(child);
        }
    }
    // No break mark outlives the band's print.
    r->BreakInProgress = false;
}

// ================================================================ report run

double TCustomBandReport::computeFooterSpace() const
{
    // Sums the heights of enabled top-level page footers and their child chains; a footer of 80
    // with a child of 40 reserves 120. Child bands are counted only through their parent, and a
    // chain is followed for at most 100 children.
    double space = 0;
    for (TBRCustomBand* b : bandList_) {
        if (b->BandType() != TBRBandType::rbPageFooter || !b->Enabled || qobject_cast<TBRChildBand*>(b))
            continue;
        space += b->Size().Native(TBRBandSize::HeightIndex);
        int guard = 0;
        for (TBRChildBand* c = b->ChildBand(); c && guard < 100; c = c->ChildBand(), ++guard)
            space += c->Size().Native(TBRBandSize::HeightIndex);
    }
    return space;
}

QList<TBRPrintable*> TCustomBandReport::allPrintables() const
{
    // The report's own printables come first, then each band's, in band-list order.
    QList<TBRPrintable*> all = Printables();
    for (TBRCustomBand* b : bandList_)
        all += b->Printables();
    return all;
}

void TCustomBandReport::applySettings(TBRPrinter* p)
{
    // Copies the report's printer settings and page setup into the printer before a run or
    // preview.
    TPrinterSettings& s = p->PrinterSettings();
    s.OutputFileName = PrinterSettings.OutputFileName;
    p->SetPrinterIndex(PrinterSettings.PrinterIndex);
    s.OnGetSettings = OnGetPrinterSettings;
    s.OnApplySettings = OnApplyPrinterSettings;
    // For a custom paper size, width and length are swapped in landscape: a page 2970 wide and
    // 2100 long gives PaperWidth 2100 and PaperLength 2970.
    if (page_.PaperSize() == TBRPaperSize::Custom) {
        s.PaperWidth = brRound(page_.Native(TBRPage::WidthIndex));
        s.PaperLength = brRound(page_.Native(TBRPage::LengthIndex));
        if (page_.Orientation() == TPrinterOrientation::poLandscape)
            std::swap(s.PaperWidth, s.PaperLength);
    }
    p->SetPaperSize(page_.PaperSize());
    p->SetOrientation(page_.Orientation());
    s.Copies = PrinterSettings.Copies;
    s.OutputBin = PrinterSettings.OutputBin;
    p->FirstPage = PrinterSettings.FirstPage;
    p->LastPage = PrinterSettings.LastPage;
    s.Duplex = PrinterSettings.Duplex;
    s.UseStandardPrinter = PrinterSettings.UseStandardPrinter;
    s.PrintMetaFile = PrinterSettings.PrintMetaFile;
    s.UseCustomBinCode = PrinterSettings.UseCustomBinCode;
    s.CustomBinCode = PrinterSettings.CustomBinCode;
    s.UseCustomPaperCode = PrinterSettings.UseCustomPaperCode;
    s.CustomPaperCode = PrinterSettings.CustomPaperCode;
    s.PrintQuality = PrinterSettings.PrintQuality;
    s.Collate = PrinterSettings.Collate;
    s.ColorOption = PrinterSettings.ColorOption;
    s.ExtendedDuplex = PrinterSettings.ExtendedDuplex;
    s.MemoryLimit = PrinterSettings.MemoryLimit;
    p->Title = ReportTitle;
    p->SetCompression(Options.Compression);
}

void TCustomBandReport::unprepareAll()
{
    // Releases everything in the reverse order of preparation in CreateReport: printables,
    // controller, the report's functions, then the global environment.
    for (TBRPrintable* p : allPrintables())
        p->Unprepare();
    if (controller_)
        controller_->Unprepare();
    functions_.Unprepare();
    globalEnvironment().Unprepare();
}

void TCustomBandReport::CreateReport(bool composite)
{
    // A call during a run is ignored.
    if (!idle_)
        return;
    // Margins that leave no room are dropped in pairs.
    if (page_.Native(TBRPage::WidthIndex) - page_.Native(TBRPage::LeftMarginIndex)
            - page_.Native(TBRPage::RightMarginIndex) < 0) {
        // A width of 2100 with margins of 1200 and 1000 leaves −100, so both side margins become
        // 0.
        page_.SetNative(TBRPage::LeftMarginIndex, 0);
        page_.SetNative(TBRPage::RightMarginIndex, 0);
    }
    if (page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::TopMarginIndex)
            - page_.Native(TBRPage::BottomMarginIndex) < 0) {
        page_.SetNative(TBRPage::TopMarginIndex, 0);
        page_.SetNative(TBRPage::BottomMarginIndex, 0);
    }
    idle_ = false;
    // The run flags start clean on every run, so Cancelled reports only the latest run.
    Cancelled = Finished = SkipNextNewPage = ColumnRequestSeen = BreakInProgress = false;
    atColumnStart_ = false;
    runDataSets_ = dataSets_;
    // The master dataset of a TBandReport is offered to expressions as "DataSet", unless it is
    // already listed under any name.
    if (auto* br = qobject_cast<TBandReport*>(this)) {
        bool listed = false;
        for (const auto& d : runDataSets_)
            listed = listed || d.second == br->DataSet();
        if (br->DataSet() && !listed)
            runDataSets_.append({QStringLiteral("DataSet"), br->DataSet()});
    }

    // The run works in native units; the user's units are restored after the run, also when it
    // fails.
    const TBRUnit savedUnits = units_;
    bool prepared = false;
    try {
        bool printReport = true;
        if (BeforePrint)
            BeforePrint(this, printReport);
        if (printReport) {
            SetUnits(TBRUnit::Native);
            // A composite run keeps the current printer and continues its document; a plain run
            // replaces a printer that is not ready.
            if (!printer_ || (!composite && printer_->Status() != TBRPrinter::StatusReady))
                printer_ = std::make_unique<TBRPrinter>(this);
            TBRPrinter* pr = printer_.get();
            // A composite part takes its paper and orientation from the printer and keeps the
            // page, position and page number left by the part before.
            if (composite) {
                page_.SetOrientation(pr->PrinterSettings().Orientation);
                page_.SetPaperSize(pr->PrinterSettings().PaperSize);
                ColumnNumber = 1;
            } else {
                applySettings(pr);
                pr->BeginDoc();
                CurrentY = -1;
                PageNumber = 0;
                // Starting at the last column makes the first EndColumn open page 1 in column 1.
                ColumnNumber = page_.Columns();
            }
            // An already active filter, as in a composite run, is not started again.
            if (ExportFilter && !ExportFilter->Active)
                ExportFilter->Start(brRound(page_.Native(TBRPage::WidthIndex)),
                                    brRound(page_.Native(TBRPage::LengthIndex)), Font());
            ArrangeBands();
            PageFooterSpace = computeFooterSpace();
            CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));

            // Set before any preparation, so a failure partway still unprepares what was prepared.
            prepared = true;
            controller_->CollectChildren();
            globalEnvironment().Prepare(runDataSets_);
            functions_.Prepare(runDataSets_);
            // Both variables read "0" until the first page and column open.
            functions_.SetVariable(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
            functions_.SetVariable(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
            functions_.SetText(QStringLiteral("REPORTTITLE"), ReportTitle);
            controller_->Prepare();
            for (TBRPrintable* p : allPrintables())
                p->Prepare();

            RunBody();

            // Stopped through its printer (the progress window, the preview
            // closed while the pages come) is cancelled as by Cancel: the
            // export filter leaves its file alone and the caller can tell.
            if (pr->Cancelled())
                Cancelled = true;
            // Read once, after the printer's cancel has been folded in.
            const bool cancelled = Cancelled;
            if (composite) {
                // A composite part closes its last page and the filter only when Tag is 999; other
                // parts leave the page open for the next part.
                if (Tag == 999) {
                    Finished = true;
                    EndPage();
                    if (ExportFilter)
                        ExportFilter->Finish();
                }
            } else {
                CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
                // Set before EndPage so LastPageFooter is applied to the final page; a cancelled
                // run prints no last footer.
                Finished = true;
                if (!cancelled)
                    EndPage();
                if (ExportFilter)
                    ExportFilter->Finish();
            }
            SetUnits(savedUnits);
            prepared = false;
            unprepareAll();
            if (cancelled)
                pr->Abort();
            // An export run never sends its document to the printer.
            if (!composite) {
                if (PrintToDevice)
                    pr->EndDoc();
                else
                    pr->Abort();
            }
        }
    } catch (...) {
        // A failing run leaves the report ready for the next one: units and
        // controls restored, the document aborted, the filter closed.
        SetUnits(savedUnits);
        // Unpreparing must not hide the original exception, so its own failure is swallowed.
        if (prepared) {
            try {
                unprepareAll();
            } catch (...) {
            }
        }
        // Only a document still being produced is aborted.
        if (printer_ && printer_->Status() == TBRPrinter::StatusBusy)
            printer_->Abort();
        if (ExportFilter && ExportFilter->Active)
            ExportFilter->Finish();
        runDataSets_.clear();
        atColumnStart_ = false;
        idle_ = true;
        // The report is idle again before the exception leaves.
        throw;
    }
    runDataSets_.clear();
    idle_ = true;
}

void TCustomBandReport::PrintBand(TBRCustomBand* band)
{
    if (!band)
        return;
    // A bottom-aligned band moves down to sit just above the bottom margin and the reserved footer
    // space, but only when it fits below CurrentY; otherwise it prints where it is.
    if (band->AlignToBottom) {
        // With LastPageFooter off, the last page prints no footer, so a summary may use its room;
        // PageFooterSpace stays 0 for the rest of the run.
        if (band->BandType() == TBRBandType::rbSummary && !Options.LastPageFooter)
            PageFooterSpace = 0;
        const double paper = PaperLength();
        const double h = band->Size().Native(TBRBandSize::HeightIndex);
        const double bottom = page_.Native(TBRPage::BottomMarginIndex);
        // Paper 2970, height 100, bottom margin 100, footer space 120 and CurrentY 1500: 320 fits
        // in 1470, so CurrentY becomes 2970 − 100 − 220 = 2650.
        if (brRound(bottom + h + PageFooterSpace) <= paper - CurrentY)
            CurrentY = brRound(paper) - brRound(h) - brRound(bottom + PageFooterSpace);
    }
    band->PrintContent();
}

void TCustomBandReport::StartNewPage()
{
    // Closes the previous page; EndPage does nothing before page 1.
    EndPage();
    if (ExportFilter)
        ExportFilter->NewPage();
    ++PageNumber;
    functions_.SetVariable(QStringLiteral("PAGENUMBER"), QString::number(PageNumber));
    // An export run asks the printer for its first page only.
    if (PrintToDevice || PageNumber == 1)
        printer_->NewPage();
    CurrentY = brRound(page_.Native(TBRPage::TopMarginIndex));
    if (OnStartPage)
        OnStartPage(this);
    // The page header prints as part of opening the column, so MakeSpace never breaks for it.
    if (PageNumber > 1 || Options.FirstPageHeader) {
        bool was = atColumnStart_;
        atColumnStart_ = true;
        PrintBand(bands_.Band(TBRBandType::rbPageHeader));
        atColumnStart_ = was;
    }
    // Later columns start at ColumnTop. On page 1 it also skips the title's height: top 100,
    // header 60 and title 150 give 310.
    ColumnTop = CurrentY;
    if (PageNumber == 1)
        if (TBRCustomBand* title = bands_.Band(TBRBandType::rbTitle))
            ColumnTop += brRound(title->Size().Native(TBRBandSize::HeightIndex));
}

void TCustomBandReport::EndColumn()
{
    // Before the last column the position moves right by one column. The step is the detail band's
    // width, or else the printable width split over the columns: width 2100, margins 100 each, gap
    // 50 and 2 columns give (1900 − 50) / 2 = 925, a step of 975.
    if (ColumnNumber != page_.Columns()) {
        int width;
        if (TBRCustomBand* d = bands_.Band(TBRBandType::rbDetail))
            width = brRound(d->Size().Native(TBRBandSize::WidthIndex));
        else
            width = brDiv(brRound(page_.Native(TBRPage::WidthIndex)
                                  - (page_.Native(TBRPage::RightMarginIndex) + page_.Native(TBRPage::LeftMarginIndex)))
                              - brRound(page_.Native(TBRPage::ColumnSpaceIndex)) * (page_.Columns() - 1),
                          page_.Columns());
        CurrentX += width + brRound(page_.Native(TBRPage::ColumnSpaceIndex));
        CurrentY = ColumnTop;
        ++ColumnNumber;
    } else {
        // After the last column, a new page starts in column 1 at the left margin.
        ColumnNumber = 1;
        CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
        StartNewPage();
    }
    functions_.SetVariable(QStringLiteral("COLUMNNUMBER"), QString::number(ColumnNumber));
    // The very first column of page 1 gets no column header and no reprinted group headers.
    if (!(ColumnNumber == 1 && PageNumber == 1)) {
        bool was = atColumnStart_;
        atColumnStart_ = true;
        PrintBand(bands_.Band(TBRBandType::rbColumnHeader));
        if (controller_)
            controller_->ReprintGroupHeaders();
        atColumnStart_ = was;
    }
}

void TCustomBandReport::EndPage()
{
    // Nothing is open before the first page.
    if (PageNumber <= 0)
        return;
    TBRPrinter* pr = printer_.get();
    // The footer sits at the bottom: length 2970, bottom margin 100 and footer space 120 put it at
    // 2750.
    CurrentY = brRound(page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::BottomMarginIndex) - PageFooterSpace);
    CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
    // The footer is left out only on the final page, and only when LastPageFooter is off.
    if (!(Finished && !Options.LastPageFooter))
        PrintBand(bands_.Band(TBRBandType::rbPageFooter));
    // The report's own printables are drawn once on each page, after its footer.
    for (TBRPrintable* p : Printables())
        p->Print(0, 0);
    // The report frame is drawn around the margins of each page.
    if ((PrintToDevice || ExportFilter) && frame_.AnyFrame()) {
        const int fl = pr->XPos(page_.Native(TBRPage::LeftMarginIndex));
        const int ft = pr->YPos(page_.Native(TBRPage::TopMarginIndex));
        const int fr = pr->XPos(page_.Native(TBRPage::WidthIndex) - page_.Native(TBRPage::RightMarginIndex));
        const int fb = pr->YPos(page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::BottomMarginIndex));
        if (PrintToDevice && pr->Canvas())
            frame_.Draw(pr->Canvas(), fl, ft, fr, fb, pr->XScale, pr->YScale);
        if (ExportFilter)
            brExportFrame(ExportFilter, frame_, fl, ft, fr, fb, pr->XScale, pr->YScale);
    }
    if (OnEndPage)
        OnEndPage(this);
    if (ExportFilter)
        ExportFilter->EndPage();
}

void TCustomBandReport::NewPage()
{
    // Outside a run the request is ignored.
    if (idle_)
        return;
    // A pending skip swallows exactly one request.
    if (SkipNextNewPage) {
        SkipNextNewPage = false;
        return;
    }
    // Ends columns until column 1 opens on a new page: from column 2 of 3 the loop moves to 3,
    // then to 1 on the next page, printing each column's headers on the way.
    do {
        EndColumn();
    } while (ColumnNumber != 1);
}

void TCustomBandReport::NewColumn()
{
    if (idle_)
        return;
    // The first request met in column 1 is ignored once per run; CreateReport clears
    // ColumnRequestSeen.
    if (!ColumnRequestSeen && ColumnNumber < 2) {
        ColumnRequestSeen = true;
        return;
    }
    EndColumn();
}

void TCustomBandReport::Cancel()
{
    if (idle_)
        return;
    // The flag is read after RunBody; the printer is told as well, so its own work stops too.
    Cancelled = true;
    if (printer_)
        printer_->Cancel();
}

void TCustomBandReport::Preview()
{
    // Pending events run before the idle check and again once the run has ended.
    QCoreApplication::processEvents();
    if (!idle_)
        return;
    // Each preview gets a new printer that keeps its pages in a store and is kept after the
    // preview, so setup, export and AfterPreview act on it.
    printer_ = std::make_unique<TBRPrinter>(this);
    TBRPrinter* pr = printer_.get();
    pr->Destination = TBRPrinter::PageStoreDestination;
    pr->OnPrintSetup = [this] { PrintSetupCallback(); };
    pr->OnRunExport = [this](TBRExportFilter* f) { ExportToFilter(f); };
    pr->Title = ReportTitle;
    if (OnPreview)
        pr->OnPreview = OnPreview;
    pr->OnPreviewDone = [this] {
        if (AfterPreview)
            AfterPreview(this);
    };
    applySettings(pr);
    pr->Preview();
    // The preview, when one opened, shows the pages as they come.
    auto closePreview = [pr] {
        if (QWidget* form = pr->PreviewForm())
            form->close();
        if (pr->InPreview())
            pr->PreviewClosed();
    };
    try {
        CreateReport(false);
    } catch (...) {
        closePreview();
        throw;
    }
    // A cancelled run closes its preview and drops the printer.
    if (Cancelled || pr->Cancelled()) {
        closePreview();
        printer_.reset();
        return;
    }
    QCoreApplication::processEvents();
    // Stay until the preview lets the printer go.
    if (pr->InPreview()) {
        // A dialog preview runs modally; any other form is waited for in a local event loop.
        if (auto* dialog = qobject_cast<QDialog*>(pr->PreviewForm())) {
            dlg::execModal(dialog);
        } else {
            QEventLoop loop;
            QObject::connect(pr, &TBRPrinter::previewClosed, &loop, &QEventLoop::quit);
            // Quitting the application also ends the wait.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
            // The preview may have closed while events were processed, and its signal would then
            // never come.
            if (pr->InPreview())
                loop.exec();
        }
        // When the wait ended for another reason, such as the application quitting, the still-open
        // preview is closed.
        if (printer_.get() == pr && pr->InPreview())
            closePreview();
    }
}

void TCustomBandReport::Print()
{
    if (!idle_)
        return;
    auto pr = std::make_unique<TBRPrinter>(this);
    // Without an installed printer the call returns and prints nothing.
    if (!pr->PrinterInstalled())
        return;
    pr->Destination = TBRPrinter::PrinterDestination;
    pr->AfterPrint = [this] {
        if (AfterPrint)
            AfterPrint(this);
    };
    // The printer of the last preview is kept aside and restored afterwards, so ReportPrinter
    // keeps showing it.
    std::unique_ptr<TBRPrinter> previous = std::move(printer_);
    printer_ = std::move(pr);
    // The progress window is destroyed before the previous printer comes back, on both paths.
    std::unique_ptr<TBRProgressForm> progress(ShowProgress ? TBRProgressForm::ShowFor(printer_.get()) : nullptr);
    try {
        CreateReport(false);
    } catch (...) {
        progress.reset();
        printer_ = std::move(previous);
        throw;
    }
    progress.reset();
    printer_ = std::move(previous);
}

void TCustomBandReport::ExportToFilter(TBRExportFilter* filter)
{
    if (!idle_ || !filter)
        return;
    ExportFilter = filter;
    filter->Report = this;
    // An export draws nothing on a device; its pages go only to the filter.
    PrintToDevice = false;
    std::unique_ptr<TBRPrinter> previous = std::move(printer_);
    printer_ = std::make_unique<TBRPrinter>(this);
    std::unique_ptr<TBRProgressForm> progress(ShowProgress ? TBRProgressForm::ShowFor(printer_.get()) : nullptr);
    // Put back the same way whether the run ends or fails, so the next Print or Preview draws on
    // the device again.
    auto restore = [&] {
        progress.reset();
        printer_ = std::move(previous);
        filter->Report = nullptr;
        ExportFilter = nullptr;
        PrintToDevice = true;
    };
    try {
        CreateReport(false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomBandReport::PrintSetupCallback()
{
    TBRPrinter* pr = printer_.get();
    if (!pr)
        return;
    TBRPrintDialog dialog(pr->Printer());
    dialog.Copies = PrinterSettings.Copies;
    // The dialog encodes orientation as 2 for landscape and 1 for portrait.
    dialog.Orientation = page_.Orientation() == TPrinterOrientation::poLandscape ? 2 : 1;
    dialog.MinPage = 0;
    dialog.MaxPage = 9999;
    // Before a finished run any page number up to 9999 is allowed; after one, the range is that
    // run's pages, all preselected.
    if (pr->Status() == TBRPrinter::StatusFinished) {
        dialog.MinPage = 1;
        dialog.MaxPage = pr->PageCount();
        dialog.PrintRange = TBRPrintDialog::prPageNums;
        dialog.FromPage = 1;
        dialog.ToPage = pr->PageCount();
    }
    if (dialog.Execute()) {
        PrinterSettings.Copies = dialog.Copies;
        QStringList names = TBRPrinter::printerNames();
        int index = names.indexOf(pr->Printer()->printerName());
        // The printer index changes only when the chosen printer is found among the printer names.
        if (index >= 0)
            PrinterSettings.PrinterIndex = index;
        // "Print to file" writes the PDF the dialog named; a printer chosen
        // afterwards prints on paper again.
        PrinterSettings.OutputFileName = dialog.PrintToFile ? pr->Printer()->outputFileName() : QString();
        page_.SetOrientation(dialog.Orientation == 2 ? TPrinterOrientation::poLandscape
                                                     : TPrinterOrientation::poPortrait);
        PrinterSettings.Collate = dialog.Collate;
        PrinterSettings.Duplex = dialog.Duplex;
        if (dialog.PrintRange == TBRPrintDialog::prPageNums) {
            PrinterSettings.FirstPage = dialog.FromPage;
            PrinterSettings.LastPage = dialog.ToPage;
        } else {
            // Zero for both first and last page stands for all pages.
            PrinterSettings.FirstPage = PrinterSettings.LastPage = 0;
        }
        LastPrinterSettings = PrinterSettings;
        // Tag keeps the dialog's outcome: 0 when accepted, 1 when cancelled.
        Tag = 0;
    } else {
        Tag = 1;
    }
}

bool TCustomBandReport::FindTextInPage(const QString& text, const TBRRecordedPage& page, bool matchCase)
{
    // One search at a time.
    while (searching_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A search started from events processed during another waits above until that one ends.
    searching_ = true;
    bool found = page.containsText(text, matchCase);
    searching_ = false;
    return found;
}
