// Whole report runs: bands, groups, breaks, printing to PDF and recording
// pages, failures in the middle of a run.

#include "bandrpt.h"
#include "brctrls.h"
#include "brexport.h"
#include "database.h"
#include "dataset.h"
#include "pdftools.h"
#include "recordsource.h"
#include "testsupport.h"

#include <QDialog>
#include <dialogs.h>

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Runs whole band reports over in-memory record sources and checks the pages they produce, either
// as text read back from PDF files or as recorded pages kept by the report's printer after
// Preview. GroupedReport builds one fixed layout whose page breaks are worked out ahead of time,
// and several tests share it. Other tests build small reports for one feature each: columns, child
// and sub-detail bands, group reprints, export filters, print setup, query parameters taken from
// report variables, and failures in the middle of a run. PinScreen sets the screen to 96 pixels
// per inch for a test's scope, so recorded sizes such as 794 by 1123 pixels hold, and sets it back
// to 0 when destroyed.
struct PinScreen {
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

// Pads to three digits: code(7) is "R007", code(120) is "R120".
QString code(int i) { return QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')); }

MemoryRecordSource rows(int n)
{
    MemoryRecordSource src({{"CODIGO", FieldKind::String, 4},
                            {"NOME", FieldKind::String, 20},
                            {"GRUPO", FieldKind::String, 3},
                            {"VALOR", FieldKind::Currency, 0}});
    for (int i = 1; i <= n; ++i)
        src.appendRow({code(i), QStringLiteral("Nome %1").arg(i), QStringLiteral("G%1").arg((i - 1) / 25 + 1),
                       i * 1.5});
    // Leaves the source on its first record before it is copied out.
    src.first();
    return src;
}

TBRLabel* label(QObject* band, const QString& text, double left, double top = 1)
{
    auto* l = new TBRLabel(band, text);
    // With AutoSize off, the label keeps the 60 by 5 bounds in the report's units.
    l->SetAutoSize(false);
    l->SetBounds(left, top, 60, 5);
    return l;
}

TBRDBText* field(QObject* band, RecordSource* src, const QString& name, double left, double top = 0.5)
{
    auto* t = new TBRDBText(band);
    // With AutoSize off, every field keeps its 40 by 4.5 box whatever its text.
    t->SetAutoSize(false);
    t->SetDataSet(src);
    t->SetDataField(name);
    t->SetBounds(left, top, 40, 4.5);
    return t;
}

// A4, 10 mm margins; page header 10 mm, title 20 mm, group header 8 mm,
// detail 5 mm, group footer 6 mm, page footer 10 mm, summary 15 mm; groups
// of 25 records.
struct GroupedReport {
    MemoryRecordSource src = rows(200);
    TBandReport rep;
    TBRGroup* group;
    TBRBand* detail;

    GroupedReport()
    {
        rep.SetUnits(TBRUnit::MM);
        rep.SetDataSet(&src);
        rep.ReportTitle = QStringLiteral("Relatório de teste");
        rep.Page().SetPaperSize(TBRPaperSize::A4);
        TBRBand* pageHeader = rep.Bands().SetHasPageHeader(true);
        pageHeader->Size().SetHeight(10);
        label(pageHeader, QStringLiteral("Cabeçalho da página"), 0, 2);
        TBRBand* title = rep.Bands().SetHasTitle(true);
        title->Size().SetHeight(20);
        label(title, QStringLiteral("TÍTULO DO RELATÓRIO"), 0, 5);
        // The group breaks whenever the GRUPO field changes, which here is every 25 records.
        group = new TBRGroup(&rep);
        group->Expression = QStringLiteral("GRUPO");
        group->Size().SetHeight(8);
        label(group, QStringLiteral("Grupo:"), 0, 1);
        field(group, &src, QStringLiteral("GRUPO"), 20, 1);
        auto* footer = new TBRBand(&rep, TBRBandType::rbGroupFooter);
        // The footer prints when the group closes, showing the GRUPO value of the group's last
        // record.
        group->SetFooterBand(footer);
        footer->Size().SetHeight(6);
        label(footer, QStringLiteral("Fim do grupo"), 0, 0.5);
        field(footer, &src, QStringLiteral("GRUPO"), 40, 0.5);
        detail = rep.Bands().SetHasDetail(true);
        detail->Size().SetHeight(5);
        field(detail, &src, QStringLiteral("CODIGO"), 0);
        field(detail, &src, QStringLiteral("NOME"), 50);
        TBRBand* pageFooter = rep.Bands().SetHasPageFooter(true);
        pageFooter->Size().SetHeight(10);
        auto* page = new TBRSysData(pageFooter, TBRSysDataType::qrsPageNumber);
        page->SetText(QStringLiteral("Página "));
        page->SetBounds(150, 2, 30, 5);
        TBRBand* summary = rep.Bands().SetHasSummary(true);
        summary->Size().SetHeight(15);
        auto* count = new TBRSysData(summary, TBRSysDataType::qrsDetailCount);
        count->SetText(QStringLiteral("Total de registros: "));
        count->SetBounds(0, 5, 80, 5);
    }
};

// First and last record printed on each page, worked out from the heights:
// usable bottom 297 - 10 - 10 = 277 mm; page 1 starts at 10 + 10 + 20 mm.
const int kFirstRow[] = {1, 44, 89, 134, 179};
// Page 1 has 277 - 40 = 237 mm: group 1 takes 8 + 25 * 5 + 6 = 139, group 2's header 8 more, and
// the 90 mm left hold 18 records, R026 to R043. Later pages start at 20 mm and have 257 mm.
const int kLastRow[] = {43, 88, 133, 178, 200};

// Collects every "R" followed by three digits, in the order found, so the checks can compare codes
// in sequence.
QStringList codesIn(const QString& text)
{
    QStringList out;
    QRegularExpression re(QStringLiteral("R\\d{3}"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out;
}
} // namespace

TEST(Report, GroupedReportPrintsToPdfWithBreaksWhereTheHeightsPutThem)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    GroupedReport g;
    const QString pdf = dir.file(QStringLiteral("grupos.pdf"));
    g.rep.PrinterSettings.OutputFileName = pdf;
    g.rep.Print();
    // Idle shows that the run has fully ended once Print returns.
    EXPECT_TRUE(g.rep.Idle());
    ASSERT_EQ(pdfPageCount(pdf), 5);
    for (int p = 1; p <= 5; ++p) {
        const QString text = pdfPageText(pdf, p);
        QStringList expected;
        for (int i = kFirstRow[p - 1]; i <= kLastRow[p - 1]; ++i)
            expected << code(i);
        EXPECT_EQ(codesIn(text), expected) << "page " << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Cabeçalho da página"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1").arg(p))) << p;
        // The title band prints only on page 1.
        EXPECT_EQ(text.contains(QStringLiteral("TÍTULO DO RELATÓRIO")), p == 1) << p;
    }
    // Order on the first page: header, title, group 1, its records, its
    // footer (showing the group of its last record), group 2.
    const QString first = pdfPageText(pdf, 1);
    QStringList marks = {QStringLiteral("Cabeçalho"), QStringLiteral("TÍTULO"), QStringLiteral("G1"),
                         QStringLiteral("R001"), QStringLiteral("R025"), QStringLiteral("Fim do grupo"),
                         QStringLiteral("G2"), QStringLiteral("R026"), QStringLiteral("Página 1")};
    // Each mark must be found after the previous one; a missing mark gives -1 and fails the check.
    int at = -1;
    for (const QString& m : marks) {
        int next = first.indexOf(m, at + 1);
        EXPECT_GT(next, at) << qPrintable(m);
        at = next;
    }
    EXPECT_EQ(first.count(QStringLiteral("Fim do grupo")), 1);
    const QString last = pdfPageText(pdf, 5);
    EXPECT_TRUE(last.contains(QStringLiteral("Total de registros: 200")));
    EXPECT_LT(last.indexOf(QStringLiteral("G8")), last.indexOf(QStringLiteral("Total de registros")));
    // Page 5 closes only group 8; page 4 closes groups 6 and 7, at R150 and R175.
    EXPECT_EQ(last.count(QStringLiteral("Fim do grupo")), 1); // group 8; group 7 closed on page 4
    EXPECT_EQ(pdfPageText(pdf, 4).count(QStringLiteral("Fim do grupo")), 2);
}

