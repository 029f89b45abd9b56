#pragma once

#include "core/app/opencalendar.h"
#include "core/calendar/colorscheme.h"
#include "core/calendar/standarddescriptions.h"
#include "core/datetime/datetime.h"
#include "core/recurrence/notesearch.h"

#include <QList>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <Qt>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class SettingsStore;
class TDayListBox;
class TMainForm;

// The steps that tie the open calendar (TOpenCalendar) to the window's
// widgets, and the colours. The grid model reports what changed; this class
// repaints and refills exactly that.
class TMainFormCore
{
public:
    explicit TMainFormCore(TMainForm &form);
    ~TMainFormCore();

    // --- construction, in the window's order
    void OpenSky(const QString &resourceFolder);
    void CreateVisibleDays(TDateTime today, bool sundayWeeks);
    void ListDefinitions(const QString &resourceFolder, QMenu *menu, QActionGroup *group);
    TResult OpenDatabase(const QString &dataFolder, const QString &resourceFolder);
    void CloseDatabase();
    void ApplyDefinition();
    // Applies the locale's week start when it differs from the grid's, or
    // when the weekday names changed (the user changed language).
    void ApplyWeekStart(bool sundayWeeks, bool force);

    // --- colours
    void LoadColors(SettingsStore &settings);
    void SaveColors(SettingsStore &settings);
    void ApplyColors();
    TSLVColorScheme &colorScheme() { return m_colors; }
    QString CheckedCalendar() const;
    void ChooseDefinition(int index);

    // --- grid model and navigation
    TOpenCalendar &calendar() { return m_calendar; }
    TVisibleDays &days() { return m_calendar.days(); }
    void ShowSign(int k, int year);
    void ShowSignOfDate(TDateTime date);
    void SelectDate(TDateTime date);
    void FocusCell(int index);
    // True when this is the second click on the cell's button in time.
    bool ClickDayButton(int index, TDateTime now, int doubleClickMs);
    void SignButtonClick(int k);
    void PreviousYear();
    void NextYear();
    void PreviousSign();
    void NextSign();
    void GoToToday();
    void UpdateYearHeader();
    // Refills the 42 day lists and the selected-day list.
    void RefreshDayLists();
    // Reloads the notes of the visible layers.
    void ReloadCalendarData();
    // The cell a grid key focuses; -1 none, -2 not a grid key. Navigation
    // commands among the keys are run here.
    int HandleKey(int index, int key, Qt::KeyboardModifiers mods);

    // --- entries
    TCalendarDataList *calendarData() { return m_calendar.calendarData(); }
    NoteStore *notes() { return m_calendar.notes(); }
    TLayerList *layers() { return m_calendar.layers(); }
    bool IsOutlookLayer(int layerId) const;
    QString EntryHint(int id, bool isNote) const;
    void DeleteNote(int id);
    void DeleteAlarm(int id);
    void ResetFind(const QString &text);
    void FindNext();

    // --- texts
    QString SignNameOfDate(TDateTime date) const;
    QStringList DateStatusTexts(TDateTime date) const;
    QString SelectedDayCaption(TDateTime date) const;
    const TZodiacDefinition &definition() const { return m_calendar.definition(); }
    ZodiacDB &database() { return m_calendar.database(); }
    bool IsSignCalendar() const { return definition().IsSignCalendar(); }

private:
    void onDatesChanged();
    void onMarksChanged();
    void onDateSelected(TDateTime date, int cell);
    void onSignTextsChanged(int k);
    void fillCell(int index);
    void fillSelectedDayList(TDateTime date);
    void recolorCell(int index);
    void showSignTexts(int k);
    QSet<QString> reservedNames() const;

    TMainForm &m_form;
    TOpenCalendar m_calendar;
    TStandardDescriptions m_texts;
    TSLVColorScheme m_colors;
    QList<QAction *> m_calendarItems;
    QList<QImage> m_pictures;   // made into pixmaps when shown
    TNoteSearch m_search;
    QString m_weekdayCaption0;
    // What the Sign tab shows now: sign, text sign and definition, so the
    // text is only loaded again when it would change.
    int m_shownTextSign = -1;
    int m_shownStandardSign = -1;
    bool m_inFocusChange = false;
};
