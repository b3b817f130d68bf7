// The preview, set-up and progress forms, offscreen, and the graphic model.

#include "dfmprevi.h"
#include "dfmprogr.h"
#include "dfmsetup.h"
#include "output.h"
#include "rawprint.h"
#include "textprinttest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTest>

#include "../reportengine/pdftools.h"

namespace {

// Drives a TTextPrint job `tp` from the fixture through the preview, set-up and progress dialogs,
// and also checks the page renderer and the graphic model's PDF output. A test queues a callback
// with dlg::queueModal before the call that opens a modal dialog. That callback receives the
// dialog, inspects it and drives it while its modal loop runs. The fixture clears rawprint's
// current printer around each test, so a printer chosen in one test does not carry into the next.
// The preview helper builds one fixed three-page job, runs a caller's action inside the open
// preview, and checks the preview flag afterwards.
class Forms : public TextPrintTest {
protected:
    void SetUp() override
    {
        TextPrintTest::SetUp();
        // Cleared after the base set-up has run, so each test starts with no current printer.
        rawprint::setCurrentPrinter(QString());
    }
    void TearDown() override
    {
        // Cleared before the base tear-down, undoing any printer a set-up form chose during the
        // test.
        rawprint::setCurrentPrinter(QString());
        TextPrintTest::TearDown();
    }
    // A three-page job shown in the preview; `action` drives the preview.
    void preview(std::function<void(TDFMPrevi*)> action)
    {
        // Set before Abrir; with Preview on, Fechar shows a TDFMPrevi modally, and the callback
        // queued below receives it.
        tp.OpcoesPreview.Preview = true;
        ASSERT_TRUE(tp.Abrir());
        for (int p = 1; p <= 3; ++p) {
            tp.ImpF(1, 1, QString("Página %1").arg(p));
            // Only page 2 passes true as the box's last argument, so the three pages are not
            // identical.
            tp.Box(2, 1, 5, 20, p == 2);
            // No NovaPagina follows the third page, so the job has exactly three pages, which the
            // tests read back through paginas().
            if (p < 3)
                tp.NovaPagina();
        }
        // `ran` shows that the queued callback really fired; if Fechar opened no dialog, the
        // action would be skipped with no failure.
        bool ran = false;
        // Queued before Fechar, because Fechar only returns after the modal preview ends; the
        // callback runs inside that modal loop.
        dlg::queueModal([&](QDialog* d) {
            auto* form = qobject_cast<TDFMPrevi*>(d);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(TTextPrint::PreviewAtivo());
            ran = true;
            action(form);
        });
        EXPECT_TRUE(tp.Fechar());
        EXPECT_TRUE(ran);
        // PreviewAtivo is checked as true inside the callback and as false here, so it must reset
        // when the preview closes.
        EXPECT_FALSE(TTextPrint::PreviewAtivo());
    }
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }
};

TEST_F(Forms, PreviewShowsPagesWithTheirCaption)
{
    int previews = 0;
    // Counts OnPreview calls for the whole job; the page moves below must not raise it above one.
    tp.OnPreview = [&](TTextPrint*) { ++previews; };
    preview([](TDFMPrevi* f) {
        EXPECT_EQ(f->paginas(), 3);
        EXPECT_EQ(f->pagina(), 1);
        // 80 columns of 8 px and 66 lines of 16 px, plus 30 px each way: 640+30 = 670 wide,
        // 1056+30 = 1086 high.
        EXPECT_EQ(f->imageSize(), QSize(80 * 8 + 30, 66 * 16 + 30));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("TextPrint Preview - Página 1/3"));
        EXPECT_GE(f->minimumWidth(), 540);
        EXPECT_EQ(f->findChild<QPushButton*>("CANCELAR")->text(), "&Fechar");
        key(f, Qt::Key_PageDown);
        key(f, Qt::Key_PageDown);
        key(f, Qt::Key_PageDown); // the last page stays
        EXPECT_EQ(f->pagina(), 3);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("TextPrint Preview - Página 3/3"));
        // Home sent to the PROXIMA button, not to the form, still returns to page 1.
        key(f->findChild<QPushButton*>("PROXIMA"), Qt::Key_Home);
        EXPECT_EQ(f->pagina(), 1);
        // On page 1, ANTERIOR has no earlier page to go to, so the page stays 1.
        f->findChild<QPushButton*>("ANTERIOR")->click();
        EXPECT_EQ(f->pagina(), 1);
        f->findChild<QPushButton*>("ULTIMA")->click();
        EXPECT_EQ(f->pagina(), 3);
    });
    EXPECT_EQ(previews, 1);
}