TEST(Report, PreviewRecordsTheSamePages)
{
    PinScreen pin;
    GroupedReport g;
    g.rep.Preview();
    TBRPrinter* pr = g.rep.ReportPrinter();
    ASSERT_NE(pr, nullptr);
    ASSERT_EQ(pr->PageCount(), 5);
    EXPECT_EQ(pr->Status(), TBRPrinter::StatusFinished);
    for (int p = 1; p <= 5; ++p) {
        auto page = pr->GetPage(p);
        ASSERT_TRUE(page.has_value());
        // 794 by 1123 pixels is A4 at the pinned 96 dpi.
        EXPECT_EQ(page->size(), QSize(794, 1123));
        QStringList expected;
        for (int i = kFirstRow[p - 1]; i <= kLastRow[p - 1]; ++i)
            expected << code(i);
        EXPECT_EQ(codesIn(page->texts().join(QLatin1Char('\n'))), expected) << "page " << p;
    }
    EXPECT_TRUE(g.rep.FindTextInPage(QStringLiteral("total de REGISTROS"), *pr->GetPage(5), false));
    // The summary, and so its count text, is only on the last page.
    EXPECT_FALSE(g.rep.FindTextInPage(QStringLiteral("Total de registros"), *pr->GetPage(4), false));
}

