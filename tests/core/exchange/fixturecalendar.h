#pragma once

#include "support/dates.h"
#include "support/storetestdb.h"

#include <gtest/gtest.h>

// A small calendar with fixed GUIDs: notes of every repeat kind over a few
// days (several on one day, subjects in either case, markup and non-ASCII
// text, an empty subject, alarms, a note over several days), tasks, and a
// note of another layer that the export leaves out.
inline int fillFixtureCalendar(StoreTestDb &db)
{
    const int layer = db.addLayer(QStringLiteral("Work"));
    const QString subjects[] = {
        QStringLiteral("Dentist"), QStringLiteral("choir"), QStringLiteral("Ünïcode & <markup>"),
        QStringLiteral(""),        QStringLiteral("ZEBRA"), QStringLiteral("apple")};
    const int ruleKinds[][3] = {{-1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {2, 0, 15}, {3, 0, 4}, {0, 0, 3}};
    for (int i = 0; i < 48; ++i) {
        const TDateTime start = D(2008, 1 + i % 3, 5 + i % 4, 8 + i % 10, (i * 7) % 60);
        const TDateTime end = i % 11 == 0 ? start + 2.25 : start + 1.0 / 24;
        const int note = db.addNote(subjects[i % 6] + (i % 5 == 0 ? QString() : QString::number(i)), start, end, layer,
                                    i % 9 == 0, i % 6 == 3 ? QStringLiteral("only a text\nof two lines") : QString());
        const int *kind = ruleKinds[i % 6];
        if (kind[0] >= 0)
            db.addRule(note, true, kind[0], kind[1], kind[2], kind[0] == 1 ? 42 : 2, 0, i % 4 == 0 ? -1 : 10, start,
                       end);
        if (i % 7 == 0)
            db.linkAlarm(note, db.addAlarm(subjects[i % 6], start - 0.01, layer, note, start - 1));
    }
    db.addTask(QStringLiteral("Pay rent"), layer, 1, true);
    db.addTask(QStringLiteral("Call <Ada> & co"), layer, 2, false);
    db.addTask(QStringLiteral("Renew passport"), layer, 3, true);
    db.addNote(QStringLiteral("Other layer"), D(2008, 1, 5, 10), D(2008, 1, 5, 11), db.primaryId());
    EXPECT_TRUE(db.db().exec(QStringLiteral("UPDATE NOTES SET GUID = printf('{AAAAAAAA-0000-0000-0000-%012d}', ID)")));
    EXPECT_TRUE(db.db().exec(QStringLiteral("UPDATE LAYERS SET GUID = printf('{BBBBBBBB-0000-0000-0000-%012d}', ID)")));
    return layer;
}
