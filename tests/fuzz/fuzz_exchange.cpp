// An exchange file as the import reads it: the container's marks, then the
// XML document; then what the import does with each note (its times, its
// rule's series). Input that is not a container is read
// as the XML document itself, so plain XML mutates well too. What the
// writer makes of an accepted document must read back with its notes and
// tasks.
#include "fuzz_support.h"

#include "core/exchange/exchangecontainer.h"
#include "core/exchange/exchangexml.h"
#include "core/exchange/importjob.h"
#include "core/recurrence/ruleseries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> xml = ExchangeContainer::ExtractXml(bytes);
    TExchangeDocument doc;
    QString error;
    if (!ExchangeXml::Read(xml ? *xml : bytes, doc, error))
        return 0;
    for (const TExchangeNote &note : doc.notes) {
        const TImportedTimes times = ImportNoteTimes(note.start, note.end, note.allDay);
        if (!note.rule)
            continue;
        const TRuleSeries series(*note.rule, int(DateOf(times.end) - DateOf(times.start)));
        const TRuleSeries::Day first = series.firstDay();
        series.Starts(first, first + 400);
        series.LastStart();
    }
    // The writer over whatever the reader accepted, read again.
    TExchangeDocument again;
    if (!ExchangeXml::Read(ExchangeXml::Write(doc, QLatin1Char(',')), again, error)
        || again.notes.size() != doc.notes.size() || again.tasks.size() != doc.tasks.size()) {
        std::fprintf(stderr, "written document does not read back: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
