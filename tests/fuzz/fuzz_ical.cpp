// An iCalendar file as the import reads it: events, to-dos, rules mapped to
// ours or kept as series, and the series' occurrences over the import's
// default span of years.
#include "fuzz_support.h"

#include "core/exchange/icalformat.h"
#include "core/exchange/importjob.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    static const QTimeZone zone("Europe/Berlin");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IcalFormat::TIcalContent ical;
    QString error;
    if (!IcalFormat::Read(bytes, zone, ical, error))
        return 0;
    int firstYear = 0, lastYear = 0;
    ImportJob::DefaultExpansionYears(2026, firstYear, lastYear);
    for (const IcalFormat::TExpandableSeries &series : ical.series)
        IcalFormat::Expand(series, firstYear, lastYear);
    return 0;
}
