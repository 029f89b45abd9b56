/*
 * Runs the print command end to end over a calendar opened in a temporary folder, with a printer
 * source that returns no printers, so "Print to PDF" is the dialog's only entry. The fixture adds
 * one task and one note, then connects the controller to the window's status bar, an in-memory
 * settings store and a save-file chooser that records each suggested name and returns the preset
 * answer. print() queues a zero-delay timer that fills in and accepts the dialog, then runs the
 * command, and the queued lambda answers the dialog from inside that call. The tests then read the
 * status bar, the scripted prompt's messages and the files on disk.
 */
#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/settings/memorysettingsstore.h"
#include "core/store/tasklist.h"
#include "support/pdftext.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"
#include "support/tinydisk.h"
#include "support/ui/windowprompt.h"
#include "ui/printing/printcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// "Print Notes/Tasks" on the "Print to PDF" entry, over an open calendar
// with a task and a note: what the user is told, and where the file went.
class PrintToPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adding below works on the opened calendar, so a failed open stops the test here.
        ASSERT_TRUE(calendar.Open(env.path(), QString()));
        calendar.tasks()->AddTask("Buy milk", "Primary");
        // The note takes the new-note defaults for the fixed clock's day and changes only the
        // subject, so "Dentist" can be found in the PDF later.
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, clock.today(), clock.today(), {});
        c.subject = "Dentist";
        ASSERT_TRUE(calendar.SaveNewNote(c).ok);
        controller.setStatusBar(window.statusBar());
        controller.setSettings(&settings);
        // Every suggested name is kept so a test can check where the save dialog was pointed, and
        // the returned `answer` is the user's pick, where an empty one means Cancel.
        controller.setSaveFileChooser([this](QWidget *, const QString &suggested) {
            suggestions << suggested;
            return answer;
        });
    }

    // The whole command as the user runs it: the print dialog closes with
    // "Print" on "Print to PDF" and the save dialog answers `file` ("" is
    // Cancel). Returns the status bar's message.
    QString print(const QString &file, bool tasks = true, bool notes = true)
    {
        answer = file;
        // Cleared first, so a failed or cancelled run reads as an empty message rather than one
        // left from an earlier call.
        window.statusBar()->clearMessage();
        TPrintDlgForm *d = controller.dialog();
        // The dialog is the timer's context, so the lambda is dropped if the dialog is destroyed.
        // It is queued before the call because the dialog is answered from inside
        // PrintNotesTasksExecute.
        QTimer::singleShot(0, d, [d, tasks, notes] {
            d->printersCombo()->setCurrentIndex(d->printersCombo()->findText("Print to PDF"));
            d->tasksBox()->setChecked(tasks);
            d->notesBox()->setChecked(notes);
            d->accept();
        });
        controller.PrintNotesTasksExecute();
        return window.statusBar()->currentMessage();
    }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // A missing or unreadable file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempEnv env;
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};
    ScriptedWindowPrompt windowPrompt{prompt};
    FixedClock clock{EncodeDateTime(2010, 3, 1, 12, 0)};
    TFormatSettings formats = TFormatSettings::german();
    // Members are built in declaration order, so the clock and prompt exist before the calendar,
    // and everything the controller takes exists before the controller.
    TOpenCalendar calendar{clock, prompt};
    QMainWindow window;
    MemorySettingsStore settings;
    TPrintController controller{calendar, windowPrompt, formats, &window, [] { return std::vector<TPrinterEntry>{}; }};
    QString answer;
    QStringList suggestions;
};

} // namespace

TEST_F(PrintToPdfTest, BothListsGoIntoTheOneChosenFile)
{
    QDir().mkpath(env.filePath("out"));
    const QString pdf = env.filePath("out/Lists.pdf");
    // Success shows only on the status bar, with the chosen path in quotes.
    EXPECT_EQ(print(pdf), QString("Printed to \"%1\"").arg(pdf));
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('\n').toStdString();
    EXPECT_EQ(QDir(env.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"Lists.pdf"})
        << "one file, and nothing left beside it";
    // The status, prompt and folder checks above have already run when this skip happens.
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext is not installed: the pages are not read";
    const QStringList pages = PdfPages(pdf);
    // Tasks fill the first page and notes the second, each under its "Selvane - ..." heading.
    ASSERT_EQ(pages.size(), 2) << "the notes list starts a page of its own";
    EXPECT_TRUE(pages[0].contains("Selvane - Tasks List"));
    EXPECT_TRUE(pages[0].contains("Buy milk"));
    EXPECT_FALSE(pages[0].contains("Notes List"));
    EXPECT_TRUE(pages[1].contains("Selvane - Notes List"));
    EXPECT_TRUE(pages[1].contains("Dentist"));
}

