#pragma once

#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

// Toolbar and menu pictures drawn in code, so they stay sharp at any scale
// and need no files.
namespace TIcons {
// The shared palette of the drawn pictures.
inline const QColor Ink(52, 74, 120);
inline const QColor InkLight(120, 146, 196);
inline const QColor Paper(255, 253, 240);
inline const QColor Accent(200, 64, 56);
inline const QColor Green(46, 140, 70);

// An icon drawn at 16, 24 and 32 pixels on a 32-unit canvas.
QIcon Drawn(const std::function<void(QPainter &)> &draw);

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
