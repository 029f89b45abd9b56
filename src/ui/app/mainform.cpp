#include "ui/app/mainform.h"

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Selvane"));
    setMinimumSize(800, 680);
    resize(1015, 850);
}
