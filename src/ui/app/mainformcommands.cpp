// The commands the main window's shell carries out itself: the help and web
// commands, and the parts of import and export that belong to the busy
// protocol.

#include "ui/app/mainform.h"

#include "core/app/busystate.h"
#include "core/app/opencalendar.h"
#include "core/app/productinfo.h"
#include "core/store/tasklist.h"
#include "ui/app/editingwindows.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/store/taskstab.h"
#include "ui/controls/qmbrowseweb.h"
#include "ui/dialogs/aboutform.h"

// Import and export run as background jobs under the busy protocol: they
// start when nothing runs, wait for a silent external-calendar refresh, and
// are refused (with the warning) during another job.
void TMainForm::ImportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            m_busy->SetPendingAction(TBusyState::PendingImport);
        return;
    }
    if (m_exchange)
        m_exchange->ImportExecute();
}

void TMainForm::ExportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            m_busy->SetPendingAction(TBusyState::PendingExport);
        return;
    }
    if (m_exchange)
        m_exchange->ExportExecute();
}

void TMainForm::ReloadData()
{
    m_calendar->ReloadLayers();
    if (TaskList *tasks = m_calendar->tasks())
        tasks->RefreshTaskList();
    if (m_editing && m_editing->tasksTab())
        m_editing->tasksTab()->Activate();
}

void TMainForm::HelpExecute()
{
    m_browseWeb->Url = ProductInfo::HelpUrl().toString();
    m_browseWeb->Execute();
}

void TMainForm::HomepageExecute()
{
    m_browseWeb->Url = ProductInfo::HomepageUrl().toString();
    m_browseWeb->Execute();
}

void TMainForm::SupportExecute()
{
    m_browseWeb->EMail = ProductInfo::SupportAddress();
    m_browseWeb->EmailSubject = ProductInfo::SupportSubject();
    m_browseWeb->SendEMail();
}

void TMainForm::AboutExecute()
{
    m_aboutForm->exec();
}
