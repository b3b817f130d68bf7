#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include "selecaoentrada.h"

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The machine's own print queues must not change what a test sees: unless
    // a test starts its own spooler, CUPS answers from a socket nobody serves.
    if (qEnvironmentVariableIsEmpty("OS_TESTS_SYSTEM_CUPS"))
        qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + QStringLiteral("/ordemservico-tests-no-cupsd.sock")));
    QApplication app(argc, argv);
    // as in the program: a field the focus is moved into shows its text selected
    entrada::instalaSelecaoAoEntrar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
