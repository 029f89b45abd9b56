#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/store/tasklist.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"
#include "support/ui/windowprompt.h"
#include "ui/printing/printcontroller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// "Print Notes/Tasks" on the "Print to PDF" entry, over an open calendar
// with a task and a note: what the user is told, and where the files went.
class PrintToPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(calendar.Open(env.path(), QString()));
        calendar.tasks()->AddTask("Buy milk", "Primary");
        TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, clock.today(), clock.today(), {});
        c.subject = "Dentist";
        ASSERT_TRUE(calendar.SaveNewNote(c).ok);
    }

    // Prints to `pdf` with the given lists; returns the status bar's message.
    QString print(const QString &pdf, bool tasks, bool notes)
    {
        TPrintController controller(calendar, windowPrompt, formats, &window, [pdf] {
            TPrinterEntry e;
            e.name = "Print to PDF";
            e.where = pdf;
            e.isPdf = true;
            return std::vector<TPrinterEntry>{e};
        });
        controller.setStatusBar(window.statusBar());
        window.statusBar()->clearMessage();
        controller.dialog()->FormShow(false);
        controller.dialog()->tasksBox()->setChecked(tasks);
        controller.dialog()->notesBox()->setChecked(notes);
        controller.PrintChosen();
        return window.statusBar()->currentMessage();
    }

    TempEnv env;
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};
    ScriptedWindowPrompt windowPrompt{prompt};
    FixedClock clock{EncodeDateTime(2010, 3, 1, 12, 0)};
    TFormatSettings formats = TFormatSettings::german();
    TOpenCalendar calendar{clock, prompt};
    QMainWindow window;
};

} // namespace

TEST_F(PrintToPdfTest, TheStatusBarNamesEveryFileWritten)
{
    const QString pdf = env.filePath("out/Selvane Data.pdf");
    QDir().mkpath(env.filePath("out"));
    const QString second = env.filePath("out/Selvane Data-2.pdf");

    const QString both = print(pdf, true, true);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('\n').toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_GT(QFileInfo(second).size(), 0);
    EXPECT_EQ(both, QString("Printed to \"%1\" and \"%2\"").arg(pdf, second));

    // One list, one file: the chosen one again.
    QFile::remove(pdf);
    const QString one = print(pdf, false, true);
    EXPECT_EQ(one, QString("Printed to \"%1\"").arg(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(PrintToPdfTest, AFailedPdfNamesTheFile)
{
    const QString pdf = env.filePath("missing/folder/Selvane Data.pdf");
    const QString status = print(pdf, true, true);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], QString("Selvane|The PDF file \"%1\" could not be written.").arg(pdf));
    EXPECT_TRUE(status.isEmpty()) << "nothing is said to have been printed";
}
