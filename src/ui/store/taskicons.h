#pragma once

#include <QIcon>

// Pictures of the task toolbar, drawn in code like the window's others.
namespace TTaskIcons {
QIcon EditTask();
QIcon Done();
QIcon MoveTop();
QIcon MoveUp();
QIcon MoveDown();
QIcon MoveBottom();
QIcon DeleteTask();
QIcon DeleteAll();
} // namespace TTaskIcons
