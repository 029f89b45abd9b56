// Keyboard use of the dialogs: every captioned control is reached with
// Alt+letter, no letter twice at one time, and Enter and Esc finish.
#include "ui/app/fixture.h"

#include "core/recurrence/calendardataitem.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"
#include "ui/external/outlookcontroller.h"
#include "ui/external/outlooksourcesedit.h"

#include "ui/controls/mnemonics.h"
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
#include "ui/printing/printcontroller.h"
#include "ui/printing/printdlgform.h"
#include "ui/store/taskstab.h"
#include "support/pdftext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStatusBar>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using KeyboardTest = MainFormTest;

bool hasLetter(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// The note editor has more captions than letters: the details of the
// chosen recurrence (Every, The, the day names) are reached with Tab and the
// arrow keys from the recurrence kind, which has its letter.
bool inRecurrenceDetails(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == QLatin1String("pagesRecurrence"))
            return true;
    return false;
}

// The captions Alt reaches in what `window` shows now, and what is wrong
// with them: a captioned control without a letter, a letter used twice.
QStringList mnemonicFaults(QWidget *window)
{
    QStringList faults;
    QHash<QChar, QString> used;
    auto take = [&](const QString &caption, const QString &what, bool required) {
        const QChar m = Mnemonics::Of(caption);
        if (m.isNull()) {
            if (required)
                faults << what + QStringLiteral(" \"") + caption + QStringLiteral("\" has no mnemonic");
            return;
        }
        if (used.contains(m))
            faults << what + QStringLiteral(" \"") + caption + QStringLiteral("\" shares its mnemonic with \"")
                          + used.value(m) + QStringLiteral("\"");
        used.insert(m, caption);
    };
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window))
            continue;
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Tool buttons are icons with tool tips; the tab bar's scroll
            // arrows have no caption.
            if (qobject_cast<QToolButton *>(b))
                continue;
            take(b->text(), name, hasLetter(b->text()) && !inRecurrenceDetails(b));
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->buddy())
                take(l->text(), name, true);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (g->isCheckable())
                take(g->title(), name, true);
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                take(t->tabText(i), name, true);
        }
    }
    return faults;
}

// Every page of the window's tab widgets and stacks in turn, each checked.
QStringList allPagesFaults(QWidget *window)
{
    QStringList faults = mnemonicFaults(window);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            faults += mnemonicFaults(window);
        }
        tabs->setCurrentIndex(was);
    }
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        if (qobject_cast<QTabWidget *>(stack->parentWidget()))
            continue;
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            faults += mnemonicFaults(window);
        }
        stack->setCurrentIndex(was);
    }
    faults.removeDuplicates();
    return faults;
}

// Closes every modal dialog as Cancel, innermost first, so the loops of the
// commands that opened them return.
void cancelModalDialogs()
{
    for (int i = 0; i < 10; ++i) {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        modal->reject();
    }
}

// Runs `act` on the modal dialog of type T once it is up (the command that
// opens it waits in the dialog's own loop meanwhile). When none comes up in
// a few seconds the test fails and whatever is up instead goes, so the
// command returns.
template <class T> void onModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    auto seen = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries, seen] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        // Up for a few turns of the loop: a dialog that is up again after
        // one inside it closed acts once that one's loop has returned.
        *seen = d ? *seen + 1 : 0;
        if (d && *seen >= 3) {
            timer->stop();
            timer->deleteLater();
            // As the window manager does: the new dialog takes the keys.
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d))
                ADD_FAILURE() << T::staticMetaObject.className() << " did not become active";
            act(d);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            cancelModalDialogs();
        }
    });
    timer->start(10);
}

// The walk must end whatever happens: after `seconds` the test fails and
// every dialog is cancelled (the loop of a modal dialog still turns); if the
// event loop itself is stuck, a thread ends the program with the failure.
class Watchdog
{
public:
    explicit Watchdog(int seconds)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_fired = true;
            QWidget *modal = QApplication::activeModalWidget();
            QWidget *focus = QApplication::focusWidget();
            ADD_FAILURE() << "the keyboard walk did not finish in time; open dialogs were cancelled (open: "
                          << (modal ? modal->metaObject()->className() : "none") << ", focus: "
                          << (focus ? qPrintable(focus->objectName() + QLatin1Char(' ')
                                                 + QString::fromLatin1(focus->metaObject()->className()))
                                    : "none")
                          << ")";
            m_cancel.start(10);
        });
        QObject::connect(&m_cancel, &QTimer::timeout, &cancelModalDialogs);
        m_timer.start(seconds * 1000);
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(2 * seconds), [this] { return m_finished; })) {
                std::fprintf(stderr, "FAILED: the keyboard walk hangs outside any event loop\n");
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    QTimer m_cancel;
    bool m_fired = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A key as the user presses it: to the widget with the focus.
// When a dialog has closed, the window manager gives the keys back to the
// main window; the offscreen platform leaves no window active, or the
// closed dialog.
void backToMainWindow()
{
    // A dialog that closed can stay the active window here: it is hidden.
    const QWidget *active = QApplication::activeWindow();
    if ((active && active->isVisible()) || QApplication::activeModalWidget())
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TMainForm *>(w) && w->isVisible()) {
            w->activateWindow();
            // The platform may still hold the closed dialog as active.
            if (QApplication::activeWindow() != w)
                QApplication::setActiveWindow(w);
            if (!QTest::qWaitForWindowActive(w))
                ADD_FAILURE() << "the main window did not become active again";
            return;
        }
    }
}

