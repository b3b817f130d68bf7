// Stored pages printed on a spooler queue (the preview's print button): a
// private cupsd whose queue captures the job, taking it or refusing it.
// A report run and stored pages whose job the queue is still printing:
// the Cancel of the progress window ends the wait for it.

#include "bandrpt.h"
#include "brctrls.h"
#include "brprinter.h"
#include "brprogress.h"
#include "cupsfilas.h"
#include "pdftools.h"
#include "privatecupsd.h"
#include "recordsource.h"
#include "testsupport.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct SpoolerQueue : ::testing::Test {
    static void SetUpTestSuite() { testsupport::startSuiteServer(); }
    static void TearDownTestSuite() { testsupport::stopSuiteServer(); }
    void SetUp() override
    {
        OS_SKIP_WITHOUT_SPOOLER();
    }
    void TearDown() override
    {
        if (testsupport::server().skipReason.isEmpty())
            admin("/usr/sbin/cupsaccept");
    }
    static bool admin(const QString& program)
    {
        QProcess p;
        p.start(program, {"-h", testsupport::server().socket, testsupport::kQueue});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
};

void recordThreePages(TBRPrinter& pr)
{
    pr.BeginDoc();
    for (int i = 1; i <= 3; ++i) {
        pr.NewPage();
        pr.Canvas()->textOut(pr.XPos(200), pr.YPos(200), TBRTextAlign::Left, QStringLiteral("Folha %1").arg(i));
    }
    pr.EndDoc();
}

TEST_F(SpoolerQueue, StoredPagesReachTheQueueOrTheRefusalIsReported)
{
    const QString captured = testsupport::server().output;
    const struct {
        const char* name;
        bool accepting;
    } cases[] = {{"accepting", true}, {"rejecting", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(admin(c.accepting ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject"));
        QFile::remove(captured);
        const QList<int> jobsBefore = testsupport::queueJobs();
        TBRPrinter pr;
        recordThreePages(pr);
        pr.Printer()->setPrinterName(testsupport::kQueue);
        pr.Title = QStringLiteral("Folhas");
        int afterPrint = 0;
        pr.AfterPrint = [&] { ++afterPrint; };
        QString refusal;
        try {
            pr.PrintPages();
        } catch (const EBRError& e) {
            refusal = e.message();
        }
        if (c.accepting) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_EQ(afterPrint, 1);
            ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(captured); }, 15000));
            EXPECT_EQ(testsupport::queueJobs().size(), jobsBefore.size() + 1); // one job, kept in the list
            ASSERT_EQ(pdfPageCount(captured), 3);
            for (int p = 1; p <= 3; ++p)
                EXPECT_TRUE(pdfPageText(captured, p).contains(QStringLiteral("Folha %1").arg(p))) << p;
        } else {
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("A fila de impressão \"TPQ\" não aceitou o trabalho: ")))
                << refusal.toStdString();
            EXPECT_TRUE(refusal.endsWith(QStringLiteral("\nImprima novamente.")));
            EXPECT_EQ(afterPrint, 0);
            // the queue holds no job of it, so nothing will be printed
            EXPECT_EQ(testsupport::queueJobs(), jobsBefore);
            EXPECT_FALSE(QFile::exists(captured));
        }
    }
}

// A queue that keeps the job being printed until the test lets it go.
constexpr const char* kHeld = "TPHOLD";

struct HeldJob : SpoolerQueue {
    QString output;
    void SetUp() override
    {
        SpoolerQueue::SetUp();
        if (IsSkipped())
            return;
        output = testsupport::server().dir->path() + "/out/held.prn";
        QFile::remove(output);
        QFile::remove(testsupport::heldRelease(output));
        ASSERT_TRUE(testsupport::addHoldingQueue(kHeld, output));
    }
    void TearDown() override
    {
        if (!IsSkipped())
            EXPECT_TRUE(testsupport::releaseHeldJobs(kHeld, output));
        SpoolerQueue::TearDown();
    }
    // Whether the queue still has `job` to print (it was not dropped).
    static bool stillQueued(int job)
    {
        for (const testsupport::ActiveJob& j : testsupport::activeJobs(kHeld))
            if (j.id == job)
                return true;
        return false;
    }
};

// The Cancel button of the report's progress window, while it shows.
QAbstractButton* progressCancel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TBRProgressForm*>(w);
        if (form && form->isVisible())
            return form->findChild<QPushButton*>(QStringLiteral("CancelButton"));
    }
    return nullptr;
}

// The run has handed its pages over and waits while the spooler prints
// them (the spooler is followed for up to 30 s): Cancel ends that wait at
// once, without an error; the job stays with the spooler, which prints it,
// so the run is a finished one (as a text print's is).
TEST_F(HeldJob, CancelWhileTheSpoolerPrintsEndsTheWaitAndLeavesTheJobHandedOver)
{
    MemoryRecordSource src({{"CODIGO", FieldKind::String, 4}});
    for (const char* c : {"R001", "R002", "R003"})
        src.appendRow({QString::fromLatin1(c)});
    src.first();
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.ReportTitle = QStringLiteral("Retido");
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    auto* code = new TBRDBText(detail);
    code->SetAutoSize(false);
    code->SetDataSet(&src);
    code->SetDataField(QStringLiteral("CODIGO"));
    code->SetBounds(0, 0.5, 40, 4.5);
    rep.PrinterSettings.PrinterIndex = int(TBRPrinter::printerNames().indexOf(kHeld));
    ASSERT_GE(rep.PrinterSettings.PrinterIndex, 0);
    int afterPrint = 0;
    rep.AfterPrint = [&](TCustomBandReport*) { ++afterPrint; };

    testsupport::CancelWhilePrinting user(kHeld, progressCancel);
    QString error;
    try {
        rep.Print();
    } catch (const EBRError& e) {
        error = e.message();
    }
    ASSERT_TRUE(user.clicked()) << "the progress window was gone while the spooler printed";
    EXPECT_LT(user.msSinceClick(), 15000) << "the wait went on after Cancel";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(rep.Cancelled);
    EXPECT_EQ(afterPrint, 1);
    EXPECT_TRUE(rep.Idle());
    EXPECT_TRUE(stillQueued(user.job()));

    ASSERT_TRUE(testsupport::releaseHeldJobs(kHeld, output));
    ASSERT_EQ(pdfPageCount(output), 1);
    EXPECT_TRUE(pdfPageText(output, 1).contains(QStringLiteral("R003")));
}

// The same for stored pages (the preview's print button): the progress
// window stays while the spooler is followed, and its Cancel ends that
// wait with no error.
TEST_F(HeldJob, CancelWhileTheSpoolerPrintsEndsThePrintOfStoredPages)
{
    TBRPrinter pr;
    recordThreePages(pr);
    pr.Printer()->setPrinterName(kHeld);
    pr.Title = QStringLiteral("Folhas");

    testsupport::CancelWhilePrinting user(kHeld, progressCancel);
    QString error;
    try {
        pr.PrintPages();
    } catch (const EBRError& e) {
        error = e.message();
    }
    ASSERT_TRUE(user.clicked()) << "the progress window was gone while the spooler printed";
    EXPECT_LT(user.msSinceClick(), 15000) << "the wait went on after Cancel";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(progressCancel(), nullptr); // the window closed with the print
    EXPECT_TRUE(stillQueued(user.job()));

    ASSERT_TRUE(testsupport::releaseHeldJobs(kHeld, output));
    ASSERT_EQ(pdfPageCount(output), 3);
    EXPECT_TRUE(pdfPageText(output, 3).contains(QStringLiteral("Folha 3")));
}

} // namespace