TEST_F(Forms, PreviewCoversTheScreenWithCaptionedButtons)
{
    preview([](TDFMPrevi* f) {
        EXPECT_TRUE(f->isMaximized());
        // The frame must cover the screen's whole available area, not just report the maximized
        // state.
        EXPECT_TRUE(f->frameGeometry().contains(f->screen()->availableGeometry())); // the whole screen
        EXPECT_EQ(f->minimumSize(), QSize(540, 240));
        const struct {
            const char* name;
            const char* caption;
        } buttons[] = {
            {"CEM", "Zoom 100%"},
            {"LARGURA", "Ajustar na Largura"},
            {"FULL", "Ver página inteira"},
            {"SETUP", "Configuração"},
            {"IMPRIMIR", "Imprimir"},
            {"CANCELAR", "&Fechar"},
            {"DIRETO", "Acesso direto à Página "},
            {"SALVAR", "Salvar relatório"},
            {"ABRIR", "Ler relatório gravado"},
        };
        // Each listed button must exist, carry its exact caption and be visible; the width check
        // ignores the '&' mnemonic marker.
        for (const auto& b : buttons) {
            auto* w = f->findChild<QPushButton*>(b.name);
            ASSERT_NE(w, nullptr) << b.name;
            EXPECT_EQ(w->text(), QString::fromUtf8(b.caption)) << b.name;
            EXPECT_TRUE(w->isVisible()) << b.name;
            // the whole caption fits the button
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(w->text().remove('&'))) << b.name;
        }
    });
}

TEST_F(Forms, PreviewZoomRules)
{
    // 500 and the negatives other than -1 and 0 fall back to 100%; 250 is kept as given; -1 fits
    // the width; 0 fits the whole page.
    const struct {
        int setting;
        std::function<double(TDFMPrevi*)> expected;
    } cases[] = {
        {500, [](TDFMPrevi*) { return 100.0; }},
        {-7, [](TDFMPrevi*) { return 100.0; }},
        {-2, [](TDFMPrevi*) { return 100.0; }},
        {250, [](TDFMPrevi*) { return 250.0; }},
        {-1, [](TDFMPrevi* f) { return std::trunc((f->Scroller->width() - 30) * 100.0 / f->imageSize().width()); }},
        {0,
         [](TDFMPrevi* f) {
             // Both ratios leave 10 px of the viewport free, and the smaller one wins. For
             // example, a 680×560 viewport with a 670×1086 image gives 100 for width and
             // trunc(55000/1086) = 50 for height, so zoom 50.
             const QSize c = f->Scroller->viewport()->size();
             return std::trunc(qMin((c.width() - 10) * 100.0 / f->imageSize().width(),
                                    (c.height() - 10) * 100.0 / f->imageSize().height()));
         }},
    };
    for (const auto& c : cases) {
        // Set before each preview so the preview's initial zoom comes from this setting.
        tp.OpcoesPreview.PreviewZoom = c.setting;
        preview([&](TDFMPrevi* f) {
            EXPECT_DOUBLE_EQ(f->zoom(), c.expected(f)) << c.setting;
            if (c.setting == 250) {
                // At 250% the visor is the image scaled by 2.5 plus 10 px: 670×2.5+10 = 1685 by
                // 1086×2.5+10 = 2725.
                EXPECT_EQ(f->VISOR->size(), QSize(int(f->imageSize().width() * 2.5) + 10,
                                                  int(f->imageSize().height() * 2.5) + 10));
                f->findChild<QPushButton*>("CEM")->click();
                EXPECT_DOUBLE_EQ(f->zoom(), 100);
                // Each right click lowers the zoom by 40 (100 to 60). Two more would reach -20,
                // but the zoom stops at 20; a left click then raises it by 40 to 60, and keypad
                // plus adds 5 to give 65.
                QTest::mouseClick(f->VISOR, Qt::RightButton, {}, QPoint(50, 50));
                EXPECT_DOUBLE_EQ(f->zoom(), 60);
                QTest::mouseClick(f->VISOR, Qt::RightButton, {}, QPoint(50, 50));
                QTest::mouseClick(f->VISOR, Qt::RightButton, {}, QPoint(50, 50));
                EXPECT_DOUBLE_EQ(f->zoom(), 20); // the spin edit's minimum
                QTest::mouseClick(f->VISOR, Qt::LeftButton, {}, QPoint(20, 20));
                EXPECT_DOUBLE_EQ(f->zoom(), 60);
                key(f, Qt::Key_Plus, Qt::KeypadModifier);
                EXPECT_DOUBLE_EQ(f->zoom(), 65);
                EXPECT_EQ(f->ZoomVisor->value(), 65);
            }
        });
    }
}

