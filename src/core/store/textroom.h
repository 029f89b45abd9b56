#pragma once

#include <QString>
#include <functional>

// How much of a stored text column a typed text takes, in the measure the
// store cuts by (StoredRow): UTF-8 bytes, so a letter outside ASCII takes 2
// to 4. Editors limit input in this measure, so a save never cuts what the
// user typed.
namespace TextRoom {

using Fits = std::function<bool(const QString &)>;

// Stored without a cut: a subject (notes, alarms, tasks), a note or alarm
// text, a layer name.
bool SubjectFits(const QString &text);
bool NoteTextFits(const QString &text);
bool LayerNameFits(const QString &text);

// UTF-8 bytes of the text as stored (a lone surrogate counts as U+FFFD).
int StoredBytes(const QString &text);

// An edit turned `before` into `after`. When `after` does not fit, the part
// the edit put in (what lies between the longest common start and end) is
// shortened from its end, whole characters at a time, until it does; what was
// there before is never touched, and a deletion is always kept. `cursor`
// (optional) gets the position just after the part kept.
QString FitEdit(const QString &before, const QString &after, const Fits &fits, int *cursor = nullptr);

} // namespace TextRoom
