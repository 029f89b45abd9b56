/*
 * Shows a dialog that edits one note or alarm. build lays out the widgets and connectChanges
 * routes every edit to controlChanged, which marks the content changed unless m_loading is set.
 * SetEditorMode resets the form for a mode: defaults, a read-only mirror view, or the alarm-mode
 * restrictions. SetContent and Content convert between the widgets and TNoteEditorContent, and
 * UpdateEnabling then brings enabled and visible states in line. Save buttons close the dialog
 * with a result code only after trySave passes. SuspendEditor pushes the current content onto a
 * stack that PopSuspended returns in reverse order.
 */
#include "ui/dialogs/notesdetailsform.h"

#include "core/calendar/visibledays.h"
#include "core/datetime/alarmchoice.h"
#include "core/store/repeatrule.h"
#include "core/db/zodiacschema.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
#include "core/store/userprompt.h"
#include "ui/controls/qmtimecombobox.h"
#include "ui/controls/textlimit.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSoundEffect>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// These byte limits appear as the totals in the room label.
constexpr int SubjectMaxLength = ZodiacColumn::SubjectLength;
constexpr int TextMaxLength = ZodiacColumn::TextLength;
// This is the gap plusHalfHour puts between a start and the end it proposes.
constexpr int HalfHourMinutes = 30;

// ApplyNoteDefaults and ApplyOutlookView switch the window title between these two captions.
const QString EditingNoteCaption = QStringLiteral("Editing Note");
const QString OutlookNoteCaption = QStringLiteral("Outlook Note (Read Only)");

// Gives a widget its object name and returns the same pointer, so creating and naming take one
// expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSpinBox *spin(QWidget *parent, const char *name, int low, int high)
{
    auto *box = named(new QSpinBox(parent), name);
    box->setRange(low, high);
    return box;
}

// The picker allows every date from year 1 to year 9999 and opens a calendar popup.
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *picker = named(new QDateEdit(parent), name);
    picker->setCalendarPopup(true);
    picker->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    return picker;
}

// Adds 30 minutes to the minute field and leaves the overflow to NormalizeDateTime. For example,
// 10:15 becomes 10:45, and 23:50 passes minute 80, which moves to the next day.
TDateTime plusHalfHour(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    return NormalizeDateTime(p.year, p.month, p.day, p.hour, p.minute + HalfHourMinutes, p.second, 0);
}

// Day-kind box: "Day", "Weekday", "Weekend day", then Sunday ... Saturday.
QStringList dayKindItems(const TFormatSettings &fs)
{
    QStringList items{QStringLiteral("Day"), QStringLiteral("Weekday"), QStringLiteral("Weekend day")};
    // Index 3 holds day 7, and indexes 4 to 9 hold days 1 to 6. The stored day-kind value is this
    // combo index.
    items << fs.longDayName(7);
    for (int d = 1; d <= 6; ++d)
        items << fs.longDayName(d);
    return items;
}

QStringList monthItems(const TFormatSettings &fs)
{
    QStringList items;
    // Index 0 is month 1; the yearly month fields store the combo index.
    for (int m = 1; m <= 12; ++m)
        items << fs.longMonthName(m);
    return items;
}

// Replaces a box's items, keeping the chosen position.
void refill(QComboBox *box, const QStringList &items)
{
    // The index is read before the items are cleared, because clearing resets it.
    const int index = box->currentIndex();
    // The signals are blocked so that refilling does not emit currentIndexChanged and mark the
    // content changed.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(index);
}

} // namespace

const QStringList &TNotesDetailsForm::SnoozeUnits()
{
    // The order matches snoozeType: the unit combo's index is what Content stores and SetContent
    // restores.
    static const QStringList units{QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days"),
                                   QStringLiteral("weeks"),   QStringLiteral("months"), QStringLiteral("years")};
    return units;
}

const QStringList &TNotesDetailsForm::Ordinals()
{
    // Index 4 is "Last"; the ordinal fields store the combo index.
    static const QStringList ordinals{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                                      QStringLiteral("Fourth"), QStringLiteral("Last")};
    return ordinals;
}

TNotesDetailsForm::TNotesDetailsForm(TLayerList &layers, UserPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_layers(layers), m_prompt(prompt), m_clock(&SystemClock::instance())
{
    setObjectName(QStringLiteral("NotesDetailsForm"));
    setWindowTitle(EditingNoteCaption);
    // Modal to the main window only: alarm windows, which have no parent,
    // stay usable beside the editor whether they came before or after it.
    setWindowModality(Qt::WindowModal);
    // Day and month names and the first day of the week come from the current locale until
    // setSettingsProvider replaces this provider.
    m_settings = [] { return TFormatSettings::fromLocale(QLocale()); };
    m_chooseSound = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), current, QStringLiteral("WAV Files (*.wav)"));
    };
    // The order matters. The widgets must exist before connectChanges wires them, and
    // LayoutWeekdays needs both the widgets and m_settings.
    build();
    connectChanges();
    LayoutWeekdays();
}

TNotesDetailsForm::~TNotesDetailsForm()
{
    // The player reports its end while it is destroyed; the buttons are gone
    // by the time the children are deleted.
    if (m_sound) {
        // m_sound is a child of this form, so deleting it here first also takes it out of the
        // children list.
        m_sound->disconnect(this);
        delete m_sound;
    }
}

TFormatSettings TNotesDetailsForm::settings() const
{
    return m_settings();
}

// The time boxes get the same provider, and the weekday labels and name lists are laid out again
// in the new settings.
void TNotesDetailsForm::setSettingsProvider(std::function<TFormatSettings()> provider)
{
    m_settings = std::move(provider);
    m_tcmbStartTime->setSettingsProvider(m_settings);
    m_tcmbEndTime->setSettingsProvider(m_settings);
    LayoutWeekdays();
}

void TNotesDetailsForm::setClock(const Clock *clock)
{
    // A null clock restores the system clock, so m_clock is never null.
    m_clock = clock ? clock : &SystemClock::instance();
}

void TNotesDetailsForm::setSoundFileChooser(std::function<QString(const QString &)> chooser)
{
    m_chooseSound = std::move(chooser);
}

// ---------------------------------------------------------------- building

