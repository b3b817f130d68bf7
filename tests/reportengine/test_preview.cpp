// The preview window driven as a user would (scripted modal forms): pages
// and navigation, search, saving and loading saved reports, export to PDF,
// closing during a run; the progress window.

#include "bandrpt.h"
#include "brctrls.h"
#include "brpdffilter.h"
#include "brpreview.h"
#include "brprogress.h"
#include "pdftools.h"
#include "previewteste.h"
#include "recordsource.h"
#include "relatoriosdanificados.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <dialogs.h>
#include <gtest/gtest.h>

namespace {
// Two string fields. Codes are zero-padded to three digits (R001, R040, R080) and names are
// "Cliente n". The cursor is put on the first row before returning.
MemoryRecordSource rows(int n)
{
    MemoryRecordSource src({{"CODIGO", FieldKind::String, 4}, {"NOME", FieldKind::String, 20}});
    for (int i = 1; i <= n; ++i)
        src.appendRow({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Cliente %1").arg(i)});
    src.first();
    return src;
}

// A data-bound text in a fixed 50 x 4.5 box, 0.5 below the band top. AutoSize is off so the width
// stays as given.
TBRDBText* field(QObject* band, RecordSource* src, const QString& name, double left)
{
    auto* t = new TBRDBText(band);
    t->SetAutoSize(false);
    t->SetDataSet(src);
    t->SetDataField(name);
    t->SetBounds(left, 0.5, 50, 4.5);
    return t;
}

// A list of codes and names, 8 mm a row: 33 rows on the first A4 page.
struct ListReport {
    MemoryRecordSource src;
    TBandReport rep;
    TBRBand* detail;
    // Counts AfterPreview calls; the tests expect exactly one per Preview() run.
    int afterPreview = 0;

    explicit ListReport(int n) : src(rows(n))
    {
        // Units are set first, so the heights 12 and 8 and the bounds below are in millimetres.
        rep.SetUnits(TBRUnit::MM);
        rep.SetDataSet(&src);
        rep.ReportTitle = QStringLiteral("Lista de clientes");
        rep.Page().SetPaperSize(TBRPaperSize::A4);
        TBRBand* title = rep.Bands().SetHasTitle(true);
        title->Size().SetHeight(12);
        auto* heading = new TBRLabel(title, QStringLiteral("CLIENTES"));
        heading->SetBounds(0, 2, 60, 6);
        detail = rep.Bands().SetHasDetail(true);
        detail->Size().SetHeight(8);
        field(detail, &src, QStringLiteral("CODIGO"), 0);
        field(detail, &src, QStringLiteral("NOME"), 60);
        // The callback holds this object's address, so a ListReport must stay where it was made
        // while its report can still run.
        rep.AfterPreview = [this](TCustomBandReport*) { ++afterPreview; };
    }
};

struct PreviewTest : PreviewFixture {};

TBRStandardPreview* asPreview(QDialog* d) { return qobject_cast<TBRStandardPreview*>(d); }

// A missing or disabled button fails the test. The ASSERT only returns from this helper, not from
// the calling test.
void click(QWidget* form, const char* name)
{
    auto* b = form->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

bool enabled(QWidget* form, const char* name) { return form->findChild<QAbstractButton*>(QLatin1String(name))->isEnabled(); }

// Queues the file dialog's answer: a file name and a filter of the list.
void answerFileDialog(const QString& file, const QString& filter = QString())
{
    // Queued before the click that opens the dialog. The dialog system hands the next modal dialog
    // to this handler instead of the user.
    dlg::queueModal([file, filter](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        if (!filter.isEmpty())
            fd->selectNameFilter(filter);
        fd->selectFile(file);
        d->accept();
    });
}

// Fills the search dialog's text and case box, then presses its search button. Must be queued
// before FindButton is clicked.
void answerSearch(const QString& text, bool matchCase = false)
{
    dlg::queueModal([text, matchCase](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text);
        d->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(matchCase);
        d->findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->click();
    });
}

QStringList searchResults(QWidget* form)
{
    QStringList out;
    auto* box = form->findChild<QListWidget*>(QStringLiteral("SearchResultBox"));
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

// Replays a recorded page onto a white ARGB32 image of the page's size, so pages can be compared
// pixel by pixel.
QImage rendered(const TBRRecordedPage& page)
{
    QImage image(page.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.replay(&painter);
    return image;
}

// Finds the visible preview among the top-level windows. Used inside band callbacks, where no
// dialog is handed in, and after runs to check that none is left open.
TBRStandardPreview* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TBRStandardPreview*>(w); p && p->isVisible())
            return p;
    return nullptr;
}
} // namespace

// Preview() blocks in the modal loop, so every check runs in the queued handler until ExitButton
// closes the window.
TEST_F(PreviewTest, ShowsTheReportPageByPageAndFindsText)
{
    ListReport list(80); // 33 + 35 + 12 rows
    bool ran = false;
    dlg::queueModal([&](QDialog* d) {
        ran = true;
        TBRStandardPreview* form = asPreview(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Lista de clientes"));
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 1 of 3"));
        EXPECT_EQ(form->StatusPanel(2), QStringLiteral("Lista de clientes"));
        EXPECT_EQ(form->findChild<QTableWidget*>(QStringLiteral("ThumbGrid"))->rowCount(), 3);
        EXPECT_TRUE(enabled(form, "Print"));
        EXPECT_TRUE(form->Preview()->Image()->HasPage());

        click(form, "NextPage");
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 2 of 3"));
        click(form, "LastPage");
        // click() requires the button to be enabled, so NextPage stays enabled on the last page;
        // the page number just does not move.
        click(form, "NextPage"); // past the last page: stays
        EXPECT_EQ(form->Preview()->PageNumber(), 3);
        QTest::keyClick(form, Qt::Key_Home);
        EXPECT_EQ(form->Preview()->PageNumber(), 1);
        QTest::keyClick(form, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(form->Preview()->PageNumber(), 3);
        form->findChild<QTableWidget*>(QStringLiteral("ThumbGrid"))->selectRow(1);
        EXPECT_EQ(form->Preview()->PageNumber(), 2);

        // Go to page: out of range shows page 1.
        for (auto [typed, page] : {std::pair{"3", 3}, std::pair{"0", 1}, std::pair{"2", 2}, std::pair{"9", 1}}) {
            dlg::queueModal([typed = QString::fromLatin1(typed), count = 3](QDialog* box) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Select a page from 1 to %1").arg(count));
                static_cast<QInputDialog*>(box)->setTextValue(typed);
                box->accept();
            });
            click(form, "GotoPageButton");
            EXPECT_EQ(form->Preview()->PageNumber(), page) << typed;
        }

        // Zoom: 100 % makes the image the page's size plus the frame.
        click(form, "Zoom100");
        TBRPreviewImage* image = form->Preview()->Image();
        // An A4 page at 96 dpi: 210 mm / 25.4 * 96 ≈ 794 and 297 mm ≈ 1123, plus a 2-pixel frame
        // on each side.
        EXPECT_EQ(image->size(), QSize(794 + 4, 1123 + 4));
        // Both out-of-range values leave the zoom at 100; neither is clamped.
        form->Preview()->SetZoom(1);
        form->Preview()->SetZoom(2001);
        EXPECT_EQ(form->Preview()->Zoom(), 100);
        click(form, "ZoomFit");
        EXPECT_EQ(form->Preview()->ZoomState(), TBRZoomState::qrZoomToFit);
        EXPECT_LE(image->height(), form->Preview()->maximumViewportSize().height());

        // R040 is row 40. Page 1 holds rows 1–33 and page 2 rows 34–68, so it is found only on
        // page 2, regardless of case.
        answerSearch(QStringLiteral("r040"));
        click(form, "FindButton");
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("SearchTextLabel"))->text(), QStringLiteral("r040"));
        EXPECT_EQ(searchResults(form), QStringList{QStringLiteral("Page 2")});
        // Matching case, "r040" finds nothing. The list then shows a single "No matching text"
        // line and is disabled.
        answerSearch(QStringLiteral("r040"), true);
        click(form, "FindButton");
        EXPECT_EQ(searchResults(form), QStringList{QStringLiteral("No matching text")});
        EXPECT_FALSE(form->findChild<QListWidget*>(QStringLiteral("SearchResultBox"))->isEnabled());
        answerSearch(QStringLiteral("Cliente"));
        click(form, "FindButton");
        EXPECT_EQ(searchResults(form),
                  (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")}));

        click(form, "ExitButton");
    });
    // After the window closes, AfterPreview has run once, and the printer still holds its 3 pages
    // but is no longer in preview.
    list.rep.Preview();
    EXPECT_TRUE(ran);
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_EQ(list.afterPreview, 1);
    ASSERT_NE(list.rep.ReportPrinter(), nullptr);
    EXPECT_FALSE(list.rep.ReportPrinter()->InPreview());
    EXPECT_EQ(list.rep.ReportPrinter()->PageCount(), 3);
}

// At the report's default 500 x 500 every tool button shows on the tool bar
// (none behind the overflow button) and can be clicked: the window is not
// narrower than the tool bar.
TEST_F(PreviewTest, EveryToolButtonIsReachableAtTheDefaultSize)
{
    ListReport list(80);
    // The preview is run once with search on and once with it off. With search off, FindButton
    // exists but is hidden.
    for (bool search : {true, false}) {
        list.rep.PrevShowSearch = search;
        bool ran = false;
        dlg::queueModal([&](QDialog* d) {
            ran = true;
            TBRStandardPreview* form = asPreview(d);
            ASSERT_NE(form, nullptr);
            // Lets the layout settle before sizes and positions are measured.
            QApplication::processEvents();
            EXPECT_EQ(form->height(), 500);
            EXPECT_GE(form->width(), 500);
            auto* bar = form->findChild<QWidget*>(QStringLiteral("ToolBar"));
            ASSERT_NE(bar, nullptr);
            EXPECT_LE(bar->width(), form->width());
            // qt_toolbar_ext_button is Qt's overflow button. Hidden or absent means every button
            // fits on the bar.
            auto* overflow = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(overflow == nullptr || !overflow->isVisible());
            for (const char* name : {"ZoomFit", "ZoomToWidth", "Zoom100", "FirstPage", "PreviousPage", "NextPage",
                                     "LastPage", "GotoPageButton", "FindButton", "PrintSetup", "Print", "SaveReport",
                                     "LoadReport", "ExitButton"}) {
                auto* b = form->findChild<QToolButton*>(QLatin1String(name));
                ASSERT_NE(b, nullptr) << name;
                if (!search && QLatin1String(name) == QLatin1String("FindButton")) {
                    EXPECT_FALSE(b->isVisible());
                    continue;
                }
                EXPECT_TRUE(b->isVisible()) << name;
                // The button's rectangle in window coordinates must lie wholly inside the window
                // to be clickable.
                const QRect onWindow(b->mapTo(form, QPoint(0, 0)), b->size());
                EXPECT_TRUE(form->rect().contains(onWindow)) << name;
            }
            // The close button is the last one: clicked as a user would.
            QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("ExitButton")), Qt::LeftButton);
            EXPECT_FALSE(form->isVisible());
        });
        list.rep.Preview();
        EXPECT_TRUE(ran);
    }
}

// The report sets the preview window's style and first state.
TEST_F(PreviewTest, WindowStyleAndStateComeFromTheReport)
{
    ListReport list(5);
    struct Caso {
        TFormStyle style;
        TWindowState state;
        bool onTop;
        Qt::WindowStates expected;
    };
    const Caso casos[] = {
        {TFormStyle::fsNormal, TWindowState::wsNormal, false, Qt::WindowNoState},
        {TFormStyle::fsStayOnTop, TWindowState::wsMaximized, true, Qt::WindowMaximized},
        {TFormStyle::fsNormal, TWindowState::wsMinimized, false, Qt::WindowMinimized},
        {TFormStyle::fsMDIChild, TWindowState::wsNormal, false, Qt::WindowNoState},
    };
    // Each case sets the style and state, runs the preview and rejects the dialog at once.
    // Stay-on-top shows up as the window hint, and the MDI child style opens like a normal window.
    for (const Caso& c : casos) {
        list.rep.PrevFormStyle = c.style;
        list.rep.PreviewInitialState = c.state;
        bool ran = false;
        dlg::queueModal([&](QDialog* d) {
            ran = true;
            EXPECT_EQ(d->windowState(), c.expected) << int(c.state);
            EXPECT_EQ(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop) << int(c.style);
            d->reject();
        });
        list.rep.Preview();
        EXPECT_TRUE(ran);
    }
}

TEST_F(PreviewTest, SavedReportLoadsBackWithTheSamePages)
{
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("clientes.BRP"));
    ListReport list(80);
    list.rep.Options.Compression = true;
    QList<QImage> before;
    // The three pages are rendered before saving, so they can be compared with the pages loaded
    // back later.
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        for (int p = 1; p <= 3; ++p)
            before << rendered(*form->Printer()->GetPage(p));
        answerFileDialog(file);
        click(form, "SaveReport");
        ASSERT_TRUE(QFile::exists(file));
        click(form, "ExitButton");
    });
    list.rep.Preview();
    ASSERT_EQ(before.size(), 3);

    // Loaded into the preview of another report.
    ListReport other(5);
    // The other report has 5 rows, so its preview starts with one page. Loading replaces its pages
    // with the file's three.
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 1 of 1"));
        answerFileDialog(file);
        click(form, "LoadReport");
        EXPECT_TRUE(dlg::shownMessages().isEmpty());
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 1 of 3"));
        // The second status panel shows the file name instead of the report title.
        EXPECT_EQ(form->StatusPanel(2), file);
        EXPECT_EQ(form->findChild<QTableWidget*>(QStringLiteral("ThumbGrid"))->rowCount(), 3);
        EXPECT_TRUE(enabled(form, "Print"));
        // Print stays available for loaded pages, but printer setup is disabled.
        EXPECT_FALSE(enabled(form, "PrintSetup"));
        TBRPrinter* printer = form->Printer();
        EXPECT_TRUE(printer->LoadedFromFile());
        EXPECT_EQ(printer->PrinterSettings().PaperSize, TBRPaperSize::A4Small); // same size as A4, later in the table
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(rendered(*printer->GetPage(p)), before[p - 1]) << p;
        EXPECT_EQ(rendered(*form->Preview()->Image()->Page()), before[0]);

        // Saved again, the file is the same.
        const QString again = dir.file(QStringLiteral("de-novo.BRP"));
        // Saving the loaded pages again must reproduce the original file byte for byte.
        answerFileDialog(again);
        click(form, "SaveReport");
        QFile a(file), b(again);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
        click(form, "ExitButton");
    });
    other.rep.Preview();
    EXPECT_EQ(dlg::pendingModals(), 0);
}

