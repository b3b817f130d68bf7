#include "brpdffilter.h"

#include "bandrpt.h"
#include "brextras.h"
#include "brprinter.h"
#include "brshapes.h"

#include <QFontMetricsF>
#include <QHash>
#include <memory>
#include <vector>

namespace {
bool& compressionFlag()
{
    static bool on = false;
    return on;
}

constexpr double kPointsPerMm = 72.0 / 25.4;

// Native units (0.1 mm) to points.
double nativeToPoints(double v) { return v * 0.1 * kPointsPerMm; }

// The font whose metrics match the standard font a font is written with.
QFont metricFont(const QFont& font)
{
    const QString base = TPDFDocument::StandardFontName(TPDFDocument::FontKey(font.family(), font.bold(),
                                                                               font.italic()));
    QFont f = font;
    if (base.startsWith(QLatin1String("Helvetica")))
        f.setFamily(QStringLiteral("Helvetica"));
    else if (base.startsWith(QLatin1String("Times")))
        f.setFamily(QStringLiteral("Times"));
    else if (base.startsWith(QLatin1String("Courier")))
        f.setFamily(QStringLiteral("Courier"));
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

double pointSize(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : 10; }

// Metrics of a font scaled to 1000 pixels per em.
QFontMetricsF emMetrics(QFont font)
{
    font.setPixelSize(1000);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return QFontMetricsF(font);
}

// What the filter measures of one font, kept for every text in it: the
// ascent of the font, and the advance of each character in the standard
// font it is written with, both at 1000 pixels per em.  Loading glyphs that
// large is slow, so each character is measured once.
struct FontMeasures {
    QFontMetricsF em;
    double ascent;
    QFontMetricsF metric;
    QHash<char16_t, double> advances;

    explicit FontMeasures(const QFont& font)
        : em(emMetrics(font)), ascent(em.ascent()), metric(emMetrics(metricFont(font)))
    {
    }

    // The text's advance: the sum of its characters' unless the font may
    // join or combine some of them, when it is measured whole.
    double advance(const QString& text)
    {
        double sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            const char16_t c = ch.unicode();
            const bool single = c >= 0x20 && c != 0xAD && c != 0x7F && !ch.isSurrogate() && !ch.isMark()
                                && c < 0x0590 && !(c == u'f' && i + 1 < text.size() && text[i + 1].isLetter());
            if (!single)
                return metric.horizontalAdvance(text);
            auto it = advances.constFind(c);
            if (it == advances.constEnd())
                it = advances.insert(c, metric.horizontalAdvance(QString(ch)));
            sum += *it;
        }
        return sum;
    }
};

// The measures of a font, kept for the fonts used last.
FontMeasures& measuresOf(const QFont& font)
{
    struct Entry {
        QFont font;
        std::unique_ptr<FontMeasures> measures;
    };
    static std::vector<Entry> cache;
    for (Entry& e : cache)
        if (e.font == font)
            return *e.measures;
    if (cache.size() >= 32)
        cache.erase(cache.begin());
    cache.push_back({font, std::make_unique<FontMeasures>(font)});
    return *cache.back().measures;
}

quint8 shapeCode(TBRShapeType t)
{
    switch (t) {
    case TBRShapeType::qrsRectangle: return TPDFItemRec::Rectangle;
    case TBRShapeType::qrsCircle: return TPDFItemRec::Circle;
    case TBRShapeType::qrsVertLine: return TPDFItemRec::VertLine;
    case TBRShapeType::qrsHorLine: return TPDFItemRec::HorLine;
    case TBRShapeType::qrsTopAndBottom: return TPDFItemRec::TopAndBottom;
    case TBRShapeType::qrsRightAndLeft: return TPDFItemRec::RightAndLeft;
    case TBRShapeType::qrsRoundRect: return TPDFItemRec::RoundRect;
    }
    return TPDFItemRec::Rectangle;
}
} // namespace

// ================================================================ component

