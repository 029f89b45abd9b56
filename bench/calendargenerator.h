// A user database at the shared benchmark scale: 50,000 notes over ten years
// (10,000 of them recurring with a mix of rule kinds and end modes, 2,000
// with an alarm), 100 alarms without a note, 5,000 tasks and 10 layers.
// The contents are drawn from a fixed seed, so every run sees the same file.
#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/guid.h"
#include "core/store/zodiacdb.h"

#include <QString>
#include <random>

namespace CalendarGenerator {

// Counts for one generated database. notes / recurring and notes / withAlarm serve as integer
// steps, so recurring and withAlarm must be at least 1 and at most notes; layers must be at most
// 64, the size of Generate's id table.
struct Scale
{
    int layers = 10;
    int notes = 50'000;
    int recurring = 10'000;
    int withAlarm = 2'000;
    int standaloneAlarms = 100;
    int tasks = 5'000;
};

// First and last day the notes start on.
inline TDateTime FirstDay()
{
    return EncodeDate(2016, 1, 1);
}
inline TDateTime LastDay()
{
    return EncodeDate(2025, 12, 31);
}

// Fills an opened, schema-checked database. Returns false on a failed write.
inline bool Generate(ZodiacDB &zodiac, const Scale &scale = {})
{
    SqliteDatabase &db = zodiac.connection();
    // A fixed seed gives the same sequence of picks, and so the same subjects, days, rule kinds
    // and layers, on each run.
    std::mt19937 rng(20100301);
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    // Every insert below runs inside this one transaction, committed only at the end.
    SqliteTransaction tx(db);

    SqliteStatement layer = db.prepare(QStringLiteral(
        "INSERT INTO LAYERS (Name, Visible, SpecialLayer, GUID) VALUES (?, 'True', 0, ?)"));
    for (int i = 1; i < scale.layers; ++i) {
        layer.bind(1, QStringLiteral("Layer %1").arg(i)).bind(2, NewGuidText());
        if (!layer.exec())
            return false;
        layer.reset();
    }
    // Up to 64 layer ids are read in ID order, and with none, generation stops with false;
    // anyLayer then picks uniformly among the first scale.layers of them.
    int layerIds[64] = {};
    {
        SqliteStatement ids = db.prepare(QStringLiteral("SELECT ID FROM LAYERS ORDER BY ID"));
        int n = 0;
        while (ids.step() == SqliteStatement::Step::Row && n < 64)
            layerIds[n++] = ids.columnInt(0);
        if (n == 0)
            return false;
    }
    auto anyLayer = [&] { return layerIds[pick(0, scale.layers - 1)]; };

    SqliteStatement note = db.prepare(QStringLiteral(
        "INSERT INTO NOTES (Subject, Text, Layer_ID, Alarm_ID, Repeat_ID, AllDay, StartDateTime, EndDateTime, GUID) "
        "VALUES (?, ?, ?, 0, 0, ?, ?, ?, ?) RETURNING ID"));
    SqliteStatement rule = db.prepare(QStringLiteral(
        "INSERT INTO REPEAT (Note_ID, Alarm_ID, RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, "
        "RecParam_4, EndOccurences, StartDateTime, EndDateTime) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?) RETURNING ID"));
    SqliteStatement alarm = db.prepare(QStringLiteral(
        "INSERT INTO ALARMS (Subject, Text, Layer_ID, Note_ID, Repeat_ID, SnoozeValue, SnoozeType, WAVFile, "
        "PlayWAV, StartDateTime, LastActivated, GUID) VALUES (?, '', ?, ?, ?, 5, 0, '', 'True', ?, ?, ?) RETURNING ID"));
    SqliteStatement link = db.prepare(QStringLiteral("UPDATE NOTES SET Repeat_ID = ?, Alarm_ID = ? WHERE ID = ?"));
    SqliteStatement alarmRule = db.prepare(QStringLiteral("UPDATE ALARMS SET Repeat_ID = ? WHERE ID = ?"));

    // Days in the range with both ends counted: 2016-01-01 to 2025-12-31 is 3,650 + 3 leap days =
    // 3,653, so day offsets run 0 to 3,652.
    const int days = static_cast<int>(LastDay() - FirstDay()) + 1;
    const QString zero = DateTimeToStoredText(0);

    // One rule of a random kind starting at `start`; returns its id.
    auto addRule = [&](int noteId, int alarmId, TDateTime start, TDateTime end) -> int {
        int type = 0, subtype = 0, p1 = 0, p2 = 0, p3 = 0;
        // Eight equal branches: type 0 takes three (subtypes 0, 1, 3), types 1 and 2 two each,
        // type 3 one, so about 3/8, 2/8, 2/8 and 1/8 of rules.
        switch (pick(0, 7)) {
        case 0: type = 0; subtype = 0; p1 = pick(1, 7); break;
        case 1: type = 0; subtype = 1; break;
        case 2: type = 0; subtype = 3; break;
        case 3: case 4: type = 1; p1 = pick(1, 3); p2 = pick(1, 127); break;
        case 5: type = 2; subtype = 0; p1 = pick(1, 31); p2 = pick(1, 3); break;
        case 6: type = 2; subtype = 1; p1 = pick(0, 4); p2 = pick(0, 9); p3 = pick(1, 2); break;
        default:
            type = 3;
            subtype = pick(0, 1);
            if (subtype == 0) { p1 = pick(0, 11); p2 = pick(1, 28); }
            else { p1 = pick(0, 4); p2 = pick(0, 9); p3 = pick(0, 11); }
            break;
        }
        int endOcc = -1;
        TDateTime endValue = end;
        // Two in five rules get EndOccurences -1 and keep `end`, two in five a count of 1 to 20,
        // and one in five 0 with an end 14 to 365 days after the start's day.
        switch (pick(0, 4)) {
        case 0: case 1: endOcc = -1; break;
        case 2: case 3: endOcc = pick(1, 20); break;
        default: endOcc = 0; endValue = DateOf(start) + pick(14, 365); break;
        }
        rule.bind(1, noteId).bind(2, alarmId).bind(3, type).bind(4, subtype).bind(5, p1).bind(6, p2).bind(7, p3)
            .bind(8, endOcc).bind(9, DateTimeToStoredText(start)).bind(10, DateTimeToStoredText(endValue));
        // The rule's id comes from RETURNING ID; the reset lets the next call bind again.
        const int ruleId = static_cast<int>(rule.execReturningId());
        rule.reset();
        return ruleId;
    };

    const QString text = QStringLiteral("Some words about the appointment, about two lines long. ").repeated(2);
    for (int i = 0; i < scale.notes; ++i) {
        // Starts fall on half hours: pick(14, 40) / 48 spans 7:00 to 20:00, e.g. 19 / 48 gives
        // 9:30.
        const TDateTime day = FirstDay() + pick(0, days - 1);
        const bool allDay = pick(0, 9) == 0;
        const TDateTime start = day + pick(14, 40) / 48.0;
        // One note in ten lasts into the next day or two.
        const TDateTime end = pick(0, 9) == 0 ? start + pick(1, 2) + pick(0, 4) / 24.0 : start + pick(1, 4) / 48.0;
        // The alarm of this note, if any, is written with the same GUID.
        const QString guid = NewGuidText();
        note.bind(1, QStringLiteral("Appointment %1 with 'someone'").arg(i))
            .bind(2, text)
            .bind(3, anyLayer())
            .bind(4, BoolToStoredText(allDay))
            .bind(5, DateTimeToStoredText(start))
            .bind(6, DateTimeToStoredText(end))
            .bind(7, guid);
        const int noteId = static_cast<int>(note.execReturningId());
        if (noteId == 0)
            return false;
        note.reset();
        // Every fifth note recurs; every twenty-fifth has an alarm.
        const int ruleId = i % (scale.notes / scale.recurring) == 0 ? addRule(noteId, 0, start, end) : 0;
        int alarmId = 0;
        if (i % (scale.notes / scale.withAlarm) == 0) {
            // The alarm points to the note and its rule (0 if none) and starts 15 minutes before
            // the note.
            alarm.bind(1, QStringLiteral("Appointment %1").arg(i)).bind(2, anyLayer()).bind(3, noteId)
                .bind(4, ruleId).bind(5, DateTimeToStoredText(start - 15.0 / 1440)).bind(6, zero).bind(7, guid);
            alarmId = static_cast<int>(alarm.execReturningId());
            if (alarmId == 0)
                return false;
            alarm.reset();
        }
        // The note was inserted with Repeat_ID and Alarm_ID 0; this writes the ids made after it.
        if (ruleId || alarmId) {
            link.bind(1, ruleId).bind(2, alarmId).bind(3, noteId);
            link.exec();
            link.reset();
        }
    }
    for (int i = 0; i < scale.standaloneAlarms; ++i) {
        const TDateTime start = FirstDay() + pick(0, days - 1) + pick(14, 40) / 48.0;
        alarm.bind(1, QStringLiteral("Reminder %1").arg(i)).bind(2, anyLayer()).bind(3, 0).bind(4, 0)
            .bind(5, DateTimeToStoredText(start)).bind(6, zero).bind(7, NewGuidText());
        const int alarmId = static_cast<int>(alarm.execReturningId());
        if (alarmId == 0)
            return false;
        alarm.reset();
        // Every fifth free alarm, 20 of the default 100, gets a rule starting and, unless its end
        // mode sets a date, ending at the alarm's start.
        if (i % 5 == 0) {
            alarmRule.bind(1, addRule(0, alarmId, start, start)).bind(2, alarmId);
            alarmRule.exec();
            alarmRule.reset();
        }
    }
    SqliteStatement task = db.prepare(QStringLiteral(
        "INSERT INTO TASKS (Subject, Layer_ID, No, Done, StartDateTime, GUID) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < scale.tasks; ++i) {
        // Tasks start half a day apart from FirstDay, so task 4,999 starts at FirstDay + 2,499.5;
        // every third, from task 0, is done.
        task.bind(1, QStringLiteral("Task number %1").arg(i)).bind(2, anyLayer()).bind(3, i)
            .bind(4, BoolToStoredText(i % 3 == 0)).bind(5, DateTimeToStoredText(FirstDay() + i * 0.5))
            .bind(6, NewGuidText());
        if (!task.exec())
            return false;
        task.reset();
    }
    return tx.commit();
}

} // namespace CalendarGenerator
