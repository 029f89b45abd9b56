#pragma once

#include "core/calendar/colorscheme.h"
#include "core/settings/settingsvalues.h"

#include "ui/dialogs/dialogopening.h"

#include <QDialog>
#include <QList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TColorPickButton;

// "Settings": the program options (General) and the colour scheme (Colors).
// Colour changes are tried on the main window with Apply and stepped through
// a history with Undo and Redo; Cancel puts back the colours the window had
// when the dialog opened.
class TSettingsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget *parent = nullptr);

    // The main window's colour scheme: read on opening, replaced and applied
    // by Apply, Ok and Cancel.
    void setSchemeAccess(std::function<TSLVColorScheme()> get,
                         std::function<void(const TSLVColorScheme &)> apply);

    // The General tab shows these when the dialog opens.
    void setOptions(const ProgramSettings &options) { m_options = options; }
    // The settings given to setOptions with the values the General tab
    // holds now: LaunchOnStartup, ShowOnStart, NorthernHemisphere,
    // PrevOTLNotes, NextOTLNotes, OTLRefreshTime, GroupTasksByLayer,
    // SyncMinutes.
    ProgramSettings options() const;

    // Runs the dialog modally; on Ok `options` takes the General tab.
    bool Execute(ProgramSettings &options);

    // Colour history.
    void SetHistoryIndex(int index);
    void RecordColors();
    int historyCount() const { return int(m_history.size()); }

    // The scheme the colour buttons show.
    TSLVColorScheme FromDialog() const;
    void ToDialog(const TSLVColorScheme &scheme);
    TColorPickButton *colorButton(int index) const { return m_buttons[size_t(index)]; }

    // The refresh period's list holds 300, 900 and 1800 seconds; any other
    // period shows as the first item.
    static int RefreshIndexOf(int seconds);
    static int RefreshSecondsOf(int index);
    // The sync period's list: Off, 5, 15 and 30 minutes; any other period
    // shows as 15 minutes.
    static int SyncIndexOf(int minutes);
    static int SyncMinutesOf(int index);

    void FormShow();
    void btnApplyClick();
    void btnUndoClick();
    void btnRedoClick();
    void btnDefaultClick();
    void btnOkClick();

    void done(int result) override;

    // Puts a widget (the external calendar's sources list) at the end of the
    // "Outlook layer" group.
    void addOutlookWidget(QWidget *widget);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDialogOpening m_opening;
    QWidget *buildGeneralTab();
    QWidget *buildColorsTab();
    void colorPicked();

    std::function<TSLVColorScheme()> m_getScheme;
    std::function<void(const TSLVColorScheme &)> m_applyScheme;
    ProgramSettings m_options;
    QList<TSLVColorScheme> m_history;
    int m_index = -1;

    QTabWidget *m_tabs;
    QCheckBox *m_launch;
    QCheckBox *m_show;
    QCheckBox *m_group;
    QRadioButton *m_north;
    QRadioButton *m_south;
    QComboBox *m_prev;
    QComboBox *m_next;
    QComboBox *m_refresh;
    QComboBox *m_sync;
    QGridLayout *m_outlookLayout = nullptr;
    std::array<TColorPickButton *, ColorCount> m_buttons{};
    QPushButton *m_apply;
    QPushButton *m_undo;
    QPushButton *m_redo;
    QPushButton *m_default;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
