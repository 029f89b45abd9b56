/*
 * Records every question and message as "caption|text" together with its kind, in call order, and
 * answers each question from the front of the script queue. When the queue is empty it uses the
 * answer chosen at construction.
 */
#include "support/scriptedprompt.h"

bool ScriptedPrompt::AskYesNo(const QString &caption, const QString &question)
{
    questions << caption + "|" + question;
    kinds.push_back(Kind::Question);
    if (answers.empty())
        return m_unscriptedAnswer;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

void ScriptedPrompt::ShowMessage(Icon icon, const QString &caption, const QString &text)
{
    messages << caption + "|" + text;
    switch (icon) {
    case Icon::Information: kinds.push_back(Kind::Information); break;
    case Icon::Warning: kinds.push_back(Kind::Warning); break;
    default: kinds.push_back(Kind::Plain); break;
    }
}

void ScriptedPrompt::ShowError(const QString &caption, const QString &text)
{
    messages << caption + "|" + text;
    kinds.push_back(Kind::Error);
}

void PrintTo(ScriptedPrompt::Kind kind, std::ostream *os)
{
    // Indexed by the enum's value, so these names must stay in the order of Kind's members.
    static const char *const names[] = {"Question", "Plain", "Information", "Warning", "Error"};
    *os << names[int(kind)];
}
