#include "fuzz_support.h"

#include <QGuiApplication>
#include <QLocale>
#include <memory>

void EnsureFuzzApplication()
{
    static std::unique_ptr<QGuiApplication> app;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    static int argc = 1;
    static char name[] = "selvane-fuzz";
    static char *argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
}
