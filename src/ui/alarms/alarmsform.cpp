/*
 * Builds the fixed-size window of one ringing alarm and keeps its message in step with the values
 * set on it. The subject, text, original-time and rings setters each store their value and rebuild
 * the whole message, so they may be called in any order. Showing the window starts a timer that
 * swaps the middle frame between red and the button colour, and hiding it stops the timer. A
 * button emits actionChosen and then hides the window, which is kept rather than deleted.
 */
#include "ui/alarms/alarmsform.h"

#include "core/alarms/alarmrings.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Names a new child so it can be found with findChild, and returns it so that making and naming
// fit in one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The top label covers 0 to 34, the flashing frame 34 to 185, and the buttons start at 200; the
// text box sits 16 inside the frame, giving 377 by 119.
constexpr int TopHeight = 34;
constexpr int FlashHeight = 151;
constexpr int FlashMargin = 16;

// The one definition of the flash colour: the constructor sets it, flashIsRed compares against it
// and FlashTimerTimer toggles by that comparison.
QColor flashRed()
{
    return QColor(Qt::red);
}

} // namespace

TAlarmsForm::TAlarmsForm(const TFormatSettings &formats, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint),
      m_formats(formats)
{
    setObjectName(QStringLiteral("AlarmsForm"));
    setWindowTitle(QStringLiteral("Selvane - Alarm"));
    // close() then only hides the window; the object lives on for its owner and can be shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Modal to no parent it blocks nothing, and no dialog shown before it
    // blocks it. The note editor is modal to the main window only, so alarm
    // windows on screen before it opened stay usable beside it too.
    setWindowModality(Qt::WindowModal);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(ClientWidth, ClientHeight);

    m_pnlTop = named(new QLabel(this), "pnlTop");
    m_pnlTop->setGeometry(0, 0, ClientWidth, TopHeight);
    m_pnlTop->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnlTop->setLineWidth(2);
    m_pnlTop->setAlignment(Qt::AlignCenter);
    QFont topFont(QStringLiteral("Tahoma"), 12, QFont::Bold);
    m_pnlTop->setFont(topFont);

    m_pnlFlash = named(new QFrame(this), "pnlFlash");
    m_pnlFlash->setGeometry(0, TopHeight, ClientWidth, FlashHeight);
    m_pnlFlash->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnlFlash->setLineWidth(2);
    m_pnlFlash->setAutoFillBackground(true);
    QPalette flash = m_pnlFlash->palette();
    flash.setColor(QPalette::Window, flashRed());
    m_pnlFlash->setPalette(flash);

    m_richText = named(new QTextEdit(m_pnlFlash), "richText");
    m_richText->setGeometry(FlashMargin, FlashMargin, ClientWidth - 2 * FlashMargin, FlashHeight - 2 * FlashMargin);
    m_richText->setReadOnly(true);
    m_richText->setFocusPolicy(Qt::NoFocus);

    auto *btnEdit = named(new QPushButton(QStringLiteral("Edit"), this), "btnEdit");
    btnEdit->setGeometry(18, 200, 57, 25);
    auto *btnSnooze = named(new QPushButton(QStringLiteral("Snooze"), this), "btnSnooze");
    btnSnooze->setGeometry(96, 200, 57, 25);
    auto *label = named(new QLabel(QStringLiteral("Time:"), this), "Label1");
    label->move(159, 205);
    m_spinSnooze = named(new QSpinBox(this), "spinSnooze");
    m_spinSnooze->setGeometry(191, 202, 41, 21);
    m_spinSnooze->setRange(MinSnoozeAmount, MaxSnoozeAmount);
    m_spinSnooze->setValue(5);
    label->setBuddy(m_spinSnooze);
    m_comboSnooze = named(new QComboBox(this), "comboSnooze");
    m_comboSnooze->setGeometry(238, 202, 77, 21);
    m_comboSnooze->addItems({QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days"),
                             QStringLiteral("weeks"), QStringLiteral("months"), QStringLiteral("years")});
    m_comboSnooze->setCurrentIndex(0);
    auto *btnClose = named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
    btnClose->setGeometry(334, 200, 57, 25);

    m_flashTimer.setObjectName(QStringLiteral("FlashTimer"));
    m_flashTimer.setInterval(FlashInterval);
    connect(&m_flashTimer, &QTimer::timeout, this, &TAlarmsForm::FlashTimerTimer);
    connect(btnEdit, &QPushButton::clicked, this, &TAlarmsForm::btnEditClick);
    connect(btnSnooze, &QPushButton::clicked, this, &TAlarmsForm::btnSnoozeClick);
    connect(btnClose, &QPushButton::clicked, this, &TAlarmsForm::btnCloseClick);
}

