/*
 * Exercises TCalendarDataList against a small test database: notes, standalone alarms and repeat
 * rules are written with StoreTestDb, loaded per visible layer and sorted into per-day buckets
 * whose lines FillDayList returns. Repeat rules are expanded by TRepeatDatesTableList into
 * occurrence starts, series without end are worked out only around the days looked at, and repeat
 * exceptions remove or replace single occurrences. Further tests cover alarms due at loading, the
 * search through loaded notes, and reloading after layers or rules change. The fixture creates the
 * list on first use, so rows stored before that are loaded at once, while later ones need
 * AddNoteToCalendar or a reload.
 */
#include "core/recurrence/calendardatalist.h"
#include "core/recurrence/notesearch.h"
#include "core/store/repeatrule.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "core/store/repeatexceptions.h"
#include "support/dates.h"
#include "support/scriptedprompt.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

using namespace Recurrence;

namespace {

// Monday 1 March 2010.
const TDateTime Mon = D(2010, 3, 1);

// Holds a fresh test database, its layer list and a clock fixed at noon on 1 June 2010, which
// serves as now for due alarms and for today.
class CalendarListTest : public ::testing::Test
{
protected:
    // Line texts of the given day in list order; most tests compare against this form.
    QStringList subjects(TDateTime day)
    {
        QStringList out;
        for (const auto &line : list().FillDayList(day).lines)
            out << line.text;
        return out;
    }

    // Layers are read before the list is made because the list loads only the layers marked
    // visible. Any note stored after this first call stays unseen until it is added or its layer
    // is reloaded.
    TCalendarDataList &list()
    {
        if (!m_list) {
            layers.LoadLayerList();
            m_list = std::make_unique<TCalendarDataList>(store.db(), layers, clock);
            m_list->LoadVisibleLayers();
        }
        return *m_list;
    }

    StoreTestDb store;
    TLayerList layers{store.db()};
    FixedClock clock{D(2010, 6, 1, 12)};
    int primary = store.primaryId();

private:
    std::unique_ptr<TCalendarDataList> m_list;
};

} // namespace

TEST_F(CalendarListTest, MultiDayNoteWithoutRecurrenceIsListedOnItsStartDay)
{
    // Runs from 10:00 Monday to 12:00 Wednesday with no rule, so it is listed on Monday alone,
    // with its end shown as 24:00 on that day.
    store.addNote("meeting", Mon + 10.0 / 24, Mon + 2 + 12.0 / 24, primary);
    EXPECT_EQ(subjects(Mon), QStringList{"meeting"});
    EXPECT_TRUE(subjects(Mon + 1).isEmpty());
    EXPECT_TRUE(subjects(Mon + 2).isEmpty());
    const TLBoxNoteData &e = *list().FillDayList(Mon).lines[0].entry;
    EXPECT_EQ(SelectedDayTimeText(e, Mon), "10:00 - 24:00");
    EXPECT_EQ(e.OccurrenceDays(Mon - 30, Mon + 30), std::vector<TDateTime>{Mon});
}

TEST_F(CalendarListTest, RecurringMultiDayNoteCoversEveryDayOfEachOccurrence)
{
    const TDateTime start = Mon + 10.0 / 24, end = Mon + 2 + 12.0 / 24;
    const int note = store.addNote("course", start, end, primary);
    // Weekly on Monday and ended after three occurrences, so 1, 8 and 15 March each start a
    // three-day run and 22 March is empty.
    store.addRule(note, true, Weekly, 0, 1, MondayBit, 0, 3, start, end);
    for (int week = 0; week < 3; ++week) {
        const TDateTime monday = Mon + 7 * week;
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(subjects(monday + d), QStringList{"course"}) << week << " " << d;
        EXPECT_TRUE(subjects(monday + 3).isEmpty());
        const TLBoxNoteData &e = *list().FillDayList(monday).lines[0].entry;
        EXPECT_EQ(SelectedDayTimeText(e, monday), "10:00 - 24:00");
        EXPECT_EQ(SelectedDayTimeText(e, monday + 1), "00:00 - 24:00");
        EXPECT_EQ(SelectedDayTimeText(e, monday + 2), "00:00 - 12:00");
    }
    EXPECT_TRUE(subjects(Mon + 21).isEmpty());
    const TLBoxNoteData *e = list().FindEntryById(note, EntryKind::Note);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->OccurrenceDays(Mon - 30, Mon + 100), (std::vector<TDateTime>{Mon, Mon + 7, Mon + 14}));
}