TEST_F(PreviewTest, DamagedOrMissingFileIsRefusedAndThePreviewStays)
{
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("lista.BRP"));
    const QString broken = dir.file(QStringLiteral("quebrado.BRP"));
    ListReport list(80);
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        answerFileDialog(file);
        click(form, "SaveReport");
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The copy loses its last 50 bytes, giving a truncated saved report.
        out.write(in.readAll().chopped(50));
        out.close();
        // Moving to page 2 first lets the checks show that a failed load leaves the page being
        // shown.
        click(form, "NextPage");

        answerFileDialog(broken);
        click(form, "LoadReport");
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_TRUE(dlg::lastMessage().text.contains(QStringLiteral("não é um relatório gravado legível")))
            << dlg::lastMessage().text.toStdString();
        EXPECT_EQ(dlg::lastMessage().flags, 16);
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 2 of 3"));
        EXPECT_EQ(form->StatusPanel(2), QStringLiteral("Lista de clientes"));
        EXPECT_FALSE(form->Printer()->LoadedFromFile());
        EXPECT_TRUE(enabled(form, "PrintSetup"));
        EXPECT_TRUE(form->Printer()->GetPage(3).has_value());

        // The faults found in the field: refused with the same message,
        // at once, and the pages shown stay.
        QList<QString> crafted;
        // Damaged files from the danificados helpers must be refused with the same message prefix,
        // while page 2 of 3 and page 3 stay.
        for (const auto& [name, bytes] : {std::pair{"estouro.BRP", danificados::overflowingPicture()},
                                          std::pair{"sem-fim.BRP", danificados::endlessPicture()}}) {
            QFile f(dir.file(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            crafted << f.fileName();
        }
        // The file over 2 GiB is only tried when the helper could write it, since that depends on
        // the disk.
        if (danificados::writeOver2GiB(dir.file(QStringLiteral("grande.BRP")), form->Printer()->GetPage(1)->bytes()))
            crafted << dir.file(QStringLiteral("grande.BRP"));
        for (const QString& c : crafted) {
            answerFileDialog(c);
            click(form, "LoadReport");
            EXPECT_TRUE(dlg::lastMessage().text.startsWith(QStringLiteral("O arquivo %1 não é um relatório gravado legível: ").arg(c)))
                << dlg::lastMessage().text.toStdString();
            EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 2 of 3"));
            EXPECT_TRUE(form->Printer()->GetPage(3).has_value());
        }

        answerFileDialog(dir.file(QStringLiteral("nao-existe.BRP")));
        click(form, "LoadReport");
        EXPECT_EQ(dlg::lastMessage().text,
                  QStringLiteral("File does not exist\n\nO arquivo %1 não existe.").arg(dir.file(QStringLiteral("nao-existe.BRP"))));
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 2 of 3"));

        // A file that cannot be written is reported too.
        answerFileDialog(dir.file(QStringLiteral("sem-pasta/x.BRP")));
        click(form, "SaveReport");
        EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("Não foi possível gravar o arquivo %1: %2 não existe")
                                               .arg(dir.file(QStringLiteral("sem-pasta/x.BRP")),
                                                    dir.file(QStringLiteral("sem-pasta"))));
        click(form, "ExitButton");
    });
    list.rep.Preview();
}

