#pragma once

#include "core/calendar/signperiods.h"
#include "core/calendar/zodiacdefinition.h"
#include "core/datetime/datetime.h"

#include <QObject>
#include <QString>
#include <array>

struct TFormatSettings;

// One cell of the grid.
struct TDayInfo
{
    TDateTime date = 0;
    bool selected = false;
    bool inPeriod = false;
    bool isToday = false;
};

// The 42-cell grid model: seven columns by six rows showing one period of the
// loaded definition (a sign or a month) with the days that complete its weeks,
// the selection and all navigation by sign, year, today, keys and clicks.
// Cell index = 7 * row + column. The window paints from this model and calls
// it; the signals tell it what to repaint or refill.
class TVisibleDays : public QObject
{
    Q_OBJECT
public:
    static constexpr int CellCount = 42;

    // `definition` and `clock` must outlive the model. The cells start at
    // today, with the period today to today, so the first ShowSign keeps no
    // offset of the selection.
    TVisibleDays(const TZodiacDefinition *definition, const Clock &clock, QObject *parent = nullptr);

    // Another definition was chosen: the selected date stays selected, shown in
    // the new definition's period that holds it.
    void ChangeDefinition(const TZodiacDefinition *definition);
    const TZodiacDefinition &Definition() const { return *m_def; }

    // ---- layout
    void SetPeriodStart(TDateTime x);
    void SetPeriodEnd(TDateTime x);
    // Stores the week start; the caller lays the grid out again with
    // SetPeriodStart(PeriodStart()).
    void SetWeekStart(bool monday);
    bool WeekStartsOnMonday() const { return m_monday; }
    TDateTime PeriodStart() const { return m_periodStart; }
    TDateTime PeriodEnd() const { return m_periodEnd; }
    const TDayInfo &Day(int cell) const { return m_days[size_t(cell)]; }
    const std::array<TDayInfo, CellCount> &Days() const { return m_days; }
    // The cell showing a date, or -1.
    int CellOfDate(TDateTime date) const;
    // First and last cell inside the period, or -1 when none is.
    int FirstCellInPeriod() const;
    int LastCellInPeriod() const;

    // ---- selection
    void SelectCell(int cell, bool select);
    // Selects day d. When d is not in the grid, cell 0 is selected instead and
    // false is returned.
    bool SelectDate(TDateTime d);
    TDateTime SelectedDate() const { return m_selectedDate; }
    int SelectedCell() const;
    // A cell's list took the keyboard focus: its date becomes the selected date.
    void FocusCell(int cell);
    // Left click on a day button (a right press does the same). Returns true
    // when it is the second click on the same button within the double-click
    // time: the caller then runs New Note.
    bool ClickDayButton(int cell, TDateTime now, int doubleClickMs);

    // ---- signs and years
    void PressSignButton(int k);
    int CurrentSign() const { return m_currentSign; }
    int ShownZodiacYear() const { return m_shownYear; }
    // The sign whose description and picture are shown.
    int DescriptionSign() const { return m_descriptionSign; }
    // Year header: widths from the definition, texts from the last ShowSign.
    TYearHeader YearHeader(int buttonWidth = SignButtonWidth) const;

    // Shows sign k; `year` is the calendar year of the sign's first day, or -1
    // for the shown zodiac year.
    void ShowSign(int k, int year = -1);
    void ShowSignOfDate(TDateTime d);

    // ---- commands
    void SignButtonClick(int k);
    void PreviousYear();
    void NextYear();
    void PreviousSign();
    void NextSign();
    void GoToToday();
    // Moves the today mark when the date has changed (called every second);
    // true when a cell's mark changed.
    bool RefreshToday();

    // Keys on a day list. FocusCell: focus `cell`; the others run a command.
    // None: a key of the table with nothing to do here (Left in column 0);
    // NotAGridKey: a key the table does not take, left to the list.
    enum class Key { Enter, Delete, Home, End, Left, Right, Up, Down, PageUp, PageDown };
    struct KeyAction
    {
        enum Kind { None, NotAGridKey, FocusCell, GoToToday, PreviousSign, NextSign, EditOrNewNote,
                    DeleteNote };
        Kind kind = None;
        int cell = -1;
    };
    KeyAction ActionForKey(int cell, Key key, bool ctrl, bool shift) const;
    // Runs the model's part of a key: focuses the cell or runs the navigation
    // command. EditOrNewNote and DeleteNote are left to the caller. Returns the action.
    KeyAction HandleKey(int cell, Key key, bool ctrl, bool shift);

    TDateTime Today() const { return m_clock.today(); }

signals:
    // The cells show other dates: captions and day lists need refilling.
    void datesChanged();
    // Selected, in-period or today marks changed: cells need recolouring.
    void marksChanged();
    // A date was selected (status bar, selected-day caption and list, focus).
    void dateSelected(TDateTime date, int cell);
    // The sign whose description and picture are shown.
    void signTextsChanged(int k);
    // The sign button that is down.
    void signButtonPressed(int k);
    // The year header texts changed.
    void yearHeaderChanged();

private:
    // One year back (-1) or forward (+1), keeping the selected day where it can.
    void MoveYear(int step);
    static TDateTime MoveMonths(TDateTime date, int months);

    const TZodiacDefinition *m_def;
    const Clock &m_clock;
    std::array<TDayInfo, CellCount> m_days{};
    TDateTime m_periodStart = 0;
    TDateTime m_periodEnd = 0;
    TDateTime m_selectedDate = 0;
    bool m_monday = true;
    int m_shownYear = 2000;
    int m_headerYear = 2000;
    int m_currentSign = 0;
    int m_descriptionSign = 0;
    int m_lastClickedCell = -1;
    TDateTime m_lastClickTime = 0;
};

// Caption format of a day button, derived from the long date format: the
// year and weekday tokens removed, then the day and "mmmm" in the order of the
// long format ("mmmm d" for "dddd, mmmm d, yyyy"); "d. mmmm" when either is missing.
QString DayButtonCaptionFormat(const QString &longDateFormat);
QString DayButtonCaption(TDateTime date, const TFormatSettings &fs);

// The caption above the selected-day list: "Today", or the long date with short
// weekday and month names followed by " - (" + built-in sign name + ")".
QString SelectedDayCaption(TDateTime date, TDateTime today, const TFormatSettings &fs);

// Weekday panel captions (full day names) for the week start.
std::array<QString, 7> WeekdayCaptions(bool monday, TDateTime today, const TFormatSettings &fs);

// Week start from the locale's first day of the week (1 = Monday ... 7 = Sunday):
// Sunday weeks only when it is Sunday.
inline bool WeekStartsOnMonday(int firstDayOfWeek) { return firstDayOfWeek != 7; }

// Which of the 24 scheme colours a cell's button and list take.
struct TCellColorIndexes
{
    int buttonBack;
    int buttonFont;
    int listBack;
    int listFont;
};
TCellColorIndexes CellColorIndexes(const TDayInfo &day);
