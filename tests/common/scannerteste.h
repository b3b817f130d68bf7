#pragma once
// Scanner set-up of the tests: the scanner library is pointed at a folder of
// this process whose dll.conf names only the library's "test" driver, whose
// devices test:0 and test:1 give fixed frames in milliseconds.  The folder
// is fixed for the whole process (the library keeps the first one it sees);
// its files are written again before every test, and are read each time the
// library starts.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace scannerteste {

inline QString pasta()
{
    static QTemporaryDir dir;
    static const bool definida = [] {
        qputenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit());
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

} // namespace scannerteste