TBRPDFFilter::TBRPDFFilter(QObject* parent) : QObject(parent)
{
    BRExportFilterLibrary().RegisterFilter<TBRPDFDocumentFilter>();
}

TBRPDFFilter::~TBRPDFFilter() { BRExportFilterLibrary().UnregisterFilter<TBRPDFDocumentFilter>(); }

void TBRPDFFilter::SetCompressionOn(bool on) { compressionFlag() = on; }

bool TBRPDFFilter::Compression() { return compressionFlag(); }

// ================================================================ stream filter

void TBRPAbstractExportFilter::WriteStream(const QByteArray& bytes)
{
    MarkUsed();
    if (FileName.isEmpty()) {
        memory_ = bytes;
        return;
    }
    QString causa;
    if (!gravacao::grava(FileName, bytes, &causa))
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(FileName, causa));
}

// ================================================================ PDF document filter

TBRPDFDocumentFilter::TBRPDFDocumentFilter(const QString& fileName) : TBRPAbstractExportFilter(fileName) {}

void TBRPDFDocumentFilter::Start(int PaperWidth, int PaperHeight, const QFont& Font)
{
    TBRPAbstractExportFilter::Start(PaperWidth, PaperHeight, Font);
    TBRPrinter* pr = Report ? Report->ReportPrinter() : nullptr;
    const double fallback = screenPixelsPerInch() / 254.0;
    const double xf = pr && pr->XScale > 0 ? pr->XScale : fallback;
    const double yf = pr && pr->YScale > 0 ? pr->YScale : fallback;
    pppX_ = 1.0 / (xf * 10) * kPointsPerMm;
    pppY_ = 1.0 / (yf * 10) * kPointsPerMm;
    // Device pixel 0 is at the printer's offset from the paper's corner.
    const double left = pr ? nativeToPoints(pr->LeftOffset()) : 0;
    const double top = pr ? nativeToPoints(pr->TopOffset()) : 0;
    doc_.SetPageGeometry(nativeToPoints(PaperWidth), nativeToPoints(PaperHeight), left, 0, top);
    started_ = true;
    // Pages go to the file as they are done; the file replaces an older
    // one only once the document is whole.  A file that cannot be created
    // is reported when the document is written.
    if (!FileName.isEmpty()) {
        file_ = std::make_unique<gravacao::DispositivoNovo>(FileName);
        if (file_->abre())
            doc_.StreamTo(file_.get());
        else
            file_.reset();
    }
}

void TBRPDFDocumentFilter::NewPage()
{
    if (firstPage_) {
        firstPage_ = false;
        return;
    }
    TPDFItemRec item;
    item.kind = TPDFItemRec::PageBreakItem;
    doc_.AddItem(item);
    ++pageNumber_;
}

void TBRPDFDocumentFilter::Finish()
{
    // Inactive first: a failed write must not be retried by the run's
    // clean-up.
    TBRPAbstractExportFilter::Finish();
    if (!started_)
        return;
    started_ = false;
    std::unique_ptr<gravacao::DispositivoNovo> file = std::move(file_);
    // A run that failed or was cancelled leaves no partial document behind.
    if (!RunComplete()) {
        if (file)
            file->cancela();
        return;
    }
    if (!file) {
        WriteStream(doc_.Document());
        return;
    }
    MarkUsed();
    try {
        doc_.FinishStream();
    } catch (const EBRError&) {
        file->cancela();
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(FileName, file->errorString()));
    }
    if (!file->conclui())
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(FileName, file->errorString()));
}

double TBRPDFDocumentFilter::TextWidth(const QFont& font, const QString& text)
{
    return measuresOf(font).advance(text) / 1000.0 * pointSize(font);
}

