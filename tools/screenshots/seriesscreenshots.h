#pragma once

#include <QString>
#include <functional>

class TMainForm;
class QWidget;

// A weekly note in the shown month with one occurrence moved to the next
// day, one deleted and its time changed from a later week on (the month
// page and the Notes menu with its Undo), and the question asked before an
// occurrence opens.
void SaveSeriesScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &save,
                           const std::function<void(QWidget *, const QString &)> &showAndSave);
