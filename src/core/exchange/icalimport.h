#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/db/result.h"
#include "core/exchange/icalformat.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <vector>

class SqliteDatabase;
class TImportBatch;
struct TImportOptions;
struct TImportOutcome;

// The import of an iCalendar file of any size. The file is read twice,
// component by component, and never held whole: once before anything is
// written (Load: checked, counted, the first notes previewed, the UIDs with
// overrides noted) and once while it is written (Run: each note written as
// it is read; only repeating events with overrides wait for the end of the
// file, within IcalFormat::TReadOptions' bounds).
namespace IcalImport {

// Notes and tasks a preview shows at most; the rest are counted.
constexpr int MaxPreviewLines = 1000;

struct TPreviewNote
{
    TDateTime start = 0;
    QString text;         // the subject, or the body when the subject is blank
    bool repeats = false; // written as its occurrences
};

// What Load found.
struct TScan
{
    QString file;
    qint64 size = -1;
    QDateTime modified;
    QTimeZone zone;
    int notes = 0;    // events read as notes; a repeating one without a rule of ours counts once
    int series = 0;   // repeating events without a rule of ours
    int subDaily = 0; // of them, repeating hourly or more often
    int tasks = 0;
    int emptyEvents = 0; // no subject, no text and no date: left out
    std::vector<TPreviewNote> notePreview;
    QStringList taskPreview;
    QSet<QString> overrideUids;
    // Events whose repeat rule cannot be read: imported without it.
    std::vector<IcalFormat::TUnreadableRule> unreadableRules;
};

// Reads the file once. Fails with a message for the user when it cannot be
// read or is no iCalendar file libical can read.
TResult Load(const QString &fileName, const QTimeZone &zone, TScan &scan);

// The preview lines: "  " date " -  " text, "  (repeats)" after a series,
// and "  ... and N more" for what the preview left out.
QStringList NotePreview(const TScan &scan, const TFormatSettings &fs);
QStringList TaskPreview(const TScan &scan);

// Reads the file again and writes it through the batch the import began,
// into `layerId`. Fails (and the caller rolls back) when the file changed
// since Load, a write fails or `cancel` is set.
TResult Run(TImportBatch &w, SqliteDatabase &db, int layerId, bool newLayer, const TScan &scan,
            const TImportOptions &options, TImportOutcome &outcome,
            const std::function<void(int position, int maximum)> &progress, const std::atomic_bool *cancel);

} // namespace IcalImport
