#include "core/alarms/alarmrings.h"
#include "core/alarms/alarmscheduler.h"
#include "core/app/openalarmcalendar.h"
#include "core/app/opencalendar.h"
#include "core/datetime/alarmchoice.h"
#include "core/datetime/formatsettings.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/repeatrule.h"
#include "support/dates.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace Recurrence;

namespace {

TDateTime T(int year, int month, int day, int hour, int minute, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second);
}

// Records what the scheduler asks of its windows, sound, lists and editor.
class FakeHost : public TAlarmHost
{
public:
    struct View : TAlarmView
    {
        View(FakeHost &host, const TAlarmContent &c, std::function<void(TAlarmAction)> post)
            : host(host), content(c), post(std::move(post)), amount(c.snoozeValue), unit(c.snoozeType)
        {
            ++host.alive;
        }
        ~View() override { --host.alive; }
        void SetAlarmTime(TDateTime t) override { content.alarmTime = t; }
        void SetOriginalTime(TDateTime t) override { content.originalTime = t; }
        void ShowAt(int offset) override
        {
            shownAt = offset;
            host.shown.push_back(content);
            host.offsets.push_back(offset);
        }
        int SnoozeAmount() const override { return amount; }
        int SnoozeUnit() const override { return unit; }

        FakeHost &host;
        TAlarmContent content;
        std::function<void(TAlarmAction)> post;
        int amount, unit;
        int shownAt = 0;
    };

    std::unique_ptr<TAlarmView> CreateAlarmView(const TAlarmContent &c,
                                                std::function<void(TAlarmAction)> post) override
    {
        auto v = std::make_unique<View>(*this, c, std::move(post));
        last = v.get();
        return v;
    }
    void PlaySound(const QString &file) override { sounds << file; }
    TCurrentEntry CurrentEntry() const override { return current; }
    void SetCurrentEntry(int note, int alarm, int layer) override { current = {note, alarm, layer}; }
    bool EditorOpen() const override { return editorOpen; }
    bool EditorEdits(TEntryRef e) const override { return editorOpen && e == editing; }
    void SuspendEditor(int layer) override
    {
        suspendedWithLayer = layer;
        editorOpen = false;
    }
    void OpenEditor() override { opened.push_back(current); }

    std::vector<TAlarmContent> shown;
    std::vector<int> offsets;
    QStringList sounds;
    int alive = 0;
    View *last = nullptr;
    TCurrentEntry current;
    bool editorOpen = false;
    TEntryRef editing;
    int suspendedWithLayer = -1;
    std::vector<TCurrentEntry> opened;
};

class AlarmSchedulerTest : public ::testing::Test
{
protected:
    AlarmSchedulerTest() { wav.open(QIODevice::WriteOnly); }

    // A note with an alarm `before` its start (an alarm-time choice).
    int noteWithAlarm(const QString &subject, TDateTime start, int choice, int layer = 0,
                      TDateTime lastActivated = 0)
    {
        layer = layer ? layer : primary;
        const int note = store.addNote(subject, start, start + 1.0 / 24, layer);
        const int alarm = store.addAlarm(subject, AlarmTimeFromChoice(choice, start), layer, note, lastActivated);
        store.linkAlarm(note, alarm);
        return note;
    }
    int alarmOf(int note) { return store.scalar("SELECT Alarm_ID FROM NOTES WHERE ID = ?", {note}).toInt(); }
    void setSound(int alarm, const QString &file)
    {
        store.scalar("UPDATE ALARMS SET WAVFile = ?, PlayWAV = 'True' WHERE ID = ?", {file, alarm});
    }
    TDateTime lastActivated(int alarm)
    {
        return StoredTextToDateTime(store.scalar("SELECT LastActivated FROM ALARMS WHERE ID = ?", {alarm}).toString());
    }

    // Opens the calendar over the rows written so far and starts the
    // scheduler, as the program does at start-up.
    void start(TDateTime now, TDateTime lastRun = 0)
    {
        clock.set(now);
        ASSERT_TRUE(calendar.Open(store.folder(), QString()));
        scheduler = std::make_unique<TAlarmScheduler>(source, clock, host);
        scheduler->setLastRun(lastRun);
    }
    // Ticks once at `now`, then carries out posted window actions.
    void tickAt(TDateTime now)
    {
        clock.set(now);
        scheduler->AlarmTimerTimer();
        QCoreApplication::processEvents();
    }
    // One tick a second from `from` to `to` (inclusive).
    void tickThrough(TDateTime from, TDateTime to)
    {
        const int seconds = static_cast<int>(std::lround((to - from) * 86400));
        for (int i = 0; i <= seconds; ++i)
            tickAt(from + i / 86400.0);
    }
    QStringList shownSubjects() const
    {
        QStringList s;
        for (const auto &c : host.shown)
            s << c.subject;
        return s;
    }
    // Presses a button of the last shown window.
    void press(TAlarmAction action)
    {
        ASSERT_FALSE(scheduler->openWindowIds().empty());
        scheduler->AlarmAction(scheduler->openWindowIds().back(), action);
    }

