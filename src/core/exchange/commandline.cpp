/*
 * Runs the program's command-line commands. Run takes the first argument as the command and hands
 * the rest, wrapped in Args, to runExport, runImport or runAgenda. Each of these parses its own
 * options, opens the data file and prints a summary line or the agenda to `out`. Every failure,
 * from a bad option to a failed database step, is thrown as Failure and caught only in Run, which
 * prints it after "selvane: " on `err` and returns 1; success returns 0. ForTheWindow decides
 * separately whether the arguments are only Qt's own window options, and Wanted is its negation.
 */
#include "core/exchange/commandline.h"

#include "core/app/productinfo.h"
#include "core/datetime/datetime.h"
#include "core/exchange/agenda.h"
#include "core/exchange/exportservice.h"
#include "core/exchange/importservice.h"
#include "core/store/layerlist.h"
#include "core/store/zodiacdb.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <optional>

namespace CommandLine {

namespace {

// Longest agenda: a hundred years of days.
constexpr int MaxAgendaDays = 36600;
// Most occurrences one repeating iCalendar event may bring: its notes are
// made at once, so this bounds what the import holds.
constexpr int MaxOccurrences = 100000;

// The one error type of the commands: thrown by option parsing and by every failing step, and
// turned into the exit status 1 in Run.
struct Failure
{
    // The message alone; Run adds the "selvane: " prefix.
    QString text;
};

// Arguments after the command, taken one by one.
class Args
{
public:
    explicit Args(QStringList list) : m_list(std::move(list)) {}
    bool atEnd() const { return m_at >= m_list.size(); }
    QString next() { return m_list.at(m_at++); }
    // The value of an option is the next argument, whatever it looks like, so "--layer --from"
    // takes "--from" as the layer name; at the end it throws, e.g. "--days needs a value."
    QString value(const QString &option)
    {
        if (atEnd())
            throw Failure{QStringLiteral("%1 needs a value.").arg(option)};
        return next();
    }

private:
    QStringList m_list;
    // Index of the next argument to hand out; atEnd holds once it reaches the list's size.
    qsizetype m_at = 0;
};

TDateTime parseDay(const QString &text, const QString &option)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The length check admits only the ten-character form, e.g. "2024-03-05", even where the ISO
    // parse would accept another one.
    if (!date.isValid() || text.size() != 10)
        throw Failure{QStringLiteral("%1 wants a date written YYYY-MM-DD, not \"%2\".").arg(option, text)};
    return FromQDate(date);
}

QString dataFile(const Environment &env)
{
    // Same path as openForReading builds by hand, so both opens use one file.
    return QDir(env.dataFolder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
}

QString templateFile(const Environment &env)
{
    return QDir(env.resourceFolder).filePath(QString::fromLatin1(ZodiacDB::TemplateFileName));
}

void openDatabase(ZodiacDB &db, const Environment &env)
{
    // The folder is made first so that Open can create the data file from the template in it.
    QDir().mkpath(env.dataFolder);
    // Open and then the schema check; either failing stops the command with its own message.
    if (const TResult opened = db.Open(dataFile(env), templateFile(env)); !opened)
        throw Failure{opened.error()};
    if (const TResult checked = db.CheckSchema(); !checked)
        throw Failure{checked.error()};
}

// Opens the data file for a command that only reads it. A sound file is
// read without the structural check of every page: reading cannot make
// damage worse, and SQLite fails every statement that meets a damaged page.
// Such failures are collected in `readFailure` for `throwIfReadFailed`, so a
// damaged file is never reported as success. A file the reading open cannot
// take (missing, incomplete, damaged) goes through the full open, which
// makes or completes it and reports every problem with its usual message.
void openForReading(ZodiacDB &db, const Environment &env, bool checkStructure, QString &readFailure)
{
    // Only the first message is kept, since it names the page or statement that failed first; the
    // lambda holds `readFailure` by reference, so the string must outlive the connection.
    db.connection().setFailureReporter([&readFailure](const QString &message) {
        if (readFailure.isEmpty())
            readFailure = message;
    });
    const QString data = QDir(env.dataFolder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
    if (db.OpenForReading(data, checkStructure))
        return;
    // Anything reported by the failed reading open is dropped, and the reporter is replaced by an
    // empty one, so the full open reports through its TResult instead.
    readFailure.clear();
    db.connection().setFailureReporter({});
    openDatabase(db, env);
}

void throwIfReadFailed(const ZodiacDB &db, const QString &readFailure)
{
    // An empty string means no statement failed while reading.
    if (!readFailure.isEmpty())
        throw Failure{QStringLiteral("The data file %1 cannot be read: %2")
                          .arg(QDir::toNativeSeparators(db.path()), readFailure)};
}

int layerIdByName(const TLayerList &layers, const QString &name)
{
    // Layer names are looked up in the loaded list; an unknown name stops the command before
    // anything is written.
    const int index = layers.indexOfName(name);
    if (index < 0)
        throw Failure{QStringLiteral("There is no layer named \"%1\".").arg(name)};
    return layers.items()[static_cast<size_t>(index)].id;
}

int runExport(Args &args, const Environment &env, QTextStream &out)
{
    TExportOptions o;
    QStringList layerNames;
    std::optional<TDateTime> from, to;
    // Options and the file name can come in any order; the first argument without "--" is the file
    // name.
    while (!args.atEnd()) {
        const QString a = args.next();
        if (a == QLatin1String("--layer"))
            layerNames.append(args.value(a));
        else if (a == QLatin1String("--from"))
            from = parseDay(args.value(a), a);
        else if (a == QLatin1String("--to"))
            to = parseDay(args.value(a), a);
        else if (a == QLatin1String("--no-tasks"))
            o.tasks = false;
        else if (a.startsWith(QLatin1String("--")) || !o.fileName.isEmpty())
            throw Failure{QStringLiteral("Unknown argument \"%1\" for export.").arg(a)};
        else
            o.fileName = a;
    }
    if (o.fileName.isEmpty())
        throw Failure{QStringLiteral("export needs a file name.")};
    TExportOptions::Format format;
    // The format follows from the extension alone; any other extension stops here.
    if (!TExportJob::FormatOfFileName(o.fileName, format))
        throw Failure{QStringLiteral("The file name must end in .slv, .csv or .ics: %1").arg(o.fileName)};
    o.format = format;
    // CSV carries notes only, so tasks are dropped whether or not --no-tasks was given.
    if (format == TExportOptions::Csv)
        o.tasks = false;
    // The dialog's interval where none is given: without one, a CSV file
    // would hold every occurrence of an endless series up to the year 9999.
    // A default bound follows a given one that lies beyond it, as the
    // dialog's date pickers follow each other.
    TExportJob::DefaultInterval(env.clock->today(), o.startDate, o.endDate);
    if (from)
        o.startDate = *from;
    if (to)
        o.endDate = *to;
    // Example: with --from lying after the default end, the end becomes that same day, a one-day
    // interval instead of an error.
    if (from && !to)
        o.endDate = std::max(o.endDate, o.startDate);
    // Likewise --to before the default start pulls the start back to that day.
    if (to && !from)
        o.startDate = std::min(o.startDate, o.endDate);
    // Reachable only with both bounds given, since the two adjustments above keep a single given
    // bound consistent.
    if (o.endDate < o.startDate)
        throw Failure{QStringLiteral("--to lies before --from.")};

    // The export writes a file from what it reads: a damaged page met half
    // way would make a silently incomplete copy, so the file is checked
    // whole first (a small part of reading every row anyway).
    TExportService exporter(TFormatSettings::system(), env.clock->today());
    if (const TResult opened = exporter.Open(dataFile(env), true, templateFile(env)); !opened)
        throw Failure{opened.error()};
    const TLayerList &layers = exporter.layers();
    // Named layers are added in the order given; an unknown name throws before the export runs.
    for (const QString &name : std::as_const(layerNames))
        o.layerIds.append(layerIdByName(layers, name));
    // Without --layer every layer of the file is exported.
    if (layerNames.isEmpty()) {
        for (const TLayerItem &item : layers.items())
            o.layerIds.append(item.id);
    }
    TExportJob::Counts counts;
    // The counts are taken before Run with the same options; they only feed the summary line.
    if (const TResult counted = exporter.Count(o, counts); !counted)
        throw Failure{counted.error()};
    if (const TResult result = exporter.Run(o); !result)
        throw Failure{result.error()};
    out << QStringLiteral("Exported %1 notes and %2 tasks to %3 (notes starting from %4 to %5).")
               .arg(counts.notes)
               .arg(counts.tasks)
               .arg(o.fileName, DateToStoredDayText(o.startDate), DateToStoredDayText(o.endDate))
        << Qt::endl;
    return 0;
}

int runImport(Args &args, const Environment &env, QTextStream &out, QTextStream &err)
{
    QString fileName, layerName;
    TImportOptions o;
    int year = 0, month = 0, day = 0;
    // The default expansion years are derived from today's year, and --years overrides them.
    DecodeDate(env.clock->today(), year, month, day);
    ImportJob::DefaultExpansionYears(year, o.firstYear, o.lastYear);
    while (!args.atEnd()) {
        const QString a = args.next();
        if (a == QLatin1String("--layer")) {
            layerName = args.value(a);
        } else if (a == QLatin1String("--duplicates")) {
            const QString mode = args.value(a);
            if (mode == QLatin1String("skip"))
                o.duplicates = TImportOptions::DoNotImport;
            else if (mode == QLatin1String("allow"))
                o.duplicates = TImportOptions::Allow;
            else if (mode == QLatin1String("replace"))
                o.duplicates = TImportOptions::Replace;
            else
                throw Failure{QStringLiteral("--duplicates wants skip, allow or replace, not \"%1\".").arg(mode)};
        } else if (a == QLatin1String("--years")) {
            const QString range = args.value(a);
            // Example: "2020-2030" splits into 2020 and 2030; "2030-2020", "2020" or a negative
            // year (an extra '-') fails the check below.
            const QStringList parts = range.split(QLatin1Char('-'));
            bool okFirst = false, okLast = false;
            const int first = parts.size() == 2 ? parts[0].toInt(&okFirst) : 0;
            const int last = parts.size() == 2 ? parts[1].toInt(&okLast) : 0;
            if (!okFirst || !okLast || first < MinYear || last > MaxYear || last < first)
                throw Failure{QStringLiteral("--years wants two years written FROM-TO, not \"%1\".").arg(range)};
            o.firstYear = first;
            o.lastYear = last;
        } else if (a == QLatin1String("--max-occurrences")) {
            const QString text = args.value(a);
            bool ok = false;
            const int count = text.toInt(&ok);
            // The bound keeps the notes one repeating event can create at once within
            // MaxOccurrences.
            if (!ok || count < 1 || count > MaxOccurrences)
                throw Failure{QStringLiteral("--max-occurrences wants a number from 1 to %1, not \"%2\".")
                                  .arg(MaxOccurrences)
                                  .arg(text)};
            o.maxOccurrences = count;
        } else if (a == QLatin1String("--sub-daily")) {
            o.subDaily = true;
        } else if (a.startsWith(QLatin1String("--")) || !fileName.isEmpty()) {
            throw Failure{QStringLiteral("Unknown argument \"%1\" for import.").arg(a)};
        } else {
            fileName = a;
        }
    }
    if (fileName.isEmpty())
        throw Failure{QStringLiteral("import needs a file name.")};
    if (!QFileInfo::exists(fileName))
        throw Failure{QStringLiteral("The file %1 does not exist.").arg(fileName)};
    TImportContent content;
    // Nobody sees a preview here: a CSV file is read once, as it is written.
    TImportLimits limits;
    // No preview lines and no read-ahead: the CSV file is read in one pass.
    limits.maxCsvPreviewLines = 0;
    limits.csvReadAhead = false;
    const TResult loaded =
        ImportJob::Load(fileName, TFormatSettings::system(), content, QTimeZone::systemTimeZone(), limits);
    if (!loaded)
        throw Failure{loaded.error()};

    TImportRequest request;
    request.dataFile = dataFile(env);
    request.templateFile = templateFile(env);
    request.fileName = fileName;
    // Without --layer a new layer is made; its name comes back in done.layerName for the summary.
    request.newLayer = layerName.isEmpty();
    request.targetLayerName = layerName;
    request.options = o;
    const TImportServiceResult done = ImportService::Run(request, content);
    // When series were refused, the error gets the --sub-daily hint on a line of its own.
    if (!done.result)
        throw Failure{
            done.result.error()
            + (done.outcome.seriesRefused > 0 ? QStringLiteral("\n--sub-daily imports them too.") : QString())};
    const TImportOutcome &outcome = done.outcome;
    // Called only after a successful import and only when the environment supplies it.
    if (env.notifyReload)
        env.notifyReload();
    // The first number counts replaced notes as imported too, e.g. 5 added and 2 replaced read "7
    // notes (2 replaced ...)".
    out << QStringLiteral("Imported %1 notes (%2 replaced, %3 skipped) and %4 tasks into the layer \"%5\".")
               .arg(outcome.notesAdded + outcome.notesReplaced)
               .arg(outcome.notesReplaced)
               .arg(outcome.notesSkipped)
               .arg(outcome.tasksAdded)
               .arg(layerName.isEmpty() ? done.layerName : layerName)
        << Qt::endl;
    const QString expanded = ImportJob::ExpansionSummary(outcome);
    if (!expanded.isEmpty())
        out << expanded << Qt::endl;
    // The two reports are joined and split again with empty parts skipped, so an empty report
    // prints nothing and every line gets the prefix.
    const QString leftOut =
        ImportJob::LeftOutReport(outcome) + QLatin1Char('\n') + ImportJob::UnreadableRulesReport(outcome);
    for (const QString &line : leftOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        err << QStringLiteral("selvane: ") << line << Qt::endl;
    // Printed also on success: refused series are reported on err, not as a failure.
    if (outcome.seriesRefused > 0)
        err << QStringLiteral("selvane: --sub-daily imports them too.") << Qt::endl;
    return 0;
}

int runAgenda(Args &args, const Environment &env, QTextStream &out)
{
    TDateTime from = env.clock->today();
    // Defaults: today and seven days, as the help text gives them.
    int days = 7;
    while (!args.atEnd()) {
        const QString a = args.next();
        if (a == QLatin1String("--from")) {
            from = parseDay(args.value(a), a);
        } else if (a == QLatin1String("--days")) {
            const QString text = args.value(a);
            bool ok = false;
            days = text.toInt(&ok);
            if (!ok || days < 1 || days > MaxAgendaDays)
                throw Failure{QStringLiteral("--days wants a number from 1 to %1, not \"%2\".").arg(MaxAgendaDays).arg(text)};
        } else {
            throw Failure{QStringLiteral("Unknown argument \"%1\" for agenda.").arg(a)};
        }
    }
    QString readFailure; // outlives the connection that reports into it
    ZodiacDB db;
    // No structural check: an agenda only reads, and damaged pages surface as statement failures
    // collected in readFailure.
    openForReading(db, env, false, readFailure);
    // The entries are loaded in the constructor, so any read failure is recorded before the check
    // on the next line.
    const TAgendaDays agenda(db.connection(), *env.clock, from, days);
    throwIfReadFailed(db, readFailure);
    // The lines are UTF-8 already: onto the stream's file as they are when
    // it has one.
    out.flush();
    QIODevice *device = out.device();
    const bool written = agenda.Write([&out, device](QByteArrayView piece) {
        // A short write counts as failure and stops the agenda through the sink's false.
        if (device)
            return device->write(piece.data(), piece.size()) == piece.size();
        // A stream without a device (one writing into a string) gets the piece decoded from UTF-8.
        out << QString::fromUtf8(piece);
        return true;
    });
    auto *file = qobject_cast<QFileDevice *>(device);
    // Flushing a file device reveals write errors still held in its buffer after every piece was
    // accepted.
    if (!written || (file && !file->flush()))
        throw Failure{QStringLiteral("Cannot write the agenda: %1").arg(device->errorString())};
    // Leaves nothing of this command in the stream's own buffer.
    out.flush();
    return 0;
}

} // namespace

// True when every argument is one of Qt's window options, so the window starts; an empty list is
// true as well. Example: "-platform xcb --style=fusion -reverse" is true, "export x.ics" is false
// at its first argument.
bool ForTheWindow(const QStringList &arguments)
{
    // Qt's own options for a window; the first list takes a value in the
    // next argument, the second none, the third only as "-name=value".
    static const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("display"),
        QStringLiteral("geometry"), QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("visual"),
        QStringLiteral("style"), QStringLiteral("stylesheet")};
    static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync"),
                                      QStringLiteral("testability")};
    static const QStringList onlyJoined = {QStringLiteral("qmljsdebugger"), QStringLiteral("dialogs"),
                                           QStringLiteral("fontengine")};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(QLatin1Char('-')))
            return false;
        // One or two leading dashes are accepted alike, so "-style" and "--style" are the same
        // option.
        const QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        // Only a '=' after at least one character counts; "-=x" yields the name "=x", which no
        // list holds, so it is false.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals > 0) {
            const QString key = name.left(equals);
            if (!withValue.contains(key) && !onlyJoined.contains(key))
                return false;
        } else if (withValue.contains(name)) {
            // An option that needs a value consumes the next argument; when none is left the list
            // is not the window's.
            if (++i >= arguments.size())
                return false;
        } else if (!flags.contains(name)) {
            return false;
        }
    }
    return true;
}