// What cannot be opened or saved is told with its real cause, in the
// user's words: a pipe or a link to a device is no saved report, and a full
// disk (a small file system of the test's own) leaves the older file whole.
TEST_F(PreviewTest, OpenAndSaveMessagesNameTheCause)
{
    testsupport::ScratchDir dir;
    // DiscoPequeno may fail to mount. The full-disk part then does not run, and the test is
    // skipped at the end with its reason.
    testsupport::DiscoPequeno disco(dir.file(QStringLiteral("disco")));
    ListReport list(80);
    // Two paths that are not regular files; per the test's comment, a pipe and a link to a device.
    const QStringList naoRegulares = testsupport::arquivosNaoRegulares(dir, QStringLiteral("a.BRP"));
    ASSERT_EQ(naoRegulares.size(), 2);
    const QString ligacaoPerdida = dir.file(QStringLiteral("perdido.BRP"));
    // A link to a file that does not exist. The message names both the link and its target.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("sumiu.BRP")), ligacaoPerdida));
    const QString antigo = dir.file(QStringLiteral("disco/Lista.BRP"));
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        for (const QString& f : naoRegulares) {
            answerFileDialog(f);
            click(form, "LoadReport");
            EXPECT_EQ(dlg::lastMessage().text,
                      QStringLiteral("Não foi possível abrir o arquivo %1: não é um arquivo comum").arg(f));
        }
        answerFileDialog(ligacaoPerdida);
        click(form, "LoadReport");
        EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("File does not exist\n\n%1 aponta para %2, que não existe.")
                                               .arg(ligacaoPerdida, dir.file(QStringLiteral("sumiu.BRP"))));
        EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Page 1 of 3"));

        // With the disk full, saving over Lista.BRP must fail. The old content must stay, and no
        // other file may be left in the folder.
        if (disco.montado()) {
            QFile velho(antigo);
            ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
            velho.write("relatório anterior");
            velho.close();
            disco.enche();
            answerFileDialog(antigo);
            click(form, "SaveReport");
            EXPECT_EQ(dlg::lastMessage().text,
                      QStringLiteral("Não foi possível gravar o arquivo %1: não há espaço no disco").arg(antigo));
            EXPECT_EQ(disco.arquivos(), QStringList{QStringLiteral("Lista.BRP")});
            QFile depois(antigo);
            ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
            EXPECT_EQ(depois.readAll(), QByteArray("relatório anterior"));
        }
        click(form, "ExitButton");
    });
    list.rep.Preview();
    // Skipped only after the preview has run, so the other checks still count.
    if (!disco.montado())
        GTEST_SKIP() << "the full disk was not tried: " << disco.motivo().toStdString();
}