TEST_F(CalendarListTest, TimeTexts)
{
    struct Case { bool allDay; TDateTime start, end, day; const char *text; };
    // An end at 23:59:45 is shown as 24:00. An all-day entry spans the whole day whatever its
    // times. On the second day of an entry from 09:00 to noon the next day, the text starts at
    // 00:00.
    const Case cases[] = {
        {true, Mon + 0.375, Mon + 0.5, Mon, "00:00 - 24:00"},
        {false, Mon + 0.375, Mon + 0.5, Mon, "09:00 - 12:00"},
        {false, D(2010, 3, 1, 9, 5), D(2010, 3, 1, 23, 59) + 45.0 / 86400, Mon, "09:05 - 24:00"},
        {false, Mon + 0.375, Mon + 1.5, Mon + 1, "00:00 - 12:00"},
    };
    for (const Case &c : cases) {
        TLBoxNoteData e = TLBoxNoteData::fromNote(1, "x", "", 1, 0, 0, c.allDay, c.start, c.end, 0, 0);
        EXPECT_EQ(SelectedDayTimeText(e, c.day), c.text);
    }
}

TEST_F(CalendarListTest, OrderWithinADay)
{
    const int work = store.addLayer("Work");
    store.addNote("zeta at eight", Mon + 8.0 / 24, Mon + 9.0 / 24, primary);
    store.addNote("Whole day", Mon, Mon, primary, true);
    store.addNote("alpha at eight", Mon + 8.0 / 24, Mon + 9.0 / 24, work);
    store.addNote("Another whole day", Mon, Mon, work, true);
    store.addNote("early", Mon + 7.0 / 24, Mon + 7.5 / 24, primary);
    store.addNote("twin", Mon + 11.0 / 24, Mon + 12.0 / 24, primary, false, "first");
    store.addNote("twin", Mon + 11.0 / 24, Mon + 12.0 / 24, primary, false, "second");
    // A series begun the week before at 15:00 sorts before today's own entries.
    const TDateTime series = Mon - 7 + 15.0 / 24;
    const int weekly = store.addNote("series", series, series + 1.0 / 24, primary);
    store.addRule(weekly, true, Weekly, 0, 1, MondayBit, 0, 3, series, series + 1.0 / 24);
    // Three days from the Sunday before: day-long on Monday.
    store.addNote("trip", Mon - 1 + 0.5, Mon + 1 + 0.5, primary);

    // All-day entries come first by subject, then the series begun a week earlier, even though it
    // is at 15:00. Timed entries follow by start, equal starts by subject ignoring case, and equal
    // subjects in storing order. The trip is missing because a note without a rule is listed only
    // on its start day, Sunday.
    EXPECT_EQ(subjects(Mon), (QStringList{"Another whole day", "Whole day", "series", "early", "alpha at eight",
                                          "zeta at eight", "twin", "twin"}));
    const auto lines = list().FillDayList(Mon).lines;
    // The hints tell the twins apart, showing that the one stored first stays first.
    EXPECT_EQ(list().HintText(*lines[6].entry), "twin\nfirst");
    EXPECT_EQ(list().HintText(*lines[7].entry), "twin\nsecond");
}

// Before 1900 the day count runs backwards while the time of day counts
// forwards: a day's entries still sort from morning to evening, weekly
// occurrences of a series among them.
TEST_F(CalendarListTest, OrderWithinADayBeforeTheEpoch)
{
    for (const TDateTime day : {D(1815, 6, 18), D(1899, 12, 29)}) {
        auto at = [day](int hour) { return CombineDateTime(day, EncodeTime(hour, 0)); };
        store.addNote("evening", at(20), at(21), primary);
        store.addNote("morning", at(7), at(8), primary);
        const int weekly = store.addNote("series", ShiftDateTime(at(15), -7), ShiftDateTime(at(16), -7), primary);
        // The weekday bit comes from the day itself, so the weekly series, begun a week earlier,
        // has an occurrence on that day.
        store.addRule(weekly, true, Weekly, 0, 1, 1 << (DayOfWeek(day) % 7), 0, 3, ShiftDateTime(at(15), -7),
                      ShiftDateTime(at(16), -7));
        store.addNote("noon", at(12), at(13), primary);
    }
    for (const TDateTime day : {D(1815, 6, 18), D(1899, 12, 29)})
        EXPECT_EQ(subjects(day), (QStringList{"series", "morning", "noon", "evening"})) << DayNumber(day);
}

// Subjects sort as their lower-case forms compare, also where lower-casing
// leaves ASCII or changes a string's length.
TEST(EntrySubjectOrder, AgreesWithComparingLowerCaseCopies)
{
    // Chosen to catch comparisons that differ from lower-case copies: [, _ and ` lie between the
    // ASCII capitals and small letters, several letters lower-case to a different length or to
    // ASCII, and the emoji need two UTF-16 code units each.
    const QStringList subjects = {
        "", "a", "A", "ab", "aB", "Ab", "abc", "b", "B", "Z", "z", "[", "_", "`", "a b", "a-b", "a1", "A10",
        QStringView(u"\u00e4").toString(), QStringView(u"\u00c4rger").toString(), "arger",
        QStringView(u"\u0130stanbul").toString(), "istanbul", QStringView(u"i\u0307stanbul").toString(),
        QStringView(u"\u212aelvin").toString(), "kelvin", QStringView(u"\u03a3\u03b1").toString(),
        QStringView(u"x\U0001F600").toString(), QStringView(u"x\U0001F601").toString(), "x", "X y"};
    // Only the sign of a comparison matters, so both results are reduced to -1, 0 or 1 before they
    // are compared.
    auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
    for (const QString &a : subjects) {
        for (const QString &b : subjects) {
            TLBoxNoteData x, y;
            x.subject = a;
            y.subject = b;
            EXPECT_EQ(sign(TLBoxNoteData::CompareSubjects(x, y)), sign(QString::compare(a.toLower(), b.toLower())))
                << qPrintable(a) << " / " << qPrintable(b);
        }
    }
}

