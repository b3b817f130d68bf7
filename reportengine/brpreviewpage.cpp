// The page viewer of the preview: drawing a recorded page, the page widget
// with its hyperlinks, and the scrolling, zooming control that shows one
// page of a report printer.  The preview window is in brpreview.cpp.
#include "brpreview.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>
#include <QUrl>

namespace {
// One registered prefix and its callback; the first entry whose prefix matches wins, so earlier
// registrations take precedence.
struct LinkHandler {
    QString prefix;
    std::function<void(const QString&)> handler;
};

// A function-local static, built on first use and shared by every preview, so handlers can be
// registered before any preview exists.
QList<LinkHandler>& linkHandlers()
{
    static QList<LinkHandler> handlers;
    return handlers;
}

// The prefix match ignores case and the handler gets only the text after the prefix: with prefix
// "page:" the text "PAGE:12" calls the handler with "12". Returns false when no handler matched.
bool offerToHandlers(const QString& text)
{
    for (const LinkHandler& h : linkHandlers())
        if (text.startsWith(h.prefix, Qt::CaseInsensitive)) {
            h.handler(text.mid(h.prefix.size()));
            return true;
        }
    return false;
}

// "EXT:" links are always opened by the desktop with the prefix removed. "INT:" links go only to
// handlers and are dropped when none matches. Any other link is offered to the handlers first and
// opened as a URL only if none takes it.
void followLink(const QString& link)
{
    if (link.startsWith(QLatin1String("EXT:"), Qt::CaseInsensitive)) {
        QDesktopServices::openUrl(QUrl::fromUserInput(link.mid(4)));
    } else if (link.startsWith(QLatin1String("INT:"), Qt::CaseInsensitive)) {
        offerToHandlers(link.mid(4));
    } else if (!offerToHandlers(link)) {
        QDesktopServices::openUrl(QUrl::fromUserInput(link));
    }
}

} // namespace

// Duplicate prefixes are kept; lookup reaches only the earliest one.
void BRRegisterLinkHandler(const QString& prefix, std::function<void(const QString&)> handler)
{
    linkHandlers().append({prefix, std::move(handler)});
}

// Removes only the first entry whose prefix is equal, compared with case, unlike the case-blind
// lookup; each duplicate needs its own call.
void BRUnregisterLinkHandler(const QString& prefix)
{
    auto& list = linkHandlers();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].prefix == prefix) {
            list.removeAt(i);
            return;
        }
}

// Rectangles under 6 pixels in either side draw nothing. The paper is inset 1 pixel and is 4
// pixels smaller, leaving room for the frame and the shadow. For r = (0,0,104,54) the paper is
// (1,1,100,50) and the right shadow covers x 102 to 103.
void brDrawPreviewPage(QPainter& painter, const QRect& r, const TBRRecordedPage& page, const QRect& visible)
{
    if (r.width() < 6 || r.height() < 6)
        return;
    const QRect paper(r.left() + 1, r.top() + 1, r.width() - 4, r.height() - 4);
    painter.fillRect(paper, Qt::white);
    // The page is scaled into the paper, and only the visible part is drawn.
    page.replay(&painter, QRectF(paper), QRectF(visible));
    // Saving and restoring keeps the frame's pen and brush out of the caller's painter.
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left(), r.top(), r.width() - 4, r.height() - 4));
    painter.fillRect(QRect(r.left() + r.width() - 2, r.top() + 2, 2, r.height() - 2), Qt::black);
    painter.fillRect(QRect(r.left() + 2, r.top() + r.height() - 2, r.width() - 2, 2), Qt::black);
    painter.restore();
}

// ================================================================ TBRPreviewImage

TBRPreviewImage::TBRPreviewImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewImage"));
    // A placeholder size; TBRPreview::placeImage sets the real one.
    resize(100, 50);
    // Tracking delivers moves with no button held, which hover detection needs.
    setMouseTracking(true);
}

void TBRPreviewImage::LoadPage(TBRPrinter* printer, int n)
{
    // A null printer or a page the printer lacks leaves no page and page number 0.
    page_ = printer ? printer->GetPage(n) : std::nullopt;
    pageNumber_ = page_ ? n : 0;
    // Clearing the link makes the next mouse move report hovering again on the new page;
    // Hyperlinks itself is kept.
    link_.clear();
    update();
}

