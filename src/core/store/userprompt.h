#pragma once

#include <QString>

// The questions and messages the store asks the user. The windows answer
// through message boxes; tests answer with a script.
class UserPrompt
{
public:
    enum class Icon { None, Information, Warning };

    virtual ~UserPrompt() = default;

    // A question with Yes and No buttons and the warning icon; true for Yes.
    virtual bool AskYesNo(const QString &caption, const QString &question) = 0;
    // A message with an OK button.
    virtual void ShowMessage(Icon icon, const QString &caption, const QString &text) = 0;

    // Caption of the program's own message boxes.
    static QString ApplicationTitle() { return QStringLiteral("Selvane"); }
};
