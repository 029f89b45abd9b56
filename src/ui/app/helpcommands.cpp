/*
 * Carries out the Help menu's commands. Help and Homepage set a URL on one shared browse helper
 * and run it, Support sends a mail with a fixed subject through the same helper, and About shows a
 * modal dialog. Both helpers are made once in the constructor and reused: the helper is owned by
 * this object and the dialog by the window.
 */
#include "ui/app/helpcommands.h"

#include "core/app/productinfo.h"
#include "ui/app/mainactions.h"
#include "ui/controls/qmbrowseweb.h"
#include "ui/dialogs/aboutform.h"

#include <QAction>

THelpCommands::THelpCommands(QWidget &window, const TMainActions &actions)
    : QObject(&window), m_browseWeb(new TQmBrowseWeb(this)), m_aboutForm(new TAboutForm(&window))
{
    connect(actions.Help, &QAction::triggered, this, &THelpCommands::HelpExecute);
    connect(actions.Homepage, &QAction::triggered, this, &THelpCommands::HomepageExecute);
    connect(actions.Support, &QAction::triggered, this, &THelpCommands::SupportExecute);
    connect(actions.About, &QAction::triggered, this, &THelpCommands::AboutExecute);
    // The About dialog's buttons call the same handlers as the menu, so each request behaves the
    // same from either place.
    connect(m_aboutForm, &TAboutForm::helpRequested, this, &THelpCommands::HelpExecute);
    connect(m_aboutForm, &TAboutForm::supportRequested, this, &THelpCommands::SupportExecute);
    connect(m_aboutForm, &TAboutForm::homepageRequested, this, &THelpCommands::HomepageExecute);
}

void THelpCommands::HelpExecute()
{
    m_browseWeb->Url = ProductInfo::HelpUrl().toString();
    m_browseWeb->Execute();
}

void THelpCommands::HomepageExecute()
{
    m_browseWeb->Url = ProductInfo::HomepageUrl().toString();
    m_browseWeb->Execute();
}

void THelpCommands::SupportExecute()
{
    m_browseWeb->EMail = ProductInfo::SupportAddress();
    m_browseWeb->EmailSubject = ProductInfo::SupportSubject();
    m_browseWeb->SendEMail();
}

void THelpCommands::AboutExecute()
{
    m_aboutForm->exec();
}
