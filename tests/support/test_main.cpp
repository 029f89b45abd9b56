#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Core test programs run headless with a fixed C locale for the process;
// locale-dependent code is tested through explicit TFormatSettings values.
// A QGuiApplication, not a QApplication: core must not need widgets, and
// these programs do not link them.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