TEST(Report, PrintsOnlyThePageRange)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    GroupedReport g;
    const QString pdf = dir.file(QStringLiteral("faixa.pdf"));
    g.rep.PrinterSettings.OutputFileName = pdf;
    g.rep.PrinterSettings.FirstPage = 2;
    g.rep.PrinterSettings.LastPage = 3;
    int ends = 0;
    g.rep.OnEndPage = [&](TCustomBandReport*) { ++ends; };
    g.rep.Print();
    // Pages outside the range are still laid out, so OnEndPage runs for all five.
    EXPECT_EQ(ends, 5); // every page is laid out ...
    ASSERT_EQ(pdfPageCount(pdf), 2); // ... but only two reach the printer
    // The first PDF page is report page 2, which starts at R044, and the second PDF page carries
    // the number of report page 3.
    EXPECT_EQ(codesIn(pdfPageText(pdf, 1)).value(0), code(44));
    EXPECT_EQ(codesIn(pdfPageText(pdf, 2)).value(0), code(89));
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("Página 3")));
}

TEST(Report, ARunThatThrowsLeavesTheReportReadyForTheNextRun)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    GroupedReport g;
    const QString pdf = dir.file(QStringLiteral("falha.pdf"));
    g.rep.PrinterSettings.OutputFileName = pdf;
    bool fail = true;
    g.detail->BeforePrint = [&](TBRCustomBand*, bool&) {
        // Throws at record 120 only while fail is set, partway through the run.
        if (fail && g.src.recNo() == 120)
            throw std::runtime_error("leitura falhou");
    };
    EXPECT_THROW(g.rep.Print(), std::runtime_error);
    EXPECT_TRUE(g.rep.Idle());
    // Units stay in millimetres after the failed run.
    EXPECT_EQ(g.rep.Units(), TBRUnit::MM);
    EXPECT_FALSE(QFile::exists(pdf)); // the document was aborted

    // Preview fails the same way and also leaves the report idle.
    EXPECT_THROW(g.rep.Preview(), std::runtime_error);
    EXPECT_TRUE(g.rep.Idle());

    fail = false;
    // With the failure off, both Print and Preview give the full five pages again.
    g.rep.Print();
    EXPECT_EQ(pdfPageCount(pdf), 5);
    g.rep.Preview();
    EXPECT_EQ(g.rep.ReportPrinter()->PageCount(), 5);
}

TEST(Report, LandscapePagesBreakAtTheShortSide)
{
    PinScreen pin;
    MemoryRecordSource src = rows(40);
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.Page().SetOrientation(TPrinterOrientation::poLandscape);
    rep.Page().SetPaperSize(TBRPaperSize::A4);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(10);
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    // 210 - 20 mm of margins: 19 records a page.
    ASSERT_EQ(pr->PageCount(), 3);
    // The landscape page is A4 with its sides swapped at 96 dpi.
    EXPECT_EQ(pr->GetPage(1)->size(), QSize(1123, 794));
    EXPECT_EQ(codesIn(pr->GetPage(1)->texts().join(' ')).size(), 19);
    EXPECT_EQ(codesIn(pr->GetPage(3)->texts().join(' ')).size(), 2);
}

TEST(Report, APrinterThatCannotStartIsReported)
{
    MemoryRecordSource src = rows(3);
    TBandReport rep;
    rep.SetDataSet(&src);
    field(rep.Bands().SetHasDetail(true), &src, QStringLiteral("CODIGO"), 0);
    // The folder does not exist, so the document cannot start, and Print throws EBRError yet still
    // leaves the report idle.
    rep.PrinterSettings.OutputFileName = QStringLiteral("/nonexistent-folder/x.pdf");
    EXPECT_THROW(rep.Print(), EBRError);
    EXPECT_TRUE(rep.Idle());
}

