#include "window/windowentry.h"

#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "ui/app/firstpaintreport.h"
#include "ui/app/mainform.h"
#include "ui/app/singleinstance.h"
#include "ui/app/splashform.h"
#include "ui/app/terminationsignal.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSessionManager>

#include <exception>

namespace {
int run(QApplication &app)
{
    TSingleInstance instance;
    if (!instance.Start())
        return 0;   // the running instance has been brought up

    // Caught from here on: a session that ends while the window is still
    // being built ends it like Exit once it stands, instead of killing it.
    TTerminationSignal termination;
    termination.Install();

    TSplashForm splash(QDir(ResourceFolder()).filePath(QStringLiteral("Res/splash.png")));
    splash.ShowNow();

    TMainForm form;
    if (!form.StartedUp())
        return 1;

    QObject::connect(&instance, &TSingleInstance::showRequested, &form, &TMainForm::ShowCalendar);
    QObject::connect(&instance, &TSingleInstance::reloadRequested, &form, &TMainForm::ReloadData);
    QObject::connect(&form, &TMainForm::exitConfirmed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager &) { form.SessionEnding(); });
    QObject::connect(&termination, &TTerminationSignal::received, &form, &TMainForm::SessionEnding);
    if (termination.Received())
        QMetaObject::invokeMethod(&form, &TMainForm::SessionEnding, Qt::QueuedConnection);
    TFirstPaintReport::InstallIfWanted(form);

    // The splash goes when the main window shows for the first time, or by
    // its own timer when the program starts in the tray.
    QObject::connect(&form, &TMainForm::firstShown, &splash, &QWidget::hide);
    if (form.ShowOnStart())
        form.show();
    else if (!form.TrayAvailable())
        form.showMinimized();   // no tray to start in: keep a way back to the window
    return app.exec();
}
} // namespace

extern "C" __attribute__((visibility("default"))) int selvane_window_main(int argc, char **argv)
{
    // QApplication keeps a reference to argc: it lives as long as this call.
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductInfo::Name());
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationDisplayName(ProductInfo::Name());
    QApplication::setDesktopFileName(QStringLiteral("com.quillmark.Selvane"));
    // The window lives on in the tray when it is closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        return run(app);
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, ProductInfo::Name(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
