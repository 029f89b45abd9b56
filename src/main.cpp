#include "core/app/instancesocket.h"
#include "core/app/paths.h"
#include "core/app/productinfo.h"
#include "core/datetime/datetime.h"
#include "core/exchange/commandline.h"
#include "sync/syncentry.h"
#include "window/windowentry.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {
// export, import and agenda run without a display and without the window's
// libraries: this executable links core only.
int runCommandLine(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProductInfo::Name());
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QTextStream out(stdout), err(stderr);
    const CommandLine::Environment env{DataFolder(), ResourceFolder(), &SystemClock::instance(), [] {
                                           InstanceSocket::Send(InstanceSocket::DefaultName(),
                                                                InstanceSocket::ReloadRequest);
                                       }};
    return CommandLine::Run(QCoreApplication::arguments().mid(1), env, out, err);
}

// The modules lie in lib/<triplet>/selvane beside the executable's bin folder,
// in a build tree as in an installed one, wherever its prefix now lies.
std::string modulePath(const char *module)
{
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self);
    std::string prefix(self, size_t(size > 0 && size < ssize_t(sizeof self) ? size : 0));
    for (int up = 0; up < 2; ++up)   // <prefix>/bin/selvane -> <prefix>
        prefix.erase(std::min(prefix.size(), prefix.rfind('/')));
    return prefix + "/" + module;
}

// The window and everything it links come in only now. The module is opened
// RTLD_LOCAL and exports nothing but its entry point, so its copy of core
// stays apart from this executable's.
int runWindow(int argc, char **argv)
{
    const std::string path = modulePath(SELVANE_WINDOW_MODULE);
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<SelvaneWindowMain>(::dlsym(module, SelvaneWindowMainName))
                              : nullptr;
    if (!entry) {
        // dlerror() names the module's path and what went wrong.
        const char *why = ::dlerror();
        std::fprintf(stderr, "selvane: cannot load the window: %s\n", why ? why : path.c_str());
        return 1;
    }
    // Never closed: Qt's registries point into the module until the process ends.
    return entry(argc, argv);
}
// `selvane sync`: the network and the secret store come in with the sync
// module, for this command only.
int runSync(int argc, char **argv)
{
    const std::string path = modulePath(SELVANE_SYNC_MODULE);
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<SelvaneSyncMain>(::dlsym(module, SelvaneSyncMainName)) : nullptr;
    if (!entry) {
        const char *why = ::dlerror();
        std::fprintf(stderr, "selvane: cannot load the sync module: %s\n", why ? why : path.c_str());
        return 1;
    }
    return entry(argc, argv);
}
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("sync"))
        return runSync(argc, argv);
    if (CommandLine::Wanted(arguments))
        return runCommandLine(argc, argv);
    return runWindow(argc, argv);
}
