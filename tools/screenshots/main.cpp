// Starts the main window as the program does and walks it through its pages,
// menus and dialogs, saving a PNG of each into the folder given as the first
// argument; then ends. scripts/screenshot.sh runs it under a virtual X server,
// so a person can look at what the program shows without driving it by hand.
// It lives outside the program: the product carries none of this walk.

#include "screenshotter.h"

#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "ui/app/mainform.h"
#include "ui/app/splashform.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QApplication::setApplicationName(ProductInfo::Name());
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationDisplayName(ProductInfo::Name());
    QApplication::setDesktopFileName(QStringLiteral("com.quillmark.Selvane"));
    QApplication::setQuitOnLastWindowClosed(false);

    TSplashForm splash(QDir(ResourceFolder()).filePath(QStringLiteral("Res/splash.png")));
    splash.ShowNow();

    TMainForm form;
    if (!form.StartedUp())
        return 1;
    QObject::connect(&form, &TMainForm::exitConfirmed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&form, &TMainForm::firstShown, &splash, &QWidget::hide);

    TScreenshotter shooter(form, folder);
    shooter.Save(&splash, QStringLiteral("splash"));
    shooter.Start();
    if (form.ShowOnStart())
        form.show();
    return app.exec();
}