TAlarmsForm::~TAlarmsForm() = default;

void TAlarmsForm::SetSubject(const QString &subject)
{
    m_subject = subject;
    buildMessage();
}

void TAlarmsForm::SetText(const QString &text)
{
    m_text = text;
    buildMessage();
}

void TAlarmsForm::SetOriginalTime(TDateTime time)
{
    m_originalTime = time;
    buildMessage();
}

void TAlarmsForm::SetRings(std::int64_t rings)
{
    m_rings = rings;
    buildMessage();
}

void TAlarmsForm::SetAlarmTime(TDateTime time)
{
    m_alarmTime = time;
    m_pnlTop->setText(AlarmTimeLine(time, m_formats));
}

void TAlarmsForm::SetSnooze(int amount, int unit)
{
    m_spinSnooze->setValue(amount);
    // An out-of-range unit clears the selection, so SnoozeUnit returns -1, and the spin box clamps
    // the amount to 1-99: SetSnooze(120, 7) leaves 99 and no unit.
    m_comboSnooze->setCurrentIndex(unit >= 0 && unit < m_comboSnooze->count() ? unit : -1);
}

int TAlarmsForm::SnoozeAmount() const
{
    return m_spinSnooze->value();
}

int TAlarmsForm::SnoozeUnit() const
{
    return m_comboSnooze->currentIndex();
}

QString TAlarmsForm::timeLine() const
{
    return m_pnlTop->text();
}

QString TAlarmsForm::messageText() const
{
    return m_richText->toPlainText();
}

bool TAlarmsForm::flashIsRed() const
{
    return m_pnlFlash->palette().color(QPalette::Window) == flashRed();
}

void TAlarmsForm::buildMessage()
{
    // Rebuilt from scratch on every call, in this order: the greyed italic snoozed-from line, the
    // bold subject, the greyed italic missed-rings line, then the text; each part is skipped when
    // empty.
    m_richText->clear();
    QTextCursor cursor(m_richText->document());
    const QPalette palette = QGuiApplication::palette();
    bool first = true;
    auto append = [&](const QString &text, const QColor &color, bool bold, bool italic) {
        QTextCharFormat format;
        format.setForeground(color);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(italic);
        // Separating blocks go only between parts, so the document never starts with an empty
        // line.
        if (!first)
            cursor.insertBlock();
        first = false;
        // A text with line breaks gives several lines.
        const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(lines[i], format);
        }
    };
    if (m_originalTime != 0)
        append(SnoozedFromLine(m_originalTime, m_formats), palette.color(QPalette::Disabled, QPalette::WindowText),
               false, true);
    if (!m_subject.isEmpty())
        append(m_subject, palette.color(QPalette::WindowText), true, false);
    if (const QString missed = MissedRingsLine(m_rings); !missed.isEmpty())
        append(missed, palette.color(QPalette::Disabled, QPalette::WindowText), false, true);
    if (!m_text.isEmpty())
        append(m_text, palette.color(QPalette::WindowText), false, false);
}

void TAlarmsForm::ShowAt(int cascadeOffset, QSize screen)
{
    // expandedTo makes the size used at least the client size, whatever frameGeometry reports
    // before the window is first shown.
    const QSize frame = frameGeometry().size().expandedTo(size());
    const int offset = CascadeOffset(cascadeOffset, screen, frame);
    // The same offset serves for both x and y, so windows with growing offsets step diagonally
    // from the top left.
    move(offset, offset);
    show();
    raise();
}

void TAlarmsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Flashing runs only while the window is visible, so a hidden or closed window gets no timer
    // ticks.
    m_flashTimer.start();
}

void TAlarmsForm::hideEvent(QHideEvent *event)
{
    m_flashTimer.stop();
    QWidget::hideEvent(event);
}

void TAlarmsForm::FlashTimerTimer()
{
    QPalette p = m_pnlFlash->palette();
    // Each tick swaps the frame between red and the application's button colour; with the 750 ms
    // interval, one red-off-red cycle takes 1.5 s.
    p.setColor(QPalette::Window, flashIsRed() ? QGuiApplication::palette().color(QPalette::Button) : flashRed());
    m_pnlFlash->setPalette(p);
}

void TAlarmsForm::choose(TAlarmAction action)
{
    // The signal goes out before the window hides, so a receiver connected directly acts while the
    // window is still on screen.
    emit actionChosen(action);
    close();
}

void TAlarmsForm::btnEditClick()
{
    choose(TAlarmAction::Edit);
}

void TAlarmsForm::btnSnoozeClick()
{
    choose(TAlarmAction::Snooze);
}

void TAlarmsForm::btnCloseClick()
{
    choose(TAlarmAction::Close);
}
