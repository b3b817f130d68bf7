// Throughput of the report engine: a 10,000-row detail report with three
// text columns run to recorded pages and to a PDF file, against Qt's own
// QTextDocument holding the same rows as a table, printed to QPdfWriter.
//
//   bench_reportengine [rows] [output folder]

#include "bandrpt.h"
#include "brctrls.h"
#include "recordsource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>
#include <cstdio>

namespace {
// Builds an in-memory source of n rows with three string fields. The code is the row number
// zero-padded to 8 digits, so row 42 gives "00000042". The city cycles by i % 5, so row 1 takes
// the second name and row 5 the first.
MemoryRecordSource makeRows(int n)
{
    MemoryRecordSource src({{"CODIGO", FieldKind::String, 8}, {"NOME", FieldKind::String, 40},
                            {"CIDADE", FieldKind::String, 30}});
    static const char* const cities[] = {"São Paulo", "Campinas", "Belo Horizonte", "Curitiba", "Porto Alegre"};
    for (int i = 1; i <= n; ++i)
        src.appendRow({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                       QStringLiteral("Cliente número %1 da assistência técnica").arg(i),
                       QString::fromUtf8(cities[i % 5])});
    // Rewinds to the first row so a report built on this source starts reading from the top.
    src.first();
    return src;
}

// Pages of a PDF as pdfinfo counts them (-1 without pdfinfo).
int pdfPageCount(const QString& file)
{
    // Runs pdfinfo on the file and waits up to 60 seconds. A program that cannot start or does not
    // finish in time gives -1.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(60000))
        return -1;
    // Takes the number from the "Pages:" line of pdfinfo's output. Output without that line also
    // gives -1.
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Gives the header titles and the detail texts the same lefts and widths, so each title sits above
// its column. The columns run 0–24, 25–119 and 120–180, each leaving a unit of space before the
// next.
void buildReport(TBandReport& rep, MemoryRecordSource& src)
{
    rep.SetDataSet(&src);
    rep.ReportTitle = QStringLiteral("Clientes");
    rep.Page().SetPaperSize(TBRPaperSize::A4);
    TBRBand* header = rep.Bands().SetHasPageHeader(true);
    header->Size().SetHeight(8);
    const double lefts[] = {0, 25, 120};
    const double widths[] = {24, 94, 60};
    const char* const titles[] = {"Código", "Nome", "Cidade"};
    const char* const fields[] = {"CODIGO", "NOME", "CIDADE"};
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    for (int c = 0; c < 3; ++c) {
        auto* t = new TBRLabel(header, QString::fromUtf8(titles[c]));
        t->SetAutoSize(false);
        t->SetBounds(lefts[c], 2, widths[c], 5);
        auto* d = new TBRDBText(detail);
        d->SetAutoSize(false);
        d->SetDataSet(&src);
        d->SetDataField(QLatin1String(fields[c]));
        d->SetBounds(lefts[c], 0.5, widths[c], 4.5);
    }
    TBRBand* footer = rep.Bands().SetHasPageFooter(true);
    footer->Size().SetHeight(6);
    auto* page = new TBRSysData(footer, TBRSysDataType::qrsPageNumber);
    page->SetText(QStringLiteral("Página "));
    page->SetBounds(170, 1, 20, 5);
}
} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fixes the screen pixels-per-inch value at 96 for every run, whatever the host's screen.
    setScreenPixelsPerInch(96);
    // A rows argument that is not a number gives 0 from toInt.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    // One source serves all three runs. The QTextDocument run rewinds it itself before reading.
    MemoryRecordSource src = makeRows(rows);

    // 1. Recorded pages (the preview run).
    double recordedSecs;
    int recordedPages;
    qint64 recordedBytes = 0;
    {
        TBandReport rep;
        buildReport(rep, src);
        QElapsedTimer t;
        t.start();
        // Only Preview is timed. The recorded bytes are summed after the timer is read.
        rep.Preview();
        recordedSecs = t.nsecsElapsed() / 1e9;
        // Recorded pages are numbered from 1.
        recordedPages = rep.ReportPrinter()->PageCount();
        for (int p = 1; p <= recordedPages; ++p)
            recordedBytes += rep.ReportPrinter()->GetPage(p)->bytes().size();
    }

    // 2. PDF through the printer path.
    double pdfSecs;
    int pdfPages;
    const QString pdfFile = QDir(dir).filePath(QStringLiteral("bench_report.pdf"));
    {
        TBandReport rep;
        buildReport(rep, src);
        rep.PrinterSettings.OutputFileName = pdfFile;
        int pages = 0;
        // The PDF run's page count comes from the end-page callback. It is checked against
        // pdfinfo's count once the file is written.
        rep.OnEndPage = [&pages](TCustomBandReport*) { ++pages; };
        QElapsedTimer t;
        t.start();
        rep.Print();
        pdfSecs = t.nsecsElapsed() / 1e9;
        pdfPages = pages;
    }

    // 3. QTextDocument with the same rows as a table, printed to QPdfWriter.
    double docSecs;
    int docPages;
    const QString docFile = QDir(dir).filePath(QStringLiteral("bench_textdocument.pdf"));
    {
        QElapsedTimer t;
        // Unlike the two report runs, this timing covers building the document as well as printing
        // it.
        t.start();
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        QTextCursor cur(&doc);
        QTextTableFormat fmt;
        // With one header row, QTextDocument repeats the title row at the top of every printed
        // page.
        fmt.setHeaderRowCount(1);
        fmt.setBorder(0);
        fmt.setCellPadding(1);
        // Makes one row more than the data, for the titles in row 0.
        QTextTable* table = cur.insertTable(rows + 1, 3, fmt);
        const char* const titles[] = {"Código", "Nome", "Cidade"};
        for (int c = 0; c < 3; ++c)
            table->cellAt(0, c).firstCursorPosition().insertText(QString::fromUtf8(titles[c]));
        src.first();
        // Stops at the end of the source, so a source shorter than rows leaves the remaining cells
        // empty.
        for (int r = 1; r <= rows && !src.eof(); ++r, src.next())
            for (int c = 0; c < 3; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(src.fieldValue(c).toString());
        QPdfWriter writer(docFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        doc.print(&writer);
        docSecs = t.nsecsElapsed() / 1e9;
    }
    // pdfinfo runs after the timer is read, so its time is not counted. Without pdfinfo the page
    // count is -1.
    docPages = pdfPageCount(docFile);
    {
        const int counted = pdfPageCount(pdfFile);
        // Warns only when pdfinfo gave a count and it differs from the pages counted by the
        // callback.
        if (counted >= 0 && counted != pdfPages)
            std::printf("warning: the report PDF has %d pages, %d were laid out\n", counted, pdfPages);
    }

    std::printf("rows: %d\n", rows);
    std::printf("report -> recorded pages: %d pages in %.3f s = %.1f pages/s (%.1f KiB recorded)\n", recordedPages,
                recordedSecs, recordedPages / recordedSecs, recordedBytes / 1024.0);
    std::printf("report -> PDF:            %d pages in %.3f s = %.1f pages/s (%lld KiB)\n", pdfPages, pdfSecs,
                pdfPages / pdfSecs, QFileInfo(pdfFile).size() / 1024);
    std::printf("QTextDocument -> PDF:     %d pages in %.3f s = %.1f pages/s (%lld KiB)\n", docPages, docSecs,
                docPages / docSecs, QFileInfo(docFile).size() / 1024);
    return 0;
}