TEST_F(Forms, RuledPaperImageSize)
{
    // With Remalina the margin changes: width gains 70 instead of 30 and height gains nothing,
    // giving 1126×528.
    tp.OpcoesPreview.Remalina = true;
    tp.TamanhoQteColunas = 132;
    tp.TamanhoQteLinhas = 33;
    preview([](TDFMPrevi* f) { EXPECT_EQ(f->imageSize(), QSize(132 * 8 + 70, 33 * 16)); });
}

TEST_F(Forms, HiddenPrintButtonIgnoresCtrlP)
{
    // Invisivel hides the print button and Inativo disables set-up; the matching shortcuts then
    // must do nothing either.
    tp.OpcoesPreview.BotaoImprimir = TStatBut::Invisivel;
    tp.OpcoesPreview.BotaoSetup = TStatBut::Inativo;
    preview([&](TDFMPrevi* f) {
        EXPECT_TRUE(f->IMPRIMIR->isHidden());
        EXPECT_FALSE(f->SETUP->isEnabled());
        key(f, Qt::Key_P, Qt::ControlModifier);
        key(f, Qt::Key_S, Qt::ControlModifier); // no set-up dialog either
    });
    // No port file means Ctrl+P printed nothing.
    EXPECT_FALSE(QFile::exists(tp.PortaComunicacao));
    EXPECT_EQ(dlg::pendingModals(), 0);
}

TEST_F(Forms, PrintFromThePreview)
{
    int after = 0;
    tp.OnAfterPrint = [&](TTextPrint*) { ++after; };
    // Ctrl+P prints the job from inside the preview; OnAfterPrint fires once, and each of the
    // three pages ends in a form feed.
    preview([&](TDFMPrevi* f) { key(f, Qt::Key_P, Qt::ControlModifier); });
    EXPECT_EQ(after, 1);
    const QByteArray out = readFile(tp.PortaComunicacao);
    EXPECT_EQ(out.count('\f'), 3);
    EXPECT_TRUE(out.contains(QByteArray("P") + char(0xA0) + "gina 2")); // á in CP850
}

TEST_F(Forms, DirectAccessToAPage)
{
    const struct {
        const char* typed;
        int page;
        bool invalid;
    } cases[] = {{"2", 2, false}, {"9", 1, false}, {"0", 1, false}, {"abc", 1, true}};
    for (const auto& c : cases) {
        // Clears the messages recorded by the previous case, so shownMessages counts only this
        // case.
        dlg::resetScript();
        preview([&](TDFMPrevi* f) {
            dlg::queueModal([&](QDialog* d) {
                auto* box = qobject_cast<QInputDialog*>(d);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->windowTitle(), "Acesso rápido");
                EXPECT_EQ(box->labelText(), "Qual página deseja ver ?");
                box->setTextValue(c.typed);
                box->accept();
            });
            // Ctrl+N opens the input box handled by the callback queued just above.
            key(f, Qt::Key_N, Qt::ControlModifier);
            EXPECT_EQ(f->pagina(), c.page) << c.typed;
        });
        EXPECT_EQ(dlg::shownMessages().size(), c.invalid ? 1 : 0) << c.typed;
        if (c.invalid) {
            EXPECT_EQ(dlg::lastMessage().text, "Página inválida...");
        }
    }
}

