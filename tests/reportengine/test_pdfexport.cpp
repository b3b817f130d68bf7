// Reports exported to PDF through the PDF filter, checked with qpdf and
// poppler's tools; the export filter library.

#include "bandrpt.h"
#include "brctrls.h"
#include "brexport.h"
#include "brextras.h"
#include "brpdffilter.h"
#include "brshapes.h"
#include "pdftools.h"
#include "recordsource.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
struct PinScreen {
    // Holds the screen at 96 pixels per inch for the test and sets 0 when it ends, even after an
    // early ASSERT return.
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

QByteArray encoded(const QImage& image, const char* format)
{
    // The image is saved into memory in the given format; the save result is not checked, so a
    // failed save leaves the array empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Rows with a code, an accented name, a value and a picture (JPEG or PNG).
MemoryRecordSource pictureRows(int n)
{
    // FOTO is a blob field with length 0; the other fields have fixed lengths.
    MemoryRecordSource src({{"CODIGO", FieldKind::String, 4},
                            {"NOME", FieldKind::String, 30},
                            {"VALOR", FieldKind::String, 12},
                            {"FOTO", FieldKind::Blob, 0}});
    for (int i = 1; i <= n; ++i) {
        // Odd rows get a red JPEG and even rows a blue PNG, so both picture formats reach the
        // export.
        const QImage picture = solid(80, 40, i % 2 ? QColor(200, 30, 30) : QColor(30, 30, 200));
        // Codes are padded to three digits: row 1 is R001 and row 14 is R014.
        src.appendRow({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("Conexão Ação %1").arg(i), QStringLiteral("R$ %1,50").arg(i),
                       encoded(picture, i % 2 ? "JPG" : "PNG")});
    }
    // The source is moved to its first row before a report reads it.
    src.first();
    return src;
}

template <class T> T* placed(QObject* band, double left, double top, double width, double height)
{
    auto* c = new T(band);
    c->SetBounds(left, top, width, height);
    return c;
}

TBRLabel* label(QObject* band, const QString& text, double left, double top, double width = 80)
{
    auto* l = placed<TBRLabel>(band, left, top, width, 6);
    l->SetAutoSize(false);
    l->SetCaption(text);
    return l;
}

TBRDBText* field(QObject* band, RecordSource* src, const QString& name, double left, double width = 50)
{
    auto* t = placed<TBRDBText>(band, left, 2, width, 6);
    t->SetAutoSize(false);
    t->SetDataSet(src);
    t->SetDataField(name);
    return t;
}

// A report of every kind of control: a framed accented title, shapes, a
// rule and a PDF shape on the title; texts, a right-aligned value and two
// pictures of the record on each detail.
struct SampleReport {
    // src is declared before rep, so it is built first and destroyed after the report that holds a
    // pointer to it.
    MemoryRecordSource src = pictureRows(14);
    TBandReport rep;

    SampleReport()
    {
        rep.SetDataSet(&src);
        auto* title = rep.Bands().SetHasTitle(true);
        title->Size().SetHeight(40);
        TBRLabel* heading = label(title, QStringLiteral("Relatório de Serviços — São Paulo"), 0, 2, 120);
        heading->Frame().DrawTop = heading->Frame().DrawBottom = true;
        heading->Frame().DrawLeft = heading->Frame().DrawRight = true;
        auto* box = placed<TBRShape>(title, 130, 2, 30, 15);
        box->Brush() = {QColor(230, 230, 230), true};
        auto* circle = placed<TBRShape>(title, 165, 2, 15, 15);
        circle->SetShape(TBRShapeType::qrsCircle);
        auto* rule = placed<TBRHRule>(title, 0, 25, 190, 2);
        rule->Pen().Width = 2;
        auto* round = placed<TBRPDFShape>(title, 0, 30, 60, 8);
        round->ShapeType = TBRShapeType::qrsRoundRect;
        label(title, QStringLiteral("Código"), 2, 31, 40);

        auto* detail = rep.Bands().SetHasDetail(true);
        detail->Size().SetHeight(24);
        field(detail, &src, QStringLiteral("CODIGO"), 0, 20);
        field(detail, &src, QStringLiteral("NOME"), 22, 60);
        TBRDBText* value = field(detail, &src, QStringLiteral("VALOR"), 85, 30);
        value->SetAlignment(TAlignment::taRightJustify);
        auto* photo = placed<TBRDBImage>(detail, 120, 1, 30, 20);
        photo->SetDataSet(&src);
        photo->SetDataField(QStringLiteral("FOTO"));
        photo->SetStretch(true);
        auto* fitted = placed<TBRGrDBImage>(detail, 155, 1, 30, 20);
        fitted->SetDataSet(&src);
        fitted->SetDataField(QStringLiteral("FOTO"));
        fitted->SetFitMode(TFitMode::fmInsideProp);
        auto* line = placed<TBRShape>(detail, 0, 23, 190, 1);
        line->SetShape(TBRShapeType::qrsHorLine);
    }
};
} // namespace

TEST(PdfExport, ReportWithEveryControlIsAValidPdf)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    SampleReport sample;
    sample.rep.Preview();
    const int pages = sample.rep.ReportPrinter()->PageCount();
    // The preview must lay the 14 records out on exactly two pages; the PDF is then expected to
    // have the same count.
    ASSERT_EQ(pages, 2);

