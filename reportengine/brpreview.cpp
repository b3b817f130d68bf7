// The preview window: the search dialog, the thumbnails and the standard
// preview with its tool bar.  The page viewer is in brpreviewpage.cpp.
#include "brpreview.h"

#include "brexport.h"

#include <QAction>
#include <QCache>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <dialogs.h>

namespace {
const QString kCaption = QStringLiteral("Print Preview");
} // namespace

// ================================================================ TSearchDlg

TSearchDlg::TSearchDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchDlg"));
    setWindowTitle(QStringLiteral("BandReport Preview : Text Search"));
    auto* label = new QLabel(QStringLiteral("Search for :"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label->setBuddy(Edit1);
    CheckBox1 = new QCheckBox(QStringLiteral("Match Case"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Search"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setDefault(true);
    SpeedButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Edit1);
    layout->addWidget(CheckBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    layout->addLayout(buttons);
    // Search is the default button, so Enter in the edit accepts the dialog just as a click does,
    // and Cancel rejects it.
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::accept);
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns false, leaving text and matchCase untouched, when the dialog is cancelled or accepted
// with an empty edit; only a non-empty search text is handed back.
bool TSearchDlg::Execute(QString* text, bool* matchCase)
{
    if (dlg::execModal(this) != QDialog::Accepted || Edit1->text().isEmpty())
        return false;
    *text = Edit1->text();
    *matchCase = CheckBox1->isChecked();
    return true;
}

// ================================================================ thumbnails

namespace {
// Draws each row's page in its cell, with the page number at the corner.
class ThumbDelegate : public QStyledItemDelegate {
public:
    // The three callbacks are asked on every paint, so the delegate always sees the window's
    // current printer, margin and page generation rather than values taken at construction.
    ThumbDelegate(QObject* parent, std::function<TBRPrinter*()> printer, std::function<int()> leftOffset,
                  std::function<int()> generation)
        : QStyledItemDelegate(parent), printer_(std::move(printer)), left_(std::move(leftOffset)),
          generation_(std::move(generation))
    {
        // Some screens of thumbnails.
        cache_.setMaxCost(48 << 20);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->fillRect(option.rect, option.palette.window());
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // Rows are 0-based and pages 1-based: row 0 shows page 1.
        const int page = index.row() + 1;
        TBRPrinter* printer = printer_();
        if (printer) {
            const int left = left_();
            // The thumbnail sits inside the cell, with the delegate's margin on both sides and 10
            // pixels above and below.
            const QRect r = option.rect.adjusted(left, 10, -left, -10);
            // The thumbnail is drawn at the device's pixel ratio so it stays sharp on high-density
            // screens. A null result (a tiny cell or a missing page) leaves only the background
            // and the number.
            if (const QImage* thumb = thumbnail(printer, page, r.size(), painter->device()->devicePixelRatioF()))
                painter->drawImage(r.topLeft(), *thumb);
        }
        const QString number = QString::number(page);
        // The number's box sits at the cell's top-left corner, as wide as the text plus 4 pixels
        // and as tall as the font.
        const QRect label(option.rect.topLeft(), painter->fontMetrics().size(0, number) + QSize(4, 0));
        painter->fillRect(label, option.palette.button());
        painter->setPen(option.palette.buttonText().color());
        painter->drawText(label, Qt::AlignCenter, number);
        painter->restore();
    }

private:
    // The page drawn at the thumbnail's size, drawn once and kept while the
    // window shows the same pages at the same size.
    const QImage* thumbnail(TBRPrinter* printer, int page, QSize size, qreal ratio) const
    {
        // Cells under 6 pixels in either direction get no thumbnail.
        if (size.width() < 6 || size.height() < 6)
            return nullptr;
        const int generation = generation_();
        // Cached thumbnails hold for one printer, one page generation and one size. A change in
        // any of them empties the whole cache, so after a resize every visible page is drawn
        // again.
        if (printer != cachedFor_ || generation != generation_seen_ || size != cachedSize_) {
            cache_.clear();
            cachedFor_ = printer;
            generation_seen_ = generation;
            cachedSize_ = size;
        }
        if (const QImage* thumb = cache_.object(page))
            return thumb;
        auto p = printer->GetPage(page);
        if (!p)
            return nullptr;
        // The image has size × ratio physical pixels, so 200×283 at ratio 2 gives 400×566. It
        // carries the ratio, so drawImage paints it at 200×283 logical pixels.
        auto* thumb = new QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        thumb->setDevicePixelRatio(ratio);
        thumb->fill(Qt::transparent);
        {
            // The painter lives in its own block, so it ends before the image is measured and
            // cached.
            QPainter painter(thumb);
            brDrawPreviewPage(painter, QRect(QPoint(0, 0), size), *p);
        }
        // The cost is the image's byte size, so the 48 MiB limit set in the constructor bounds the
        // memory of all cached thumbnails together.
        const qsizetype cost = thumb->sizeInBytes();
        cache_.insert(page, thumb, cost);
        // QCache owns the image once inserted and may delete it at once when its cost exceeds the
        // limit. The pointer is therefore fetched again from the cache instead of returning thumb,
        // and that lookup can give null.
        return cache_.object(page);
    }

    std::function<TBRPrinter*()> printer_;
    std::function<int()> left_;
    std::function<int()> generation_;
    // Mutable because the cache fills from the const paint().
    mutable QCache<int, QImage> cache_;
    mutable TBRPrinter* cachedFor_ = nullptr;
    // Starts at -1, so the first lookup with any non-negative generation clears and stamps the
    // cache.
    mutable int generation_seen_ = -1;
    mutable QSize cachedSize_;
};
} // namespace

// ================================================================ TBRStandardPreview

TBRStandardPreview::TBRStandardPreview(TBRPrinter* printer, QWidget* parent) : QDialog(parent), printer_(printer)
{
    setObjectName(QStringLiteral("BRStandardPreview"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    zoomFit_ = tool(QStringLiteral("ZoomFit"), QStringLiteral("Zoom to fit"), QStringLiteral("Fit"));
    zoomToWidth_ = tool(QStringLiteral("ZoomToWidth"), QStringLiteral("Zoom to width"), QStringLiteral("Width"));
    zoom100_ = tool(QStringLiteral("Zoom100"), QStringLiteral("100%"), QStringLiteral("100%"));
    // Only the three zoom buttons are checkable. Each zoom handler checks its own button and
    // unchecks the other two, so they act as one exclusive group.
    for (QToolButton* b : {zoomFit_, zoomToWidth_, zoom100_})
        b->setCheckable(true);
    QToolButton* first = tool(QStringLiteral("FirstPage"), QStringLiteral("First page"), QStringLiteral("|<"));
    QToolButton* previous = tool(QStringLiteral("PreviousPage"), QStringLiteral("Previous page"), QStringLiteral("<"));
    QToolButton* next = tool(QStringLiteral("NextPage"), QStringLiteral("Next page"), QStringLiteral(">"));
    QToolButton* last = tool(QStringLiteral("LastPage"), QStringLiteral("Last page"), QStringLiteral(">|"));
    QToolButton* gotoPage = tool(QStringLiteral("GotoPageButton"), QStringLiteral("Go to page"), QStringLiteral("Go to"));
    findButton_ = tool(QStringLiteral("FindButton"), QStringLiteral("Search for text"), QStringLiteral("Find"));
    printSetup_ = tool(QStringLiteral("PrintSetup"), QStringLiteral("Printer setup"), QStringLiteral("Setup"));
    print_ = tool(QStringLiteral("Print"), QStringLiteral("Print"), QStringLiteral("Print"));
    saveReport_ = tool(QStringLiteral("SaveReport"), QStringLiteral("Save Report"), QStringLiteral("Save"));
    loadReport_ = tool(QStringLiteral("LoadReport"), QStringLiteral("Load Report"), QStringLiteral("Open"));
    QToolButton* exitButton = tool(QStringLiteral("ExitButton"), QStringLiteral("Close preview"), QStringLiteral("&Close"));
    for (QToolButton* b : {zoomFit_, zoomToWidth_, zoom100_})
        toolBar->addWidget(b);
    toolBar->addSeparator();
    for (QToolButton* b : {first, previous, next, last, gotoPage})
        toolBar->addWidget(b);
    toolBar->addSeparator();
    // A button on a tool bar is shown and hidden through its action.
    QAction* findAction = toolBar->addWidget(findButton_);
    for (QToolButton* b : {printSetup_, print_, saveReport_, loadReport_})
        toolBar->addWidget(b);
    toolBar->addSeparator();
    toolBar->addWidget(exitButton);

    preview_ = new TBRPreview(this);
    // 70 percent is the zoom until initialZoom_ below picks another.
    preview_->SetZoom(70);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabThumbs_ = new QWidget;
    tabThumbs_->setObjectName(QStringLiteral("TabThumbs"));
    thumbGrid_ = new QTableWidget(tabThumbs_);
    thumbGrid_->setObjectName(QStringLiteral("ThumbGrid"));
    // One column, which layoutThumbs sizes to the viewport, with each row sized to one page's
    // height.
    thumbGrid_->setColumnCount(1);
    thumbGrid_->horizontalHeader()->hide();
    thumbGrid_->verticalHeader()->hide();
    thumbGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    thumbGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    thumbGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    thumbGrid_->setShowGrid(false);
    // There is no horizontal scroll bar, since the column is kept at the viewport's width.
    thumbGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* thumbLayout = new QVBoxLayout(tabThumbs_);
    thumbLayout->setContentsMargins(0, 0, 0, 0);
    thumbLayout->addWidget(thumbGrid_);
    tabSearch_ = new QWidget;
    tabSearch_->setObjectName(QStringLiteral("TabSearchResult"));
    searchTextLabel_ = new QLabel(tabSearch_);
    searchTextLabel_->setObjectName(QStringLiteral("SearchTextLabel"));
    searchResultBox_ = new QListWidget(tabSearch_);
    searchResultBox_->setObjectName(QStringLiteral("SearchResultBox"));
    auto* searchLayout = new QVBoxLayout(tabSearch_);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->addWidget(searchTextLabel_);
    searchLayout->addWidget(searchResultBox_);
    tabs_->addTab(tabThumbs_, QStringLiteral("Thumbnails"));
    tabs_->addTab(tabSearch_, QStringLiteral("Search result"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(tabs_);
    splitter->addWidget(preview_);
    // The preview (index 1) takes any extra width when the splitter grows; 200 and 600 are only
    // the starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    // Panel 0 shows progress, panel 1 the page position, and panel 2 the status text or the link
    // under the cursor. Only panel 2 stretches.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusBar_->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    panels_[0]->setMinimumWidth(50);
    panels_[1]->setMinimumWidth(120);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusBar_);

    connect(zoomFit_, &QToolButton::clicked, this, &TBRStandardPreview::ZoomFitClick);
    connect(zoomToWidth_, &QToolButton::clicked, this, &TBRStandardPreview::ZoomToWidthClick);
    connect(zoom100_, &QToolButton::clicked, this, &TBRStandardPreview::Zoom100Click);
    connect(first, &QToolButton::clicked, this, &TBRStandardPreview::FirstPageClick);
    connect(previous, &QToolButton::clicked, this, &TBRStandardPreview::PreviousPageClick);
    connect(next, &QToolButton::clicked, this, &TBRStandardPreview::NextPageClick);
    connect(last, &QToolButton::clicked, this, &TBRStandardPreview::LastPageClick);
    connect(gotoPage, &QToolButton::clicked, this, &TBRStandardPreview::GotoPageClick);
    connect(findButton_, &QToolButton::clicked, this, &TBRStandardPreview::FindClick);
    connect(printSetup_, &QToolButton::clicked, this, &TBRStandardPreview::PrintSetupClick);
    connect(print_, &QToolButton::clicked, this, &TBRStandardPreview::PrintClick);
    connect(saveReport_, &QToolButton::clicked, this, &TBRStandardPreview::SaveClick);
    connect(loadReport_, &QToolButton::clicked, this, &TBRStandardPreview::LoadClick);
    connect(exitButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(preview_, &TBRPreview::PageAvailable, this, &TBRStandardPreview::BRPreviewPageAvailable);
    connect(preview_, &TBRPreview::ProgressUpdate, this, &TBRStandardPreview::BRPreviewProgressUpdate);
    // On hovering a link, panel 2 shows the link; on leaving it, panel 2 goes back to the status
    // text. Other hyperlink events and the bool pointer are ignored.
    connect(preview_, &TBRPreview::Hyperlink, this,
            [this](TBRHyperlinkEventType type, const QString& link, bool*) {
                if (type == TBRHyperlinkEventType::heCursorMoveOver)
                    panels_[2]->setText(link);
                else if (type == TBRHyperlinkEventType::heCursorMoveAway)
                    panels_[2]->setText(statusText_);
            });
    connect(thumbGrid_, &QTableWidget::itemSelectionChanged, this, &TBRStandardPreview::ThumbSelected);
    connect(searchResultBox_, &QListWidget::itemActivated, this, &TBRStandardPreview::SearchResultActivated);
    // Bound to both activation and a single click, so either one opens the page.
    connect(searchResultBox_, &QListWidget::itemClicked, this, &TBRStandardPreview::SearchResultActivated);
    // The grid owns the delegate, which reads printer_, the margin and thumbGeneration_ through
    // these lambdas. After releasePrinter clears printer_, it draws page numbers only.
    thumbGrid_->setItemDelegate(new ThumbDelegate(
        thumbGrid_, [this] { return printer_.data(); },
        [this] { return qMax(0, (thumbGrid_->viewport()->width() - (thumbGrid_->viewport()->width() - 20)) / 2); },
        [this] { return thumbGeneration_; }));
    // Filters on the preview, the grid and their viewports send key presses to handleKey whichever
    // of them has focus, and send grid resizes to layoutThumbs.
    preview_->installEventFilter(this);
    preview_->viewport()->installEventFilter(this);
    thumbGrid_->installEventFilter(this);
    thumbGrid_->viewport()->installEventFilter(this);

    // What the report asks of its preview.
    TCustomBandReport* rep = printer ? printer->OwnerReport() : nullptr;
    if (rep) {
        // Non-positive preview sizes in the report fall back to 500 by 500.
        resize(rep->PreviewWidth > 0 ? rep->PreviewWidth : 500, rep->PreviewHeight > 0 ? rep->PreviewHeight : 500);
        if (rep->PrevFormStyle == TFormStyle::fsStayOnTop)
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
        switch (rep->PreviewInitialState) {
        case TWindowState::wsNormal: break;
        case TWindowState::wsMinimized: setWindowState(Qt::WindowMinimized); break;
        case TWindowState::wsMaximized: setWindowState(Qt::WindowMaximized); break;
        }
        showThumbs_ = rep->PrevShowThumbs;
        showSearch_ = rep->PrevShowSearch;
        initialZoom_ = rep->PrevInitialZoom;
        statusText_ = rep->ReportTitle;
    } else {
        // Without a printer or an owner report, the window opens maximized over an 800 by 600
        // normal size.
        resize(800, 600);
        setWindowState(Qt::WindowMaximized);
    }
    if (printer && !printer->Title.isEmpty())
        setWindowTitle(printer->Title);
    // The tab pane is hidden when neither tab would show, and the Find button follows the search
    // tab's setting.
    tabs_->setVisible(showThumbs_ || showSearch_);
    tabs_->setTabVisible(0, showThumbs_);
    tabs_->setTabVisible(1, showSearch_);
    findAction->setVisible(showSearch_);

    // Every tool button stays reachable: the window is never narrower than
    // the whole tool bar.
    setMinimumWidth(toolBar->sizeHint().width());

    // The viewer gets the printer before the zoom and the refreshes below, which read its pages
    // and page count.
    preview_->SetBRPrinter(printer);
    // Queued, so PrinterStatusChanged runs from the event loop after the printer's emit returns,
    // not inside the printer's own call.
    if (printer)
        connect(printer, &TBRPrinter::statusChanged, this, &TBRStandardPreview::PrinterStatusChanged,
                Qt::QueuedConnection);
    // qrZoomOther opens at 100 percent. Each handler also sets which zoom button is checked.
    switch (initialZoom_) {
    case TBRZoomState::qrZoomToFit: ZoomFitClick(); break;
    case TBRZoomState::qrZoomToWidth: ZoomToWidthClick(); break;
    case TBRZoomState::qrZoomOther: Zoom100Click(); break;
    }
    refreshThumbs();
    refreshButtons();
    UpdateStatus();
}

TBRStandardPreview::~TBRStandardPreview() { releasePrinter(); }

QToolButton* TBRStandardPreview::tool(const QString& name, const QString& hint, const QString& text)
{
    // A flat (auto-raised) tool button parented to the dialog, with its object name, tooltip and
    // caption.
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

QString TBRStandardPreview::StatusPanel(int index) const
{
    // Gives the text of panel 0, 1 or 2, and an empty string for any other index.
    return index >= 0 && index < 3 ? panels_[index]->text() : QString();
}

void TBRStandardPreview::UpdateStatus()
{
    const int count = printer_ ? printer_->PageCount() : 0;
    // Reads "Page n of count", with count 0 when there is no printer.
    panels_[1]->setText(QStringLiteral("Page") + QLatin1Char(' ') + QString::number(preview_->PageNumber())
                        + QLatin1Char(' ') + QStringLiteral("of") + QLatin1Char(' ') + QString::number(count));
    // Panel 2 returns to the status text only while no link is under the cursor, so a hovered link
    // stays shown.
    if (preview_->Image()->CurrentLink().isEmpty())
        panels_[2]->setText(statusText_);
}

void TBRStandardPreview::refreshButtons()
{
    // Without a printer the state counts as ready, so Print, Setup and Save stay disabled and Open
    // stays enabled.
    const int status = printer_ ? int(printer_->Status()) : int(TBRPrinter::StatusReady);
    const bool finished = status == TBRPrinter::StatusFinished;
    print_->setEnabled(finished);
    // Print setup is also disabled for pages loaded from a file.
    printSetup_->setEnabled(finished && !(printer_ && printer_->LoadedFromFile()));
    // Stored pages can be saved once complete, and another file can be
    // loaded only while no run is filling the store.
    saveReport_->setEnabled(finished);
    loadReport_->setEnabled(status != TBRPrinter::StatusBusy);
}

void TBRStandardPreview::layoutThumbs()
{
    const int width = thumbGrid_->viewport()->width();
    thumbGrid_->setColumnWidth(0, qMax(10, width));
    const int thumbWidth = qMax(10, width - 20);
    // The proportion source is chosen with the last one winning: the fixed 297/210, then the
    // printer's paper length over width, then the size of the page the viewer shows.
    double aspect = 297.0 / 210.0;
    if (printer_ && printer_->PaperWidth() > 0)
        aspect = double(printer_->PaperLength()) / printer_->PaperWidth();
    if (auto page = preview_->Image()->Page(); page && !page->size().isEmpty())
        aspect = double(page->size().height()) / page->size().width();
    // With a 220-pixel viewport the thumbnail is 200 wide, so at 297/210 the row is round(200 ×
    // 1.414) + 20 = 303 pixels.
    const int rowHeight = brRound(thumbWidth * aspect) + 20;
    // Rows take the header's default height when added; all are sized
    // again only when that height changes.
    QHeaderView* rows = thumbGrid_->verticalHeader();
    if (rows->defaultSectionSize() != rowHeight) {
        // The minimum section size is lowered first, since the header will not make a section
        // smaller than its minimum.
        rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), rowHeight));
        rows->setDefaultSectionSize(rowHeight);
        for (int r = 0; r < thumbGrid_->rowCount(); ++r)
            if (thumbGrid_->rowHeight(r) != rowHeight)
                thumbGrid_->setRowHeight(r, rowHeight);
    }
}

void TBRStandardPreview::refreshThumbs()
{
    const int count = printer_ ? printer_->PageCount() : 0;
    // The row count follows the printer's page count, or 0 without a printer. The repaint below
    // makes the delegate redraw the visible cells.
    if (thumbGrid_->rowCount() != count)
        thumbGrid_->setRowCount(count);
    layoutThumbs();
    thumbGrid_->viewport()->update();
}

void TBRStandardPreview::GotoPage(int n)
{
    // Any number goes to the viewer, but a thumbnail row is selected only for 1 to count.
    preview_->SetPageNumber(n);
    UpdateStatus();
    const int count = printer_ ? printer_->PageCount() : 0;
    if (n >= 1 && n <= count) {
        // selecting_ marks this selection as coming from here, so ThumbSelected does not call
        // GotoPage again.
        selecting_ = true;
        thumbGrid_->selectRow(n - 1);
        selecting_ = false;
    }
}

void TBRStandardPreview::ZoomFitClick()
{
    // Pending events are handled first, so the viewer's size is current when the fit is worked
    // out.
    QCoreApplication::processEvents();
    preview_->ZoomToFit();
    zoomFit_->setChecked(true);
    zoomToWidth_->setChecked(false);
    zoom100_->setChecked(false);
}

void TBRStandardPreview::ZoomToWidthClick()
{
    QCoreApplication::processEvents();
    preview_->ZoomToWidth();
    zoomFit_->setChecked(false);
    zoomToWidth_->setChecked(true);
    zoom100_->setChecked(false);
}

void TBRStandardPreview::Zoom100Click()
{
    QCoreApplication::processEvents();
    preview_->SetZoom(100);
    zoomFit_->setChecked(false);
    zoomToWidth_->setChecked(false);
    zoom100_->setChecked(true);
}

// Neighbour pages are not clamped here, so stepping back from page 1 passes 0 to GotoPage.
void TBRStandardPreview::PreviousPageClick() { GotoPage(preview_->PageNumber() - 1); }

void TBRStandardPreview::NextPageClick() { GotoPage(preview_->PageNumber() + 1); }

void TBRStandardPreview::LastPageClick() { GotoPage(printer_ ? printer_->PageCount() : 0); }

void TBRStandardPreview::GotoPageClick()
{
    const int count = printer_ ? printer_->PageCount() : 0;
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("GotoPageBox"));
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(QStringLiteral("Select a page from 1 to %1").arg(count));
    box.setLabelText(QStringLiteral("Go to page >>"));
    box.setTextValue(QString::number(preview_->PageNumber()));
    if (dlg::execModal(&box) != QDialog::Accepted)
        return;
    bool ok = false;
    int n = box.textValue().trimmed().toInt(&ok);
    // Input that is not a number, or that lies outside 1 to count, goes to page 1. With 12 pages,
    // both "15" and "x" open page 1.
    if (!ok || n < 1 || n > count)
        n = 1;
    GotoPage(n);
}

void TBRStandardPreview::FindClick()
{
    TSearchDlg dialog(this);
    QString text;
    bool matchCase = false;
    if (dialog.Execute(&text, &matchCase))
        Search(text, matchCase);
}

void TBRStandardPreview::Search(const QString& text, bool matchCase)
{
    // The search tab is shown even when the report hid it; it then lists each page whose text
    // matches.
    tabs_->setVisible(true);
    tabs_->setTabVisible(1, true);
    tabs_->setCurrentWidget(tabSearch_);
    searchTextLabel_->setText(text);
    searchResultBox_->clear();
    searchResultBox_->setEnabled(true);
    const int count = printer_ ? printer_->PageCount() : 0;
    TCustomBandReport* rep = printer_ ? printer_->OwnerReport() : nullptr;
    for (int p = 1; p <= count && printer_; ++p) {
        auto page = printer_->GetPage(p);
        if (!page)
            continue;
        // The owner report's search is used when there is one; otherwise the page's own text test
        // is used.
        const bool found = rep ? rep->FindTextInPage(text, *page, matchCase) : page->containsText(text, matchCase);
        if (found) {
            auto* item = new QListWidgetItem(QStringLiteral("Page ") + QString::number(p), searchResultBox_);
            // SearchResultActivated reads this page number. The "No matching text" line has none,
            // so it reads as 0 and is ignored.
            item->setData(Qt::UserRole, p);
        }
    }
    if (searchResultBox_->count() == 0) {
        searchResultBox_->addItem(QStringLiteral("No matching text"));
        searchResultBox_->setEnabled(false);
    }
}

void TBRStandardPreview::SearchResultActivated()
{
    if (QListWidgetItem* item = searchResultBox_->currentItem())
        if (int page = item->data(Qt::UserRole).toInt(); page > 0)
            GotoPage(page);
}

void TBRStandardPreview::ThumbSelected()
{
    // Only selections made by the user move the viewer; the first selected 0-based row becomes a
    // 1-based page.
    if (selecting_)
        return;
    const QModelIndexList rows = thumbGrid_->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        GotoPage(rows.first().row() + 1);
}

void TBRStandardPreview::report(const QString& text)
{
    // Shows the message in a stop box with the preview's caption.
    dlg::messageBox(text, kCaption, dlg::MB_ICONSTOP, this);
}

void TBRStandardPreview::PrintSetupClick()
{
    if (!printer_)
        return;
    printer_->PrintSetup();
    TCustomBandReport* rep = printer_->OwnerReport();
    // After the set-up dialog, the chosen settings are copied from the report to the printer, but
    // only when the report's Tag is 0. printer_ is tested again after the set-up returns.
    if (!rep || rep->Tag != 0 || !printer_)
        return;
    // The printer takes what the set-up chose for the report.
    const TBRPrinterSettings& s = rep->PrinterSettings;
    printer_->SetPrinterIndex(s.PrinterIndex);
    TPrinterSettings& ps = printer_->PrinterSettings();
    ps.OutputBin = s.OutputBin;
    ps.PrintQuality = s.PrintQuality;
    ps.Collate = s.Collate;
    ps.ColorOption = s.ColorOption;
    ps.Copies = s.Copies;
    ps.Duplex = s.Duplex;
    ps.UseCustomBinCode = s.UseCustomBinCode;
    ps.CustomBinCode = s.CustomBinCode;
    ps.OutputFileName = s.OutputFileName;
    printer_->FirstPage = s.FirstPage;
    printer_->LastPage = s.LastPage;
}

void TBRStandardPreview::PrintClick()
{
    if (!printer_)
        return;
    // An EBRError from printing is shown in a stop box and does not leave the click handler.
    try {
        printer_->PrintPages();
    } catch (const EBRError& e) {
        report(e.message());
    }
}

void TBRStandardPreview::SaveClick()
{
    // Saving needs a finished run, the same rule refreshButtons uses for the Save button.
    if (!printer_ || printer_->Status() != TBRPrinter::StatusFinished)
        return;
    // "description|pattern" pairs: the saved-report file, then each filter.
    const QStringList parts = BRExportFilterLibrary().SaveDialogFilter().split(QLatin1Char('|'));
    QStringList descriptions, patterns;
    // Parts come in pairs, so a trailing description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        descriptions << parts[i];
        patterns << parts[i + 1];
    }
    QFileDialog dialog(this, QStringLiteral("Save report"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog asks nothing when an existing file name is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(descriptions);
    if (dlg::execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().first();
    // index is the 1-based position of the chosen filter, or 1 when the filter is not found.
    // Choosing the second description gives 2, which selects the second pattern and export filter
    // 2.
    const int index = qMax(1, int(descriptions.indexOf(dialog.selectedNameFilter())) + 1);
    if (QFileInfo(fileName).suffix().isEmpty()) {
        // A name without a suffix gets the pattern's text after its first point, so "*.pdf" adds
        // ".pdf". An empty result adds ".BRP".
        const QString extension = patterns.value(index - 1).section(QLatin1Char('.'), 1);
        fileName += QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("BRP") : extension);
    }
    try {
        // Filter 1 is the report's own file and goes to Save. Any other index builds an export
        // filter, and a null filter saves nothing.
        if (index == 1) {
            printer_->Save(fileName);
        } else if (auto filter = BRExportFilterLibrary().CreateFilter(index, fileName)) {
            printer_->RunExport(filter.get());
        }
    } catch (const EBRError& e) {
        report(e.message());
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    }
}

void TBRStandardPreview::LoadClick()
{
    // Loading is refused while a run is filling the store.
    if (!printer_ || printer_->Status() == TBRPrinter::StatusBusy)
        return;
    QFileDialog dialog(this, QStringLiteral("Load report"));
    dialog.setObjectName(QStringLiteral("LoadDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("BandReport file") + QStringLiteral(" (*.") + QStringLiteral("BRP")
                         + QStringLiteral(")"));
    if (dlg::execModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    // A missing file is said in the dialog's words, with its cause; anything
    // else that cannot be read (a pipe, a device, a folder, no permission)
    // is refused by the load with its own cause.
    const QFileInfo info(fileName);
    // The name is neither a file nor a link, so the plain missing-file message is shown.
    if (!info.exists() && !info.isSymLink()) {
        report(QStringLiteral("File does not exist\n\nO arquivo %1 não existe.").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    // A dangling symbolic link fails exists() but passes isSymLink(), so it gets its own message
    // naming the link's target.
    if (!info.exists()) {
        report(QStringLiteral("File does not exist\n\n%1 aponta para %2, que não existe.")
                   .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(info.symLinkTarget())));
        return;
    }
    // A failed load reports its error and returns before any state below changes.
    try {
        printer_->Load(fileName);
    } catch (const EBRError& e) {
        report(e.message());
        return;
    }
    statusText_ = fileName;
    // Bumping the generation makes the thumbnail delegate empty its cache, since the loaded pages
    // replace the ones it drew.
    ++thumbGeneration_;
    preview_->ReloadPage();
    refreshThumbs();
    GotoPage(1);
    UpdateStatus();
    refreshButtons();
    // Set after refreshButtons, so loaded pages can be printed but not set up.
    printSetup_->setEnabled(false);
    print_->setEnabled(true);
}

void TBRStandardPreview::BRPreviewPageAvailable(int)
{
    // Each new page updates the page count, adds its thumbnail row, and may enable the buttons.
    UpdateStatus();
    refreshThumbs();
    refreshButtons();
}

void TBRStandardPreview::PrinterStatusChanged()
{
    refreshButtons();
    UpdateStatus();
}

void TBRStandardPreview::BRPreviewProgressUpdate(int progress)
{
    // Progress at or outside 0 and 100 clears the panel. Otherwise the panel updates only after a
    // rise of 5 points: after 10 is shown, 13 is skipped and 15 is shown.
    if (progress <= 0 || progress >= 100) {
        panels_[0]->clear();
        lastProgress_ = 0;
    } else if (progress >= lastProgress_ + 5) {
        panels_[0]->setText(QString::number(progress) + QLatin1Char('%'));
        lastProgress_ = progress;
    }
}

bool TBRStandardPreview::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Ctrl with Page Up or Page Down jumps to the first or last page, and plain Page Up or Page
    // Down moves one page. Escape rejects the dialog, and other keys return false so they go on as
    // usual.
    switch (event->key()) {
    case Qt::Key_PageUp: ctrl ? FirstPageClick() : PreviousPageClick(); return true;
    case Qt::Key_PageDown: ctrl ? LastPageClick() : NextPageClick(); return true;
    case Qt::Key_Home: FirstPageClick(); return true;
    case Qt::Key_End: LastPageClick(); return true;
    case Qt::Key_Escape: reject(); return true;
    default: return false;
    }
}

bool TBRStandardPreview::eventFilter(QObject* watched, QEvent* event)
{
    // A handled key stops here, so the child that had focus does not also act on it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Resize events are not consumed: after the rows are laid out again, the event still goes to
    // the base class filter.
    if (event->type() == QEvent::Resize && (watched == thumbGrid_ || watched == thumbGrid_->viewport()))
        layoutThumbs();
    return QDialog::eventFilter(watched, event);
}

void TBRStandardPreview::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

void TBRStandardPreview::showEvent(QShowEvent* event)
{
    // The tool bar's width once its fonts are final.
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar")))
        setMinimumWidth(bar->sizeHint().width());
    QDialog::showEvent(event);
    // A fit or to-width zoom is worked out again now that the window has its shown size.
    if (preview_->ZoomState() == TBRZoomState::qrZoomToFit)
        preview_->ZoomToFit();
    else if (preview_->ZoomState() == TBRZoomState::qrZoomToWidth)
        preview_->ZoomToWidth();
    refreshThumbs();
}

void TBRStandardPreview::releasePrinter()
{
    // Runs once, though done, closeEvent and the destructor all call it. printer_ is cleared and
    // the printer's connections to this window are cut before the viewer lets go, and the printer
    // gets PreviewClosed last.
    if (released_)
        return;
    released_ = true;
    TBRPrinter* printer = printer_;
    printer_ = nullptr;
    if (printer)
        disconnect(printer, nullptr, this, nullptr);
    preview_->SetBRPrinter(nullptr); // the printer's preview ends: a run still going is cancelled
    if (printer)
        printer->PreviewClosed();
}

void TBRStandardPreview::done(int result)
{
    QDialog::done(result);
    // The printer is released after the base class has closed the dialog, and this holds for
    // accept, reject, Escape and the Close button alike.
    releasePrinter();
}

void TBRStandardPreview::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Closing through the window frame releases the printer as well.
    releasePrinter();
}

// ================================================================ interface

QWidget* TBRStandardPreviewInterface::Show(TBRPrinter* printer)
{
    // The window is shown without blocking but is application modal, is deleted on close, and is
    // returned at once.
    auto* form = new TBRStandardPreview(printer);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->UpdateStatus();
    return form;
}

QWidget* TBRStandardPreviewInterface::ShowModal(TBRPrinter* printer)
{
    // The dialog runs modally through dlg::execModal, and the form is returned after that call
    // ends.
    auto* form = new TBRStandardPreview(printer);
    form->setAttribute(Qt::WA_DeleteOnClose);
    dlg::execModal(form);
    return form;
}

void BRInstallStandardPreview()
{
    // Registers a factory that makes a new standard preview interface each time one is asked for.
    setPreviewInterfaceFactory([] { return std::make_unique<TBRStandardPreviewInterface>(); });
}
