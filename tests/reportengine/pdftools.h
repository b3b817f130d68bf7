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
