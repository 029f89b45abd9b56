#pragma once

#include <QString>

// Folders the program reads from and writes to. Paths are returned without a
// trailing slash; join names with QDir(folder).filePath(name).

// The folder of the read-only resources (XML/, Res/, Planets.zdb,
// DefaultAlarm.wav): the executable's own folder when it holds XML/ (a build
// tree), else ../share/selvane beside it when that holds XML/ (an installed
// tree, wherever its prefix now lies), otherwise the configured
// <prefix>/share/selvane.
QString ResourceFolder();

// Tests and tools point the resource folder elsewhere; an empty text restores
// the normal rule.
void SetResourceFolderOverride(const QString &folder);

// The user's data folder, $XDG_DATA_HOME/Quillmark/Selvane, created when
// missing. When it cannot be created the path is still returned; opening the
// data file there then reports the error.
QString DataFolder();