TEST_F(PreviewTest, ExportsToPdfThroughTheFilterOfTheSaveDialog)
{
    testsupport::ScratchDir dir;
    // TBRPDFFilter adds the PDF entry to the save dialog only while this object lives.
    TBRPDFFilter pdf; // offers its filter while it exists
    ListReport list(80);
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        // This handler is queued while the preview is open and is used by the save dialog that
        // SaveReport opens.
        dlg::queueModal([&](QDialog* dialog) {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), QStringLiteral("Save report"));
            EXPECT_EQ(fd->nameFilters(),
                      (QStringList{QStringLiteral("BandReport file(*.BRP)"), QStringLiteral("PDF document (*.PDF)")}));
            fd->selectNameFilter(QStringLiteral("PDF document (*.PDF)"));
            // The name has no extension. With the PDF filter chosen, the expected file is
            // clientes.PDF, and no .BRP is written.
            fd->selectFile(dir.file(QStringLiteral("clientes")));
            dialog->accept();
        });
        click(form, "SaveReport");
        click(form, "ExitButton");
    });
    list.rep.Preview();
    const QString file = dir.file(QStringLiteral("clientes.PDF"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(pdfPageCount(file), 3);
    // Row 40 falls on page 2 (rows 34–68).
    EXPECT_TRUE(pdfPageText(file, 2).contains(QLatin1String("Cliente 40")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("clientes.BRP"))));
}

