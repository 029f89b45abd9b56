#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMainForm;

// Alarm windows the screenshot run's own start-up rang are put away, so they
// do not cover the pictures of the main window.
void HideAlarmWindows(TMainForm &form);
// Pictures for the screenshot run: an alarm window as it rings, and one
// that was snoozed.
void SaveAlarmScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &showAndSave);
