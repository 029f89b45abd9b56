#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"
#include "core/store/recurrencecontrols.h"
#include "core/store/noteeditorcontent.h"

#include "ui/dialogs/dialogopening.h"

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSoundEffect;
class QSpinBox;
class QStackedWidget;
class NoteStore;
class TLayerList;
class TQmTimeComboBox;
class UserPrompt;

// "Editing Note": the modal editor of notes and standalone alarms. The main
// window chooses the mode with SetEditorMode, loads a row for the edit
// modes, runs the dialog and acts on its result.
class TNotesDetailsForm : public QDialog
{
    Q_OBJECT
public:
    // Modal results.
    enum Result {
        ResultCancel = QDialog::Rejected,
        ResultSave = QDialog::Accepted,
        ResultDelete = 3,
        ResultSaveAndNew = 4,
        ResultSuspend = 5,
    };

    // What the main window knows when it opens the editor.
    struct Context
    {
        TDateTime selectedDate = 0;
        int editedId = 0;        // note id (EditNote) or alarm id (EditAlarm)
        int currentLayerId = 0;  // layer of the selected entry
    };

    TNotesDetailsForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent = nullptr);
    ~TNotesDetailsForm() override;

    // Regional settings (day and month names, first day of the week, time
    // formats) and the clock; the defaults follow the application's locale
    // and the system clock.
    void setSettingsProvider(std::function<TFormatSettings()> provider);
    void setClock(const Clock *clock);
    // Picks a sound file; by default a file dialog.
    void setSoundFileChooser(std::function<QString(const QString &current)> chooser);
    // The program's own sound, preset for new entries.
    void setDefaultSoundFile(const QString &path) { m_defaultSound = path; }

    void SetEditorMode(TEditorMode mode, const Context &context);
    TEditorMode mode() const { return m_mode; }
    int editedId() const { return m_editedId; }
    // A day as the editor's date boxes show it (the user's short format).
    QString ShortDateText(TDateTime day) const;
    bool isOutlookNote() const { return m_outlook; }
    bool changed() const { return m_changed; }

    // The edit modes: reads the note or alarm being edited from the store
    // over the defaults and shows it. False when its row is missing.
    bool LoadFromStore(const NoteStore &store);

    // The editor's content; start and end are the date pickers plus the
    // time boxes.
    TNoteEditorContent Content();
    // Shows a content: every control but the mode's fixed ones. A note with
    // recurrence in the edit-note mode warns at the first change of an
    // opening that the whole series changes.
    void SetContent(const TNoteEditorContent &content);
    // A suspended editor coming back: its content, changed flag and id.
    void RestoreState(const TNoteEditorContent &state);

    // Closes with the suspend result after pushing the content on the
    // stack; ResumeEditor takes the last one back.
    void SuspendEditor(int layerId);
    bool HasSuspended() const { return !m_suspended.empty(); }
    TNoteEditorContent PopSuspended();

    // Recurrence controls as the rule mapping sees them.
    TRecurrenceControls recurrenceControls() const;
    void setRecurrenceControls(const TRecurrenceControls &controls);

    // Handlers.
    void FormShow();
    void btnSaveClick();
    void btnSaveNewClick();
    void btnPlayClick();
    void btnBrowseClick();
    void StartMovedPastEnd();
    void UpdateEnabling();

    // Weekday boxes in screen order and the bit each carries.
    QCheckBox *dayBox(int position) const { return m_dayBoxes[size_t(position)]; }
    int dayBit(int position) const { return m_dayBits[size_t(position)]; }

    static const QStringList &SnoozeUnits();
    static const QStringList &Ordinals();