void TNotesDetailsForm::build()
{
    auto *layout = new QVBoxLayout(this);
    // The warning label stays hidden until controlChanged shows it for an edited series.
    m_labSeriesWarning = named(new QLabel(this), "labSeriesWarning");
    m_labSeriesWarning->setWordWrap(true);
    m_labSeriesWarning->setFrameStyle(QFrame::StyledPanel);
    m_labSeriesWarning->setMargin(4);
    m_labSeriesWarning->setFocusPolicy(Qt::NoFocus);
    m_labSeriesWarning->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; color: black; }"));
    m_labSeriesWarning->hide();
    layout->addWidget(m_labSeriesWarning);
    layout->addWidget(buildNoteGroup());
    layout->addWidget(buildAlarmGroup());
    layout->addWidget(buildRecurrenceGroup());
    layout->addWidget(buildRangeGroup());

    m_btnHelp = named(new QPushButton(QStringLiteral("&Help"), this), "btnHelp");
    m_btnDelete = named(new QPushButton(QStringLiteral("&Delete"), this), "btnDelete");
    m_btnSaveNew = named(new QPushButton(QStringLiteral("Save && &New"), this), "btnSaveNew");
    m_btnSave = named(new QPushButton(QStringLiteral("&Save"), this), "btnSave");
    m_btnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    // Auto-default is turned off on every button so that only Save reacts to Enter.
    for (QPushButton *b : {m_btnHelp, m_btnDelete, m_btnSaveNew, m_btnSave, m_btnCancel})
        b->setAutoDefault(false);
    // Enter on a line saves (the text box keeps Enter for new lines).
    m_btnSave->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnHelp);
    buttons->addStretch();
    buttons->addWidget(m_btnDelete);
    buttons->addWidget(m_btnSaveNew);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    resize(537, 585);

    connect(m_btnHelp, &QPushButton::clicked, this, &TNotesDetailsForm::helpRequested);
    // Delete closes the dialog at once with ResultDelete; TNoteEditing::afterClose performs the
    // deletion.
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { done(ResultDelete); });
    // Both save buttons run trySave and close the dialog only when it passes.
    connect(m_btnSaveNew, &QPushButton::clicked, this, &TNotesDetailsForm::btnSaveNewClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TNotesDetailsForm::btnSaveClick);
    // Cancel returns QDialog::Rejected, which afterClose treats as neither a save nor a delete.
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TNotesDetailsForm::buildNoteGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("Note properties"), this), "gbNote");
    m_labStartDate = named(new QLabel(QStringLiteral("S&tart date:"), group), "labStartDate");
    m_pickStartDate = datePicker(group, "pickStartDate");
    // The accessible name is set on both the editable combo and its line edit, so either one
    // announces itself.
    m_tcmbStartTime = named(new TQmTimeComboBox(group), "tcmbStartTime");
    m_tcmbStartTime->setAccessibleName(QStringLiteral("Start time"));
    m_tcmbStartTime->lineEdit()->setAccessibleName(QStringLiteral("Start time"));
    m_labEndDate = named(new QLabel(QStringLiteral("&End date:"), group), "labEndDate");
    m_pickEndDate = datePicker(group, "pickEndDate");
    m_tcmbEndTime = named(new TQmTimeComboBox(group), "tcmbEndTime");
    m_tcmbEndTime->setAccessibleName(QStringLiteral("End time"));
    m_tcmbEndTime->lineEdit()->setAccessibleName(QStringLiteral("End time"));
    m_labLayer = named(new QLabel(QStringLiteral("&Layer:"), group), "labLayer");
    m_cmbLayer = named(new QComboBox(group), "cmbLayer");
    m_cmbLayer->setMinimumWidth(140);
    m_ckboxAllDay = named(new QCheckBox(QStringLiteral("All-day e&vent"), group), "ckboxAllDay");
    auto *labSubject = named(new QLabel(QStringLiteral("Sub&ject:"), group), "labSubject");
    m_edSubject = named(new QLineEdit(group), "edSubject");
    m_memoText = named(new QPlainTextEdit(group), "memoText");
    m_memoText->setTabChangesFocus(true);
    // Input stops where the store would cut: a save keeps all that was typed.
    LimitToStoredLength(m_edSubject, TextRoom::SubjectFits);
    LimitToStoredLength(m_memoText, TextRoom::NoteTextFits);
    // updateRoom refills this label whenever the subject or the text changes.
    m_labRoom = named(new QLabel(group), "labRoom");
    m_labRoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labRoom->setToolTip(QStringLiteral("Room is counted in bytes: a letter outside the basic Latin "
                                         "alphabet takes 2 to 4."));
    m_labStartDate->setBuddy(m_pickStartDate);
    m_labEndDate->setBuddy(m_pickEndDate);
    m_labLayer->setBuddy(m_cmbLayer);
    labSubject->setBuddy(m_edSubject);

    // Both time boxes send their messages through the same information prompt.
    const auto message = [this](const QString &text) {
        m_prompt.ShowMessage(UserPrompt::Icon::Information, UserPrompt::ApplicationTitle(), text);
    };
    m_tcmbStartTime->setMessageHandler(message);
    m_tcmbEndTime->setMessageHandler(message);

    auto *grid = new QGridLayout(group);
    grid->addWidget(m_labStartDate, 0, 0);
    grid->addWidget(m_pickStartDate, 0, 1);
    grid->addWidget(m_tcmbStartTime, 0, 2);
    grid->addWidget(m_labLayer, 0, 4, Qt::AlignRight);
    grid->addWidget(m_cmbLayer, 0, 5);
    grid->addWidget(m_labEndDate, 1, 0);
    grid->addWidget(m_pickEndDate, 1, 1);
    grid->addWidget(m_tcmbEndTime, 1, 2);
    grid->addWidget(m_ckboxAllDay, 1, 5);
    grid->addWidget(labSubject, 2, 0);
    grid->addWidget(m_edSubject, 2, 1, 1, 5);
    grid->addWidget(m_memoText, 3, 0, 1, 6);
    grid->addWidget(m_labRoom, 4, 0, 1, 6);
    // Column 3 stretches, so the layer controls stay at the right edge.
    grid->setColumnStretch(3, 1);
    // The hidden time boxes keep their room, so the layout does not jump.
    for (QWidget *w : {static_cast<QWidget *>(m_tcmbStartTime), static_cast<QWidget *>(m_tcmbEndTime)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    return group;
}

QWidget *TNotesDetailsForm::buildAlarmGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("Alarm properties"), this), "gbAlarm");
    m_ckboxAlarm = named(new QCheckBox(QStringLiteral("Enable &Alarm"), group), "ckboxAlarm");
    m_cmbAlarmTime = named(new QComboBox(group), "cmbAlarmTime");
    // The item index is the alarm choice; SetContent accepts only indexes below AlarmChoiceCount.
    m_cmbAlarmTime->addItems(AlarmChoiceTexts());
    m_cmbAlarmTime->setMaxVisibleItems(12);
    m_ckboxPlaySound = named(new QCheckBox(QStringLiteral("Play sound &file:"), group), "ckboxPlaySound");
    m_btnPlay = named(new QPushButton(QStringLiteral("&Play"), group), "btnPlay");
    m_btnBrowse = named(new QPushButton(QStringLiteral("..."), group), "btnBrowse");
    m_btnBrowse->setMaximumWidth(32);
    m_labSnooze = named(new QLabel(QStringLiteral("Snoo&ze Time:"), group), "labSnooze");
    // Snooze values range from 1 to 99, in the unit chosen next to them.
    m_spinSnooze = spin(group, "spinSnooze", 1, 99);
    m_cmbSnoozeUnit = named(new QComboBox(group), "cmbSnoozeUnit");
    m_cmbSnoozeUnit->addItems(SnoozeUnits());
    m_labSnooze->setBuddy(m_spinSnooze);
    for (QPushButton *b : {m_btnPlay, m_btnBrowse})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout(group);
    grid->addWidget(m_ckboxAlarm, 0, 0);
    grid->addWidget(m_cmbAlarmTime, 0, 1);
    grid->addWidget(m_labSnooze, 0, 3, Qt::AlignRight);
    grid->addWidget(m_spinSnooze, 0, 4);
    grid->addWidget(m_cmbSnoozeUnit, 0, 5);
    grid->addWidget(m_ckboxPlaySound, 1, 0);
    auto *sound = new QHBoxLayout;
    sound->addWidget(m_btnPlay);
    sound->addWidget(m_btnBrowse);
    sound->addStretch();
    grid->addLayout(sound, 1, 1);
    grid->setColumnStretch(2, 1);

    connect(m_btnPlay, &QPushButton::clicked, this, &TNotesDetailsForm::btnPlayClick);
    connect(m_btnBrowse, &QPushButton::clicked, this, &TNotesDetailsForm::btnBrowseClick);
    return group;
}