    const QString file = dir.file(QStringLiteral("relatorio.pdf"));
    TBRPDFDocumentFilter filter(file);
    sample.rep.ExportToFilter(&filter);

    const QpdfCheck check = qpdfCheck(file);
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.contains(QStringLiteral("No syntax or stream encoding errors")))
        << check.output.toStdString();
    EXPECT_EQ(pdfPageCount(file), pages);
    // An A4 page in PDF points.
    EXPECT_EQ(pdfPageSize(file), QStringLiteral("595 x 842"));

    const QString first = pdfPageText(file, 1);
    const QStringList inOrder = {QStringLiteral("Relatório de Serviços — São Paulo"), QStringLiteral("Código"),
                                 QStringLiteral("R001"), QStringLiteral("Conexão Ação 1"), QStringLiteral("R$ 1,50"),
                                 QStringLiteral("R002"), QStringLiteral("R009")};
    // Each text must be found after the previous one; indexOf gives -1 for a missing text, which
    // fails the EXPECT_GT.
    qsizetype at = -1;
    for (const QString& text : inOrder) {
        const qsizetype next = first.indexOf(text, at + 1);
        EXPECT_GT(next, at) << text.toStdString() << " in\n" << first.toStdString();
        at = next;
    }
    const QString second = pdfPageText(file, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Conexão Ação 14"))) << second.toStdString();
    // R001 appears on page 1 only; no record is repeated on page 2.
    EXPECT_FALSE(second.contains(QStringLiteral("R001")));

    // Both picture controls of every record reach the document.
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    // pdfimages lists one line per image with its colour space; two picture controls for each of
    // 14 records gives 28 RGB lines.
    EXPECT_EQ(images.count(QStringLiteral(" rgb ")), 2 * 14) << images.toStdString();
}

TEST(PdfExport, RightAlignedAndCentredTextsEndAndCentreOnTheirPosition)
{
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("align.pdf"));
    TBRPDFDocumentFilter filter(file);
    QFont font(QStringLiteral("Arial"), 12);
    filter.Start(2100, 2970, font);
    filter.NewPage();
    const double x = 400; // device pixels
    filter.TextOut(x, 100, font, Qt::black, Qt::white, TAlignment::taRightJustify, QStringLiteral("Direita"));
    filter.TextOut(x, 200, font, Qt::black, Qt::white, TAlignment::taCenter, QStringLiteral("Centro"));
    filter.TextOut(x, 300, font, Qt::black, Qt::white, TAlignment::taLeftJustify, QStringLiteral("Esquerda"));
    filter.Finish();
    ASSERT_EQ(qpdfCheck(file).exitCode, 0);

    // Word boxes as poppler lays the text out with the standard font.
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    auto box = [&](const QString& word) {
        // Captures the xMin and xMax of the word box directly before the word in pdftotext's
        // bounding-box output.
        auto m = QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>")
                                    + word)
                     .match(html);
        // A missing word gives (-1, -1), so each position check fails instead of passing by
        // chance.
        return m.hasMatch() ? std::pair(m.captured(1).toDouble(), m.captured(2).toDouble()) : std::pair(-1.0, -1.0);
    };
    // Converts the device x into points with the filter's own factor; the right text must end, the
    // centred text's midpoint must sit, and the left text must start there, within half a point.
    const double xPoints = x * filter.PointsPerPixelX();
    EXPECT_NEAR(box(QStringLiteral("Direita")).second, xPoints, 0.5);
    const auto centre = box(QStringLiteral("Centro"));
    EXPECT_NEAR((centre.first + centre.second) / 2, xPoints, 0.5);
    EXPECT_NEAR(box(QStringLiteral("Esquerda")).first, xPoints, 0.5);
}

TEST(PdfExport, OnePagePerReportPageAndABlankPageForAnEmptyReport)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    {
        // The first page only clears the first-page flag.
        SampleReport sample;
        sample.src.clearRows();
        const QString file = dir.file(QStringLiteral("um.pdf"));
        TBRPDFDocumentFilter filter(file);
        sample.rep.ExportToFilter(&filter);
        // With every row removed the report still makes one page, and the PDF has exactly one.
        EXPECT_EQ(filter.PageNumber(), 1);
        EXPECT_EQ(pdfPageCount(file), 1);
    }
    {
        // No band at all: no item reaches the writer.
        MemoryRecordSource src = pictureRows(0);
        TBandReport rep;
        rep.SetDataSet(&src);
        const QString file = dir.file(QStringLiteral("vazio.pdf"));
        TBRPDFDocumentFilter filter(file);
        rep.ExportToFilter(&filter);
        EXPECT_EQ(qpdfCheck(file).exitCode, 0);
        EXPECT_EQ(pdfPageCount(file), 1);
    }
}

