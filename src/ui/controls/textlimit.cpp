#include "ui/controls/textlimit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>

namespace {
struct Limit
{
    TextRoom::Fits fits;
    QString accepted; // the last content that fitted
    bool fitting = false;

    // Called on every change of the edit's text: false when `now` fits (or the
    // change is our own), otherwise `now` is shortened to fit and `cursor` set.
    bool refit(QString &now, int &cursor)
    {
        if (fitting)
            return false;
        if (fits(now)) {
            accepted = now;
            return false;
        }
        now = TextRoom::FitEdit(accepted, now, fits, &cursor);
        accepted = now;
        return true;
    }
};
}

void LimitToStoredLength(QLineEdit *edit, TextRoom::Fits fits)
{
    auto limit = std::make_shared<Limit>(Limit{std::move(fits), edit->text(), false});
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](QString fitted) {
        int cursor = 0;
        if (!limit->refit(fitted, cursor))
            return;
        limit->fitting = true;
        edit->setText(fitted);
        limit->fitting = false;
        edit->setCursorPosition(cursor);
    });
}

void LimitToStoredLength(QPlainTextEdit *edit, TextRoom::Fits fits)
{
    auto limit = std::make_shared<Limit>(Limit{std::move(fits), edit->toPlainText(), false});
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        QString fitted = edit->toPlainText();
        int cursor = 0;
        if (!limit->refit(fitted, cursor))
            return;
        limit->fitting = true;
        edit->setPlainText(fitted);
        limit->fitting = false;
        QTextCursor c = edit->textCursor();
        c.setPosition(cursor);
        edit->setTextCursor(c);
    });
}