QWidget *TNotesDetailsForm::buildRecurrenceGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("Recurrence pattern"), this), "gbRecurrence");
    m_ckboxRecurrence = named(new QCheckBox(QStringLiteral("Enable rec&urrence"), group), "ckboxRecurrence");
    m_rbDaily = named(new QRadioButton(QStringLiteral("Da&ily"), group), "rbDaily");
    m_rbWeekly = named(new QRadioButton(QStringLiteral("&Weekly"), group), "rbWeekly");
    m_rbMonthly = named(new QRadioButton(QStringLiteral("&Monthly"), group), "rbMonthly");
    m_rbYearly = named(new QRadioButton(QStringLiteral("&Yearly"), group), "rbYearly");
    auto *kinds = new QButtonGroup(group);
    // The button ids are the Recurrence kinds.
    kinds->addButton(m_rbDaily, Recurrence::Daily);
    kinds->addButton(m_rbWeekly, Recurrence::Weekly);
    kinds->addButton(m_rbMonthly, Recurrence::Monthly);
    kinds->addButton(m_rbYearly, Recurrence::Yearly);

    // The pages are added as daily, weekly, monthly and yearly, and updateRecurrenceControls
    // relies on indexes 0 to 3 in that order.
    m_pages = named(new QStackedWidget(group), "pagesRecurrence");

    // Daily.
    auto *daily = named(new QWidget(m_pages), "pageDaily");
    m_rbDailyEvery = named(new QRadioButton(QStringLiteral("Every"), daily), "rbDailyEvery");
    m_spinDailyEvery = spin(daily, "spinDailyEvery", 1, 99);
    m_spinDailyEvery->setAccessibleName(QStringLiteral("Every how many days"));
    m_labDailyDays = named(new QLabel(QStringLiteral("day(s)"), daily), "labDailyDays");
    m_rbDailyWeekday = named(new QRadioButton(QStringLiteral("Every weekday (Mon-Fri)"), daily), "rbDailyWeekday");
    m_rbDailyWeekend = named(new QRadioButton(QStringLiteral("Every weekend day (Sat-Sun)"), daily),
                             "rbDailyWeekend");
    auto *dailyGroup = new QButtonGroup(daily);
    dailyGroup->addButton(m_rbDailyEvery);
    dailyGroup->addButton(m_rbDailyWeekday);
    dailyGroup->addButton(m_rbDailyWeekend);
    auto *dailyGrid = new QGridLayout(daily);
    dailyGrid->addWidget(m_rbDailyEvery, 0, 0);
    dailyGrid->addWidget(m_spinDailyEvery, 0, 1);
    dailyGrid->addWidget(m_labDailyDays, 0, 2);
    dailyGrid->addWidget(m_rbDailyWeekday, 1, 0, 1, 4);
    dailyGrid->addWidget(m_rbDailyWeekend, 2, 0, 1, 4);
    dailyGrid->setColumnStretch(3, 1);
    dailyGrid->setRowStretch(3, 1);
    m_pages->addWidget(daily);

    // Weekly.
    auto *weekly = named(new QWidget(m_pages), "pageWeekly");
    m_labWeeklyEvery = named(new QLabel(QStringLiteral("Recur every"), weekly), "labWeeklyEvery");
    m_spinWeeklyEvery = spin(weekly, "spinWeeklyEvery", 1, 99);
    m_spinWeeklyEvery->setAccessibleName(QStringLiteral("Every how many weeks"));
    m_labWeeklyOn = named(new QLabel(QStringLiteral("week(s) on:"), weekly), "labWeeklyOn");
    auto *weeklyGrid = new QGridLayout(weekly);
    auto *every = new QHBoxLayout;
    every->addWidget(m_labWeeklyEvery);
    every->addWidget(m_spinWeeklyEvery);
    every->addWidget(m_labWeeklyOn);
    every->addStretch();
    weeklyGrid->addLayout(every, 0, 0, 1, 4);
    // Seven boxes in two rows: positions 0 to 3 in grid row 1 and positions 4 to 6 in grid row 2.
    // LayoutWeekdays gives each position its day name and bit.
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(weekly);
        box->setObjectName(QStringLiteral("ckboxDay%1").arg(i + 1));
        m_dayBoxes[size_t(i)] = box;
        weeklyGrid->addWidget(box, 1 + i / 4, i % 4);
    }
    weeklyGrid->setRowStretch(3, 1);
    m_pages->addWidget(weekly);

    // Monthly.
    auto *monthly = named(new QWidget(m_pages), "pageMonthly");
    m_rbMonthlyDay = named(new QRadioButton(QStringLiteral("Day"), monthly), "rbMonthlyDay");
    m_spinMonthlyDay = spin(monthly, "spinMonthlyDay", 1, 31);
    m_spinMonthlyDay->setAccessibleName(QStringLiteral("Day of the month"));
    m_labMonthlyOfEvery = named(new QLabel(QStringLiteral("of every"), monthly), "labMonthlyOfEvery");
    m_spinMonthlyEvery = spin(monthly, "spinMonthlyEvery", 1, 99);
    m_spinMonthlyEvery->setAccessibleName(QStringLiteral("Every how many months"));
    m_labMonthlyMonths = named(new QLabel(QStringLiteral("month(s)"), monthly), "labMonthlyMonths");
    m_rbMonthlyThe = named(new QRadioButton(QStringLiteral("The"), monthly), "rbMonthlyThe");
    m_cmbMonthlyOrdinal = named(new QComboBox(monthly), "cmbMonthlyOrdinal");
    m_cmbMonthlyOrdinal->addItems(Ordinals());
    m_cmbMonthlyDayKind = named(new QComboBox(monthly), "cmbMonthlyDayKind");
    m_cmbMonthlyDayKind->setAccessibleName(QStringLiteral("Which day of the month"));
    m_labMonthlyTheOfEvery = named(new QLabel(QStringLiteral("of every"), monthly), "labMonthlyTheOfEvery");
    m_spinMonthlyTheEvery = spin(monthly, "spinMonthlyTheEvery", 1, 99);
    m_spinMonthlyTheEvery->setAccessibleName(QStringLiteral("Every how many months"));
    m_labMonthlyTheMonths = named(new QLabel(QStringLiteral("month(s)"), monthly), "labMonthlyTheMonths");
    auto *monthlyGroup = new QButtonGroup(monthly);
    monthlyGroup->addButton(m_rbMonthlyDay);
    monthlyGroup->addButton(m_rbMonthlyThe);
    auto *monthlyGrid = new QGridLayout(monthly);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(m_rbMonthlyDay);
    dayRow->addWidget(m_spinMonthlyDay);
    dayRow->addWidget(m_labMonthlyOfEvery);
    dayRow->addWidget(m_spinMonthlyEvery);
    dayRow->addWidget(m_labMonthlyMonths);
    dayRow->addStretch();
    auto *theRow = new QHBoxLayout;
    theRow->addWidget(m_rbMonthlyThe);
    theRow->addWidget(m_cmbMonthlyOrdinal);
    theRow->addWidget(m_cmbMonthlyDayKind);
    theRow->addWidget(m_labMonthlyTheOfEvery);
    theRow->addWidget(m_spinMonthlyTheEvery);
    theRow->addWidget(m_labMonthlyTheMonths);
    theRow->addStretch();
    monthlyGrid->addLayout(dayRow, 0, 0);
    monthlyGrid->addLayout(theRow, 1, 0);
    monthlyGrid->setRowStretch(2, 1);
    m_pages->addWidget(monthly);

    // Yearly.
    auto *yearly = named(new QWidget(m_pages), "pageYearly");
    m_rbYearlyEvery = named(new QRadioButton(QStringLiteral("Every"), yearly), "rbYearlyEvery");
    m_cmbYearlyMonth = named(new QComboBox(yearly), "cmbYearlyMonth");
    m_cmbYearlyMonth->setAccessibleName(QStringLiteral("Month"));
    m_spinYearlyDay = spin(yearly, "spinYearlyDay", 1, 31);
    m_spinYearlyDay->setAccessibleName(QStringLiteral("Day of the month"));
    m_rbYearlyThe = named(new QRadioButton(QStringLiteral("The"), yearly), "rbYearlyThe");
    m_cmbYearlyOrdinal = named(new QComboBox(yearly), "cmbYearlyOrdinal");
    m_cmbYearlyOrdinal->addItems(Ordinals());
    m_cmbYearlyDayKind = named(new QComboBox(yearly), "cmbYearlyDayKind");
    m_cmbYearlyDayKind->setAccessibleName(QStringLiteral("Which day"));
    m_labYearlyOf = named(new QLabel(QStringLiteral("of"), yearly), "labYearlyOf");
    m_cmbYearlyTheMonth = named(new QComboBox(yearly), "cmbYearlyTheMonth");
    m_cmbYearlyTheMonth->setAccessibleName(QStringLiteral("Of which month"));
    auto *yearlyGroup = new QButtonGroup(yearly);
    yearlyGroup->addButton(m_rbYearlyEvery);
    yearlyGroup->addButton(m_rbYearlyThe);
    auto *yearlyGrid = new QGridLayout(yearly);
    auto *everyRow = new QHBoxLayout;
    everyRow->addWidget(m_rbYearlyEvery);
    everyRow->addWidget(m_cmbYearlyMonth);
    everyRow->addWidget(m_spinYearlyDay);
    everyRow->addStretch();
    auto *theYearRow = new QHBoxLayout;
    theYearRow->addWidget(m_rbYearlyThe);
    theYearRow->addWidget(m_cmbYearlyOrdinal);
    theYearRow->addWidget(m_cmbYearlyDayKind);
    theYearRow->addWidget(m_labYearlyOf);
    theYearRow->addWidget(m_cmbYearlyTheMonth);
    theYearRow->addStretch();
    yearlyGrid->addLayout(everyRow, 0, 0);
    yearlyGrid->addLayout(theYearRow, 1, 0);
    yearlyGrid->setRowStretch(2, 1);
    m_pages->addWidget(yearly);

    auto *kindColumn = new QVBoxLayout;
    kindColumn->addWidget(m_rbDaily);
    kindColumn->addWidget(m_rbWeekly);
    kindColumn->addWidget(m_rbMonthly);
    kindColumn->addWidget(m_rbYearly);
    kindColumn->addStretch();
    auto *line = new QFrame(group);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *body = new QHBoxLayout;
    body->addLayout(kindColumn);
    body->addWidget(line);
    body->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(m_ckboxRecurrence);
    layout->addLayout(body);

    // A click on a kind switches the page; toggling any variant button changes which of its
    // controls are enabled.
    connect(kinds, &QButtonGroup::idClicked, this, [this] { updateRecurrenceControls(); });
    for (QRadioButton *variant : {m_rbDailyEvery, m_rbDailyWeekday, m_rbDailyWeekend, m_rbMonthlyDay,
                                  m_rbMonthlyThe, m_rbYearlyEvery, m_rbYearlyThe})
        connect(variant, &QRadioButton::toggled, this, [this] { updateRecurrenceControls(); });
    return group;
}

