/*
 * Runs Data > Export and Data > Import end to end on the main window. makeNotes saves three notes
 * in a new "Work" layer and one in "Primary", and keeps the Work notes by subject. exportWork and
 * importAsNewLayer register their checks and clicks with whenShown before triggering the menu
 * action, so they act on the dialog once it is up. Afterwards each helper checks the prompt's last
 * message and that the calendar is idle. The tests compare the imported layer with the originals
 * through the note loader and direct ALARMS and REPEAT queries.
 */
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "ui/app/fixture.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/exchange/exportform.h"
#include "ui/exchange/importform.h"
#include "ui/exchange/progressform.h"
#include "ui/exchange/whenshown.h"

#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

// A new user's path through Data > Export and Data > Import on the whole
// window: notes made in the calendar go out through the export dialog and
// come back through the import dialog as a new layer.
namespace {

// Turns a time of day into a fraction of a day: 10:00 gives 600 / 1440 ≈ 0.4167, which is added to
// a date.
TDateTime minutes(int h, int m)
{
    return (h * 60 + m) / 1440.0;
}

class ExchangeRoundTripTest : public MainFormTest
{
protected:
    // Three notes in "Work" (one with an alarm, one repeating on Tuesdays
    // and Thursdays, one all day) and one in "Primary" that is not exported.
    void makeNotes(TOpenCalendar &cal)
    {
        ASSERT_GT(cal.layers()->AddLayer(QStringLiteral("Work")), 0);
        cal.ReloadLayers();
        const TDateTime today = cal.clock().today();
        auto note = [&](TDateTime day, TDateTime from, TDateTime to, const QString &subject, const QString &layer) {
            TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, day, today, {});
            // A negative `from` marks an all-day note; start and end then both sit at midnight of
            // `day`, as for "Send invoices" with -1, -1.
            c.allDay = from < 0;
            c.start = day + (c.allDay ? 0 : from);
            c.end = day + (c.allDay ? 0 : to);
            c.subject = subject;
            c.layerName = layer;
            return c;
        };
        TNoteEditorContent dentist = note(EncodeDate(2008, 3, 3), minutes(10, 0), minutes(11, 0),
                                          QStringLiteral("Dentist"), QStringLiteral("Work"));
        dentist.text = QStringLiteral("Bring the insurance card");
        // These alarm fields make the note carry an alarm row, which alarmOf later compares
        // between the original and its copy.
        dentist.alarmOn = true;
        dentist.alarmChoice = 4;
        dentist.snoozeValue = 10;
        TNoteEditorContent yoga = note(EncodeDate(2008, 3, 4), minutes(18, 0), minutes(19, 0),
                                       QStringLiteral("Yoga, with Anna"), QStringLiteral("Work"));
        // The rule starts on Tuesday 4 March 2008 and repeats weekly on Tuesdays and Thursdays.
        yoga.recurrenceOn = true;
        yoga.recurrence.kind = Recurrence::Weekly;
        yoga.recurrence.weekdayMask = Recurrence::TuesdayBit | Recurrence::ThursdayBit;
        TNoteEditorContent invoices =
            note(EncodeDate(2008, 3, 5), -1, -1, QStringLiteral("Send invoices"), QStringLiteral("Work"));
        TNoteEditorContent other = note(EncodeDate(2008, 3, 5), minutes(8, 0), minutes(9, 0),
                                        QStringLiteral("Call the bank"), QStringLiteral("Primary"));
        // "Call the bank" is saved in "Primary" so the export, which checks only "Work", leaves it
        // out.
        for (const TNoteEditorContent *c : {&dentist, &yoga, &invoices, &other})
            cal.SaveNewNote(*c);
        originals = storedNotes(cal, cal.layers()->LayerIdByName(QStringLiteral("Work")));
        ASSERT_EQ(originals.size(), 3u);
    }

    struct StoredNote
    {
        int id = 0;
        TNoteEditorContent content;
    };
    using Notes = std::multimap<QString, StoredNote>;

