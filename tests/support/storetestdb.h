#pragma once

#include "core/datetime/datetime.h"
#include "core/store/zodiacdb.h"
#include "support/tempenv.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// A user database in a temporary folder with the schema checked, and helpers
// that write rows the way the program stores them, for tests of the
// calendar store.
class StoreTestDb
{
public:
    StoreTestDb();

    ZodiacDB &zodiac() { return m_db; }
    // The folder holding the file (data.zdb), for a second connection.
    QString folder() const { return m_env.path(); }
    SqliteDatabase &db() { return m_db.connection(); }
    int primaryId();

    // One value of a raw query; invalid when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    int count(const QString &table);

    int addLayer(const QString &name, bool visible = true, int special = 0);
    int addNote(const QString &subject, TDateTime start, TDateTime end, int layerId, bool allDay = false,
                const QString &text = QString());
    // An alarm row; `noteId` 0 for an alarm without a note.
    int addAlarm(const QString &subject, TDateTime start, int layerId, int noteId = 0,
                 TDateTime lastActivated = 0);
    // A rule row owned by a note (or an alarm when `ownerIsNote` is false);
    // the owner's Repeat_ID is set to it.
    int addRule(int ownerId, bool ownerIsNote, int type, int subtype, int p1, int p2, int p3, int endOcc,
                TDateTime start, TDateTime end);
    void linkAlarm(int noteId, int alarmId);
    int addTask(const QString &subject, int layerId, int no, bool done = false);

private:
    TempEnv m_env;
    ZodiacDB m_db;
};
