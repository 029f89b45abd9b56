#pragma once

#include <QString>

class UserPrompt;

// What is about to be deleted, for the confirmation question.
enum class DeletionKind { Note, Alarm, Task, SelectedTasks, AllTasks, OutlookTasks };

struct DeletionQuestion
{
    QString caption;
    QString text;
    bool informationOnly = false; // shown with OK only; the answer is No
};

// The caption and question for a deletion; `recurring` for a note or alarm
// with a rule.
DeletionQuestion DeletionQuestionFor(DeletionKind kind, bool recurring = false);

// Asks the question; true when the user answered Yes.
bool ConfirmDeletion(UserPrompt &prompt, DeletionKind kind, bool recurring = false);