    // The notes of a layer as the note editor would load them, by subject.
    Notes storedNotes(TOpenCalendar &cal, int layerId)
    {
        Notes notes;
        // Rows come in start order, and each ID is loaded through LoadNote; a failed load is
        // reported but the note is still added.
        SqliteStatement q = cal.database().connection().prepare(
            QStringLiteral("SELECT ID FROM NOTES WHERE Layer_ID = ? ORDER BY StartDateTime"));
        q.bind(1, layerId);
        while (q.step() == SqliteStatement::Step::Row) {
            StoredNote note{q.columnInt(0), {}};
            EXPECT_TRUE(cal.notes()->LoadNote(note.id, note.content));
            notes.emplace(note.content.subject, note);
        }
        return notes;
    }

    // Data > Export with only "Work" checked, March 2008 and the format at
    // `formatIndex`; the file chooser answers `fileName`.
    void exportWork(TMainForm &main, int formatIndex, const QString &fileName)
    {
        TExchangeController *exchange = main.exchange();
        // Export asks only the save chooser, which answers `fileName`; the open chooser answers an
        // empty string.
        exchange->setFileChoosers([&](const QString &, const QString &) { return fileName; },
                                  [](const QString &) { return QString(); });
        TExportForm *form = exchange->exportForm();
        // The handler is registered before the trigger below, so it runs on the form once it is
        // shown.
        whenShown(form, [form, formatIndex] {
            for (int i = 0; i < form->cklstboxLayers->count(); ++i) {
                QListWidgetItem *item = form->cklstboxLayers->item(i);
                item->setCheckState(item->text() == QLatin1String("Work") ? Qt::Checked : Qt::Unchecked);
            }
            form->comboFormat->setCurrentIndex(formatIndex);
            // 1 to 14 March 2008 covers all three Work notes and the repeating note's first two
            // weeks.
            form->pickStartDate->setDate(QDate(2008, 3, 1));
            form->pickEndDate->setDate(QDate(2008, 3, 14));
            form->btnExport->click();
            // Export writes the file and Cancel then closes the form, letting the trigger return.
            form->btnCancel->click();
        });
        main.actions().Export->trigger();
        ASSERT_FALSE(prompt.messages.isEmpty());
        EXPECT_EQ(prompt.messages.back(), "Selvane|SLV Data exported successfully.");
        EXPECT_EQ(main.calendar().busy().Activity(), TBusyState::ActivityIdle);
    }

    // Data > Import of `fileName` as a new layer; returns the preview's note lines.
    QStringList importAsNewLayer(TMainForm &main, const QString &fileName)
    {
        TExchangeController *exchange = main.exchange();
        // No save chooser is set; the open chooser answers `fileName`.
        exchange->setFileChoosers({}, [fileName](const QString &) { return fileName; });
        TImportForm *form = exchange->importForm();
        QStringList preview;
        whenShown(form, [form, &preview] {
            for (int i = 0; i < form->lboxNotes->count(); ++i)
                preview.append(form->lboxNotes->item(i)->text());
            EXPECT_TRUE(form->rbNewLayer->isChecked());
            form->btnImport->click();
        });
        const qsizetype before = prompt.messages.size();
        main.actions().Import->trigger();
        // The import's success message can arrive after the trigger returns, so this waits up to
        // ten seconds. The lambda is needed because the QTRY macro returns from its function on
        // failure, which a function returning a QStringList cannot do.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(prompt.messages.size() > before, 10000); }();
        // Checked only when a new message came, so a timeout never compares an older message.
        if (prompt.messages.size() > before) {
            EXPECT_EQ(prompt.messages.back(), "Selvane|SLV data imported successfully.");
        }
        EXPECT_EQ(main.calendar().busy().Activity(), TBusyState::ActivityIdle);
        EXPECT_FALSE(exchange->progress().isShown());
        return preview;
    }

