/*
 * Connects the alarm scheduler to the desktop. CreateAlarmView builds a View for each alarm, which
 * wraps a TAlarmsForm and, when a notifier exists, a desktop notification. The window's buttons
 * and the notification's actions both go through the same post callback. Each View lists its form
 * in m_forms for as long as it lives. The other methods forward to callables in the environment
 * and do nothing, or return an empty value, when the callable is unset.
 */
#include "ui/alarms/alarmcontroller.h"

#include "core/app/openalarmcalendar.h"
#include "core/app/opencalendar.h"
#include "ui/alarms/alarmnotifier.h"
#include "ui/alarms/alarmsform.h"
#include "ui/dialogs/notesdetailsform.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>

// One alarm window, and its desktop notification while it is on screen.
class TAlarmController::View : public TAlarmView
{
public:
    View(TAlarmController &owner, const TAlarmContent &c, std::function<void(TAlarmAction)> post)
        : m_owner(owner), m_post(std::move(post))
    {
        // The notification's title: the subject, else the text's first line.
        m_summary = !c.subject.trimmed().isEmpty() ? c.subject : c.text.section(u'\n', 0, 0).trimmed();
        // Example: a blank subject and the text "Dentist\nRoom 4" give "Dentist". The fixed title
        // is used only when both are blank.
        if (m_summary.isEmpty())
            m_summary = QStringLiteral("Selvane - Alarm");
        // Created without a parent and owned by this View, which deletes it in the destructor.
        m_form = new TAlarmsForm(*owner.m_env.formats);
        m_form->SetAlarmId(c.alarmId);
        m_form->SetSubject(c.subject);
        m_form->SetText(c.text);
        m_form->SetAlarmTime(c.alarmTime);
        m_form->SetOriginalTime(c.originalTime);
        m_form->SetRings(c.rings);
        // Kept for the notification's body, where an empty text means no second line.
        m_missed = MissedRingsLine(c.rings);
        m_form->SetSnooze(c.snoozeValue, c.snoozeType);
        m_form->SetSoundFile(c.soundFile);
        m_form->SetPlaySound(c.playSound);
        // The notification is withdrawn first so it does not linger after a choice in the window.
        // The form is the connection's context, so the connection ends with it.
        QObject::connect(m_form, &TAlarmsForm::actionChosen, m_form, [this](TAlarmAction action) {
            withdraw();
            m_post(action);
        });
        owner.m_forms.append(m_form);
    }
    // Withdraws, unlists and then deletes the form, so forms() never returns a deleted form.
    ~View() override
    {
        withdraw();
        m_owner.m_forms.removeOne(m_form);
        delete m_form;
    }

    void SetAlarmTime(TDateTime time) override { m_form->SetAlarmTime(time); }
    void SetOriginalTime(TDateTime time) override { m_form->SetOriginalTime(time); }
    int SnoozeAmount() const override { return m_form->SnoozeAmount(); }
    int SnoozeUnit() const override { return m_form->SnoozeUnit(); }

    void ShowAt(int cascadeOffset) override
    {
        m_form->ShowAt(cascadeOffset, m_owner.m_env.screenSize);
        if (TAlarmNotifier *notifier = m_owner.m_notifier.get()) {
            // A new ShowAt replaces the earlier notification instead of adding a second one.
            withdraw();
            // The notification's action may come after this View and its form are gone, hence the
            // guarded pointer and the copied post.
            QPointer<TAlarmsForm> form = m_form;
            auto post = m_post;
            const QString body = m_missed.isEmpty() ? m_form->timeLine() : m_form->timeLine() + u'\n' + m_missed;
            m_notification = notifier->Notify(m_summary, body, [form, post](TAlarmAction action) {
                // Chosen in the notification: the window goes as if its
                // button had been pressed.
                if (form)
                    form->hide();
                post(action);
            });
        }
    }

private:
    void withdraw()
    {
        // An id of 0 means nothing is showing. Resetting it makes a second withdraw do nothing.
        if (m_notification && m_owner.m_notifier)
            m_owner.m_notifier->Withdraw(m_notification);
        m_notification = 0;
    }