// Any argument not meant for the window means a command is wanted, including plain --help or a
// misspelt command; an empty list starts the window.
bool Wanted(const QStringList &arguments) { return !ForTheWindow(arguments); }

QString HelpText()
{
    return QStringLiteral(
        "Usage:\n"
        "  selvane                      start the calendar window\n"
        "  selvane export FILE [--layer NAME]... [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--no-tasks]\n"
        "      write the notes (and tasks) of the named layers, or of all layers, to FILE;\n"
        "      the notes are those starting within the dates, by default from 1 January\n"
        "      seven years ago to 1 January eight years ahead (the Export dialog's dates);\n"
        "      the format follows the extension: .slv (exchange file), .csv (notes only,\n"
        "      a line for each occurrence within the dates) or .ics (iCalendar)\n"
        "  selvane import FILE [--layer NAME] [--duplicates skip|allow|replace] [--years FROM-TO]\n"
        "                [--max-occurrences N] [--sub-daily]\n"
        "      read an exchange, CSV or iCalendar file into the named layer, or into a new\n"
        "      layer named after the file; duplicates are skipped unless told otherwise;\n"
        "      a repeating iCalendar event without a matching rule becomes its occurrences\n"
        "      within the years (last year to five years ahead), at most N of them (10000);\n"
        "      events repeating hourly or more often are left out unless --sub-daily\n"
        "  selvane agenda [--from YYYY-MM-DD] [--days N]\n"
        "      list the notes and alarms of the shown layers from the date (today) for N days (7),\n"
        "      each day by time, one tab-separated line each: date, start or all-day, end,\n"
        "      layer, subject\n"
        "  selvane sync [--layer NAME]\n"
        "      sync the layers linked to calendars on a server (or the named one) both ways;\n"
        "      the password comes from the desktop's secret store, or from the environment\n"
        "      variable SELVANE_SYNC_PASSWORD when it is set; one line tells what was done\n"
        "  selvane --help | --version\n");
}

