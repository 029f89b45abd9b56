/*
 * Drives the main window through its tabs, several sky dates, menus, dialogs and editing windows
 * in one fixed order, and saves a PNG of each into the folder given at construction, then exits
 * the application. Start defers the whole walk to the event loop so the window is up first, and
 * run calls the helpers in turn. Between steps, settle spins a nested event loop so painting and
 * layout catch up before each grab. Helpers in other screenshot files receive Save or the
 * showAndSave lambda, so every picture lands in the same folder. Steps that change the shown date
 * or tab return to today and the first tab afterwards.
 */
#include "screenshotter.h"

#include "core/app/opencalendar.h"
#include "core/sky/signlist.h"
#include "core/db/sqlitedb.h"
#include "core/store/synclinks.h"
#include "core/store/tasklist.h"
#include "alarmscreenshots.h"
#include "ui/app/editingwindows.h"
#include "ui/app/helpcommands.h"
#include "ui/app/mainactions.h"
#include "ui/app/mainform.h"
#include "ui/app/mainview.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/controls/mnemonics.h"
#include "ui/controls/qmstripelistbox.h"
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/edittaskform.h"
#include "ui/dialogs/findnoteform.h"
#include "ui/dialogs/gotodateform.h"
#include "ui/dialogs/layernameform.h"
#include "ui/dialogs/layersform.h"
#include "ui/dialogs/notesdetailsform.h"
#include "ui/dialogs/settingsform.h"
#include "exchangescreenshots.h"
#include "printingscreenshots.h"
#include "seriesscreenshots.h"
#include "ui/sky/planetsview.h"
#include "ui/sky/skyviews.h"
#include "ui/store/taskstab.h"
#include "ui/sync/synclinkform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTabWidget>
#include <QEventLoop>
#include <QTimer>

TScreenshotter::TScreenshotter(TMainForm &form, const QString &folder, QObject *parent)
    : QObject(parent), m_form(form), m_folder(folder)
{
    // Creates the folder and any missing parents up front, so every Save below can write straight
    // into it.
    QDir().mkpath(folder);
}

void TScreenshotter::Save(QWidget *widget, const QString &name)
{
    // grab renders the widget as it now looks into a pixmap. The file is the name plus .png inside
    // the folder, so main_sign becomes main_sign.png there.
    widget->grab().save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
}

void TScreenshotter::Start()
{
    // Returns at once, and run starts 1.5 s later from the event loop, which gives the main window
    // time to show and lay itself out. The timer is tied to this object, so if it is destroyed
    // first nothing runs.
    QTimer::singleShot(1500, this, &TScreenshotter::run);
}

namespace {
// Runs a nested event loop for ms milliseconds so pending paints, layouts and popups finish before
// a grab. Timers and events are processed meanwhile, so other code can run inside the wait.
void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Compares each menu bar action's text, passed through Mnemonics::Stripped, with the plain title
// and returns the first match's menu. When no title matches it returns null, which popupAndSave
// then skips.
QMenu *menuTitled(TMainForm &form, const QString &title)
{
    for (QAction *a : form.menuBar()->actions())
        if (Mnemonics::Stripped(a->text()) == title)
            return a->menu();
    return nullptr;
}
} // namespace

