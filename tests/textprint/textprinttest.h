#pragma once
// Shared fixture of the text-print tests: message boxes scripted, errors
// collected, and the process-wide job state (open job, aborted mark, queue
// choice, device folder) put back before and after every test, so that the
// tests pass in any order.

#include "dialogs.h"
#include "rawprint.h"
#include "textprint.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <QStringList>
#include <gtest/gtest.h>

class TextPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg::setScripted(true);
        dlg::resetScript();
        resetJobState();
        tp.OnErro = [this](TTextPrint*, const QString& m) { errors << m; };
        tp.TestarPorta = true;
        tp.PortaComunicacao = dir.file(QStringLiteral("porta.prn"));
    }
    void TearDown() override
    {
        resetJobState();
        dlg::resetScript();
        dlg::setScripted(false);
    }

public:
    // Closes any open job and clears the aborted mark that Abortar leaves
    // (a fresh job that is closed without printing does both), and drops
    // the routing choices of earlier tests.
    static void resetJobState()
    {
        TTextPrint closer;
        closer.OnErro = [](TTextPrint*, const QString&) {};
        closer.OnBeforePrint = [](TTextPrint*, bool& continuar) { continuar = false; };
        if (TTextPrint::JobAberto())
            closer.Abortar();
        closer.Abrir();
        closer.Fechar();
        rawprint::chooseQueue(QString());
        rawprint::setSettingsFile(QString());
        rawprint::setDeviceFolder(QString());
    }

protected:

    QStringList records() const { return TTextPrint::Registros().records(); }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& m : dlg::shownMessages())
            out << m.text;
        return out;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::ScratchDir dir;
    TTextPrint tp;
    QStringList errors;
};

// Bytes from a list of decimal values.
inline QByteArray B(std::initializer_list<int> codes)
{
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}
