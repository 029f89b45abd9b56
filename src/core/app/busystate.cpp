/*
 * Keeps the running background job and the waiting action as two integers. IsFree refuses new work
 * while a job runs, showing a warning through the optional handler. SetActivity emits only on a
 * real change, and SetPendingAction lets only a higher action replace a waiting one.
 */
#include "core/app/busystate.h"

const QString TBusyState::ExportWarning =
    QStringLiteral("Cannot perform this operation.\nSelvane is still exporting data.");
const QString TBusyState::ImportWarning =
    QStringLiteral("Cannot perform this operation.\nSelvane is still importing data.");

QString TBusyState::PendingText(int action)
{
    switch (action) {
    case PendingRemoveLayer:
        return QStringLiteral("Removing Layer...");
    case PendingExport:
        return QStringLiteral("Exporting...");
    case PendingImport:
        return QStringLiteral("Importing...");
    case PendingExit:
        return QStringLiteral("Exiting...");
    default:
        return QString();
    }
}

TBusyState::TBusyState(std::function<void(const QString &)> warn, QObject *parent)
    : QObject(parent), m_warn(std::move(warn))
{
}

bool TBusyState::IsFree()
{
    switch (m_activity) {
    case ActivityIdle:
        return true;
    case ActivityExport:
        if (m_warn)
            m_warn(ExportWarning);
        return false;
    case ActivityImport:
    case ActivityOutlookImport:
        if (m_warn)
            m_warn(ImportWarning);
        return false;
    // The silent external calendar refresh and any unlisted value are refused without a warning.
    default:
        return false;
    }
}

bool TBusyState::IsNotBusyWith(int activity)
{
    // Example: with an export running, IsNotBusyWith(ActivityImport) is true without a warning,
    // while IsNotBusyWith(ActivityExport) warns and returns false.
    return m_activity == activity ? IsFree() : true;
}

void TBusyState::SetActivity(int activity)
{
    if (activity == m_activity)
        return;
    m_activity = activity;
    emit activityChanged(activity);
}

void TBusyState::SetPendingAction(int action)
{
    // Clearing always emits, even when nothing was waiting.
    if (action == PendingNone) {
        m_pending = PendingNone;
        emit pendingActionChanged(PendingNone, QString(), false);
        return;
    }
    // Example: with PendingExport (2) waiting, PendingRemoveLayer (1) or another PendingExport is
    // ignored, while PendingExit (4) replaces it and emits "Exiting...".
    if (action <= m_pending)
        return;
    m_pending = action;
    emit pendingActionChanged(action, PendingText(action), true);
}
