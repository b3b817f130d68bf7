/*
 * Lays out and prints the report's text controls. TBRCustomLabel turns its print text, or its
 * Lines, into FormattedLines: each paragraph is word-wrapped or cut to the control's width, the
 * result is kept in memo_ while its inputs stay the same, and an auto-sized label resizes itself
 * to the widest line. Print draws those lines through the printer's canvas and the export filter.
 * With AutoStretch it grows the band line by line, and when the band cannot grow it records
 * nextLine_ so that the next call resumes there. TBRDBText, TBRExpr and TBRSysData take their text
 * from a data field, an evaluator or system values, and only when PrintFinished is set, so a
 * continued print keeps the same text. Every setter formats the lines again at once.
 */
#include "brctrls.h"

#include "brexport.h"
#include "brshapes.h"
#include "formatos.h"
#include "recordsource.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>

// ================================================================ custom label

TBRCustomLabel::TBRCustomLabel(QObject* parent) : TBRPrintable(parent) {}

QFont TBRCustomLabel::Font() const
{
    // With ParentFont the band's font wins, then the report's; a control in neither gets Arial 10.
    if (ParentFont) {
        if (TBRCustomBand* b = ParentBand())
            return b->Font();
        if (TCustomBandReport* r = ParentReport())
            return r->Font();
        return QFont(QStringLiteral("Arial"), 10);
    }
    return font_;
}

QColor TBRCustomLabel::FontColor() const
{
    if (ParentFont) {
        if (TBRCustomBand* b = ParentBand())
            return b->FontColor();
        if (TCustomBandReport* r = ParentReport())
            return r->FontColor();
        return Qt::black;
    }
    return fontColor_;
}

// Giving an explicit font clears ParentFont, so later changes to the band's or report's font no
// longer reach this control.
void TBRCustomLabel::SetFont(const QFont& font, const QColor& color)
{
    font_ = font;
    fontColor_ = color;
    ParentFont = false;
    FormatLines();
}

// The caption is kept apart from the print text so that Prepare can put it back after Print or
// OnPrint has replaced the text.
void TBRCustomLabel::SetCaption(const QString& value)
{
    caption_ = value;
    printText_ = value;
    FormatLines();
}

void TBRCustomLabel::SetPrintText(const QString& text)
{
    printText_ = text;
    FormatLines();
}

void TBRCustomLabel::SetAlignment(TAlignment a)
{
    TBRPrintable::SetAlignment(a);
    FormatLines();
}

void TBRCustomLabel::SetAutoSize(bool on)
{
    autoSize_ = on;
    FormatLines();
}

void TBRCustomLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    FormatLines();
}

// Widths of text in the control's font on the measuring device, in layout
// pixels: the advance plus one, at the report's zoom (the bare advance
// outside a report).  One metrics object serves a whole layout.
struct TBRCustomLabel::LineMeasure {
    // The margin grows with the line height. For example, height 16 at zoom 100 gives 2 + (1600 +
    // 399) / 400 = 6; height 16 without zoom gives 2 + (16 + 3) / 4 = 6.
    LineMeasure(const QFont& font, int zoom, int ppi = 0)
        : font(font), ppi(ppi), fm(font, measuringDevice()), fmf(font, measuringDevice()), height(fm.height()),
          zoom(zoom), margin(2 + (zoom > 0 ? (height * zoom + 399) / 400 : (height + 3) / 4))
    {
    }

    // Example: an advance of 49 at zoom 150 gives (49 + 1) * 150 / 100 = 75 pixels.
    int pixels(int advance) const { return zoom > 0 ? (advance + 1) * zoom / 100 : advance; }
    int width(const QString& text) const { return pixels(fm.horizontalAdvance(text)); }
    int lineHeight() const { return zoom > 0 ? height * zoom / 100 : height; }
    // The unrounded advance of a word; the words met most are kept.
    double advance(const QString& word) const
    {
        // The cache is emptied whole once it reaches 4096 words, so its size stays bounded on long
        // texts.
        if (auto it = words.constFind(word); it != words.constEnd())
            return *it;
        if (words.size() >= 4096)
            words.clear();
        const double a = fmf.horizontalAdvance(word);
        words.insert(word, a);
        return a;
    }
    // The layout width of a run of text whose unrounded advance is about
    // `advance` (rounded as the metrics round it).
    int pixelsOf(double advance) const { return pixels(int(std::floor(advance + 0.5))); }