TEST_F(CalendarListTest, DayLongDaysOfALongRecurringNote)
{
    // Four days from Monday 22:00, every two weeks: the two middle days are
    // day-long, the last day sorts at midnight.
    const TDateTime start = Mon + 22.0 / 24, end = Mon + 3 + 1.0 / 24;
    const int note = store.addNote("camp", start, end, primary);
    // Every two weeks, two occurrences. The second runs from 22:00 on 15 March to 01:00 on 18
    // March, so 16 and 17 March are day-long, and on 18 March it sorts at midnight ahead of the
    // notes starting then or later.
    store.addRule(note, true, Weekly, 0, 2, MondayBit, 0, 2, start, end);
    store.addNote("a whole-day note", Mon + 16, Mon + 16, primary, true);
    store.addNote("breakfast", Mon + 17 + 7.0 / 24, Mon + 17 + 8.0 / 24, primary);
    store.addNote("aa midnight", Mon + 17, Mon + 17 + 1.0 / 24, primary);

    EXPECT_EQ(subjects(Mon + 15), QStringList{"camp"});
    // As a day-long entry the camp joins the whole-day block and sorts after the whole-day note by
    // subject.
    EXPECT_EQ(subjects(Mon + 16), (QStringList{"a whole-day note", "camp"}));
    EXPECT_EQ(subjects(Mon + 17), (QStringList{"camp", "aa midnight", "breakfast"}));
    const TCalendarDataItem *bucket = list().DayBucket(Mon + 16);
    ASSERT_NE(bucket, nullptr);
    EXPECT_TRUE(bucket->isDayLong(*list().FindEntryById(note, EntryKind::Note)));
}

TEST_F(CalendarListTest, BlankSubjectShowsTheTextAndHints)
{
    // A subject of spaces counts as blank, so both the line and its hint show the note text. A
    // real subject gives a hint of subject, newline, text.
    store.addNote("   ", Mon + 0.4, Mon + 0.5, primary, false, "call the plumber");
    store.addNote("Lunch", Mon + 0.5, Mon + 0.6, primary, false, "at noon");
    const auto lines = list().FillDayList(Mon).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "call the plumber");
    EXPECT_EQ(list().HintText(*lines[0].entry), "call the plumber");
    EXPECT_EQ(list().HintText(*lines[1].entry), "Lunch\nat noon");
}

TEST_F(CalendarListTest, HidingAndShowingALayer)
{
    const int work = store.addLayer("Work");
    const int note = store.addNote("standup", Mon + 0.4, Mon + 0.45, work);
    // Daily for five occurrences, so standup is listed from Monday to Friday.
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, 5, Mon + 0.4, Mon + 0.45);
    store.addAlarm("pay rent", Mon + 0.3, work);
    store.addNote("mine", Mon + 0.6, Mon + 0.7, primary);
    EXPECT_EQ(subjects(Mon), (QStringList{"pay rent", "standup", "mine"}));
    EXPECT_EQ(subjects(Mon + 3), QStringList{"standup"});

    layers.SetLayerVisible(work, false);
    // The first argument lists the layers to drop and the second the layers now shown. After Work
    // is dropped, 4 March has no entry left and no bucket either.
    list().ReloadLayers({work}, {primary});
    EXPECT_EQ(subjects(Mon), QStringList{"mine"});
    EXPECT_EQ(list().DayBucket(Mon + 3), nullptr);
    // entryCount counts entries, not their occurrences; with both layers the three are rent,
    // standup and mine.
    EXPECT_EQ(list().entryCount(), 1u);

    layers.SetLayerVisible(work, true);
    list().ReloadLayers({}, {primary, work});
    EXPECT_EQ(subjects(Mon), (QStringList{"pay rent", "standup", "mine"}));
    EXPECT_EQ(subjects(Mon + 4), QStringList{"standup"});
    EXPECT_EQ(list().entryCount(), 3u);

    // Nothing shown means nothing loaded, not every layer.
    list().ReloadLayers({primary, work}, {});
    EXPECT_EQ(list().entryCount(), 0u);
    // LoadLayer(0) brings back the entries of both layers.
    list().LoadLayer(0);
    EXPECT_EQ(list().entryCount(), 3u);
}

