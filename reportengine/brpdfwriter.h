#pragma once
// A small PDF 1.3 writer: collects the items of a report run (texts, shapes,
// pictures, page breaks) page by page and writes one document with a
// catalog, an empty outline, the page tree, one content stream per page, the
// standard Type 1 fonts used (WinAnsi encoding), a document information
// dictionary, a procedure set, the cross-reference table and the trailer.
//
// Positions of items are in points from the top-left corner of the page.
// Every number is written with a point as decimal separator whatever the
// locale, and every object's offset in the cross-reference table is the
// offset of its bytes in the file.  Each writer is independent: several
// documents may be built at the same time.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct TPDFItemRec {
    enum Kind : quint8 { TextItem = 1, PageBreakItem = 2, ShapeItem = 3, PictureItem = 4 };
    // The writer's shape codes.
    enum ShapeCode : quint8 { Rectangle = 0, Circle = 1, HorLine = 2, VertLine = 3, RoundRect = 4, TopAndBottom = 5,
                              RightAndLeft = 6 };

    Kind kind = TextItem;
    double X = 0, Y = 0; // points; a text's Y is its baseline

    // Text.
    QString Text;
    QString FontName = QStringLiteral("Arial");
    double FontSize = 10;
    bool Bold = false, Italic = false;
    quint8 Red = 0, Green = 0, Blue = 0;

    // Shape (and the size of a picture), in points.
    quint8 ShapeType = Rectangle;
    double Width = 0, Height = 0;
    double PenWidth = 1;
    bool PenVisible = true;
    QColor PenColor = Qt::black;
    QColor BrushColor = Qt::white;
    bool BrushSolid = false;
    double Corner = 0; // width of a round rectangle's corner ellipses

    // Picture: pixel size and the pixels as RGB bytes, encoded in
    // hexadecimal, after run-length encoding when RunLength is set.
    int PixelWidth = 0, PixelHeight = 0;
    QByteArray Data;
    bool RunLength = false;
};

class QIODevice;
class QTemporaryFile;

class TPDFDocument {
public:
    TPDFDocument();
    ~TPDFDocument();

    // Page size in points; the offsets are added to every item's X
    // (xOffset1 + xOffset2) and Y.
    void SetPageGeometry(double width, double height, double xOffset1 = 0, double xOffset2 = 0, double yOffset = 0);
    double PageWidth() const { return pageWidth_; }
    double PageHeight() const { return pageHeight_; }

    // Adds an item to the current page, opening the first page when none is
    // open; a page-break item closes the page and opens the next.
    void AddItem(const TPDFItemRec& item);
    void PageBreak();
    // Pages opened so far.
    int PageCount() const { return streamed_ + int(pages_.size()); }
    // The font keys in order of first use (font i is resource F0i).
    const QStringList& Fonts() const { return fonts_; }

    // The whole document.  A document without any page gets one blank page,
    // so that the file is always a readable PDF.
    QByteArray Document() const;
    // Writes the document, replacing the file only when the whole document
    // was written; throws EBRError saying why when it cannot.
    void WriteDocument(const QString& fileName) const;

    // From now on each page is set aside in a temporary file as soon as the
    // next one opens, and dropped from memory, so that a long document never
    // stays in memory whole; FinishStream writes to `device` the same bytes
    // as Document() (throws EBRError when the device does not take them).
    void StreamTo(QIODevice* device);
    void FinishStream();

    QDateTime CreationDate;
    QString Subject, Title, Author;

    // "Times New Roman" bold -> "Times-New-Roman, bold".
    static QString FontKey(const QString& fontName, bool bold, bool italic);
    // The standard Type 1 font of a font key: Helvetica, Times or Courier
    // with their bold and italic faces, Symbol or ZapfDingbats; any other
    // family becomes Courier.
    static QString StandardFontName(const QString& fontKey);
    // A literal string's contents: the text in the Windows code page, with
    // backslashes and parentheses escaped and other bytes outside printable
    // ASCII written as octal escapes.
    static QByteArray EscapeText(const QString& text);
    static QByteArray HexEncode(const QByteArray& bytes);
    static QByteArray RunLengthEncode(const QByteArray& bytes);

private:
    struct Page {
        QByteArray graphics;
        QByteArray text;
        QByteArray textColour, textFont; // as last set in the page's text
    };
    Page& current();
    void addText(Page& page, const TPDFItemRec& item);
    void addShape(Page& page, const TPDFItemRec& item);
    void addPicture(Page& page, const TPDFItemRec& item);
    int fontIndex(const QString& key);
    double pdfY(double y) const { return pageHeight_ - (y + yOffset_); }
    double pdfX(double x) const { return x + xOffset_; }

    struct Emitter;
    void emitRoot(Emitter& e, int pageCount) const;
    void emitPage(Emitter& e, int i, const Page& page) const;
    void emitTail(Emitter& e, int pageCount) const;
    void flushStream(bool all);

    QList<Page> pages_; // the pages not yet written to the sink
    QIODevice* sink_ = nullptr;
    std::unique_ptr<QTemporaryFile> spill_;
    std::unique_ptr<Emitter> stream_;
    int streamed_ = 0; // pages written to the sink
    bool streamFailed_ = false;
    bool pageOpen_ = false;
    QStringList fonts_;
    double pageWidth_ = 595, pageHeight_ = 840;
    double xOffset_ = 0, yOffset_ = 0;
    bool hasPictures_ = false;
};
