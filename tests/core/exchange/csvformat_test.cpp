/*
 * Checks the CSV exchange format: splitting and joining fields, counting fields line by line, and
 * reading records by header column name, either from a whole file or streamed in chunks. It also
 * covers the streaming limits and leftovers, the date and time texts written under each locale and
 * read back, and the fields written for a note. Whole-file reading goes through SplitLines and
 * ReadRecords. Streaming uses TRecordReader: readHeader must succeed before next is called in a
 * loop, and failed, error and leftOver describe how the read ended. Both paths run on the same
 * bytes and must agree.
 */
#include "core/exchange/csvformat.h"
#include "qtprint.h"
#include "support/dates.h"
#include "support/tempenv.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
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
    // A field is quoted when it holds a blank, comma, quote or CR, and inner quotes are doubled.
    // Splitting the joined text must give the same fields back.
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
    // An unclosed quote takes the rest of the line as its field.
    EXPECT_EQ(SplitFields(u"\"open"), (QStringList{"open"}));
    // A NUL is no blank: it starts a field (and must not stall the reader).
    const QStringList withNul{QStringLiteral("a"), QString::fromUtf16(u"\0b", 2), QStringLiteral("c")};
    // The explicit length keeps the NUL inside the view instead of ending the text there.
    EXPECT_EQ(SplitFields(QStringView(u"a\0b,c", 5)), withNul);
    EXPECT_EQ(SplitFields(QStringView(u"\0", 1)), QStringList{QString::fromUtf16(u"\0", 1)});

    // A line whose fields are all there is read as a record at once, one
    // short waits for the next line: both decisions must count alike.
    const QStringView lines[] = {u"a,b", u"\"a\"\"b\",c", u"  ,", u"a ,", u"\"x\"y,z", u"\"open, still", u"", u",,",
                                 u"\"\"", u"a \"b\" c", QStringView(u"a\0b,\0", 6), u"\"q\"  ,  \"r\"  "};
    // For each tricky line (quoted, blank-only, unclosed, with NULs), FieldCounter must count as
    // many fields as SplitFields returns.
    for (const QStringView line : lines) {
        FieldCounter counter;
        counter.feed(line);
        EXPECT_EQ(counter.count(), SplitFields(line).size()) << qPrintable(line.toString());
    }
}

