/*
 * Builds the "Go To Date" dialog around one date picker whose value lasts across openings. Only
 * the first opening sets it to the clock's today. Later openings show whatever the picker held
 * when the dialog was last closed, by Ok or Cancel alike, or what setDate put there since. Date
 * and setDate convert between the program's TDateTime and the picker's QDate.
 */
#include "ui/dialogs/gotodateform.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGoToDateForm::TGoToDateForm(const Clock &clock, QWidget *parent) : QDialog(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("GoToDateForm"));
    setWindowTitle(QStringLiteral("Go To Date"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("&Date:"), this);
    label->setObjectName(QStringLiteral("labDate"));
    m_picker = new QDateEdit(this);
    m_picker->setObjectName(QStringLiteral("pickDate"));
    m_picker->setCalendarPopup(true);
    // Lets the picker take any date from year 1 to year 9999.
    m_picker->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    label->setBuddy(m_picker);

    auto *btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_picker, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // At least 315 by 75, larger if the layout's size hint needs it; fixed so it cannot be
    // resized.
    setFixedSize(QSize(315, 75).expandedTo(sizeHint()));
}

TDateTime TGoToDateForm::Date() const
{
    return FromQDate(m_picker->date());
}

void TGoToDateForm::setDate(TDateTime date)
{
    m_picker->setDate(ToQDate(date));
}

void TGoToDateForm::setDisplayFormat(const QString &qtFormat)
{
    // An empty format is ignored, leaving the picker's format as it was.
    if (!qtFormat.isEmpty())
        m_picker->setDisplayFormat(qtFormat);
}

void TGoToDateForm::showEvent(QShowEvent *event)
{
    if (m_opening.Opens(event)) {
        // m_firstShowing outlives closes, unlike the opening state, so today is set once per
        // dialog object; a setDate made before the first show is overwritten here.
        if (m_firstShowing) {
            m_firstShowing = false;
            setDate(m_clock.today());
        }
        if (parentWidget()) {
            const QRect owner = parentWidget()->frameGeometry();
            // Same centring as the other dialogs: the dialog's centre lands on the owner frame's
            // centre, halves rounding down.
            move(owner.center() - QPoint(width() / 2, height() / 2));
        }
        m_picker->setFocus();
    }
    QDialog::showEvent(event);
}

void TGoToDateForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}