    QFont font;
    int ppi;
    QFontMetrics fm;
    QFontMetricsF fmf;
    int height;
    int zoom;
    mutable QHash<QString, double> words;
    // Two pieces measured apart and the same pieces measured as one line
    // differ by the kerning where they meet, a fraction of the font's
    // height; a line estimated closer than this to the limit is measured
    // whole.
    int margin;
};

namespace {
// Text whose line widths are the sum of its words' widths but for the
// kerning where they meet: characters drawn left to right, one glyph each,
// no combining marks, controls, soft hyphens or invisible formatting.
bool piecewiseMeasurable(const QString& s)
{
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        // Accepts printable ASCII, the Latin range up to the spacing modifiers without the soft
        // hyphen, some general punctuation and the currency symbols; any other character makes the
        // whole paragraph be measured line by line.
        const bool simple = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF && c != 0xAD)
                            || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E)
                            || (c >= 0x20A0 && c <= 0x20CF);
        if (!simple)
            return false;
    }
    return true;
}

} // namespace

const TBRCustomLabel::LineMeasure& TBRCustomLabel::measureFor(const QFont& font, int zoom, int ppi) const
{
    // A new measure is built only when the font, zoom or resolution differs, and building one
    // drops the word cache with the old object.
    if (!measure_ || measure_->zoom != zoom || measure_->ppi != ppi || measure_->font != font)
        measure_ = std::make_shared<LineMeasure>(font, zoom, ppi);
    return *measure_;
}

int TBRCustomLabel::LayoutWidth(const QString& text) const
{
    TCustomBandReport* r = ParentReport();
    // Outside a report the zoom is 0, so the width is the bare advance without the extra pixel.
    return measureFor(Font(), r ? r->Zoom() : 0, screenPixelsPerInch()).width(text);
}

int TBRCustomLabel::LayoutLineHeight() const
{
    TCustomBandReport* r = ParentReport();
    return measureFor(Font(), r ? r->Zoom() : 0, screenPixelsPerInch()).lineHeight();
}

void TBRCustomLabel::layParagraph(QString s, int limit, const LineMeasure& m)
{
    // Line feeds are dropped and each carriage return ends a paragraph. Earlier paragraphs are
    // laid out first by recursion, so the lines keep their order.
    s.remove(QLatin1Char('\n'));
    int cr;
    while ((cr = s.indexOf(QLatin1Char('\r'))) >= 0) {
        layParagraph(s.left(cr), limit, m);
        s = s.mid(cr + 1);
    }
    // An auto-sized label never wraps: each paragraph becomes exactly one line and the control
    // widens to fit it.
    if (autoSize_) {
        FormattedLines << s;
        return;
    }
    // Each word is measured once; the line's width is the sum of its words'
    // unless that sum is too close to the limit to decide.
    const bool piecewise = piecewiseMeasurable(s);
    QString current;
    double currentAdvance = 0;
    auto exceeds = [&](const QString& w, double wAdvance) {
        if (piecewise) {
            // The estimate settles the case only when it lies more than the margin from the limit.
            // Example: with limit 200 and margin 6, an estimate of 190 fits and 210 does not,
            // while 203 falls through to measuring the whole line.
            const int estimate = m.pixelsOf(currentAdvance + wAdvance);
            if (estimate > limit + m.margin)
                return true;
            if (estimate < limit - m.margin)
                return false;
        }
        return m.width(current + w) > limit;
    };
    bool closed = false;
    auto addWord = [&](QString w) {
        if (closed)
            return;
        double wAdvance = piecewise ? m.advance(w) : 0;
        // Wrapping needs a positive width: with limit 0 the word falls through to the cutting
        // branch below.
        if (exceeds(w, wAdvance) && wordWrap_ && limit > 0) {
            // The word starts a line of its own; one wider than the control
            // goes on over the next lines, broken at the control's width.
            if (!current.isEmpty())
                FormattedLines << current;
            while (m.width(w) > limit) {
                const int n = brLongestFitting(int(w.size()), [&](int k) { return m.width(w.left(k)) <= limit; });
                // At least one character is taken on each pass, so the loop ends even when a
                // single character is wider than the control.
                FormattedLines << w.left(qMax(n, 1));
                w.remove(0, qMax(n, 1));
            }
            current = w;
            currentAdvance = piecewise ? m.advance(w) : 0;
            return;
        }
        if (exceeds(w, wAdvance)) {
            // Without word wrap (or without any width) the text ends with
            // the first line, a word wider than the control cut to what fits.
            if (current.isEmpty()) {
                // As much of the word as stays under the limit, one
                // character at a time.
                const int n = brLongestFitting(int(w.size()), [&](int k) { return m.width(w.left(k)) < limit; });
                current = w.left(n);
                w.clear();
                wAdvance = 0;
            }
            FormattedLines << current;
            current.clear();
            currentAdvance = 0;
            // After the pending line is flushed, a word that still does not fit on its own is cut
            // to the width (emptied when there is none) and added as a line of its own.
            if (exceeds(w, wAdvance)) {
                if (limit == 0)
                    w.clear();
                else
                    w.truncate(brLongestFitting(int(w.size()), [&](int k) { return m.width(w.left(k)) <= limit; }));
                FormattedLines << w;
                w.clear();
                wAdvance = 0;
            }
            // Without word wrap, closed makes addWord ignore all later words. The last line has
            // already been emitted, so the final flush is skipped.
            if (!wordWrap_) {
                w.clear();
                wAdvance = 0;
                closed = true;
            }
        }
        current += w;
        currentAdvance += wAdvance;
    };
    // Words end with (and keep) their first space or hyphen.
    int start = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('-')) {
            addWord(s.mid(start, i - start + 1));
            start = i + 1;
        }
    }
    if (start < s.size())
        addWord(s.mid(start));
    if (!closed)
        FormattedLines << current;
}

