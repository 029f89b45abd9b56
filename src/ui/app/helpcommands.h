#pragma once

#include <QObject>

class QWidget;
class TAboutForm;
class TMainActions;
class TQmBrowseWeb;

// The Help menu's commands: the help page, the product's home page and a
// mail to its support open in the desktop's browser and mail program;
// About shows the About dialog, whose buttons run the same commands.
class THelpCommands : public QObject
{
    Q_OBJECT
public:
    // Wires the Help, Homepage, Support and About commands of `actions`.
    THelpCommands(QWidget &window, const TMainActions &actions);

    TAboutForm *aboutForm() const { return m_aboutForm; }

    void HelpExecute();
    void HomepageExecute();
    void SupportExecute();
    void AboutExecute();

private:
    TQmBrowseWeb *m_browseWeb;
    TAboutForm *m_aboutForm;
};
