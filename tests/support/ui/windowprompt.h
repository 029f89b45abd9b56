#pragma once

#include "support/scriptedprompt.h"
#include "ui/app/prompt.h"

// The windows' message boxes and questions, answered and recorded by a
// ScriptedPrompt, so window tests read the same script and records as store
// tests.
class ScriptedWindowPrompt : public TPrompt
{
public:
    explicit ScriptedWindowPrompt(ScriptedPrompt &script) : m_script(script) {}

    void Information(const QString &caption, const QString &text) override;
    void Warning(const QString &caption, const QString &text) override;
    void Error(const QString &caption, const QString &text) override;
    bool Question(const QString &caption, const QString &text) override;

private:
    ScriptedPrompt &m_script;
};
