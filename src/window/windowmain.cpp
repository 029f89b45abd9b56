#include "window/windowentry.h"

#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "ui/app/firstpaintreport.h"
#include "ui/app/mainform.h"
#include "ui/app/screenshotter.h"
#include "ui/app/singleinstance.h"
#include "ui/app/splashform.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// SIGTERM and SIGHUP (the desktop session ending, a shutdown) reach the
// event loop through this pipe, so the program saves like Exit instead of
// dying with unsaved settings.
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

void installTerminationHandler(TMainForm &form)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
        form.SessionEnding();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

int run(QApplication &app)
{
    TSingleInstance instance;
    if (!instance.Start())
        return 0;   // the running instance has been brought up

    TSplashForm splash(QDir(ResourceFolder()).filePath(QStringLiteral("Res/splash.png")));
    splash.ShowNow();
    const QString screenshots = qEnvironmentVariable("SELVANE_SCREENSHOT_DIR");

    TMainForm form;
    if (!form.StartedUp())
        return 1;

    QObject::connect(&instance, &TSingleInstance::showRequested, &form, &TMainForm::ShowCalendar);
    QObject::connect(&instance, &TSingleInstance::reloadRequested, &form, &TMainForm::ReloadData);
    QObject::connect(&form, &TMainForm::exitConfirmed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager &) { form.SessionEnding(); });
    installTerminationHandler(form);
    TFirstPaintReport::InstallIfWanted(form);

    // The splash goes when the main window shows for the first time, or by
    // its own timer when the program starts in the tray.
    QObject::connect(&form, &TMainForm::firstShown, &splash, &QWidget::hide);
    if (!screenshots.isEmpty()) {
        TScreenshotter *shooter = new TScreenshotter(form, screenshots, &form);
        shooter->Save(&splash, QStringLiteral("splash"));
        shooter->Start();
    }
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
