/*
 * Builds the index section of an exchange file as CR LF INI text, either all at once from lists
 * (Build) or note by note and task by task through TIndexSectionWriter. Each note becomes a line
 * "dd/mm/yyyy-N=K_subject" in the run at hand; a run that reaches the memory limit is sorted and
 * written to a temporary file, and write merges all runs into one sorted file before emitting the
 * note sections, the [Notes] day list and the repeat-kind lists. Tasks go into two Spill buffers
 * in export order and are replayed after the [date] section. The caller's sink gets the bytes in
 * pieces of about 64 KiB.
 */
#include "core/exchange/indexsection.h"

#include "core/store/repeatrule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <queue>
#include <utility>

namespace {

// Zero-padded day/month/year, so 3 February 2026 gives "03/02/2026"; the day leads, which is why
// the text order of lines goes by day first.
QString dayKey(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

} // namespace

int TIndexSection::KindOf(bool hasRule, int recType, int weekInterval)
{
    if (!hasRule)
        return NoRepeat;
    // Rule types other than weekly, monthly and yearly give NoRepeat.
    switch (recType) {
    case Recurrence::Weekly:
        // An odd week interval (1, 3) is RepeatWeek, an even one (2, 4) RepeatBiWeek.
        return weekInterval % 2 != 0 ? RepeatWeek : RepeatBiWeek;
    case Recurrence::Monthly:
        return RepeatMonth;
    case Recurrence::Yearly:
        return RepeatYear;
    default:
        return NoRepeat;
    }
}

// The spill folder is left empty, so any run beyond the default 4M characters goes to the system
// temporary folder.
QByteArray TIndexSection::Build(const std::vector<Note> &notes, bool notesExported,
                                const std::vector<Task> &tasks, bool tasksExported, TDateTime today)
{
    TIndexSectionWriter writer(notesExported, tasksExported, QString());
    if (notesExported) {
        for (const Note &note : notes)
            writer.addNote(note.start, note.subject, note.kind);
    }
    if (tasksExported) {
        for (const Task &task : tasks)
            writer.addTask(task.subject, task.done);
    }
    QByteArray out;
    QString reason;
    // The sink only appends and never refuses, so the bytes match what a streamed export gives for
    // the same input.
    writer.write(
        [&out](QByteArrayView bytes) {
            out.append(bytes);
            return true;
        },
        today, reason);
    return out;
}

namespace {

// Lines of a sorted run in a file: the length in UTF-16 units, then the units.
bool writeLine(QIODevice &file, const QString &line)
{
    // The length and the UTF-16 units are written in the machine's own byte order; the files are
    // read back only by readLine in the same process.
    const quint32 size = static_cast<quint32>(line.size());
    return file.write(reinterpret_cast<const char *>(&size), sizeof size) == sizeof size
           && file.write(reinterpret_cast<const char *>(line.constData()), 2 * line.size()) == 2 * line.size();
}

// False at the end of the file, and on a short read (`broken` then set).
bool readLine(QIODevice &file, QString &line, bool &broken)
{
    quint32 size = 0;
    // A read of zero bytes is a clean end between lines; anything shorter than the four length
    // bytes is a cut-off file.
    const qint64 got = file.read(reinterpret_cast<char *>(&size), sizeof size);
    if (got == 0)
        return false;
    if (got != sizeof size) {
        broken = true;
        return false;
    }
    // The line is sized to the stored length first so the units can be read straight into its
    // buffer.
    line.resize(static_cast<qsizetype>(size));
    if (file.read(reinterpret_cast<char *>(line.data()), 2 * qint64(size)) != 2 * qint64(size)) {
        broken = true;
        return false;
    }
    return true;
}

// The order of the index: lines as text without regard to case, so the keys
// go by day, then month, then year.
bool lineBefore(const QString &a, const QString &b)
{
    // The number after the dash is compared as text too, so "-10" sorts before "-2" on the same
    // day.
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

QString dateOfLine(const QString &line)
{
    // Key is the text before '=' and the date the key's text before '-': "03/02/2026-2=1_B" gives
    // "03/02/2026".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = line.left(eq);
    return key.left(key.indexOf(QLatin1Char('-')));
}

int kindOfLine(const QString &line)
{
    // The kind is the single digit right after '=', 1 in "03/02/2026-2=1_B".
    return QStringView(line).sliced(line.indexOf(QLatin1Char('=')) + 1).left(1).toInt();
}

std::unique_ptr<QTemporaryFile> temporaryFile(const QString &folder)
{
    // QTemporaryFile fills in the XXXXXX and removes the file when the object is destroyed, so
    // releasing a run's pointer deletes its file.
    return std::make_unique<QTemporaryFile>((folder.isEmpty() ? QDir::tempPath() : folder)
                                            + QStringLiteral("/.selvane-index-XXXXXX"));
}

// The size of the pieces handed to a sink.
constexpr qsizetype SinkPiece = 64 * 1024;

} // namespace

// Bytes of a section written in export order (the tasks): in memory up to a
// limit, then in a temporary file.
class TIndexSectionWriter::Spill
{
public:
    // The limit is compared with the UTF-8 byte count, although the writer passes its character
    // limit.
    Spill(const QString &folder, qsizetype memoryBytes) : m_folder(folder), m_limit(memoryBytes) {}

