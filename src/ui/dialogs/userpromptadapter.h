#pragma once

#include "core/store/userprompt.h"
#include "ui/app/prompt.h"

// The store's questions and messages answered through the main window's
// prompt, so message boxes and test scripts are one and the same.
class TUserPromptAdapter : public UserPrompt
{
public:
    explicit TUserPromptAdapter(TPrompt &prompt) : m_prompt(prompt) {}

    bool AskYesNo(const QString &caption, const QString &question) override
    {
        return m_prompt.Question(caption, question);
    }

    void ShowMessage(Icon icon, const QString &caption, const QString &text) override
    {
        if (icon == Icon::Warning)
            m_prompt.Warning(caption, text);
        else
            m_prompt.Information(caption, text);
    }

private:
    TPrompt &m_prompt;
};
