// "Print to File (PDF)" chosen in the printer set-up of the preview, then
// the preview's print: the pages are written to that file.

#include "bandrpt.h"
#include "brctrls.h"
#include "brpreview.h"
#include "pdftools.h"
#include "previewteste.h"
#include "recordsource.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <dialogs.h>
#include <gtest/gtest.h>

namespace {

struct PrintToFile : PreviewFixture {
    testsupport::ScratchDir dir;
};

void click(QWidget* form, const char* name)
{
    auto* b = form->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

TEST_F(PrintToFile, SetupChoiceWritesTheFile)
{
    MemoryRecordSource src({{"NOME", FieldKind::String, 20}});
    for (int i = 1; i <= 40; ++i)
        src.appendRow({QStringLiteral("Cliente %1").arg(i)});
    src.first();
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.ReportTitle = QStringLiteral("Folhas");
    rep.Page().SetPaperSize(TBRPaperSize::A4);
    TBRBand* title = rep.Bands().SetHasTitle(true);
    title->Size().SetHeight(12);
    (new TBRLabel(title, QStringLiteral("PRIMEIRA FOLHA")))->SetBounds(0, 2, 80, 6);
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(8);
    auto* nome = new TBRDBText(detail);
    nome->SetAutoSize(false);
    nome->SetDataSet(&src);
    nome->SetDataField(QStringLiteral("NOME"));
    nome->SetBounds(0, 0.5, 60, 4.5);

    const QString pdf = dir.file(QStringLiteral("relatorio.pdf"));
    bool choseFile = false;
    dlg::queueModal([&](QDialog* preview) {
        // The printer set-up: the file entry of the printer list, and its name.
        dlg::queueModal([&](QDialog* d) {
            auto* setup = qobject_cast<QPrintDialog*>(d);
            ASSERT_NE(setup, nullptr);
            auto* printers = setup->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = setup->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(file, nullptr);
            const int toFile = printers->count() - 1; // "Print to File (PDF)" closes the list
            ASSERT_GE(toFile, 0);
            printers->setCurrentIndex(toFile);
            file->setText(pdf);
            choseFile = true;
            setup->accept();
        });
        click(preview, "PrintSetup");
        click(preview, "Print");
        click(preview, "ExitButton");
    });
    rep.Preview();
    EXPECT_TRUE(choseFile);
    EXPECT_EQ(rep.PrinterSettings.OutputFileName, pdf);
    // 12 mm of title and 40 rows of 8 mm: two A4 pages.
    ASSERT_EQ(pdfPageCount(pdf), 2);
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("PRIMEIRA FOLHA")));
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("Cliente 1\n")));
    EXPECT_TRUE(pdfPageText(pdf, 2).contains(QStringLiteral("Cliente 40")));
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}

} // namespace