TEST_F(Forms, SaveAndLoadFromThePreview)
{
    // The typed ".xyz" extension does not survive: saving with the first filter writes saved.TPF.
    const QString base = dir.file("saved.xyz");
    preview([&](TDFMPrevi* f) {
        dlg::queueModal([&](QDialog* d) {
            auto* box = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Salvar relatório como...");
            EXPECT_EQ(box->nameFilters().size(), 3);
            box->selectNameFilter(box->nameFilters().at(0));
            box->selectFile(base);
            static_cast<QDialog*>(box)->done(QDialog::Accepted);
        });
        f->SALVAR->click();
        EXPECT_TRUE(QFile::exists(dir.file("saved.TPF")));

        // Load it back after the buffer changed
        tp.ImpF(10, 1, "extra");
        // Loading the saved file must bring back the three saved pages and drop the "extra" record
        // added after the save.
        dlg::queueModal([&](QDialog* d) {
            auto* box = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Selecionar relatório...");
            box->selectFile(dir.file("saved.TPF"));
            static_cast<QDialog*>(box)->done(QDialog::Accepted);
        });
        key(f, Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(f->pagina(), 1);
        EXPECT_EQ(f->paginas(), 3);
        EXPECT_FALSE(records().join('|').contains("extra"));

        // The third filter, used with Ctrl+G, writes the job as saved.TXT.
        dlg::queueModal([&](QDialog* d) {
            auto* box = qobject_cast<QFileDialog*>(d);
            box->selectNameFilter(box->nameFilters().at(2));
            box->selectFile(dir.file("saved"));
            static_cast<QDialog*>(box)->done(QDialog::Accepted);
        });
        key(f, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(QFile::exists(dir.file("saved.TXT")));
    });
    // Any error the fixture collected during save or load fails the test and is printed.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Forms, SetupConfirmedChangesTheJob)
{
    // The model chosen here must show up as the form's preselected MODELOS entry.
    tp.Impressora = TModelo::HP;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    dlg::queueModal([](QDialog* d) {
        auto* f = qobject_cast<TDFMsetup*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "TextPrint Setup");
        EXPECT_EQ(f->MODELOS->count(), 5);
        EXPECT_EQ(f->MODELOS->itemText(4), "Modelo Personalizado - (Epson)");
        EXPECT_EQ(f->MODELOS->currentIndex(), int(TModelo::HP));
        // selPag 0 selects the whole job, so the first-page box is disabled until setSelPag(1).
        EXPECT_EQ(f->selPag(), 0);
        EXPECT_FALSE(f->PAGINI->isEnabled());
        EXPECT_FALSE(f->CANCELAR->isHidden());
        f->MODELOS->setCurrentIndex(int(TModelo::Rima));
        f->setSelPag(1);
        f->PAGINI->setText("2");
        f->PAGFIM->setText("5");
        f->COPIAS->setValue(3);
        f->PREVIEW->setChecked(true);
        f->OK->click();
    });
    // Setup returns true on OK and copies the form's choices into tp and into TTextPrint's static
    // print settings.
    EXPECT_TRUE(tp.Setup());
    EXPECT_EQ(tp.Impressora, TModelo::Rima);
    EXPECT_EQ(TTextPrint::PrimeiraPaginaImpressao(), 2);
    EXPECT_EQ(TTextPrint::UltimaPaginaImpressao(), 5);
    EXPECT_EQ(TTextPrint::CopiasImpressao(), 3);
    EXPECT_TRUE(tp.OpcoesPreview.Preview);
    // Changing the model also reloads the escape table, so cpi10 now holds the new model's bytes.
    EXPECT_EQ(TTextPrint::TabelaEscape().cpi10, B({30, 48})); // the table was selected again
}

TEST_F(Forms, SetupKeepsThePortWhenNoQueueIsChosen)
{
    // A device name and a file path are both tried; the first IMPRESSORAS entry is "Porta " plus
    // the port, and confirming it keeps that port with no raw queue chosen.
    for (const QString port : {QStringLiteral("LPT1"), dir.file("porta.prn")}) {
        tp.PortaComunicacao = port;
        ASSERT_TRUE(tp.Abrir());
        dlg::queueModal([&](QDialog* d) {
            auto* f = qobject_cast<TDFMsetup*>(d);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->IMPRESSORAS->currentIndex(), 0);
            EXPECT_EQ(f->IMPRESSORAS->currentText(), "Porta " + port);
            f->OK->click();
        });
        EXPECT_TRUE(tp.Setup());
        EXPECT_EQ(tp.PortaComunicacao, port);
        EXPECT_EQ(rawprint::chosenQueue(), QString());
        // Ends the open job so the next iteration can call Abrir again.
        tp.Abortar();
    }
}

// The page range typed in the set-up; a last page left empty prints to the
// end of the job.
TEST_F(Forms, SetupPageRangePrintsThosePages)
{
    const struct {
        const char* first;
        const char* last;
        QByteArray pages; // the pages that reach the port
    } cases[] = {
        {"2", "", "23"},
        {"1", "2", "12"},
        {"3", "", "3"},
        {"", "", "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        // Removes the previous case's port file so readFile sees only this case's output.
        QFile::remove(tp.PortaComunicacao);
        ASSERT_TRUE(tp.Abrir());
        for (int p = 1; p <= 3; ++p) {
            // Each page is marked "#p#" so the pages that reach the port can be read back as
            // digits.
            tp.ImpF(1, 1, QString("#%1#").arg(p));
            if (p < 3)
                tp.NovaPagina();
        }
        dlg::queueModal([&](QDialog* d) {
            auto* f = qobject_cast<TDFMsetup*>(d);
            ASSERT_NE(f, nullptr);
            // Shown so the mouse click below lands on a laid-out widget.
            f->show();
            // Clicking PAGINAS near its left edge selects page-range printing, which enables the
            // page boxes.
            QTest::mouseClick(f->PAGINAS, Qt::LeftButton, {}, QPoint(5, f->PAGINAS->height() / 2));
            ASSERT_TRUE(f->PAGINI->isEnabled());
            // Both boxes are emptied by keystrokes, so the boxes' own input handling sees the
            // edit.
            for (QLineEdit* e : {f->PAGINI, f->PAGFIM}) {
                e->setFocus();
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Backspace);
            }
            QTest::keyClicks(f->PAGINI, c.first);
            QTest::keyClicks(f->PAGFIM, c.last);
            f->OK->click();
        });
        ASSERT_TRUE(tp.Setup());
        ASSERT_TRUE(tp.Fechar());
        const QByteArray out = readFile(tp.PortaComunicacao);
        QByteArray got;
        // Each "#" is followed by a page digit; the next search starts at i+3, after the closing
        // "#". For example, "..#2#..#3#" yields "23", and i+2 < size stops a truncated marker.
        for (int i = out.indexOf('#'); i >= 0 && i + 2 < out.size(); i = out.indexOf('#', i + 3))
            got += out[i + 1];
        EXPECT_EQ(got, c.pages);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Forms, SetupCancelledAbortsTheJob)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    // Cancel on the set-up makes Setup return false, aborts the job and closes it.
    dlg::queueModal([](QDialog* d) { qobject_cast<TDFMsetup*>(d)->CANCELAR->click(); });
    EXPECT_FALSE(tp.Setup());
    EXPECT_TRUE(TTextPrint::JobAbortado());
    EXPECT_FALSE(TTextPrint::JobAberto());
}

TEST_F(Forms, SetupFromThePreviewHidesCancelAndEscOnlyClosesIt)
{
    preview([&](TDFMPrevi* f) {
        // Opened from the preview, the set-up hides CANCELAR, and Esc closes only the set-up.
        dlg::queueModal([](QDialog* d) {
            auto* s = qobject_cast<TDFMsetup*>(d);
            EXPECT_TRUE(s->CANCELAR->isHidden());
            QTest::keyClick(s, Qt::Key_Escape);
        });
        key(f, Qt::Key_S, Qt::ControlModifier);
        // the set-up is closed; the job and its preview stay
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(TTextPrint::JobAberto());
        EXPECT_FALSE(TTextPrint::JobAbortado());
        // Closing the preview with its CANCELAR button ends the job without aborting it.
        f->CANCELAR->click();
    });
    EXPECT_FALSE(TTextPrint::JobAbortado());
}

TEST_F(Forms, PrinterNameSelectsTheModel)
{
    // A standalone form with no open job, used to test printer-name handling directly.
    TDFMsetup f;
    f.setModelo(TModelo::HP);
    f.IMPRESSORAS->addItem("EPSON LX-300");
    // Once shown, choosing a printer whose name matches a known model switches the model and makes
    // that name rawprint's current printer.
    f.IMPRESSORAS->setCurrentIndex(f.IMPRESSORAS->count() - 1);
    f.show();
    EXPECT_EQ(f.modelo(), TModelo::Epson);
    EXPECT_EQ(rawprint::currentPrinter(), "EPSON LX-300");
    f.IMPRESSORAS->addItem("Brother");
    f.IMPRESSORAS->setCurrentIndex(f.IMPRESSORAS->count() - 1);
    // Called directly for the second name; a name that matches no model leaves the model
    // unchanged.
    f.aplicaImpressora();
    EXPECT_EQ(f.modelo(), TModelo::Epson); // unknown names keep the model
}

TEST_F(Forms, SetupPageBoxesTakeDigitsOnly)
{
    TDFMsetup f;
    f.show();
    f.setSelPag(1);
    EXPECT_TRUE(f.PAGINI->isEnabled());
    f.PAGINI->clear();
    f.PAGINI->setFocus();
    // Letters and '-' are dropped and at most four digits are kept, so "1a2-3456" becomes "1234".
    QTest::keyClicks(f.PAGINI, "1a2-3456");
    EXPECT_EQ(f.PAGINI->text(), "1234");
    f.PAGINI->setText("0");
    f.PAGFIM->setFocus();
    // The focus-out event is sent directly; leaving the box with "0" raises it to the lowest page,
    // 1.
    QFocusEvent saida(QEvent::FocusOut);
    QApplication::sendEvent(f.PAGINI, &saida);
    EXPECT_EQ(f.PAGINI->text(), "1");
    // Going back to the whole job keeps PAGINI, resets PAGFIM to 9999 and disables it.
    f.setSelPag(0);
    EXPECT_EQ(f.PAGINI->text(), "1");
    EXPECT_EQ(f.PAGFIM->text(), "9999");
    EXPECT_FALSE(f.PAGFIM->isEnabled());
}

TEST_F(Forms, ProgressFormModes)
{
    TDFMProgr f;
    bool cancel = false;
    // The form writes the user's cancel choice through this pointer.
    f.setCancelFlag(&cancel);
    for (const char* mode : {"Imprimindo", "Gravando", "Lendo"}) {
        f.setModo(mode);
        EXPECT_EQ(f.windowTitle(), mode);
        // Each mode must load a non-empty 35×34 animation frame.
        ASSERT_NE(f.Animacao->pixmap().toImage().size(), QSize());
        EXPECT_EQ(f.Animacao->pixmap().size(), QSize(35, 34));
    }
    EXPECT_EQ(f.Timer1->interval(), 500);
    // The queued answers feed the confirmation box: No leaves the flag false and Yes sets it.
    dlg::queueAnswer(dlg::IDNO);
    f.SpeedButton1->click();
    EXPECT_FALSE(cancel);
    dlg::queueAnswer(dlg::IDYES);
    f.SpeedButton1->click();
    EXPECT_TRUE(cancel);
}

TEST_F(Forms, ALongLoadedRecordKeepsThePageImageSmall)
{
    // A saved print of one record of 1 Mi letters, opened in the preview:
    // the page image records the 80 letters line 1 shows, zoom changes
    // replay only those, and the save proposes a plain name for a title
    // that reads like a path.
    const QString file = dir.file("long.TPF");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A saved print whose title reads like a relative path, holding one record of 1<<20
        // letters.
        f.write("<< TextPrint 3.0 - ordemservico >>\r\n<< ESTE  ARQUIVO N\xC3O DEVE SER EDITADO >>\r\n000001\r\n"
                "../../../x\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n0001001001000T"
                + QByteArray(1 << 20, 'A') + "\r\n");
    }
    preview([&](TDFMPrevi* f) {
        // Byte size of the page image for the short three-page job, used as the baseline.
        const qint64 short3Pages = f->pageImage().bytes();
        dlg::queueModal([&](QDialog* d) {
            auto* box = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(box, nullptr);
            box->selectFile(file);
            static_cast<QDialog*>(box)->done(QDialog::Accepted);
        });
        f->ABRIR->click();
        ASSERT_EQ(records().size(), 1);
        EXPECT_EQ(tp.TitulodoRelatorio, "../../../x");
        // 80 letters against a page of a few words and a box
        EXPECT_LT(f->pageImage().bytes(), short3Pages + 80 * 512);
        // Renders at zooms 20, 400 and 100 so that the recorded page image is replayed at each
        // size; the test only requires this to finish.
        QImage img(200, 200, QImage::Format_RGB32);
        for (int z : {20, 400, 100}) {
            f->ZoomVisor->setValue(z);
            f->VISOR->render(&img, QPoint(), QRegion(0, 0, 200, 200));
        }
        QString proposto;
        dlg::queueModal([&](QDialog* d) {
            auto* box = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(box, nullptr);
            // Reads the proposed file name and then rejects the dialog, so nothing is saved.
            proposto = box->selectedFiles().value(0);
            static_cast<QDialog*>(box)->done(QDialog::Rejected);
        });
        f->SALVAR->click();
        // The proposed name contains no path separators and sits in the home directory.
        EXPECT_EQ(QFileInfo(proposto).fileName(), "_.._.._x");
        EXPECT_EQ(QFileInfo(proposto).absolutePath(), QDir::homePath());
    });
}

