// A word wider than its column in a field that wraps: it goes on over the
// next lines, whole, in the preview, the print and the PDF alike.

#include "bandrpt.h"
#include "brctrls.h"
#include "brpdffilter.h"
#include "pdftools.h"
#include "recordsource.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

struct PinScreen {
    // Holds the screen at 96 pixels per inch for the test and sets 0 when the scope ends, so the
    // setting is reset even when an ASSERT leaves the test early.
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

// 45 digits, as an IMEI with its check pieces might be typed.
const QString kNumero = QStringLiteral("358240051111110358240051111110358240051111110");

// Keeps only the digits, so the number can be compared whole however the output split it into
// lines or text pieces.
QString digitsOf(const QString& text)
{
    QString d;
    for (const QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

// The lines of `text` that hold a digit.
int linesWithDigits(const QString& text)
{
    int n = 0;
    // A line counts once however many digits it holds; two or more such lines show the number was
    // wrapped rather than kept on one line.
    for (const QString& l : text.split(QLatin1Char('\n')))
        n += digitsOf(l).isEmpty() ? 0 : 1;
    return n;
}

// Each output below builds its own NumberReport, so the preview, the export and the print all
// start from a fresh report positioned on the single row.
struct NumberReport {
    MemoryRecordSource src{{{"IMEI", FieldKind::String, 60}}};
    TBandReport rep;
    NumberReport()
    {
        src.appendRow({kNumero});
        src.first();
        rep.SetUnits(TBRUnit::MM);
        rep.SetDataSet(&src);
        rep.Page().SetPaperSize(TBRPaperSize::A4);
        rep.ShowProgress = false;
        TBRBand* detail = rep.Bands().SetHasDetail(true);
        detail->Size().SetHeight(5);
        auto* f = new TBRDBText(detail);
        f->SetAutoSize(false);
        f->SetWordWrap(true);
        f->AutoStretch = true;
        f->SetDataSet(&src);
        f->SetDataField(QStringLiteral("IMEI"));
        // In millimetres (set by SetUnits): a 40 mm wide, 4 mm tall field, which cannot hold the
        // 45 digits on one line, so the wrapped lines have to stretch it.
        f->SetBounds(10, 0.5, 40, 4);
    }
};

TEST(LongWords, NumberWiderThanAWrappingColumnPrintsWhole)
{
    ASSERT_EQ(kNumero.size(), 45);
    PinScreen pin;
    testsupport::ScratchDir dir;

    {
        NumberReport r;
        r.rep.Preview();
        // The digits of all page-1 texts joined together must give the whole number, and at least
        // two texts show it was split across lines.
        const QStringList texts = r.rep.ReportPrinter()->GetPage(1)->texts();
        EXPECT_EQ(digitsOf(texts.join(QString())), kNumero) << texts.join('|').toStdString();
        EXPECT_GE(texts.size(), 2);
    }
    {
        NumberReport r;
        const QString file = dir.file(QStringLiteral("exportado.pdf"));
        TBRPDFDocumentFilter filter(file);
        r.rep.ExportToFilter(&filter);
        const QString text = pdfPageText(file, 1);
        EXPECT_EQ(digitsOf(text), kNumero) << text.toStdString();
        EXPECT_GE(linesWithDigits(text), 2);
    }
    {
        NumberReport r;
        const QString file = dir.file(QStringLiteral("impresso.pdf"));
        // Printing to an output file gives a PDF that is read back with the same checks as the
        // exported one.
        r.rep.PrinterSettings.OutputFileName = file;
        r.rep.Print();
        const QString text = pdfPageText(file, 1);
        EXPECT_EQ(digitsOf(text), kNumero) << text.toStdString();
        EXPECT_GE(linesWithDigits(text), 2);
    }
}

} // namespace
