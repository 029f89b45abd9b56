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

// True when the arguments (without the program name) ask for the command
// line rather than the window.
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