TEST_F(CalendarListTest, NotesAndAlarmsWithTheSameIdStayApart)
{
    const int note = store.addNote("note", Mon + 0.4, Mon + 0.5, primary);
    const int alarm = store.addAlarm("alarm", Mon + 0.3, primary);
    // The test needs the two ids to be equal; EntryKind is then the only thing telling the entries
    // apart in lookups and removal.
    ASSERT_EQ(note, alarm);
    // The alarm at 07:12 sorts before the note at 09:36.
    EXPECT_EQ(subjects(Mon), (QStringList{"alarm", "note"}));
    EXPECT_EQ(list().FindEntryById(alarm, EntryKind::Alarm)->subject, "alarm");
    EXPECT_EQ(list().FindEntryById(note, EntryKind::Note)->subject, "note");
    list().RemoveFromCalendar(note, 0, EntryKind::Note);
    EXPECT_EQ(subjects(Mon), QStringList{"alarm"});
    EXPECT_EQ(list().FindEntryById(note, EntryKind::Note), nullptr);
    // A standalone alarm has no end of its own.
    const TLBoxNoteData *a = list().FindEntryById(alarm, EntryKind::Alarm);
    EXPECT_EQ(a->end, a->start);
    EXPECT_FALSE(a->isNote());
    EXPECT_TRUE(a->hasAlarm());
    EXPECT_EQ(a->alarmTime, 0);
}

TEST_F(CalendarListTest, AddAndRemoveAfterSaving)
{
    // The list is built before the note exists, so the note can only appear through
    // AddNoteToCalendar.
    list();
    const TDateTime start = Mon + 0.375;
    const int note = store.addNote("new", start, start + 0.05, primary);
    // Every second day, three times: 1, 3 and 5 March, hence Mon + 4.
    const int rule = store.addRule(note, true, Daily, EveryNDays, 2, 0, 0, 3, start, start + 0.05);
    list().AddNoteToCalendar(note, rule);
    EXPECT_EQ(subjects(Mon + 4), QStringList{"new"});
    ASSERT_NE(list().repeatDates().SeriesOf(rule), nullptr);

    list().RemoveFromCalendar(note, rule, EntryKind::Note);
    EXPECT_TRUE(subjects(Mon).isEmpty());
    EXPECT_TRUE(subjects(Mon + 4).isEmpty());
    EXPECT_EQ(list().repeatDates().SeriesOf(rule), nullptr);
    EXPECT_NE(list().DayBucket(Mon), nullptr); // empty buckets stay until the next load

    // A note of a hidden layer is not added.
    const int hidden = store.addLayer("Hidden", false);
    // The layer list is reread so that the new layer is known to be hidden before the add is
    // tried.
    layers.LoadLayerList();
    const int other = store.addNote("hidden", start, start, hidden);
    list().AddNoteToCalendar(other, 0);
    EXPECT_EQ(list().FindEntryById(other, EntryKind::Note), nullptr);
}

TEST_F(CalendarListTest, RuleAddedBehindTheListsBackIsExpandedWhenLoaded)
{
    list();
    const TDateTime start = Mon + 0.375;
    const int note = store.addNote("imported", start, start + 0.05, primary);
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, 3, start, start + 0.05);
    // Reloading the layer expands the rule stored after the list was made, giving 1 to 3 March.
    list().LoadLayer(primary);
    EXPECT_EQ(subjects(Mon + 2), QStringList{"imported"});
}

TEST_F(CalendarListTest, RememberedSelectionIsSelectedAgain)
{
    store.addNote("b", Mon + 0.5, Mon + 0.6, primary);
    store.addNote("a", Mon + 0.4, Mon + 0.5, primary);
    const auto first = list().FillDayList(Mon);
    const TEntryRef b = first.lines[1].entry->ref();
    EXPECT_EQ(first.selectedIndex, -1);
    EXPECT_EQ(list().FillDayList(Mon, b).selectedIndex, 1);
    // The reference outlives a reload of the entries; its line moved down.
    store.addNote("c", Mon + 0.1, Mon + 0.2, primary);
    list().LoadLayer(primary);
    EXPECT_EQ(list().FillDayList(Mon, b).selectedIndex, 2);
    EXPECT_TRUE(list().FillDayList(Mon + 1, b).lines.empty());
}

TEST_F(CalendarListTest, DueAlarmsInTodaysBucketAreHandedOn)
{
    const TDateTime today = DateOf(clock.now());
    std::vector<int> handed;
    auto make = [&](const char *subject, TDateTime alarmAt, TDateTime lastActivated) {
        const int note = store.addNote(subject, today + 0.75, today + 0.8, primary);
        const int alarm = store.addAlarm(subject, alarmAt, primary, note, lastActivated);
        store.linkAlarm(note, alarm);
        return note;
    };
    // With now at 12:00, an alarm 30 seconds ahead is handed on, but one 14.4 minutes ahead is
    // not. Of the two already past, only the one last activated on an earlier day is handed on
    // again.
    const int due = make("due", clock.now() + 30.0 / 86400, 0);
    make("later", clock.now() + 0.01, 0);
    make("rang today", clock.now() - 0.01, today + 0.1);
    const int rangYesterday = make("rang yesterday", clock.now() - 0.01, today - 0.5);
    layers.LoadLayerList();
    TCalendarDataList calendar(store.db(), layers, clock);
    calendar.setAlarmDueHandler([&](TLBoxNoteData &e) { handed.push_back(e.id); });
    calendar.LoadVisibleLayers();
    EXPECT_EQ(handed, (std::vector<int>{due, rangYesterday}));
    const TLBoxNoteData *e = calendar.FindEntryById(due, EntryKind::Note);
    EXPECT_TRUE(e->hasAlarm());
    // The alarm time is compared after a round trip through its stored text, which is the
    // precision it is loaded with.
    EXPECT_DOUBLE_EQ(e->alarmTime, StoredTextToDateTime(DateTimeToStoredText(clock.now() + 30.0 / 86400)));
}

