// A CSV file as the import reads it: records streamed from the bytes (UTF-8
// or Latin-1) with quoted fields spanning lines and a bounded record length,
// the same records read from whole lines, dates and times in the user's
// formats (US and German), and the export writing them back.
#include "fuzz_support.h"

#include "core/datetime/formatsettings.h"
#include "core/exchange/csvformat.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = CsvFormat::SplitLines(bytes);
    for (const TFormatSettings &fs : {TFormatSettings::us(), TFormatSettings::german()}) {
        std::vector<CsvFormat::Record> records;
        CsvFormat::ReadRecords(lines, fs, records);
        for (const auto encoding : {CsvFormat::TRecordReader::Encoding::Utf8, CsvFormat::TRecordReader::Encoding::Latin1}) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            // Small chunks and a small limit reach the joins and the bounds.
            CsvFormat::TRecordReader reader(buffer, encoding, fs, 512, 7);
            if (!reader.readHeader())
                continue;
            CsvFormat::Record r;
            // The export writes the records back.
            while (reader.next(r))
                CsvFormat::JoinFields(CsvFormat::NoteFields(r.subject, r.description, r.start, r.end, r.allDay, fs));
        }
    }
    return 0;
}
