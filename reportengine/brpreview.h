#pragma once
// The preview of report pages.
//
// TBRPreview is the scrolling control that shows one page of a report
// printer's page store at a zoom (TBRPreviewImage is the page itself).  It
// takes the printer's progress and page counts through queued signals, so
// pages appear while the report is still running.  TBRStandardPreview is
// the preview window: navigation, zoom, thumbnails, text search, printing,
// printer set-up, saving (saved-report file or an export filter of the
// filter library) and loading of saved reports.  TSearchDlg asks for the
// text to search.  TBRStandardPreviewInterface opens the window for the
// report printer; BRInstallStandardPreview() makes it the program's preview.
//
// Child widgets carry the names the program's tests look for (ZoomFit,
// NextPage, SaveReport, ThumbGrid, SearchResultBox ...).

#include "bandrpt.h"
#include "brprinter.h"

#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QCheckBox;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

enum class TBRHyperlinkEventType { heCursorMoveOver, heCursorMoveAway, heGoto, heGotoNewWindow };

// An area of a page, in page pixels at 100 %, that links somewhere.
struct TBRHyperlinkArea {
    QRect Rect;
    QString Link;
};

// Internal links ("INT:..." or any link no other handler takes) go to the
// first handler whose prefix starts the link, with the rest of the text.
void BRRegisterLinkHandler(const QString& prefix, std::function<void(const QString& rest)> handler);
void BRUnregisterLinkHandler(const QString& prefix);

// Draws a page into `rect` the way the preview shows it: white paper, the
// page, a black frame and a two-pixel shadow at the right and bottom.  Only
// what falls in `visible` (empty for all) needs drawing.
void brDrawPreviewPage(QPainter& painter, const QRect& rect, const TBRRecordedPage& page,
                       const QRect& visible = QRect());

class TBRPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TBRPreviewImage(QWidget* parent = nullptr);

    int PageNumber() const { return pageNumber_; }
    bool HasPage() const { return page_.has_value(); }
    const std::optional<TBRRecordedPage>& Page() const { return page_; }
    // Fetches page n from the printer (no page when it has none).
    void LoadPage(TBRPrinter* printer, int n);
    void ClearPage();
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);

    QList<TBRHyperlinkArea> Hyperlinks;
    QString CurrentLink() const { return link_; }
    // The link under a point of the image (widget pixels), or empty.
    QString LinkAt(const QPoint& pos) const;

signals:
    void hyperlink(TBRHyperlinkEventType type, const QString& link, bool* handled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<TBRRecordedPage> page_;
    int pageNumber_ = 0;
    int zoom_ = 100;
    QString link_;
};

class TBRPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit TBRPreview(QWidget* parent = nullptr);
    ~TBRPreview() override;

    TBRPrinter* BRPrinter() const { return printer_; }
    // Shows `printer` (null lets the current one go, ending its preview).
    void SetBRPrinter(TBRPrinter* printer);
    int PageNumber() const { return pageNumber_; }
    // Pages outside 1 to the page count are ignored.
    void SetPageNumber(int n);
    // Fetches the current page again (after the printer loaded a file).
    void ReloadPage();
    int Zoom() const { return zoom_; }
    // Values outside 2 to 2000 are ignored.
    void SetZoom(int zoom);
    TBRZoomState ZoomState() const { return state_; }
    void ZoomToFit();
    void ZoomToWidth();
    QTreeWidget* Outline() const;
    void SetOutline(QTreeWidget* tree);
    TBRPreviewImage* Image() const { return image_; }
    // Size of a page at 100 %, in pixels.
    QSizeF PagePixels() const;

signals:
    void PageAvailable(int pageNum);
    void ProgressUpdate(int progress);
    void Hyperlink(TBRHyperlinkEventType type, const QString& link, bool* handled);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void printerPagesReady(int pages);
    void printerProgress(int progress);
    void imageHyperlink(TBRHyperlinkEventType type, const QString& link, bool* handled);

private:
    void placeImage();
    void applyZoom(); // fit or width again, else the image's place
    void releasePrinter();

    QPointer<TBRPrinter> printer_;
    TBRPreviewImage* image_;
    int pageNumber_ = 1;
    int zoom_ = 100;
    TBRZoomState state_ = TBRZoomState::qrZoomOther;
    QPointer<QTreeWidget> outline_;
};

// The text-search dialog of the preview.
class TSearchDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSearchDlg(QWidget* parent = nullptr);
    // Runs the dialog (through the modal-form layer); true with a text to
    // search.
    bool Execute(QString* text, bool* matchCase);

    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QPushButton* SpeedButton2; // Search
    QPushButton* SpeedButton1; // Cancel
};

class TBRStandardPreview : public QDialog {
    Q_OBJECT
public:
    explicit TBRStandardPreview(TBRPrinter* printer, QWidget* parent = nullptr);
    ~TBRStandardPreview() override;

    TBRPrinter* Printer() const { return printer_; }
    TBRPreview* Preview() const { return preview_; }
    // Text of status panel 0 (progress), 1 (page position) or 2 (free text).
    QString StatusPanel(int index) const;
    void UpdateStatus();
    void GotoPage(int n);

    // The actions of the tool bar, for the program's own use.
    void ZoomFitClick();
    void ZoomToWidthClick();
    void Zoom100Click();
    void FirstPageClick() { GotoPage(1); }
    void PreviousPageClick();
    void NextPageClick();
    void LastPageClick();
    void GotoPageClick();
    void FindClick();
    void PrintSetupClick();
    void PrintClick();
    void SaveClick();
    void LoadClick();
    // Searches every page for `text`, listing the pages found.
    void Search(const QString& text, bool matchCase);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void BRPreviewPageAvailable(int pageNum);
    void BRPreviewProgressUpdate(int progress);
    void PrinterStatusChanged();
    void ThumbSelected();
    void SearchResultActivated();

private:
    QToolButton* tool(const QString& name, const QString& hint, const QString& text);
    void refreshButtons();
    void refreshThumbs();
    void layoutThumbs();
    void releasePrinter();
    bool handleKey(QKeyEvent* event);
    void report(const QString& text);

    QPointer<TBRPrinter> printer_;
    TBRPreview* preview_;
    QStatusBar* statusBar_;
    QLabel* panels_[3];
    QTabWidget* tabs_;
    QWidget* tabThumbs_;
    QWidget* tabSearch_;
    QTableWidget* thumbGrid_;
    QLabel* searchTextLabel_;
    QListWidget* searchResultBox_;
    QToolButton* zoomFit_;
    QToolButton* zoomToWidth_;
    QToolButton* zoom100_;
    QToolButton* findButton_;
    QToolButton* printSetup_;
    QToolButton* print_;
    QToolButton* saveReport_;
    QToolButton* loadReport_;
    QString statusText_;
    int lastProgress_ = 0;
    bool showThumbs_ = true;
    bool showSearch_ = true;
    TBRZoomState initialZoom_ = TBRZoomState::qrZoomOther;
    bool selecting_ = false; // the window moves the thumbnail selection itself
    int thumbGeneration_ = 0;  // changes when other pages are loaded
    bool released_ = false;
};

class TBRStandardPreviewInterface : public TBRPreviewInterface {
public:
    // The window, shown (application-modal) while the report runs.
    QWidget* Show(TBRPrinter* printer) override;
    // The window run modally through the modal-form layer.
    QWidget* ShowModal(TBRPrinter* printer) override;
};

// Makes the standard preview window the one report printers open.
void BRInstallStandardPreview();
