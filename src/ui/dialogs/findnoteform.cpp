/*
 * Asks for the text to search note subjects for and keeps two strings: the text accepted with Ok,
 * and the text the box held when the dialog opened, which Cancel puts back. TDialogOpening limits
 * the opening work (remembering, selecting, centring) to the first show after the dialog was
 * closed.
 */
#include "ui/dialogs/findnoteform.h"

#include "core/db/zodiacschema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindNoteForm::TFindNoteForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindNoteForm"));
    setWindowTitle(QStringLiteral("Find Note"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("&Find notes whose subject contains:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edText"));
    m_edit->setMaxLength(ZodiacColumn::SubjectLength);
    label->setBuddy(m_edit);

    auto *btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFindNoteForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TFindNoteForm::reject);
    // At least 395 by 122, larger if the layout's size hint needs it; fixed so the user cannot
    // resize it.
    setFixedSize(QSize(395, 122).expandedTo(sizeHint()));
}

void TFindNoteForm::showEvent(QShowEvent *event)
{
    // Only the opening remembers the text Cancel brings back; a restore
    // after a minimise would remember what was typed since.
    if (m_opening.Opens(event)) {
        m_shownText = m_edit->text();
        // Selecting everything lets the user overtype the previous search at once.
        m_edit->selectAll();
        m_edit->setFocus();
        if (parentWidget()) {
            const QRect owner = parentWidget()->frameGeometry();
            // Centres on the owner's frame. For a frame centred at (500, 400) and a 395 by 122
            // dialog, the dialog moves to (303, 339), the halves rounding down.
            move(owner.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void TFindNoteForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TFindNoteForm::accept()
{
    const QString text = m_edit->text();
    // Nothing or only blanks: Ok does nothing, the dialog stays open and m_searchText keeps the
    // text accepted earlier.
    if (text.trimmed().isEmpty())
        return;
    m_searchText = text;
    QDialog::accept();
}

void TFindNoteForm::reject()
{
    // Putting back the opening's text means the next opening shows the text last accepted or left
    // by Ok, not what was typed before Cancel.
    m_edit->setText(m_shownText);
    QDialog::reject();
}
