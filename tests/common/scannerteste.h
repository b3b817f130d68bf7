#pragma once
// Scanner set-up of the tests: the scanner helper built with the program is
// used, and the scanner library in it is pointed at a folder of this
// process whose dll.conf names only the library's "test" driver, whose
// devices test:0 and test:1 give fixed frames in milliseconds.  The folder
// is fixed for the whole process; its files are written again before every
// test, and are read each time a helper starts the library.

#include <QByteArray>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace scannerteste {

// The helper os_scanhelper, built at the top of the build folder (the test
// programs lie in folders below it).
inline QString auxiliar()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 4; ++i) {
        if (d.exists(QStringLiteral("os_scanhelper")))
            return d.filePath(QStringLiteral("os_scanhelper"));
        if (!d.cdUp())
            break;
    }
    return {};
}

inline QString pasta()
{
    static QTemporaryDir dir;
    static const bool definida = [] {
        qputenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit());
        qputenv("OS_SCANHELPER", auxiliar().toLocal8Bit());
        return true;
    }();
    Q_UNUSED(definida);
    return dir.path();
}

inline void grava(const QString& nome, const QByteArray& conteudo)
{
    QFile f(QDir(pasta()).filePath(nome));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(conteudo);
}

// The test driver with the given lines added to its installed settings (for
// example "read-status-code SANE_STATUS_JAMMED"); later lines win.
inline void comScannerDeTeste(const QByteArray& ajustes = {})
{
    QFile instalado(QStringLiteral("/etc/sane.d/test.conf"));
    QByteArray conf = instalado.open(QIODevice::ReadOnly) ? instalado.readAll() : QByteArray();
    grava(QStringLiteral("dll.conf"), "test\n");
    grava(QStringLiteral("test.conf"), conf + "\nnumber_of_devices 2\n" + ajustes + "\n");
}

// No scanner driver at all: no device is found.
inline void semScanner()
{
    grava(QStringLiteral("dll.conf"), "");
    grava(QStringLiteral("test.conf"), "");
}

// The user of the scanner dialog `d`: presses Digitalizar, then Cancelar
// as soon as the progress bar moves (`cancelou` tells it happened).
inline void digitalizaECancelaAoAndar(QDialog* d, bool& cancelou)
{
    auto* progresso = d->findChild<QProgressBar*>(QStringLiteral("pbProgresso"));
    auto* cancelar = d->findChild<QPushButton*>(QStringLiteral("BtnCancelar"));
    if (!progresso || !cancelar) {
        ADD_FAILURE() << "the scanner dialog has no progress bar or Cancelar";
        return;
    }
    QObject::connect(progresso, &QProgressBar::valueChanged, cancelar, [&cancelou, cancelar](int valor) {
        if (valor > 0 && !cancelou) {
            cancelou = true;
            QTest::mouseClick(cancelar, Qt::LeftButton);
        }
    });
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnDigitalizar")), Qt::LeftButton);
}

} // namespace scannerteste
