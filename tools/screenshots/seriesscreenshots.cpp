/*
 * Builds a weekly series in the current month and saves pictures of it with exceptions, and of the
 * question asked about a series. It saves a Tuesday note from 18:00 to 19:30 starting on the
 * month's first Tuesday. It then moves week two a day later, moves week four and later weeks to
 * 19:00–20:30, deletes week three, and shows week three's date before saving the main window.
 * Dates are day counts, so adding 7 is one week and 18.0 / 24 is 18:00.
 */
#include "seriesscreenshots.h"

#include "core/app/opencalendar.h"
#include "ui/app/mainform.h"
#include "ui/dialogs/seriesscopeform.h"

#include <QLocale>

void SaveSeriesScreenshots(TMainForm &form, const std::function<void(QWidget *, const QString &)> &save,
                           const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    TOpenCalendar &calendar = form.calendar();
    const TDateTime today = calendar.clock().today();
    int y = 0, m = 0, d = 0;
    DecodeDate(today, y, m, d);
    // The first Tuesday of the month.
    TDateTime first = EncodeDate(y, m, 1);
    // Steps day by day from the 1st until DayOfWeek gives 2. If the 1st gives 4, for example, this
    // lands on the 6th.
    while (DayOfWeek(first) != 2)
        first += 1;

    TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, first, today, {});
    c.subject = QStringLiteral("Choir rehearsal");
    c.allDay = false;
    c.start = first + 18.0 / 24;
    c.end = first + 19.5 / 24;
    c.recurrenceOn = true;
    c.recurrence.kind = Recurrence::Weekly;
    c.recurrence.weeklyEvery = 1;
    c.recurrence.weekdayMask = Recurrence::TuesdayBit;
    c.recurrence.endMode = TRecurrenceControls::NoEndDate;
    const int series = calendar.SaveNewNote(c).id;
    // A failed save gives no positive id, and then no picture is taken.
    if (series <= 0)
        return;

    TNoteEditorContent moved;
    // Loads week two's occurrence on its own, shifts both ends by one whole day and saves it back
    // as a single-occurrence change.
    calendar.LoadOccurrence(series, first + 7, TSeriesScope::ThisOccurrence, moved);
    moved.start += 1;
    moved.end += 1;
    moved.subject = QStringLiteral("Choir rehearsal (moved)");
    calendar.SaveOccurrence(series, first + 7, TSeriesScope::ThisOccurrence, moved);
    TNoteEditorContent later;
    calendar.LoadOccurrence(series, first + 21, TSeriesScope::ThisAndFollowing, later);
    later.start = first + 21 + 19.0 / 24;
    later.end = first + 21 + 20.5 / 24;
    calendar.SaveOccurrence(series, first + 21, TSeriesScope::ThisAndFollowing, later);
    calendar.DeleteOccurrence(series, first + 14, TSeriesScope::ThisOccurrence); // Undo stays offered
    calendar.days().ShowSignOfDate(first + 14);
    calendar.days().SelectDate(first + 14);
    save(&form, QStringLiteral("main_series_exceptions"));

    TSeriesScopeForm question(&form);
    // Both questions name the date first + 28, formatted as a short date in the current locale.
    // The same form is asked first with the Open purpose and then with Delete.
    question.Ask(TSeriesScopeForm::Purpose::Open, c.subject, QLocale().toString(ToQDate(first + 28), QLocale::ShortFormat));
    showAndSave(&question, QStringLiteral("dialog_series_scope"));
    question.Ask(TSeriesScopeForm::Purpose::Delete, c.subject,
                 QLocale().toString(ToQDate(first + 28), QLocale::ShortFormat));
    showAndSave(&question, QStringLiteral("dialog_series_scope_delete"));
    calendar.days().GoToToday();
}
