// Stored pages printed on a spooler queue (the preview's print button): a
// private cupsd whose queue captures the job, taking it or refusing it.

#include "brprinter.h"
#include "pdftools.h"
#include "privatecupsd.h"
#include "testsupport.h"

#include <QPrinter>
#include <QProcess>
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

} // namespace