QWidget *TNotesDetailsForm::buildRangeGroup()
{
    auto *group = named(new QGroupBox(QStringLiteral("Range of recurrence"), this), "gbRange");
    m_rbNoEnd = named(new QRadioButton(QStringLiteral("N&o end date"), group), "rbNoEnd");
    m_rbEndAfter = named(new QRadioButton(QStringLiteral("End afte&r"), group), "rbEndAfter");
    m_edEndAfter = named(new QLineEdit(group), "edEndAfter");
    m_edEndAfter->setMaxLength(4);
    // The field accepts up to four digits, from 0 to 9999. It is kept as text, so an empty field
    // passes through as endAfterText.
    m_edEndAfter->setValidator(new QIntValidator(0, 9999, m_edEndAfter));
    m_edEndAfter->setMaximumWidth(60);
    m_labOccurrences = named(new QLabel(QStringLiteral("occurrences"), group), "labOccurrences");
    m_rbEndBy = named(new QRadioButton(QStringLiteral("End &by"), group), "rbEndBy");
    m_pickEndBy = datePicker(group, "pickEndBy");
    auto *ends = new QButtonGroup(group);
    // The button ids are the end modes of TRecurrenceControls, and endModeClicked runs on every
    // click.
    ends->addButton(m_rbNoEnd, TRecurrenceControls::NoEndDate);
    ends->addButton(m_rbEndAfter, TRecurrenceControls::EndAfter);
    ends->addButton(m_rbEndBy, TRecurrenceControls::EndBy);

    auto *grid = new QGridLayout(group);
    grid->addWidget(m_rbNoEnd, 0, 0);
    grid->addWidget(m_rbEndAfter, 0, 1);
    grid->addWidget(m_edEndAfter, 0, 2);
    grid->addWidget(m_labOccurrences, 0, 3);
    grid->addWidget(m_rbEndBy, 0, 4);
    grid->addWidget(m_pickEndBy, 0, 5);
    grid->setColumnStretch(6, 1);

    connect(ends, &QButtonGroup::idClicked, this, &TNotesDetailsForm::endModeClicked);
    return group;
}

void TNotesDetailsForm::connectChanges()
{
    // Every editable control below reaches controlChanged; the subject and text also update the
    // save buttons and the room label.
    auto changed = [this] { controlChanged(); };
    connect(m_edSubject, &QLineEdit::textChanged, this, [this] {
        updateSaveButtons();
        updateRoom();
        controlChanged();
    });
    connect(m_memoText, &QPlainTextEdit::textChanged, this, [this] {
        updateSaveButtons();
        updateRoom();
        controlChanged();
    });
    // Fills the room label once at construction, before any text has changed.
    updateRoom();
    // Hiding the time boxes keeps their room, because buildNoteGroup sets them to retain their
    // size when hidden.
    connect(m_ckboxAllDay, &QCheckBox::toggled, this, [this](bool on) {
        m_tcmbStartTime->setVisible(!on);
        m_tcmbEndTime->setVisible(!on);
        controlChanged();
    });
    connect(m_ckboxAlarm, &QCheckBox::toggled, this, [this] {
        updateAlarmControls();
        controlChanged();
    });
    connect(m_ckboxPlaySound, &QCheckBox::toggled, this, [this] {
        updateAlarmControls();
        controlChanged();
    });
    connect(m_ckboxRecurrence, &QCheckBox::toggled, this, [this] {
        updateRecurrenceControls();
        controlChanged();
    });
    for (QDateEdit *picker : {m_pickStartDate, m_pickEndDate, m_pickEndBy})
        connect(picker, &QDateEdit::dateChanged, this, changed);
    for (QComboBox *box : {m_cmbLayer, m_cmbAlarmTime, m_cmbSnoozeUnit, m_cmbMonthlyOrdinal, m_cmbMonthlyDayKind,
                           m_cmbYearlyMonth, m_cmbYearlyOrdinal, m_cmbYearlyDayKind, m_cmbYearlyTheMonth})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    for (TQmTimeComboBox *box : {m_tcmbStartTime, m_tcmbEndTime})
        connect(box, &QComboBox::editTextChanged, this, changed);
    for (QSpinBox *box : {m_spinSnooze, m_spinDailyEvery, m_spinWeeklyEvery, m_spinMonthlyDay, m_spinMonthlyEvery,
                          m_spinMonthlyTheEvery, m_spinYearlyDay})
        connect(box, &QSpinBox::valueChanged, this, changed);
    // toggled fires for the button losing its check as well as the one gaining it. controlChanged
    // then runs twice, and the warning still shows only once because of m_warned.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             m_rbDaily, m_rbWeekly, m_rbMonthly, m_rbYearly, m_rbDailyEvery, m_rbDailyWeekday, m_rbDailyWeekend,
             m_rbMonthlyDay, m_rbMonthlyThe, m_rbYearlyEvery, m_rbYearlyThe, m_rbNoEnd, m_rbEndAfter, m_rbEndBy})
        connect(b, &QAbstractButton::toggled, this, changed);
    for (QCheckBox *box : m_dayBoxes)
        connect(box, &QCheckBox::toggled, this, changed);
    connect(m_edEndAfter, &QLineEdit::textChanged, this, changed);

    // The start moved past the end: when a start picker closes up or is left.
    connect(m_pickStartDate, &QDateEdit::editingFinished, this, &TNotesDetailsForm::StartMovedPastEnd);
    // The call is queued, so it runs once the current click has been handled and the picker holds
    // the clicked date.
    connect(m_pickStartDate->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &TNotesDetailsForm::StartMovedPastEnd, Qt::QueuedConnection); });
    // The start time is checked when its list closes, when the box is left, and when Enter is
    // pressed.
    connect(m_tcmbStartTime, &TQmTimeComboBox::closedUp, this, &TNotesDetailsForm::StartMovedPastEnd);
    connect(m_tcmbStartTime, &TQmTimeComboBox::exited, this, &TNotesDetailsForm::StartMovedPastEnd);
    connect(m_tcmbStartTime, &TQmTimeComboBox::enterPressed, this, &TNotesDetailsForm::StartMovedPastEnd);
}