void TBRPDFDocumentFilter::TextOut(double X, double Y, const QFont& Font, const QColor& FontColor, const QColor&,
                                   TAlignment Alignment, const QString& Text)
{
    if (Text.isEmpty())
        return;
    const double size = pointSize(Font);
    double x = X * pppX_;
    if (Alignment == TAlignment::taRightJustify)
        x -= TextWidth(Font, Text);
    else if (Alignment == TAlignment::taCenter)
        x -= TextWidth(Font, Text) / 2;
    TPDFItemRec item;
    item.kind = TPDFItemRec::TextItem;
    item.X = x;
    // The baseline sits one ascent below the cell top, as on the canvas.
    item.Y = Y * pppY_ + measuresOf(Font).ascent / 1000.0 * size;
    item.Text = Text;
    item.FontName = Font.family();
    item.FontSize = size;
    item.Bold = Font.bold();
    item.Italic = Font.italic();
    const QColor c = FontColor.toRgb();
    item.Red = quint8(c.red());
    item.Green = quint8(c.green());
    item.Blue = quint8(c.blue());
    doc_.AddItem(item);
}

void TBRPDFDocumentFilter::sendShape(double x, double y, TBRPrintable* control, quint8 code, const TBRPen& pen,
                                     const TBRBrush* brush, double corner)
{
    TPDFItemRec item;
    item.kind = TPDFItemRec::ShapeItem;
    item.X = x * pppX_;
    item.Y = y * pppY_;
    item.ShapeType = code;
    item.Width = nativeToPoints(control->Size().Native(TBRPrintableSize::WidthIndex));
    item.Height = nativeToPoints(control->Size().Native(TBRPrintableSize::HeightIndex));
    item.PenVisible = pen.Style != Qt::NoPen;
    item.PenWidth = qMax(0, pen.Width) * pppX_;
    item.PenColor = pen.Color;
    item.BrushSolid = brush && brush->Solid;
    if (brush)
        item.BrushColor = brush->Color;
    item.Corner = corner;
    doc_.AddItem(item);
}

void TBRPDFDocumentFilter::AcceptShape(double OffsetX, double OffsetY, TBRPrintable* Control)
{
    if (!Control)
        return;
    // Screen pixels of the control's layout to points.
    const double screenToPoints = 72.0 / screenPixelsPerInch();
    if (auto* shape = qobject_cast<TBRShape*>(Control)) {
        const double corner = int(shape->PixelWidth() * shape->RoundFactor) * screenToPoints;
        sendShape(OffsetX, OffsetY, Control, shapeCode(shape->Shape()), shape->Pen(), &shape->Brush(), corner);
    } else if (auto* pdfShape = qobject_cast<TBRPDFShape*>(Control)) {
        const double corner = int(pdfShape->PixelWidth() * TBRPDFShape::RoundFactor) * screenToPoints;
        sendShape(OffsetX, OffsetY, Control, shapeCode(pdfShape->ShapeType), pdfShape->Pen(), &pdfShape->Brush(),
                  corner);
    } else if (auto* rule = qobject_cast<TBRHRule*>(Control)) {
        sendShape(OffsetX, OffsetY, Control, TPDFItemRec::HorLine, rule->Pen(), nullptr, 0);
    } else if (auto* image = qobject_cast<TBRCustomImage*>(Control)) {
        const QImage bitmap = image->ExportImage().convertToFormat(QImage::Format_RGB888);
        const QRect rect = image->ExportRect();
        if (bitmap.width() < 1 || bitmap.height() < 1 || rect.width() < 1 || rect.height() < 1)
            return;
        QByteArray pixels;
        pixels.reserve(qsizetype(bitmap.width()) * bitmap.height() * 3);
        for (int y = 0; y < bitmap.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(bitmap.constScanLine(y)), qsizetype(bitmap.width()) * 3);
        TPDFItemRec item;
        item.kind = TPDFItemRec::PictureItem;
        item.X = rect.left() * pppX_;
        item.Y = rect.top() * pppY_;
        item.Width = rect.width() * pppX_;
        item.Height = rect.height() * pppY_;
        item.PixelWidth = bitmap.width();
        item.PixelHeight = bitmap.height();
        item.RunLength = TBRPDFFilter::Compression();
        item.Data = TPDFDocument::HexEncode(item.RunLength ? TPDFDocument::RunLengthEncode(pixels) : pixels);
        doc_.AddItem(item);
    }
}
