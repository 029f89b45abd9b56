#pragma once

#include <QIcon>

// Toolbar and menu pictures drawn in code, so they stay sharp at any scale
// and need no files.
namespace TIcons {
QIcon PreviousYear();
QIcon PreviousSign();
QIcon Today();
QIcon NextSign();
QIcon NextYear();
QIcon NewNote();
QIcon EditNote();
QIcon DeleteNote();
QIcon Find();
QIcon GoToDate();
// Fallback when the resource folder's icon files are missing.
QIcon Application();
} // namespace TIcons