TEST_F(PreviewTest, PagesShowWhileTheReportRunsAndClosingStopsTheRun)
{
    ListReport list(400);
    // A memory limit this low makes the page store move to a temporary file, whose removal is
    // checked at the end.
    list.rep.PrinterSettings.MemoryLimit = 4000; // the store goes to a temporary file
    int printed = 0;
    QString temp;
    QString shownWhileRunning;
    bool printWhileRunning = true;
    // On the 100th detail band, rows 1–68 fill pages 1 and 2 and row 100 is on page 3. The preview
    // is already showing while the third page is still being filled.
    list.detail->BeforePrint = [&](TBRCustomBand*, bool&) {
        ++printed;
        if (printed != 100)
            return;
        TBRStandardPreview* form = openPreview();
        ASSERT_NE(form, nullptr);
        shownWhileRunning = form->StatusPanel(1);
        printWhileRunning = enabled(form, "Print");
        temp = list.rep.ReportPrinter()->PageList().Stream()->TempFileName();
        // Closing from inside the run stops it. printed stays at 100, the printer is gone and the
        // temporary file is deleted.
        click(form, "ExitButton");
    };
    list.rep.Preview();
    EXPECT_EQ(printed, 100);
    EXPECT_EQ(shownWhileRunning, QStringLiteral("Page 1 of 3")); // the third page is being filled
    EXPECT_FALSE(printWhileRunning);
    EXPECT_EQ(list.afterPreview, 1);
    EXPECT_TRUE(list.rep.Idle());
    EXPECT_EQ(list.rep.ReportPrinter(), nullptr);
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(openPreview(), nullptr);

    // The report runs again as usual.
    printed = 0;
    list.detail->BeforePrint = [&](TBRCustomBand*, bool&) { ++printed; };
    // Rewinds the record source, since the stopped run left it part-way through.
    list.src.first();
    dlg::queueModal([](QDialog* d) { d->reject(); });
    list.rep.Preview();
    EXPECT_EQ(printed, 400);
}

