#include "core/exchange/csvformat.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/tempenv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace CsvFormat;

TEST(CsvFormat, FieldsBothWays)
{
    struct Case { QStringList fields; const char *text; };
    const Case cases[] = {
        {{"plain", "", "x"}, "plain,,x"},
        {{"with blank", "a,b", "say \"hi\""}, "\"with blank\",\"a,b\",\"say \"\"hi\"\"\""},
        {{"line\rbreak"}, "\"line\rbreak\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JoinFields(c.fields), QString::fromUtf8(c.text));
        EXPECT_EQ(SplitFields(QString::fromUtf8(c.text)), c.fields);
    }
    // Reading: a bare blank ends a field, leading blanks are skipped, a
    // trailing comma adds an empty field, text after a closing quote is a
    // field of its own.
    EXPECT_EQ(SplitFields(u"  a b,c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitFields(u"a,"), (QStringList{"a", ""}));
    EXPECT_EQ(SplitFields(u"\"ab\"cd,e"), (QStringList{"ab", "cd", "e"}));
    EXPECT_EQ(SplitFields(u"\"open"), (QStringList{"open"}));
    // A NUL is no blank: it starts a field (and must not stall the reader).
    const QStringList withNul{QStringLiteral("a"), QString::fromUtf16(u"\0b", 2), QStringLiteral("c")};
    EXPECT_EQ(SplitFields(QStringView(u"a\0b,c", 5)), withNul);
    EXPECT_EQ(SplitFields(QStringView(u"\0", 1)), QStringList{QString::fromUtf16(u"\0", 1)});
}

TEST(CsvFormat, RecordsAcrossLinesByColumnName)
{
    QFile f(testDataPath(QStringLiteral("exchange/quoted-line-breaks.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<Record> records;
    ASSERT_TRUE(ReadRecords(SplitLines(f.readAll()), TFormatSettings::us(), records));
    ASSERT_EQ(records.size(), 3u) << "the unclosed last record is dropped";
    EXPECT_EQ(records[0].subject, QStringLiteral("Standup"));
    EXPECT_EQ(DecodeDateTime(records[0].start), DecodeDateTime(D(2008, 1, 7, 9, 0)));
    EXPECT_EQ(DecodeDateTime(records[0].end), DecodeDateTime(D(2008, 1, 7, 9, 15)));
    EXPECT_EQ(records[1].subject, QStringLiteral("Board meeting, Q1"));
    EXPECT_EQ(records[1].description, QStringLiteral("Agenda:\r\nbudget and \"hiring\""));
    EXPECT_EQ(records[1].lineCount, 2);
    EXPECT_EQ(DecodeDateTime(records[1].end), DecodeDateTime(D(2008, 1, 8, 16, 30)));
    EXPECT_TRUE(records[2].allDay);
}

TEST(CsvFormat, HeaderRules)
{
    const TFormatSettings &fs = TFormatSettings::german();
    std::vector<Record> records;
    EXPECT_FALSE(ReadRecords({"\"Start Date\",\"Description\"", "1/1/2008,x"}, fs, records)) << "no Subject column";
    EXPECT_FALSE(ReadRecords({"Subject"}, fs, records)) << "fewer than two lines";

    // Another column order, a missing column and unreadable values.
    ASSERT_TRUE(ReadRecords({"\"All day event\",\"subject\",\"Start Date\",\"Start Time\"", "TRUE,Trip,junk,later"},
                            fs, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subject, QStringLiteral("Trip"));
    EXPECT_TRUE(records[0].allDay);
    EXPECT_EQ(records[0].start, 0) << "30 December 1899, 00:00";
    EXPECT_EQ(records[0].end, 0);
    EXPECT_TRUE(records[0].description.isEmpty());
}

TEST(CsvFormat, NoteFieldsUseTheLocaleAndFixedAllDayTimes)
{
    const QStringList timed = NoteFields(QStringLiteral("S"), QStringLiteral("a\r\nb"), D(2008, 1, 5, 14, 30),
                                         D(2008, 1, 5, 15, 0), false, TFormatSettings::german());
    EXPECT_EQ(timed, (QStringList{"S", "05.01.08", "14:30:00", "a\rb", "05.01.08", "15:00:00", "false"}));
    const QStringList allDay =
        NoteFields(QString(), QString(), D(2008, 1, 5), D(2008, 1, 6), true, TFormatSettings::us());
    EXPECT_EQ(allDay, (QStringList{"", "1/5/2008", "9:00:00 AM", "", "1/6/2008", "9:30:00 AM", "true"}));
}

TEST(CsvFormat, UnclosedQuoteOnEveryLineStaysLinear)
{
    QStringList lines{QStringLiteral("Subject,A,B,C,D,E,F,G"), QStringLiteral("\"never closed")};
    for (int i = 0; i < 200000; ++i)
        lines.append(QStringLiteral("more, text, inside the quote"));
    std::vector<Record> records;
    EXPECT_TRUE(ReadRecords(lines, TFormatSettings::us(), records));
    EXPECT_TRUE(records.empty());
}
