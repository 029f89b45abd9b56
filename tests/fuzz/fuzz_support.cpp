#include "fuzz_support.h"

#include <QGuiApplication>
#include <QLocale>

void EnsureFuzzApplication()
{
    // Made once and never destroyed: a static application object would be
    // torn down after Qt's own globals at exit.
    static QGuiApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    static int argc = 1;
    static char name[] = "selvane-fuzz";
    static char *argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
}