// The widget the keys go to. The offscreen platform does not move the focus
// when a dialog closes: a widget of the closed dialog can keep it while the
// dialog below is the modal one again; the keys go to that dialog's own
// focus widget, as they would on a desktop.
QWidget *keyTarget()
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (window && (!focus || !focus->isVisible() || focus->window() != window))
        return window->focusWidget() ? window->focusWidget() : window;
    return focus;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    backToMainWindow();
    QWidget *target = keyTarget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window takes the key " << QKeySequence(key | modifiers).toString().toStdString();
    QTest::keyClick(target, key, modifiers);
}

void type(const QString &text)
{
    backToMainWindow();
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

QPushButton *defaultButton(QWidget *window)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisibleTo(window))
            return b;
    return nullptr;
}

} // namespace

TEST_F(KeyboardTest, EveryDialogControlHasItsOwnMnemonicAndEnterAndEscFinish)
{
    TMainForm &f = makeForm();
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
    };
    for (QDialog *d : dialogs) {
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QStringList faults = allPagesFaults(d);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // Enter presses the default button; Esc closes the dialog unchanged.
        EXPECT_NE(defaultButton(d), nullptr);
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        d->hide();
    }
}

// A new user with no mouse: a layer, a task, and on the next day a note with
// an alarm in that layer, all by keys, then both lists printed into a PDF.
// The watchdog ends the walk whatever happens, so it cannot hang.
TEST_F(KeyboardTest, LayerTaskAndNoteWithAlarmByKeysAlone)
{
    Watchdog watchdog(60);
    TMainForm &f = makeForm();
    f.editing()->noteEditing()->setRunner([](TNotesDetailsForm &editor) { return editor.exec(); });
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    // Layers: Add New Layer (Alt+A), the name, Enter; Enter takes the dialog's OK.
    onModal<TLayersForm>([](TLayersForm *) {
        onModal<TLayerNameForm>([](TLayerNameForm *) {
            press(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("Work"));
            onModal<TLayersForm>([](TLayersForm *) { press(Qt::Key_Return); });
            press(Qt::Key_Return);
        });
        press(Qt::Key_A, Qt::AltModifier);
    });
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(watchdog.fired()) << prompt.messages.join(QLatin1Char('\n')).toStdString();
    TLayerList &layers = *f.calendar().layers();
    const int work = layers.LayerIdByName(QStringLiteral("Work"));
    ASSERT_NE(work, 0) << "the layer was not added";
    EXPECT_FALSE(f.editing()->layersForm()->isVisible());

    // A task: Ctrl+T puts the focus on the entry line, Enter adds.
    press(Qt::Key_T, Qt::ControlModifier);
    type(QStringLiteral("Buy stamps"));
    press(Qt::Key_Return);
    const auto &tasks = f.calendar().tasks()->items();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].subject, QStringLiteral("Buy stamps"));

    // The day before (today is the last of February, where Up on the day
    // stays): Ctrl+G, Down on the day, Enter.
    onModal<TGoToDateForm>([](TGoToDateForm *) {
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    });
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_FALSE(watchdog.fired());
    const TDateTime day = EncodeDate(2008, 2, 28);
    ASSERT_EQ(f.calendar().days().SelectedDate(), day);

    // The note: Ctrl+N, the subject (Alt+J), the layer (Alt+L, then its
    // first letter), the alarm (Alt+A), Enter saves.
    onModal<TNotesDetailsForm>([](TNotesDetailsForm *editor) {
        press(Qt::Key_J, Qt::AltModifier);
        type(QStringLiteral("Dentist"));
        press(Qt::Key_L, Qt::AltModifier);
        press(Qt::Key_W);
        press(Qt::Key_A, Qt::AltModifier);
        // A mnemonic clicks as a mouse would, a moment later.
        EXPECT_TRUE(
            QTest::qWaitFor([editor] { return editor->findChild<QCheckBox *>("ckboxAlarm")->isChecked(); }, 2000));
        press(Qt::Key_Return);
    });
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_FALSE(watchdog.fired());

    const TCalendarDataItem *bucket = f.calendar().calendarData()->DayBucket(day);
    ASSERT_NE(bucket, nullptr) << "no note was saved";
    ASSERT_EQ(bucket->count(), 1);
    const TLBoxNoteData *note = bucket->entry(0);
    EXPECT_EQ(note->subject, QStringLiteral("Dentist"));
    EXPECT_TRUE(note->hasAlarm());
    EXPECT_EQ(note->layerId, work);

    // Print both lists into a PDF: Ctrl+P, the printer list (Alt+N) to its
    // last entry, "Print to PDF", Enter; the save dialog takes the name.
    const QString pdf = env.filePath(QStringLiteral("Lists.pdf"));
    onModal<TPrintDlgForm>([pdf](TPrintDlgForm *dialog) {
        press(Qt::Key_N, Qt::AltModifier);
        press(Qt::Key_End);
        EXPECT_EQ(dialog->printersCombo()->currentText(), PrintToPdfName());
        onModal<QFileDialog>([pdf](QFileDialog *) {
            press(Qt::Key_A, Qt::ControlModifier);
            type(pdf);
            press(Qt::Key_Return);
        });
        press(Qt::Key_Return);
    });
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_FALSE(watchdog.fired());
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "no PDF was written";
    EXPECT_EQ(f.statusBar()->currentMessage(), QStringLiteral("Printed to \"%1\"").arg(pdf));
    if (HavePdfToText()) {
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Buy stamps"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Dentist"))) << text.toStdString();
    }
}
