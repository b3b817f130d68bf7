#pragma once
// The PDF export filter.  TBRPDFFilter is the component a report form
// creates to offer PDF in the preview's save dialog: it registers
// TBRPDFDocumentFilter in the export filter library while it exists.
// TBRPDFDocumentFilter turns an export run into a PDF file through
// TPDFDocument: texts in the standard fonts, shapes and rules as paths,
// pictures as inline RGB images.

#include "brexport.h"
#include "brpdfwriter.h"

#include <QObject>
#include "gravacaosegura.h"
#include <memory>

struct TBRPen;
struct TBRBrush;

class TBRPDFFilter : public QObject {
    Q_OBJECT
public:
    explicit TBRPDFFilter(QObject* parent = nullptr);
    ~TBRPDFFilter() override;

    // Pictures are run-length encoded before the hexadecimal step.  The
    // setting is shared by every PDF export of the program.
    bool CompressionOn() const { return Compression(); }
    void SetCompressionOn(bool on);
    static bool Compression();
};

// Base of the filters that write one output file: the output goes to the
// file whole or not at all, or stays in memory when there is no file name.
class TBRPAbstractExportFilter : public TBRExportFilter {
public:
    using TBRExportFilter::TBRExportFilter;

    QString GetDescription() const override { return {}; }
    QString GetExtension() const override { return {}; }
    QString GetFilterName() const override { return QStringLiteral("BRAbstract"); }
    bool UsesStream() const override { return true; }

    // The output of a filter without a file name.
    const QByteArray& MemoryStream() const { return memory_; }
    // Whether the filter has been run.
    bool Used() const { return used_; }

protected:
    // Throws EBRError when the file cannot be written.
    void WriteStream(const QByteArray& bytes);
    void MarkUsed() { used_ = true; }

private:
    QByteArray memory_;
    bool used_ = false;
};

class TBRPDFDocumentFilter : public TBRPAbstractExportFilter {
public:
    explicit TBRPDFDocumentFilter(const QString& fileName);

    QString GetDescription() const override { return QStringLiteral("Portable Document Format (PDF) file"); }
    QString GetExtension() const override { return QStringLiteral("PDF"); }
    QString GetFilterName() const override { return QStringLiteral("PDF document"); }

    void Start(int PaperWidth, int PaperHeight, const QFont& Font) override;
    void NewPage() override;
    // Writes the document (throws EBRError when the file cannot be written);
    // nothing is written when the report's run failed or was cancelled.
    void Finish() override;
    void TextOut(double X, double Y, const QFont& Font, const QColor& FontColor, const QColor& BGColor,
                 TAlignment Alignment, const QString& Text) override;
    void AcceptShape(double OffsetX, double OffsetY, TBRPrintable* Control) override;

    TPDFDocument& Document() { return doc_; }
    int PageNumber() const { return pageNumber_; }
    // Points per device pixel of the run, horizontally and vertically.
    double PointsPerPixelX() const { return pppX_; }
    double PointsPerPixelY() const { return pppY_; }
    // Width in points of a text in the standard font the document uses for
    // `font`.
    static double TextWidth(const QFont& font, const QString& text);

private:
    void sendShape(double x, double y, TBRPrintable* control, quint8 code, const TBRPen& pen,
                   const TBRBrush* brush, double corner);

    TPDFDocument doc_;
    std::unique_ptr<gravacao::DispositivoNovo> file_;
    QColor background_ = Qt::white;
    bool firstPage_ = true;
    int pageNumber_ = 1;
    bool started_ = false;
    double pppX_ = 0.75, pppY_ = 0.75;
};