    StoreTestDb store;
    int primary = store.primaryId();
    QTemporaryDir dir;
    QFile wav{dir.filePath("ring.wav")};
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{0};
    TOpenCalendar calendar{clock, prompt};
    TOpenAlarmCalendar source{calendar};
    FakeHost host;
    std::unique_ptr<TAlarmScheduler> scheduler;
};

} // namespace

// ------------------------------------------------------------------ rings of one entry

TEST(AlarmRings, EachOccurrenceRingsByTheNotesOwnOffset)
{
    // Monday 1 March 2010, a weekly meeting at 09:00 (three meetings).
    const TDateTime start = T(2010, 3, 1, 9, 0);
    struct Case
    {
        const char *name;
        int choice;
        std::vector<TDateTime> rings;
    };
    const Case cases[] = {
        {"0 minutes", 0, {start, start + 7, start + 14}},
        {"12 hours the evening before", 7, {T(2010, 2, 28, 21, 0), T(2010, 3, 7, 21, 0), T(2010, 3, 14, 21, 0)}},
        {"1 day", 8, {start - 1, start + 6, start + 13}},
        {"1 month, in calendar terms", 10, {T(2010, 2, 1, 9, 0), T(2010, 2, 8, 9, 0), T(2010, 2, 15, 9, 0)}},
    };
    for (const Case &c : cases) {
        TLBoxNoteData e = TLBoxNoteData::fromNote(1, "meeting", "", 1, 1, 7, false, start, start + 0.04,
                                                  AlarmTimeFromChoice(c.choice, start), 0);
        TRepeatRule rule;
        rule.id = 7;
        rule.recType = Weekly;
        rule.recParam1 = 1;
        rule.recParam2 = MondayBit;
        rule.endOccurences = 3;
        rule.startDateTime = start;
        e.series = std::make_shared<TRuleSeries>(rule, 1);
        std::vector<TDateTime> rings;
        AppendDueRings(e, TAlarmOffset::Of(e), T(2010, 1, 1, 0, 0), T(2010, 12, 31, 0, 0), rings);
        EXPECT_EQ(rings, c.rings) << c.name;

        // Only what falls in the range and has not rung yet.
        e.lastActivated = c.rings[0] + 0.001;
        rings.clear();
        AppendDueRings(e, TAlarmOffset::Of(e), c.rings[0], c.rings[1], rings);
        EXPECT_EQ(rings, std::vector<TDateTime>{c.rings[1]}) << c.name;
    }
}

// An occurrence taken out of its series never rings, its first one
// included, whether rings are listed or collapsed into one.
TEST(AlarmRings, OccurrencesTakenOutNeverRing)
{
    const TDateTime start = T(2010, 3, 1, 9, 0); // Monday, weekly, a day's notice
    TLBoxNoteData e = TLBoxNoteData::fromNote(1, "meeting", "", 1, 1, 7, false, start, start + 0.04,
                                              AlarmTimeFromChoice(8, start), 0);
    TRepeatRule rule;
    rule.id = 7;
    rule.recType = Weekly;
    rule.recParam1 = 1;
    rule.recParam2 = MondayBit;
    rule.endOccurences = 4;
    rule.startDateTime = start;
    using Day = TRuleSeries::Day;
    e.series = std::make_shared<TRuleSeries>(rule, 1, std::vector<Day>{Day(DateOf(start)), Day(DateOf(start)) + 14});
    std::vector<TDateTime> rings;
    AppendDueRings(e, TAlarmOffset::Of(e), T(2010, 1, 1, 0, 0), T(2010, 12, 31, 0, 0), rings);
    EXPECT_EQ(rings, (std::vector<TDateTime>{start + 6, start + 20}));

    // The window of 28 February to 1 March held only the first ring.
    const TDueRings first = DueRingsFrom(e, TAlarmOffset::Of(e), T(2010, 2, 28, 0, 0), T(2010, 3, 1, 12, 0));
    EXPECT_EQ(first.count, 0);
    const TDueRings month = DueRingsFrom(e, TAlarmOffset::Of(e), T(2010, 2, 28, 0, 0), T(2010, 3, 31, 0, 0));
    EXPECT_EQ(month.count, 2);
    EXPECT_EQ(month.latest, start + 20);
}

