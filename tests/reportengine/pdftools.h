#pragma once
// Reading PDFs back with poppler's command-line tools.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages, or -1 when the file is not a readable PDF.
inline int pdfPageCount(const QString& file)
{
    QString info = runTool(QStringLiteral("pdfinfo"), {file});
    auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Text of one page (1-based), with the layout kept line by line.
inline QString pdfPageText(const QString& file, int page)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), file, QStringLiteral("-")});
}

// Result of `qpdf --check`: its exit code (0 when the file is sound, 2 for
// errors, 3 for warnings) and what it printed.
struct QpdfCheck {
    int exitCode = -1;
    QString output;
};

inline QpdfCheck qpdfCheck(const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Page size in points as pdfinfo gives it ("595 x 842"), empty when unreadable.
inline QString pdfPageSize(const QString& file)
{
    QString info = runTool(QStringLiteral("pdfinfo"), {file});
    auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? m.captured(1) + QStringLiteral(" x ") + m.captured(2) : QString();
}
