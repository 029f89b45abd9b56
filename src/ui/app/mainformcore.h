#pragma once

#include "core/datetime/datetime.h"
#include "core/store/zodiacdb.h"

#include <QString>
#include <Qt>
#include <QStringList>

class QActionGroup;
class QMenu;
class SettingsStore;
class TMainForm;

// The long-lived objects behind the main window (the sky data, the
// calendar definition, the grid model, the colours, the user database and
// the calendar data list) and the few steps that tie them to the window.
class TMainFormCore
{
public:
    explicit TMainFormCore(TMainForm &form);
    ~TMainFormCore();

    void OpenSky(const QString &resourceFolder);
    void CreateVisibleDays(TDateTime today, bool sundayWeeks);
    void ListDefinitions(const QString &resourceFolder, QMenu *menu, QActionGroup *group);
    bool OpenDatabase(const QString &dataFolder, const QString &resourceFolder, QString &error);
    void LoadCalendarData();
    void CloseDatabase();
    void ApplyDefinition();
    void ApplyWeekStart(bool sundayWeeks, bool force);
    void LoadColors(SettingsStore &settings);
    void SaveColors(SettingsStore &settings);
    QString CheckedCalendar() const;

    // Grid model and navigation; SyncGrid brings the widgets up to date
    // (`page`: the period changed, so every cell is laid out again).
    void ShowSign(int k, int year);
    void ShowSignOfDate(TDateTime date);
    void SelectDate(TDateTime date);
    void SelectCell(int index);
    void PreviousYear();
    void NextYear();
    void PreviousSign();
    void NextSign();
    void SyncGrid(bool page);
    void UpdateYearHeader();
    void RefreshDayLists();
    void ReloadCalendarData();
    // The cell a grid key focuses; -1 none, -2 not a grid key.
    int KeyTarget(int index, int key, Qt::KeyboardModifiers mods) const;

    // Entries.
    bool IsOutlookLayer(int layerId) const;
    QString EntryHint(int id, bool isNote) const;
    void DeleteNote(int id);
    void DeleteAlarm(int id);
    void ResetFind(const QString &text);
    void FindNext();

    QString SignNameOfDate(TDateTime date) const;
    QStringList DateStatusTexts(TDateTime date) const;
    QString SelectedDayCaption(TDateTime date) const;

    ZodiacDB &database() { return m_db; }

private:
    TMainForm &m_form;
    ZodiacDB m_db;
};
