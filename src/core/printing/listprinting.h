#pragma once

#include "core/calendar/signperiods.h"
#include "core/datetime/datetime.h"
#include "core/store/printreads.h"

#include <QString>
#include <functional>
#include <vector>

class SqliteDatabase;
class TCalendarDataList;
class TLayerList;
class TPageEngine;
class TPrintTarget;
struct TFormatSettings;

// One task of the printed task list, as the store reads it.
using TPrintTask = TPrintTaskRow;

// One line of the printed notes list: a note on one day of the range.
struct TPrintNote
{
    TDateTime day = 0;
    QString subject;
    int noteId = 0;
};

// What the print dialog asked for.
struct TPrintChoices
{
    bool tasks = true;
    bool doneTasks = true;
    bool notes = true;
    bool body = true;
    TPeriod range;
};

// The tasks of the shown layers, grouped by layer id and in their stored
// order within a layer. Empty when no layer is shown or the query fails.
std::vector<TPrintTask> CollectPrintTasks(SqliteDatabase &db, const TLayerList &layers);
// The notes (not the alarms without a note) of every day of the range in
// day order and, within a day, in day-list order. A recurring note appears
// on each of its days.
std::vector<TPrintNote> CollectPrintNotes(const TCalendarDataList &data, TPeriod range);
// True when a task would be printed.
bool HasTasksToPrint(const std::vector<TPrintTask> &tasks, bool includeDone);

// The two list layouts on a running job. `now` is the "printed on" time.
void PrintTaskList(TPageEngine &engine, const std::vector<TPrintTask> &tasks, bool includeDone,
                   TDateTime now, const TFormatSettings &fs);
void PrintNotesList(TPageEngine &engine, const std::vector<TPrintNote> &notes, TPeriod range,
                    const std::function<QString(int)> &bodyOf, TDateTime now, const TFormatSettings &fs);

enum class TPrintOutcome { NothingToPrint, Printed, Failed };

// The whole command after the dialog: collects, then prints the task list
// and the notes list as two separate jobs, each with its own page numbers,
// or, on a target that keeps one document, the notes list on a new page.
// Nothing is started when there is nothing to print.
TPrintOutcome PrintNotesTasks(TPrintTarget &target, const TPrintChoices &choices, SqliteDatabase &db,
                              const TLayerList &layers, const TCalendarDataList &data, TDateTime now,
                              const TFormatSettings &fs);