TEST(PageRenderer, StripesAndLetters)
{
    // Two records on page 1, drawn into a 10-column, 4-line page with zebra stripes on.
    textprint::RecordBuffer buf;
    buf.add("0001001001016TW");
    buf.add("0001003001000Ba-b");
    textprint::PageLook look;
    look.colunas = 10;
    look.linhas = 4;
    look.zebrada = true;
    const QSize size = textprint::pageImageSize(10, 4, false);
    QImage img(size, QImage::Format_RGB32);
    // Gray fill, so any white or stripe pixel found later must have come from renderPage.
    img.fill(Qt::gray);
    QPainter p(&img);
    textprint::renderPage(p, buf, 1, look);
    p.end();
    const QPoint origin(9, 9);
    // line 1 is striped, line 2 is plain paper
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(70, 2))), textprint::zebraColor());
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(70, 16 + 2))), QColor(Qt::white));
    // the single horizontal line runs through the middle of line 3
    EXPECT_EQ(QColor(img.pixel(origin + QPoint(12, 2 * 16 + 8))), QColor(Qt::black));
    // the "W" leaves ink in its cell
    bool ink = false;
    // Scans the first 8×16 cell for any pixel whose gray value is below 128.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ink = ink || qGray(img.pixel(origin + QPoint(x, y))) < 128;
    EXPECT_TRUE(ink);
}