// ---------------------------------------------------------------- modes

void TNotesDetailsForm::LayoutWeekdays()
{
    const TFormatSettings fs = settings();
    // The old bits collect the checked days before they are reassigned, so a day stays checked
    // when the order changes.
    int mask = 0;
    for (size_t i = 0; i < 7; ++i) {
        if (m_dayBoxes[i]->isChecked())
            mask |= m_dayBits[i];
    }
    // The days in the grid's order: Sunday first where the week starts on
    // Sunday, otherwise Monday first.
    const bool sundayFirst = !WeekStartsOnMonday(fs.firstDayOfWeek);
    for (int position = 0; position < 7; ++position) {
        // With Sunday first, position 0 is day 7 with bit 1 << 0 = 1, and position 1 is day 1 with
        // bit 2. With Monday first, position 0 is day 1 with bit 2, and position 6 is day 7 with
        // bit 1. Each day keeps bit 1 << (day % 7) whatever its position.
        const int qtDay = sundayFirst ? (position == 0 ? 7 : position) : position + 1;
        const int bit = 1 << (qtDay % 7);
        QCheckBox *box = m_dayBoxes[size_t(position)];
        // The signals are blocked, so relabelling and rechecking do not count as an edit.
        const QSignalBlocker block(box);
        box->setText(fs.longDayName(qtDay));
        box->setChecked(mask & bit);
        m_dayBits[size_t(position)] = bit;
    }
    // refill keeps each combo's index, so a chosen day kind or month survives new names in the new
    // settings.
    refill(m_cmbMonthlyDayKind, dayKindItems(fs));
    refill(m_cmbYearlyDayKind, dayKindItems(fs));
    refill(m_cmbYearlyMonth, monthItems(fs));
    refill(m_cmbYearlyTheMonth, monthItems(fs));
    // Days 1 to 5 label the weekday range and days 6 to 7 the weekend range, using the short names
    // from the settings.
    m_rbDailyWeekday->setText(QStringLiteral("Every weekday (") + fs.shortDayName(1) + QStringLiteral("-") +
                              fs.shortDayName(5) + QStringLiteral(")"));
    m_rbDailyWeekend->setText(QStringLiteral("Every weekend day (") + fs.shortDayName(6) + QStringLiteral("-") +
                              fs.shortDayName(7) + QStringLiteral(")"));
}

void TNotesDetailsForm::FillLayerCombo()
{
    // Items are appended, so SetEditorMode clears the combo first. Each item's data is the layer
    // id that Content reads back.
    for (const TLayerItem &item : m_layers.LayerComboItems())
        m_cmbLayer->addItem(item.name, item.id);
}

void TNotesDetailsForm::SetEditorMode(TEditorMode mode, const Context &context)
{
    // With m_loading set, filling the defaults is not counted as a change; UpdateEnabling runs
    // only after it is cleared.
    m_loading = true;
    stopSound();
    m_mode = mode;
    m_cmbLayer->clear();
    FillLayerCombo();
    const int primary = m_cmbLayer->findText(TLayerList::PrimaryName(), Qt::MatchExactly);
    // The primary layer is chosen when it is listed. Otherwise the first item is chosen, and with
    // an empty list nothing is selected.
    m_cmbLayer->setCurrentIndex(primary >= 0 ? primary : (m_cmbLayer->count() > 0 ? 0 : -1));
    LayoutWeekdays();
    // New modes carry id 0; only the edit modes take the id from the context.
    m_editedId = IsEditMode(mode) ? context.editedId : 0;
    // The series fields are reset, so a previous opening's warning data and occurrence do not
    // carry over.
    m_seriesRepeatId = 0;
    m_seriesStart = 0;
    m_occurrence.reset();
    // A new note never belongs to a read-only layer: the main window sets
    // that layer aside while creating one.
    m_outlook = mode == TEditorMode::EditNote && m_layers.Capabilities(context.currentLayerId).readOnlyMirror;

    if (m_outlook) {
        // The read-only view gets no defaults here; it takes its data from the content loaded
        // afterwards.
        ApplyOutlookView();
    } else {
        ApplyNoteDefaults();
        // The defaults depend on the mode, the selected date, today's date from m_clock, and the
        // default sound.
        SetContent(TNoteEditorContent::DefaultsFor(mode, context.selectedDate, m_clock->today(),
                                                   m_defaultSound));
        // The alarm restrictions come after the defaults, so the alarm check set by the defaults
        // stays, but it is locked.
        if (IsAlarmMode(mode))
            ApplyAlarmModeDefaults();
    }
    m_loading = false;
    UpdateEnabling();
}

void TNotesDetailsForm::ApplyOutlookView()
{
    setWindowTitle(OutlookNoteCaption);
    // The layer list shrinks to a single mirror entry holding the layer id from m_layers. The
    // subject and text stay editable, but updateSaveButtons keeps both save buttons disabled.
    m_cmbLayer->clear();
    m_cmbLayer->addItem(TLayerList::OutlookName(), m_layers.outlookLayerId());
    m_cmbLayer->setCurrentIndex(0);
    m_cmbLayer->setEnabled(false);
    m_labLayer->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{m_pickStartDate, m_pickEndDate, m_tcmbStartTime,
                                                       m_tcmbEndTime, m_ckboxAllDay, m_ckboxRecurrence})
        w->setEnabled(false);
    m_ckboxAlarm->setChecked(false);
    m_ckboxAlarm->setEnabled(false);
}

void TNotesDetailsForm::ApplyNoteDefaults()
{
    setWindowTitle(EditingNoteCaption);
    // The same form serves every mode, so each control that the read-only view or alarm mode
    // disables is enabled again here.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmbLayer, m_labLayer, m_labStartDate, m_labEndDate,
                                                       m_pickStartDate, m_pickEndDate, m_tcmbStartTime,
                                                       m_tcmbEndTime, m_ckboxAllDay, m_ckboxRecurrence,
                                                       m_ckboxAlarm})
        w->setEnabled(true);
}