TEST(AlarmRings, SeriesFromBeforeNineteenHundredRingsByItsOffset)
{
    // A birthday kept since 1850, 4 March at 09:00, yearly. Its alarm row holds
    // the first occurrence's time, a value below zero.
    const TDateTime start = T(1850, 3, 4, 9, 0);
    struct Case
    {
        const char *name;
        TDateTime alarm;
        TDateTime ring2026;
    };
    const Case cases[] = {
        {"1 day before", AlarmTimeFromChoice(8, start), T(2026, 3, 3, 9, 0)},
        {"90 minutes before, no choice of the list", T(1850, 3, 4, 7, 30), T(2026, 3, 4, 7, 30)},
        {"across midnight", T(1850, 3, 3, 22, 0), T(2026, 3, 3, 22, 0)},
    };
    for (const Case &c : cases) {
        TLBoxNoteData e =
            TLBoxNoteData::fromNote(1, "birthday", "", 1, 1, 7, false, start, T(1850, 3, 4, 10, 0), c.alarm, 0);
        TRepeatRule rule;
        rule.id = 7;
        rule.recType = Yearly;
        rule.recSubtype = ByDay;
        rule.recParam1 = 2; // March, counted from 0
        rule.recParam2 = 4;
        rule.startDateTime = start;
        e.series = std::make_shared<TRuleSeries>(rule, 1);
        std::vector<TDateTime> rings;
        AppendDueRings(e, TAlarmOffset::Of(e), T(2026, 1, 1, 0, 0), T(2026, 12, 31, 0, 0), rings);
        ASSERT_EQ(rings.size(), 1u) << c.name;
        EXPECT_EQ(DecodeDateTime(rings[0]), DecodeDateTime(c.ring2026)) << c.name;
    }
    // An alarm after its start on a day before 1900 is no offset of the list.
    EXPECT_EQ(AlarmChoiceFromTimes(T(1850, 3, 4, 18, 0), T(1850, 3, 4, 6, 0)), AlarmChoiceCount);
}

TEST(AlarmRings, AlarmWithoutNoteRingsAtEachOccurrence)
{
    const TDateTime start = T(2010, 3, 1, 7, 15);
    TLBoxNoteData e = TLBoxNoteData::fromAlarm(4, "pills", "", 1, 9, start, 0);
    TRepeatRule rule;
    rule.id = 9;
    rule.recType = Daily;
    rule.recParam1 = 1;
    rule.startDateTime = start;
    e.series = std::make_shared<TRuleSeries>(rule, 1);
    std::vector<TDateTime> rings;
    AppendDueRings(e, TAlarmOffset::Of(e), start + 1, start + 3, rings);
    EXPECT_EQ(rings, (std::vector<TDateTime>{start + 1, start + 2, start + 3}));
}

// What one check rings of an entry: from the window's first day on, one
// count and the latest ring.
TEST(AlarmRings, DueRingsFromTheWindowsFirstDayCollapsedIntoOne)
{
    const TDateTime today = T(2010, 6, 7, 0, 0); // a Monday
    const auto entryOf = [](TDateTime start, int choice, TDateTime lastActivated) {
        return TLBoxNoteData::fromNote(1, "n", "", 1, 1, 0, false, start, start + 0.04,
                                       AlarmTimeFromChoice(choice, start), lastActivated);
    };
    const auto withRule = [](TLBoxNoteData e, int type, int mask = 0) {
        TRepeatRule rule;
        rule.id = 7;
        rule.recType = type;
        rule.recParam1 = 1;
        rule.recParam2 = mask;
        rule.startDateTime = e.start;
        e.series = std::make_shared<TRuleSeries>(rule, 1);
        return e;
    };
    struct Case
    {
        const char *name;
        TLBoxNoteData entry;
        TDateTime from, to;
        std::int64_t count;
        TDateTime latest;
    };
    const TDateTime now = today + 10.0 / 24;
    const Case cases[] = {
        // Today's note whose alarm fell on an earlier day.
        {"12 hours before 08:00 today", entryOf(today + 8.0 / 24, 7, 0), today, now, 1, T(2010, 6, 6, 20, 0)},
        {"1 day before 09:00 today", entryOf(today + 9.0 / 24, 8, 0), today, now, 1, T(2010, 6, 6, 9, 0)},
        {"3 days before, rung already", entryOf(today + 9.0 / 24, 9, T(2010, 6, 4, 9, 0)), today, now, 0, 0},
        {"yesterday's note is not today's", entryOf(today - 1 + 9.0 / 24, 0, 0), today, now, 0, 0},
        {"tomorrow's, due this morning", entryOf(today + 1 + 9.0 / 24, 8, 0), today, now, 1, T(2010, 6, 7, 9, 0)},
        {"tomorrow's, due later today", entryOf(today + 1 + 11.0 / 24, 8, 0), today, now, 0, 0},
        // The occurrence of today of a weekly note begun weeks ago: its own
        // ring only, not one for each week gone by.
        {"weekly, 1 day before today's", withRule(entryOf(T(2010, 5, 10, 9, 0), 8, 0), Weekly, MondayBit), today, now,
         1, T(2010, 6, 6, 9, 0)},
        // A daily note missed for three days: three rings, the latest named.
        {"daily, three days away", withRule(entryOf(T(2010, 6, 1, 8, 0), 0, T(2010, 6, 3, 8, 0)), Daily),
         T(2010, 6, 3, 18, 0), T(2010, 6, 6, 10, 0), 3, T(2010, 6, 6, 8, 0)},
        // Fifty years away: counted, the latest named, nothing kept per ring.
        {"daily, fifty years away", withRule(entryOf(T(1960, 6, 1, 8, 0), 0, T(1960, 6, 1, 8, 0)), Daily),
         T(1960, 6, 1, 9, 0), T(2010, 6, 1, 9, 0), 18262, T(2010, 6, 1, 8, 0)},
    };
    for (const Case &c : cases) {
        const TDueRings due = DueRingsFrom(c.entry, TAlarmOffset::Of(c.entry), c.from, c.to);
        EXPECT_EQ(due.count, c.count) << c.name;
        EXPECT_EQ(due.latest, c.latest) << c.name;
    }

    // Thousands of years away the counting stops; the latest ring is still
    // the one named.
    const TLBoxNoteData ancient = withRule(entryOf(T(1900, 1, 1, 8, 0), 0, T(1900, 1, 1, 8, 0)), Daily);
    const TDueRings due = DueRingsFrom(ancient, TAlarmOffset::Of(ancient), T(1900, 1, 1, 9, 0), T(9000, 1, 1, 9, 0));
    EXPECT_TRUE(due.more());
    EXPECT_EQ(due.latest, T(9000, 1, 1, 8, 0));
    EXPECT_EQ(MissedRingsLine(due.count), "missed more than 99999 times");
    EXPECT_EQ(MissedRingsLine(3), "missed 3 times");
    EXPECT_EQ(MissedRingsLine(1), "");
}

