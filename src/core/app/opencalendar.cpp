/*
 * Holds the open user database and the objects loaded over it. Note, occurrence, task and layer
 * commands follow one path: the store or task list writes, the loaded copies are brought in step,
 * then changed reports what was touched. Note commands go through written, which wraps the store
 * call and the data list's update in one transaction and turns the store's report into a
 * TCalendarChange through noteChange. Occurrence commands choose between whole-series and
 * per-occurrence writes from the note's TRuleSeries. A single-occurrence change leaves an undo
 * that the next changed signal discards.
 */
#include "core/app/opencalendar.h"

#include "core/recurrence/calendardatalist.h"
#include "core/recurrence/repeatdatestablelist.h"
#include "core/recurrence/ruleseries.h"
#include "core/sky/signlist.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "core/store/userprompt.h"

#include <QDir>
#include <algorithm>
#include <cmath>

// Member order matters: layers is built first, and load runs as data's first argument so the layer
// list is read before the data list is built over it; visible entries load only once all four
// members exist.
struct TOpenCalendar::Loaded
{
    Loaded(SqliteDatabase &db, const Clock &clock, UserPrompt &prompt)
        : layers(db), data(load(db, layers), layers, clock), notes(db, layers, prompt),
          tasks(db, layers, prompt, clock)
    {
        data.LoadVisibleLayers();
    }

    // The layers are read before the data list is built over them.
    static SqliteDatabase &load(SqliteDatabase &db, TLayerList &layers)
    {
        layers.LoadLayerList();
        return db;
    }

    TLayerList layers;
    TCalendarDataList data;
    NoteStore notes;
    TaskList tasks;
};

// m_days receives a pointer to m_definition, which is declared earlier and therefore already
// constructed.
TOpenCalendar::TOpenCalendar(const Clock &clock, UserPrompt &prompt, QObject *parent)
    : QObject(parent), m_clock(clock), m_prompt(prompt), m_days(&m_definition, clock)
{
    // An undo reaches back over one change only: any change after it ends it.
    connect(this, &TOpenCalendar::changed, this, [this] {
        if (m_undo) {
            m_undo.reset();
            emit undoChanged();
        }
    });
}

TOpenCalendar::~TOpenCalendar() = default;

// ------------------------------------------------------------------ sky

void TOpenCalendar::OpenSky(const QString &resourceFolder)
{
    m_signs = std::make_unique<TSignList>(QDir(resourceFolder).filePath(QStringLiteral("Planets.zdb")));
    // Indices 0 to 11 cover the twelve signs in the sign list's own order.
    for (int k = 0; k < 12; ++k)
        m_sunSigns[size_t(k)] = {m_signs->signName(k), m_signs->entryDay(k), m_signs->entryMonth(k)};
}

// ------------------------------------------------------------------ definitions

QStringList TOpenCalendar::LoadDefinitions(const QString &resourceFolder, const QString &stored,
                                           const QSet<QString> &reserved)
{
    m_definitionFolder = QDir(resourceFolder).filePath(QStringLiteral("XML"));
    m_definitionList = ::ListDefinitions(DefinitionFiles(m_definitionFolder), stored, reserved);
    // The messages begin with the files the listing rejected; LoadChosenDefinition may append
    // more.
    QStringList messages = m_definitionList.rejected;
    m_definition = LoadChosenDefinition(m_definitionFolder, m_definitionList, reserved, &messages);
    return messages;
}

TResult TOpenCalendar::ChooseDefinition(int index, const QSet<QString> &reserved)
{
    // The message counts calendars from 1: index 0 reads as calendar number 1.
    if (index < 0 || index >= m_definitionList.identifiers.size())
        return TResult::Failure(QStringLiteral("There is no calendar number %1.").arg(index + 1));
    // Loaded into a separate object so a failed load leaves the definition in use untouched.
    TZodiacDefinition next;
    QString error;
    if (!next.LoadDefinition(m_definitionFolder, m_definitionList.identifiers[index], reserved, &error))
        return TResult::Failure(error);
    m_definitionList.checked = index;
    m_definition = std::move(next);
    // The signal goes out before the grid moves; m_days keeps pointing at m_definition, whose
    // address the assignment does not change.
    emit definitionChanged();
    m_days.ChangeDefinition(&m_definition);
    return {};
}