TEST_F(PreviewTest, StatusBarShowsProgressEveryFivePercent)
{
    TBRPrinter printer;
    TBRStandardPreview form(&printer);
    QStringList shown;
    for (int p = 1; p <= 100; ++p) {
        // Progress goes from 1 to 100. processEvents lets the queued update reach the status bar,
        // and only changes of text are recorded.
        printer.SetProgress(p);
        QCoreApplication::processEvents();
        if (shown.isEmpty() || shown.last() != form.StatusPanel(0))
            shown << form.StatusPanel(0);
        if (p == 99) {
            EXPECT_EQ(form.StatusPanel(0), QStringLiteral("95%"));
        }
    }
    // The empty start, then 5% to 95% (19 values), then empty again once it reaches 100: 21
    // entries.
    EXPECT_EQ(shown.size(), 21); // "", 5% ... 95%, then cleared at 100
    EXPECT_EQ(shown[1], QStringLiteral("5%"));
    EXPECT_EQ(form.StatusPanel(0), QString());
}

TEST(ProgressForm, ShowsEveryFifthPercentAndCancelsThePrinter)
{
    TBRPrinter printer;
    TBRProgressForm form(&printer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Printing progress"));
    auto* info = form.findChild<QLabel*>(QStringLiteral("Info"));
    auto* gauge = form.findChild<QProgressBar*>(QStringLiteral("Gauge"));
    ASSERT_TRUE(info && gauge);
    for (int p = 0; p <= 100; ++p) {
        printer.SetProgress(p);
        // Before processEvents the gauge still shows the previous step. At p = 10 it shows 5
        // (9/5*5), and after the event it shows 10.
        EXPECT_EQ(gauge->value(), p == 0 ? 0 : (p - 1) / 5 * 5) << "before the queued signal arrives";
        QCoreApplication::processEvents();
        const int expected = p / 5 * 5;
        EXPECT_EQ(gauge->value(), expected) << p;
        // The label text is checked only from 5% on.
        if (p >= 5) {
            EXPECT_EQ(info->text(), QStringLiteral("%1%  Completed").arg(expected)) << p;
        }
    }
    EXPECT_FALSE(printer.Cancelled());
    form.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    EXPECT_TRUE(printer.Cancelled());
}

TEST_F(PreviewTest, PrintPrintsTheStoredPages)
{
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("impresso.pdf"));
    ListReport list(80);
    // With an output file name set, printing writes a PDF, so the printed pages can be counted and
    // read.
    list.rep.PrinterSettings.OutputFileName = file; // the printer writes this PDF
    int afterPrint = 0;
    dlg::queueModal([&](QDialog* d) {
        TBRStandardPreview* form = asPreview(d);
        form->Printer()->AfterPrint = [&] { ++afterPrint; };
        // Print uses the stored pages: AfterPrint runs once and the last row appears on page 3.
        click(form, "Print");
        click(form, "ExitButton");
    });
    list.rep.Preview();
    EXPECT_EQ(afterPrint, 1);
    EXPECT_EQ(pdfPageCount(file), 3);
    EXPECT_TRUE(pdfPageText(file, 3).contains(QLatin1String("R080")));
}