void TNotesDetailsForm::ApplyAlarmModeDefaults()
{
    // In alarm mode the dates, times, all-day box and alarm box are locked; recurrence and the
    // alarm settings stay available.
    for (QWidget *w : std::initializer_list<QWidget *>{m_labStartDate, m_labEndDate, m_pickStartDate, m_pickEndDate,
                                                       m_tcmbStartTime, m_tcmbEndTime, m_ckboxAllDay})
        w->setEnabled(false);
    m_ckboxAlarm->setEnabled(false);
}

// ---------------------------------------------------------------- values

void TNotesDetailsForm::setStart(TDateTime value)
{
    // The value is split into the date picker's date and the time box's time; startValue adds them
    // back together.
    m_pickStartDate->setDate(ToQDate(DateOf(value)));
    m_tcmbStartTime->SetTime(TimeOf(value));
}

void TNotesDetailsForm::setEnd(TDateTime value)
{
    m_pickEndDate->setDate(ToQDate(DateOf(value)));
    m_tcmbEndTime->SetTime(TimeOf(value));
}

TDateTime TNotesDetailsForm::startValue()
{
    return FromQDate(m_pickStartDate->date()) + m_tcmbStartTime->GetTime();
}

TDateTime TNotesDetailsForm::endValue()
{
    return FromQDate(m_pickEndDate->date()) + m_tcmbEndTime->GetTime();
}

TRecurrenceControls TNotesDetailsForm::recurrenceControls() const
{
    TRecurrenceControls c;
    // With no kind checked the value is Weekly, matching the page that updateRecurrenceControls
    // shows by default.
    c.kind = m_rbDaily->isChecked()     ? Recurrence::Daily
             : m_rbMonthly->isChecked() ? Recurrence::Monthly
             : m_rbYearly->isChecked()  ? Recurrence::Yearly
                                        : Recurrence::Weekly;
    c.dailyVariant = m_rbDailyWeekday->isChecked()   ? Recurrence::EveryWeekday
                     : m_rbDailyWeekend->isChecked() ? Recurrence::EveryWeekendDay
                                                     : Recurrence::EveryNDays;
    c.dailyEvery = m_spinDailyEvery->value();
    c.weeklyEvery = m_spinWeeklyEvery->value();
    c.weekdayMask = 0;
    // Each checked box adds its own bit, so the mask does not depend on whether Sunday or Monday
    // comes first.
    for (size_t i = 0; i < 7; ++i) {
        if (m_dayBoxes[i]->isChecked())
            c.weekdayMask |= m_dayBits[i];
    }
    c.monthlyByOrdinal = m_rbMonthlyThe->isChecked();
    c.monthlyDay = m_spinMonthlyDay->value();
    c.monthlyEvery = m_spinMonthlyEvery->value();
    // The combo indexes are stored as they are, including -1 when nothing is chosen.
    c.monthlyOrdinal = m_cmbMonthlyOrdinal->currentIndex();
    c.monthlyDayKind = m_cmbMonthlyDayKind->currentIndex();
    c.monthlyOrdinalEvery = m_spinMonthlyTheEvery->value();
    c.yearlyByOrdinal = m_rbYearlyThe->isChecked();
    c.yearlyMonth = m_cmbYearlyMonth->currentIndex();
    c.yearlyDay = m_spinYearlyDay->value();
    c.yearlyOrdinal = m_cmbYearlyOrdinal->currentIndex();
    c.yearlyDayKind = m_cmbYearlyDayKind->currentIndex();
    c.yearlyOrdinalMonth = m_cmbYearlyTheMonth->currentIndex();
    c.endMode = m_rbEndBy->isChecked()      ? TRecurrenceControls::EndBy
                : m_rbEndAfter->isChecked() ? TRecurrenceControls::EndAfter
                                            : TRecurrenceControls::NoEndDate;
    c.endAfterText = m_edEndAfter->text();
    c.endByDate = FromQDate(m_pickEndBy->date());
    return c;
}

void TNotesDetailsForm::setRecurrenceControls(const TRecurrenceControls &c)
{
    QRadioButton *kinds[] = {m_rbDaily, m_rbWeekly, m_rbMonthly, m_rbYearly};
    // A kind outside 0 to 3 leaves the previous kind checked.
    if (c.kind >= 0 && c.kind < 4)
        kinds[c.kind]->setChecked(true);
    switch (c.dailyVariant) {
    case Recurrence::EveryNDays: m_rbDailyEvery->setChecked(true); break;
    case Recurrence::EveryWeekday: m_rbDailyWeekday->setChecked(true); break;
    case Recurrence::EveryWeekendDay: m_rbDailyWeekend->setChecked(true); break;
    default: break;
    }
    m_spinDailyEvery->setValue(c.dailyEvery);
    m_spinWeeklyEvery->setValue(c.weeklyEvery);
    for (size_t i = 0; i < 7; ++i)
        m_dayBoxes[i]->setChecked(c.weekdayMask & m_dayBits[i]);
    (c.monthlyByOrdinal ? m_rbMonthlyThe : m_rbMonthlyDay)->setChecked(true);
    m_spinMonthlyDay->setValue(c.monthlyDay);
    m_spinMonthlyEvery->setValue(c.monthlyEvery);
    m_cmbMonthlyOrdinal->setCurrentIndex(c.monthlyOrdinal);
    m_cmbMonthlyDayKind->setCurrentIndex(c.monthlyDayKind);
    m_spinMonthlyTheEvery->setValue(c.monthlyOrdinalEvery);
    (c.yearlyByOrdinal ? m_rbYearlyThe : m_rbYearlyEvery)->setChecked(true);
    m_cmbYearlyMonth->setCurrentIndex(c.yearlyMonth);
    m_spinYearlyDay->setValue(c.yearlyDay);
    m_cmbYearlyOrdinal->setCurrentIndex(c.yearlyOrdinal);
    m_cmbYearlyDayKind->setCurrentIndex(c.yearlyDayKind);
    m_cmbYearlyTheMonth->setCurrentIndex(c.yearlyOrdinalMonth);
    QRadioButton *ends[] = {m_rbNoEnd, m_rbEndAfter, m_rbEndBy};
    // An end mode outside 0 to 2 leaves the previous end button checked.
    if (c.endMode >= 0 && c.endMode < 3)
        ends[c.endMode]->setChecked(true);
    m_edEndAfter->setText(c.endAfterText);
    m_pickEndBy->setDate(ToQDate(DateOf(c.endByDate)));
    // setChecked does not emit idClicked, so the page and the enabling are brought up to date
    // here.
    updateRecurrenceControls();
}

bool TNotesDetailsForm::LoadFromStore(const NoteStore &store)
{
    // The current content is the starting point, so any field the store does not fill keeps its
    // value.
    TNoteEditorContent content = Content();
    // The EditAlarm mode reads an alarm, and every other mode reads a note. When nothing is found,
    // the form stays untouched and false is returned.
    const bool found = m_mode == TEditorMode::EditAlarm ? store.LoadAlarm(m_editedId, content)
                                           : store.LoadNote(m_editedId, content);
    if (found)
        SetContent(content);
    return found;
}

QString TNotesDetailsForm::ShortDateText(TDateTime day) const
{
    const TFormatSettings fs = settings();
    return FormatDateTime(fs.shortDateFormat, DateOf(day), fs);
}