void TBRCustomLabel::FormatLines()
{
    const int limit = PixelWidth();
    TCustomBandReport* r = ParentReport();
    const bool caption = UsesCaption();
    const QFont font = Font();
    const int zoom = r ? r->Zoom() : 0;
    const int ppi = screenPixelsPerInch();
    auto m = [&]() -> const LineMeasure& { return measureFor(font, zoom, ppi); };
    // The width limit is left out of the check for auto-sized labels because their lines do not
    // depend on it.
    const bool same = memo_.valid && memo_.caption == caption && (autoSize_ || memo_.limit == limit)
                      && memo_.zoom == zoom
                      && memo_.ppi == ppi && memo_.autoSize == autoSize_ && memo_.wordWrap == wordWrap_
                      && (caption ? memo_.text == printText_ : memo_.lines == Lines) && memo_.font == font;
    if (same) {
        FormattedLines = memo_.formatted;
    } else {
        FormattedLines.clear();
        if (caption) {
            layParagraph(printText_, limit, m());
        } else {
            for (const QString& line : Lines) {
                if (autoSize_)
                    FormattedLines << line;
                else
                    layParagraph(line, limit, m());
            }
        }
        memo_.valid = true;
        memo_.caption = caption;
        memo_.text = caption ? printText_ : QString();
        memo_.lines = caption ? QStringList() : Lines;
        memo_.limit = limit;
        memo_.font = font;
        memo_.zoom = zoom;
        memo_.ppi = ppi;
        memo_.autoSize = autoSize_;
        memo_.wordWrap = wordWrap_;
        memo_.formatted = FormattedLines;
        // -1 marks the widest line as not yet measured; it is measured lazily, and only for
        // auto-sized labels.
        memo_.maxWidth = -1;
        memo_.lineHeight = m().lineHeight();
    }
    // Outside a report the control is never resized.
    if (!r)
        return;
    const int lineHeight = memo_.lineHeight;
    // formatting_ keeps a nested FormatLines call made during the resize below from resizing the
    // control again.
    if (autoSize_ && !formatting_) {
        formatting_ = true;
        if (memo_.maxWidth < 0) {
            int widest = 0;
            for (const QString& line : FormattedLines)
                widest = qMax(widest, m().width(line));
            memo_.maxWidth = widest;
        }
        int maxWidth = memo_.maxWidth;
        if (frame_.DrawLeft)
            maxWidth += frame_.Width;
        if (frame_.DrawRight)
            maxWidth += frame_.Width;
        const int width = PixelWidth();
        // Right-justified text keeps its right edge. Example: left 100, width 200 and text 80 wide
        // give left 220, width 80; centred text gives left 100 + 60 = 160.
        if (alignment_ == TAlignment::taRightJustify)
            SetPixelLeft(PixelLeft() + width - maxWidth);
        else if (alignment_ == TAlignment::taCenter)
            SetPixelLeft(PixelLeft() + brDiv(width - maxWidth, 2));
        SetPixelWidth(maxWidth);
        if (PixelHeight() < lineHeight + 1)
            SetPixelHeight(lineHeight + 1);
        formatting_ = false;
    }
    // Every label is at least one line plus one pixel high.
    if (PixelHeight() < lineHeight + 1)
        SetPixelHeight(lineHeight + 1);
}

