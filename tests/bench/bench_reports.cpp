// Speed of the report engine on a client listing, against Qt's plain path
// (the same rows as an HTML table in a QTextDocument printed to QPdfWriter).
//
//   bench_reports [rows] [rounds] [folder]      default 10000 rows, 3 rounds
//
// The listing: Letter paper, a page header with the shop's heading and the
// column titles, one detail band per row with five columns (code, a name
// with accents, a date, a right-aligned amount and a remark that wraps in
// half the rows).  Each round runs every mode once, in turn, so that a busy
// machine weighs on all of them alike.  Times are the process's CPU time
// (every thread of it), so a shared machine moves them little.  A ratio is
// pages per CPU second of a mode over pages per CPU second of the plain path
// in the same round; the median ratio is printed with its spread over the
// rounds.  Peak memory is measured for each mode in a child process of its
// own (this program with --child), as the growth of the peak resident size
// over the size before the run.
//
// The bench checks its own work and exits with 1 when a mode lost rows:
// every PDF must pass qpdf --check and pdftotext must find every row's name
// in it (the plain path's too), and every mode of the engine must make the
// same number of pages.
//
// Not run by ctest.

#include "bandrpt.h"
#include "brctrls.h"
#include "brglobals.h"
#include "brpdffilter.h"
#include "brpreview.h"
#include "brprinter.h"
#include "recordsource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dialogs.h>
#include <map>
#include <vector>

namespace {

const char* const kModes[] = {"store", "saved", "pdf", "printfile", "preview", "plain"};

MemoryRecordSource makeRows(int n)
{
    MemoryRecordSource src({{"CODIGO", FieldKind::Integer, 0},
                            {"NOME", FieldKind::String, 40},
                            {"DATA", FieldKind::Date, 0},
                            {"VALOR", FieldKind::Currency, 0},
                            {"OBS", FieldKind::String, 120}});
    static const char* const names[] = {"João da Conceição", "Márcia Gonçalves", "Antônio Brandão",
                                        "Lúcia Ribeiro", "José Estêvão"};
    const QDate first(2024, 1, 1);
    for (int i = 1; i <= n; ++i) {
        const QString remark = i % 2 ? QStringLiteral("Troca de tela, bateria e conector de carga; aparelho "
                                                      "entregue com capa e película nova, garantia de %1 dias, "
                                                      "protocolo %2")
                                           .arg(30 + i % 61)
                                           .arg(i * 7919 % 1000003)
                                     : QStringLiteral("Sem observação");
        src.appendRow({i, QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 5])).arg(i), first.addDays(i % 700),
                       (i * 1237 % 100000) / 100.0, remark});
    }
    src.first();
    return src;
}

void buildReport(TBandReport& rep, MemoryRecordSource& src)
{
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    rep.ShowProgress = false;
    rep.ReportTitle = QStringLiteral("Listagem de clientes");
    rep.Page().SetPaperSize(TBRPaperSize::Letter);
    TBRBand* header = rep.Bands().SetHasPageHeader(true);
    header->Size().SetHeight(18);
    auto* shop = new TBRLabel(header, QStringLiteral("Assistência Técnica São João — Relação de serviços"));
    shop->SetAutoSize(false);
    shop->SetBounds(0, 1, 190, 7);
    shop->SetFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    const double lefts[] = {0, 18, 78, 102, 128};
    const double widths[] = {16, 58, 22, 24, 62};
    const char* const titles[] = {"Código", "Nome", "Data", "Valor", "Observação"};
    const char* const fields[] = {"CODIGO", "NOME", "DATA", "VALOR", "OBS"};
    TBRBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    for (int c = 0; c < 5; ++c) {
        auto* t = new TBRLabel(header, QString::fromUtf8(titles[c]));
        t->SetAutoSize(false);
        t->SetBounds(lefts[c], 11, widths[c], 5);
        auto* d = new TBRDBText(detail);
        d->SetAutoSize(false);
        d->SetDataSet(&src);
        d->SetDataField(QLatin1String(fields[c]));
        d->SetBounds(lefts[c], 0.5, widths[c], 4.5);
        if (c == 3) {
            d->Mask = QStringLiteral("R$ ###,##0.00");
            d->SetAlignment(TAlignment::taRightJustify);
            t->SetAlignment(TAlignment::taRightJustify);
        }
        if (c == 4)
            d->AutoStretch = true;
    }
}

QString plainHtml(MemoryRecordSource& src)
{
    QString html;
    html.reserve(src.recordCount() * 300);
    html += QStringLiteral("<h3>Assistência Técnica São João — Relação de serviços</h3>"
                           "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\"><thead><tr><th>Código</th>"
                           "<th>Nome</th><th>Data</th><th align=\"right\">Valor</th><th>Observação</th>"
                           "</tr></thead>");
    for (src.first(); !src.eof(); src.next())
        html += QStringLiteral("<tr><td>%1</td><td style=\"white-space:nowrap\">%2</td><td>%3</td><td align=\"right\">R$ %4</td><td>%5</td></tr>")
                    .arg(src.fieldValue(0).toString(), src.fieldValue(1).toString(),
                         src.fieldValue(2).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                         QString::number(src.fieldValue(3).toDouble(), 'f', 2), src.fieldValue(4).toString());
    html += QStringLiteral("</table>");
    src.first();
    return html;
}