int Run(const QStringList &arguments, const Environment &env, QTextStream &out, QTextStream &err)
{
    // No arguments at all also prints the help here.
    if (arguments.isEmpty() || arguments.front() == QLatin1String("--help") || arguments.front() == QLatin1String("-h")) {
        out << HelpText();
        out.flush();
        return 0;
    }
    if (arguments.front() == QLatin1String("--version")) {
        out << ProductInfo::Name() << ' ' << ProductInfo::VersionLine() << Qt::endl;
        return 0;
    }
    // The command itself is dropped, so each run function sees only its own options.
    Args args(arguments.mid(1));
    const QString command = arguments.front();
    try {
        if (command == QLatin1String("export"))
            return runExport(args, env, out);
        if (command == QLatin1String("import"))
            return runImport(args, env, out, err);
        if (command == QLatin1String("agenda"))
            return runAgenda(args, env, out);
        // An option-like first argument that is neither help nor version is reported as an unknown
        // option, not an unknown command.
        if (command.startsWith(QLatin1Char('-')))
            throw Failure{QStringLiteral("Unknown option \"%1\". Try selvane --help.").arg(command)};
        // A case-insensitive match offers the command's right spelling, e.g. "Export" suggests
        // "export".
        for (const char *known : {"export", "import", "agenda", "sync"}) {
            if (command.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                throw Failure{QStringLiteral("Unknown command \"%1\"; did you mean \"%2\"? Try selvane --help.")
                                  .arg(command, QLatin1String(known))};
        }
        throw Failure{QStringLiteral("Unknown command \"%1\". Try selvane --help.").arg(command)};
    } catch (const Failure &f) {
        err << QStringLiteral("selvane: ") << f.text << Qt::endl;
        return 1;
    }
}

} // namespace CommandLine