TEST_F(PreviewTest, PageStoreThatCannotBeWrittenEndsTheRunWithItsError)
{
    testsupport::ScratchDir dir;
    const QString notAFolder = dir.file(QStringLiteral("arquivo"));
    // An empty file where TMPDIR will point, so the temporary page store cannot be created there.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    ListReport list(200);
    list.rep.PrinterSettings.MemoryLimit = 2000;
    // The error leaves Preview() as an EBRError. If nothing is thrown, the test fails.
    try {
        list.rep.Preview();
        ADD_FAILURE() << "no error";
    } catch (const EBRError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível criar o arquivo temporário das páginas do relatório em "
                                              "%1: %1 é um arquivo, não uma pasta")
                                   .arg(notAFolder));
    }
    // TMPDIR is restored before the second run, so that run uses the usual temporary folder.
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    // After the error the report is idle, no preview is left, and AfterPreview still ran once.
    EXPECT_TRUE(list.rep.Idle());
    EXPECT_EQ(openPreview(), nullptr);
    EXPECT_EQ(list.afterPreview, 1);

    list.src.first();
    dlg::queueModal([](QDialog* d) { d->reject(); });
    list.rep.Preview();
    // 200 rows: 33 on page 1, then 35 per page, fill six pages. The 2000-byte limit keeps the
    // store out of memory.
    EXPECT_EQ(list.rep.ReportPrinter()->PageCount(), 6);
    EXPECT_FALSE(list.rep.ReportPrinter()->PageList().Stream()->InMemory());
}