TEST(AlarmRings, SnoozeTimesCarryLikeTheCalendar)
{
    struct Case
    {
        TDateTime now;
        int amount, unit;
        TDateTime expected;
    };
    const Case cases[] = {
        {T(2010, 1, 31, 10, 0), 1, SnoozeMonths, T(2010, 3, 3, 10, 0)},
        {T(2012, 1, 31, 10, 0), 1, SnoozeMonths, T(2012, 3, 2, 10, 0)},
        {T(2012, 2, 29, 10, 0), 1, SnoozeYears, T(2013, 3, 1, 10, 0)},
        {T(2010, 3, 1, 23, 58), 5, SnoozeMinutes, T(2010, 3, 2, 0, 3)},
        {T(2010, 3, 1, 10, 2, 23), 5, SnoozeMinutes, T(2010, 3, 1, 10, 7, 23)},
        {T(2010, 12, 29, 10, 0), 1, SnoozeWeeks, T(2011, 1, 5, 10, 0)},
        {T(2010, 3, 1, 22, 0), 3, SnoozeHours, T(2010, 3, 2, 1, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeDateTime(SnoozeTime(c.now, c.amount, c.unit)), DecodeDateTime(c.expected))
            << FormatDateTime("c", c.now, TFormatSettings::us()).toStdString();
    // 99 years from 9950 stops at 9999.
    EXPECT_EQ(DecodeDateTime(SnoozeTime(T(9950, 6, 1, 10, 0), 99, SnoozeYears)).year, 9999);
}

TEST(AlarmRings, CascadeStaysOnTheScreen)
{
    const QSize screen(1024, 768), window(415, 264);
    EXPECT_EQ(CascadeOffset(60, screen, window), 60); // the sixth window of a batch
    // Past the right edge: back by screen - window + 10.
    EXPECT_EQ(CascadeOffset(620, screen, window), 620 - 619);
    EXPECT_EQ(CascadeOffset(510, screen, window), 510 - 514); // the bottom edge
    // A screen smaller than the window leaves the offset alone.
    EXPECT_EQ(CascadeOffset(30, QSize(300, 200), window), 30);
}

TEST(AlarmRings, WindowTexts)
{
    const TFormatSettings &us = TFormatSettings::us();
    EXPECT_EQ(AlarmTimeLine(T(2007, 9, 21, 11, 20), us), "Friday, September 21, 2007 - 11:20 AM");
    EXPECT_EQ(SnoozedFromLine(T(2007, 9, 21, 11, 20), us), "[Snoozed from Friday, September 21, 2007 11:20 AM]");
}

// ------------------------------------------------------------------ the scheduler

TEST_F(AlarmSchedulerTest, RingsAtTheFirstTickOfItsMinuteOnceWithSound)
{
    const int note = noteWithAlarm("dentist", T(2010, 6, 1, 14, 0), 2); // 15 minutes
    setSound(alarmOf(note), wav.fileName());
    start(T(2010, 6, 1, 13, 40, 30));
    tickAt(T(2010, 6, 1, 13, 40, 30)); // first check: nothing due yet
    tickThrough(T(2010, 6, 1, 13, 43, 58), T(2010, 6, 1, 13, 44, 59));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(scheduler->pendingCount(), 1); // queued by the check at 13:44
    std::vector<TCalendarChange> announced;
    QObject::connect(&calendar, &TOpenCalendar::changed, [&](const TCalendarChange &c) { announced.push_back(c); });
    tickAt(T(2010, 6, 1, 13, 45, 0));
    ASSERT_EQ(shownSubjects(), QStringList{"dentist"});
    EXPECT_EQ(host.shown[0].alarmTime, T(2010, 6, 1, 13, 45));
    EXPECT_EQ(host.sounds, QStringList{wav.fileName()});
    EXPECT_EQ(lastActivated(alarmOf(note)), T(2010, 6, 1, 13, 45));
    EXPECT_EQ(calendar.calendarData()->FindEntryById(note, EntryKind::Note)->lastActivated, T(2010, 6, 1, 13, 45));
    // The day lists learn of the ring as one change of that note.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].notes.changed, QList<int>{note});
    EXPECT_TRUE(announced[0].alarms.isEmpty());

    // Not again that day, nor after a restart later that day.
    tickThrough(T(2010, 6, 1, 13, 45, 1), T(2010, 6, 1, 13, 47, 5));
    tickAt(T(2010, 6, 1, 20, 0, 0));
    EXPECT_EQ(host.shown.size(), 1u);
    TAlarmScheduler again(source, clock, host);
    again.setLastRun(T(2010, 6, 1, 20, 0));
    clock.set(T(2010, 6, 1, 21, 0, 10));
    again.AlarmTimerTimer();
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(AlarmSchedulerTest, CatchUpAfterAbsenceShowsEverythingAtOnceOldestFirst)
{
    noteWithAlarm("today", T(2010, 6, 2, 7, 30), 0);
    noteWithAlarm("yesterday", T(2010, 6, 1, 12, 0), 0);
    noteWithAlarm("before the last run", T(2010, 5, 30, 12, 0), 0);
    noteWithAlarm("later today", T(2010, 6, 2, 9, 0), 0);
    start(T(2010, 6, 2, 8, 0, 5), T(2010, 6, 1, 9, 0));
    tickAt(T(2010, 6, 2, 8, 0, 5));
    EXPECT_EQ(shownSubjects(), (QStringList{"yesterday", "today"}));
    EXPECT_EQ(host.offsets, (std::vector<int>{10, 20}));
}

TEST_F(AlarmSchedulerTest, DailyNoteMissedForThreeDaysRingsOnceCountingTheMissedRings)
{
    const TDateTime first = T(2010, 6, 1, 8, 0);
    const int note = noteWithAlarm("walk", first, 0, 0, T(2010, 6, 1, 8, 0));
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, NoEnd, first, first + 1.0 / 24);
    noteWithAlarm("other", T(2010, 6, 3, 12, 0), 0);
    start(T(2010, 6, 4, 10, 0, 5), T(2010, 6, 1, 18, 0));
    tickAt(T(2010, 6, 4, 10, 0, 5));
    // One window for the three rings missed, naming the latest; another
    // alarm keeps its own window, oldest first.
    ASSERT_EQ(shownSubjects(), (QStringList{"other", "walk"}));
    EXPECT_EQ(host.shown[1].alarmTime, first + 3);
    EXPECT_EQ(host.shown[1].rings, 3);
    EXPECT_EQ(host.shown[0].rings, 1);
    EXPECT_EQ(lastActivated(alarmOf(note)), T(2010, 6, 4, 10, 0, 5));
    // Rung: the next day's ring is the next one, a single one.
    press(TAlarmAction::Close);
    press(TAlarmAction::Close);
    QCoreApplication::processEvents();
    tickThrough(T(2010, 6, 5, 7, 58, 59), T(2010, 6, 5, 8, 0, 1));
    ASSERT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(host.shown[2].alarmTime, first + 4);
    EXPECT_EQ(host.shown[2].rings, 1);
}

// Away with the program running: each day's ring takes the place of the
// unanswered window, which counts the rings it stands for.
TEST_F(AlarmSchedulerTest, UnansweredWindowIsReplacedByTheNextRingOfItsAlarm)
{
    const TDateTime first = T(2010, 6, 1, 8, 0);
    const int note = noteWithAlarm("pills", first, 0);
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, NoEnd, first, first + 1.0 / 24);
    noteWithAlarm("once", T(2010, 6, 2, 8, 0), 0);
    start(T(2010, 6, 1, 7, 58, 30));
    for (int day = 0; day < 3; ++day)
        tickThrough(first + day - 2.0 / 1440, first + day + 1.0 / 86400);
    ASSERT_EQ(host.shown.size(), 4u);
    EXPECT_EQ(host.shown.back().subject, "pills");
    EXPECT_EQ(host.shown.back().alarmTime, first + 2);
    EXPECT_EQ(host.shown.back().rings, 3);
    // "once" is another alarm: its window stays.
    EXPECT_EQ(scheduler->openCount(), 2);
    EXPECT_EQ(host.alive, 2);
}

// Fifty years away (and far more) leave one window, found without walking
// or keeping every ring.
TEST_F(AlarmSchedulerTest, LongAbsenceLeavesOneWindowPerAlarm)
{
    const TDateTime first = T(1960, 6, 1, 8, 0);
    const int note = noteWithAlarm("daily", first, 0, 0, first);
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, NoEnd, first, first + 1.0 / 24);
    start(T(2010, 6, 1, 9, 0, 5), T(1960, 6, 1, 9, 0));
    tickAt(T(2010, 6, 1, 9, 0, 5));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].rings, 18262);
    EXPECT_EQ(host.shown[0].alarmTime, T(2010, 6, 1, 8, 0));
}