TEST(CsvFormat, RecordsAcrossLinesByColumnName)
{
    QFile f(testDataPath(QStringLiteral("exchange/quoted-line-breaks.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<Record> records;
    // Three complete records are expected. The file's last record never closes its quote, so it is
    // dropped.
    ASSERT_TRUE(ReadRecords(SplitLines(f.readAll()), TFormatSettings::us(), records));
    ASSERT_EQ(records.size(), 3u) << "the unclosed last record is dropped";
    EXPECT_EQ(records[0].subject, QStringLiteral("Standup"));
    EXPECT_EQ(DecodeDateTime(records[0].start), DecodeDateTime(D(2008, 1, 7, 9, 0)));
    EXPECT_EQ(DecodeDateTime(records[0].end), DecodeDateTime(D(2008, 1, 7, 9, 15)));
    EXPECT_EQ(records[1].subject, QStringLiteral("Board meeting, Q1"));
    // The description keeps the CR LF of its quoted line break and the undoubled quotes, and the
    // record counts both lines it spans.
    EXPECT_EQ(records[1].description, QStringLiteral("Agenda:\r\nbudget and \"hiring\""));
    EXPECT_EQ(records[1].lineCount, 2);
    EXPECT_EQ(DecodeDateTime(records[1].end), DecodeDateTime(D(2008, 1, 8, 16, 30)));
    EXPECT_TRUE(records[2].allDay);
}

TEST(CsvFormat, StreamedRecordsMatchWholeFileReading)
{
    QFile f(testDataPath(QStringLiteral("exchange/quoted-line-breaks.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two-byte letters and a CR LF that small chunks cut in half.
    QByteArray bytes = f.readAll();
    // The file is cut before the unclosed record, so every remaining record is complete.
    bytes.truncate(bytes.indexOf("Unfinished")); // its quote never closes
    // Appends a record with two-byte UTF-8 letters whose first line has only four fields. Being
    // short, it takes in the next line ",,,,,,false", giving a record over two lines.
    bytes += "\"Caf\xc3\xa9 \xc3\xbc" "ber\",1/11/2008,\"1:00:00 PM\",x\r\n,,,,,,false\r\n";
    std::vector<Record> whole;
    ASSERT_TRUE(ReadRecords(SplitLines(bytes), TFormatSettings::us(), whole));
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[3].subject, QStringLiteral("Caf\u00e9 \u00fcber"));
    EXPECT_EQ(whole[3].lineCount, 2);
    // Chunks of 1 to 7 bytes split the two-byte letters and the CR LF pairs across reads; 4096
    // takes the whole buffer at once.
    for (const qsizetype chunk : {1, 2, 3, 7, 4096}) {
        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // The arguments are the device, its encoding, the settings, the record length limit and
        // the chunk size.
        TRecordReader reader(buffer, TRecordReader::Encoding::Utf8, TFormatSettings::us(), MaxRecordChars, chunk);
        ASSERT_TRUE(reader.readHeader());
        std::vector<Record> streamed;
        Record r;
        while (reader.next(r))
            streamed.push_back(r);
        EXPECT_FALSE(reader.failed()) << chunk;
        EXPECT_FALSE(reader.badEncoding()) << chunk;
        ASSERT_EQ(streamed.size(), whole.size()) << chunk;
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(streamed[i].fields, whole[i].fields) << chunk;
            EXPECT_EQ(streamed[i].start, whole[i].start) << chunk;
            EXPECT_EQ(streamed[i].line, whole[i].line) << chunk;
            EXPECT_EQ(streamed[i].lineCount, whole[i].lineCount) << chunk;
        }
    }
}

TEST(CsvFormat, StreamedRecordsAreBounded)
{
    struct Case { QByteArray text; bool header; int records; const char *error; };
    const Case cases[] = {
        {"Subject,x\r\nshort,1\r\n\"opened and never closed,1\r\n" + QByteArray(30, 'a').append("\r\n").repeated(5), true, 1,
         "record that starts on line 3"},
        {"Subject,x\r\n" + QByteArray(300, 'b'), true, 0, "line 2 is longer"},
        {QByteArray(300, 'c') + "\r\nSubject\r\n", false, 0, "line 1 is longer"},
        {"Subject,x\r\nshort,1\r\n\"unclosed at the end", true, 1, nullptr},
        {"\xff\xfeSubject\r\nx\r\n", false, 0, nullptr},
    };
    for (const Case &c : cases) {
        QBuffer buffer;
        buffer.setData(c.text);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        TRecordReader reader(buffer, TRecordReader::Encoding::Utf8, TFormatSettings::us(), 100, 16);
        EXPECT_EQ(reader.readHeader(), c.header) << c.text.left(20).constData();
        int records = 0;
        Record r;
        // next is called only when the header was read.
        while (c.header && reader.next(r))
            ++records;
        EXPECT_EQ(records, c.records) << c.text.left(20).constData();
        EXPECT_EQ(reader.failed(), c.error != nullptr);
        if (c.error) {
            EXPECT_TRUE(reader.error().contains(QLatin1String(c.error))) << qPrintable(reader.error());
        }
    }
}

TEST(CsvFormat, HeaderRules)
{
    const TFormatSettings &fs = TFormatSettings::german();
    std::vector<Record> records;
    // A header needs a Subject column, and a file with fewer than two lines fails even when it has
    // one.
    EXPECT_FALSE(ReadRecords({"\"Start Date\",\"Description\"", "1/1/2008,x"}, fs, records)) << "no Subject column";
    EXPECT_FALSE(ReadRecords({"Subject"}, fs, records)) << "fewer than two lines";

    // Another column order, a missing column and unreadable values: a date
    // that cannot be read marks the record, an unreadable time is 00:00 and
    // a missing end is the start.
    ASSERT_TRUE(ReadRecords({"\"All day event\",\"subject\",\"Start Date\",\"Start Time\"", "TRUE,Trip,junk,later",
                             "false,Walk,05.01.08,noon", "false,Swim,5 Jan 2008,10:15", "false,Run,05.01.08,10:15"},
                            fs, records));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(DecodeDateTime(records[3].end), DecodeDateTime(D(2008, 1, 5, 10, 15)));
    EXPECT_EQ(records[0].subject, QStringLiteral("Trip"));
    EXPECT_TRUE(records[0].allDay);
    EXPECT_FALSE(records[0].datesRead);
    EXPECT_EQ(records[0].line, 2);
    EXPECT_TRUE(records[0].description.isEmpty());
    EXPECT_TRUE(records[1].datesRead);
    EXPECT_EQ(DecodeDateTime(records[1].start), DecodeDateTime(D(2008, 1, 5)));
    EXPECT_EQ(DecodeDateTime(records[1].end), DecodeDateTime(D(2008, 1, 5)));
    EXPECT_FALSE(records[2].datesRead) << "month names are not read";
    EXPECT_EQ(records[2].line, 4);
}

TEST(CsvFormat, DatesAndTimesReadBackUnderEveryLocale)
{
    QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The list holds every locale Qt knows, with the C locale added first.
    locales.prepend(QLocale::c());
    const TDateTime days[] = {D(1899, 12, 30), D(1950, 3, 7), D(2008, 2, 29), D(2026, 12, 13), D(2081, 1, 1),
                              D(9999, 12, 31)};
    const TDateTime times[] = {EncodeTime(0, 0), EncodeTime(0, 5), EncodeTime(9, 47), EncodeTime(12, 0),
                               EncodeTime(12, 30), EncodeTime(13, 15), EncodeTime(23, 59)};
    // Each date and time written under a locale's settings must read back to the same value, from
    // 30 December 1899 to 31 December 9999.
    for (const QLocale &locale : locales) {
        const TFormatSettings fs = TFormatSettings::fromLocale(locale);
        for (const TDateTime day : days) {
            const QString text = DateText(day, fs);
            EXPECT_EQ(ReadDate(text, fs), day) << qPrintable(locale.name()) << " " << qPrintable(text);
        }
        for (const TDateTime time : times) {
            const QString text = TimeText(time, fs);
            EXPECT_EQ(ReadTime(text, fs), time) << qPrintable(locale.name()) << " " << qPrintable(text);
        }
    }

    // The user's own formats where they read back, else yyyy-mm-dd and hh:nn.
    struct Case { TFormatSettings fs; TDateTime value; bool date; const char *text; };
    // Under the German settings 2008 is written in the short format, but 1950 would not read back
    // from it, so yyyy-mm-dd is written. The US format shows four-digit years, so 1950 keeps it.
    const Case cases[] = {
        {TFormatSettings::german(), D(2008, 1, 5), true, "05.01.08"},
        {TFormatSettings::german(), D(1950, 3, 7), true, "1950-03-07"},
        {TFormatSettings::us(), D(1950, 3, 7), true, "3/7/1950"},
        {TFormatSettings::fromLocale(QLocale::c()), D(2008, 1, 5), true, "2008-01-05"},
        {TFormatSettings::us(), EncodeTime(21, 5), false, "9:05:00 PM"},
        {TFormatSettings::fromLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)), EncodeTime(21, 5), false, "21:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.date ? DateText(c.value, c.fs) : TimeText(c.value, c.fs), QString::fromUtf8(c.text));
}

TEST(CsvFormat, NoteFieldsUseTheLocaleAndFixedAllDayTimes)
{
    // The fields come in order: subject, start date, start time, description, end date, end time
    // and the all-day flag, with times in the settings' long format.
    const QStringList timed = NoteFields(QStringLiteral("S"), QStringLiteral("a\r\nb"), D(2008, 1, 5, 14, 30),
                                         D(2008, 1, 5, 15, 0), false, TFormatSettings::german());
    EXPECT_EQ(timed, (QStringList{"S", "05.01.08", "14:30:00", "a\r\nb", "05.01.08", "15:00:00", "false"}));
    // Every line break of a text goes out as CR LF and comes back as one.
    const QString text = QStringLiteral("Line one\nLine two\r\nthree\n\nfive\rsix\n");
    const QStringList fields =
        NoteFields(QStringLiteral("S"), text, D(2008, 1, 5, 14, 30), D(2008, 1, 5, 15, 0), false, TFormatSettings::us());
    // Each \n becomes \r\n, while an existing \r\n is not doubled.
    EXPECT_EQ(fields[3], QStringLiteral("Line one\r\nLine two\r\nthree\r\n\r\nfive\rsix\r\n"));
    const QString file = JoinFields(HeaderNames()) + QStringLiteral("\r\n") + JoinFields(fields) + QStringLiteral("\r\n");
    std::vector<Record> records;
    // Splitting the file on CR LF spreads the description over several lines; ReadRecords must
    // join them into one description again.
    ASSERT_TRUE(ReadRecords(file.split(QStringLiteral("\r\n")), TFormatSettings::us(), records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].description, fields[3]);
    EXPECT_EQ(records[0].start, D(2008, 1, 5, 14, 30));
    const QStringList allDay =
        NoteFields(QString(), QString(), D(2008, 1, 5), D(2008, 1, 6), true, TFormatSettings::us());
    // An all-day note is written with fixed times of 9:00 AM and 9:30 AM, whatever the time of day
    // in its start and end values.
    EXPECT_EQ(allDay, (QStringList{"", "1/5/2008", "9:00:00 AM", "", "1/6/2008", "9:30:00 AM", "true"}));
}

TEST(CsvFormat, UnclosedQuoteOnEveryLineStaysLinear)
{
    // Follows a quote that never closes with 200000 lines; reading must still return true and
    // produce no record.
    QStringList lines{QStringLiteral("Subject,A,B,C,D,E,F,G"), QStringLiteral("\"never closed")};
    for (int i = 0; i < 200000; ++i)
        lines.append(QStringLiteral("more, text, inside the quote"));
    std::vector<Record> records;
    EXPECT_TRUE(ReadRecords(lines, TFormatSettings::us(), records));
    EXPECT_TRUE(records.empty());
}

// The record a file ends inside is left out and described, read whole or
// streamed alike; trailing blank lines are no record.
TEST(CsvFormat, TheRecordAFileEndsInsideIsDescribed)
{
    struct Case { QByteArray text; int records; LeftOver leftOver; };
    const Case cases[] = {
        {"Subject,x\r\nshort,1\r\n\"opened,1\r\nA,2\r\nB,3\r\n", 1, {3, 5, true}},
        {"Subject,x\r\n\"opened,1\r\n", 0, {2, 2, true}},
        {"Subject,x,y\r\nshort,1,2\r\nsolo\r\n", 1, {3, 3, false}},
        {"Subject,x\r\nshort,1\r\n\r\n  \r\n", 1, {}},
        {"Subject,x\r\n\"two\r\nlines\",1\r\n", 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        std::vector<Record> records;
        LeftOver whole;
        ASSERT_TRUE(ReadRecords(SplitLines(c.text), TFormatSettings::us(), records, &whole));
        EXPECT_EQ(int(records.size()), c.records);
        QBuffer buffer;
        buffer.setData(c.text);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // Five-byte chunks split lines and CR LF pairs across reads.
        TRecordReader reader(buffer, TRecordReader::Encoding::Utf8, TFormatSettings::us(), MaxRecordChars, 5);
        ASSERT_TRUE(reader.readHeader());
        Record r;
        int streamed = 0;
        while (reader.next(r))
            ++streamed;
        EXPECT_EQ(streamed, c.records);
        // The whole-file and streamed descriptions must match field by field.
        for (const LeftOver &found : {whole, reader.leftOver()}) {
            EXPECT_EQ(found.firstLine, c.leftOver.firstLine);
            EXPECT_EQ(found.lastLine, c.leftOver.lastLine);
            EXPECT_EQ(found.openQuote, c.leftOver.openQuote);
        }
    }

    // A quote still open when the record outgrows the limit is named.
    QBuffer buffer;
    buffer.setData("Subject,x\r\n\"opened,1\r\n" + QByteArray(30, 'a').append("\r\n").repeated(5));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The error names the record's first line, the limit and the quote still open.
    TRecordReader reader(buffer, TRecordReader::Encoding::Utf8, TFormatSettings::us(), 100, 16);
    ASSERT_TRUE(reader.readHeader());
    Record r;
    EXPECT_FALSE(reader.next(r));
    EXPECT_TRUE(reader.error().contains(QLatin1String("line 2 is longer than 100 characters: a quote opened in it")))
        << qPrintable(reader.error());
}