// ------------------------------------------------------------------ database

TResult TOpenCalendar::Open(const QString &dataFolder, const QString &resourceFolder)
{
    // Any database already open is closed, with what was built on it, before the new one opens.
    Close();
    const QString dataFile = QDir(dataFolder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
    const QString templateFile
        = QDir(resourceFolder).filePath(QString::fromLatin1(ZodiacDB::TemplateFileName));
    TResult opened = m_db.Open(dataFile, templateFile, ZodiacDB::StructureCheck::Deferred);
    // The schema is checked only after a successful open; either failure closes the file and
    // returns that result.
    if (opened)
        opened = m_db.CheckSchema();
    if (!opened) {
        m_db.Close();
        return opened;
    }
    // Loaded is built only on success, so after a failed Open, IsOpen and every accessor report a
    // closed calendar.
    m_open = std::make_unique<Loaded>(m_db.connection(), m_clock, m_prompt);
    return {};
}

void TOpenCalendar::StartStructureCheck()
{
    // The verdict comes on the checking thread; the signal goes out on
    // this object's (a queued call is dropped once the calendar is gone,
    // and Close waits for the thread).
    m_db.StartStructureCheck([this](const TResult &verdict) {
        // The message is copied into the queued call because verdict is a reference valid only
        // during the callback.
        if (!verdict)
            QMetaObject::invokeMethod(this, [this, message = verdict.error()] { emit dataFileDamaged(message); },
                                      Qt::QueuedConnection);
    });
}

void TOpenCalendar::Close()
{
    // What is built on the connection holds its prepared statements.
    m_open.reset();
    m_db.Close();
}

TLayerList *TOpenCalendar::layers() const
{
    // These accessors return nullptr while no database is open, so callers must check them.
    return m_open ? &m_open->layers : nullptr;
}

TCalendarDataList *TOpenCalendar::calendarData() const
{
    return m_open ? &m_open->data : nullptr;
}

NoteStore *TOpenCalendar::notes() const
{
    return m_open ? &m_open->notes : nullptr;
}

TaskList *TOpenCalendar::tasks() const
{
    return m_open ? &m_open->tasks : nullptr;
}

TLayerCapabilities TOpenCalendar::Capabilities(int layerId) const
{
    return m_open ? m_open->layers.Capabilities(layerId) : TLayerCapabilities{};
}

// ------------------------------------------------------------------ notes

namespace {

// What a note command wrote, from the entries it reported: an entry read
// again that was not loaded before is new, one dropped and read again
// changed, one only dropped is gone. Alarms of a note are part of the note.
TCalendarChange noteChange(const TNoteWrite &w)
{
    TCalendarChange change;
    auto contains = [](const std::vector<TNoteWrite::Entry> &list, TEntryRef ref) {
        return std::any_of(list.begin(), list.end(), [&](const TNoteWrite::Entry &e) { return e.ref == ref; });
    };
    auto idsOf = [&](TEntryRef ref) -> TCalendarChange::Ids & { return ref.isNote() ? change.notes : change.alarms; };
    auto addOnce = [](QList<int> &list, int id) {
        if (!list.contains(id))
            list.append(id);
    };
    // Example: note 5 both dropped and reread lands in notes.changed, note 7 only reread in
    // notes.added, and alarm 3 only dropped in alarms.removed; addOnce lists an id once even when
    // an entry repeats.
    for (const TNoteWrite::Entry &e : w.reread)
        addOnce(contains(w.stale, e.ref) ? idsOf(e.ref).changed : idsOf(e.ref).added, e.ref.id);
    for (const TNoteWrite::Entry &e : w.stale) {
        if (!contains(w.reread, e.ref))
            addOnce(idsOf(e.ref).removed, e.ref.id);
    }
    return change;
}

} // namespace

TNoteWrite TOpenCalendar::written(const std::function<TNoteWrite(NoteStore &)> &write, const QString &failure)
{
    if (!m_open)
        return {};
    // The store's rows and the rule end the data list writes back when it
    // reads them again go to the disk in one commit: a save waits for one
    // flush, not two.
    SqliteDatabase &db = m_db.connection();
    // The transaction covers the store's writes and the data list's write-back, so one commit
    // writes both.
    SqliteTransaction tx(db);
    TNoteWrite w = write(m_open->notes);
    if (!w.ok) {
        // The store's own rollback is a no-op inside this transaction: what
        // it wrote before failing goes here, before the copies are read.
        tx.rollback();
    }
    // The copies follow even after a failed command, reading the rows as they stand after the
    // rollback.
    if (w.changesCopies())
        m_open->data.ApplyNoteWrite(w);
    // A failed command skips the commit, so only a successful one can reach a commit failure here.
    if (w.ok && !tx.commit()) {
        const QString reason = db.lastError();
        tx.rollback();
        // The copies were read from rows that are now gone: every view goes
        // back to what the file holds.
        m_open->data.LoadVisibleLayers();
        // The entries the command touched are merged with every layer rewritten, since all visible
        // entries were reread.
        TCalendarChange change = noteChange(w);
        change.merge(everyLayerRewritten());
        TNoteWrite failed;
        // Example: with a database error the user reads "The note could not be saved." followed by
        // a new line and that error; without one, the failure text alone.
        failed.message = reason.isEmpty() ? failure : failure + QStringLiteral("\n") + reason;
        emit changed(change);
        return failed;
    }
    // A command that touched no loaded copies, or yields an empty change, emits nothing.
    if (w.changesCopies()) {
        const TCalendarChange change = noteChange(w);
        if (!change.isEmpty())
            emit changed(change);
    }
    return w;
}

TNoteWrite TOpenCalendar::SaveNewNote(const TNoteEditorContent &content)
{
    return written([&](NoteStore &s) { return s.SaveNewNote(content); }, QStringLiteral("The note could not be saved."));
}

TNoteWrite TOpenCalendar::SaveNewAlarm(const TNoteEditorContent &content)
{
    return written([&](NoteStore &s) { return s.SaveNewAlarm(content); }, QStringLiteral("The alarm could not be saved."));
}

TNoteWrite TOpenCalendar::SaveEditedNote(int noteId, const TNoteEditorContent &content)
{
    return written([&](NoteStore &s) { return s.SaveEditedNote(noteId, content); },
                   QStringLiteral("The note could not be saved."));
}

TNoteWrite TOpenCalendar::SaveEditedAlarm(int alarmId, const TNoteEditorContent &content)
{
    return written([&](NoteStore &s) { return s.SaveEditedAlarm(alarmId, content); },
                   QStringLiteral("The alarm could not be saved."));
}

TNoteWrite TOpenCalendar::DeleteNote(int noteId)
{
    return written([&](NoteStore &s) { return s.DeleteNote(noteId); }, QStringLiteral("The note could not be deleted."));
}

TNoteWrite TOpenCalendar::DeleteAlarm(int alarmId)
{
    return written([&](NoteStore &s) { return s.DeleteAlarm(alarmId); },
                   QStringLiteral("The alarm could not be deleted."));
}

// ------------------------------------------------------------------ occurrences

namespace {

using Day = TRuleSeries::Day;

Day dayNumber(TDateTime day)
{
    return static_cast<Day>(std::floor(DateOf(day)));
}

// The content's times moved to the occurrence on `day`, the time of day and
// the length kept.
void moveToDay(TNoteEditorContent &content, TDateTime day)
{
    // Example: content from day 100 at 14:00 to 15:00, moved to day 107, shifts by 7 days,
    // starting on day 107 at 14:00 and keeping its hour; a kept alarm shifts with it.
    const double shift = static_cast<double>(dayNumber(day) - dayNumber(content.start));
    content.start = ShiftDateTime(content.start, shift);
    content.end = ShiftDateTime(content.end, shift);
    if (content.keptAlarm) {
        content.keptAlarm->start = ShiftDateTime(content.keptAlarm->start, shift);
        content.keptAlarm->alarm = ShiftDateTime(content.keptAlarm->alarm, shift);
    }
}

} // namespace

bool TOpenCalendar::IsSeries(int noteId) const
{
    // A rule id above zero marks a recurring note; false while closed.
    return m_open && m_open->notes.RuleIdOf(noteId) > 0;
}

std::shared_ptr<const TRuleSeries> TOpenCalendar::seriesOf(int noteId)
{
    if (!m_open)
        return nullptr;
    const int ruleId = m_open->notes.RuleIdOf(noteId);
    if (ruleId <= 0)
        return nullptr;
    TRepeatDatesTableList &dates = m_open->data.repeatDates();
    // A note of a hidden layer has no series loaded: it is made for the asking.
    if (!dates.SeriesOf(ruleId))
        dates.ReloadRule(ruleId);
    // Still nullptr when the reload found no series for the rule.
    return dates.SeriesOf(ruleId);
}

TDateTime TOpenCalendar::OccurrenceDay(int noteId, TDateTime day)
{
    const auto series = seriesOf(noteId);
    // A note without a series answers with the date of day itself.
    if (!series)
        return DateOf(day);
    const Day d = dayNumber(day);
    // Example: with starts on days 100 and 107, day 107 gives 107 and day 109 the latest start
    // before it, 107; a day before any start gives the first day.
    if (series->StartsOn(d))
        return static_cast<TDateTime>(d);
    const auto before = series->LastStartBefore(d);
    return static_cast<TDateTime>(before ? *before : series->firstDay());
}

bool TOpenCalendar::LoadOccurrence(int noteId, TDateTime day, TSeriesScope scope, TNoteEditorContent &content)
{
    if (!m_open || !m_open->notes.LoadNote(noteId, content))
        return false;
    // All edits the series as stored, so the loaded note is returned unchanged.
    if (scope == TSeriesScope::All)
        return true;
    const auto series = seriesOf(noteId);
    if (!series || dayNumber(day) < series->firstDay()
        || (scope == TSeriesScope::ThisAndFollowing && dayNumber(day) == series->firstDay()))
        return true; // from the first occurrence on: the whole series
    moveToDay(content, day);
    if (scope == TSeriesScope::ThisOccurrence) {
        // The single occurrence is edited as a one-off note, so its rule is switched off.
        content.recurrenceOn = false;
    } else if (content.recurrence.endMode == TRecurrenceControls::EndAfter) {
        // The new series takes the occurrences the old one no longer has.
        const int total = content.recurrence.endAfterText.trimmed().toInt();
        // Example: EndAfter 10 with 3 occurrences before the day leaves 7; with 5 before a total
        // of 2, or with a count that does not parse, it becomes 1.
        const int left = std::max(1, total - series->PatternCountBefore(dayNumber(day)));
        content.recurrence.endAfterText = QString::number(left);
    }
    return true;
}

TNoteWrite TOpenCalendar::SaveOccurrence(int noteId, TDateTime day, TSeriesScope scope,
                                         const TNoteEditorContent &content)
{
    const auto series = seriesOf(noteId);
    // The same whole-series cases as in LoadOccurrence, so the editor and the save agree.
    if (scope == TSeriesScope::All || !series || dayNumber(day) < series->firstDay())
        return SaveEditedNote(noteId, content);
    const QString failure = QStringLiteral("The note could not be saved.");
    if (scope == TSeriesScope::ThisOccurrence) {
        int exceptionId = 0;
        TNoteWrite w =
            written([&](NoteStore &s) { return s.SaveOccurrence(noteId, day, content, &exceptionId); }, failure);
        // The undo is set after written, because written's changed signal clears any undo, and
        // only for a successful write.
        if (w.ok) {
            m_undo = Undo{exceptionId, false};
            emit undoChanged();
        }
        return w;
    }
    // From the first occurrence on is the whole series.
    if (dayNumber(day) == series->firstDay())
        return SaveEditedNote(noteId, content);
    // The count of the series' occurrences before day goes to the store along with the new content
    // from day on.
    const int before = series->PatternCountBefore(dayNumber(day));
    return written([&](NoteStore &s) { return s.SaveFollowing(noteId, day, before, content); }, failure);
}

TNoteWrite TOpenCalendar::DeleteOccurrence(int noteId, TDateTime day, TSeriesScope scope)
{
    const auto series = seriesOf(noteId);
    // The same whole-series cases as in SaveOccurrence, including ThisAndFollowing from the first
    // day.
    if (scope == TSeriesScope::All || !series || dayNumber(day) < series->firstDay()
        || (scope == TSeriesScope::ThisAndFollowing && dayNumber(day) == series->firstDay()))
        return DeleteNote(noteId);
    if (scope == TSeriesScope::ThisOccurrence) {
        int exceptionId = 0;
        TNoteWrite w = written([&](NoteStore &s) { return s.DeleteOccurrence(noteId, day, &exceptionId); },
                               QStringLiteral("The occurrence could not be deleted."));
        if (w.ok) {
            m_undo = Undo{exceptionId, true};
            emit undoChanged();
        }
        return w;
    }
    const int before = series->PatternCountBefore(dayNumber(day));
    return written([&](NoteStore &s) { return s.DeleteFollowing(noteId, day, before); },
                   QStringLiteral("The occurrences could not be deleted."));
}

QString TOpenCalendar::UndoText() const
{
    if (!m_undo)
        return {};
    return m_undo->deletion ? QStringLiteral("Undo Occurrence Deletion") : QStringLiteral("Undo Occurrence Change");
}

TNoteWrite TOpenCalendar::UndoOccurrence()
{
    if (!m_undo)
        return {};
    const int exceptionId = m_undo->exceptionId;
    // Cleared before the write, so the undo is used once even when the write fails.
    m_undo.reset();
    emit undoChanged();
    return written([&](NoteStore &s) { return s.TakeBackOccurrence(exceptionId); },
                   QStringLiteral("The change could not be undone."));
}

// ------------------------------------------------------------------ tasks

void TOpenCalendar::announceTasks(QList<int> TCalendarChange::Ids::*slot)
{
    TCalendarChange change;
    // The pointer to member picks the added, changed or removed list; m_open must be set, which
    // every caller checks first.
    change.tasks.*slot = m_open->tasks.takeWritten();
    if (!change.isEmpty())
        emit changed(change);
}

int TOpenCalendar::AddTask(const QString &text, const QString &layerName)
{
    if (!m_open)
        return 0;
    // Clears ids left from earlier writes so the announcement names only this command's tasks.
    m_open->tasks.takeWritten();
    const int id = m_open->tasks.AddTask(text, layerName);
    announceTasks(&TCalendarChange::Ids::added);
    return id;
}

bool TOpenCalendar::ApplyTaskEdit(int taskId, const QString &text, int layerId)
{
    if (!m_open)
        return false;
    m_open->tasks.takeWritten();
    const bool written = m_open->tasks.ApplyTaskEdit(taskId, text, layerId);
    announceTasks(&TCalendarChange::Ids::changed);
    return written;
}

void TOpenCalendar::SetTaskAsDone()
{
    if (!m_open)
        return;
    m_open->tasks.takeWritten();
    m_open->tasks.SetTaskAsDone();
    announceTasks(&TCalendarChange::Ids::changed);
}

bool TOpenCalendar::DeleteTask()
{
    if (!m_open)
        return false;
    m_open->tasks.takeWritten();
    const bool deleted = m_open->tasks.DeleteTask();
    announceTasks(&TCalendarChange::Ids::removed);
    return deleted;
}

bool TOpenCalendar::DeleteAllTasks()
{
    if (!m_open)
        return false;
    m_open->tasks.takeWritten();
    const bool deleted = m_open->tasks.DeleteAllTasks();
    announceTasks(&TCalendarChange::Ids::removed);
    return deleted;
}

void TOpenCalendar::MoveTask(TaskMove move)
{
    if (!m_open)
        return;
    TaskList &tasks = m_open->tasks;
    tasks.takeWritten();
    switch (move) {
    case TaskMove::Up: tasks.MoveTaskUp(); break;
    case TaskMove::Down: tasks.MoveTaskDown(); break;
    case TaskMove::Top: tasks.MoveTaskTop(); break;
    case TaskMove::Bottom: tasks.MoveTaskBottom(); break;
    }
    // Every move is announced as changed tasks, never as added or removed ones.
    announceTasks(&TCalendarChange::Ids::changed);
}

void TOpenCalendar::SetGroupTasksByLayer(bool grouped)
{
    if (!m_open)
        return;
    m_open->tasks.takeWritten();
    m_open->tasks.SetGroupTasksByLayer(grouped);
    announceTasks(&TCalendarChange::Ids::changed);
}

// ------------------------------------------------------------------ layers and batches

void TOpenCalendar::reloadAll()
{
    // The layer list is read first because the data list and task list are read over it; callers
    // must have checked m_open.
    m_open->layers.LoadLayerList();
    m_open->data.LoadVisibleLayers();
    m_open->tasks.RefreshTaskList();
}

TCalendarChange TOpenCalendar::everyLayerRewritten() const
{
    TCalendarChange change;
    if (!m_open)
        return change;
    // Each layer id goes into both layers.changed and layersRewritten.
    for (const TLayerItem &item : m_open->layers.items()) {
        change.layers.changed.append(item.id);
        change.layersRewritten.append(item.id);
    }
    return change;
}

void TOpenCalendar::LayersEdited(const TLayersDialogState::LayerChanges &edit)
{
    if (!m_open)
        return;
    TCalendarChange change;
    change.layers.added = edit.added;
    change.layers.removed = edit.removed;
    change.layers.changed = edit.changed;
    change.layersRewritten = edit.cleared;
    // Shown and hidden layers have their entries read again or dropped.
    for (int id : edit.shown + edit.hidden) {
        // Example: a layer both shown and changed stays listed once, while a layer that was only
        // hidden is appended to layers.changed.
        if (!change.layers.added.contains(id) && !change.layers.removed.contains(id)
            && !change.layers.changed.contains(id) && !change.layersRewritten.contains(id))
            change.layers.changed.append(id);
    }
    // A dialog that changed nothing neither reloads nor emits.
    if (change.isEmpty())
        return;
    reloadAll();
    emit changed(change);
}

void TOpenCalendar::ReloadLayers()
{
    if (!m_open)
        return;
    reloadAll();
    emit changed(everyLayerRewritten());
}

void TOpenCalendar::Announce(const TCalendarChange &change)
{
    if (!m_open || change.isEmpty())
        return;
    // The change was written on another connection, so the loaded copies are reread before it is
    // announced.
    reloadAll();
    emit changed(change);
}

void TOpenCalendar::AnnounceInStep(const TCalendarChange &change)
{
    if (!m_open || change.isEmpty())
        return;
    // No reload: the caller has already brought the loaded copies in step.
    emit changed(change);
}