// A note's alarm that fell on an earlier day than its occurrence rings at
// the next minute change: saved while the program runs, or found at start.
TEST_F(AlarmSchedulerTest, AlarmDueOnAnEarlierDayRingsAtTheNextMinuteChange)
{
    start(T(2010, 6, 7, 10, 0, 10));
    tickAt(T(2010, 6, 7, 10, 0, 10));
    struct Case
    {
        const char *subject;
        TDateTime start;
        int choice;
        bool weekly;
        TDateTime due;
    };
    const Case cases[] = {
        {"12 hours", T(2010, 6, 7, 8, 0), 7, false, T(2010, 6, 6, 20, 0)},
        {"1 day", T(2010, 6, 7, 14, 0), 8, false, T(2010, 6, 6, 14, 0)},
        {"1 month", T(2010, 6, 7, 18, 0), 10, false, T(2010, 5, 7, 18, 0)},
        // Weekly since May: today's meeting's alarm was yesterday.
        {"weekly, 1 day", T(2010, 5, 10, 9, 0), 8, true, T(2010, 6, 6, 9, 0)},
    };
    TDateTime now = T(2010, 6, 7, 10, 0, 20);
    for (const Case &c : cases) {
        const int note = noteWithAlarm(c.subject, c.start, c.choice);
        if (c.weekly)
            store.addRule(note, true, Weekly, 0, 1, MondayBit, 0, NoEnd, c.start, c.start + 1.0 / 24);
        clock.set(now);
        calendar.ReloadLayers();
        EXPECT_EQ(scheduler->pendingCount(), 1) << c.subject;
        tickAt(now = std::floor(now * 1440 + 1) / 1440 + 1e-9);
        ASSERT_FALSE(host.shown.empty()) << c.subject;
        EXPECT_EQ(host.shown.back().subject, c.subject);
        EXPECT_EQ(host.shown.back().alarmTime, c.due) << c.subject;
        EXPECT_EQ(host.shown.back().rings, 1) << c.subject;
        now += 10.0 / 86400;
    }
    EXPECT_EQ(host.shown.size(), std::size(cases));
    // Rung once: not again that day.
    tickThrough(now, now + 3.0 / 1440);
    EXPECT_EQ(host.shown.size(), std::size(cases));

    // The same rows found by the first check after a restart.
    ASSERT_TRUE(calendar.database().connection().exec("UPDATE ALARMS SET LastActivated = '' "));
    calendar.ReloadLayers();
    host.shown.clear();
    TAlarmScheduler again(source, clock, host);
    again.setLastRun(T(2010, 6, 7, 7, 0));
    clock.set(T(2010, 6, 7, 12, 0, 10));
    again.AlarmTimerTimer();
    EXPECT_EQ(host.shown.size(), std::size(cases));
}