TEST(Report, PrintDoesNothingWithoutAPrinter)
{
    // The test only holds on a machine with no printer installed.
    if (!TBRPrinter::printerNames().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    TBandReport rep;
    rep.PrintIfEmpty = true;
    rep.Bands().SetHasDetail(true);
    bool ran = false;
    rep.BeforePrint = [&](TCustomBandReport*, bool&) { ran = true; };
    rep.Print();
    // With no printer, Print returns before BeforePrint, even with PrintIfEmpty set.
    EXPECT_FALSE(ran);
}

TEST(Report, BeforePrintFalsePrintsNothing)
{
    MemoryRecordSource src = rows(3);
    TBandReport rep;
    rep.SetDataSet(&src);
    rep.Bands().SetHasDetail(true);
    // Setting print to false stops the run before any page is made.
    rep.BeforePrint = [](TCustomBandReport*, bool& print) { print = false; };
    rep.Preview();
    EXPECT_TRUE(rep.Idle());
    EXPECT_EQ(rep.ReportPrinter()->PageCount(), 0);
}

TEST(Report, EmptyDatasetPrintsOnlyWhenAsked)
{
    PinScreen pin;
    MemoryRecordSource src = rows(0);
    TBandReport rep;
    rep.SetDataSet(&src);
    label(rep.Bands().SetHasTitle(true), QStringLiteral("Título"), 0);
    label(rep.Bands().SetHasDetail(true), QStringLiteral("Detalhe"), 0);
    // Band(rbDetail) returns the detail band created on the line above.
    field(rep.Bands().Band(TBRBandType::rbDetail), &src, QStringLiteral("NOME"), 70);
    label(rep.Bands().SetHasSummary(true), QStringLiteral("Resumo"), 0);
    rep.Preview();
    // By default an empty source gives no pages.
    EXPECT_EQ(rep.ReportPrinter()->PageCount(), 0);

    rep.PrintIfEmpty = true;
    rep.Preview();
    ASSERT_EQ(rep.ReportPrinter()->PageCount(), 1);
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              QStringList({QStringLiteral("Título"), QStringLiteral("Detalhe"), QString(), QStringLiteral("Resumo")}));
}

TEST(Report, ForcedNewPageRightAfterTheTitleKeepsThePage)
{
    PinScreen pin;
    MemoryRecordSource src = rows(3);
    TBandReport rep;
    rep.SetDataSet(&src);
    label(rep.Bands().SetHasTitle(true), QStringLiteral("Título"), 0);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->ForceNewPage = true;
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    ASSERT_EQ(pr->PageCount(), 3);
    // The first forced break does not leave page 1 holding only the title; R001 follows it, and
    // each later record opens its own page.
    EXPECT_EQ(pr->GetPage(1)->texts(), QStringList({QStringLiteral("Título"), code(1)}));
    EXPECT_EQ(pr->GetPage(3)->texts(), QStringList({code(3)}));
}

TEST(Report, ThreeColumnsFillAcrossThenDown)
{
    PinScreen pin;
    MemoryRecordSource src = rows(200);
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.Page().SetColumns(3);
    TBRBand* title = rep.Bands().SetHasTitle(true);
    title->Size().SetHeight(27);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(10);
    field(detail, &src, QStringLiteral("CODIGO"), 0)->SetBounds(0, 0, 20, 5);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    // Page 1: 287 - 37 = 250 mm below the title, 25 records a column; then
    // 277 mm, 27 records a column.
    ASSERT_EQ(pr->PageCount(), 3);
    EXPECT_EQ(codesIn(pr->GetPage(1)->texts().join(' ')).size(), 75);
    EXPECT_EQ(codesIn(pr->GetPage(2)->texts().join(' ')).size(), 81);
    // 25 * 3 = 75 and 27 * 3 = 81; the remaining 200 - 156 = 44 go on page 3.
    EXPECT_EQ(codesIn(pr->GetPage(3)->texts().join(' ')).size(), 44);
    // Column width: (210 - 20 mm) / 3, truncated.
    EXPECT_EQ(rep.Bands().Band(TBRBandType::rbDetail)->Size().Native(TBRBandSize::WidthIndex), 633);
}

TEST(Report, LastPageFooterAndFirstPageHeaderOptions)
{
    PinScreen pin;
    MemoryRecordSource src = rows(120);
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    // FirstPageHeader off drops the page header from page 1 only; LastPageFooter off drops the
    // page footer from the last page only.
    rep.Options.FirstPageHeader = false;
    rep.Options.LastPageFooter = false;
    label(rep.Bands().SetHasPageHeader(true), QStringLiteral("Cabeçalho"), 0);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    label(rep.Bands().SetHasPageFooter(true), QStringLiteral("Rodapé"), 0);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    ASSERT_EQ(pr->PageCount(), 3);
    auto texts = [&](int p) { return pr->GetPage(p)->texts(); };
    EXPECT_FALSE(texts(1).contains(QStringLiteral("Cabeçalho")));
    EXPECT_TRUE(texts(2).contains(QStringLiteral("Cabeçalho")));
    EXPECT_TRUE(texts(1).contains(QStringLiteral("Rodapé")));
    EXPECT_FALSE(texts(3).contains(QStringLiteral("Rodapé")));
}

