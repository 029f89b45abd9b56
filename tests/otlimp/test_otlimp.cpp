/*
 * Checks two readers of iCalendar text: the IcalCalendar class, whose sample files are read into a
 * calendar seen from a given zone and whose occurrences are compared as "subject start - end"
 * strings per day, and the provider plugin, loaded through QLibrary and driven through its
 * versioned table. For the plugin, a SelvaneOtlHost carries the source list and captureless
 * callbacks that record into a Received. Each plugin pass is framed by PrepareDLL(1) before the
 * imports and PrepareDLL(0) after them. Dates on both sides are day values made by ToDayValue.
 */
#include "otlimp/icalcalendar.h"
#include "otlimp/otlimpapi.h"

#include <QDate>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTimeZone>
#include <cmath>
#include <cstddef>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace otl;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

QString sample(const QString &name)
{
    // The path is built by literal concatenation, so SELVANE_TEST_DATA_DIR must expand to a string
    // literal.
    return QStringLiteral(SELVANE_TEST_DATA_DIR "/ical/") + name;
}

QByteArray readSample(const QString &name)
{
    QFile f(sample(name));
    // EXPECT rather than ASSERT: a file that does not open is reported with its name, and the test
    // goes on with whatever readAll returns.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

double day(int y, int m, int d)
{
    return ToDayValue(QDate(y, m, d));
}

double at(int y, int m, int d, int h, int n)
{
    // Minutes since midnight become a fraction of the 1440 minutes in a day; for 6:00 that is 360
    // / 1440 = 0.25 added to the day's value.
    return day(y, m, d) + (h * 60 + n) / 1440.0;
}

// An occurrence as "subject start-end", times to the minute, all-day marked.
std::string show(const Appointment &a)
{
    auto t = [](double v) {
        // The text is always in Berlin time, even for a calendar built for another zone.
        const QDateTime dt = FromDayValue(v, QTimeZone("Europe/Berlin"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
    };
    return a.subject.toStdString() + (a.allDay ? " [all day] " : " ") + t(a.start) + " - " + t(a.end);
}

std::vector<std::string> dayOf(const IcalCalendar &c, int y, int m, int d)
{
    std::vector<std::string> out;
    // The range runs from this midnight to the next, and the expected results treat its end as
    // exclusive: the all-day Holiday ending at midnight on 11 February is not listed for that day.
    for (const Appointment &a : c.appointments(day(y, m, d), day(y, m, d) + 1))
        out.push_back(show(a));
    return out;
}

IcalCalendar &berlinCalendar(std::initializer_list<const char *> files)
{
    // The static keeps the calendar alive after return, so the returned reference stays valid;
    // each call replaces it, so a reference from an earlier call must not be used after the next
    // one.
    static std::unique_ptr<IcalCalendar> c;
    c = std::make_unique<IcalCalendar>(QTimeZone("Europe/Berlin"));
    for (const char *f : files)
        EXPECT_TRUE(c->addText(readSample(QString::fromLatin1(f)))) << f;
    return *c;
}

} // namespace

TEST(IcalCalendar, WeeklyRuleSkipsExcludedDateAndMovesOverriddenOccurrence)
{
    const IcalCalendar &c = berlinCalendar({"weekly.ics"});
    EXPECT_THAT(dayOf(c, 2026, 1, 5), ElementsAre("Team meeting 2026-01-05 10:00 - 2026-01-05 11:00"));
    EXPECT_THAT(dayOf(c, 2026, 1, 12), ElementsAre("Team meeting 2026-01-12 10:00 - 2026-01-12 11:00"));
    EXPECT_THAT(dayOf(c, 2026, 1, 19), ElementsAre()); // EXDATE
    EXPECT_THAT(dayOf(c, 2026, 1, 26), ElementsAre()); // moved away ...
    EXPECT_THAT(dayOf(c, 2026, 1, 27), ElementsAre("Team meeting (moved) 2026-01-27 14:00 - 2026-01-27 15:00"));
    EXPECT_THAT(dayOf(c, 2026, 1, 13), ElementsAre());
    // Long after the start the rule is still followed (and quickly).
    EXPECT_THAT(dayOf(c, 2031, 6, 2), ElementsAre("Team meeting 2031-06-02 10:00 - 2031-06-02 11:00"));
    EXPECT_THAT(dayOf(c, 2025, 12, 29), ElementsAre()); // before DTSTART
    EXPECT_EQ(c.appointments(day(2026, 1, 1), day(2026, 2, 1)).size(), 3u); // 5th, 12th, 27th
    EXPECT_EQ(c.appointments(day(2026, 1, 5), day(2026, 1, 6)).front().body, QStringLiteral("Weekly status, room 4"));
}

TEST(IcalCalendar, AllDayMultiDayAndOvernightEventsOverlapEveryDayTheyTouch)
{
    const IcalCalendar &c = berlinCalendar({"allday.ics", "overnight.ics"});
    EXPECT_THAT(dayOf(c, 2026, 2, 10), ElementsAre("Holiday [all day] 2026-02-10 00:00 - 2026-02-11 00:00"));
    EXPECT_THAT(dayOf(c, 2026, 2, 11), ElementsAre());
    for (int d : {12, 13, 14})
        EXPECT_THAT(dayOf(c, 2026, 2, d), ElementsAre("Trip [all day] 2026-02-12 00:00 - 2026-02-15 00:00")) << d;
    EXPECT_THAT(dayOf(c, 2026, 2, 15), ElementsAre());
    EXPECT_THAT(dayOf(c, 2026, 3, 3), ElementsAre("Night shift 2026-03-03 22:00 - 2026-03-04 02:00"));
    EXPECT_THAT(dayOf(c, 2026, 3, 4), ElementsAre("Night shift 2026-03-03 22:00 - 2026-03-04 02:00"));
    EXPECT_THAT(dayOf(c, 2026, 3, 5), ElementsAre());
}

TEST(IcalCalendar, ZonedAndUtcTimesBecomeLocalTime)
{
    const IcalCalendar &c = berlinCalendar({"timezones.ics"});
    EXPECT_THAT(dayOf(c, 2026, 1, 15),
                UnorderedElementsAre("Call with New York 2026-01-15 15:00 - 2026-01-15 16:00", // VTIMEZONE in the file
                                     "Call with Tokyo 2026-01-15 12:00 - 2026-01-15 13:00",    // zone by name only
                                     "Standup 2026-01-15 08:30 - 2026-01-15 09:15"));          // UTC with DURATION
    // The same file seen from New York.
    IcalCalendar ny(QTimeZone("America/New_York"));
    ASSERT_TRUE(ny.addText(readSample(QStringLiteral("timezones.ics"))));
    const auto list = ny.appointments(day(2026, 1, 15), day(2026, 1, 16)); // Tokyo's 20:00 is 6:00 there
    ASSERT_EQ(list.size(), 3u);
    for (const Appointment &a : list) {
        if (a.subject == QStringLiteral("Call with Tokyo")) {
            // Only the Tokyo call's start is compared here; the other two entries are counted, not
            // checked.
            EXPECT_NEAR(a.start, at(2026, 1, 15, 6, 0), 1e-9);
        }
    }
}

TEST(IcalCalendar, TasksCarryStartAndDoneState)
{
    const IcalCalendar &c = berlinCalendar({"tasks.ics"});
    std::vector<std::string> tasks;
    for (const Task &t : c.tasks())
        tasks.push_back(t.subject.toStdString() + (t.done ? " done " : " open ")
                        + FromDayValue(t.start, QTimeZone("Europe/Berlin")).toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString());
    // The order expected is the order in which tasks() returns them.
    EXPECT_THAT(tasks, ElementsAre("Buy stamps open 2026-01-20 00:00", "File taxes done 2026-01-10 09:00",
                                   "Renew passport done 2026-01-01 01:00"));
}

TEST(IcalCalendar, TextsWithoutCalendarAreRefused)
{
    IcalCalendar c;
    QString error;
    EXPECT_FALSE(c.addText(readSample(QStringLiteral("broken.ics")), &error));
    EXPECT_FALSE(error.isEmpty());
    // Both an empty text and an event outside any VCALENDAR are refused.
    EXPECT_FALSE(c.addText(QByteArray()));
    EXPECT_FALSE(c.addText("BEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT\n"));
    // A truncated calendar keeps what could be read and never crashes.
    const QByteArray whole = readSample(QStringLiteral("weekly.ics"));
    IcalCalendar cut;
    // The result of reading half a file is not checked, only that the later query returns.
    cut.addText(whole.left(whole.size() / 2));
    (void)cut.appointments(day(2026, 1, 1), day(2026, 2, 1));
    // None of the three refused texts added a calendar to c.
    EXPECT_EQ(c.calendarCount(), 0);
}

TEST(IcalCalendar, RuleThatNeverEndsIsBoundedPerRequest)
{
    IcalCalendar c(QTimeZone("Europe/Berlin"));
    ASSERT_TRUE(c.addText("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:s\nDTSTART:19000101T000000\n"
                          "DURATION:PT1S\nRRULE:FREQ=SECONDLY;COUNT=100000000\nSUMMARY:tick\nEND:VEVENT\n"
                          "END:VCALENDAR\n"));
    // COUNT rules are walked from the start: the cap ends the walk.
    EXPECT_TRUE(c.appointments(day(2026, 1, 1), day(2026, 1, 2)).empty());
}

// ---------------------------------------------------------------- the plugin

namespace {

struct Received
{
    struct Entry
    {
        QString source, uid, recurrenceId, subject, body;
        bool allDay;
        double start, end;
    };
    std::vector<Entry> appointments;
    QStringList tasks;
    QStringList failures;
};

QString text(const char16_t *s)
{
    // A null pointer becomes a null QString, so an absent field compares equal to an empty string.
    return s ? QString::fromUtf16(s) : QString();
}

const char16_t *u16(const QString &s)
{
    // The pointer refers to s's own buffer and stays valid only while s lives unchanged, so the
    // sources string handed to hostFor must outlive the host.
    return reinterpret_cast<const char16_t *>(s.utf16());
}

SelvaneOtlHost hostFor(Received &r, const QString &sources)
{
    // Value-initialised, so every callback left unset is null; size tells the plugin how many
    // members this host has.
    SelvaneOtlHost host{};
    host.size = sizeof host;
    host.context = &r;
    // Captureless lambdas convert to plain function pointers; the Received reaches them through
    // the context pointer.
    host.appointment = [](void *c, const SelvaneOtlAppointment *a) {
        static_cast<Received *>(c)->appointments.push_back({text(a->source), text(a->uid), text(a->recurrenceId),
                                                            text(a->subject), text(a->body), a->allDay != 0, a->start,
                                                            a->end});
    };
    host.task = [](void *c, const SelvaneOtlTask *t) {
        // A task becomes subject|uid|start|done|source, start with six decimals; an open task
        // therefore ends in "|0|" and its file, as checked below.
        static_cast<Received *>(c)->tasks.append(QStringLiteral("%1|%2|%3|%4|%5")
                                                     .arg(text(t->subject), text(t->uid))
                                                     .arg(t->start, 0, 'f', 6)
                                                     .arg(t->done)
                                                     .arg(text(t->source)));
    };
    // The error text is ignored; only the failed source's name is kept.
    host.sourceFailed = [](void *c, const char16_t *source, const char16_t *) {
        static_cast<Received *>(c)->failures.append(text(source));
    };
    host.sources = u16(sources);
    return host;
}

const SelvaneOtlProvider *loadProvider(QLibrary &lib)
{
    lib.setFileName(QStringLiteral(SELVANE_OTLIMP_PLUGIN));
    if (!lib.load())
        return nullptr;
    auto entry = reinterpret_cast<SelvaneOtlEntryFn>(lib.resolve(SELVANE_OTL_ENTRY_POINT));
    // A library without the entry point yields null, just as one that does not load.
    return entry ? entry() : nullptr;
}

} // namespace

// The plugin shows one symbol, its table, of this interface version; the
// calls are reached only through it.
TEST(OtlImpPlugin, ExportsOnlyItsVersionedTable)
{
    QLibrary lib;
    const SelvaneOtlProvider *p = loadProvider(lib);
    ASSERT_TRUE(p) << lib.errorString().toStdString();
    EXPECT_EQ(p->version, unsigned(SELVANE_OTL_VERSION));
    EXPECT_EQ(p->size, sizeof(SelvaneOtlProvider));
    // All five calls must be present in the table.
    EXPECT_TRUE(p->PrepareDLL && p->ImportAppointments && p->ImportTasks && p->SourcesAvailable && p->StorePassword);
    // None of the calls may be reachable as a symbol of its own.
    for (const char *hidden : {"PrepareDLL", "ImportAppointments", "ImportTasks", "SourcesAvailable", "StorePassword"})
        EXPECT_EQ(lib.resolve(hidden), nullptr) << hidden;

    // Its dynamic symbol table, read with the system's nm: nothing but the
    // entry point (not its libraries' code, not Qt's templates).
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), lib.fileName()});
    // Without a working nm the check is skipped, not failed.
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
        GTEST_SKIP() << "nm cannot run here: the symbol table was not checked";
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n'))
        if (const QList<QByteArray> f = line.simplified().split(' '); f.size() == 3)
            names.append(QString::fromLatin1(f[2]));
    EXPECT_EQ(names, QStringList{QStringLiteral(SELVANE_OTL_ENTRY_POINT)});
}