TEST_F(AlarmSchedulerTest, FirstRunRingsWhatFellDueMinutesAgo)
{
    const int note = noteWithAlarm("call", T(2010, 6, 1, 10, 5), 1); // due 10:00
    start(T(2010, 6, 1, 10, 3, 30)); // no previous run
    tickAt(T(2010, 6, 1, 10, 3, 30));
    EXPECT_EQ(shownSubjects(), QStringList{"call"});
    EXPECT_GT(lastActivated(alarmOf(note)), 0);
}

TEST_F(AlarmSchedulerTest, RingsAcrossMidnightAndInTheMinuteOfStartUp)
{
    // Due at 23:59:30, between the check at 23:58 and the one at 23:59
    // whose target is already the next day.
    const int late = store.addAlarm("late", T(2010, 6, 1, 23, 59, 30), primary);
    // Due in the minute the program starts, after its first check.
    noteWithAlarm("startup", T(2010, 6, 1, 23, 57), 0);
    start(T(2010, 6, 1, 23, 56, 40));
    tickAt(T(2010, 6, 1, 23, 56, 40));
    tickThrough(T(2010, 6, 1, 23, 56, 58), T(2010, 6, 2, 0, 0, 2));
    EXPECT_EQ(shownSubjects(), (QStringList{"startup", "late"}));
    EXPECT_GT(lastActivated(late), T(2010, 6, 1, 23, 59));
}

