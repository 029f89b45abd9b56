/*
 * Shows each prompt as a modal QMessageBox over m_parent, which may be null, giving a box with no
 * parent window.
 */
#include "ui/app/prompt.h"

#include <QMessageBox>

void TMessageBoxPrompt::Information(const QString &caption, const QString &text)
{
    QMessageBox::information(m_parent, caption, text);
}

void TMessageBoxPrompt::Warning(const QString &caption, const QString &text)
{
    QMessageBox::warning(m_parent, caption, text);
}

void TMessageBoxPrompt::Error(const QString &caption, const QString &text)
{
    QMessageBox::critical(m_parent, caption, text);
}

bool TMessageBoxPrompt::Question(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // No is the default button, so pressing Enter declines; any result other than Yes returns
    // false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
