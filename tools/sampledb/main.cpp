// Writes a sample user database: selvane_sampledb <data folder> [template]
//
// The notes lie around today, so the page the program opens on has
// something to show: meetings, a multi-day trip, weekly and monthly
// recurring notes, alarms with and without a note, and a task list.

#include "core/datetime/datetime.h"
#include "core/datetime/guid.h"
#include "core/store/repeatrule.h"
#include "core/store/layerlist.h"
#include "core/store/noteeditorcontent.h"
#include "core/store/notestore.h"
#include "core/store/userprompt.h"
#include "core/store/zodiacdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// Answers every yes/no question with yes and prints each message to stderr as "caption: text", so
// NoteStore can run without a window and any question it asks goes ahead.
class SilentPrompt : public UserPrompt
{
public:
    bool AskYesNo(const QString &, const QString &) override { return true; }
    void ShowMessage(Icon, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

// Holds the store and today's date so each sample note is one call; day offsets count from today
// and times are minutes after midnight.
struct Writer
{
    NoteStore &store;
    TDateTime today;

    // Starts from the defaults of a new note for `day` and overwrites times, subject and layer. A
    // negative fromMinutes makes an all-day note whose start and end are the day itself. Times
    // become day fractions: 9:30 is 570 minutes, and 570 / 1440 is about 0.396 of a day.
    TNoteEditorContent content(TDateTime day, int fromMinutes, int toMinutes, const QString &subject,
                               const QString &layer) const
    {
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day, today, {});
        c.allDay = fromMinutes < 0;
        c.start = day + (c.allDay ? 0 : fromMinutes / 1440.0);
        c.end = day + (c.allDay ? 0 : toMinutes / 1440.0);
        c.subject = subject;
        c.layerName = layer;
        return c;
    }

    // Places the note on today + dayOffset, adds text and alarm, and saves it through SaveNewNote,
    // which may use the prompt.
    void note(int dayOffset, int from, int to, const QString &subject, const QString &layer,
              const QString &text = {}, bool alarm = false)
    {
        TNoteEditorContent c = content(today + dayOffset, from, to, subject, layer);
        c.text = text;
        c.alarmOn = alarm;
        store.SaveNewNote(c);
    }
};

// Minutes after midnight, e.g. minutes(9, 30) is 570.
int minutes(int h, int m)
{
    return h * 60 + m;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for wrong usage, 1 when the database cannot be opened or fails its schema
    // check, 0 on success.
    if (argc < 2) {
        std::fprintf(stderr, "usage: selvane_sampledb <data folder> [template file]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString templateFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The folder is created with any missing parents. Removing an old data file makes each run
    // start from an empty database instead of adding to earlier samples.
    QDir().mkpath(folder);
    const QString dataFile = QDir(folder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
    QFile::remove(dataFile);

    ZodiacDB db;
    // The template file is an empty string when none is given. The schema is only checked when
    // opening succeeded, and either error is printed before exit.
    TResult opened = db.Open(dataFile, templateFile);
    if (opened)
        opened = db.CheckSchema();
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return 1;
    }
    // The list is loaded, three layers are added, and it is loaded again so NoteStore and
    // LayerIdByName see the new layers.
    TLayerList layers(db.connection());
    layers.LoadLayerList();
    layers.AddLayer(QStringLiteral("Work"));
    layers.AddLayer(QStringLiteral("Family"));
    layers.AddLayer(QStringLiteral("Health"));
    layers.LoadLayerList();

    // Today comes from the system clock, so all sample dates move with the day the program runs.
    const TDateTime today = SystemClock::instance().today();
    SilentPrompt prompt;
    NoteStore store(db.connection(), layers, prompt);
    Writer w{store, today};

    w.note(0, minutes(9, 30), minutes(10, 30), QStringLiteral("Team meeting"), QStringLiteral("Work"),
           QStringLiteral("Quarterly plan, room 4.12"), true);
    w.note(0, minutes(12, 30), minutes(13, 30), QStringLiteral("Lunch with Anna"), QStringLiteral("Family"),
           QStringLiteral("The little place by the river"));
    w.note(0, minutes(16, 0), minutes(16, 30), QStringLiteral("Call the bank"), QStringLiteral("Primary"));
    w.note(1, minutes(15, 0), minutes(15, 45), QStringLiteral("Dentist"), QStringLiteral("Health"),
           QStringLiteral("Bring the insurance card"), true);
    w.note(-3, minutes(10, 0), minutes(11, 30), QStringLiteral("Project review"), QStringLiteral("Work"));
    w.note(-6, minutes(19, 0), minutes(21, 0), QStringLiteral("Book club"), QStringLiteral("Family"),
           QStringLiteral("\"The Left Hand of Darkness\""));
    w.note(3, minutes(8, 0), minutes(9, 0), QStringLiteral("Car service"), QStringLiteral("Primary"));
    // Minus one for both times gives an all-day note four days ahead.
    w.note(4, -1, -1, QStringLiteral("Send invoices"), QStringLiteral("Work"));
    w.note(8, minutes(17, 0), minutes(18, 0), QStringLiteral("Piano lesson"), QStringLiteral("Family"));
    w.note(11, minutes(11, 0), minutes(12, 0), QStringLiteral("Budget meeting"), QStringLiteral("Work"), {}, true);
    w.note(-10, minutes(14, 0), minutes(15, 0), QStringLiteral("Parents' evening"), QStringLiteral("Family"));
    w.note(13, -1, -1, QStringLiteral("Garden: plant bulbs"), QStringLiteral("Primary"));
    w.note(-1, minutes(20, 0), minutes(22, 30), QStringLiteral("Concert"), QStringLiteral("Family"));

    // A trip over three days.
    {
        TNoteEditorContent c = w.content(today + 5, minutes(9, 0), minutes(17, 0),
                                         QStringLiteral("Conference in Lyon"), QStringLiteral("Work"));
        // content() ends the trip on its first day at 17:00; the end moves to 17:00 two days
        // later, so the note spans today + 5 to today + 7.
        c.end = today + 7 + minutes(17, 0) / 1440.0;
        c.text = QStringLiteral("Hotel booked; talk on Tuesday");
        store.SaveNewNote(c);
    }
    // Yoga on Tuesdays and Thursdays.
    {
        // From the Tuesday two weeks back, so the first one falls on its day too.
        const TDateTime tuesday = today - 14 - (DayOfWeek(today) - 2 + 7) % 7;
        // The start date lies in the past, so the weekly series already has occurrences before
        // today.
        TNoteEditorContent c = w.content(tuesday, minutes(18, 0), minutes(19, 0),
                                         QStringLiteral("Yoga class"), QStringLiteral("Health"));
        c.recurrenceOn = true;
        c.recurrence.kind = Recurrence::Weekly;
        c.recurrence.weeklyEvery = 1;
        c.recurrence.weekdayMask = Recurrence::TuesdayBit | Recurrence::ThursdayBit;
        store.SaveNewNote(c);
    }
    // A morning run on weekdays, twenty times.
    {
        const TDateTime monday = today - 7 - (DayOfWeek(today) - 1);
        TNoteEditorContent c = w.content(monday, minutes(7, 0), minutes(7, 30),
                                         QStringLiteral("Morning run"), QStringLiteral("Health"));
        c.recurrenceOn = true;
        c.recurrence.kind = Recurrence::Daily;
        c.recurrence.dailyVariant = Recurrence::EveryWeekday;
        // The count is given as text, as the editor holds it: the run stops after 20 weekday
        // occurrences.
        c.recurrence.endMode = TRecurrenceControls::EndAfter;
        c.recurrence.endAfterText = QStringLiteral("20");
        store.SaveNewNote(c);
    }
    // Rent on the first of every month.
    {
        int y, m, d;
        DecodeDate(today, y, m, d);
        // The first of the current month minus 31 days is a day in an earlier month, e.g. 1 May
        // gives 31 March. The start need not fall on the 1st, because monthlyDay picks the day.
        TNoteEditorContent c = w.content(EncodeDate(y, m, 1) - 31, -1, -1, QStringLiteral("Pay rent"),
                                         QStringLiteral("Primary"));
        c.recurrenceOn = true;
        c.recurrence.kind = Recurrence::Monthly;
        c.recurrence.monthlyDay = 1;
        c.recurrence.monthlyEvery = 1;
        store.SaveNewNote(c);
    }
    // A birthday every year, with an alarm.
    {
        // Starts 9 - 1095 days from today, about three years back. The yearly month and day are
        // then read from that start date.
        TNoteEditorContent c = w.content(today + 9 - 365 * 3, -1, -1, QStringLiteral("Mum's birthday"),
                                         QStringLiteral("Family"));
        int y, m, d;
        DecodeDate(c.start, y, m, d);
        c.recurrenceOn = true;
        c.recurrence.kind = Recurrence::Yearly;
        // DecodeDate gives months 1 to 12, while the rule takes the month counted from zero.
        c.recurrence.yearlyMonth = m - 1;
        c.recurrence.yearlyDay = d;
        c.alarmOn = true;
        store.SaveNewNote(c);
    }
    // An alarm without a note.
    {
        // An alarm starts from the NewAlarm defaults. Start and end are the same instant, 11:00
        // two days ahead, and it is saved with SaveNewAlarm rather than SaveNewNote.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewAlarm, today + 2, today, {});
        c.allDay = false;
        c.start = today + 2 + minutes(11, 0) / 1440.0;
        c.end = c.start;
        c.subject = QStringLiteral("Call the plumber");
        c.layerName = QStringLiteral("Primary");
        store.SaveNewAlarm(c);
    }

    // Tasks, in their list order.
    const struct
    {
        const char *subject;
        const char *layer;
        bool done;
    } tasks[] = {
        {"Renew passport", "Primary", false},       {"Prepare slides for Lyon", "Work", false},
        {"Book train tickets", "Work", true},       {"Buy a present for Mum", "Family", false},
        {"Fix the bicycle light", "Primary", false}, {"Order vitamin D", "Health", true},
        {"Answer Paul's letter", "Family", false},
    };
    // Tasks go straight into the TASKS table with one prepared statement. No is the position in
    // the list from 0, Done is stored as text, each task starts today and each gets a new GUID.
    SqliteStatement insert = db.connection().prepare(QStringLiteral(
        "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
    int no = 0;
    for (const auto &t : tasks) {
        insert.bind(1, QString::fromUtf8(t.subject))
            .bind(2, layers.LayerIdByName(QString::fromUtf8(t.layer)))
            .bind(3, no++)
            .bind(4, BoolToStoredText(t.done))
            .bind(5, DateTimeToStoredText(today))
            .bind(6, NewGuidText());
        insert.exec();
        // Resetting after each row lets the same statement be bound again for the next task.
        insert.reset();
    }
    db.Close();
    // On success, the data file's path on stdout is the only output.
    std::printf("%s\n", qPrintable(dataFile));
    return 0;
}
