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
};
}

void LimitToStoredLength(QLineEdit *edit, TextRoom::Fits fits)
{
    auto limit = std::make_shared<Limit>(Limit{std::move(fits), edit->text(), false});
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString &now) {
        if (limit->fitting)
            return;
        if (limit->fits(now)) {
            limit->accepted = now;
            return;
        }
        int cursor = 0;
        const QString fitted = TextRoom::FitEdit(limit->accepted, now, limit->fits, &cursor);
        limit->accepted = fitted;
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
        if (limit->fitting)
            return;
        const QString now = edit->toPlainText();
        if (limit->fits(now)) {
            limit->accepted = now;
            return;
        }
        int cursor = 0;
        const QString fitted = TextRoom::FitEdit(limit->accepted, now, limit->fits, &cursor);
        limit->accepted = fitted;
        limit->fitting = true;
        edit->setPlainText(fitted);
        limit->fitting = false;
        QTextCursor c = edit->textCursor();
        c.setPosition(cursor);
        edit->setTextCursor(c);
    });
}