TEST_F(Forms, GraphicModelDrawsEachPage)
{
    const QString pdf = dir.file("grafico.pdf");
    // Sends graphic output to this PDF; it is reset after Fechar so later tests are unaffected.
    textprint::setGraphicOutputFile(pdf);
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, QStringLiteral("Gráfico"));
    tp.Box(2, 1, 6, 30, true);
    tp.NovaPagina();
    tp.ImpF(1, 1, "2");
    ASSERT_TRUE(tp.Fechar());
    textprint::setGraphicOutputFile(QString());
    const QByteArray out = readFile(pdf);
    EXPECT_TRUE(out.startsWith("%PDF"));
    // A trailing newline, carriage return or space counts page objects without also counting
    // "/Type /Pages".
    EXPECT_EQ(out.count("/Type /Page\n") + out.count("/Type /Page\r") + out.count("/Type /Page "), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The graphic model honours the job's accent setting as the text models
// do: without accents when the job asks for none.
TEST_F(Forms, GraphicModelLeavesAccentsOutWhenAskedTo)
{
    const struct {
        TAcento acento;
        const char* texto;
    } cases[] = {{TAcento::SemAcento, "AcaoPecaOrcamento"}, {TAcento::Transliterate, "AçãoPeçaOrçamento"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texto);
        const QString pdf = dir.file("acentos.pdf");
        textprint::setGraphicOutputFile(pdf);
        tp.Impressora = TModelo::Grafico;
        tp.Acentuacao = c.acento;
        ASSERT_TRUE(tp.Abrir());
        tp.ImpF(1, 1, QStringLiteral("Ação Peça"));
        tp.ImpF(2, 1, QStringLiteral("Orçamento"));
        ASSERT_TRUE(tp.Fechar());
        textprint::setGraphicOutputFile(QString());
        // Removing the whitespace makes the check ignore how the PDF splits and spaces the text
        // runs.
        QString t = pdfPageText(pdf, 1);
        t.remove(QRegularExpression("\\s"));
        EXPECT_EQ(t, QString::fromUtf8(c.texto));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
