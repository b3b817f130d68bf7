#pragma once
// Shared fixture of the text-print tests: message boxes scripted, errors
// collected, and the process-wide job left closed after every test.

#include "dialogs.h"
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
        tp.OnErro = [this](TTextPrint*, const QString& m) { errors << m; };
        tp.TestarPorta = true;
        tp.PortaComunicacao = dir.file(QStringLiteral("porta.prn"));
    }
    void TearDown() override
    {
        if (TTextPrint::JobAberto()) {
            TTextPrint closer;
            closer.OnErro = [](TTextPrint*, const QString&) {};
            closer.Abortar();
        }
        dlg::resetScript();
        dlg::setScripted(false);
    }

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