void TBRCustomLabel::Prepare()
{
    TBRPrintable::Prepare();
    // The next print starts from the first line with the design caption as its text.
    nextLine_ = 0;
    SetPrintText(caption_);
}

void TBRCustomLabel::Print(double OfsX, double OfsY)
{
    if (!IsShown() || !printer_)
        return;
    TCustomBandReport* r = ParentReport();
    TBRCanvas* c = printer_->Canvas();
    if (!r || !c)
        return;
    TBRCustomBand* band = ParentBand();
    const TBRFontInfo fontInfo = TBRFontInfo::fromFont(Font(), FontColor());
    c->setFont(fontInfo);
    // The canvas measures in device pixels; dividing by YScale gives the line height in the same
    // units as Size().Native.
    double lineHeight = c->textHeight(QStringLiteral("W")) / printer_->YScale;

    const QString savedText = printText_;
    bool replaced = false;
    // OnPrint may change the text and the font. The font is set on the canvas again and the line
    // height measured again, and a changed text is used for this print only.
    if (!printText_.isEmpty() && OnPrint) {
        QString value = printText_;
        OnPrint(this, value);
        c->setFont(TBRFontInfo::fromFont(Font(), FontColor()));
        lineHeight = c->textHeight(QStringLiteral("W")) / printer_->YScale;
        if (value != printText_) {
            printText_ = value;
            replaced = true;
        }
    }
    FormatLines();

    const double x0 = Size().Native(TBRPrintableSize::LeftIndex) + OfsX;
    const double y0 = Size().Native(TBRPrintableSize::TopIndex) + OfsY;
    const double W = Size().Native(TBRPrintableSize::WidthIndex);
    const double H = Size().Native(TBRPrintableSize::HeightIndex);
    double X = x0, Y = y0;

    // The export filter gets a background only when the control is opaque and not white.
    if (r->ExportFilter && !transparent_ && color_ != QColor(Qt::white))
        brExportFill(r->ExportFilter, color_, printer_->XPos(X), printer_->YPos(Y), printer_->XPos(X + W),
                     printer_->YPos(Y + H), printer_->XScale, printer_->YScale);
    if (r->PrintToDevice && !transparent_) {
        c->setBrush(color_, true);
        c->fillRect(printer_->XPos(X), printer_->YPos(Y), printer_->XPos(X + W), printer_->YPos(Y + H));
    }
    if (frame_.AnyFrame()) {
        // Converts the frame width from 1/72 to 1/254 inch units; for example, a width of 1 gives
        // round(3.53) = 4.
        const double fw = brRound(frame_.Width / 72.0 * 254);
        if (frame_.DrawTop)
            Y += fw;
        if (frame_.DrawLeft)
            X += fw;
    }
    // The extra unit lets a last line that ends exactly at the control's bottom still print.
    double bottom = Y + H + 1;
    double lineY = Y;
    TBRTextAlign align = TBRTextAlign::Left;
    double textX = X;
    if (alignment_ == TAlignment::taRightJustify) {
        align = TBRTextAlign::Right;
        textX = X + W;
    } else if (alignment_ == TAlignment::taCenter) {
        align = TBRTextAlign::Center;
        textX = X + W / 2;
    }

    // When the previous call stopped with lines left over, printing resumes at the first line not
    // yet printed.
    int i = PrintFinished ? 0 : nextLine_;
    double growth = 0;
    while (i < FormattedLines.size()) {
        // When the next line would pass the bottom, the band is asked for one more line's height.
        // If the band cannot grow, the remaining lines wait for the next call.
        if (!(lineY + lineHeight <= bottom)) {
            if (!AutoStretch || !band)
                break;
            double newExpanded = 0;
            bool hasExpanded = false;
            band->ExpandBand(lineHeight, newExpanded, hasExpanded, this);
            if (!hasExpanded)
                break;
            const double newBottom = Y + H + 1 + newExpanded;
            // The strip the band gained is painted in the background colour before text is drawn
            // over it.
            if (r->PrintToDevice && !transparent_ && newBottom > bottom) {
                c->setBrush(color_, true);
                c->fillRect(printer_->XPos(X), printer_->YPos(bottom), printer_->XPos(X + W),
                            printer_->YPos(newBottom));
            }
            bottom = newBottom;
            growth = newExpanded;
            if (!(lineY + lineHeight <= bottom))
                break;
        }
        const QString& line = FormattedLines[i];
        if (r->PrintToDevice)
            c->textOut(printer_->XPos(textX), printer_->YPos(lineY), align, line);
        if (r->ExportFilter)
            r->ExportFilter->TextOut(printer_->XPos(textX), printer_->YPos(lineY), Font(), FontColor(), color_,
                                     alignment_, line);
        ContentAdvanced = true;
        lineY += lineHeight;
        ++i;
    }
    nextLine_ = i;
    // PrintFinished stays false only when lines remain and AutoStretch is on. Without AutoStretch
    // the lines that did not fit are dropped.
    PrintFinished = !(i < FormattedLines.size() && AutoStretch);
    // The replaced text is undone and the lines are formatted again, so the memo and the
    // design-time lines match the caption once more.
    if (replaced) {
        printText_ = savedText;
        FormatLines();
    }
    // The frame is drawn to the larger of this control's growth and the band's expansion.
    if ((r->PrintToDevice || r->ExportFilter) && frame_.AnyFrame())
        DrawFrame(OfsX, OfsY, band ? qMax(growth, band->Expanded) : 0);
}