void TBRPreviewImage::ClearPage()
{
    page_.reset();
    pageNumber_ = 0;
    update();
}

void TBRPreviewImage::SetZoom(int zoom)
{
    // No range check here; TBRPreview::SetZoom enforces 2 to 2000.
    zoom_ = zoom;
    update();
}

void TBRPreviewImage::paintEvent(QPaintEvent* event)
{
    if (!page_)
        return;
    QPainter painter(this);
    // Only the part being painted: at a large zoom a screen shows a small
    // part of the page.
    brDrawPreviewPage(painter, rect(), *page_, event->rect());
}

QString TBRPreviewImage::LinkAt(const QPoint& pos) const
{
    if (zoom_ <= 0)
        return {};
    // Widget pixels go back to 100 % page pixels by integer division: at zoom 200, (50,30) becomes
    // (25,15).
    const QPoint at(pos.x() * 100 / zoom_, pos.y() * 100 / zoom_);
    for (const TBRHyperlinkArea& area : Hyperlinks) {
        const QRect& r = area.Rect;
        // Each side is inclusive, one pixel past right and bottom included; the first matching
        // area wins.
        if (at.x() >= r.left() && at.x() <= r.right() + 1 && at.y() >= r.top() && at.y() <= r.bottom() + 1)
            return area.Link;
    }
    return {};
}

void TBRPreviewImage::mouseMoveEvent(QMouseEvent* event)
{
    const QString link = LinkAt(event->position().toPoint());
    // Signals only when the link under the cursor changes, so moving inside one area stays silent.
    if (link == link_)
        return;
    bool handled = false;
    link_ = link;
    if (link.isEmpty()) {
        unsetCursor();
        emit hyperlink(TBRHyperlinkEventType::heCursorMoveAway, QString(), &handled);
    } else {
        setCursor(Qt::PointingHandCursor);
        emit hyperlink(TBRHyperlinkEventType::heCursorMoveOver, link, &handled);
    }
}

void TBRPreviewImage::mousePressEvent(QMouseEvent* event)
{
    const QString link = LinkAt(event->position().toPoint());
    // Clicks without a link, and any button but the left, go to the base handler.
    if (link.isEmpty() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    bool handled = false;
    emit hyperlink(TBRHyperlinkEventType::heGoto, link, &handled);
    // A listener claims the click by setting *handled; otherwise the link is followed here.
    if (!handled)
        followLink(link);
}

// ================================================================ TBRPreview

TBRPreview::TBRPreview(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("BRPreview"));
    resize(250, 250);
    // Centering shows a page smaller than the viewport in the middle. With widgetResizable off,
    // the image keeps the size placeImage gives it and the scroll bars follow.
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    image_ = new TBRPreviewImage;
    setWidget(image_);
    connect(image_, &TBRPreviewImage::hyperlink, this, &TBRPreview::imageHyperlink);
}

TBRPreview::~TBRPreview() { releasePrinter(); }

void TBRPreview::releasePrinter()
{
    // QPointer makes this a no-op when the printer is already deleted.
    if (!printer_)
        return;
    TBRPrinter* old = printer_;
    printer_ = nullptr;
    // Drops only this preview's connections to the printer.
    disconnect(old, nullptr, this, nullptr);
    old->SetInPreview(false);
}

void TBRPreview::SetBRPrinter(TBRPrinter* printer)
{
    // Setting the same printer again keeps the current page.
    if (printer == printer_)
        return;
    releasePrinter();
    printer_ = printer;
    image_->ClearPage();
    pageNumber_ = 1;
    if (!printer)
        return;
    // Queued, like posted messages: the run goes on and the preview catches
    // up whenever the run lets events through.
    connect(printer, &TBRPrinter::pagesReadyChanged, this, &TBRPreview::printerPagesReady, Qt::QueuedConnection);
    connect(printer, &TBRPrinter::progressChanged, this, &TBRPreview::printerProgress, Qt::QueuedConnection);
    printer->SetInPreview(true);
    // Page 1 may not exist yet during a run; printerPagesReady loads it once produced.
    image_->LoadPage(printer, 1);
    if (outline_)
        printer->SetOutlineView(outline_);
    applyZoom();
}