// The save dialog opens in the folder of the last PDF, also after a restart
// (the settings keep it), and Cancel there writes nothing.
TEST_F(PrintToPdfTest, TheFolderIsRememberedAndCancelWritesNothing)
{
    QDir().mkpath(env.filePath("first"));
    const QString pdf = env.filePath("first/Lists.pdf");
    print(pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(settings.ReadText(TPrintController::PdfFolderSetting, QString()), env.filePath("first"));

    // A second controller that shares only the settings store stands for the next start of the
    // program, and its chooser returns an empty name, which means Cancel.
    TPrintController later(calendar, windowPrompt, formats, &window, [] { return std::vector<TPrinterEntry>{}; });
    later.setSettings(&settings);
    QString suggested;
    later.setSaveFileChooser([&suggested](QWidget *, const QString &s) {
        suggested = s;
        return QString();
    });
    TPrintDlgForm *d = later.dialog();
    // Accepted with the dialog's defaults, and with no printers the default entry is "Print to
    // PDF".
    QTimer::singleShot(0, d, [d] { d->accept(); });
    // Read before the run, so an overwrite by the cancelled print would show up as a difference.
    const QByteArray before = contents(pdf);
    window.statusBar()->clearMessage();
    later.PrintNotesTasksExecute();
    // Only the suggestion's folder is compared, and the name only has to end in ".pdf".
    EXPECT_EQ(QFileInfo(suggested).absolutePath(), env.filePath("first"));
    EXPECT_TRUE(suggested.endsWith(".pdf"));
    EXPECT_EQ(contents(pdf), before) << "Cancel leaves the file alone";
    EXPECT_EQ(QDir(env.filePath("first")).entryList(QDir::Files | QDir::Hidden), QStringList{"Lists.pdf"});
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('\n').toStdString();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
}

// A file that cannot be written is named, nothing is said to have been
// printed, and a file of the same name already there stays as it was.
TEST_F(PrintToPdfTest, AFailedPdfNamesTheFileAndKeepsTheEarlierOne)
{
    struct Case
    {
        const char *what;
        QString file;
    };
    QDir().mkpath(env.filePath("locked"));
    // The read-only case prints over a file with the known content "earlier", so the test can show
    // that the file is untouched.
    QFile earlier(env.filePath("locked/Lists.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // The owner can read and enter the folder, but nothing in it can be created or replaced.
    QFile::setPermissions(env.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root writes into any folder: the locked case proves nothing there.
    QFile probe(env.filePath("locked/probe"));
    const bool lockHolds = !probe.open(QIODevice::WriteOnly);
    std::vector<Case> cases = {{"missing folder", env.filePath("missing/folder/Lists.pdf")}};
    if (lockHolds)
        cases.push_back({"read-only folder", env.filePath("locked/Lists.pdf")});
    // The full-disk case is added only when the small disk mounts, and otherwise the test ends as
    // skipped below.
    TinyDisk disk(16);
    if (disk.mounted()) {
        // The file is written before the disk is filled, so this case also checks that an existing
        // file survives.
        QFile full(disk.filePath("Lists.pdf"));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        full.write("earlier");
        full.close();
        ASSERT_TRUE(disk.Fill());
        cases.push_back({"full disk", disk.filePath("Lists.pdf")});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompt.messages.clear();
        const QString status = print(c.file);
        // Exactly one message, in the prompt's "title|text" form, naming the path that failed.
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_EQ(prompt.messages[0], QString("Selvane|The PDF file \"%1\" could not be written.").arg(c.file));
        EXPECT_TRUE(status.isEmpty()) << "nothing is said to have been printed";
        // The missing-folder case has no file to check, and the other two cases started with
        // "earlier".
        if (QFileInfo::exists(c.file)) {
            EXPECT_EQ(contents(c.file), "earlier");
        }
        // For the missing folder the listing is simply empty.
        EXPECT_EQ(QDir(QFileInfo(c.file).path()).entryList({".Lists*"}, QDir::Files | QDir::Hidden).size(), 0)
            << "no partial file is left behind";
    }
    // Write permission is given back so the folder and its file can be removed afterwards.
    QFile::setPermissions(env.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The skip comes after the loop, so the other cases have already run and been checked.
    if (!disk.mounted())
        GTEST_SKIP() << "the full-disk case did not run: " << disk.why().toStdString();
}
