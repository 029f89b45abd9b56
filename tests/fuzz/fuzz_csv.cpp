// A CSV file as the import reads it: records from whole lines and streamed
// from the bytes (UTF-8 or Latin-1) in small chunks with a bounded record
// length, with quoted fields spanning lines and dates and times in the
// user's formats (US and German). What the export writes for a record read
// must read back as the same day and minute.
#include "fuzz_support.h"

#include "core/datetime/formatsettings.h"
#include "core/exchange/csvformat.h"

#include <QBuffer>
#include <cstdio>
#include <cstdlib>

namespace {
void expectSame(TDateTime wrote, std::optional<TDateTime> read, const QString &text, const char *what)
{
    if (read && *read == wrote)
        return;
    std::fprintf(stderr, "%s %.6f written as \"%s\" reads back as %.6f\n", what, wrote, qPrintable(text),
                 read ? *read : -1.0);
    std::abort();
}

void writeBack(const CsvFormat::Record &r, const TFormatSettings &fs)
{
    const QStringList fields = CsvFormat::NoteFields(r.subject, r.description, r.start, r.end, r.allDay, fs);
    CsvFormat::JoinFields(fields);
    // Days before 30 December 1899 count their time backwards, so only
    // later ones are compared.
    if (!r.datesRead || r.start < 0 || r.allDay)
        return;
    expectSame(DateOf(r.start), CsvFormat::ReadDate(fields[1], fs), fields[1], "start day");
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(r.start, h, m, s, ms);
    expectSame(EncodeTime(h, m), CsvFormat::ReadTime(fields[2], fs), fields[2], "start time");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = CsvFormat::SplitLines(bytes);
    // A record on one line is taken when its split finds enough fields, a
    // longer one by the counter: both must count alike.
    for (const QString &line : lines) {
        CsvFormat::FieldCounter counter;
        counter.feed(line);
        if (counter.count() != CsvFormat::SplitFields(line).size())
            abort();
    }
    for (const TFormatSettings &fs : {TFormatSettings::us(), TFormatSettings::german()}) {
        std::vector<CsvFormat::Record> records;
        CsvFormat::ReadRecords(lines, fs, records);
        for (const CsvFormat::Record &r : records)
            writeBack(r, fs);
        for (const auto encoding : {CsvFormat::TRecordReader::Encoding::Utf8, CsvFormat::TRecordReader::Encoding::Latin1}) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            CsvFormat::TRecordReader reader(buffer, encoding, fs, 512, 7);
            if (!reader.readHeader())
                continue;
            CsvFormat::Record r;
            while (reader.next(r))
                writeBack(r, fs);
        }
    }
    return 0;
}
