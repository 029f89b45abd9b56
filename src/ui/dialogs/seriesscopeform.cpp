/*
 * Builds and runs the modal question that decides how much of a recurring note an open or a delete
 * touches. The constructor lays out a wrapping question label, three choice buttons and Cancel.
 * Each choice button stores its TSeriesScope through choose and accepts the dialog, while Cancel
 * rejects it. Ask is called before each showing to set the caption and wording and to reset the
 * answer. The caller reads scope() only after an accepted result. On an opening show, the first
 * choice becomes the default button, takes focus, and the dialog is centred on its parent.
 */
#include "ui/dialogs/seriesscopeform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSeriesScopeForm::TSeriesScopeForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeriesScopeForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_question = new QLabel(this);
    m_question->setObjectName(QStringLiteral("labQuestion"));
    m_question->setWordWrap(true);

    // Each choice button captures its scope by value in the click lambda, so one handler serves
    // all three. The accessible name drops the '&' mnemonic marker, so "&Only this occurrence"
    // becomes "Only this occurrence".
    auto button = [this](const QString &caption, const char *name, TSeriesScope scope) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        connect(b, &QPushButton::clicked, this, [this, scope] { choose(scope); });
        return b;
    };
    m_only = button(QStringLiteral("&Only this occurrence"), "btnOnlyThis", TSeriesScope::ThisOccurrence);
    m_following = button(QStringLiteral("This and all &following"), "btnFollowing", TSeriesScope::ThisAndFollowing);
    m_all = button(QStringLiteral("&All occurrences"), "btnAll", TSeriesScope::All);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Cancel never becomes the default when it takes focus, so Enter keeps choosing the default
    // choice button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *choices = new QVBoxLayout;
    choices->addWidget(m_only);
    choices->addWidget(m_following);
    choices->addWidget(m_all);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addWidget(m_question);
    layout->addLayout(choices);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(340);
}

void TSeriesScopeForm::Ask(Purpose purpose, const QString &subject, const QString &dayText)
{
    const bool open = purpose == Purpose::Open;
    setWindowTitle(open ? QStringLiteral("Open Recurring Note") : QStringLiteral("Delete Recurring Note"));
    // An empty subject reads as "This note"; otherwise the subject is quoted, so Report becomes
    // "Report".
    const QString name = subject.isEmpty() ? QStringLiteral("This note") : QStringLiteral("\"%1\"").arg(subject);
    m_question->setText(open ? QStringLiteral("%1 recurs. Which occurrences do you want to change, starting with "
                                              "the one on %2?")
                                   .arg(name, dayText)
                             : QStringLiteral("%1 recurs. Which occurrences do you want to delete, starting with "
                                              "the one on %2?")
                                   .arg(name, dayText));
    m_question->setAccessibleName(m_question->text());
    // The answer is reset on every Ask, so a reused dialog never reports the previous choice.
    m_scope = TSeriesScope::ThisOccurrence;
}

void TSeriesScopeForm::choose(TSeriesScope scope)
{
    m_scope = scope;
    accept();
}

void TSeriesScopeForm::showEvent(QShowEvent *event)
{
    // Default, focus and position are set only when m_opening.Opens accepts this event; other show
    // events leave them as the user left them.
    if (m_opening.Opens(event)) {
        m_only->setDefault(true);
        m_only->setFocus();
        if (parentWidget()) {
            const QRect owner = parentWidget()->frameGeometry();
            // Centres on the parent's frame: an owner centred at (500,400) and a 340x120 dialog
            // give a move to (330,340).
            move(owner.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void TSeriesScopeForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}