QString runTool(const QString& tool, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(600000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "qpdf ok, N of N rows found" or what is wrong; *whole when both hold.
QString checkPdf(const QString& file, int rows, bool* whole)
{
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    std::vector<bool> seen(rows + 1, false);
    int found = 0;
    // Every row's name ends in its number (a name that wraps in its column
    // puts the number on the next line).
    static const QRegularExpression name(
        QStringLiteral("(?:Conceição|Gonçalves|Brandão|Ribeiro|Estêvão)\\s+(\\d+)"));
    for (auto it = name.globalMatch(text); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (n >= 1 && n <= rows && !seen[n]) {
            seen[n] = true;
            ++found;
        }
    }
    *whole = code == 0 && found == rows;
    return QStringLiteral("qpdf %1, %2 of %3 rows found%4")
        .arg(code == 0 ? QStringLiteral("ok") : QStringLiteral("FAILED (%1)").arg(code))
        .arg(found)
        .arg(rows)
        .arg(*whole ? QString() : QStringLiteral(": FAILED"));
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Measures CPU time like QElapsedTimer measures wall time.
class CpuTimer
{
public:
    void start() { t0_ = cpuSeconds(); }
    double seconds() const { return cpuSeconds() - t0_; }

private:
    double t0_ = 0;
};

struct Outcome {
    double secs = 0;
    int pages = 0;
    QString file;
};

// Runs one mode; files go to dir.
Outcome runMode(const QString& mode, MemoryRecordSource& src, const QString& dir)
{
    Outcome out;
    CpuTimer t;
    if (mode == QLatin1String("plain")) {
        out.file = QDir(dir).filePath(QStringLiteral("plain.pdf"));
        t.start();
        {
            QTextDocument doc;
            doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
            doc.setHtml(plainHtml(src));
            QPdfWriter writer(out.file);
            writer.setPageSize(QPageSize(QPageSize::Letter));
            writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
            doc.print(&writer);
        }
        out.secs = t.seconds();
        out.pages = pdfPages(out.file);
        return out;
    }
    TBandReport rep;
    buildReport(rep, src);
    src.first();
    if (mode == QLatin1String("store") || mode == QLatin1String("saved")) {
        setPreviewInterfaceFactory(nullptr);
        t.start();
        rep.Preview();
        if (mode == QLatin1String("saved")) {
            out.file = QDir(dir).filePath(QStringLiteral("listagem.qrp"));
            rep.ReportPrinter()->Save(out.file);
        }
        out.secs = t.seconds();
        out.pages = rep.ReportPrinter()->PageCount();
    } else if (mode == QLatin1String("pdf")) {
        out.file = QDir(dir).filePath(QStringLiteral("filtro.pdf"));
        int pages = 0;
        rep.OnEndPage = [&pages](TCustomBandReport*) { ++pages; };
        t.start();
        {
            TBRPDFDocumentFilter filter(out.file);
            rep.ExportToFilter(&filter);
        }
        out.secs = t.seconds();
        out.pages = pages;
    } else if (mode == QLatin1String("printfile")) {
        out.file = QDir(dir).filePath(QStringLiteral("impressao.pdf"));
        rep.PrinterSettings.OutputFileName = out.file;
        int pages = 0;
        rep.OnEndPage = [&pages](TCustomBandReport*) { ++pages; };
        t.start();
        rep.Print();
        out.secs = t.seconds();
        out.pages = pages;
    } else if (mode == QLatin1String("preview")) {
        BRInstallStandardPreview();
        dlg::setScripted(true);
        int pages = 0;
        // The window shows every page as it comes; once the run is over it
        // is closed with its exit button.
        dlg::queueModal([&](QDialog* form) {
            QCoreApplication::processEvents();
            pages = rep.ReportPrinter() ? rep.ReportPrinter()->PageCount() : 0;
            if (auto* exit = form->findChild<QAbstractButton*>(QStringLiteral("ExitButton")))
                exit->click();
            else
                form->reject();
        });
        t.start();
        rep.Preview();
        out.secs = t.seconds();
        out.pages = pages;
        dlg::resetScript();
        dlg::setScripted(false);
        setPreviewInterfaceFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return out;
}

long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The child: one mode, then "<secs> <pages> <peak growth KiB>".
int child(const QString& mode, int rows, QString dir)
{
    MemoryRecordSource src = makeRows(rows);
    QTemporaryDir own(QDir(dir).filePath(QStringLiteral("child-XXXXXX")));
    dir = own.path();
    // Fonts and the first layouts are loaded before the baseline.
    {
        MemoryRecordSource few = makeRows(20);
        if (mode != QLatin1String("plain"))
            runMode(mode, few, dir);
    }
    const long before = statusKiB("VmRSS:");
    // Reset the high-water mark to the current size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const Outcome o = runMode(mode, src, dir);
    const long peak = statusKiB("VmHWM:");
    std::printf("%.4f %d %ld\n", o.secs, o.pages, peak - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setScreenPixelsPerInch(96);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child"))
        return child(args.value(1), args.value(2).toInt(), args.value(3));

    const int rows = args.size() > 0 ? args[0].toInt() : 10000;
    const int rounds = args.size() > 1 ? qMax(1, args[1].toInt()) : 3;
    QTemporaryDir scratch;
    const QString dir = args.size() > 2 ? args[2] : scratch.path();
    // The plain path does not hold 100,000 rows (its PDF ends at one page
    // after most of a gigabyte): it runs only up to 20,000.
    const bool plain = rows <= 20000;

    MemoryRecordSource src = makeRows(rows);
    // Every round's outcome of each mode, and the last file of each.
    std::map<QString, std::vector<Outcome>> runs;
    for (int round = 1; round <= rounds; ++round) {
        for (const char* m : kModes) {
            const QString mode = QLatin1String(m);
            if (mode == QLatin1String("plain") && !plain)
                continue;
            const Outcome o = runMode(mode, src, dir);
            std::printf("round %d %-10s %6d pages %8.3f s CPU\n", round, m, o.pages, o.secs);
            std::fflush(stdout);
            runs[mode].push_back(o);
        }
    }

    // The work checked: every PDF whole with every row, every mode of the
    // engine the same pages.
    bool sound = true;
    std::map<QString, QString> checks;
    for (const char* m : {"pdf", "printfile", "plain"}) {
        const QString mode = QLatin1String(m);
        if (!runs.count(mode))
            continue;
        bool whole = false;
        checks[mode] = checkPdf(runs[mode].back().file, rows, &whole);
        sound = sound && whole;
    }
    const int enginePages = runs[QStringLiteral("store")].front().pages;
    for (const auto& [mode, list] : runs)
        for (const Outcome& o : list)
            if (mode != QLatin1String("plain") && o.pages != enginePages) {
                std::printf("FAILED: %s made %d pages, the page store %d\n", qPrintable(mode), o.pages, enginePages);
                sound = false;
            }

    // Peak memory, each mode in a process of its own.
    std::map<QString, long> memory;
    for (const char* m : kModes) {
        const QString mode = QLatin1String(m);
        if (mode == QLatin1String("plain") && !plain)
            continue;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, QString::number(rows), dir});
        p.waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        memory[mode] = f.size() == 3 ? f[2].toLong() : -1;
    }

    std::printf("\n%d rows, %d rounds, CPU time\n", rows, rounds);
    std::printf("%-10s %7s %13s %12s %22s %10s\n", "mode", "pages", "median CPU s", "pages/CPU s",
                "ratio median (min-max)", "peak MiB");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    for (const char* m : kModes) {
        const QString mode = QLatin1String(m);
        if (!runs.count(mode))
            continue;
        const std::vector<Outcome>& list = runs[mode];
        std::vector<double> secs, ratios;
        for (size_t r = 0; r < list.size(); ++r) {
            secs.push_back(list[r].secs);
            if (plain) {
                const Outcome& base = runs[QStringLiteral("plain")][r];
                ratios.push_back((list[r].pages / list[r].secs) / (base.pages / base.secs));
            }
        }
        const double s = median(secs);
        QString ratio = QStringLiteral("-");
        if (!ratios.empty())
            ratio = QStringLiteral("%1x (%2-%3)")
                        .arg(median(ratios), 0, 'f', 1)
                        .arg(*std::min_element(ratios.begin(), ratios.end()), 0, 'f', 1)
                        .arg(*std::max_element(ratios.begin(), ratios.end()), 0, 'f', 1);
        std::printf("%-10s %7d %13.3f %12.1f %22s %10.1f\n", m, list.back().pages, s, list.back().pages / s,
                    qPrintable(ratio), memory[mode] / 1024.0);
    }
    if (memory[QStringLiteral("store")] > 0)
        std::printf("export memory / page store memory: %.2f\n",
                    double(memory[QStringLiteral("pdf")]) / memory[QStringLiteral("store")]);
    for (const char* m : {"pdf", "printfile", "plain"})
        if (checks.count(QLatin1String(m)))
            std::printf("%-10s %s\n", m, qPrintable(checks[QLatin1String(m)]));
    if (!sound) {
        std::printf("FAILED: a mode lost rows or pages; its figures do not count\n");
        return 1;
    }
    return 0;
}