TEST(OtlImpPlugin, AnswersTheHostsCallsWithEntriesAndNamesFailedSources)
{
    QLibrary lib;
    const SelvaneOtlProvider *p = loadProvider(lib);
    ASSERT_TRUE(p) << lib.errorString().toStdString();

    Received r;
    const QString allday = sample(QStringLiteral("allday.ics")), taskFile = sample(QStringLiteral("tasks.ics"));
    const QString weekly = sample(QStringLiteral("weekly.ics"));
    const QString sources = allday + u'\n' + taskFile + u'\n' + weekly + u'\n' + sample(QStringLiteral("missing.ics"))
                            + u'\n' + sample(QStringLiteral("broken.ics"));
    const SelvaneOtlHost host = hostFor(r, sources);

    // Five sources are listed: the missing and the broken file fail, three remain. r is then
    // cleared so that these failures are not counted again below.
    EXPECT_EQ(p->SourcesAvailable(&host), 3);
    r = {};
    ASSERT_EQ(p->PrepareDLL(1), 1);
    ASSERT_EQ(p->ImportTasks(&host), 1);
    // In 10–11 February only the all-day Holiday lies; the Trip starts on the 12th.
    ASSERT_EQ(p->ImportAppointments(&host, day(2026, 2, 10), day(2026, 2, 11)), 1);
    // Between 26 and 28 January the weekly series gives only its moved occurrence on the 27th,
    // since the 26th was moved away, so both ranges together give the two entries checked below.
    ASSERT_EQ(p->ImportAppointments(&host, day(2026, 1, 26), day(2026, 1, 28)), 1);
    ASSERT_EQ(p->PrepareDLL(0), 1);

    // Each occurrence carries its source, UID and RECURRENCE-ID; the dates
    // are numbers.
    const auto utc = [](int y, int m, int d, int h) {
        // A local time in the system zone, which main fixes to Berlin, written as UTC text; 10:00
        // on 26 January 2026 is UTC+1 there, giving 20260126T090000Z.
        return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::systemTimeZone())
            .toUTC()
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    };
    ASSERT_EQ(r.appointments.size(), 2u);
    const Received::Entry &holiday = r.appointments[0];
    EXPECT_EQ(holiday.source, allday);
    EXPECT_EQ(holiday.uid, QStringLiteral("holiday@selvane.test"));
    // An all-day occurrence carries a date-only RECURRENCE-ID.
    EXPECT_EQ(holiday.recurrenceId, QStringLiteral("20260210"));
    EXPECT_EQ(holiday.subject, QStringLiteral("Holiday"));
    EXPECT_TRUE(holiday.allDay);
    EXPECT_EQ(holiday.start, day(2026, 2, 10));
    EXPECT_EQ(holiday.end, day(2026, 2, 11));
    // The moved occurrence of a series keeps the RECURRENCE-ID it overrides.
    const Received::Entry &moved = r.appointments[1];
    EXPECT_EQ(moved.uid, QStringLiteral("weekly-1@selvane.test"));
    EXPECT_EQ(moved.recurrenceId, utc(2026, 1, 26, 10));
    EXPECT_EQ(moved.subject, QStringLiteral("Team meeting (moved)"));
    EXPECT_FALSE(moved.allDay);
    // The plugin's day values are in the system zone, not in the Berlin zone named by show().
    EXPECT_NEAR(moved.start, ToDayValue(QDateTime(QDate(2026, 1, 27), QTime(14, 0)), QTimeZone::systemTimeZone()),
                1e-9);

    EXPECT_EQ(r.tasks.size(), 3);
    EXPECT_TRUE(r.tasks[0].startsWith(QStringLiteral("Buy stamps|stamps@selvane.test|"))) << r.tasks[0].toStdString();
    EXPECT_TRUE(r.tasks[0].endsWith(QStringLiteral("|0|") + taskFile)) << r.tasks[0].toStdString();
    // Sources are read once per pass: the two failures are named once.
    EXPECT_THAT(r.failures, ElementsAre(sample(QStringLiteral("missing.ics")), sample(QStringLiteral("broken.ics"))));

    // A range it cannot use is refused, without entries.
    r = {};
    p->PrepareDLL(1);
    // A range whose end lies before its start returns 0.
    EXPECT_EQ(p->ImportAppointments(&host, day(2026, 2, 11), day(2026, 2, 10)), 0);
    // A NaN bound is refused in the same way.
    EXPECT_EQ(p->ImportAppointments(&host, std::nan(""), day(2026, 2, 10)), 0);
    EXPECT_TRUE(r.appointments.empty());
    p->PrepareDLL(0);
}

// A host built against a shorter table (an older minor version) gets no
// call to a callback it does not have.
TEST(OtlImpPlugin, AShorterHostStructIsReadOnlyAsFarAsItGoes)
{
    QLibrary lib;
    const SelvaneOtlProvider *p = loadProvider(lib);
    ASSERT_TRUE(p);
    Received r;
    const QString sources = sample(QStringLiteral("allday.ics"));
    SelvaneOtlHost host = hostFor(r, sources);
    // Cutting size at the offset of appointment leaves the callbacks and the sources outside what
    // this host declares, so the plugin may not read them.
    host.size = offsetof(SelvaneOtlHost, appointment);
    p->PrepareDLL(1);
    // Without its sources member the host names none: nothing is read.
    EXPECT_EQ(p->ImportAppointments(&host, day(2026, 2, 10), day(2026, 2, 11)), 1);
    p->PrepareDLL(0);
    EXPECT_TRUE(r.appointments.empty());
}
