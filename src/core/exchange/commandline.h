#pragma once

#include <QStringList>
#include <functional>

class Clock;
class QTextStream;

// The command line for scripts and backups: export, import and agenda over
// the user's data file, without a display. It works while the window runs
// (SQLite's locking with a busy timeout keeps the two apart); after an
// import `notifyReload` tells a running window to read the data again.
namespace CommandLine {

// True when the arguments (without the program name) are the window's:
// none, or only the options Qt itself takes for a window (-platform NAME,
// -session ID, -style=NAME, ... with one dash or two).
bool ForTheWindow(const QStringList &arguments);

// True when the arguments (without the program name) ask for the command
// line rather than the window: anything that is not the window's, so a
// mistyped command or option is reported by `Run` instead of starting the
// window.
bool Wanted(const QStringList &arguments);

struct Environment
{
    QString dataFolder;      // holds data.zdb
    QString resourceFolder;  // holds the template Res/default.zdb
    const Clock *clock = nullptr;
    std::function<void()> notifyReload;
};

// Runs one command; 0 on success, 1 with a message on `err` otherwise.
int Run(const QStringList &arguments, const Environment &env, QTextStream &out, QTextStream &err);

QString HelpText();

} // namespace CommandLine