    TAlarmController &m_owner;
    std::function<void(TAlarmAction)> m_post;
    QString m_summary;
    QString m_missed; // "missed N times", or empty
    TAlarmsForm *m_form = nullptr;
    int m_notification = 0;
};

TAlarmController::TAlarmController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    // An empty size means unset. With no screen at all, 1024x768 is assumed.
    if (m_env.screenSize.isEmpty()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        m_env.screenSize = screen ? screen->size() : QSize(1024, 768);
    }
    // Without a display there is nobody to notify.
    const bool notify = m_env.notifications < 0 ? QGuiApplication::platformName() != QLatin1String("offscreen")
                                                 : m_env.notifications > 0;
    // A negative setting decides by platform, a positive one forces notifications on and zero
    // turns them off. An unavailable notifier is dropped, so m_notifier is null whenever nothing
    // can be notified.
    if (notify) {
        m_notifier = std::make_unique<TAlarmNotifier>();
        if (!m_notifier->available())
            m_notifier.reset();
    }
    // The scheduler takes references to the source, the clock and this controller, so it is built
    // last.
    m_source = std::make_unique<TOpenAlarmCalendar>(*m_env.calendar);
    m_scheduler = std::make_unique<TAlarmScheduler>(*m_source, *m_env.clock, *this);
}

void TAlarmController::EditorSuspended()
{
    m_scheduler->PostAlarmAction(0, TAlarmAction::Reopen);
}

TAlarmController::~TAlarmController()
{
    // The windows go before the notifier and the player.
    m_scheduler.reset();
}

QList<TAlarmsForm *> TAlarmController::forms() const
{
    return m_forms;
}

std::unique_ptr<TAlarmView> TAlarmController::CreateAlarmView(const TAlarmContent &content,
                                                              std::function<void(TAlarmAction)> post)
{
    return std::make_unique<View>(*this, content, std::move(post));
}

void TAlarmController::PlaySound(const QString &file)
{
    if (m_env.playSound) {
        m_env.playSound(file);
        return;
    }
    // Without an audio device the effect stays silent; nothing is shown.
    auto *effect = qobject_cast<QSoundEffect *>(m_player);
    // One effect is made on first use and then reused. Stopping it first lets a new sound replace
    // one that is still playing.
    if (!effect) {
        effect = new QSoundEffect(this);
        m_player = effect;
    }
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
}

TCurrentEntry TAlarmController::CurrentEntry() const
{
    return m_env.currentEntry ? m_env.currentEntry() : TCurrentEntry{};
}

void TAlarmController::SetCurrentEntry(int noteId, int alarmId, int layerId)
{
    if (m_env.setCurrentEntry)
        m_env.setCurrentEntry(noteId, alarmId, layerId);
}

bool TAlarmController::EditorOpen() const
{
    // An editor that exists but is hidden counts as closed.
    const TNotesDetailsForm *form = m_env.noteEditor ? m_env.noteEditor() : nullptr;
    return form && form->isVisible();
}

bool TAlarmController::EditorEdits(TEntryRef entry) const
{
    if (!EditorOpen())
        return false;
    const TNotesDetailsForm &form = *m_env.noteEditor();
    // Both the mode and the id must match. Example: note 7 while the editor edits alarm 7 gives
    // false.
    const TEditorMode wanted = entry.isNote() ? TEditorMode::EditNote : TEditorMode::EditAlarm;
    return form.mode() == wanted && form.editedId() == entry.id;
}

void TAlarmController::SuspendEditor(int layerId)
{
    if (EditorOpen())
        m_env.noteEditor()->SuspendEditor(layerId);
}

void TAlarmController::OpenEditor()
{
    if (m_env.editCurrentEntry)
        m_env.editCurrentEntry();
}