signals:
    void helpRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDialogOpening m_opening;
    void build();
    QWidget *buildNoteGroup();
    QWidget *buildAlarmGroup();
    QWidget *buildRecurrenceGroup();
    QWidget *buildRangeGroup();
    void connectChanges();
    void LayoutWeekdays();
    void FillLayerCombo();
    void ApplyNoteDefaults();
    void ApplyAlarmModeDefaults();
    void ApplyOutlookView();
    void setStart(TDateTime value);
    void setEnd(TDateTime value);
    TDateTime startValue();
    TDateTime endValue();
    bool trySave();
    void controlChanged();
    void updateSaveButtons();
    // The room the subject and the text take, in the store's measure.
    void updateRoom();
    void updateAlarmControls();
    void updateRecurrenceControls();
    void endModeClicked();
    void soundFinished();
    void stopSound();
    TFormatSettings settings() const;

    TLayerList &m_layers;
    UserPrompt &m_prompt;
    std::function<TFormatSettings()> m_settings;
    const Clock *m_clock;
    std::function<QString(const QString &)> m_chooseSound;
    QString m_defaultSound;

    TEditorMode m_mode = TEditorMode::NewNote;
    int m_editedId = 0;
    std::optional<TNoteEditorContent::Occurrence> m_occurrence;
    bool m_outlook = false;
    bool m_changed = false;
    bool m_loading = false;
    bool m_warned = false;
    int m_seriesRepeatId = 0;
    TDateTime m_seriesStart = 0;
    std::optional<TNoteEditorContent::KeptAlarm> m_keptAlarm; // handed back unchanged
    QString m_soundFile;
    std::vector<TNoteEditorContent> m_suspended;

    // Note properties.
    // The series warning: shown in the editor, not in a modal box, so the
    // keys typed after the first change still reach the field.
    QLabel *m_labSeriesWarning;
    QLabel *m_labStartDate;
    QDateEdit *m_pickStartDate;
    TQmTimeComboBox *m_tcmbStartTime;
    QLabel *m_labEndDate;
    QDateEdit *m_pickEndDate;
    TQmTimeComboBox *m_tcmbEndTime;
    QLabel *m_labLayer;
    QComboBox *m_cmbLayer;
    QCheckBox *m_ckboxAllDay;
    QLineEdit *m_edSubject;
    QPlainTextEdit *m_memoText;
    QLabel *m_labRoom;
    // Alarm properties.
    QCheckBox *m_ckboxAlarm;
    QComboBox *m_cmbAlarmTime;
    QCheckBox *m_ckboxPlaySound;
    QPushButton *m_btnPlay;
    QPushButton *m_btnBrowse;
    QLabel *m_labSnooze;
    QSpinBox *m_spinSnooze;
    QComboBox *m_cmbSnoozeUnit;
    // Recurrence pattern.
    QCheckBox *m_ckboxRecurrence;
    QRadioButton *m_rbDaily;
    QRadioButton *m_rbWeekly;
    QRadioButton *m_rbMonthly;
    QRadioButton *m_rbYearly;
    QStackedWidget *m_pages;
    QRadioButton *m_rbDailyEvery;
    QSpinBox *m_spinDailyEvery;
    QLabel *m_labDailyDays;
    QRadioButton *m_rbDailyWeekday;
    QRadioButton *m_rbDailyWeekend;
    QLabel *m_labWeeklyEvery;
    QSpinBox *m_spinWeeklyEvery;
    QLabel *m_labWeeklyOn;
    std::array<QCheckBox *, 7> m_dayBoxes{};
    std::array<int, 7> m_dayBits{};
    QRadioButton *m_rbMonthlyDay;
    QSpinBox *m_spinMonthlyDay;
    QLabel *m_labMonthlyOfEvery;
    QSpinBox *m_spinMonthlyEvery;
    QLabel *m_labMonthlyMonths;
    QRadioButton *m_rbMonthlyThe;
    QComboBox *m_cmbMonthlyOrdinal;
    QComboBox *m_cmbMonthlyDayKind;
    QLabel *m_labMonthlyTheOfEvery;
    QSpinBox *m_spinMonthlyTheEvery;
    QLabel *m_labMonthlyTheMonths;
    QRadioButton *m_rbYearlyEvery;
    QComboBox *m_cmbYearlyMonth;
    QSpinBox *m_spinYearlyDay;
    QRadioButton *m_rbYearlyThe;
    QComboBox *m_cmbYearlyOrdinal;
    QComboBox *m_cmbYearlyDayKind;
    QLabel *m_labYearlyOf;
    QComboBox *m_cmbYearlyTheMonth;
    // Range of recurrence.
    QRadioButton *m_rbNoEnd;
    QRadioButton *m_rbEndAfter;
    QLineEdit *m_edEndAfter;
    QLabel *m_labOccurrences;
    QRadioButton *m_rbEndBy;
    QDateEdit *m_pickEndBy;
    // Buttons.
    QPushButton *m_btnHelp;
    QPushButton *m_btnDelete;
    QPushButton *m_btnSaveNew;
    QPushButton *m_btnSave;
    QPushButton *m_btnCancel;

    QSoundEffect *m_sound = nullptr;
};
