#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMainForm;

// Pictures for the screenshot run: the export dialog (exchange file and CSV),
// the import dialog previewing files exported from the open calendar, and the
// progress display in the status bar.
void SaveExchangeScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &save,
                             const std::function<void(QWidget *, const QString &)> &showAndSave);
