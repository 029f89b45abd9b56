#include "otlimp/filtertext.h"
#include "otlimp/icalcalendar.h"
#include "otlimp/otlimpapi.h"

#include <QDate>
#include <QFile>
#include <QLibrary>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace otl;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

QString sample(const QString &name)
{
    return QStringLiteral(SELVANE_TEST_DATA_DIR "/ical/") + name;
}

QByteArray readSample(const QString &name)
{
    QFile f(sample(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

double day(int y, int m, int d)
{
    return ToDayValue(QDate(y, m, d));
}

double at(int y, int m, int d, int h, int n)
{
    return day(y, m, d) + (h * 60 + n) / 1440.0;
}

// An occurrence as "subject start-end", times to the minute, all-day marked.
std::string show(const Appointment &a)
{
    auto t = [](double v) {
        const QDateTime dt = FromDayValue(v, QTimeZone("Europe/Berlin"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
    };
    return a.subject.toStdString() + (a.allDay ? " [all day] " : " ") + t(a.start) + " - " + t(a.end);
}

std::vector<std::string> dayOf(const IcalCalendar &c, int y, int m, int d)
{
    std::vector<std::string> out;
    for (const Appointment &a : c.appointments(day(y, m, d), day(y, m, d) + 1))
        out.push_back(show(a));
    return out;
}

IcalCalendar &berlinCalendar(std::initializer_list<const char *> files)
{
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
    EXPECT_THAT(tasks, ElementsAre("Buy stamps open 2026-01-20 00:00", "File taxes done 2026-01-10 09:00",
                                   "Renew passport done 2026-01-01 01:00"));
}

TEST(IcalCalendar, TextsWithoutCalendarAreRefused)
{
    IcalCalendar c;
    QString error;
    EXPECT_FALSE(c.addText(readSample(QStringLiteral("broken.ics")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(c.addText(QByteArray()));
    EXPECT_FALSE(c.addText("BEGIN:VEVENT\nSUMMARY:x\nEND:VEVENT\n"));
    // A truncated calendar keeps what could be read and never crashes.
    const QByteArray whole = readSample(QStringLiteral("weekly.ics"));
    IcalCalendar cut;
    cut.addText(whole.left(whole.size() / 2));
    (void)cut.appointments(day(2026, 1, 1), day(2026, 2, 1));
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

struct FilterCase
{
    const char *name;
    DateFormats formats;
    const char *filter;
    double from;
    double to;
};

TEST(FilterText, ReadsTheHostsDatesInItsFormats)
{
    DateFormats us;
    DateFormats german{QStringLiteral("dd.mm.yy"), QStringLiteral("hh:nn"), {}, {}, {}};
    DateFormats named{QStringLiteral("d mmm yyyy"), QStringLiteral("HH:mm"), {}, {}, {}};
    for (const char *m : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
        named.monthNames.append(QString::fromLatin1(m));
    DateFormats iso{QStringLiteral("yyyy-mm-dd"), QStringLiteral("h:nn:ss am/pm"), QStringLiteral("vorm."),
                    QStringLiteral("nachm."), {}};
    const std::vector<FilterCase> cases = {
        {"us", us, "[Start] < '1/16/2026 12:00 AM' AND [End] > '1/15/2026 12:00 AM'", day(2026, 1, 15), day(2026, 1, 16)},
        {"german", german, "[Start] < '01.03.26 00:00' AND [End] > '28.02.26 00:00'", day(2026, 2, 28), day(2026, 3, 1)},
        {"month names", named, "[Start] < '1 Jan 2027 00:00' AND [End] > '31 Dec 2026 00:00'", day(2026, 12, 31), day(2027, 1, 1)},
        {"own am/pm", iso, "[End] > '2026-07-04 1:30:00 nachm.' AND [Start] < '2026-07-05 12:00:00 vorm.'",
         at(2026, 7, 4, 13, 30), day(2026, 7, 5)},
    };
    for (const FilterCase &c : cases) {
        double from = 0, to = 0;
        ASSERT_TRUE(ParseFilter(QString::fromUtf8(c.filter), c.formats, 2026, from, to)) << c.name;
        EXPECT_NEAR(from, c.from, 1e-9) << c.name;
        EXPECT_NEAR(to, c.to, 1e-9) << c.name;
    }
    double from = 0, to = 0;
    for (const char *bad : {"", "[Start] < '1/16/2026 12:00 AM'", "[Start] < '13/45/2026 12:00 AM' AND [End] > '1/15/2026 12:00 AM'",
                            "[Start] < '1/15/2026 12:00 AM' AND [End] > '1/16/2026 12:00 AM'"})
        EXPECT_FALSE(ParseFilter(QString::fromLatin1(bad), us, 2026, from, to)) << bad;
}

TEST(FilterText, LinesQuoteWhatTheHostsCommaTextWouldSplit)
{
    EXPECT_EQ(JoinFields({QStringLiteral("Lunch"), QString(), QStringLiteral("1")}), QStringLiteral("Lunch,,1"));
    EXPECT_EQ(JoinFields({QStringLiteral("Say \"hi\", all"), QStringLiteral("two\nlines")}),
              QStringLiteral("\"Say \"\"hi\"\", all\",\"two\nlines\""));
    EXPECT_EQ(NumberText(46063.5), QStringLiteral("46063.5"));
    EXPECT_EQ(NumberText(at(2026, 3, 3, 22, 0)).toDouble(), at(2026, 3, 3, 22, 0));
}

// ---------------------------------------------------------------- the plugin

namespace {

struct Received
{
    QStringList appointments;
    QStringList tasks;
    QStringList failures;
};

const char16_t *u16(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

int collect(void *context, unsigned message, uintptr_t w, intptr_t l)
{
    auto *r = static_cast<Received *>(context);
    if (message == SelvaneOtlLine && l == SelvaneOtlLineAppointment)
        r->appointments.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(w)));
    else if (message == SelvaneOtlLine && l == SelvaneOtlLineTask)
        r->tasks.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(w)));
    else if (message == SelvaneOtlSourceFailed)
        r->failures.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(w)));
    return 1;
}

} // namespace

TEST(OtlImpPlugin, AnswersTheHostsCallsWithLinesAndNamesFailedSources)
{
    QLibrary lib(QStringLiteral(SELVANE_OTLIMP_PLUGIN));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto prepare = reinterpret_cast<SelvaneOtlPrepareFn>(lib.resolve("PrepareDLL"));
    auto appointments = reinterpret_cast<SelvaneOtlImportAppointmentsFn>(lib.resolve("ImportAppointments"));
    auto tasks = reinterpret_cast<SelvaneOtlImportTasksFn>(lib.resolve("ImportTasks"));
    auto available = reinterpret_cast<SelvaneOtlSourcesAvailableFn>(lib.resolve("SourcesAvailable"));
    ASSERT_TRUE(prepare && appointments && tasks && available);

    Received r;
    const QString sources = sample(QStringLiteral("allday.ics")) + u'\n' + sample(QStringLiteral("tasks.ics"))
        + u'\n' + sample(QStringLiteral("missing.ics")) + u'\n' + sample(QStringLiteral("broken.ics"));
    const QString dateFormat = QStringLiteral("m/d/yyyy"), timeFormat = QStringLiteral("h:nn AM/PM");
    const QString am = QStringLiteral("AM"), pm = QStringLiteral("PM");
    SelvaneOtlHost host{};
    host.structSize = sizeof host;
    host.context = &r;
    host.send = collect;
    host.sources = u16(sources);
    host.shortDateFormat = u16(dateFormat);
    host.shortTimeFormat = u16(timeFormat);
    host.amString = u16(am);
    host.pmString = u16(pm);

    EXPECT_EQ(available(&host), 2);
    r = {};
    ASSERT_EQ(prepare(1), 1);
    ASSERT_EQ(tasks(&host), 1);
    const QString filter = QStringLiteral("[Start] < '2/11/2026 12:00 AM' AND [End] > '2/10/2026 12:00 AM'");
    ASSERT_EQ(appointments(&host, u16(filter)), 1);
    ASSERT_EQ(prepare(0), 1);

    const int holiday = int(day(2026, 2, 10));
    // Field 2 says where the occurrence comes from: source, UID, occurrence.
    const QString allday = sample(QStringLiteral("allday.ics")), taskFile = sample(QStringLiteral("tasks.ics"));
    const QString identity =
        allday + QStringLiteral("\nholiday@selvane.test\nD%1").arg(QDate(2026, 2, 10).toJulianDay());
    EXPECT_THAT(r.appointments,
                ElementsAre(JoinFields({QStringLiteral("Holiday"), QString(), identity, QString(), QString(),
                                        QStringLiteral("1"), QString::number(holiday), QString::number(holiday + 1)})));
    EXPECT_THAT(
        r.tasks,
        ElementsAre(QStringLiteral("\"Buy stamps\",%1,0,%2").arg(int(day(2026, 1, 20))).arg(taskFile),
                    QStringLiteral("\"File taxes\",%1,1,%2").arg(NumberText(at(2026, 1, 10, 9, 0)), taskFile),
                    QStringLiteral("\"Renew passport\",%1,1,%2").arg(NumberText(at(2026, 1, 1, 1, 0)), taskFile)));
    // Sources are read once per pass: the two failures are named once.
    EXPECT_THAT(r.failures, ElementsAre(sample(QStringLiteral("missing.ics")), sample(QStringLiteral("broken.ics"))));

    // A filter it cannot read is refused, without lines.
    r = {};
    prepare(1);
    EXPECT_EQ(appointments(&host, u"[Start] < 'soon'"), 0);
    EXPECT_TRUE(r.appointments.isEmpty());
    prepare(0);
}
