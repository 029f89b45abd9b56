#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMainForm;

// Pictures for the screenshot run: the Scribble tab with formatted text, the
// print dialog, and the first page of a printed notes list (rendered from
// its PDF with pdftoppm when that is installed).
void SavePrintingScreenshots(TMainForm &form, const QString &folder,
                             const std::function<void(QWidget *, const QString &)> &save,
                             const std::function<void(QWidget *, const QString &)> &showAndSave);
