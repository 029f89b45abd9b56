#include <QApplication>

#include "ui/app/mainform.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Selvane"));
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
