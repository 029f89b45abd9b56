/*
 * Builds the tabbed settings dialog and moves values between it, ProgramSettings and
 * TSLVColorScheme. Execute stores the options, runs the dialog, and on Ok copies the General tab
 * back through options(). Each opening's show event runs FormShow. FormShow fills the General tab
 * from m_options and starts a colour history whose first entry is the scheme read through
 * m_getScheme. Apply records the buttons' colours into that history and pushes the current entry
 * out through m_applyScheme, and Undo and Redo move the history index. done re-applies the first
 * entry on any close that is not accepted, then clears the history.
 */
#include "ui/dialogs/settingsform.h"

#include "ui/dialogs/colorpickbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

namespace {

// List positions map to these values, so refresh index 1 is 900 seconds and sync index 0 is 0
// minutes (the Off item).
constexpr int RefreshSeconds[] = {300, 900, 1800};
constexpr int SyncMinutes[] = {0, 5, 15, 30};

QCheckBox *checkBox(const QString &caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Items are added in the given order, so for the refresh and sync lists an item's index matches
// its position in the value tables above.
QComboBox *listBox(const QStringList &items, const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    return box;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    // The General tab is index 0; FormShow switches back to it on every opening.
    m_tabs->addTab(buildGeneralTab(), QStringLiteral("&General"));
    m_tabs->addTab(buildColorsTab(), QStringLiteral("Colo&rs"));

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    // Ok is the default button, so Enter runs btnOkClick, which applies the colours before
    // accepting.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TSettingsForm::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TSettingsForm::buildGeneralTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabGeneral"));

    auto *start = new QGroupBox(QStringLiteral("Program start"), page);
    m_launch = checkBox(QStringLiteral("&Launch Selvane on StartUp"), "ckboxLaunch", start);
    m_show = checkBox(QStringLiteral("&Show Selvane on Start"), "ckboxShow", start);
    auto *startLayout = new QVBoxLayout(start);
    startLayout->addWidget(m_launch);
    startLayout->addWidget(m_show);

    auto *tasks = new QGroupBox(QStringLiteral("Tasks order"), page);
    m_group = checkBox(QStringLiteral("Group &by Layer"), "ckboxGroupTasksByLayer", tasks);
    auto *tasksLayout = new QVBoxLayout(tasks);
    tasksLayout->addWidget(m_group);

    auto *moon = new QGroupBox(QStringLiteral("Moon phases image"), page);
    m_north = new QRadioButton(QStringLiteral("&Northern Hemisphere"), moon);
    m_north->setObjectName(QStringLiteral("rbNorthMoon"));
    m_south = new QRadioButton(QStringLiteral("So&uthern Hemisphere"), moon);
    m_south->setObjectName(QStringLiteral("rbSouthMoon"));
    auto *moonLayout = new QVBoxLayout(moon);
    moonLayout->addWidget(m_north);
    moonLayout->addWidget(m_south);

    auto *outlook = new QGroupBox(QStringLiteral("Outlook layer"), page);
    // The previous and next lists store their raw index in ProgramSettings, because options()
    // copies currentIndex. Their item order is therefore part of the saved value, and FormShow
    // clamps a stored index to the list's range.
    m_prev = listBox({QStringLiteral("1 week"), QStringLiteral("2 weeks"), QStringLiteral("3 weeks"),
                      QStringLiteral("1 month")},
                     "cmbPrevOTLNotes", outlook);
    m_next = listBox({QStringLiteral("1 week"), QStringLiteral("2 weeks"), QStringLiteral("3 weeks"),
                      QStringLiteral("1 month"), QStringLiteral("2 months"), QStringLiteral("3 months")},
                     "cmbNextOTLNotes", outlook);
    m_refresh = listBox({QStringLiteral("5 minutes"), QStringLiteral("15 minutes"),
                         QStringLiteral("30 minutes")},
                        "cmbRefreshOtlData", outlook);
    auto *outlookLayout = new QGridLayout(outlook);
    outlookLayout->addWidget(new QLabel(QStringLiteral("Show Appointments:"), outlook), 0, 0, 1, 2);
    auto *prevLabel = new QLabel(QStringLiteral("for &previous"), outlook);
    prevLabel->setBuddy(m_prev);
    outlookLayout->addWidget(prevLabel, 1, 0);
    outlookLayout->addWidget(m_prev, 1, 1);
    auto *nextLabel = new QLabel(QStringLiteral("untill ne&xt"), outlook);
    nextLabel->setBuddy(m_next);
    outlookLayout->addWidget(nextLabel, 2, 0);
    outlookLayout->addWidget(m_next, 2, 1);
    auto *refreshLabel = new QLabel(QStringLiteral("Refresh &Data every:"), outlook);
    refreshLabel->setBuddy(m_refresh);
    outlookLayout->addWidget(refreshLabel, 3, 0);
    outlookLayout->addWidget(m_refresh, 3, 1);
    outlookLayout->setRowStretch(4, 1);
    // Kept so addOutlookWidget can place a widget in row 4, the row that holds the group's
    // stretch.
    m_outlookLayout = outlookLayout;

    auto *sync = new QGroupBox(QStringLiteral("Synced layers"), page);
    m_sync = listBox({QStringLiteral("Off"), QStringLiteral("5 minutes"), QStringLiteral("15 minutes"),
                      QStringLiteral("30 minutes")},
                     "cmbSyncMinutes", sync);
    m_sync->setAccessibleName(QStringLiteral("Sync every"));
    auto *syncLabel = new QLabel(QStringLiteral("S&ync every:"), sync);
    syncLabel->setBuddy(m_sync);
    auto *syncLayout = new QHBoxLayout(sync);
    syncLayout->addWidget(syncLabel);
    syncLayout->addWidget(m_sync, 1);

    // The appointments group spans rows 0 to 2 of the right column, beside the three left groups.
    // Row 4 takes the spare height, so the groups stay at the top.
    auto *layout = new QGridLayout(page);
    layout->addWidget(start, 0, 0);
    layout->addWidget(tasks, 1, 0);
    layout->addWidget(moon, 2, 0);
    layout->addWidget(outlook, 0, 1, 3, 1);
    layout->addWidget(sync, 3, 1);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget *TSettingsForm::buildColorsTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabColors"));
    // A default-constructed scheme supplies each button's automatic colour.
    const TSLVColorScheme defaults;

    // There is one button per colour index, stored at that index in m_buttons. FromDialog and
    // ToDialog map button i to scheme colour i; the group rows below only place these same
    // buttons.
    for (int i = 0; i < ColorCount; ++i) {
        auto *button = new TColorPickButton(page);
        button->setObjectName(QStringLiteral("btn") + TSLVColorScheme::Name(i));
        button->setAutomaticColor(defaults.GetQColor(i));
        connect(button, &TColorPickButton::colorPicked, this, &TSettingsForm::colorPicked);
        m_buttons[size_t(i)] = button;
    }

    // Rows: caption, back colour(s), font colour.
    struct Row
    {
        const char *caption;
        int back;
        int back2; // -1 when the row has one back colour
        int font;
    };
    // Each row puts its caption, back button and font button on one grid row, and a second back
    // colour goes in the back column of an extra row below. For two rows where only the first has
    // back2, the first uses grid rows 1 and 2, the second uses row 3, and the stretch goes on row
    // 4.
    auto group = [this, page](const QString &title, std::initializer_list<Row> rows) {
        auto *box = new QGroupBox(title, page);
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Back:"), box), 0, 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QStringLiteral("Font:"), box), 0, 2, Qt::AlignHCenter);
        int r = 1;
        for (const Row &row : rows) {
            auto *label = new QLabel(QString::fromLatin1(row.caption), box);
            grid->addWidget(label, r, 0);
            grid->addWidget(m_buttons[size_t(row.back)], r, 1);
            grid->addWidget(m_buttons[size_t(row.font)], r, 2);
            if (row.back2 >= 0)
                grid->addWidget(m_buttons[size_t(row.back2)], ++r, 1);
            ++r;
        }
        grid->setRowStretch(r, 1);
        return box;
    };
    QGroupBox *calendar = group(QStringLiteral("Calendar days"),
        {{"Current sign day:", CalCurrSignBackColor, -1, CalCurrSignFontColor},
         {"Prev/Next sign day:", CalPrevNextSignBackColor, -1, CalPrevNextSignFontColor},
         {"Today:", CalTodayBackColor, -1, CalTodayFontColor},
         {"Selected day:", CalSelectedBackColor, -1, CalSelectedFontColor},
         {"Highlighted note:", CalHighlightedBackColor, -1, CalHighlightedFontColor},
         {"Button (active):", CalBtnActiveBackColor, -1, CalBtnActiveFontColor},
         {"Button (inactive):", CalBtnInactiveBackColor, -1, CalBtnInactiveFontColor}});
    QGroupBox *lists = group(QStringLiteral("Notes/Tasks"),
        {{"Selected day tab:", TabSelectedBackColor1, TabSelectedBackColor2, TabSelectedFontColor},
         {"Highlighted note:", TabHighNoteBackColor, -1, TabHighNoteFontColor},
         {"Tasks tab:", TabTasksBackColor1, TabTasksBackColor2, TabTasksFontColor},
         {"Highlighted task:", TabHighTaskBackColor, -1, TabHighTaskFontColor}});

    auto makeButton = [page](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(QLatin1String(name));
        // None of these buttons becomes the default on focus, so Enter still goes to Ok.
        b->setAutoDefault(false);
        return b;
    };
    m_apply = makeButton(QStringLiteral("&Apply"), "btnApply");
    m_undo = makeButton(QStringLiteral("&Undo"), "btnUndo");
    m_redo = makeButton(QStringLiteral("R&edo"), "btnRedo");
    m_default = makeButton(QStringLiteral("&Default"), "btnDefault");
    connect(m_apply, &QPushButton::clicked, this, &TSettingsForm::btnApplyClick);
    connect(m_undo, &QPushButton::clicked, this, &TSettingsForm::btnUndoClick);
    connect(m_redo, &QPushButton::clicked, this, &TSettingsForm::btnRedoClick);
    connect(m_default, &QPushButton::clicked, this, &TSettingsForm::btnDefaultClick);

    auto *commands = new QHBoxLayout;
    commands->addWidget(m_apply);
    commands->addWidget(m_undo);
    commands->addWidget(m_redo);
    commands->addStretch();
    commands->addWidget(m_default);

    auto *layout = new QGridLayout(page);
    layout->addWidget(calendar, 0, 0);
    layout->addWidget(lists, 0, 1);
    layout->addLayout(commands, 1, 0, 1, 2);
    return page;
}

void TSettingsForm::setSchemeAccess(std::function<TSLVColorScheme()> get,
                                    std::function<void(const TSLVColorScheme &)> apply)
{
    m_getScheme = std::move(get);
    m_applyScheme = std::move(apply);
}

int TSettingsForm::RefreshIndexOf(int seconds)
{
    return seconds == 900 ? 1 : seconds == 1800 ? 2 : 0;
}

int TSettingsForm::RefreshSecondsOf(int index)
{
    // An out-of-range index, such as -1 when the list has no current item, falls back to 300
    // seconds.
    return index >= 0 && index < 3 ? RefreshSeconds[index] : RefreshSeconds[0];
}

// Linear search of SyncMinutes: 30 gives 3, and 10 is not found, so it gives 2 (the 15-minute
// item).
int TSettingsForm::SyncIndexOf(int minutes)
{
    for (int i = 0; i < int(std::size(SyncMinutes)); ++i)
        if (SyncMinutes[i] == minutes)
            return i;
    return 2;
}

int TSettingsForm::SyncMinutesOf(int index)
{
    // An out-of-range index, such as -1, maps to 15 minutes.
    return index >= 0 && index < int(std::size(SyncMinutes)) ? SyncMinutes[index] : SyncMinutes[2];
}

ProgramSettings TSettingsForm::options() const
{
    // Starts from the stored settings, so fields this dialog does not show pass through unchanged.
    ProgramSettings o = m_options;
    o.launchOnStartup = m_launch->isChecked();
    o.showOnStart = m_show->isChecked();
    // Only the north button is read: south checked, or neither checked, yields false.
    o.northernHemisphere = m_north->isChecked();
    o.prevOTLNotes = m_prev->currentIndex();
    o.nextOTLNotes = m_next->currentIndex();
    // The refresh index is converted back to seconds, unlike the previous and next lists, which
    // keep their index.
    o.otlRefreshTime = RefreshSecondsOf(m_refresh->currentIndex());
    o.groupTasksByLayer = m_group->isChecked();
    o.syncMinutes = SyncMinutesOf(m_sync->currentIndex());
    return o;
}

TSLVColorScheme TSettingsForm::FromDialog() const
{
    // Every colour index is overwritten from its button, so this scheme's starting values never
    // reach the result.
    TSLVColorScheme scheme;
    for (int i = 0; i < ColorCount; ++i)
        scheme.SetColor(i, ColorValueOf(m_buttons[size_t(i)]->color()));
    return scheme;
}

void TSettingsForm::ToDialog(const TSLVColorScheme &scheme)
{
    for (int i = 0; i < ColorCount; ++i)
        m_buttons[size_t(i)]->setColor(scheme.GetQColor(i));
}

void TSettingsForm::showEvent(QShowEvent *event)
{
    // The base show runs first; the widgets are then filled only when m_opening.Opens accepts this
    // event.
    QDialog::showEvent(event);
    if (m_opening.Opens(event))
        FormShow();
}

void TSettingsForm::hideEvent(QHideEvent *event)
{
    m_opening.Hidden(event);
    QDialog::hideEvent(event);
}

void TSettingsForm::FormShow()
{
    m_launch->setChecked(m_options.launchOnStartup);
    m_show->setChecked(m_options.showOnStart);
    (m_options.northernHemisphere ? m_north : m_south)->setChecked(true);
    // Clamps the stored index: 7 in the four-item previous list shows index 3.
    m_prev->setCurrentIndex(qBound(0, m_options.prevOTLNotes, m_prev->count() - 1));
    m_next->setCurrentIndex(qBound(0, m_options.nextOTLNotes, m_next->count() - 1));
    m_refresh->setCurrentIndex(RefreshIndexOf(m_options.otlRefreshTime));
    m_group->setChecked(m_options.groupTasksByLayer);
    m_sync->setCurrentIndex(SyncIndexOf(m_options.syncMinutes));

    // Restarts the colour history for this opening. Entry 0 is the main window's scheme, or a
    // default scheme when no getter is set, and done re-applies it on Cancel.
    m_history.clear();
    m_index = -1;
    const TSLVColorScheme current = m_getScheme ? m_getScheme() : TSLVColorScheme();
    ToDialog(current);
    m_history.append(current);
    SetHistoryIndex(0);

    // Nothing is waiting to be applied at opening.
    m_apply->setEnabled(false);
    m_default->setEnabled(true);
    m_tabs->setCurrentIndex(0);
}

// Clamps the index above to the last entry, and below -1 to 0 (or to -1 when the history is
// empty); -1 itself stays -1. Undo is enabled past entry 0 and Redo before the last entry. With 3
// entries, 5 becomes 2 (Undo on, Redo off). Any index of 0 or more also loads that entry into the
// buttons.
void TSettingsForm::SetHistoryIndex(int index)
{
    const int count = int(m_history.size());
    if (index > count - 1)
        index = count - 1;
    if (index < -1)
        index = count == 0 ? -1 : 0;
    m_undo->setEnabled(index > 0);
    m_redo->setEnabled(index < count - 1);
    m_index = index;
    if (index >= 0)
        ToDialog(m_history[index]);
}

// Drops any redo entries past the current index, then appends the shown scheme. If the shown
// scheme equals the current entry, nothing is appended and the index is only re-set. With entries
// A, B, C at index 0 and the buttons showing D, the history becomes A, D at index 1.
void TSettingsForm::RecordColors()
{
    const TSLVColorScheme shown = FromDialog();
    while (int(m_history.size()) > m_index + 1)
        m_history.removeLast();
    if (m_index >= 0 && m_history[m_index] == shown) {
        SetHistoryIndex(m_index);
        return;
    }
    m_history.append(shown);
    SetHistoryIndex(int(m_history.size()) - 1);
}

void TSettingsForm::colorPicked()
{
    // A picked colour lives only in the buttons until Apply records and applies it.
    m_apply->setEnabled(true);
    m_default->setEnabled(true);
}

void TSettingsForm::btnApplyClick()
{
    // Recording first makes m_index point at the shown scheme, which is the scheme that gets
    // applied.
    RecordColors();
    if (m_index >= 0 && m_applyScheme)
        m_applyScheme(m_history[m_index]);
    m_apply->setEnabled(false);
}

void TSettingsForm::btnUndoClick()
{
    SetHistoryIndex(m_index - 1);
    // The entry moved to is loaded into the buttons but is not applied until Apply.
    m_apply->setEnabled(true);
}

void TSettingsForm::btnRedoClick()
{
    SetHistoryIndex(m_index + 1);
    m_apply->setEnabled(true);
}

// Loads the default colours and records them as a new history entry without applying them. The
// Apply button's state is left unchanged, and Default stays disabled until a colour is picked or
// the dialog opens again.
void TSettingsForm::btnDefaultClick()
{
    TSLVColorScheme defaults;
    defaults.SetDefaults();
    ToDialog(defaults);
    RecordColors();
    m_default->setEnabled(false);
}

void TSettingsForm::btnOkClick()
{
    // Ok is Apply followed by accept, so done sees Accepted and leaves the applied scheme in
    // place.
    btnApplyClick();
    accept();
}

void TSettingsForm::done(int result)
{
    // Cancel, Escape and the close box all undo every Apply of this opening.
    if (result != QDialog::Accepted && !m_history.isEmpty() && m_applyScheme)
        m_applyScheme(m_history.first());
    // The history is emptied after every close; FormShow rebuilds it on the next opening.
    m_history.clear();
    m_index = -1;
    QDialog::done(result);
}

void TSettingsForm::addOutlookWidget(QWidget *widget)
{
    // The stretch is taken off row 4, the widget is placed there across both columns, and the
    // stretch is put back.
    m_outlookLayout->setRowStretch(4, 0);
    m_outlookLayout->addWidget(widget, 4, 0, 1, 2);
    m_outlookLayout->setRowStretch(4, 1);
}

bool TSettingsForm::Execute(ProgramSettings &options)
{
    // The options are stored before exec so that the opening show's FormShow displays them. On any
    // result other than Accepted, `options` is left untouched.
    setOptions(options);
    if (exec() != QDialog::Accepted)
        return false;
    options = this->options();
    return true;
}