// ================================================================ label

TBRLabel::TBRLabel(QObject* parent, const QString& caption) : TBRCustomLabel(parent)
{
    SetCaption(caption.isNull() ? QString() : caption);
}

// ================================================================ data-bound text

TBRDBText::TBRDBText(QObject* parent) : TBRCustomLabel(parent) {}

void TBRDBText::SetDataField(const QString& name)
{
    // Until the report is prepared, the control shows the field's name.
    dataField_ = name;
    SetCaption(name);
}

void TBRDBText::Prepare()
{
    TBRCustomLabel::Prepare();
    // The field is looked up once per run. Memo and blob fields print through Lines, so the
    // single-line print text is cleared for them.
    fieldIndex_ = dataSet_ ? dataSet_->fieldIndex(dataField_) : -1;
    fieldFound_ = fieldIndex_ >= 0;
    isMemo_ = false;
    if (fieldFound_) {
        FieldKind k = dataSet_->fieldKind(fieldIndex_);
        if (k == FieldKind::Memo || k == FieldKind::Blob) {
            isMemo_ = true;
            printText_.clear();
        }
    }
}

void TBRDBText::Unprepare()
{
    fieldIndex_ = -1;
    fieldFound_ = false;
    isMemo_ = false;
    TBRCustomLabel::Unprepare();
    // After a run the control shows the field's name again.
    SetCaption(dataField_);
}

namespace {
// Fixed text for each kind, used when no mask applies.
QString displayText(FieldKind kind, const QVariant& v)
{
    switch (kind) {
    case FieldKind::String:
    case FieldKind::Memo: return v.toString();
    case FieldKind::Integer: return QString::number(v.toLongLong());
    case FieldKind::Float:
    case FieldKind::Currency: return formatos::FloatToStr(v.toDouble());
    case FieldKind::Date: return formatos::DateToStr(v.toDate());
    case FieldKind::Time: return formatos::FormatTime(QStringLiteral("hh:nn:ss"), v.toTime());
    case FieldKind::DateTime: return formatos::FormatDateTime(QStringLiteral("c"), v.toDateTime());
    case FieldKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Blob: return QStringLiteral("(BLOB)");
    }
    return v.toString();
}

// A money amount given as a double is formatted from its exact cents.
QString formatNumber(const QString& mask, double value, bool money)
{
    // Example: 12.34 * 100 is stored as 1233.9999999999998; it rounds to 1234 within 1e-6, so the
    // value is formatted as 1234 with two decimals instead of from the inexact double. Amounts of
    // 9e15 cents or more fall back to FormatFloat.
    if (money) {
        double cents = std::round(value * 100);
        if (std::abs(cents - value * 100) < 1e-6 && std::abs(cents) < 9e15)
            return formatos::FormatDecimal(mask, qint64(cents), 2);
    }
    return formatos::FormatFloat(mask, value);
}
} // namespace