    bool append(const QByteArray &bytes, QString &reason)
    {
        // Bytes always go to memory first; once the buffer reaches the limit the whole buffer is
        // appended to the file and emptied, so the file holds the older bytes and memory the newer
        // tail. With a limit of 10, appending 6 and then 6 bytes writes 12 bytes to the file.
        m_memory.append(bytes);
        if (m_memory.size() < m_limit)
            return true;
        if (!m_file) {
            m_file = temporaryFile(m_folder);
            if (!m_file->open()) {
                reason = m_file->errorString();
                return false;
            }
        }
        if (m_file->write(m_memory) != m_memory.size()) {
            reason = m_file->errorString();
            return false;
        }
        m_memory.clear();
        return true;
    }

    bool replay(const Sink &sink, QString &reason)
    {
        if (m_file) {
            // The file was only ever written; it is flushed and rewound before being read from the
            // start.
            if (!m_file->flush() || !m_file->seek(0)) {
                reason = m_file->errorString();
                return false;
            }
            for (;;) {
                // An empty piece means either the end or a read error; the error check after the
                // loop tells them apart.
                const QByteArray piece = m_file->read(SinkPiece);
                if (piece.isEmpty())
                    break;
                if (!sink(piece))
                    return false;
            }
            if (m_file->error() != QFileDevice::NoError) {
                reason = m_file->errorString();
                return false;
            }
        }
        // The memory tail comes after the file's bytes, keeping the order in which they were
        // appended.
        return m_memory.isEmpty() || sink(m_memory);
    }

private:
    QString m_folder;
    qsizetype m_limit;
    QByteArray m_memory;
    std::unique_ptr<QTemporaryFile> m_file;
};

// The sorted lines of the notes, read as often as the section needs them:
// from memory when they all fitted one run, else from the merged file.
class TIndexSectionWriter::Lines
{
public:
    // m_memory is a reference to the writer's m_lines, which must outlive this object and stay
    // unchanged while it is read.
    Lines(const QStringList &memory, const QString &mergedFile) : m_memory(memory), m_file(mergedFile) {}

