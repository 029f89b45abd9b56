#pragma once

#include <QDialog>

// The About dialog: the product's name and version, the support and home
// page lines with their buttons, and Close. F11 asks for the help page.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

signals:
    void helpRequested();
    void supportRequested();
    void homepageRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