void TScreenshotter::run()
{
    // Hides alarm windows before any grab so the main window pictures are taken with them out of
    // view.
    HideAlarmWindows(m_form);
    m_form.ShowCalendar();
    settle();
    QTabWidget *pages = m_form.view().pages();
    const char *tabNames[] = {"sign", "selected_day", "tasks", "scribble", "planets", "moon"};
    // Takes one picture per tab, named from tabNames by position. The bound of 6 keeps the index
    // inside the array when there are more tabs, and fewer tabs just give fewer files.
    for (int i = 0; i < pages->count() && i < 6; ++i) {
        pages->setCurrentIndex(i);
        settle(150);
        Save(&m_form, QStringLiteral("main_%1").arg(QString::fromLatin1(tabNames[i])));
    }

    saveSkyDays();

    // The selected-day list with a line selected, and a hovered day button.
    pages->setCurrentIndex(1);
    // Row 1 is selected only when the list has at least two rows; otherwise the picture shows the
    // list with no selection.
    if (TDayListBox *list = m_form.view().selectedDayList(); list->lineModel()->rowCount() > 1)
        list->selectRow(1);
    settle(150);
    Save(&m_form, QStringLiteral("main_selected_day_line"));
    pages->setCurrentIndex(0);

    // Pops the menu up at the fixed point 120,120 inside the main window, grabs the menu itself
    // and closes it. A null menu is skipped, so a menu title that is not found yields no file.
    auto popupAndSave = [this](QMenu *menu, const QString &name) {
        if (!menu)
            return;
        menu->popup(m_form.mapToGlobal(QPoint(120, 120)));
        settle();
        Save(menu, name);
        menu->close();
        settle(100);
    };
    popupAndSave(m_form.actions().trayMenu(), QStringLiteral("menu_tray"));
    popupAndSave(m_form.actions().notesPopup(), QStringLiteral("menu_notes_popup"));
    // Each file name is menu_ plus the lowercased title, so Data gives menu_data.
    for (const QString &title : {QStringLiteral("Data"), QStringLiteral("Calendar"),
                                 QStringLiteral("Notes"), QStringLiteral("Tasks"),
                                 QStringLiteral("Help")})
        popupAndSave(menuTitled(m_form, title), QStringLiteral("menu_") + title.toLower());

    // Uses show instead of exec so run keeps going, because exec would block until someone closed
    // the dialog. The dialog is hidden again after its picture.
    auto showAndSave = [this](QWidget *dialog, const QString &name) {
        dialog->show();
        dialog->raise();
        settle();
        Save(dialog, name);
        dialog->hide();
        settle(100);
    };
    SaveAlarmScreenshots(m_form, showAndSave);
    showAndSave(m_form.help().aboutForm(), QStringLiteral("dialog_about"));
    showAndSave(m_form.goToDateForm(), QStringLiteral("dialog_go_to_date"));
    // Types a search term into the find field before the dialog is shown. If no edText child
    // exists, the dialog is shown empty.
    if (auto *edit = m_form.findNoteForm()->findChild<QLineEdit *>(QStringLiteral("edText")))
        edit->setText(QStringLiteral("meeting"));
    showAndSave(m_form.findNoteForm(), QStringLiteral("dialog_find_note"));
    saveEditingWindows(showAndSave);
    // Each helper gets its own save variant: printing grabs without waiting, exchange waits the
    // default 300 ms first and series waits 150 ms.
    SavePrintingScreenshots(m_form, m_folder, [this](QWidget *w, const QString &name) { Save(w, name); }, showAndSave);
    SaveExchangeScreenshots(m_form, [this](QWidget *w, const QString &name) { settle(); Save(w, name); }, showAndSave);
    SaveSeriesScreenshots(m_form, [this](QWidget *w, const QString &name) { settle(150); Save(w, name); },
                          showAndSave);
    // Opens the Notes menu again after SaveSeriesScreenshots has deleted an occurrence, so this
    // picture shows the menu in that later state.
    popupAndSave(menuTitled(m_form, QStringLiteral("Notes")), QStringLiteral("menu_notes_undo"));

    // The next sign, to see a page turn.
    m_form.calendar().days().NextSign();
    settle();
    Save(&m_form, QStringLiteral("main_next_sign"));
    m_form.calendar().days().GoToToday();

    // Runs the form's own exit command, and then quit ends the application's event loop.
    m_form.ExitCommand();
    QApplication::quit();
}