    // The subjects on a day's list in the window's calendar data.
    QStringList dayLines(TOpenCalendar &cal, TDateTime day)
    {
        QStringList lines;
        // Only the text of each line of the day's list is kept.
        for (const auto &line : cal.calendarData()->FillDayList(day).lines)
            lines.append(line.text);
        return lines;
    }

    // The first row `sql` gives for `id`, its columns joined with "|"; empty
    // when there is none.
    QString rowText(TOpenCalendar &cal, const char *sql, int id)
    {
        SqliteStatement q = cal.database().connection().prepare(QString::fromLatin1(sql));
        q.bind(1, id);
        QStringList columns;
        // Only the first row is read; with no row the join of an empty list gives an empty string.
        if (q.step() == SqliteStatement::Step::Row) {
            for (int i = 0; i < q.columnCount(); ++i)
                columns.append(q.columnText(i));
        }
        return columns.join(QLatin1Char('|'));
    }
    QString alarmOf(TOpenCalendar &cal, int noteId)
    {
        return rowText(cal,
                       "SELECT StartDateTime, SnoozeValue, SnoozeType, PlayWAV, Subject FROM ALARMS WHERE Note_ID = ?",
                       noteId);
    }
    QString ruleOf(TOpenCalendar &cal, int noteId)
    {
        return rowText(cal,
                       "SELECT RecType, RecSubtype, RecParam_1, RecParam_2, RecParam_3, RecParam_4, EndOccurences, "
                       "StartDateTime, EndDateTime FROM REPEAT WHERE Note_ID = ?",
                       noteId);
    }

    // Filled by makeNotes: the three Work notes, keyed by subject.
    Notes originals;
};

} // namespace

TEST_F(ExchangeRoundTripTest, ExchangeFileComesBackAsNewLayerWithRulesAndAlarms)
{
    TMainForm &main = makeForm();
    ASSERT_TRUE(main.StartedUp());
    TOpenCalendar &cal = main.calendar();
    makeNotes(cal);
    const QString file = env.filePath(QStringLiteral("Work.slv"));
    // Format index 0 writes the exchange file named by `file`.
    exportWork(main, 0, file);

    const QStringList preview = importAsNewLayer(main, file);
    EXPECT_EQ(preview.size(), 3) << qPrintable(preview.join('\n'));
    EXPECT_TRUE(preview.contains(QStringLiteral("  03.03.08 -  Dentist"))) << qPrintable(preview.join('\n'));

    // The new layer takes the file's base name, and a suffix because "Work" already exists.
    const int copy = cal.layers()->LayerIdByName(QStringLiteral("Work(1)"));
    ASSERT_GT(copy, 0) << "named after the file, with (1) as Work is taken";
    const auto imported = storedNotes(cal, copy);
    ASSERT_EQ(imported.size(), originals.size());
    // Times come back to the minute (the file adds a millisecond), an all-day
    // note on its own day; alarm and rule rows come back as they were.
    const QString minute = QStringLiteral("yyyy-mm-dd hh:nn");
    // Each original must appear exactly once in the copy under the same subject.
    for (const auto &[subject, original] : originals) {
        SCOPED_TRACE(qPrintable(subject));
        ASSERT_EQ(imported.count(subject), 1u);
        const StoredNote &copied = imported.find(subject)->second;
        const TNoteEditorContent &c = copied.content, &o = original.content;
        EXPECT_EQ(c.text, o.text);
        EXPECT_EQ(c.allDay, o.allDay);
        if (o.allDay) {
            EXPECT_EQ(DateOf(c.start), DateOf(o.start));
            EXPECT_EQ(DateOf(c.end), DateOf(o.end));
        } else {
            // Times are compared through a minute-precision format, so the extra millisecond the
            // file adds does not count.
            EXPECT_EQ(FormatDateTime(minute, c.start, formats), FormatDateTime(minute, o.start, formats));
            EXPECT_EQ(FormatDateTime(minute, c.end, formats), FormatDateTime(minute, o.end, formats));
        }
        EXPECT_EQ(c.alarmOn, o.alarmOn);
        EXPECT_EQ(alarmOf(cal, copied.id), alarmOf(cal, original.id));
        EXPECT_EQ(c.recurrenceOn, o.recurrenceOn);
        EXPECT_EQ(ruleOf(cal, copied.id), ruleOf(cal, original.id));
    }
    EXPECT_FALSE(alarmOf(cal, imported.find(QStringLiteral("Dentist"))->second.id).isEmpty());
    EXPECT_FALSE(ruleOf(cal, imported.find(QStringLiteral("Yoga, with Anna"))->second.id).isEmpty());
    // Exactly one alarm row belongs to the new layer, the Dentist copy's.
    EXPECT_EQ(rowText(cal, "SELECT COUNT(*) FROM ALARMS WHERE Layer_ID = ?", copy), "1")
        << "the copy's alarm belongs to the new layer";

    // The window shows both copies, also on a later day of the rule.
    EXPECT_EQ(dayLines(cal, EncodeDate(2008, 3, 3)).count(QStringLiteral("Dentist")), 2);
    // 13 March 2008 is a Thursday, a later occurrence of the copied rule, so the original and the
    // copy both show.
    EXPECT_EQ(dayLines(cal, EncodeDate(2008, 3, 13)).count(QStringLiteral("Yoga, with Anna")), 2);

    // The same file again is named with the next number.
    importAsNewLayer(main, file);
    EXPECT_GT(cal.layers()->LayerIdByName(QStringLiteral("Work(2)")), 0);
}

