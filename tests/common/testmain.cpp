#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "selecaoentrada.h"

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // as in the program: a field the focus is moved into shows its text selected
    entrada::instalaSelecaoAoEntrar();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