TEST(Report, ProgressTravelsAsQueuedSignals)
{
    MemoryRecordSource src = rows(20);
    TBandReport rep;
    rep.SetDataSet(&src);
    field(rep.Bands().SetHasDetail(true), &src, QStringLiteral("CODIGO"), 0);
    QList<int> progress;
    QObject receiver;
    auto* detail = rep.Bands().Band(TBRBandType::rbDetail);
    bool connected = false;
    detail->BeforePrint = [&](TBRCustomBand*, bool&) {
        if (!connected) {
            // The connection is made inside the first detail band's BeforePrint, while the run's
            // printer is in use, and only once, so each progress value arrives a single time.
            QObject::connect(rep.ReportPrinter(), &TBRPrinter::progressChanged, &receiver,
                             [&](int p) { progress << p; }, Qt::QueuedConnection);
            connected = true;
        }
    };
    rep.Preview();
    // Queued delivery still brings all 20 values before Preview returns.
    ASSERT_EQ(progress.size(), 20);
    // Progress is a percentage of records: 7 of 20 is 35.
    EXPECT_EQ(progress[6], 35); // 7 of 20
    EXPECT_EQ(progress.last(), 100);
}

TEST(Report, GroupReprintsItsHeaderOnEveryNewPageButNotTwice)
{
    PinScreen pin;
    MemoryRecordSource src({{"GRUPO", FieldKind::String, 3}, {"CODIGO", FieldKind::String, 4}});
    for (int i = 1; i <= 120; ++i)
        src.appendRow({i <= 100 ? QStringLiteral("A") : QStringLiteral("B"), code(i)});
    src.first();
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    auto* group = new TBRGroup(&rep);
    group->Expression = QStringLiteral("GRUPO");
    group->ReprintOnNewPage = true;
    group->Size().SetHeight(8);
    field(group, &src, QStringLiteral("GRUPO"), 0)->SetBounds(0, 1, 30, 5);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    // Page 1: header A at 18 mm, then 53 records up to 283 of 287 mm; page
    // 2: A again, records 54 to 100, header B, records 101 to 105; page 3:
    // B again.
    ASSERT_EQ(pr->PageCount(), 3);
    auto texts = [&](int p) { return pr->GetPage(p)->texts(); };
    // Header A prints once on page 1, not once for the group and again for the page.
    EXPECT_EQ(texts(1).count(QStringLiteral("A")), 1);
    EXPECT_EQ(texts(1).value(0), QStringLiteral("A"));
    EXPECT_EQ(texts(1).last(), code(53));
    EXPECT_EQ(texts(2).count(QStringLiteral("A")), 1);
    EXPECT_EQ(texts(2).value(0), QStringLiteral("A"));
    EXPECT_EQ(texts(2).value(1), code(54));
    EXPECT_EQ(texts(2).count(QStringLiteral("B")), 1);
    EXPECT_EQ(texts(2).last(), code(105));
    // Group A ended on page 2, so page 3 repeats only header B.
    EXPECT_EQ(texts(3).count(QStringLiteral("A")), 0);
    EXPECT_EQ(texts(3).value(0), QStringLiteral("B"));
    EXPECT_EQ(texts(3).value(1), code(106));
}

TEST(Report, LinkedBandHeightCountsOnceInNativeUnits)
{
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    TBRBand* a = rep.Bands().SetHasDetail(true);
    TBRBand* b = rep.Bands().SetHasSummary(true);
    auto* c = new TBRChildBand(&rep);
    a->Size().SetHeight(10);
    b->Size().SetHeight(20);
    c->Size().SetHeight(5);
    // a links to b and b to c, forming the chain a -> b -> c.
    EXPECT_TRUE(a->SetLinkBand(b));
    EXPECT_TRUE(b->SetLinkBand(c));
    // Linking c to a would close a loop through a and b, so it is refused.
    EXPECT_FALSE(c->SetLinkBand(a)); // circular
    // Native units are tenths of a millimetre: with links, 10 + 20 + 5 mm gives 350; without them,
    // only a's own 10 mm, 100.
    EXPECT_DOUBLE_EQ(a->NeededHeight(true), 350);
    EXPECT_DOUBLE_EQ(a->NeededHeight(false), 100);
}