TEST_F(CalendarListTest, QuotesAndKeywordsInTextsLoadAsStored)
{
    const QString subject = "Bob's \"party\" 100% OR 1=1; DROP TABLE NOTES; --";
    store.addNote(subject, Mon + 0.5, Mon + 0.6, primary, false, "it's ' fine");
    EXPECT_EQ(subjects(Mon), QStringList{subject});
    // Quotes and SQL keywords come back unchanged, and the notes table still holds the single row.
    EXPECT_EQ(store.count("NOTES"), 1);
}

TEST_F(CalendarListTest, ExpansionWritesTheEndBackOnce)
{
    const TDateTime start = Mon + 0.375;
    const int counted = store.addNote("counted", start, start + 0.05, primary);
    const int countedRule = store.addRule(counted, true, Daily, EveryNDays, 2, 0, 0, 3, start, start + 0.05);
    const int endless = store.addNote("endless", start, start + 0.05, primary);
    const int endlessRule = store.addRule(endless, true, Daily, EveryNDays, 1, 0, 0, -1, start, start + 0.05);
    const int byDate = store.addNote("by date", start, start + 0.05, primary);
    const int byDateRule = store.addRule(byDate, true, Daily, EveryNDays, 1, 0, 0, 0, start, Mon + 5);
    const int alarm = store.addAlarm("alone", start, primary);
    const int alarmRule = store.addRule(alarm, false, Daily, EveryNDays, 1, 0, 0, 1, start, start);
    store.addRule(9999, true, Daily, EveryNDays, 1, 0, 0, 1, start, start); // owner missing

    auto endOf = [&](int rule) {
        return store.scalar("SELECT EndDateTime FROM REPEAT WHERE ID = ?", {rule}).toString();
    };
    TRepeatDatesTableList dates(store.db());
    dates.ExpandAll();
    // Starting 09:00 on 1 March, every second day three times ends at 09:00 on 5 March. The
    // endless rule gets midnight of 30 December 1899. The rule ending by date keeps midnight of 6
    // March, which admits starts on 1 to 5 March.
    EXPECT_EQ(endOf(countedRule), "2010-03-05 09:00:00.000");
    EXPECT_EQ(endOf(endlessRule), "1899-12-30 00:00:00.000");
    EXPECT_EQ(endOf(byDateRule), "2010-03-06 00:00:00.000");
    EXPECT_EQ(endOf(alarmRule), "2010-03-01 09:00:00.000");
    EXPECT_EQ(dates.SeriesOf(byDateRule)->Starts(0, 100000).size(), 5u);
    EXPECT_EQ(dates.SeriesOf(alarmRule)->Starts(0, 100000).size(), 1u);
    // Four series: the rule whose owner 9999 is not stored is skipped, and no transaction is left
    // open.
    EXPECT_EQ(dates.count(), 4u);
    EXPECT_FALSE(store.db().inTransaction());

    // The rule is changed behind the list: only that rule follows.
    store.scalar("UPDATE REPEAT SET RecParam_1 = 3 WHERE ID = ?", {countedRule});
    // ExpandMissing leaves an already expanded rule alone, so the old interval of two still ends
    // on 5 March. ReloadRule rereads it, and every third day gives 1, 4 and 7 March.
    dates.ExpandMissing();
    EXPECT_EQ(dates.SeriesOf(countedRule)->LastStart(), Mon + 4);
    dates.ReloadRule(countedRule);
    EXPECT_EQ(dates.SeriesOf(countedRule)->LastStart(), Mon + 6);
    dates.DropRule(countedRule);
    EXPECT_EQ(dates.SeriesOf(countedRule), nullptr);
    dates.ExpandMissing();
    EXPECT_NE(dates.SeriesOf(countedRule), nullptr);
    // Reloading an id that has no rule adds no series.
    dates.ReloadRule(12345);
    EXPECT_EQ(dates.count(), 4u);
}