TEST_F(AlarmSchedulerTest, OneMinuteSnoozeRequeuesTheWindowLongerOnesWriteARow)
{
    const int note = noteWithAlarm("tea", T(2010, 6, 1, 10, 0), 0);
    start(T(2010, 6, 1, 10, 0, 10));
    tickAt(T(2010, 6, 1, 10, 0, 10));
    ASSERT_EQ(host.shown.size(), 1u);

    // One minute: no row, the same window is back at the next minute with
    // the first due time as its snoozed-from time.
    host.last->amount = 1;
    host.last->unit = SnoozeMinutes;
    clock.set(T(2010, 6, 1, 10, 0, 20));
    press(TAlarmAction::Snooze);
    EXPECT_EQ(store.count("SNOOZE"), 0);
    EXPECT_EQ(scheduler->pendingCount(), 1);
    tickThrough(T(2010, 6, 1, 10, 0, 21), T(2010, 6, 1, 10, 1, 0));
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[1].originalTime, T(2010, 6, 1, 10, 0));
    EXPECT_EQ(host.shown[1].alarmTime, T(2010, 6, 1, 10, 1, 20));

    // Two minutes, snoozed at 10:02:23: a row for 10:04:23 keeping the
    // first due time; checked at 10:04, shown at 10:05, row gone.
    host.last->amount = 2;
    clock.set(T(2010, 6, 1, 10, 2, 23));
    press(TAlarmAction::Snooze);
    EXPECT_EQ(host.alive, 0);
    EXPECT_EQ(store.count("SNOOZE"), 1);
    EXPECT_EQ(store.scalar("SELECT AlarmDateTime FROM SNOOZE").toString(), "2010-06-01 10:04:23.000");
    EXPECT_EQ(store.scalar("SELECT OriginalDateTime FROM SNOOZE").toString(), "2010-06-01 10:00:00.000");
    EXPECT_EQ(store.scalar("SELECT Alarm_ID FROM SNOOZE").toInt(), alarmOf(note));
    tickThrough(T(2010, 6, 1, 10, 2, 24), T(2010, 6, 1, 10, 4, 59));
    EXPECT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(store.count("SNOOZE"), 0);
    tickAt(T(2010, 6, 1, 10, 5, 0));
    ASSERT_EQ(host.shown.size(), 3u);
    EXPECT_EQ(host.shown[2].originalTime, T(2010, 6, 1, 10, 0));
    EXPECT_EQ(host.shown[2].alarmTime, T(2010, 6, 1, 10, 4, 23));

    // No unit chosen: the window just goes.
    host.last->unit = -1;
    press(TAlarmAction::Snooze);
    EXPECT_EQ(store.count("SNOOZE"), 0);
    EXPECT_EQ(scheduler->pendingCount() + scheduler->openCount(), 0);
}

