// What a screen reader finds: every control of the main window and of every
// dialog that a user can press, type into or choose from has a name.
#include "ui/app/fixture.h"
#include "ui/sync/synccontroller.h"

#include "ui/alarms/alarmcontroller.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/edittaskform.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/settingsform.h"
#include "ui/exchange/exchangecontroller.h"
#include "ui/exchange/exportform.h"
#include "ui/exchange/importform.h"
#include "ui/external/outlookcontroller.h"
#include "ui/external/outlooksourcesedit.h"
#include "ui/printing/printcontroller.h"
#include "ui/printing/printdlgform.h"
#include "ui/store/taskstab.h"

#include "core/recurrence/calendardatalist.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDialog>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {

using AccessibilityTest = MainFormTest;

// The roles a user can press, type into or choose from; collectUnnamed asks for a name only from
// these, so labels, groups and panes may stay unnamed, and a role missing from this list is never
// checked.
bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Where an interface sits, for the failure message: its object names.
QString pathOf(QAccessibleInterface *iface)
{
    QStringList names;
    // Walks up the parent chain and prepends each step, so the path reads from the window down to
    // the control, for example "TAboutForm/btnMail" for a button in a dialog that has no object
    // name.
    for (QAccessibleInterface *i = iface; i; i = i->parent()) {
        const QObject *o = i->object();
        QString name = o ? o->objectName() : QString();
        // Falls back to the class name, and then to the role number when no QObject stands behind
        // the interface.
        if (name.isEmpty() && o)
            name = QString::fromLatin1(o->metaObject()->className());
        if (name.isEmpty())
            name = QStringLiteral("#%1").arg(int(i->role()));
        names.prepend(name);
        // Stops at the first window, so a dialog's path does not run on into the main window
        // behind it.
        if (o && o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            break;
    }
    return names.join(QLatin1Char('/'));
}

// The shown, interactive interfaces under `iface` without a name. The items
// of lists and tables are the model's texts and are not walked.
void collectUnnamed(QAccessibleInterface *iface, QStringList &faults, int depth = 0)
{
    // Depth 64 bounds the recursion; controls nested deeper than that go unchecked.
    if (!iface || !iface->isValid() || depth > 64)
        return;
    // A hidden control and everything under it is skipped, so controls on a page that is not shown
    // are checked only when unnamedOnEveryPage brings that page forward.
    if (iface->state().invisible)
        return;
    const QAccessible::Role role = iface->role();
    // A name made only of whitespace counts as no name.
    if (interactive(role) && iface->text(QAccessible::Name).trimmed().isEmpty())
        faults << pathOf(iface) + QStringLiteral(" (role %1)").arg(int(role));
    // A list, table or tree still needs a name of its own, but its rows are not walked.
    if (role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree)
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), faults, depth + 1);
}

QStringList unnamed(QWidget *window)
{
    QStringList faults;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), faults);
    return faults;
}

// Every page of the window's tab widgets and stacks in turn.
QStringList unnamedOnEveryPage(QWidget *window)
{
    // Checks the window as it stands, then once for each page; a control seen on several passes is
    // reported only once because of removeDuplicates below.
    QStringList faults = unnamed(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        // Puts the old index back afterwards, so later checks start from the page the window was
        // on.
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            faults += unnamed(window);
        }
        tabs->setCurrentIndex(was);
    }
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        // A QTabWidget keeps its pages in its own QStackedWidget, and the loop above has already
        // turned those pages.
        if (qobject_cast<QTabWidget *>(stack->parentWidget()))
            continue;
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            faults += unnamed(window);
        }
        stack->setCurrentIndex(was);
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowAndItsDialogsHasAName)
{
    TMainForm &f = makeForm();
    f.show();
    // The window must be exposed before the walk, because widgets that are not shown report
    // invisible and would be skipped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    {
        SCOPED_TRACE("main window");
        const QStringList faults = unnamedOnEveryPage(&f);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    TEditingWindows *editing = f.editing();
    ASSERT_NE(editing, nullptr);
    const QList<QDialog *> dialogs = {
        f.goToDateForm(),
        f.findNoteForm(),
        f.help().aboutForm(),
        editing->notesForm(),
        editing->layersForm(),
        &editing->layersForm()->nameForm(),
        &editing->tasksTab()->editForm(),
        editing->settingsForm(),
        f.exchange()->exportForm(),
        f.exchange()->importForm(),
        f.printing()->dialog(),
        f.outlook()->sourcesEdit()->addressForm(),
        f.sync()->linkForm(),
    };
    for (QDialog *d : dialogs) {
        ASSERT_NE(d, nullptr);
        // The trace carries the dialog's class name, so a failure shows which dialog it came from.
        SCOPED_TRACE(d->metaObject()->className());
        // Each dialog is shown for its own walk and hidden again afterwards, so only one is open
        // at a time.
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QStringList faults = unnamedOnEveryPage(d);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        d->hide();
    }
}

// A day cell reads as its date; its list says which notes the day holds.
TEST_F(AccessibilityTest, ADayCellReadsAsItsDateAndItsNotes)
{
    TMainForm &f = makeForm();
    // A note on the selected date gives that day's list something to describe.
    TNoteEditorContent c = TNoteEditorContent::DefaultsFor(TEditorMode::NewNote, f.calendar().days().SelectedDate(),
                                                           f.calendar().days().SelectedDate(), {});
    c.subject = QStringLiteral("Dentist");
    ASSERT_TRUE(f.calendar().SaveNewNote(c).ok);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    TDayGrid *grid = f.findChild<TDayGrid *>();
    ASSERT_NE(grid, nullptr);
    int cell = -1;
    // Finds the cell that shows the selected date; if several match, the last one wins, and -1
    // means the date is not in the grid.
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        if (f.calendar().days().Day(i).date == f.calendar().days().SelectedDate())
            cell = i;
    ASSERT_GE(cell, 0);
    // The date as formatted by the "dddddd" pattern under the fixture's German formats; both the
    // day button and the day list must read as this text.
    const QString longDate = FormatDateTime(QStringLiteral("dddddd"), f.calendar().days().SelectedDate(), formats);

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(grid->button(cell));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), longDate);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid->list(cell));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), longDate);
    EXPECT_TRUE(list->text(QAccessible::Description).contains(QStringLiteral("Dentist")))
        << list->text(QAccessible::Description).toStdString();
    // An empty day says so rather than nothing.
    const int other = cell == 0 ? 1 : 0;
    // Uses cell 1 when the note's cell is 0, and cell 0 otherwise; only one note was saved, so
    // this day has none and must still describe itself.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid->list(other))->text(QAccessible::Description),
              QStringLiteral("No notes"));
}
