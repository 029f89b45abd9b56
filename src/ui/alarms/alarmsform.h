#pragma once

#include "core/alarms/alarmscheduler.h"
#include "core/datetime/formatsettings.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;

// "Selvane - Alarm": the small window of one ringing alarm. It names the due
// time, shows subject and text on a red frame that flashes, and offers Edit,
// Snooze (with the amount and unit to snooze by) and Close. It stores
// nothing: a button only reports the choice (actionChosen) and hides the
// window; the scheduler carries the choice out. Closing by the title bar
// reports nothing.
class TAlarmsForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 409;
    static constexpr int ClientHeight = 238;
    static constexpr int FlashInterval = 750; // ms

    explicit TAlarmsForm(const TFormatSettings &formats, QWidget *parent = nullptr);
    ~TAlarmsForm() override;

    void SetAlarmId(int id) { m_alarmId = id; }
    int alarmId() const { return m_alarmId; }
    void SetSubject(const QString &subject);
    void SetText(const QString &text);
    void SetOriginalTime(TDateTime time);
    // The rings the window stands for; several give "missed N times" under
    // the subject.
    void SetRings(std::int64_t rings);
    // The time line follows the alarm time.
    void SetAlarmTime(TDateTime time);
    TDateTime alarmTime() const { return m_alarmTime; }
    void SetSoundFile(const QString &file) { m_soundFile = file; }
    void SetPlaySound(bool play) { m_playSound = play; }
    // Presets the snooze controls (amount 1-99, unit index 0-5).
    void SetSnooze(int amount, int unit);
    int SnoozeAmount() const;
    int SnoozeUnit() const; // -1 when no unit is chosen

    // Shows the window at (offset, offset), moved back onto `screen` first.
    void ShowAt(int cascadeOffset, QSize screen);

    QString timeLine() const;
    // The message as plain text, one line per part.
    QString messageText() const;
    bool flashIsRed() const;
    QTimer &flashTimer() { return m_flashTimer; }

    // Handlers.
    void FlashTimerTimer();
    void btnEditClick();
    void btnSnoozeClick();
    void btnCloseClick();

signals:
    void actionChosen(TAlarmAction action);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildMessage();
    void choose(TAlarmAction action);

    const TFormatSettings m_formats;
    int m_alarmId = 0;
    QString m_subject;
    QString m_text;
    TDateTime m_alarmTime = 0;
    TDateTime m_originalTime = 0;
    std::int64_t m_rings = 1;
    QString m_soundFile;
    bool m_playSound = false;

    QLabel *m_pnlTop;
    QFrame *m_pnlFlash;
    QTextEdit *m_richText;
    QSpinBox *m_spinSnooze;
    QComboBox *m_comboSnooze;
    QTimer m_flashTimer;
};
