#pragma once

#include "core/store/userprompt.h"

#include <QString>

class QWidget;

// Every message box and question of the windows goes through this interface,
// so tests can answer them without a display. Captions are given by the
// caller; the program's windows use the application title. The store's
// questions (UserPrompt) arrive here too.
class TPrompt : public UserPrompt
{
public:
    virtual void Information(const QString &caption, const QString &text) = 0;
    virtual void Warning(const QString &caption, const QString &text) = 0;
    virtual void Error(const QString &caption, const QString &text) = 0;
    // A warning-icon question with Yes and No; true for Yes.
    virtual bool Question(const QString &caption, const QString &text) = 0;

    bool AskYesNo(const QString &caption, const QString &question) final
    {
        return Question(caption, question);
    }
    void ShowMessage(Icon icon, const QString &caption, const QString &text) final
    {
        if (icon == Icon::Warning)
            Warning(caption, text);
        else
            Information(caption, text);
    }
};

// The real thing: modal message boxes over `parent`.
class TMessageBoxPrompt : public TPrompt
{
public:
    explicit TMessageBoxPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void Information(const QString &caption, const QString &text) override;
    void Warning(const QString &caption, const QString &text) override;
    void Error(const QString &caption, const QString &text) override;
    bool Question(const QString &caption, const QString &text) override;

private:
    QWidget *m_parent;
};