TEST(PdfExport, AFileThatCannotBeWrittenIsReportedAndTheReportStaysUsable)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    SampleReport sample;
    // The folder does not exist, so the file cannot be written; the error must name the path, the
    // filter must stop being active, the report must be idle and no file may appear.
    TBRPDFDocumentFilter bad(dir.file(QStringLiteral("sem-pasta/relatorio.pdf")));
    try {
        sample.rep.ExportToFilter(&bad);
        ADD_FAILURE() << "the failed write was not reported";
    } catch (const EBRError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("sem-pasta/relatorio.pdf"))) << e.what();
    }
    EXPECT_FALSE(bad.Active);
    EXPECT_TRUE(sample.rep.Idle());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("sem-pasta/relatorio.pdf"))));

    // A run that fails half-way writes nothing.
    const QString broken = dir.file(QStringLiteral("quebrado.pdf"));
    int printed = 0;
    TBRCustomBand* detail = sample.rep.Bands().Band(TBRBandType::rbDetail);
    // The third detail band throws; the exception leaves ExportToFilter unchanged and no partial
    // file may be left behind.
    detail->BeforePrint = [&](TBRCustomBand*, bool&) {
        if (++printed == 3)
            throw std::runtime_error("falha no meio");
    };
    TBRPDFDocumentFilter failing(broken);
    EXPECT_THROW(sample.rep.ExportToFilter(&failing), std::runtime_error);
    EXPECT_FALSE(QFile::exists(broken));
    // The handler is removed so the last export runs through, showing the report still works after
    // both failures.
    detail->BeforePrint = nullptr;

    const QString good = dir.file(QStringLiteral("relatorio.pdf"));
    TBRPDFDocumentFilter filter(good);
    sample.rep.ExportToFilter(&filter);
    EXPECT_EQ(pdfPageCount(good), 2);
}

// The progress window's Cancel stops the export through the report printer:
// the file saved before stays as it was, byte for byte.
TEST(PdfExport, AnExportCancelledThroughThePrinterLeavesTheOldFileAsItWas)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("relatorio.pdf"));
    // Contents written before the export, compared byte for byte afterwards.
    const QByteArray before = "%PDF-1.3\nthe document saved last week\n%%EOF\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(before), before.size());
    }
    SampleReport sample;
    sample.rep.ShowProgress = false;
    int printed = 0;
    // 14 records over 2 pages: cancelled on the second page
    sample.rep.Bands().Band(TBRBandType::rbDetail)->BeforePrint = [&](TBRCustomBand*, bool&) {
        // Cancel is called on the twelfth detail; EXPECT_GE below allows more detail calls after
        // the cancel.
        if (++printed == 12)
            sample.rep.ReportPrinter()->Cancel();
    };
    TBRPDFDocumentFilter filter(file);
    sample.rep.ExportToFilter(&filter);
    EXPECT_GE(printed, 12);
    EXPECT_FALSE(filter.Active);
    EXPECT_TRUE(sample.rep.Idle());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);
    // Only the old file may remain in the folder, so the cancelled run leaves no other file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("relatorio.pdf")});
}

TEST(PdfExport, RunLengthEncodedPicturesDecodeToTheSamePixels)
{
    PinScreen pin;
    testsupport::ScratchDir dir;
    QStringList files;
    for (bool compress : {false, true}) {
        // The component's compression setting decides how the filter made afterwards writes
        // pictures; it is switched back off before the component goes out of scope at the end of
        // each pass.
        TBRPDFFilter component;
        component.SetCompressionOn(compress);
        SampleReport sample;
        files << dir.file(compress ? QStringLiteral("rle.pdf") : QStringLiteral("hex.pdf"));
        TBRPDFDocumentFilter filter(files.last());
        sample.rep.ExportToFilter(&filter);
        component.SetCompressionOn(false);
        EXPECT_EQ(qpdfCheck(files.last()).exitCode, 0);
    }
    // The first picture of page 1, extracted from each file, is the same.
    QStringList extracted;
    for (const QString& f : files) {
        const QString root = f + QStringLiteral("-img");
        // Extracts images of page 1 only; pdfimages names the first one with the root plus
        // "-000.png".
        runTool(QStringLiteral("pdfimages"),
                {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), f, root});
        extracted << root + QStringLiteral("-000.png");
    }
    const QImage a(extracted[0]), b(extracted[1]);
    ASSERT_FALSE(a.isNull());
    // Both are converted to RGB32 so that only pixel values are compared, not the stored format.
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32));
}