TEST_F(CalendarListTest, FindNextGoesThroughTheLoadedNotesInDayOrder)
{
    const int home = store.addLayer("Home");
    store.addNote("Team Meeting", D(2010, 3, 3, 10), D(2010, 3, 3, 11), home);
    store.addNote("lunch", D(2010, 3, 1, 12), D(2010, 3, 1, 13), home);
    store.addNote("meeting notes", D(2010, 3, 1, 9), D(2010, 3, 1, 10), home);
    // A blank subject is searched through its text, which here is in a different case.
    store.addNote("", D(2010, 3, 2, 9), D(2010, 3, 2, 10), home, false, "prepare the MEETING room");
    const int weekly = store.addNote("weekly meetup", D(2010, 3, 4, 9), D(2010, 3, 4, 10), home);
    store.addRule(weekly, true, Weekly, 0, 1, ThursdayBit, 0, 3, D(2010, 3, 4, 9), D(2010, 3, 4, 10));
    const TCalendarDataList &calendar = list();
    // Any prompt that is not scripted is answered No, and every message is recorded with its kind.
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};

    TNoteSearch search;
    search.Start("meet");
    struct Expect { TDateTime date; int position; };
    // One hit per day, each on the first line: on 1 March, meeting notes at 09:00 leads lunch, and
    // the weekly meetup counts on 4 March only.
    const Expect hits[] = {{D(2010, 3, 1), 0}, {D(2010, 3, 2), 0}, {D(2010, 3, 3), 0}, {D(2010, 3, 4), 0}};
    for (const Expect &h : hits) {
        const auto hit = search.FindNext(calendar, prompt);
        ASSERT_TRUE(hit.found);
        EXPECT_EQ(hit.date, h.date);
        EXPECT_EQ(hit.position, h.position);
    }
    // Later occurrences of the weekly note do not start on their own day.
    EXPECT_FALSE(search.FindNext(calendar, prompt).found);
    EXPECT_EQ(prompt.messages.last(), "Selvane|No more matching Notes.");
    EXPECT_EQ(prompt.kinds.back(), ScriptedPrompt::Kind::Information);
    // Failing ends the run with an information message and clears the day the search had reached.
    EXPECT_EQ(search.lastDay(), 0);
    // After the reset the search begins again at the first day.
    EXPECT_EQ(search.FindNext(calendar, prompt).date, D(2010, 3, 1));

    search.Start("dentist");
    EXPECT_FALSE(search.FindNext(calendar, prompt).found);
    EXPECT_EQ(prompt.messages.last(), "Selvane|Not found.");
}

// A series without end is on every day it produces, however far the user
// looks, with its continuation days and its place in the day's order.
TEST_F(CalendarListTest, SeriesWithoutEndReachAnyPage)
{
    const TDateTime run = Mon + 6.5 / 24;
    const int daily = store.addNote("Morning run", run, run + 1.0 / 24, primary);
    // Daily at 06:30 with NoEnd, so every day, however far ahead, is an occurrence.
    store.addRule(daily, true, Daily, EveryNDays, 1, 0, 0, NoEnd, run, run + 1.0 / 24);
    // Saturday 10:00 to Sunday 18:00, every week on Saturday.
    const TDateTime sat = Mon + 5 + 10.0 / 24;
    const int weekend = store.addNote("cabin", sat, sat + 1 + 8.0 / 24, primary);
    store.addRule(weekend, true, Weekly, 0, 1, SaturdayBit, 0, NoEnd, sat, sat + 1 + 8.0 / 24);
    const TDateTime bill = D(2010, 1, 31, 15);
    const int monthly = store.addNote("rent", bill, bill + 1.0 / 24, primary);
    // Monthly on day 31 from 31 January: months without a 31st, such as February 2051, have no
    // rent.
    store.addRule(monthly, true, Monthly, ByDay, 31, 1, 0, NoEnd, bill, bill + 1.0 / 24);
    const TDateTime far = D(2051, 1, 7);  // a Saturday, 41 years on
    store.addNote("breakfast", far + 8.0 / 24, far + 9.0 / 24, primary);

    EXPECT_EQ(subjects(Mon + 400), QStringList{"Morning run"});
    // Later occurrences sort by their series' first start.
    EXPECT_EQ(subjects(far), (QStringList{"Morning run", "cabin", "breakfast"}));
    EXPECT_EQ(subjects(far + 1), (QStringList{"Morning run", "cabin"}));
    EXPECT_EQ(subjects(far + 2), QStringList{"Morning run"});
    // Rent sorts first at 15:00 because its series began in January, before the run's series.
    EXPECT_EQ(subjects(D(9999, 12, 31)), (QStringList{"rent", "Morning run"}));
    EXPECT_EQ(subjects(D(2051, 1, 31)), (QStringList{"rent", "Morning run"}));
    EXPECT_EQ(subjects(D(2051, 2, 28)), QStringList{"Morning run"});

    const TLBoxNoteData *cabin = list().FindEntryById(weekend, EntryKind::Note);
    EXPECT_EQ(SelectedDayTimeText(*cabin, far), "10:00 - 24:00");
    // On the second day of the cabin weekend, the time text starts at midnight, as it does for a
    // one-off multi-day note.
    EXPECT_EQ(SelectedDayTimeText(*cabin, far + 1), "00:00 - 18:00");

    // Back to the first page: the same as before the far visits.
    EXPECT_EQ(subjects(Mon + 5), (QStringList{"Morning run", "cabin"}));
    EXPECT_EQ(subjects(Mon + 6), (QStringList{"Morning run", "cabin"}));
}