QString TBRDBText::FieldText() const
{
    // A missing field, a missing or inactive dataset, or a null value all print as empty text.
    if (!fieldFound_ || !dataSet_ || !dataSet_->isActive())
        return {};
    try {
        const FieldKind kind = dataSet_->fieldKind(fieldIndex_);
        if (dataSet_->fieldIsNull(fieldIndex_))
            return {};
        const QVariant v = dataSet_->fieldValue(fieldIndex_);
        // A mask is ignored for string and memo fields.
        if (Mask.isEmpty() || kind == FieldKind::String || kind == FieldKind::Memo)
            return displayText(kind, v);
        switch (kind) {
        case FieldKind::Integer: return formatos::FormatFloat(Mask, double(v.toLongLong()));
        case FieldKind::Float: return formatNumber(Mask, v.toDouble(), false);
        case FieldKind::Currency: return formatNumber(Mask, v.toDouble(), true);
        case FieldKind::Date: return formatos::FormatDate(Mask, v.toDate());
        case FieldKind::Time: return formatos::FormatTime(Mask, v.toTime());
        case FieldKind::DateTime: return formatos::FormatDateTime(Mask, v.toDateTime());
        default: return displayText(kind, v);
        }
    } catch (...) {
        // A field that cannot be read prints empty and does not stop the run.
        return {};
    }
}

void TBRDBText::FetchContent()
{
    if (isMemo_) {
        QString text = FieldText();
        // CR LF pairs become LF before splitting, so each memo line becomes one paragraph for
        // layParagraph.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        FormatLines();
    } else {
        SetPrintText(FieldText());
    }
}

void TBRDBText::Print(double OfsX, double OfsY)
{
    // New content is fetched only when the previous print finished, so a memo split over several
    // bands keeps the same record's text.
    if (PrintFinished)
        FetchContent();
    TBRCustomLabel::Print(OfsX, OfsY);
}

// The height is in layout pixels, one LayoutLineHeight per formatted line.
void TBRDBText::GetExpandedHeight(double& height) { height = FormattedLines.size() * LayoutLineHeight(); }

// ================================================================ expression

TBRExpr::TBRExpr(QObject* parent) : TBRCustomLabel(parent) { refreshCaption(); }

TBRExpr::~TBRExpr()
{
    // Removes the control from the controller's Aggregates list so that the list holds no pointer
    // to a destroyed control.
    if (registeredWith_)
        registeredWith_->Aggregates.removeAll(this);
}

void TBRExpr::refreshCaption()
{
    // An empty expression shows as "(none)" at design time.
    SetCaption(expression_.isEmpty() ? QStringLiteral("(none)") : expression_);
}

void TBRExpr::SetExpression(const QString& e)
{
    expression_ = e;
    refreshCaption();
}

void TBRExpr::SetMask(const QString& m)
{
    mask_ = m;
    refreshCaption();
}

void TBRExpr::Prepare()
{
    TBRCustomLabel::Prepare();
    TCustomBandReport* r = ParentReport();
    // Each run gets a fresh evaluator prepared against the report's datasets and functions, or
    // against none outside a report.
    evaluator_ = createEvaluator();
    evaluator_->Prepare(expression_, r ? r->DataSetList() : TBRDataSetList(), r ? &r->Functions() : nullptr);
    registeredWith_ = nullptr;
    // A control whose Master is a report or a sub-detail joins that owner's controller. A control
    // without a Master joins the report's controller only when its expression is an aggregate.
    if (auto* rep = qobject_cast<TCustomBandReport*>(Master))
        registeredWith_ = rep->Controller();
    else if (auto* sd = qobject_cast<TBRSubDetail*>(Master))
        registeredWith_ = sd->Controller();
    else if (!Master && evaluator_->IsAggregate() && r)
        registeredWith_ = r->Controller();
    if (registeredWith_)
        registeredWith_->Aggregates.append(this);
    evaluator_->Reset();
}