void TBRPreview::SetPageNumber(int n)
{
    // A matching number with no page loaded still falls through, so a page that was missing is
    // fetched again.
    if (n == pageNumber_ && image_->HasPage() && image_->PageNumber() == n)
        return;
    if (!printer_ || n < 1 || n > printer_->PageCount())
        return;
    pageNumber_ = n;
    image_->LoadPage(printer_, n);
    applyZoom();
}

void TBRPreview::ReloadPage()
{
    if (!printer_)
        return;
    // An out-of-range current page, for example after a shorter file was loaded, falls back to
    // page 1.
    if (pageNumber_ < 1 || pageNumber_ > printer_->PageCount())
        pageNumber_ = 1;
    image_->LoadPage(printer_, pageNumber_);
    applyZoom();
}

void TBRPreview::SetZoom(int zoom)
{
    if (zoom < 2 || zoom > 2000)
        return;
    zoom_ = zoom;
    // Any explicit zoom leaves fit or width mode, so resizing stops re-fitting.
    state_ = TBRZoomState::qrZoomOther;
    placeImage();
}

QSizeF TBRPreview::PagePixels() const
{
    if (image_->HasPage()) {
        const QSize s = image_->Page()->size();
        if (!s.isEmpty())
            return s;
    }
    // Preview pages are drawn at the screen's resolution.
    if (printer_) {
        // Paper sizes are converted at 254 units per inch: at 96 dpi a width of 2100 gives 2100 ×
        // 96 / 254 ≈ 793.7, rounded to 794.
        const double scale = screenPixelsPerInch() / 254.0;
        return QSizeF(brRound(printer_->PaperWidth() * scale), brRound(printer_->PaperLength() * scale));
    }
    return QSizeF(215.9, 279.4);
}

void TBRPreview::ZoomToFit()
{
    const QSizeF page = PagePixels();
    const QSize client = maximumViewportSize();
    // The smaller of the two ratios, at 95 %, so the whole page fits. A 800×600 viewport and a
    // 794×1123 page give 51 from height and 96 from width, so 51.
    zoom_ = qMax(2, qMin(brRound(client.height() / page.height() * 95), brRound(client.width() / page.width() * 95)));
    state_ = TBRZoomState::qrZoomToFit;
    placeImage();
}

void TBRPreview::ZoomToWidth()
{
    const QSizeF page = PagePixels();
    // With a printer only 90 % of the width is used.
    const int factor = printer_ ? 90 : 95;
    zoom_ = qMax(2, brRound(maximumViewportSize().width() / page.width() * factor));
    state_ = TBRZoomState::qrZoomToWidth;
    placeImage();
}

QTreeWidget* TBRPreview::Outline() const { return outline_.data(); }

void TBRPreview::SetOutline(QTreeWidget* tree)
{
    // Kept even without a printer; SetBRPrinter hands it to the next one.
    outline_ = tree;
    if (printer_)
        printer_->SetOutlineView(tree);
}

void TBRPreview::applyZoom()
{
    if (state_ == TBRZoomState::qrZoomToFit)
        ZoomToFit();
    else if (state_ == TBRZoomState::qrZoomToWidth)
        ZoomToWidth();
    else
        placeImage();
}

void TBRPreview::placeImage()
{
    const QSizeF page = PagePixels();
    // The 4 extra pixels hold the frame and shadow drawn by brDrawPreviewPage.
    image_->resize(brRound(page.width() / 100 * zoom_) + 4, brRound(page.height() / 100 * zoom_) + 4);
    image_->SetZoom(zoom_);
    // Each placement scrolls back to the top-left corner.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TBRPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Only fit and width modes follow viewport size changes.
    if (state_ != TBRZoomState::qrZoomOther)
        applyZoom();
}

void TBRPreview::printerPagesReady(int pages)
{
    if (!printer_)
        return;
    // The count reaching the current page while it is empty means the page just became ready,
    // typically page 1 during a run.
    if (pages == pageNumber_ && !image_->HasPage() && pages <= printer_->PageCount()) {
        image_->LoadPage(printer_, pages);
        applyZoom();
    }
    emit PageAvailable(pages);
}

void TBRPreview::printerProgress(int progress) { emit ProgressUpdate(progress); }

void TBRPreview::imageHyperlink(TBRHyperlinkEventType type, const QString& link, bool* handled)
{
    // The handled pointer passes through unchanged, so the window's listener can still claim the
    // click.
    emit Hyperlink(type, link, handled);
}
