#include "core/db/sqlitedb.h"
#include "core/external/outlookpass.h"
#include "support/storetestdb.h"

#include <QFile>
#include <gtest/gtest.h>

// The external layer's tasks take their numbers by the task list's rule:
// after every task there is, also when deletions left the count below the
// highest number (a count-based number would sort them between old tasks).
TEST(OutlookPassTaskNumbers, NewTasksGoAfterEveryTaskAlsoAfterDeletions)
{
    TOutlookLibrary library;
    ASSERT_TRUE(library.Load({QStringLiteral(SELVANE_OTLIMP_PLUGIN)})) << qPrintable(library.errorString());
    StoreTestDb store;
    const int outlook = store.addLayer(QStringLiteral("[OUTLOOK]"), true, 1);
    const int work = store.addLayer(QStringLiteral("Work"));
    // Five tasks were added by hand and the first three deleted.
    store.addTask(QStringLiteral("Call plumber"), work, 4);
    store.addTask(QStringLiteral("Water plants"), work, 5);

    const QString ics = store.folder() + QStringLiteral("/calendar.ics");
    {
        QFile f(ics);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Selvane tests//EN\r\n"
                "BEGIN:VTODO\r\nUID:t\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260301T090000\r\n"
                "SUMMARY:File taxes\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    }
    TOutlookPassRequest r;
    r.mode = TOutlookPassRequest::FirstImport;
    r.layerId = outlook;
    r.window = OutlookData::DateWindow(EncodeDateTime(2026, 3, 3, 12, 0), 0, 0);
    r.sources = {ics};
    SqliteDatabase db;
    ASSERT_TRUE(db.open(store.folder() + QStringLiteral("/data.zdb"), SqliteDatabase::Mode::ReadWrite));
    TOutlookReceiver receiver;
    const TOutlookPassOutcome o = OutlookPass::Run(db, library.functions(), receiver, r);
    ASSERT_TRUE(o.result) << qPrintable(o.result.error());
    ASSERT_EQ(o.tasksAdded, 1);
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT No FROM TASKS WHERE Layer_ID = ?"), {outlook}).toInt(), 6);
}
