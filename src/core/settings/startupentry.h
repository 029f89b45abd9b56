#pragma once

#include <QString>

// The entry that starts the program when the user logs on: the desktop's
// autostart file $XDG_CONFIG_HOME/autostart/Selvane.desktop.

// Where the entry lives for the current user.
QString StartupEntryPath();

// The file's text for a program in the folder of `executablePath`. The entry
// names the program's fixed file name "selvane" in that folder, not the name
// it was started under, so a renamed copy or a symlinked start still records
// the real program.
QString StartupEntryText(const QString &executablePath);

// Writes the entry when `launchOnStartup` is true (creating the autostart
// folder when needed) and removes it when false; nothing is created when it
// is false. Returns true on success; callers ignore a failure and leave the
// entry as it is.
bool UpdateStartupEntry(bool launchOnStartup, const QString &executablePath);