TEST_F(ExchangeRoundTripTest, CsvComesBackAsPlainNotesOnEachOccurrence)
{
    TMainForm &main = makeForm();
    ASSERT_TRUE(main.StartedUp());
    TOpenCalendar &cal = main.calendar();
    makeNotes(cal);
    const QString file = env.filePath(QStringLiteral("Work.csv"));
    // Format index 1 writes CSV.
    exportWork(main, 1, file);
    importAsNewLayer(main, file);

    const int copy = cal.layers()->LayerIdByName(QStringLiteral("Work(1)"));
    ASSERT_GT(copy, 0);
    const auto imported = storedNotes(cal, copy);
    // CSV carries neither alarms nor rules: the repeating note comes back as
    // one note on each of its days within the exported fortnight.
    std::set<int> yogaDays;
    for (const auto &[subject, copied] : imported) {
        SCOPED_TRACE(qPrintable(subject));
        const TNoteEditorContent &c = copied.content;
        EXPECT_FALSE(c.alarmOn);
        EXPECT_FALSE(c.recurrenceOn);
        ASSERT_EQ(originals.count(subject), 1u);
        const TNoteEditorContent &o = originals.find(subject)->second.content;
        EXPECT_EQ(c.text, o.text);
        EXPECT_EQ(c.allDay, o.allDay);
        // Only the time of day is compared, because the repeating note's copies fall on other
        // dates than the original.
        if (!c.allDay) {
            EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), c.start, formats),
                      FormatDateTime(QStringLiteral("hh:nn"), o.start, formats));
            EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), c.end, formats),
                      FormatDateTime(QStringLiteral("hh:nn"), o.end, formats));
        }
        if (subject == QLatin1String("Yoga, with Anna")) {
            int y = 0, m = 0, d = 0;
            DecodeDate(c.start, y, m, d);
            yogaDays.insert(d);
        } else {
            // Notes that do not repeat come back on their own date.
            EXPECT_EQ(DateOf(c.start), DateOf(o.start));
        }
    }
    // The rule's first week brings only its first day.
    EXPECT_EQ(yogaDays, (std::set<int>{4, 11, 13}));
    // Dentist and Send invoices each come back once; only the repeating note is split.
    EXPECT_EQ(imported.count(QStringLiteral("Dentist")), 1u);
    EXPECT_EQ(imported.count(QStringLiteral("Send invoices")), 1u);
}