void TNotesDetailsForm::SetContent(const TNoteEditorContent &c)
{
    m_loading = true;
    // The Outlook view keeps its one layer and has no alarm.
    if (!m_outlook) {
        // A non-empty layer name overrides the index. A name that is not listed, or an index past
        // the end, selects no layer: for example, "Work" found at index 2 selects 2, and index 5
        // with three items becomes -1.
        int layer = c.layerIndex;
        if (!c.layerName.isEmpty())
            layer = m_cmbLayer->findText(c.layerName, Qt::MatchExactly);
        if (layer >= m_cmbLayer->count())
            layer = -1;
        m_cmbLayer->setCurrentIndex(layer);
    }
    m_ckboxAllDay->setChecked(c.allDay);
    setStart(c.start);
    setEnd(c.end);
    m_edSubject->setText(c.subject);
    m_memoText->setPlainText(c.text);
    if (!m_outlook)
        m_ckboxAlarm->setChecked(c.alarmOn);
    // A choice outside 0 to AlarmChoiceCount - 1 shows no choice.
    m_cmbAlarmTime->setCurrentIndex(c.alarmChoice >= 0 && c.alarmChoice < AlarmChoiceCount ? c.alarmChoice : -1);
    // The kept alarm has no control; it is held here and handed back unchanged by Content.
    m_keptAlarm = c.keptAlarm;
    m_ckboxPlaySound->setChecked(c.playSound);
    m_soundFile = c.soundFile;
    m_spinSnooze->setValue(c.snoozeValue);
    m_cmbSnoozeUnit->setCurrentIndex(c.snoozeType);
    m_ckboxRecurrence->setChecked(c.recurrenceOn);
    setRecurrenceControls(c.recurrence);
    // Only a change of the whole series warns that it reaches every occurrence.
    m_occurrence = c.occurrence;
    // A nonzero value makes controlChanged warn. Only an edited recurring note that is not
    // narrowed to a single occurrence or a following part gets the warning, and m_seriesStart
    // supplies the date in its text.
    m_seriesRepeatId =
        m_mode == TEditorMode::EditNote && c.recurrenceOn && (!c.occurrence || c.occurrence->scope == TSeriesScope::All)
            ? 1
            : 0;
    m_seriesStart = c.start;
    m_loading = false;
    UpdateEnabling();
}

TNoteEditorContent TNotesDetailsForm::Content()
{
    TNoteEditorContent s;
    s.mode = m_mode;
    // The changed flag, id and occurrence come from fields rather than widgets, so a suspension or
    // a retry keeps them.
    s.changed = m_changed;
    s.editedId = m_editedId;
    s.occurrence = m_occurrence;
    s.layerIndex = m_cmbLayer->currentIndex();
    // With no layer selected, the name is empty and the id is 0.
    s.layerName = s.layerIndex >= 0 ? m_cmbLayer->itemText(s.layerIndex) : QString();
    s.layerId = s.layerIndex >= 0 ? m_cmbLayer->itemData(s.layerIndex).toInt() : 0;
    s.allDay = m_ckboxAllDay->isChecked();
    s.start = startValue();
    s.end = endValue();
    s.subject = m_edSubject->text();
    s.text = m_memoText->toPlainText();
    s.alarmOn = m_ckboxAlarm->isChecked();
    s.alarmChoice = m_cmbAlarmTime->currentIndex();
    s.keptAlarm = m_keptAlarm;
    s.playSound = m_ckboxPlaySound->isChecked();
    s.soundFile = m_soundFile;
    s.snoozeValue = m_spinSnooze->value();
    s.snoozeType = m_cmbSnoozeUnit->currentIndex();
    s.recurrenceOn = m_ckboxRecurrence->isChecked();
    s.recurrence = recurrenceControls();
    return s;
}

void TNotesDetailsForm::RestoreState(const TNoteEditorContent &s)
{
    // SetContent leaves the changed flag and the edited id alone, so both are restored from the
    // content afterwards.
    SetContent(s);
    m_changed = s.changed;
    m_editedId = s.editedId;
}

void TNotesDetailsForm::SuspendEditor(int layerId)
{
    TNoteEditorContent state = Content();
    // The caller's layer replaces the combo's layer id in the saved state; resume hands it to
    // setCurrentEntry.
    state.layerId = layerId;
    // This is a stack: nested suspensions come back last first through PopSuspended.
    m_suspended.push_back(state);
    stopSound();
    // Closing with ResultSuspend makes TNoteEditing::open call its editorSuspended hook.
    done(ResultSuspend);
}

TNoteEditorContent TNotesDetailsForm::PopSuspended()
{
    // An empty stack yields default content; callers check HasSuspended first.
    if (m_suspended.empty())
        return {};
    TNoteEditorContent state = m_suspended.back();
    m_suspended.pop_back();
    return state;
}

// ---------------------------------------------------------------- enabling

void TNotesDetailsForm::updateRoom()
{
    // Counts are in stored bytes, as the tooltip explains, against the column limits.
    m_labRoom->setText(QStringLiteral("Subject: %1 of %2 bytes, text: %3 of %4 bytes")
                           .arg(TextRoom::StoredBytes(m_edSubject->text()))
                           .arg(SubjectMaxLength)
                           .arg(TextRoom::StoredBytes(m_memoText->toPlainText()))
                           .arg(TextMaxLength));
}

void TNotesDetailsForm::UpdateEnabling()
{
    updateSaveButtons();
    updateAlarmControls();
    updateRecurrenceControls();
    // The time boxes are shown only when the note is not all-day, because SetContent can change
    // the all-day box while m_loading suppresses its handler.
    m_tcmbStartTime->setVisible(!m_ckboxAllDay->isChecked());
    m_tcmbEndTime->setVisible(!m_ckboxAllDay->isChecked());
}

void TNotesDetailsForm::updateSaveButtons()
{
    // Saving needs a subject or some text, and never happens in the read-only view.
    const bool save = !m_outlook && (!m_edSubject->text().isEmpty() || !m_memoText->toPlainText().isEmpty());
    m_btnSave->setEnabled(save);
    m_btnSaveNew->setEnabled(save);
    // Delete is available only when editing an existing entry outside the read-only view.
    m_btnDelete->setEnabled(!m_outlook && IsEditMode(m_mode));
}

void TNotesDetailsForm::updateAlarmControls()
{
    const bool alarm = m_ckboxAlarm->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmbAlarmTime, m_labSnooze, m_spinSnooze, m_cmbSnoozeUnit,
                                                       m_ckboxPlaySound})
        w->setEnabled(alarm);
    // Play and browse need both the alarm and the sound box checked.
    const bool sound = alarm && m_ckboxPlaySound->isChecked();
    m_btnPlay->setEnabled(sound);
    m_btnBrowse->setEnabled(sound);
    // The browse button's tooltip shows the current sound file path.
    m_btnBrowse->setToolTip(m_soundFile);
}