// The Planets and Moon tabs on a full moon with a total lunar eclipse, on a
// waxing crescent and on a day the ephemeris does not cover; and the Planets
// tab with the mouse over the Sun.
void TScreenshotter::saveSkyDays()
{
    TSkyViews *sky = m_form.skyViews();
    // Without sky views the whole sky step is skipped.
    if (!sky)
        return;
    QTabWidget *pages = m_form.view().pages();
    const struct
    {
        TDateTime date;
        const char *name;
    } days[] = {
        {EncodeDate(2008, 2, 21), "eclipse"},
        {EncodeDate(2008, 3, 10), "crescent"},
        {EncodeDate(2250, 6, 1), "out_of_range"},
    };
    // Each of the three dates gives two pictures, such as main_planets_eclipse and
    // main_moon_eclipse, six in all.
    for (const auto &day : days) {
        m_form.calendar().days().ShowSignOfDate(day.date);
        for (QWidget *page : {m_form.view().planetsPage(), m_form.view().moonPage()}) {
            pages->setCurrentWidget(page);
            settle(150);
            Save(&m_form, QStringLiteral("main_%1_%2")
                              .arg(page == m_form.view().planetsPage() ? QStringLiteral("planets")
                                                                       : QStringLiteral("moon"),
                                   QString::fromLatin1(day.name)));
        }
    }
    // Goes back to the eclipse date so the Sun position read below belongs to the drawing that is
    // shown.
    m_form.calendar().days().ShowSignOfDate(EncodeDate(2008, 2, 21));
    pages->setCurrentWidget(m_form.view().planetsPage());
    TPlanetsView *view = sky->planetsView();
    const TSign &sun = *m_form.calendar().signs()->body(TSignList::Sun);
    // Calls the view's mouse-move handler directly with the Sun's stored x and y, in widget and
    // global coordinates, to draw the hover state without moving the real cursor.
    view->imgPlanetsMouseMove(QPoint(sun.x, sun.y), view->mapToGlobal(QPoint(sun.x, sun.y)));
    settle(150);
    Save(&m_form, QStringLiteral("main_planets_hover"));
    // Clears the hover before the date returns to today.
    view->imgPlanetsMouseLeave();
    m_form.calendar().days().GoToToday();
    pages->setCurrentIndex(0);
}

// The layers dialog with a linked layer selected, and the link dialog as
// it opens and once a non-empty collection asks for the choice (a dialog of
// its own: the walk sends nothing to a server).
void TScreenshotter::saveSyncWindows(TLayersForm *layers,
                                     const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    // A link as a first sync leaves it; the walk talks to no server.
    const int linked = m_form.calendar().layers()->LayerIdByName(QStringLiteral("Work"));
    SqliteDatabase &db = m_form.calendar().database().connection();
    // Adds a link only when a layer named Work exists (id not 0) and has none yet, so a second run
    // on the same database adds no second link.
    if (linked != 0 && !SyncLinks::FindLink(db, linked)) {
        SyncLinks::Link link;
        link.layerId = linked;
        link.url = QStringLiteral("https://cal.example.org/dav/ann/work/");
        link.user = QStringLiteral("ann");
        link.state = SyncLinks::LinkState::Linked;
        link.lastRun = m_form.calendar().clock().now();
        link.lastResult = QStringLiteral("Synced 1 layer: 4 up, 2 down.");
        // The link state is stored only if adding the link succeeded.
        if (SyncLinks::AddLink(db, link))
            (void)SyncLinks::UpdateLinkState(db, link);
    }
    layers->show();
    settle();
    // indexOfId gives the layer's row in the list, or a negative value when it is missing; only a
    // found row is selected and its sync state refreshed.
    const int index = m_form.calendar().layers()->indexOfId(linked);
    if (index >= 0) {
        layers->list()->setCurrentRow(index);
        layers->UpdateSyncStates();
        settle();
    }
    Save(layers, QStringLiteral("dialog_layers_linked"));
    layers->reject();
    settle(100);

    // The link form is a local object with the layers dialog as parent, and it is destroyed when
    // this function returns.
    TSyncLinkForm link(layers);
    link.Prepare(QStringLiteral("Work"));
    showAndSave(&link, QStringLiteral("dialog_sync_link"));
    // Prepares the form again, this time with a server address and user filled in, before the link
    // button is pressed.
    link.Prepare(QStringLiteral("Work"), QStringLiteral("https://cal.example.org/dav/ann/work/"),
                 QStringLiteral("ann"));
    link.show();
    link.btnLinkClick();
    TSyncLinkForm::Probe probe;
    probe.ok = true;
    probe.layerNotes = 12;
    probe.layerTasks = 3;
    probe.collectionItems = 41;
    probe.newLayerName = QStringLiteral("Work (server)");
    // Feeds a fixed probe result of 12 notes, 3 tasks and 41 server items so the choice view
    // appears without any real probe.
    link.ShowProbe(probe);
    settle();
    Save(&link, QStringLiteral("dialog_sync_link_choice"));
    link.reject();
    settle(100);
}

