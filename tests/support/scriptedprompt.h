#pragma once

#include "core/store/userprompt.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <ostream>
#include <vector>

// Answers questions from a script and records everything asked and shown.
// What it answers once the script has run out is chosen by each test: store
// tests go ahead (Yes) unless told otherwise, window tests refuse (No) so an
// unexpected question changes nothing.
class ScriptedPrompt : public UserPrompt
{
public:
    enum WhenUnscripted { YesWhenUnscripted, NoWhenUnscripted };
    // Everything asked or shown, one per call, in order.
    enum class Kind { Question, Plain, Information, Warning, Error };

    explicit ScriptedPrompt(WhenUnscripted whenUnscripted) : m_unscriptedAnswer(whenUnscripted == YesWhenUnscripted) {}

    bool AskYesNo(const QString &caption, const QString &question) override;
    void ShowMessage(Icon icon, const QString &caption, const QString &text) override;
    // The windows' error boxes, which the store never raises.
    void ShowError(const QString &caption, const QString &text);

    void answer(bool yes) { answers.push_back(yes); }

    std::deque<bool> answers; // the script: answers to the next questions, in order
    QStringList questions;    // "caption|question"
    QStringList messages;     // "caption|text"
    std::vector<Kind> kinds;

private:
    bool m_unscriptedAnswer;
};

// Readable kinds in failure messages.
void PrintTo(ScriptedPrompt::Kind kind, std::ostream *os);
