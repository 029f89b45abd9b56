#pragma once

#include "core/calendar/colorscheme.h"
#include "core/calendar/signperiods.h"
#include "core/calendar/standarddescriptions.h"
#include "core/calendar/zodiacdefinition.h"
#include "core/datetime/datetime.h"
#include "core/store/notesearch.h"
#include "core/store/zodiacdb.h"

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
class NoteStore;
class TCalendarDataList;
class TDayListBox;
class TLBoxNoteData;
class TLayerList;
class TMainForm;
class TSignList;
class TVisibleDays;

// The long-lived objects behind the main window (the sky data, the
// calendar definition, the grid model, the colours, the user database, the
// layers and the calendar data list) and the steps that tie them to the
// window's widgets. The grid model reports what changed; this class repaints
// and refills exactly that.
class TMainFormCore
{
public:
    explicit TMainFormCore(TMainForm &form);
    ~TMainFormCore();

    // --- construction, in the window's order
    void OpenSky(const QString &resourceFolder);
    void CreateVisibleDays(TDateTime today, bool sundayWeeks);
    void ListDefinitions(const QString &resourceFolder, QMenu *menu, QActionGroup *group);
    bool OpenDatabase(const QString &dataFolder, const QString &resourceFolder, QString &error);
    void LoadCalendarData();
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
    TVisibleDays &days() { return *m_days; }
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
    TCalendarDataList *calendarData() { return m_data.get(); }
    NoteStore *notes() { return m_notes.get(); }
    TLayerList *layers() { return m_layers.get(); }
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
    const TZodiacDefinition &definition() const { return m_definition; }
    ZodiacDB &database() { return m_db; }
    bool IsSignCalendar() const { return m_definition.IsSignCalendar(); }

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
    TStandardDescriptions m_texts;
    std::unique_ptr<TSignList> m_signList;
    TSignEntries m_sunSigns{};
    TSLVColorScheme m_colors;
    TZodiacDefinition m_definition;
    TDefinitionList m_definitionList;
    QString m_definitionFolder;
    QList<QAction *> m_calendarItems;
    QList<QImage> m_pictures;   // made into pixmaps when shown
    std::unique_ptr<TVisibleDays> m_days;
    ZodiacDB m_db;
    std::unique_ptr<TLayerList> m_layers;
    std::unique_ptr<TCalendarDataList> m_data;
    std::unique_ptr<NoteStore> m_notes;
    TNoteSearch m_search;
    QString m_weekdayCaption0;
    // What the Sign tab shows now: sign, text sign and definition, so the
    // text is only loaded again when it would change.
    int m_shownTextSign = -1;
    int m_shownStandardSign = -1;
    bool m_inFocusChange = false;
};
