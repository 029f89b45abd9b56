#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Window test programs run offscreen with a fixed C locale for the process;
// locale-dependent code is tested through explicit TFormatSettings values.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