TEST_F(PreviewTest, ThumbnailsAreDrawnOnceAndRowsKeepTheirHeight)
{
    ListReport list(80); // three pages
    bool ran = false;
    dlg::queueModal([&](QDialog* d) {
        ran = true;
        TBRStandardPreview* form = asPreview(d);
        ASSERT_NE(form, nullptr);
        auto* grid = form->findChild<QTableWidget*>(QStringLiteral("ThumbGrid"));
        ASSERT_EQ(grid->rowCount(), 3);
        // The resize is followed by processEvents, so the grid lays out its rows before their
        // heights are read.
        form->resize(900, 700);
        QCoreApplication::processEvents();
        // Every row has the thumbnails' height.
        const int height = grid->rowHeight(0);
        EXPECT_GT(height, 40);
        for (int r = 1; r < 3; ++r)
            EXPECT_EQ(grid->rowHeight(r), height);
        // Painted once, the thumbnails are not drawn from their pages again.
        form->repaint();
        QCoreApplication::processEvents();
        // brPagesReplayed counts page replays. Three more repaints of the grid adding none shows
        // that the thumbnails are cached after the first painting.
        const quint64 before = brPagesReplayed();
        for (int i = 0; i < 3; ++i)
            grid->viewport()->repaint();
        EXPECT_EQ(brPagesReplayed(), before);
        // Another page shown draws that page (its update and this repaint
        // at most), not the thumbnails, whose selection moves.
        click(form, "NextPage");
        form->repaint();
        // Showing page 2 replays that page once or twice (its update and the repaint), and never
        // the thumbnails.
        EXPECT_GE(brPagesReplayed(), before + 1);
        EXPECT_LE(brPagesReplayed(), before + 2);
        click(form, "ExitButton");
    });
    list.rep.Preview();
    EXPECT_TRUE(ran);
}