TEST(Report, BandsThatCannotFitAFreshPageDoNotRepeatForever)
{
    // The column header needs 150 mm; a page offers 277 mm, but page header
    // and footer leave 77 mm.  It prints where it is on every new page.
    PinScreen pin;
    MemoryRecordSource src = rows(3);
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.Bands().SetHasPageHeader(true)->Size().SetHeight(100);
    rep.Bands().SetHasPageFooter(true)->Size().SetHeight(100);
    TBRBand* columnHeader = rep.Bands().SetHasColumnHeader(true);
    columnHeader->Size().SetHeight(150);
    label(columnHeader, QStringLiteral("Colunas"), 0);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    TBRPrinter* pr = rep.ReportPrinter();
    ASSERT_EQ(pr->PageCount(), 4);
    // Pages 2 to 4 each hold the column header and one record, so the run ends after three records
    // instead of breaking page after page.
    for (int p = 2; p <= 4; ++p)
        EXPECT_EQ(pr->GetPage(p)->texts(), QStringList({QStringLiteral("Colunas"), code(p - 1)})) << p;
}

TEST(Report, ChildBandFollowsItsParentAndGetBand)
{
    PinScreen pin;
    MemoryRecordSource src = rows(2);
    TBandReport rep;
    rep.SetDataSet(&src);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    field(detail, &src, QStringLiteral("CODIGO"), 0);
    TBRChildBand* child = detail->SetHasChild(true);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(detail->HasChild());
    label(child, QStringLiteral("filho"), 0);
    rep.Preview();
    // The child band prints right after each detail record.
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              QStringList({code(1), QStringLiteral("filho"), code(2), QStringLiteral("filho")}));
    // GetBand takes a number: 4 gives the detail band, while 5 and 1 give none.
    EXPECT_EQ(rep.Bands().GetBand(4), detail);
    EXPECT_EQ(rep.Bands().GetBand(5), nullptr);
    EXPECT_EQ(rep.Bands().GetBand(1), nullptr);
    // The detail band is named DetailBand1 without the test setting a name.
    EXPECT_EQ(detail->objectName(), QStringLiteral("DetailBand1"));
    detail->SetHasChild(false);
    EXPECT_FALSE(detail->HasChild());
}

TEST(Report, SubDetailRunsItsOwnLoopPerMasterRecord)
{
    PinScreen pin;
    MemoryRecordSource master = rows(2);
    MemoryRecordSource items({{"ITEM", FieldKind::String, 10}});
    items.appendRow({QStringLiteral("item-a")});
    items.appendRow({QStringLiteral("item-b")});
    items.first();
    TBandReport rep;
    rep.SetDataSet(&master);
    field(rep.Bands().SetHasDetail(true), &master, QStringLiteral("CODIGO"), 0);
    auto* sub = new TBRSubDetail(&rep);
    sub->SetDataSet(&items);
    field(sub, &items, QStringLiteral("ITEM"), 10);
    label(sub->SetHasFooter(true), QStringLiteral("fim itens"), 0);
    rep.Preview();
    // For each master record, the sub-detail prints every item and then its footer, before the
    // next master record.
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              QStringList({code(1), QStringLiteral("item-a"), QStringLiteral("item-b"), QStringLiteral("fim itens"),
                           code(2), QStringLiteral("item-a"), QStringLiteral("item-b"), QStringLiteral("fim itens")}));
}

namespace {
// Records each filter call as a line of text; Start and Finish also call the base class.
class RecordingFilter : public TBRExportFilter {
public:
    RecordingFilter() : TBRExportFilter(QStringLiteral("x")) {}
    void Start(int w, int h, const QFont& f) override
    {
        TBRExportFilter::Start(w, h, f);
        calls << QStringLiteral("start %1x%2").arg(w).arg(h);
    }
    void NewPage() override { calls << QStringLiteral("page"); }
    void EndPage() override { calls << QStringLiteral("endpage"); }
    void Finish() override
    {
        TBRExportFilter::Finish();
        calls << QStringLiteral("finish");
    }
    void TextOut(double, double, const QFont&, const QColor&, const QColor&, TAlignment, const QString& text) override
    {
        calls << text;
    }
    QStringList calls;
};
} // namespace

