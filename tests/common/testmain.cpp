#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include "selecaoentrada.h"

#if defined(__SANITIZE_ADDRESS__)
#define OS_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OS_TESTS_SANITIZED 1
#endif
#endif
#ifdef OS_TESTS_SANITIZED
#include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The machine's own print queues must not change what a test sees: unless
    // a test starts its own spooler, CUPS answers from a socket nobody serves.
    if (qEnvironmentVariableIsEmpty("OS_TESTS_SYSTEM_CUPS"))
        qputenv("CUPS_SERVER", QFile::encodeName(QDir::tempPath() + QStringLiteral("/ordemservico-tests-no-cupsd.sock")));
#ifdef OS_TESTS_SANITIZED
    // The leak check at exit names the library a leak comes from only while
    // that library is loaded.  SANE unloads its backends when it closes, so
    // the test backend is held here: its leaks (the buffer of a reader that
    // a cancelled scan abandons) then match tests/sanitizers/lsan.supp.
    dlopen("/usr/lib/" OS_MULTIARCH "/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
#endif
    QApplication app(argc, argv);
    // as in the program: a field the focus is moved into shows its text selected
    entrada::instalaSelecaoAoEntrar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