    // Calls `each` for every line in order; false when the file could not be
    // read (`reason`) or `each` said stop.
    bool forEach(const std::function<bool(const QString &)> &each, QString &reason) const
    {
        if (m_file.isEmpty()) {
            for (const QString &line : m_memory) {
                if (!each(line))
                    return false;
            }
            return true;
        }
        // Each call opens the file anew from its start, so a forEach may run inside another
        // forEach over the same lines, as write does.
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
            return false;
        }
        QString line;
        bool broken = false;
        while (readLine(file, line, broken)) {
            if (!each(line))
                return false;
        }
        if (broken) {
            reason =
                file.errorString().isEmpty() ? QStringLiteral("a temporary file was cut short") : file.errorString();
            return false;
        }
        return true;
    }

private:
    const QStringList &m_memory;
    QString m_file;
};

TIndexSectionWriter::TIndexSectionWriter(bool notesExported, bool tasksExported, const QString &spillFolder,
                                         qsizetype memoryChars)
    : m_notesExported(notesExported), m_tasksExported(tasksExported), m_folder(spillFolder),
      m_memoryChars(std::max<qsizetype>(memoryChars, 1)), m_tasks(std::make_unique<Spill>(spillFolder, m_memoryChars)),
      m_doneTasks(std::make_unique<Spill>(spillFolder, m_memoryChars))
{}

TIndexSectionWriter::~TIndexSectionWriter() = default;

void TIndexSectionWriter::fail(const QString &reason)
{
    // Only the first failure is kept; later calls return early because m_error is no longer empty.
    if (m_error.isEmpty())
        m_error = reason;
}

void TIndexSectionWriter::addNote(TDateTime start, const QString &subject, int kind)
{
    if (!m_notesExported || !m_error.isEmpty())
        return;
    // Notes are numbered per calendar day in the order added: the second note on 3 February 2026
    // gets key "03/02/2026-2".
    const int number = ++m_perDay[static_cast<qint64>(DateOf(start))];
    QString line = dayKey(start) + QLatin1Char('-') + QString::number(number) + QLatin1Char('=') + QString::number(kind)
                   + QLatin1Char('_') + subject;
    // Each line is counted as its length plus 16 when measured against the run limit.
    m_lineChars += line.size() + 16;
    m_lines.append(std::move(line));
    if (m_lineChars >= m_memoryChars && !spill())
        return;
}

// The run at hand sorted into a file of its own.
bool TIndexSectionWriter::spill()
{
    // A stable sort keeps equal lines in the order added; together with runs kept in creation
    // order, the merge in write can give the same order a single sort would.
    std::stable_sort(m_lines.begin(), m_lines.end(), lineBefore);
    auto file = temporaryFile(m_folder);
    if (!file->open()) {
        fail(file->errorString());
        return false;
    }
    for (const QString &line : std::as_const(m_lines)) {
        if (!writeLine(*file, line)) {
            fail(file->errorString());
            return false;
        }
    }
    if (!file->flush()) {
        fail(file->errorString());
        return false;
    }
    // Once stored, the run's lines leave memory and the count restarts for the next run.
    m_runs.push_back(std::move(file));
    m_lines.clear();
    m_lineChars = 0;
    return true;
}

void TIndexSectionWriter::addTask(const QString &subject, bool done)
{
    if (!m_tasksExported || !m_error.isEmpty())
        return;
    // Tasks are numbered from 0 in the order added; a first task "Call" that is done gives
    // "0=Call" in [Tasks] and "0=1" in [Done Tasks].
    const QString number = QString::number(m_taskNumber++);
    QString reason;
    if (!m_tasks->append((number + QLatin1Char('=') + subject + QStringLiteral("\r\n")).toUtf8(), reason))
        fail(reason);
    if (done) {
        m_anyDone = true;
        if (!m_doneTasks->append((number + QStringLiteral("=1\r\n")).toUtf8(), reason))
            fail(reason);
    }
}

bool TIndexSectionWriter::write(const Sink &sink, TDateTime today, QString &reason)
{
    // A failure while adding notes or tasks is reported here, before anything reaches the sink.
    if (!m_error.isEmpty()) {
        reason = m_error;
        return false;
    }
    // Output in pieces: one UTF-8 conversion per text, one sink call per piece.
    QByteArray out;
    bool refused = false;
    auto put = [&](const QString &text) {
        out.append(text.toUtf8());
        if (out.size() >= SinkPiece) {
            // After one refusal the sink is not called again; later text is dropped and put
            // returns false.
            refused = refused || !sink(out);
            out.clear();
        }
        return !refused;
    };
    auto flush = [&] {
        if (!out.isEmpty())
            refused = refused || !sink(out);
        out.clear();
        return !refused;
    };

    if (m_notesExported) {
        // One sorted sequence: the lines in memory, or every run merged into
        // one file (earlier runs first among equal lines, as a stable sort
        // of all of them would give).
        std::unique_ptr<QTemporaryFile> merged;
        if (m_runs.empty()) {
            std::stable_sort(m_lines.begin(), m_lines.end(), lineBefore);
        } else {
            // The lines still in memory become a last run, so the merge reads every note from
            // files.
            if (!m_lines.isEmpty() && !spill()) {
                reason = m_error;
                return false;
            }
            merged = temporaryFile(m_folder);
            if (!merged->open()) {
                reason = merged->errorString();
                return false;
            }
            std::vector<std::unique_ptr<QFile>> inputs;
            struct Head
            {
                QString line;
                size_t run;
            };
            // priority_queue keeps the element for which this comparison is false against all
            // others at the top, so the top is the earliest line and, among equal lines, the one
            // from the lowest run index.
            auto after = [](const Head &a, const Head &b) {
                if (lineBefore(b.line, a.line))
                    return true;
                return !lineBefore(a.line, b.line) && a.run > b.run;
            };
            std::priority_queue<Head, std::vector<Head>, decltype(after)> heads(after);
            bool broken = false;
            for (size_t i = 0; i < m_runs.size(); ++i) {
                auto input = std::make_unique<QFile>(m_runs[i]->fileName());
                if (!input->open(QIODevice::ReadOnly)) {
                    reason = input->errorString();
                    return false;
                }
                // Only one line per run is held in memory at a time; a run that is already empty
                // never enters the queue.
                Head head{QString(), i};
                if (readLine(*input, head.line, broken))
                    heads.push(std::move(head));
                inputs.push_back(std::move(input));
            }
            while (!heads.empty() && !broken) {
                Head head = heads.top();
                heads.pop();
                if (!writeLine(*merged, head.line)) {
                    reason = merged->errorString();
                    return false;
                }
                // The line written is replaced by the next line of the same run, which goes back
                // into the queue.
                if (readLine(*inputs[head.run], head.line, broken))
                    heads.push(std::move(head));
            }
            if (broken) {
                reason = QStringLiteral("a temporary file was cut short");
                return false;
            }
            if (!merged->flush()) {
                reason = merged->errorString();
                return false;
            }
            // Closing the inputs and dropping the runs deletes their temporary files; only the
            // merged file stays for reading below.
            inputs.clear();
            m_runs.clear();
        }
        const Lines lines(m_lines, merged ? merged->fileName() : QString());
        static const char *const repeatSections[] = {nullptr, "Repeat Week", "Repeat BiWeek", "Repeat Month",
                                                     "Repeat Year"};
        bool first = true;
        bool seen[5] = {};
        QString innerReason;
        const bool done = lines.forEach(
            [&](const QString &line) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                const QString key = line.left(eq);
                const QString date = key.left(key.indexOf(QLatin1Char('-')));
                // Lines with an empty date part are skipped both here and in the inner lists.
                if (date.isEmpty())
                    return true;
                const int kind = kindOfLine(line);
                // Each note gets a section named after its key with the subject as entry 0:
                // "03/02/2026-2=1_B" gives "[03/02/2026-2]", "0=B" and a blank line. eq + 3 skips
                // '=', the kind digit and '_'.
                if (!put(QLatin1Char('[') + key + QStringLiteral("]\r\n0=") + line.mid(eq + 3)
                         + QStringLiteral("\r\n\r\n")))
                    return false;
                // A section holds every key given to it, wherever it was
                // first written: the days after the first note, a repeat
                // kind's notes after its first one.
                if (first) {
                    first = false;
                    QString previous;
                    put(QStringLiteral("[Notes]\r\n"));
                    const bool all = lines.forEach(
                        [&](const QString &other) {
                            const QString day = dateOfLine(other);
                            // Lines of one day are adjacent in sorted order, so comparing with the
                            // previous day is enough to list each day once.
                            if (day.isEmpty() || day.compare(previous, Qt::CaseInsensitive) == 0)
                                return true;
                            previous = day;
                            return put(day + QStringLiteral("=1\r\n"));
                        },
                        innerReason);
                    if (!all || !put(QStringLiteral("\r\n")))
                        return false;
                }
                // NoRepeat gets no list; each repeat kind's list is written once, after the
                // section of the first note of that kind, and names the keys of all notes of that
                // kind.
                if (kind >= TIndexSection::RepeatWeek && kind <= TIndexSection::RepeatYear && !seen[kind]) {
                    seen[kind] = true;
                    put(QLatin1Char('[') + QLatin1String(repeatSections[kind]) + QStringLiteral("]\r\n"));
                    const bool all = lines.forEach(
                        [&](const QString &other) {
                            if (dateOfLine(other).isEmpty() || kindOfLine(other) != kind)
                                return true;
                            return put(other.left(other.indexOf(QLatin1Char('='))) + QStringLiteral("=1\r\n"));
                        },
                        innerReason);
                    if (!all || !put(QStringLiteral("\r\n")))
                        return false;
                }
                return true;
            },
            innerReason);
        // innerReason is empty when the sink refused, and holds the file's error when a read
        // failed.
        if (!done) {
            reason = innerReason;
            return false;
        }
    }
    // LastSaved is today's whole day number as TDateTime counts it.
    put(QStringLiteral("[date]\r\nLastSaved=") + QString::number(static_cast<qint64>(DateOf(today)))
        + QStringLiteral("\r\n\r\n"));
    if (m_tasksExported && m_taskNumber > 0) {
        // The pending output is flushed before the replay hands the task bytes straight to the
        // sink, so the [Tasks] header precedes them.
        if (!put(QStringLiteral("[Tasks]\r\n")) || !flush() || !m_tasks->replay(sink, reason)
            || !put(QStringLiteral("\r\n")))
            return false;
        // [Done Tasks] appears only when at least one added task was done.
        if (m_anyDone
            && (!put(QStringLiteral("[Done Tasks]\r\n")) || !flush() || !m_doneTasks->replay(sink, reason)
                || !put(QStringLiteral("\r\n"))))
            return false;
    }
    put(QStringLiteral("[Size]\r\n\r\n[Calendar Icons]\r\n\r\n[Notes Icons]\r\n\r\n"));
    return flush();
}