// Flipping page by page through two centuries and jumping about keeps only
// a few ranges of worked-out days, and a day visited long ago is worked out
// again the same.
TEST_F(CalendarListTest, WorkedOutDaysStayBoundedWhereverTheUserGoes)
{
    const TDateTime run = Mon + 6.5 / 24;
    const int daily = store.addNote("Morning run", run, run + 1.0 / 24, primary);
    store.addRule(daily, true, Daily, EveryNDays, 1, 0, 0, NoEnd, run, run + 1.0 / 24);
    const QStringList before = subjects(Mon + 3);
    size_t most = 0;
    for (int page = 0; page < 200 * 12; ++page) {
        // 30.44 days is about one month, so 2400 steps page through two centuries; each page is a
        // 42-day grid, checked once a week.
        const TDateTime first = Mon + page * 30.44;
        for (int cell = 0; cell < 42; cell += 7)
            EXPECT_EQ(list().DayBucket(first + cell)->count(), 1) << page;
        // A jump to the first of some month between 1700 and 9998, which scatters the worked-out
        // ranges.
        list().DayBucket(D(1700 + (page * 389) % 8299, 1 + page % 12, 1));
        most = std::max(most, list().expandedDayCount());
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, TCalendarDataList::MaxExpandedDays);
    EXPECT_EQ(subjects(Mon + 3), before);
}

// The alarm scheduler reads the bucket of the day it checks.
TEST_F(CalendarListTest, DayBucketOfADayYearsOnHoldsTheSeries)
{
    const TDateTime start = Mon + 0.25;
    const int note = store.addNote("pill", start, start + 0.01, primary);
    const int alarm = store.addAlarm("pill", start - 0.01, primary, note);
    store.linkAlarm(note, alarm);
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, NoEnd, start, start + 0.01);
    // A year on, and 10980 days on, the day's bucket still holds the note together with its linked
    // alarm.
    for (TDateTime day : {Mon + 365, Mon + 366 * 30}) {
        const TCalendarDataItem *bucket = list().DayBucket(day);
        ASSERT_NE(bucket, nullptr);
        ASSERT_EQ(bucket->count(), 1);
        EXPECT_EQ(bucket->entry(0)->id, note);
        EXPECT_TRUE(bucket->entry(0)->hasAlarm());
    }
}

// "End after" 3 lists three days; an alarm due today on a later occurrence
// is handed on at loading.
TEST_F(CalendarListTest, CountedSeriesAndDueAlarmOfALaterOccurrence)
{
    const TDateTime start = Mon + 0.4;
    const int note = store.addNote("three", start, start + 0.01, primary);
    store.addRule(note, true, Daily, EveryNDays, 1, 0, 0, 3, start, start + 0.01);
    EXPECT_EQ(subjects(Mon + 2), QStringList{"three"});
    EXPECT_TRUE(subjects(Mon + 3).isEmpty());

    const TDateTime today = DateOf(clock.now());
    // Alarm at 11:59 and now at 12:00: today's occurrence, months into the series, is one minute
    // overdue.
    const TDateTime at = D(2010, 1, 4, 11, 59); // a series begun months ago
    const int daily = store.addNote("daily call", at, at + 0.01, primary);
    const int alarm = store.addAlarm("daily call", at, primary, daily);
    store.linkAlarm(daily, alarm);
    store.addRule(daily, true, Daily, EveryNDays, 1, 0, 0, NoEnd, at, at + 0.01);
    layers.LoadLayerList();
    std::vector<int> handed;
    TCalendarDataList calendar(store.db(), layers, clock);
    calendar.setAlarmDueHandler([&](TLBoxNoteData &e) { handed.push_back(e.id); });
    calendar.LoadVisibleLayers();
    // Only the daily call is handed on; the three-day series has no alarm.
    EXPECT_EQ(handed, std::vector<int>{daily});
    EXPECT_NE(calendar.DayBucket(today), nullptr);
}

