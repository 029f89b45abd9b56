#pragma once

#include "core/datetime/datetime.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

// The index section of an exchange file: INI text (CR LF line ends) with a
// by-date index of the exported notes, their recurrence kind and the
// exported tasks. Written on every export, never read.
class TIndexSection
{
public:
    // Recurrence kinds of the index.
    enum Kind { NoRepeat = 0, RepeatWeek = 1, RepeatBiWeek = 2, RepeatMonth = 3, RepeatYear = 4 };

    struct Note
    {
        TDateTime start = 0;
        QString subject;
        int kind = NoRepeat;
    };
    struct Task
    {
        QString subject;
        bool done = false;
    };

    // The kind of a note from its rule (type and week interval); `hasRule`
    // false gives NoRepeat.
    static int KindOf(bool hasRule, int recType, int weekInterval);

    // Notes and tasks in export order; either list may be empty when that
    // kind is not exported (`notesExported`/`tasksExported` false leaves
    // their sections out).
    static QByteArray Build(const std::vector<Note> &notes, bool notesExported,
                            const std::vector<Task> &tasks, bool tasksExported, TDateTime today);
};

// The index section built as an export goes, one note and task at a time,
// in memory that does not grow with the export: the notes' lines are sorted
// in runs of `memoryChars` characters, each run beyond the first kept in a
// temporary file in `spillFolder` (beside the export's target), and merged
// when the section is written. Gives the bytes TIndexSection::Build gives.
class TIndexSectionWriter
{
public:
    static constexpr qsizetype DefaultMemoryChars = 4 * 1024 * 1024;

    TIndexSectionWriter(bool notesExported, bool tasksExported, const QString &spillFolder,
                        qsizetype memoryChars = DefaultMemoryChars);
    ~TIndexSectionWriter();
    TIndexSectionWriter(const TIndexSectionWriter &) = delete;
    TIndexSectionWriter &operator=(const TIndexSectionWriter &) = delete;

    void addNote(TDateTime start, const QString &subject, int kind);
    void addTask(const QString &subject, bool done);

    // Hands the section's bytes to `sink` in pieces (a false from it stops
    // the writing). False on a failure: a temporary file that could not be
    // written or read (`reason` says why), or the sink's refusal.
    using Sink = std::function<bool(QByteArrayView bytes)>;
    bool write(const Sink &sink, TDateTime today, QString &reason);

    // Sorted runs kept in files so far (for tests: memory stays bounded).
    int spilledRuns() const { return static_cast<int>(m_runs.size()); }

private:
    class Lines;
    class Spill;
    bool spill();
    void fail(const QString &reason);

    bool m_notesExported;
    bool m_tasksExported;
    QString m_folder;
    qsizetype m_memoryChars;
    QHash<qint64, int> m_perDay;
    QStringList m_lines; // the run at hand, unsorted
    qsizetype m_lineChars = 0;
    std::vector<std::unique_ptr<QTemporaryFile>> m_runs;
    std::unique_ptr<Spill> m_tasks, m_doneTasks;
    int m_taskNumber = 0;
    bool m_anyDone = false;
    QString m_error;
};
