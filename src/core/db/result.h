#pragma once

#include <QString>
#include <utility>

// How core reports failure. A step that can fail returns a TResult: ok, or
// failed with a text for the user that says what failed and why ("The data
// file <path> cannot be opened: <reason>"). Core never shows the text: the
// caller decides whether a window shows it, a tool prints it or a test checks
// it. Questions to the user are not failures; they go through UserPrompt.
class [[nodiscard]] TResult
{
public:
    TResult() = default; // ok
    static TResult Failure(QString text)
    {
        TResult r;
        r.m_failed = true;
        r.m_error = std::move(text);
        return r;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Empty when ok.
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};
