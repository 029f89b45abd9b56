/*
 * Checks the exchange file format at three levels. ExchangeContainer wraps an index text and an
 * XML document between a fixed banner, an end mark and a separator, and finds the document again.
 * ExchangeXml writes a TExchangeDocument as XML and reads it back tolerantly. TIndexSection and
 * TIndexSectionWriter produce the index text, either in memory or sorted in runs spilled to files.
 * ImportNoteTimes, which adjusts note times read from such files, is checked on its own. The
 * sample helpers go container first, then XML, as an import would.
 */
#include "core/datetime/texthelpers.h"
#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/exchange/indexsection.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/tempenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a whole sample file from the exchange test data folder. A file that cannot be opened fails
// the test with its name, but the function still returns what readAll gives for the closed file,
// an empty array. The caller's own checks then fail too, without a crash.
QByteArray fixture(const char *name)
{
    QFile f(testDataPath(QStringLiteral("exchange/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Takes a sample through both stages: the document is cut out of the container, then parsed. When
// extraction fails, value_or hands Read an empty array, which fails as well (see the
// broken-document test). One broken sample therefore shows up as two failed expectations, and the
// document returned may be empty or only partly filled.
TExchangeDocument readFixture(const char *name)
{
    const auto xml = ExchangeContainer::ExtractXml(fixture(name));
    EXPECT_TRUE(xml.has_value()) << name;
    TExchangeDocument doc;
    QString error;
    EXPECT_TRUE(ExchangeXml::Read(xml.value_or(QByteArray()), doc, error)) << qPrintable(error);
    return doc;
}

// One millisecond in day units, since the date-times here count days as a floating-point number;
// ImportNoteTimes moves times by this much.
constexpr double Ms = 1.0 / MsPerDay;

} // namespace

TEST(ExchangeContainer, LayoutIsBannerIndexEndMarkSeparatorDocument)
{
    // An eight-byte index and an eight-byte document. The expected size adds the 64-byte banner,
    // the index, the four-byte end mark, the 32-byte separator and the document: 116 bytes.
    const QByteArray file = ExchangeContainer::Build("[date]\r\n", "<Layer/>");
    ASSERT_EQ(file.size(), 64 + 8 + 4 + 32 + 8);
    EXPECT_TRUE(file.startsWith("Quillmark SLV v3.0 ExportData\xFF"));
    // The banner is 29 bytes of text followed by 35 bytes of 0xFF, which fill it to 64.
    EXPECT_EQ(file.mid(29, 35), QByteArray(35, '\xFF'));
    EXPECT_EQ(file.mid(64, 8), "[date]\r\n");
    // The index follows the banner unchanged, and the end mark of four 0xFE bytes starts at offset
    // 72.
    EXPECT_EQ(file.mid(72, 4), "\xFE\xFE\xFE\xFE");
    // The separator is sixteen FD FE pairs at offsets 76 to 107, so the document starts at 108.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(file.mid(76 + 2 * i, 2), "\xFD\xFE") << i;
    // Extraction returns exactly the bytes after the separator, nothing of the marks.
    EXPECT_EQ(ExchangeContainer::ExtractXml(file), QByteArray("<Layer/>"));
}

TEST(ExchangeContainer, FilesWithoutIntactMarksGiveNothing)
{
    // Damaged samples and plain text give no document rather than a guess at one.
    EXPECT_FALSE(ExchangeContainer::ExtractXml(fixture("broken-separator.slv")));
    EXPECT_FALSE(ExchangeContainer::ExtractXml(fixture("truncated.slv")));
    EXPECT_FALSE(ExchangeContainer::ExtractXml(QByteArray("just some text")));
    // An end mark inside the index cuts it there; the separator is then
    // searched from that point on.
    const QByteArray cut = ExchangeContainer::Build("\xFE\xFE\xFE\xFE and more", "<Layer/>");
    EXPECT_EQ(ExchangeContainer::ExtractXml(cut), QByteArray("<Layer/>"));
    // An end mark, two FD FE pairs and then FD FD: the third group breaks the separator, and the
    // 40 bytes after it hold none, so nothing is found.
    EXPECT_FALSE(ExchangeContainer::ExtractXml(QByteArray("\xFE\xFE\xFE\xFE\xFD\xFE\xFD\xFE\xFD\xFD") + QByteArray(40, 'x')));
    // Only the groups are checked, so a separator running past the end fails too.
    EXPECT_FALSE(ExchangeContainer::ExtractXml(QByteArray("\xFE\xFE\xFE\xFE\xFD\xFE\xFD\xFE\xFD\xFE")));
}

// The container is searched a chunk at a time: marks split across two
// chunks are found all the same.
TEST(ExchangeContainer, TheDocumentIsFoundWhereverTheChunksSplitTheMarks)
{
    // Chunk, 256 KiB, sets where the index ends. The index length moves the end mark from 40 bytes
    // before that boundary to 3 bytes past it. The boundary therefore falls before the 36 bytes of
    // end mark and separator, between each two of them, and after them.
    constexpr qsizetype Chunk = 256 * 1024;
    for (qsizetype index = Chunk - 64 - 40; index < Chunk - 64 + 4; ++index) {
        const QByteArray file = ExchangeContainer::Build(QByteArray(index, 'x'), "<Layer/>");
        QBuffer buffer;
        buffer.setData(file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // FindXml reads from a device and gives the document's offset: banner 64, the index, end
        // mark 4 and separator 32. For the first index length, 262040, that is 262140.
        EXPECT_EQ(ExchangeContainer::FindXml(buffer), std::optional<qint64>(64 + index + 4 + 32)) << index;
    }
}

TEST(ExchangeContainer, Utf8IndexTextCannotHoldTheMarks)
{
    // Four characters of code 254 in a subject: UTF-8 writes them as C3 BE.
    const QString subject(4, QChar(0xFE));
    const QByteArray index = TIndexSection::Build({{D(2008, 1, 5), subject, 0}}, true, {}, false, D(2008, 1, 1));
    // The encoded index holds no raw 0xFE byte, so no end mark can appear inside it, and the
    // container built around it still yields its document.
    EXPECT_FALSE(index.contains('\xFE'));
    EXPECT_TRUE(ExchangeContainer::ExtractXml(ExchangeContainer::Build(index, "<Layer/>")));
}

TEST(ExchangeXml, WrittenDocumentReadsBackWithEveryRuleKind)
{
    struct Case { int type, subtype, p1, p2, p3, endOcc; };
    // Each row gives recType, recSubtype, the three parameters and endOccurences of one rule.
    // Types 0 to 3 appear, most with both subtypes, and the last two rows carry large end counts.
    const Case cases[] = {
        {0, 0, 3, 0, 0, -1}, {0, 1, 0, 0, 0, 0},  {1, 0, 2, 42, 0, 10},
        {2, 0, 15, 2, 0, -1}, {2, 1, 4, 6, 3, 5}, {3, 0, 11, 24, 0, -1}, {3, 1, 2, 1, 0, 3},
        // "End after" keeps every count the editor allows.
        {1, 0, 1, 2, 0, 1000}, {0, 0, 1, 0, 0, 9999},
    };
    TExchangeDocument doc;
    doc.layerGuid = QStringLiteral("{LAYER}");
    // Every note gets a rule and an alarm, and a subject with accented letters, an ampersand and
    // angle brackets. Escaping and decoding are thus exercised for each rule kind.
    for (const Case &c : cases) {
        TExchangeNote n;
        n.guid = QStringLiteral("{N%1-%2}").arg(c.type).arg(c.subtype);
        n.subject = QStringLiteral("Ünïcode & <markup>");
        n.body = QStringLiteral("line one\nline two");
        n.start = D(2008, 1, 5, 10, 0);
        n.end = D(2008, 1, 5, 11, 0);
        n.hasPattern = true;
        TRepeatRule r;
        r.recType = c.type;
        r.recSubtype = c.subtype;
        r.recParam1 = c.p1;
        r.recParam2 = c.p2;
        r.recParam3 = c.p3;
        r.endOccurences = c.endOcc;
        r.startDateTime = n.start;
        r.endDateTime = D(2008, 6, 1);
        n.rule = r;
        // After reading, only snooze value, sound file and play flag of the alarm are compared;
        // its two times are not.
        n.alarm = TExchangeAlarm{D(2008, 1, 5, 9, 45), D(2008, 1, 4, 9, 45), 10, 2, QStringLiteral("a.wav"), true};
        doc.notes.push_back(n);
    }
    doc.tasks.push_back({QStringLiteral("Task"), D(2008, 1, 1, 12, 0), true});

    // The same document is written with a full stop and with a comma as decimal separator for its
    // day-number times, and each form must read back alike.
    for (const QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        const QByteArray xml = ExchangeXml::Write(doc, sep);
        TExchangeDocument back;
        QString error;
        ASSERT_TRUE(ExchangeXml::Read(xml, back, error)) << qPrintable(error);
        EXPECT_EQ(back.layerGuid, doc.layerGuid);
        ASSERT_EQ(back.notes.size(), doc.notes.size());
        for (size_t i = 0; i < doc.notes.size(); ++i) {
            const TExchangeNote &a = doc.notes[i], &b = back.notes[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(b.guid, a.guid);
            EXPECT_EQ(b.subject, a.subject);
            EXPECT_EQ(b.body, a.body);
            // The start is a floating-point day count written with five decimals. It is compared
            // within 1e-5 of a day, about 0.86 seconds.
            EXPECT_NEAR(b.start, a.start, 1e-5);
            ASSERT_TRUE(b.rule && b.alarm);
            TRepeatRule expected = *a.rule;
            // The rule's own start and end are copied from what was read, so only its kind,
            // parameters and end count must match exactly.
            expected.startDateTime = b.rule->startDateTime;
            expected.endDateTime = b.rule->endDateTime;
            EXPECT_EQ(*b.rule, expected);
            EXPECT_EQ(b.alarm->snoozeValue, 10);
            EXPECT_EQ(b.alarm->soundFile, QStringLiteral("a.wav"));
            EXPECT_TRUE(b.alarm->playSound);
        }
        // The single task comes back with its done flag set.
        ASSERT_EQ(back.tasks.size(), 1u);
        EXPECT_TRUE(back.tasks[0].done);
    }
    // A count beyond what the editor writes is capped.
    TExchangeDocument capped;
    QString error;
    // An end count of 120000 is read but clamped to 9999, the highest count the round trip above
    // keeps.
    ASSERT_TRUE(ExchangeXml::Read("<Layer><Notes><Note><RecurringPattern><WeeklyPattern><BasicMethod>1</BasicMethod>"
                                  "<EndMethod>1</EndMethod><EndOccurences>120000</EndOccurences></WeeklyPattern>"
                                  "</RecurringPattern></Note></Notes></Layer>",
                                  capped, error));
    ASSERT_TRUE(capped.notes.size() == 1 && capped.notes[0].rule);
    EXPECT_EQ(capped.notes[0].rule->endOccurences, 9999);
}

TEST(ExchangeXml, WrittenFieldsFollowTheFixedLayout)
{
    TExchangeDocument doc;
    TExchangeNote n;
    n.guid = QStringLiteral("{G}");
    n.start = D(2008, 1, 5);
    n.end = D(2008, 1, 6);
    n.allDay = true;
    n.hasPattern = true; // rule row missing: empty pattern
    doc.notes.push_back(n);
    // Written with a comma separator, so times appear with a comma.
    const QString xml = QString::fromUtf8(ExchangeXml::Write(doc, QLatin1Char(',')));
    // The root element carries a version attribute of 5.0.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Layer v=\"5.0\">")));
    // layerGuid is left empty here, and no LAYER_ text appears anywhere in the output.
    EXPECT_FALSE(xml.contains(QStringLiteral("LAYER_")));
    // Note GUIDs are written with a NOTE_ prefix.
    EXPECT_TRUE(xml.contains(QStringLiteral("<GUID>NOTE_{G}</GUID>")));
    // Midnight on 5 January 2008 is day 39452; with a comma and five decimals it reads
    // 39452,00000.
    EXPECT_TRUE(xml.contains(QStringLiteral("<StartTime>39452,00000</StartTime>")));
    // An all-day note from the 5th to the next midnight shows for one day.
    EXPECT_TRUE(xml.contains(QStringLiteral("<DaysToShow>1</DaysToShow>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<AllDayEvent>TRUE</AllDayEvent>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<RecurringPattern/>")));
    // Without an alarm, no SoloAlarm element is written at all.
    EXPECT_FALSE(xml.contains(QStringLiteral("SoloAlarm")));
    const qsizetype notes = xml.indexOf(QStringLiteral("<Notes>")), tasks = xml.indexOf(QStringLiteral("<Tasks")),
                    snooze = xml.indexOf(QStringLiteral("<SnoozeNotes/>")),
                    icons = xml.indexOf(QStringLiteral("<CalendarIcons/>"));
    // The sections come in the order notes, tasks, snooze notes, calendar icons.
    EXPECT_TRUE(notes < tasks && tasks < snooze && snooze < icons);
}

TEST(ExchangeXml, CommaSeparatorFileReadsWithTheSameTimes)
{
    // A sample written with a comma as decimal separator. Its subject also holds a comma, which
    // must stay part of the text.
    const TExchangeDocument doc = readFixture("comma-separator.slv");
    EXPECT_EQ(doc.layerGuid, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    ASSERT_EQ(doc.notes.size(), 1u);
    const TExchangeNote &n = doc.notes[0];
    EXPECT_EQ(n.guid, QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"));
    EXPECT_EQ(n.subject, QStringLiteral("Dentist, Dr. Brandt"));
    // Times are compared decoded into date and time parts, so the check does not rest on the exact
    // floating-point value that a comma-form number parses to.
    EXPECT_EQ(DecodeDateTime(n.start), DecodeDateTime(D(2008, 1, 5, 10, 0)));
    EXPECT_EQ(DecodeDateTime(n.end), DecodeDateTime(D(2008, 1, 5, 11, 0)));
    ASSERT_TRUE(n.alarm);
    EXPECT_EQ(DecodeDateTime(n.alarm->alarmTime), DecodeDateTime(D(2008, 1, 5, 9, 50)));
    EXPECT_TRUE(n.alarm->playSound); // "True" in any case
    // The sample has no recurring pattern, so the note has no rule.
    EXPECT_FALSE(n.rule);
    ASSERT_EQ(doc.tasks.size(), 1u);
    EXPECT_EQ(doc.tasks[0].subject, QStringLiteral("Renew passport"));
    EXPECT_TRUE(doc.tasks[0].done);
}

TEST(ExchangeXml, PatternUnderAnotherNameIsReadByItsChildren)
{
    const TExchangeDocument doc = readFixture("other-pattern-name.slv");
    ASSERT_EQ(doc.notes.size(), 1u); // a note element of any name
    const TExchangeNote &n = doc.notes[0];
    EXPECT_FALSE(n.alarm) << "an empty SoloAlarm means no alarm";
    ASSERT_TRUE(n.rule);
    // The pattern element has another name, yet its children give a weekly rule with parameters 2
    // and 10 and an end after 12 occurrences.
    EXPECT_EQ(n.rule->recType, Recurrence::Weekly);
    EXPECT_EQ(n.rule->recParam1, 2);
    EXPECT_EQ(n.rule->recParam2, 10);
    EXPECT_EQ(n.rule->endOccurences, 12);
    EXPECT_TRUE(doc.tasks.empty());
}

TEST(ExchangeXml, MissingAndUnreadableValuesFallBack)
{
    // Every value is unreadable or absent: a word as start time, 1 as a boolean, an alarm flag
    // without an Alarm element, a yearly pattern under an element named X with unreadable month
    // fields, and a task element named T without children.
    const QByteArray xml = "<Layer><Notes><Note><StartTime>soon</StartTime><AllDayEvent>1</AllDayEvent>"
                           "<SoloAlarm>TRUE</SoloAlarm><RecurringPattern><X><BasicMethod>3</BasicMethod>"
                           "<YearlyMethod>x</YearlyMethod><YearlyMonth>x</YearlyMonth></X></RecurringPattern>"
                           "</Note></Notes><Tasks><T/></Tasks></Layer>";
    TExchangeDocument doc;
    QString error;
    ASSERT_TRUE(ExchangeXml::Read(xml, doc, error)) << qPrintable(error);
    ASSERT_EQ(doc.notes.size(), 1u);
    const TExchangeNote &n = doc.notes[0];
    // An unreadable start time reads as day 0.
    EXPECT_EQ(n.start, 0);
    EXPECT_FALSE(n.allDay) << "only \"true\" is true";
    ASSERT_TRUE(n.alarm) << "SoloAlarm with text gives an alarm from an empty Alarm element";
    EXPECT_EQ(n.alarm->snoozeValue, 0);
    ASSERT_TRUE(n.rule);
    EXPECT_EQ(n.rule->recType, Recurrence::Yearly);
    EXPECT_EQ(n.rule->recParam1, 0) << "YearlyMonth reads as 1, month index 0";
    EXPECT_EQ(n.rule->endOccurences, Recurrence::NoEnd) << "a missing EndMethod reads as 0";
    ASSERT_EQ(doc.tasks.size(), 1u);
    // The task element counts although it is named T, with an empty subject.
    EXPECT_TRUE(doc.tasks[0].subject.isEmpty());
}

TEST(ExchangeXml, BrokenOrHostileDocumentsFailWithAMessage)
{
    // 100000 nested elements that are never closed. Read must return false with a message for this
    // depth too.
    QByteArray deep = "<Layer>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // An empty array, a document cut off, a closing tag with no opening one, the deep nesting, and
    // a sample whose XML breaks off.
    const QByteArray cases[] = {
        QByteArray(),
        "<Layer><Notes>",
        "<Layer></Notes>",
        deep,
        fixture("truncated-xml.slv"),
    };
    for (const QByteArray &xml : cases) {
        // Raw XML has no marks, so extraction gives nothing and value_or passes the bytes to Read
        // unchanged.
        const auto part = ExchangeContainer::ExtractXml(xml);
        TExchangeDocument doc;
        QString error;
        EXPECT_FALSE(ExchangeXml::Read(part.value_or(xml), doc, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// The reader goes element by element and keeps only what it knows: other
// elements (of a later version, or none at all) are passed over at any
// depth, the first element of a name counts, and a text is kept up to its
// limit.
TEST(ExchangeXml, UnknownElementsArePassedOverAndTheFirstOfANameCounts)
{
    // The body is ten characters over MaxFieldChars.
    const QByteArray longBody(ExchangeXml::TReader::MaxFieldChars + 10, 'b');
    // Notes inside Extra, a Subject nested inside the unknown Later element, a second Subject and
    // the second Notes element must all be ignored.
    const QByteArray xml = "<Layer><Extra><Notes><Note/></Notes></Extra><Notes>"
                           "<Note><Later a=\"1\"><Deeper><Subject>not this</Subject></Deeper></Later>"
                           "<Subject>first</Subject><Subject>second</Subject><Body>"
                           + longBody
                           + "</Body>"
                             "<StartTime>39452.5</StartTime></Note>"
                             "<Note><Subject>two</Subject></Note></Notes>"
                             "<Notes><Note><Subject>a second Notes element</Subject></Note></Notes>"
                             "<Tasks><Task><Subject>t</Subject><Done>TRUE</Done></Task></Tasks></Layer>";
    TExchangeDocument doc;
    QString error;
    ASSERT_TRUE(ExchangeXml::Read(xml, doc, error)) << qPrintable(error);
    ASSERT_EQ(doc.notes.size(), 2u);
    EXPECT_EQ(doc.notes[0].subject, QStringLiteral("first"));
    EXPECT_EQ(doc.notes[0].body.size(), ExchangeXml::TReader::MaxFieldChars);
    // 39452.5 is noon on 5 January 2008.
    EXPECT_EQ(doc.notes[0].start, D(2008, 1, 5, 12));
    EXPECT_EQ(doc.notes[1].subject, QStringLiteral("two"));
    ASSERT_EQ(doc.tasks.size(), 1u);
    EXPECT_TRUE(doc.tasks[0].done);
}

// A series carries the occurrences taken out of it in an element of its
// own: a removed one (no replacement) and one replaced by another note of
// the file read back as written; a series without them writes no element.
TEST(ExchangeXml, SeriesExceptionsRoundTrip)
{
    TExchangeDocument doc;
    TExchangeNote series;
    series.guid = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
    series.subject = QStringLiteral("Standup");
    series.start = D(2008, 1, 7, 9);
    series.end = D(2008, 1, 7, 9, 30);
    series.hasPattern = true;
    TRepeatRule rule;
    rule.recType = Recurrence::Daily;
    rule.recParam1 = 1;
    rule.endOccurences = Recurrence::NoEnd;
    rule.startDateTime = series.start;
    rule.endDateTime = series.end;
    series.rule = rule;
    series.exceptions = {{D(2008, 1, 8), QString()},
                         {D(2008, 1, 10), QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000002}")}};
    // The series drops 8 January outright and replaces 10 January with this note, which has no
    // exceptions of its own.
    TExchangeNote moved;
    moved.guid = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000002}");
    moved.subject = QStringLiteral("Standup (moved)");
    moved.start = D(2008, 1, 10, 14);
    moved.end = D(2008, 1, 10, 14, 30);
    doc.notes = {series, moved};

    for (const QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        const QByteArray xml = ExchangeXml::Write(doc, sep);
        // Only the series writes an Exceptions element; the moved note writes none.
        EXPECT_EQ(xml.count("<Exceptions>"), 1);
        // The replacement is referred to by its GUID with the same NOTE_ prefix as note GUIDs.
        // Reading strips the prefix again, since the exceptions compare equal to those set.
        EXPECT_TRUE(xml.contains("<Replacement>NOTE_{AAAAAAAA-0000-0000-0000-000000000002}</Replacement>"));
        TExchangeDocument back;
        QString error;
        ASSERT_TRUE(ExchangeXml::Read(xml, back, error)) << qPrintable(error);
        ASSERT_EQ(back.notes.size(), 2u);
        EXPECT_EQ(back.notes[0].exceptions, series.exceptions);
        ASSERT_TRUE(back.notes[0].rule);
        EXPECT_TRUE(back.notes[1].exceptions.empty());
        EXPECT_EQ(back.notes[1].subject, moved.subject);
    }
    // Read tolerantly: in any order, a day given twice counts once, a day
    // that cannot be read is passed over.
    TExchangeDocument back;
    QString error;
    ASSERT_TRUE(ExchangeXml::Read("<Layer><Notes><Note><Exceptions>"
                                  "<Exception><Day>39457</Day><Replacement>NOTE_{X}</Replacement></Exception>"
                                  "<Exception><Day>39455.0</Day></Exception>"
                                  "<Exception><Day>39457</Day></Exception>"
                                  "<Exception><Day>soon</Day></Exception>"
                                  "</Exceptions></Note></Notes></Layer>",
                                  back, error));
    ASSERT_EQ(back.notes.size(), 1u);
    // Read back sorted by day. Of the two entries for 39457, the one with replacement {X} is kept,
    // its prefix removed. 39455.0 becomes 39455, and the unreadable day is dropped.
    EXPECT_EQ(back.notes[0].exceptions,
              (std::vector<TExchangeException>{{39455, QString()}, {39457, QStringLiteral("{X}")}}));
}

TEST(ExchangeXml, ImportedNoteTimes)
{
    // Each case gives a stored start, end and all-day flag, and what ImportNoteTimes should make
    // of them.
    struct Case { const char *what; TDateTime start, end; bool allDay; TDateTime wantStart, wantEnd; bool wantAllDay; };
    // Timed notes move both ends one millisecond later. An all-day note to the next midnight gets
    // its start one millisecond later and its end one millisecond before that midnight: 5 Jan
    // 00:00 to 6 Jan 00:00 becomes 00:00:00.001 to 23:59:59.999 on the 5th. An end before the
    // start, 10:00 to 9:00, gives 10:00:00.001 to 10:30:00.002 and turns the note all-day.
    const Case cases[] = {
        {"timed", D(2008, 1, 5, 10), D(2008, 1, 5, 11), false, D(2008, 1, 5, 10) + Ms, D(2008, 1, 5, 11) + Ms, false},
        {"all-day to next midnight", D(2008, 1, 5), D(2008, 1, 6), true, D(2008, 1, 5) + Ms, D(2008, 1, 6) - Ms, true},
        {"end before start", D(2008, 1, 5, 10), D(2008, 1, 5, 9), false, D(2008, 1, 5, 10) + Ms,
         D(2008, 1, 5, 10, 30) + 2 * Ms, true},
        {"later day", D(2008, 1, 5, 10), D(2008, 1, 7, 12), false, D(2008, 1, 5, 10) + Ms, D(2008, 1, 7, 12) + Ms, false},
        {"Fri 09:00 to Sat 17:00", D(2027, 3, 5, 9), D(2027, 3, 6, 17), false, D(2027, 3, 5, 9) + Ms,
         D(2027, 3, 6, 17) + Ms, false},
        {"all-day over three days", D(2008, 1, 5), D(2008, 1, 8), true, D(2008, 1, 5) + Ms, D(2008, 1, 8) - Ms, true},
        {"before the epoch", D(1815, 6, 18, 11, 30), D(1815, 6, 18, 20), false,
         ShiftDateTime(D(1815, 6, 18, 11, 30), Ms), ShiftDateTime(D(1815, 6, 18, 20), Ms), false},
        {"before the epoch, to the next midnight", D(1815, 6, 18), D(1815, 6, 19), true,
         ShiftDateTime(D(1815, 6, 18), Ms), ShiftDateTime(D(1815, 6, 19), -Ms), true},
    };
    // The cases before 1899 build their expected values with ShiftDateTime. There the day count
    // runs backwards while the time of day runs forwards, so adding Ms directly would not give one
    // millisecond later.
    for (const Case &c : cases) {
        const TImportedTimes t = ImportNoteTimes(c.start, c.end, c.allDay);
        EXPECT_EQ(DecodeDateTime(t.start), DecodeDateTime(c.wantStart)) << c.what;
        EXPECT_EQ(DecodeDateTime(t.end), DecodeDateTime(c.wantEnd)) << c.what;
        EXPECT_EQ(t.allDay, c.wantAllDay) << c.what;
    }
}

TEST(IndexSection, NotesByDateRepeatKindsAndTasks)
{
    // Two notes on 5 January with weekly kinds given 2 and 3, and a daily one on 1 February.
    const std::vector<TIndexSection::Note> notes = {
        {D(2008, 1, 5, 9), QStringLiteral("First"), TIndexSection::KindOf(true, Recurrence::Weekly, 2)},
        {D(2008, 1, 5, 10), QStringLiteral(""), TIndexSection::KindOf(true, Recurrence::Weekly, 3)},
        {D(2008, 2, 1), QStringLiteral("Daily"), TIndexSection::KindOf(true, Recurrence::Daily, 1)},
    };
    const QString text = QString::fromUtf8(TIndexSection::Build(
        notes, true, {{QStringLiteral("Pay"), false}, {QStringLiteral("Call"), true}}, true, D(2008, 1, 1)));
    // Dates are written day/month/year. Each note gets a section named by its date and its number
    // on that day, holding its subject, empty for the second. The weekly kinds list their note
    // under [Repeat BiWeek] and [Repeat Week], the daily one under neither. [date] holds 39448,
    // the day of 1 January 2008, and [Done Tasks] lists Call by its index, 1.
    const QString expected = QStringLiteral(
        "[01/02/2008-1]\r\n0=Daily\r\n\r\n"
        "[Notes]\r\n01/02/2008=1\r\n05/01/2008=1\r\n\r\n"
        "[05/01/2008-1]\r\n0=First\r\n\r\n"
        "[Repeat BiWeek]\r\n05/01/2008-1=1\r\n\r\n"
        "[05/01/2008-2]\r\n0=\r\n\r\n"
        "[Repeat Week]\r\n05/01/2008-2=1\r\n\r\n"
        "[date]\r\nLastSaved=39448\r\n\r\n"
        "[Tasks]\r\n0=Pay\r\n1=Call\r\n\r\n"
        "[Done Tasks]\r\n1=1\r\n\r\n"
        "[Size]\r\n\r\n[Calendar Icons]\r\n\r\n[Notes Icons]\r\n\r\n");
    EXPECT_EQ(text, expected);

    // No notes, false as second argument, and no task done: the text has neither a [Notes] nor a
    // [Done Tasks] section and begins with [date].
    const QString tasksOnly = QString::fromUtf8(TIndexSection::Build({}, false, {{QStringLiteral("Pay"), false}}, true, 0));
    EXPECT_FALSE(tasksOnly.contains(QStringLiteral("[Notes]")));
    EXPECT_FALSE(tasksOnly.contains(QStringLiteral("[Done Tasks]")));
    EXPECT_TRUE(tasksOnly.startsWith(QStringLiteral("[date]")));
}

// An index beyond its memory is sorted in runs kept in files and merged:
// the same bytes as sorting it whole, and no file is left afterwards.
TEST(IndexSection, RunsSortedInFilesGiveTheBytesOfOneSort)
{
    // 700 notes over three years whose six subjects differ in case, accents and emptiness, plus
    // 300 tasks, a quarter of them done.
    std::vector<TIndexSection::Note> notes;
    std::vector<TIndexSection::Task> tasks;
    const QString subjects[] = {QStringLiteral("apple"), QStringLiteral("Apple"), QStringLiteral("Ünï"),
                                QStringLiteral(""),      QStringLiteral("zebra"), QStringLiteral("ZEBRA 2")};
    for (int i = 0; i < 700; ++i)
        notes.push_back(
            {D(2008 + i % 3, 1 + i % 12, 1 + i % 9, i % 24), subjects[i % 6] + QString::number(i % 13), i % 5});
    for (int i = 0; i < 300; ++i)
        tasks.push_back({QStringLiteral("Task %1").arg(i), i % 4 == 0});
    // The reference: the whole index built in memory in one call.
    const QByteArray whole = TIndexSection::Build(notes, true, tasks, true, D(2009, 1, 1));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // A writer allowed only 500 characters of memory in the temporary folder. The inner block
        // destroys it before the folder is checked.
        TIndexSectionWriter writer(true, true, folder.path(), 500);
        for (const auto &n : notes)
            writer.addNote(n.start, n.subject, n.kind);
        for (const auto &t : tasks)
            writer.addTask(t.subject, t.done);
        // With so little memory it must have spilled more than ten sorted runs to files.
        EXPECT_GT(writer.spilledRuns(), 10);
        QByteArray out;
        QString reason;
        // write merges the runs and hands the bytes to the sink; returning true lets it go on.
        ASSERT_TRUE(writer.write(
            [&](QByteArrayView bytes) {
                out.append(bytes);
                return true;
            },
            D(2009, 1, 1), reason))
            << qPrintable(reason);
        // The merged runs give the same bytes as the single sort.
        EXPECT_EQ(out, whole);
    }
    // Hidden files are listed too, so no run file of any name is left behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