// ---------------------------------------------------------------- filter library

TEST(ExportFilterLibrary, ThePdfComponentOffersItsFilterWhileItExists)
{
    TBRExportFilterLibrary& library = BRExportFilterLibrary();
    // The shared library lists no filter until a PDF component exists, while the BRP entry is
    // always offered first in the save dialog.
    ASSERT_TRUE(library.Filters().isEmpty());
    EXPECT_EQ(library.SaveDialogFilter(), QStringLiteral("BandReport file(*.BRP)|*.BRP"));
    {
        TBRPDFFilter component;
        EXPECT_EQ(library.SaveDialogFilter(),
                  QStringLiteral("BandReport file(*.BRP)|*.BRP|PDF document (*.PDF)|*.PDF"));
        // Index 2 is the PDF entry after BRP; index 1 (BRP) and index 3 (past the end) give no
        // filter.
        std::unique_ptr<TBRExportFilter> f = library.CreateFilter(2, QStringLiteral("saida.pdf"));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->FileName, QStringLiteral("saida.pdf"));
        EXPECT_NE(dynamic_cast<TBRPDFDocumentFilter*>(f.get()), nullptr);
        EXPECT_FALSE(library.CreateFilter(1, QStringLiteral("saida.brp")));
        EXPECT_FALSE(library.CreateFilter(3, QStringLiteral("x")));
    }
    EXPECT_TRUE(library.Filters().isEmpty());
}

TEST(ExportFilterLibrary, UnregisteringAClassThatIsNotListedChangesNothing)
{
    struct OtherFilter : TBRExportFilter {
        using TBRExportFilter::TBRExportFilter;
        QString GetFilterName() const override { return QStringLiteral("Other"); }
        QString GetExtension() const override { return QStringLiteral("OTH"); }
    };
    TBRExportFilterLibrary library;
    library.RegisterFilter<TBRPDFDocumentFilter>();
    // Unregistering a class that was never registered leaves the PDF entry; after registering
    // Other, removing PDF leaves only Other.
    library.UnregisterFilter<OtherFilter>();
    ASSERT_EQ(library.Filters().size(), 1);
    EXPECT_EQ(library.Filters()[0].FilterName, QStringLiteral("PDF document"));
    EXPECT_EQ(library.Filters()[0].Extension, QStringLiteral("PDF"));
    library.RegisterFilter<OtherFilter>();
    library.UnregisterFilter<TBRPDFDocumentFilter>();
    ASSERT_EQ(library.Filters().size(), 1);
    EXPECT_EQ(library.Filters()[0].FilterName, QStringLiteral("Other"));
}

TEST(PdfExport, TextWidthIsTheWidthOfTheWholeTextInTheStandardFont)
{
    // Texts of every kind, measured again and again in fonts of every
    // family, face and size: the same width as the whole text measured at
    // 1000 pixels per em in the font the document names.
    const QStringList texts = {QStringLiteral("R$ 1.234,56"), QStringLiteral("Conexão Ação"),
                               QStringLiteral("fifl ffi office"), QStringLiteral("AVTAWAY Wo"),
                               QStringLiteral("— «x» €"), QStringLiteral("e\u0301 combinado"), QString()};
    const QList<QFont> fonts = {QFont(QStringLiteral("Arial"), 10), QFont(QStringLiteral("Arial"), 14, QFont::Bold),
                                QFont(QStringLiteral("Times New Roman"), 9, -1, true),
                                QFont(QStringLiteral("Courier New"), 8), QFont(QStringLiteral("Verdana"), 11)};
    // Every text is measured twice in every font, so a second measurement must still equal the
    // freshly computed width.
    for (int round = 0; round < 2; ++round)
        for (const QFont& font : fonts)
            for (const QString& text : texts) {
                QFont em = font;
                const QString standard =
                    TPDFDocument::StandardFontName(TPDFDocument::FontKey(font.family(), font.bold(), font.italic()));
                // The family is the standard name up to its first hyphen, drawn at 1000 pixels per
                // em with no hinting and no kerning.
                em.setFamily(standard.section(QLatin1Char('-'), 0, 0));
                em.setPixelSize(1000);
                em.setHintingPreference(QFont::PreferNoHinting);
                em.setKerning(false);
                // An advance of 5000 pixels at 1000 per em is 5 em, times a 10-point font gives 50
                // points; the empty text gives 0.
                const double whole = QFontMetricsF(em).horizontalAdvance(text) / 1000.0 * font.pointSizeF();
                EXPECT_DOUBLE_EQ(TBRPDFDocumentFilter::TextWidth(font, text), whole)
                    << font.family().toStdString() << " \"" << text.toStdString() << "\"";
            }
}