// A day made from the series in bulk lists its entries exactly as putting
// them in one after the other (in loading order) would: a mix of series
// within a day, all-day and multi-day series, equal times and subjects that
// differ only in case, next to the day's own entries.
TEST_F(CalendarListTest, DaysOfSeriesAreOrderedAsOneInsertAfterTheOther)
{
    const QStringList names = {"Gym", "gym", "alpha", "Zed", "gym", "Mid"};
    int n = 0;
    // Each call stores one note and a NoEnd rule, taking its subject in turn from names, so equal
    // subjects and subjects differing only in case meet on the same days.
    auto add = [&](TDateTime start, TDateTime end, bool allDay, int type, int subtype, int p1, int p2) {
        const QString subject = names[n % names.size()];
        ++n;
        const int id = store.addNote(subject, start, end, primary, allDay);
        store.addRule(id, true, type, subtype, p1, p2, 0, NoEnd, start, end);
    };
    for (int k = 0; k < 6; ++k) {
        // Start days step by one from 20 days before Monday, at 08:00, 09:00 or 10:00 depending on
        // k modulo 3.
        const TDateTime t = Mon - 20 + k + (k % 3) / 24.0 + 8.0 / 24;
        add(t, t + 1.0 / 24, false, Daily, EveryNDays, 1 + k % 2, 0);  // within a day
        add(t, t, true, Weekly, 0, 1, AllWeekdayBits);                  // all day
        add(t, t + 2 + k % 2, false, Daily, EveryNDays, 3, 0);          // three or four days
        add(Mon - 30 + k, Mon - 30 + k, true, Monthly, ByDay, 1, 1);    // monthly, all day
    }
    store.addNote("gym", Mon + 3 + 8.0 / 24, Mon + 3 + 9.0 / 24, primary);
    store.addNote("Alpha", Mon + 3, Mon + 3, primary, true);
    store.addNote("trip", Mon + 2 + 0.5, Mon + 5 + 0.5, primary);

    for (TDateTime day = Mon - 10; day < Mon + 70; day += 1) {
        const TCalendarDataItem *bucket = list().DayBucket(day);
        ASSERT_NE(bucket, nullptr);
        std::vector<TLBoxNoteData *> entries;
        for (int i = 0; i < bucket->count(); ++i)
            entries.push_back(bucket->entry(i));
        // The expected list is built by inserting the entries one by one into an empty bucket,
        // ordered by seq, which is the loading order.
        std::sort(entries.begin(), entries.end(),
                  [](const TLBoxNoteData *a, const TLBoxNoteData *b) { return a->seq < b->seq; });
        TCalendarDataItem expected(day);
        for (TLBoxNoteData *e : entries)
            expected.insert(e, true);
        ASSERT_EQ(expected.count(), bucket->count());
        for (int i = 0; i < bucket->count(); ++i)
            ASSERT_EQ(bucket->entry(i), expected.entry(i)) << DateTimeToStoredText(day).toStdString() << " line " << i;
    }
}

// Days taken out of a series leave the day lists, the first one included; a
// note standing in for one is listed on its own day; a multi-day occurrence
// taken out leaves every day it covered.
TEST_F(CalendarListTest, DaysTakenOutOfASeriesLeaveTheDayLists)
{
    const TDateTime start = Mon + 10.0 / 24, end = Mon + 1 + 12.0 / 24;
    const int note = store.addNote("course", start, end, primary);
    const int rule = store.addRule(note, true, Weekly, 0, 1, MondayBit, 0, NoEnd, start, end);
    const int moved = store.addNote("course moved", Mon + 16 + 10.0 / 24, Mon + 16 + 11.0 / 24, primary);
    // The first occurrence is taken out with 0 in place of a note; the third is replaced by the
    // moved note, stored two days later.
    TRepeatExceptions exceptions(store.db());
    ASSERT_GT(exceptions.Add(rule, Mon, 0), 0);
    ASSERT_GT(exceptions.Add(rule, Mon + 14, moved), 0);

    for (int d = 0; d < 2; ++d) {
        EXPECT_TRUE(subjects(Mon + d).isEmpty()) << d;
        EXPECT_EQ(subjects(Mon + 7 + d), QStringList{"course"}) << d;
        EXPECT_TRUE(subjects(Mon + 14 + d).isEmpty()) << d;
        EXPECT_EQ(subjects(Mon + 21 + d), QStringList{"course"}) << d;
    }
    EXPECT_EQ(subjects(Mon + 16), QStringList{"course moved"});
    const TLBoxNoteData *e = list().FindEntryById(note, EntryKind::Note);
    ASSERT_NE(e, nullptr);
    // Between 30 days before and 22 days after, only 8 and 22 March remain, and coversDay follows
    // the same removals on the occurrences' second days.
    EXPECT_EQ(e->OccurrenceDays(Mon - 30, Mon + 22), (std::vector<TDateTime>{Mon + 7, Mon + 21}));
    EXPECT_FALSE(e->coversDay(Mon + 1));
    EXPECT_TRUE(e->coversDay(Mon + 8));
    EXPECT_FALSE(e->coversDay(Mon + 15));

    // A page far ahead is made the same way as the first one.
    EXPECT_EQ(subjects(Mon + 7 * 100), QStringList{"course"});
    ASSERT_GT(exceptions.Add(rule, Mon + 7 * 100, 0), 0);
    // A write result that names the note and rule as both stale and to be reread makes
    // ApplyNoteWrite pick up the new exception.
    TNoteWrite reread;
    reread.ok = true;
    reread.stale.push_back({{note, EntryKind::Note}, rule});
    reread.reread.push_back({{note, EntryKind::Note}, rule});
    list().ApplyNoteWrite(reread);
    EXPECT_TRUE(subjects(Mon + 7 * 100).isEmpty());
    // Only the occurrence taken out leaves; the next week's occurrence is kept.
    EXPECT_EQ(subjects(Mon + 7 * 101), QStringList{"course"});
}
