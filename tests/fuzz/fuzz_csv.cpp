// A CSV file as the import reads it: lines (UTF-8 or Latin-1), records
// with quoted fields spanning lines, dates and times in the user's formats
// (US and German), and the preview lines.
#include "fuzz_support.h"

#include "core/datetime/formatsettings.h"
#include "core/exchange/csvformat.h"
#include "core/exchange/importjob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = CsvFormat::SplitLines(bytes);
    for (const TFormatSettings &fs : {TFormatSettings::us(), TFormatSettings::german()}) {
        TImportContent content;
        if (!CsvFormat::ReadRecords(lines, fs, content.records))
            continue;
        content.kind = TImportContent::Csv;
        content.NotePreview(fs);
        // The export writes the records back.
        for (const CsvFormat::Record &r : content.records)
            CsvFormat::JoinFields(CsvFormat::NoteFields(r.subject, r.description, r.start, r.end, r.allDay, fs));
    }
    return 0;
}