void TBRExpr::Unprepare()
{
    // The registration is undone before the evaluator is released.
    if (registeredWith_)
        registeredWith_->Aggregates.removeAll(this);
    registeredWith_ = nullptr;
    if (evaluator_)
        evaluator_->Unprepare();
    evaluator_.reset();
    TBRCustomLabel::Unprepare();
    refreshCaption();
}

void TBRExpr::AggregateStep()
{
    // A step only reaches the evaluator between Prepare and Unprepare.
    if (evaluator_)
        evaluator_->UpdateAggregates();
}

QString TBRExpr::ValueText()
{
    if (!evaluator_)
        return {};
    TBREvResult v = evaluator_->Value();
    // An Error result prints its message text like a string.
    switch (v.kind) {
    case TBREvResult::Integer:
        return mask_.isEmpty() ? QString::number(v.intResult) : formatos::FormatFloat(mask_, v.intResult);
    case TBREvResult::Float:
        return mask_.isEmpty() ? formatos::FloatToStr(v.dblResult) : formatos::FormatFloat(mask_, v.dblResult);
    case TBREvResult::String:
    case TBREvResult::Error: return v.strResult;
    case TBREvResult::Boolean: return v.booResult ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

void TBRExpr::Print(double OfsX, double OfsY)
{
    // The value is read only at the start of a print, so the continued lines keep the same value.
    if (PrintFinished)
        SetPrintText(ValueText());
    TBRCustomLabel::Print(OfsX, OfsY);
    // Once the text is fully printed, ResetAfterPrint restarts the evaluator's totals for the next
    // group.
    if (ResetAfterPrint && evaluator_ && PrintFinished)
        evaluator_->Reset();
}

// ================================================================ system data

TBRSysData::TBRSysData(QObject* parent, TBRSysDataType data) : TBRCustomLabel(parent), data_(data)
{
    refreshCaption();
}

void TBRSysData::refreshCaption()
{
    // The names are indexed by the data type's value; for example, text "Page " with the page
    // number shows "Page (Page#)" at design time.
    static const char* const names[] = {"Time", "Date", "Date/Time", "Page#", "Report title", "Detail count",
                                        "Detail no"};
    SetCaption(text_ + QLatin1Char('(') + QLatin1String(names[int(data_)]) + QLatin1Char(')'));
}

void TBRSysData::SetData(TBRSysDataType d)
{
    data_ = d;
    refreshCaption();
}

void TBRSysData::SetText(const QString& t)
{
    text_ = t;
    refreshCaption();
}

void TBRSysData::Unprepare()
{
    TBRCustomLabel::Unprepare();
    refreshCaption();
}

void TBRSysData::Print(double OfsX, double OfsY)
{
    TCustomBandReport* r = ParentReport();
    QString value;
    // The value is computed on every call but applied only when the previous print finished.
    switch (data_) {
    case TBRSysDataType::qrsTime: value = formatos::FormatTime(QStringLiteral("t"), QTime::currentTime()); break;
    case TBRSysDataType::qrsDate: value = formatos::FormatDate(QStringLiteral("c"), QDate::currentDate()); break;
    case TBRSysDataType::qrsDateTime:
        value = formatos::FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime());
        break;
    case TBRSysDataType::qrsPageNumber: value = QString::number(r ? r->PageNumber : 0); break;
    case TBRSysDataType::qrsReportTitle: value = r ? r->ReportTitle : QString(); break;
    case TBRSysDataType::qrsDetailCount:
        // The detail count and number are filled in only for a TBandReport; in any other report
        // they print only the prefix text.
        if (qobject_cast<TBandReport*>(r))
            value = QString::number(r->RecordCount());
        break;
    case TBRSysDataType::qrsDetailNo:
        if (qobject_cast<TBandReport*>(r) && r->Controller())
            value = QString::number(r->Controller()->DetailNumber);
        break;
    }
    if (PrintFinished)
        SetPrintText(text_ + value);
    TBRCustomLabel::Print(OfsX, OfsY);
}
