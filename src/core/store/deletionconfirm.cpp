/*
 * Builds the caption and question for deleting notes, alarms or tasks, and asks it through a
 * UserPrompt. DeletionQuestionFor only composes the text. ConfirmDeletion shows it either as an
 * information message, whose answer is always No, or as a yes/no question.
 */
#include "core/store/deletionconfirm.h"

#include "core/store/userprompt.h"

DeletionQuestion DeletionQuestionFor(DeletionKind kind, bool recurring)
{
    QString word;
    // Every kind only picks a noun here, except OutlookTasks, which returns at once with an
    // information-only message.
    switch (kind) {
    case DeletionKind::Note: word = QStringLiteral("note"); break;
    case DeletionKind::Alarm: word = QStringLiteral("alarm"); break;
    case DeletionKind::Task: word = QStringLiteral("task"); break;
    case DeletionKind::SelectedTasks:
    case DeletionKind::AllTasks: word = QStringLiteral("tasks"); break;
    case DeletionKind::OutlookTasks:
        return {QStringLiteral("Deleting Outlook Tasks"),
                QStringLiteral("It is not possible to delete Outlook Tasks.\n"
                               "You can only remove or hide them by removing or hiding Outlook Layer "
                               "from Layers Dialog."),
                true};
    }
    const QString caption = QStringLiteral("Deleting ") + word;
    // The recurring wording applies only to a note or an alarm; for the task kinds `recurring` is
    // ignored. For example, Alarm with recurring gives "You are about to delete recurring alarm.".
    if ((kind == DeletionKind::Note || kind == DeletionKind::Alarm) && recurring)
        return {caption,
                QStringLiteral("You are about to delete recurring ") + word
                    + QStringLiteral(".\nAre you sure you want to delete the whole series?")};
    if (kind == DeletionKind::AllTasks)
        return {caption, QStringLiteral("Are you sure you want to delete all tasks?")};
    if (kind == DeletionKind::SelectedTasks)
        return {caption, QStringLiteral("Are you sure you want to delete selected tasks?")};
    return {caption, QStringLiteral("Are you sure you want to delete this ") + word + QStringLiteral("?")};
}

bool ConfirmDeletion(UserPrompt &prompt, DeletionKind kind, bool recurring)
{
    const DeletionQuestion q = DeletionQuestionFor(kind, recurring);
    if (q.informationOnly) {
        prompt.ShowMessage(UserPrompt::Icon::Information, q.caption, q.text);
        return false;
    }
    return prompt.AskYesNo(q.caption, q.text);
}
