#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <ctime>

// The provider converts to the machine's local time; its tests fix that
// zone so expected times do not depend on where they run.
int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale::c());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