TEST_F(AlarmSchedulerTest, TwoAlarmsInOneMinuteCascadeWithOneSound)
{
    const int a = noteWithAlarm("first", T(2010, 6, 1, 10, 0), 0);
    noteWithAlarm("second", T(2010, 6, 1, 10, 0), 0);
    setSound(alarmOf(a), wav.fileName());
    const int missing = noteWithAlarm("third", T(2010, 6, 1, 10, 0), 0);
    setSound(alarmOf(missing), dir.filePath("none.wav"));
    start(T(2010, 6, 1, 9, 58, 30));
    tickThrough(T(2010, 6, 1, 9, 58, 30), T(2010, 6, 1, 10, 0, 1));
    EXPECT_EQ(shownSubjects(), (QStringList{"first", "second", "third"}));
    EXPECT_EQ(host.offsets, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(host.sounds, QStringList{wav.fileName()});
}

TEST_F(AlarmSchedulerTest, HiddenLayerDoesNotRingButItsSnoozeRowDoes)
{
    const int hidden = store.addLayer("hidden", false);
    const int note = noteWithAlarm("quiet", T(2010, 6, 1, 10, 0), 0, hidden);
    store.scalar("INSERT INTO SNOOZE (Alarm_ID, AlarmDateTime, OriginalDateTime) VALUES (?, ?, ?)",
                 {alarmOf(note), DateTimeToStoredText(T(2010, 6, 1, 10, 30)), DateTimeToStoredText(T(2010, 6, 1, 10, 0))});
    start(T(2010, 6, 1, 9, 58, 30));
    tickThrough(T(2010, 6, 1, 9, 58, 30), T(2010, 6, 1, 10, 29, 0));
    EXPECT_TRUE(host.shown.empty());
    tickThrough(T(2010, 6, 1, 10, 29, 1), T(2010, 6, 1, 10, 30, 1));
    ASSERT_EQ(shownSubjects(), QStringList{"quiet"});
    EXPECT_EQ(host.shown[0].originalTime, T(2010, 6, 1, 10, 0));
    EXPECT_EQ(store.count("SNOOZE"), 0);
}

TEST_F(AlarmSchedulerTest, MissingRowsAreSkippedAndDueSnoozesStillGo)
{
    store.scalar("INSERT INTO SNOOZE (Alarm_ID, AlarmDateTime, OriginalDateTime) VALUES (999, ?, ?)",
                 {DateTimeToStoredText(T(2010, 6, 1, 9, 0)), DateTimeToStoredText(T(2010, 6, 1, 8, 0))});
    const int note = noteWithAlarm("gone", T(2010, 6, 1, 10, 0), 0);
    start(T(2010, 6, 1, 10, 0, 30));
    store.scalar("DELETE FROM ALARMS WHERE ID = ?", {alarmOf(note)});
    tickAt(T(2010, 6, 1, 10, 0, 30));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(store.count("SNOOZE"), 0);
}

TEST_F(AlarmSchedulerTest, SavedNoteAlreadyDueRingsAtTheNextMinuteChange)
{
    start(T(2010, 6, 1, 10, 20, 10));
    tickAt(T(2010, 6, 1, 10, 20, 10));
    // Written now, due ten minutes ago; the day lists read it.
    noteWithAlarm("late entry", T(2010, 6, 1, 10, 10), 0);
    clock.set(T(2010, 6, 1, 10, 20, 30));
    calendar.ReloadLayers();
    EXPECT_EQ(scheduler->pendingCount(), 1);
    calendar.ReloadLayers(); // read again within the minute: still one window
    EXPECT_EQ(scheduler->pendingCount(), 1);
    tickAt(T(2010, 6, 1, 10, 21, 0));
    EXPECT_EQ(shownSubjects(), QStringList{"late entry"});
    tickThrough(T(2010, 6, 1, 10, 21, 1), T(2010, 6, 1, 10, 23, 0));
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(AlarmSchedulerTest, EditOpensTheAlarmsNoteAndInterruptsAnotherEdit)
{
    const int note = noteWithAlarm("review", T(2010, 6, 1, 10, 0), 0);
    start(T(2010, 6, 1, 10, 0, 10));
    tickAt(T(2010, 6, 1, 10, 0, 10));

    // No editor open: the editor opens on the note.
    host.current = {0, 0, 42};
    press(TAlarmAction::Edit);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].noteId, note);
    EXPECT_EQ(host.opened[0].alarmId, 0);
    EXPECT_EQ(host.opened[0].layerId, primary);
    EXPECT_EQ(host.alive, 0);

    // The editor shows another note: it is put aside with the layer that
    // was current, and the note opens once the host posts Reopen.
    ASSERT_TRUE(calendar.database().connection().exec("UPDATE ALARMS SET LastActivated = '' "));
    calendar.ReloadLayers();
    tickAt(T(2010, 6, 1, 10, 1, 0));
    tickAt(T(2010, 6, 1, 10, 2, 0));
    ASSERT_EQ(host.shown.size(), 2u);
    host.current = {77, 0, 5};
    host.editorOpen = true;
    host.editing = {77, EntryKind::Note};
    press(TAlarmAction::Edit);
    EXPECT_EQ(host.suspendedWithLayer, 5);
    EXPECT_EQ(host.opened.size(), 1u);
    scheduler->AlarmAction(0, TAlarmAction::Reopen);
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[1].noteId, note);

    // The editor shows this very note: nothing more happens.
    ASSERT_TRUE(calendar.database().connection().exec("UPDATE ALARMS SET LastActivated = '' "));
    calendar.ReloadLayers();
    tickAt(T(2010, 6, 1, 10, 3, 0));
    host.editorOpen = true;
    host.editing = {note, EntryKind::Note};
    host.suspendedWithLayer = -1;
    press(TAlarmAction::Edit);
    EXPECT_EQ(host.suspendedWithLayer, -1);
    EXPECT_EQ(host.opened.size(), 2u);
}

TEST_F(AlarmSchedulerTest, ButtonsPostTheirChoiceAndAStaleChoiceDoesNothing)
{
    noteWithAlarm("post", T(2010, 6, 1, 10, 0), 0);
    start(T(2010, 6, 1, 10, 0, 10));
    tickAt(T(2010, 6, 1, 10, 0, 10));
    ASSERT_EQ(scheduler->openCount(), 1);
    host.last->post(TAlarmAction::Close);
    EXPECT_EQ(scheduler->openCount(), 1); // posted, not yet carried out
    host.last->post(TAlarmAction::Edit); // the notification's press as well
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduler->openCount(), 0);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(host.alive, 0);
}

// At exit the open calendar goes before the windows' controller.
TEST(AlarmSchedulerLifetime, OutlivingTheCalendarIsSafe)
{
    StoreTestDb store;
    ScriptedPrompt prompt{ScriptedPrompt::YesWhenUnscripted};
    FixedClock clock{EncodeDateTime(2010, 6, 1, 10, 0)};
    FakeHost host;
    auto calendar = std::make_unique<TOpenCalendar>(clock, prompt);
    ASSERT_TRUE(calendar->Open(store.folder(), QString()));
    TOpenAlarmCalendar source(*calendar);
    auto scheduler = std::make_unique<TAlarmScheduler>(source, clock, host);
    scheduler->AlarmTimerTimer();
    calendar.reset();
    scheduler.reset();
}
