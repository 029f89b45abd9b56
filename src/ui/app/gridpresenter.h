#pragma once

#include "core/store/calendarchange.h"
#include "core/calendar/colorscheme.h"
#include "core/calendar/standarddescriptions.h"
#include "core/calendar/zodiacdefinition.h"
#include "core/datetime/datetime.h"
#include "core/recurrence/notesearch.h"
#include "core/store/currententry.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QMenu;
class QPoint;
class QTextBrowser;
class QToolButton;
class SettingsStore;
class TDayGrid;
class TDayListBox;
class TOpenCalendar;
class TPrompt;
class TSignBar;
struct TDayLine;
struct TFormatSettings;

// Shows the open calendar's grid model in the window's widgets and turns
// what the user does there into model calls: the 42 cells with their
// buttons and day lists, the sign toolbar and year header, the sign text and
// picture, the selected-day list, the Calendar menu's definitions, the
// colours, the entry selected in a list (the current entry) and Find. The
// model reports what changed; this class repaints and refills exactly that.
// What belongs to the rest of the window (commands, menus, status bar) is
// asked for through the signals.
class TGridPresenter : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        TDayGrid *grid = nullptr;
        TSignBar *signBar = nullptr;
        TDayListBox *selectedDayList = nullptr;
        QTextBrowser *signText = nullptr;
        QLabel *picture = nullptr;
        // Their tooltips follow the definition ("Previous Sign" or "Previous Month").
        QToolButton *previousSign = nullptr;
        QToolButton *nextSign = nullptr;
    };

    // Lays the grid out for the locale's week start around today.
    TGridPresenter(TOpenCalendar &calendar, const Widgets &widgets, const TFormatSettings &formats,
                   TPrompt &prompt, QObject *parent = nullptr);
    ~TGridPresenter() override;

    // --- definitions
    // Loads the definitions (`stored` names the chosen one) and lists them
    // as checkable items of `menu`. A definition may not take one of the
    // `reserved` names (the window's commands).
    void ListDefinitions(const QString &resourceFolder, const QString &stored,
                         const QSet<QString> &reserved, QMenu *menu, QActionGroup *group);
    // The definition's glyphs, hints, pictures and navigation tooltips.
    void ApplyDefinition();
    // The identifier of the checked Calendar item, or "Zodiac".
    QString CheckedCalendar() const;
    // Applies the locale's week start when it differs from the grid's, or
    // when the weekday names changed (the user changed language); `force`
    // writes the weekday captions in any case.
    void ApplyWeekStart(bool force);

    // --- colours
    void LoadColors(SettingsStore &settings);
    void SaveColors(SettingsStore &settings) const;
    const TSLVColorScheme &colorScheme() const { return m_colors; }
    void SetColorScheme(const TSLVColorScheme &scheme);

    // --- the current entry: the note or alarm selected in a day list
    const TCurrentEntry &currentEntry() const { return m_current; }
    void SetCurrentEntry(int noteId, int alarmId, int layerId);
    bool CanEditEntry() const;
    bool CanDeleteEntry() const;
    // Asks, then deletes the current note or alarm.
    void DeleteCurrentEntry();

    // --- Find: a fresh search for `text`, then the next match of it
    void Find(const QString &text);
    void FindNext();

    // --- texts for the header line, status bar and selected-day caption
    QString SignNameOfDate(TDateTime date) const;
    QStringList DateStatusTexts(TDateTime date) const;
    QString SelectedDayCaption(TDateTime date) const;

signals:
    // A date was selected in the grid.
    void dateSelected(TDateTime date);
    // The current entry changed (what Edit and Delete may act on).
    void currentEntryChanged();
    // What the user asked for in the grid, for the window's commands.
    void newNoteRequested();
    void editEntryRequested();
    void deleteEntryRequested();
    void entryMenuRequested(const QPoint &globalPos);
    // The colour scheme was applied to the grid and the selected-day list.
    void colorsApplied();

private:
    void wireWidgets();
    void wireList(TDayListBox *list);
    void applyColors();
    void chooseDefinition(int index);
    void updateYearHeader();
    void showWeekdayCaptions(bool monday);

    // What the model reports.
    void onDatesChanged();
    void onMarksChanged();
    void onDateSelected(TDateTime date, int cell);
    void refreshDayLists(bool keepSelection);
    // Refills the day lists a change of the calendar touched.
    void calendarChanged(const TCalendarChange &change);
    void fillCell(int index, bool keepSelection);
    void fillSelectedDayList(TDateTime date, bool keepSelection);
    void recolorCell(int index);
    void showSignTexts(int k);

    // What the user does.
    void dayButtonClicked(int index);
    void dayButtonRightPressed(int index, const QPoint &globalPos);
    void listFocused(TDayListBox *list);
    void listFocusLost(TDayListBox *list);
    bool listKey(TDayListBox *list, QKeyEvent *event);
    void focusCell(int index);
    void selectEntryOf(TDayListBox *list);
    QString lineHint(const TDayLine &line) const;

    TOpenCalendar &m_calendar;
    Widgets m_widgets;
    const TFormatSettings &m_formats;
    TPrompt &m_prompt;
    TStandardDescriptions m_texts;
    TSLVColorScheme m_colors;
    QSet<QString> m_reserved;
    QList<QAction *> m_calendarItems;
    TSignPictures m_pictures;   // one made into a pixmap when shown
    TCurrentEntry m_current;
    TNoteSearch m_search;
    QString m_weekdayCaption0;
    // What the Sign tab shows now: sign, text sign and definition, so the
    // text is only loaded again when it would change.
    int m_shownTextSign = -1;
    int m_shownStandardSign = -1;
    bool m_inFocusChange = false;
};