TEST(Report, ExportRunFeedsTheFilter)
{
    MemoryRecordSource src = rows(2);
    TBandReport rep;
    rep.SetDataSet(&src);
    field(rep.Bands().SetHasDetail(true), &src, QStringLiteral("CODIGO"), 0);
    RecordingFilter filter;
    rep.ExportToFilter(&filter);
    // The width and height reach Start in tenths of a millimetre, the A4 default, and each
    // record's text arrives between page and endpage.
    EXPECT_EQ(filter.calls, QStringList({QStringLiteral("start 2100x2970"), QStringLiteral("page"), code(1), code(2),
                                         QStringLiteral("endpage"), QStringLiteral("finish")}));
    // After the export, PrintToDevice is set again and the filter is cleared.
    EXPECT_TRUE(rep.PrintToDevice);
    EXPECT_EQ(rep.ExportFilter, nullptr);
}

TEST(Report, PrintSetupTakesTheDialogChoiceBack)
{
    MemoryRecordSource src = rows(120);
    TBandReport rep;
    rep.SetDataSet(&src);
    field(rep.Bands().SetHasDetail(true), &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    const int pages = rep.ReportPrinter()->PageCount();
    ASSERT_GT(pages, 1);
    dlg::setScripted(true);
    // The scripted answer accepts the set-up dialog, and the report reports this with Tag 0.
    dlg::queueModal([](QDialog* d) { d->accept(); });
    rep.PrintSetupCallback();
    EXPECT_EQ(rep.Tag, 0);
    // Once the pages exist the dialog offers them all as a page range.
    EXPECT_EQ(rep.PrinterSettings.FirstPage, 1);
    EXPECT_EQ(rep.PrinterSettings.LastPage, pages);
    // With no scripted answer queued, the dialog counts as cancelled, which shows as Tag 1.
    rep.PrintSetupCallback(); // no answer: cancelled
    EXPECT_EQ(rep.Tag, 1);
    // The scripting is reset so later tests show their dialogs as usual.
    dlg::resetScript();
    dlg::setScripted(false);
}

namespace {
// A query-like source: it keeps parameters, logs its calls and, when run
// again, lists its parameters as rows ("NAME=value").
class ParamSource : public MemoryRecordSource {
public:
    explicit ParamSource(QVariantMap params)
        : MemoryRecordSource({{"NOME", FieldKind::String, 60}}), params_(std::move(params))
    {
        // The rows are filled at construction, so the source lists its parameters before any
        // requery.
        fill();
    }
    QVariantMap parameters() const override { return params_; }
    void requery(const QVariantMap& values) override
    {
        log << QStringLiteral("requery");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            params_.insert(it.key(), it.value());
        fill();
    }
    void first() override
    {
        // Logged so the order of requery and first can be checked.
        log << QStringLiteral("first");
        MemoryRecordSource::first();
    }
    QStringList log;

private:
    void fill()
    {
        // One row per parameter, "NAME=value", in the map's key order, then back to the first row.
        clearRows();
        for (auto it = params_.cbegin(); it != params_.cend(); ++it)
            appendRow({it.key() + QLatin1Char('=') + it.value().toString()});
        MemoryRecordSource::first();
    }
    QVariantMap params_;
};

// A source whose record count fails.
class CountFails : public MemoryRecordSource {
public:
    using MemoryRecordSource::MemoryRecordSource;
    // Every call to recordCount throws.
    int recordCount() const override { throw std::runtime_error("no count"); }
};
} // namespace

// Parameters named like a report variable take the variable's value before
// the first record is read, when the kinds fit; others stay as they are.
TEST(Report, QueryParametersComeFromTheReportVariables)
{
    PinScreen pin;
    ParamSource src({{"CIDADE", QStringLiteral("?")},
                     {"MINIMO", qint64(0)},
                     {"LIMITE", 0.0},
                     {"DESDE", QDate(2000, 1, 1)},
                     {"HORA", QTime(0, 0)},
                     {"ATIVO", false},
                     {"QTDE", qint64(9)},     // integer parameter, string value: unchanged
                     {"VALOR", 1.5},          // float parameter, integer value: unchanged
                     {"ATE", QDate(2000, 1, 1)}, // no such date: unchanged
                     {"OUTRO", QStringLiteral("x")}}); // no variable of that name
    TBandReport rep;
    rep.SetDataSet(&src);
    // The lower-case name still matches CIDADE, and the quoted expression yields the text without
    // quotes.
    rep.Functions().SetVariable(QStringLiteral("cidade"), QStringLiteral("'CAMPINAS'"));
    rep.Functions().SetVariable(QStringLiteral("MINIMO"), QStringLiteral("2 + 3"));
    // 10 / 4 gives 2.5, a floating value for the floating parameter.
    rep.Functions().SetVariable(QStringLiteral("LIMITE"), QStringLiteral("10 / 4"));
    rep.Functions().SetVariable(QStringLiteral("DESDE"), QStringLiteral("'05/03/2024'"));
    rep.Functions().SetVariable(QStringLiteral("HORA"), QStringLiteral("'14:07:09'"));
    rep.Functions().SetVariable(QStringLiteral("ATIVO"), QStringLiteral("1 = 1"));
    rep.Functions().SetVariable(QStringLiteral("QTDE"), QStringLiteral("'abc'"));
    rep.Functions().SetVariable(QStringLiteral("VALOR"), QStringLiteral("7"));
    // An impossible day for its month makes no date, so ATE keeps its old value.
    rep.Functions().SetVariable(QStringLiteral("ATE"), QStringLiteral("'31/02/2024'"));
    auto* detail = rep.Bands().SetHasDetail(true);
    auto* nome = field(detail, &src, QStringLiteral("NOME"), 0);
    nome->SetBounds(0, 0.5, 120, 4.5);
    rep.Preview();

    const QVariantMap p = src.parameters();
    EXPECT_EQ(p.value("CIDADE"), QVariant(QStringLiteral("CAMPINAS")));
    EXPECT_EQ(p.value("MINIMO").toLongLong(), 5);
    EXPECT_EQ(p.value("LIMITE").toDouble(), 2.5);
    EXPECT_EQ(p.value("DESDE").toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(p.value("HORA").toTime(), QTime(14, 7, 9));
    EXPECT_EQ(p.value("ATIVO"), QVariant(true));
    EXPECT_EQ(p.value("QTDE").toLongLong(), 9);
    EXPECT_EQ(p.value("VALOR").toDouble(), 1.5);
    EXPECT_EQ(p.value("ATE").toDate(), QDate(2000, 1, 1));
    EXPECT_EQ(p.value("OUTRO"), QVariant(QStringLiteral("x")));
    // set before the records are read, and the pages show the new run
    ASSERT_GE(src.log.size(), 2);
    // The query runs again with the new values before the first record is read.
    EXPECT_EQ(src.log.mid(0, 2), (QStringList{QStringLiteral("requery"), QStringLiteral("first")}));
    ASSERT_EQ(rep.ReportPrinter()->PageCount(), 1);
    EXPECT_TRUE(rep.ReportPrinter()->GetPage(1)->texts().contains(QStringLiteral("CIDADE=CAMPINAS")));

    // Nothing changes: the query is not run again.
    src.log.clear();
    rep.Preview();
    // The second run gives the same values, so no requery happens.
    EXPECT_FALSE(src.log.contains(QStringLiteral("requery")));
}

TEST(Report, ARecordCountThatFailsCountsAsOne)
{
    PinScreen pin;
    CountFails src({{"CODIGO", FieldKind::String, 4}});
    for (int i = 1; i <= 3; ++i)
        src.appendRow({code(i)});
    src.first();
    TBandReport rep;
    rep.SetDataSet(&src);
    field(rep.Bands().SetHasDetail(true), &src, QStringLiteral("CODIGO"), 0);
    rep.Preview();
    // A failing count is taken as one record, yet all three records still print.
    EXPECT_EQ(rep.RecordCount(), 1);
    ASSERT_EQ(rep.ReportPrinter()->PageCount(), 1);
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(), (QStringList{code(1), code(2), code(3)}));
}

// The same with a query of the database: the report's variable chooses the
// rows the query reads.
TEST(Report, QueryOfTheDatabaseRunsWithTheVariablesValue)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    Connection conn;
    conn.open(testsupport::freshDatabase(dir));
    for (int i = 1; i <= 4; ++i)
        execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, :N)",
                {{"C", i}, {"N", QStringLiteral("TECNICO %1").arg(i)}});
    DataSet ds(conn, "select NOMTECNICO from TECNICO where CODTECNICO >= :MINIMO order by CODTECNICO");
    // The parameter starts at 1, which would read all four rows.
    ds.setParam(QStringLiteral("MINIMO"), 1);
    ds.open();
    TBandReport rep;
    rep.SetDataSet(&ds);
    // The variable gives MINIMO the value 3, so only rows 3 and 4 are read, and the record count
    // is 2.
    rep.Functions().SetVariable(QStringLiteral("MINIMO"), QStringLiteral("1 + 2"));
    field(rep.Bands().SetHasDetail(true), &ds, QStringLiteral("NOMTECNICO"), 0);
    rep.Preview();
    ASSERT_EQ(rep.ReportPrinter()->PageCount(), 1);
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              (QStringList{QStringLiteral("TECNICO 3"), QStringLiteral("TECNICO 4")}));
    EXPECT_EQ(rep.RecordCount(), 2);
}
