#include "ui/app/prompt.h"

#include <QMessageBox>

QString PromptText(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

void TMessageBoxPrompt::Information(const QString &caption, const QString &text)
{
    QMessageBox::information(m_parent, caption, PromptText(text));
}

void TMessageBoxPrompt::Warning(const QString &caption, const QString &text)
{
    QMessageBox::warning(m_parent, caption, PromptText(text));
}

void TMessageBoxPrompt::Error(const QString &caption, const QString &text)
{
    QMessageBox::critical(m_parent, caption, PromptText(text));
}

bool TMessageBoxPrompt::Question(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, PromptText(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
