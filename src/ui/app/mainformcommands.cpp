// The main window's commands. Those whose windows are built elsewhere (note
// editor, tasks, layers, settings, import, export, printing, scribble pad)
// are wired to the slots at the top of this file and are filled in where
// those windows are built; until then they do nothing visible.

#include "ui/app/mainform.h"

#include "core/app/busystate.h"
#include "core/app/productinfo.h"
#include "ui/app/mainformcore.h"
#include "ui/app/prompt.h"
#include "ui/controls/qmbrowseweb.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"

#include <QDesktopServices>

// The note editor, the task commands, the layers and settings dialogs are in
// mainformediting.cpp.

// ------------------------------------------------------------------ other windows

void TMainForm::PrintNotesTasksExecute() {}

// Import and export run as background jobs under the busy protocol: they
// start when nothing runs, wait for a silent external-calendar refresh, and
// are refused (with the warning) during another job.
void TMainForm::ImportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            SetPendingAction(TBusyState::PendingImport);
        return;
    }
}

void TMainForm::ExportExecute()
{
    if (!m_busy->IsFree()) {
        if (m_busy->Activity() == TBusyState::ActivityOutlookRefresh)
            SetPendingAction(TBusyState::PendingExport);
        return;
    }
}

// The scribble pad's text is read at start and written when the window
// really closes.
void TMainForm::LoadScribble() {}
void TMainForm::SaveScribble() {}

// ------------------------------------------------------------------ done here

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
