/*
 * HideAlarmWindows hides each window held by the form's alarm controller, and does nothing when
 * there is no controller. SaveAlarmScreenshots builds two alarm windows of its own with the system
 * format settings. It sets their times relative to the calendar's today and places them for the
 * primary screen's size, or 1280x1024 when there is no screen. Each window then goes to the
 * caller's showAndSave with the name of its picture.
 */
#include "alarmscreenshots.h"

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "ui/alarms/alarmcontroller.h"
#include "ui/alarms/alarmsform.h"
#include "ui/app/mainform.h"

#include <QGuiApplication>
#include <QScreen>

void HideAlarmWindows(TMainForm &form)
{
    if (TAlarmController *alarms = form.alarms()) {
        for (TAlarmsForm *ringing : alarms->forms())
            ringing->hide();
    }
}

void SaveAlarmScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    const TDateTime today = form.calendar().clock().today();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1280, 1024);

    TAlarmsForm ringing(TFormatSettings::system());
    ringing.SetSubject(QStringLiteral("Team meeting"));
    ringing.SetText(QStringLiteral("Quarterly plan, room 4.12\nBring the figures of the last quarter"));
    // 9.25 / 24 of a day past midnight is 9:15.
    ringing.SetAlarmTime(today + 9.25 / 24);
    ringing.ShowAt(10, screenSize);
    showAndSave(&ringing, QStringLiteral("window_alarm"));

    TAlarmsForm snoozed(TFormatSettings::system());
    snoozed.SetSubject(QStringLiteral("Dentist"));
    snoozed.SetText(QStringLiteral("Bring the insurance card"));
    // Originally due at 14:45 (14.75 / 24), now ringing at 15:00 after the snooze.
    snoozed.SetOriginalTime(today + 14.75 / 24);
    snoozed.SetAlarmTime(today + 15.0 / 24);
    snoozed.SetSnooze(10, 0);
    snoozed.FlashTimerTimer(); // caught in the other colour of the flash
    snoozed.ShowAt(20, screenSize);
    showAndSave(&snoozed, QStringLiteral("window_alarm_snoozed"));
}