// The note editor on each recurrence page, the tasks tab with a selection,
// the layers, layer-name, edit-task and settings dialogs.
void TScreenshotter::saveEditingWindows(const std::function<void(QWidget *, const QString &)> &showAndSave)
{
    TEditingWindows *editing = m_form.editing();
    if (!editing)
        return;
    QTabWidget *pages = m_form.view().pages();
    pages->setCurrentWidget(m_form.view().tasksPage());
    settle(150);
    if (TTasksTab *tab = editing->tasksTab()) {
        QAbstractItemModel *model = tab->list()->model();
        // Adds rows 0 and 2 to the selection, each only if it exists, so a list with one task
        // shows a single selected row.
        for (int row : {0, 2})
            if (row < model->rowCount())
                tab->list()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
        settle(150);
        Save(&m_form, QStringLiteral("main_tasks_selected"));
        TEditTaskForm &edit = tab->editForm();
        // The edit form takes the first task's layer, or 0 when there are no tasks.
        edit.setLayerId(m_form.calendar().tasks()->count() > 0 ? m_form.calendar().tasks()->items()[0].layerId : 0);
        edit.setTaskText(QStringLiteral("Renew the library card"));
        showAndSave(&edit, QStringLiteral("dialog_edit_task"));
    }
    pages->setCurrentIndex(0);

    // Puts the editor in new-note mode for the selected date, then fills it in and steps through
    // the recurrence kinds. The named children are used without checks, so each of these object
    // names must exist in the form.
    if (TNotesDetailsForm *editor = editing->notesForm()) {
        TNotesDetailsForm::Context context;
        context.selectedDate = m_form.calendar().days().SelectedDate();
        editor->SetEditorMode(TEditorMode::NewNote, context);
        showAndSave(editor, QStringLiteral("dialog_note_editor_new"));
        editor->findChild<QLineEdit *>(QStringLiteral("edSubject"))->setText(QStringLiteral("Team meeting"));
        editor->findChild<QPlainTextEdit *>(QStringLiteral("memoText"))
            ->setPlainText(QStringLiteral("Room 4, bring the quarterly figures."));
        editor->findChild<QCheckBox *>(QStringLiteral("ckboxAllDay"))->setChecked(false);
        editor->findChild<QCheckBox *>(QStringLiteral("ckboxAlarm"))->setChecked(true);
        editor->findChild<QCheckBox *>(QStringLiteral("ckboxRecurrence"))->setChecked(true);
        const char *kinds[] = {"rbDaily", "rbWeekly", "rbMonthly", "rbYearly"};
        const char *names[] = {"daily", "weekly", "monthly", "yearly"};
        // Clicking each radio button switches the recurrence page before its picture, giving
        // dialog_note_editor_daily through dialog_note_editor_yearly.
        for (int i = 0; i < 4; ++i) {
            editor->findChild<QRadioButton *>(QLatin1String(kinds[i]))->click();
            showAndSave(editor, QStringLiteral("dialog_note_editor_") + QLatin1String(names[i]));
        }
    }

    if (TLayersForm *layers = editing->layersForm()) {
        showAndSave(layers, QStringLiteral("dialog_layers"));
        // Puts the layer-name dialog in add mode before its picture.
        layers->nameForm().SetAddMode();
        showAndSave(&layers->nameForm(), QStringLiteral("dialog_layer_name"));
        saveSyncWindows(layers, showAndSave);
    }

    if (TSettingsForm *settings = editing->settingsForm()) {
        // The first picture shows whichever settings tab is current. The dialog is then shown
        // again on its second tab, index 1, and closed with reject.
        showAndSave(settings, QStringLiteral("dialog_settings_general"));
        settings->show();
        settings->findChild<QTabWidget *>()->setCurrentIndex(1);
        settle();
        Save(settings, QStringLiteral("dialog_settings_colors"));
        settings->reject();
        settle(100);
    }
}
