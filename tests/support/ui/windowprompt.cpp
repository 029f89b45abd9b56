/*
 * Forwards each window prompt call to the shared ScriptedPrompt. Information and Warning become
 * ShowMessage with the matching icon, Error becomes ShowError, and Question is answered by
 * AskYesNo from the script.
 */
#include "support/ui/windowprompt.h"

void ScriptedWindowPrompt::Information(const QString &caption, const QString &text)
{
    m_script.ShowMessage(UserPrompt::Icon::Information, caption, text);
}

void ScriptedWindowPrompt::Warning(const QString &caption, const QString &text)
{
    m_script.ShowMessage(UserPrompt::Icon::Warning, caption, text);
}

void ScriptedWindowPrompt::Error(const QString &caption, const QString &text)
{
    m_script.ShowError(caption, text);
}

bool ScriptedWindowPrompt::Question(const QString &caption, const QString &text)
{
    return m_script.AskYesNo(caption, text);
}