void TNotesDetailsForm::updateRecurrenceControls()
{
    const bool on = m_ckboxRecurrence->isChecked();
    for (QRadioButton *kind : {m_rbDaily, m_rbWeekly, m_rbMonthly, m_rbYearly})
        kind->setEnabled(on);
    // When no kind is checked, the weekly page is shown.
    const int page = m_rbDaily->isChecked() ? 0 : m_rbMonthly->isChecked() ? 2 : m_rbYearly->isChecked() ? 3 : 1;
    m_pages->setCurrentIndex(page);

    auto enable = [](std::initializer_list<QWidget *> widgets, bool state) {
        for (QWidget *w : widgets)
            w->setEnabled(state);
    };
    // Only the shown page's controls of the chosen variant are enabled, so
    // the tab key reaches nothing else.
    const bool daily = on && page == 0;
    enable({m_rbDailyEvery, m_rbDailyWeekday, m_rbDailyWeekend}, daily);
    // The day count applies only to the "Every N days" variant.
    enable({m_spinDailyEvery, m_labDailyDays}, daily && m_rbDailyEvery->isChecked());

    const bool weekly = on && page == 1;
    enable({m_labWeeklyEvery, m_spinWeeklyEvery, m_labWeeklyOn}, weekly);
    for (QCheckBox *box : m_dayBoxes)
        box->setEnabled(weekly);

    const bool monthly = on && page == 2;
    enable({m_rbMonthlyDay, m_rbMonthlyThe}, monthly);
    enable({m_spinMonthlyDay, m_labMonthlyOfEvery, m_spinMonthlyEvery, m_labMonthlyMonths},
           monthly && m_rbMonthlyDay->isChecked());
    enable({m_cmbMonthlyOrdinal, m_cmbMonthlyDayKind, m_labMonthlyTheOfEvery, m_spinMonthlyTheEvery,
            m_labMonthlyTheMonths},
           monthly && m_rbMonthlyThe->isChecked());

    const bool yearly = on && page == 3;
    enable({m_rbYearlyEvery, m_rbYearlyThe}, yearly);
    enable({m_cmbYearlyMonth, m_spinYearlyDay}, yearly && m_rbYearlyEvery->isChecked());
    enable({m_cmbYearlyOrdinal, m_cmbYearlyDayKind, m_labYearlyOf, m_cmbYearlyTheMonth},
           yearly && m_rbYearlyThe->isChecked());

    enable({m_rbNoEnd, m_rbEndAfter, m_rbEndBy}, on);
    // The occurrence count is enabled only for End after, and the end-by date only for End by.
    enable({m_edEndAfter, m_labOccurrences}, on && m_rbEndAfter->isChecked());
    m_pickEndBy->setEnabled(on && m_rbEndBy->isChecked());
}

void TNotesDetailsForm::endModeClicked()
{
    // An end-by date before the start date moves up to the start date: a start on 10 May with end
    // by 1 May becomes end by 10 May.
    if (m_rbEndBy->isChecked() && m_pickEndBy->date() < m_pickStartDate->date())
        m_pickEndBy->setDate(m_pickStartDate->date());
    updateRecurrenceControls();
}

// ---------------------------------------------------------------- events

void TNotesDetailsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only when m_opening.Opens accepts the event; hideEvent keeps m_opening
    // informed of hides.
    if (m_opening.Opens(event))
        FormShow();
}

void TNotesDetailsForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TNotesDetailsForm::FormShow()
{
    UpdateEnabling();
    m_edSubject->setFocus();
    // Each opening starts unchanged and unwarned, whatever the previous opening left behind.
    m_changed = false;
    m_warned = false;
    m_labSeriesWarning->hide();
}

void TNotesDetailsForm::controlChanged()
{
    // Changes made by code while m_loading is set do not count.
    if (m_loading)
        return;
    m_changed = true;
    // The series warning appears at most once per opening, on the first visible edit of a whole
    // recurring series.
    if (m_mode == TEditorMode::EditNote && m_seriesRepeatId != 0 && !m_warned && isVisible()) {
        m_warned = true;
        m_labSeriesWarning->setText(
            QStringLiteral("Warning!\n") + QStringLiteral("This note is an instance of a recurring note set on ")
            + FormatDateTime(settings().shortDateFormat, DateOf(m_seriesStart), settings()) + QStringLiteral(".\n")
            + QStringLiteral("Any adjustment you make will affect the whole series."));
        m_labSeriesWarning->show();
    }
}

void TNotesDetailsForm::StartMovedPastEnd()
{
    const TDateTime start = startValue();
    const TDateTime end = endValue();
    // Nothing happens unless the end is strictly before the start; equal values stay.
    if (!(end < start))
        return;
    // This is decided from the old end, before it is replaced, to choose which end control gets
    // focus.
    const bool otherDay = DateOf(end) != DateOf(start);
    // Half an hour after the start; past midnight the end moves to the next
    // day as well, so it never stays before the start.
    setEnd(plusHalfHour(start));
    // While the start time box still has focus, the focus stays there.
    if (m_tcmbStartTime->hasFocus())
        return;
    if (otherDay)
        m_pickEndDate->setFocus();
    else
        m_tcmbEndTime->setFocus();
}

bool TNotesDetailsForm::trySave()
{
    TNoteEditorContent content = Content();
    // The checks may turn recurrence off or change the end-by date. Those corrections are copied
    // back under m_loading, so they are not counted as edits.
    if (content.ApplySaveChecks()) {
        // Recurrence that cannot be kept is dropped without a message.
        m_loading = true;
        m_ckboxRecurrence->setChecked(content.recurrenceOn);
        m_pickEndBy->setDate(ToQDate(content.recurrence.endByDate));
        m_loading = false;
        return true;
    }
    const TDateTime start = content.start;
    // The message depends on where the end was: another day gets "Invalid Date Format!" and the
    // same day gets "Invalid Time Interval!".
    const bool otherDay = DateOf(content.end) != DateOf(start);
    m_prompt.ShowMessage(UserPrompt::Icon::Warning, UserPrompt::ApplicationTitle(),
                         otherDay ? QStringLiteral("Invalid Date Format!") : QStringLiteral("Invalid Time Interval!"));
    // The end is reset to half an hour after the start, and focus goes to the end control the
    // message refers to.
    setEnd(plusHalfHour(start));
    if (otherDay)
        m_pickEndDate->setFocus();
    else
        m_tcmbEndTime->setFocus();
    return false;
}

void TNotesDetailsForm::btnSaveClick()
{
    if (trySave()) {
        // The preview stops before the dialog closes with its result.
        stopSound();
        done(ResultSave);
    }
}

void TNotesDetailsForm::btnSaveNewClick()
{
    if (trySave()) {
        stopSound();
        done(ResultSaveAndNew);
    }
}

// ---------------------------------------------------------------- sound

void TNotesDetailsForm::btnPlayClick()
{
    // Play works as a toggle: while sound is playing, a press stops it.
    if (m_sound && m_sound->isPlaying()) {
        stopSound();
        return;
    }
    // A missing or empty file, or no audio output device, leaves the button as it is.
    if (m_soundFile.isEmpty() || !QFile::exists(m_soundFile))
        return;
    // Without an audio device there is nothing to play; that is no error.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    // The player is made once and its signals are connected once; later presses reuse it.
    if (!m_sound) {
        m_sound = new QSoundEffect(this);
        connect(m_sound, &QSoundEffect::playingChanged, this, &TNotesDetailsForm::soundFinished);
        // No audio device is no error: the button just returns to "Play".
        connect(m_sound, &QSoundEffect::statusChanged, this, [this] {
            if (m_sound->status() == QSoundEffect::Error)
                m_btnPlay->setText(QStringLiteral("&Play"));
        });
    }
    // The source is set on every press, because browsing may have changed the file.
    m_sound->setSource(QUrl::fromLocalFile(m_soundFile));
    m_sound->play();
    m_btnPlay->setText(QStringLiteral("Sto&p"));
}

void TNotesDetailsForm::soundFinished()
{
    // playingChanged also fires when playing starts. While the file is still loading, the label
    // stays "Stop".
    if (m_sound && !m_sound->isPlaying() && m_sound->status() != QSoundEffect::Loading)
        m_btnPlay->setText(QStringLiteral("&Play"));
}

void TNotesDetailsForm::stopSound()
{
    if (m_sound)
        m_sound->stop();
    // The label goes back to "Play" even when no player was ever made.
    m_btnPlay->setText(QStringLiteral("&Play"));
}

void TNotesDetailsForm::btnBrowseClick()
{
    const QString chosen = m_chooseSound ? m_chooseSound(m_soundFile) : QString();
    // An empty result from the chooser, such as a cancelled dialog, keeps the current file.
    if (chosen.isEmpty())
        return;
    m_soundFile = chosen;
    // Refreshing the alarm controls updates the browse tooltip to the new file before the change
    // is counted.
    updateAlarmControls();
    controlChanged();
}
