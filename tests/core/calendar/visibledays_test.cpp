/*
 * Checks TVisibleDays, the model behind the calendar grid. It shows one sign period of the current
 * definition in rows of seven cells and marks each cell's date as in the period, selected or
 * today. It moves between periods through sign buttons, previous and next sign or year, keys, and
 * the current day read from a clock. A selection carries across moves: it keeps its offset in the
 * period, moves a calendar month, or moves a year. Signals report changed texts, selections and
 * today marks. The fixtures build the grid over the computed, fixed-date or month definition with
 * a clock the test sets; free helpers for captions, weekday names and cell colours are checked
 * alongside.
 */
#include "calendartestutil.h"

#include "core/calendar/colorscheme.h"
#include "core/calendar/visibledays.h"
#include "core/datetime/formatsettings.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace CalendarTest;
using Key = TVisibleDays::Key;
using Action = TVisibleDays::KeyAction;

namespace {

// A grid over a definition with a fixed "today".
class Grid : public ::testing::Test
{
protected:
    // Derived fixtures pass the fixed-date and month definitions; the default is the computed one.
    explicit Grid(TZodiacDefinition d = Computed()) : def(std::move(d)) {}
    void start(TDateTime today)
    {
        // The clock is set before the grid is built, so the first ShowSignOfDate marks this date
        // as today. The grid reads the clock again later, as the GoToToday and RefreshToday tests
        // show.
        clock.set(today);
        // The grid gets def's address; def is declared before days and so is destroyed after it.
        days = std::make_unique<TVisibleDays>(&def, clock);
        days->ShowSignOfDate(today);
    }
    TPeriod period() const { return {days->PeriodStart(), days->PeriodEnd()}; }

    TZodiacDefinition def;
    FixedClock clock{D(2007, 4, 5)};
    std::unique_ptr<TVisibleDays> days;
};

class TropicalGrid : public Grid
{
protected:
    TropicalGrid() : Grid(Tropical()) {}
};

class MonthGrid : public Grid
{
protected:
    MonthGrid() : Grid(Months()) {}
};

} // namespace

TEST_F(Grid, CellZeroFollowsTheWeekStart)
{
    start(D(2007, 4, 5));
    days->SetPeriodStart(D(2007, 3, 21));   // a Wednesday
    days->SetPeriodEnd(D(2007, 4, 19));
    // With weeks from Monday, the row holding Wednesday 21 March starts on Monday 19 March. Cells
    // 0 and 1 therefore lie before the period, and its 30 days fill cells 2 to 31.
    EXPECT_EQ(days->Day(0).date, D(2007, 3, 19));
    EXPECT_FALSE(days->Day(0).inPeriod);
    EXPECT_FALSE(days->Day(1).inPeriod);
    EXPECT_TRUE(days->Day(2).inPeriod);
    EXPECT_EQ(days->FirstCellInPeriod(), 2);
    EXPECT_EQ(days->LastCellInPeriod(), 31);

    // Sunday weeks: a period beginning on a Sunday gets a whole row before it.
    days->SetWeekStart(false);
    days->SetPeriodStart(D(2007, 9, 23));
    days->SetPeriodEnd(D(2007, 10, 24));   // 32 days
    // 23 September 2007 is a Sunday, yet cell 0 is the Sunday a week earlier.
    EXPECT_EQ(days->Day(0).date, D(2007, 9, 16));
    EXPECT_EQ(days->FirstCellInPeriod(), 7);
    EXPECT_EQ(days->LastCellInPeriod(), 38);   // 7 + 32 cells still fit
    EXPECT_EQ(days->CellOfDate(D(2007, 9, 15)), -1);
}

TEST_F(Grid, SetPeriodEndBeforeStartIsIgnored)
{
    start(D(2007, 4, 5));
    const TPeriod before = period();
    // An end one day before the start is refused, and both ends stay as they were.
    days->SetPeriodEnd(before.first - 1);
    EXPECT_EQ(period(), before);
}

TEST_F(Grid, ShowSignOfDateShowsThePeriodAndSelectsTheDate)
{
    start(D(2008, 1, 10));
    EXPECT_EQ(days->CurrentSign(), 9);
    EXPECT_EQ(period(), (TPeriod{D(2007, 12, 22), D(2008, 1, 19)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 1, 10));
    const int cell = days->SelectedCell();
    ASSERT_GE(cell, 0);
    EXPECT_EQ(days->Day(cell).date, D(2008, 1, 10));
    EXPECT_TRUE(days->Day(cell).isToday);
    // The shown zodiac year is 2007 although the selected day is in 2008. The header width 376
    // matches YearHeaderLayout for the computed definition in 2007.
    EXPECT_EQ(days->ShownZodiacYear(), 2007);
    const TYearHeader h = days->YearHeader();
    EXPECT_EQ(h.firstText, QStringLiteral("2007"));
    EXPECT_EQ(h.secondText, QStringLiteral("2008"));
    EXPECT_EQ(h.firstWidth, 376);
}

TEST_F(Grid, ShowSignOfDecemberDateFromAJanuarySelection)
{
    // The December rule must look at the date being shown: from 5 January
    // 2008, 25 December 2007 is in the same Capricorn period.
    start(D(2008, 1, 5));
    days->ShowSignOfDate(D(2007, 12, 25));
    EXPECT_EQ(period(), (TPeriod{D(2007, 12, 22), D(2008, 1, 19)}));
    EXPECT_EQ(days->SelectedDate(), D(2007, 12, 25));
    // A December date after the 2008 equinox opens Capricorn of 2008, which runs into January
    // 2009.
    days->ShowSignOfDate(D(2008, 12, 25));
    EXPECT_EQ(period(), (TPeriod{D(2008, 12, 21), D(2009, 1, 18)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 12, 25));
}

TEST_F(Grid, SignButtonKeepsTheSelectedDaysOffset)
{
    start(D(2007, 4, 5));   // Aries 2007: 21 March to 19 April
    days->SelectDate(D(2007, 3, 23));
    // The spy is created after start, so it records only what the click emits.
    QSignalSpy texts(days.get(), &TVisibleDays::signTextsChanged);
    // 23 March is two days into Aries, so the selection moves to the third day of Cancer, 23 June.
    days->SignButtonClick(3);   // Cancer: 21 June to 22 July
    EXPECT_EQ(days->CurrentSign(), 3);
    EXPECT_EQ(period(), (TPeriod{D(2007, 6, 21), D(2007, 7, 22)}));
    EXPECT_EQ(days->SelectedDate(), D(2007, 6, 23));
    ASSERT_FALSE(texts.isEmpty());
    // The signal's first argument is the sign whose texts are to be shown.
    EXPECT_EQ(texts.last().at(0).toInt(), 3);
    EXPECT_EQ(days->DescriptionSign(), 3);
}

TEST_F(Grid, SelectingADayOfTheNextPeriodShowsTheNextSign)
{
    start(D(2007, 4, 5));
    // 21 April belongs to Taurus but sits in a trailing cell of the Aries grid.
    const int cell = days->CellOfDate(D(2007, 4, 21));   // Taurus, shown after Aries
    ASSERT_GE(cell, 0);
    days->FocusCell(cell);
    EXPECT_EQ(days->SelectedDate(), D(2007, 4, 21));
    // The description follows the selected day's sign, Taurus.
    EXPECT_EQ(days->DescriptionSign(), 1);
    EXPECT_EQ(days->CurrentSign(), 0);   // the sign button stays
    days->FocusCell(0);                  // 19 March: Pisces
    EXPECT_EQ(days->DescriptionSign(), 11);
}

TEST_F(Grid, NextSignFromPiscesMovesToAriesOfTheNextYear)
{
    start(D(2008, 3, 1));   // Pisces of zodiac year 2007
    ASSERT_EQ(days->CurrentSign(), 11);
    // From Pisces, the last sign of zodiac year 2007, the next sign is Aries of 2008, and the
    // selection moves one calendar month, from 1 March to 1 April. PreviousSign undoes both.
    days->NextSign();
    EXPECT_EQ(days->CurrentSign(), 0);
    EXPECT_EQ(days->ShownZodiacYear(), 2008);
    EXPECT_EQ(period(), (TPeriod{D(2008, 3, 20), D(2008, 4, 18)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 4, 1));   // a month on
    days->PreviousSign();
    EXPECT_EQ(days->CurrentSign(), 11);
    EXPECT_EQ(days->ShownZodiacYear(), 2007);
    EXPECT_EQ(days->SelectedDate(), D(2008, 3, 1));
}

TEST_F(Grid, PreviousSignWalksTheSelectionBackAMonth)
{
    start(D(2007, 5, 10));
    days->SelectDate(D(2007, 4, 25));   // Taurus
    // 25 April goes back one calendar month to 25 March, inside Aries.
    days->PreviousSign();
    EXPECT_EQ(days->CurrentSign(), 0);
    EXPECT_EQ(days->SelectedDate(), D(2007, 3, 25));
    // From the first day of Taurus a month back is Pisces: the walk stops there,
    // and that day is still in the grid.
    days->SignButtonClick(1);
    days->SelectDate(D(2007, 4, 20));
    days->PreviousSign();
    // 20 March 2007 lies before Aries starts on 21 March. The selection is not clamped into the
    // period, so the description shows Pisces.
    EXPECT_EQ(days->SelectedDate(), D(2007, 3, 20));
    EXPECT_EQ(days->DescriptionSign(), 11);
}

TEST_F(Grid, PreviousYearOnLeapDay)
{
    start(D(2008, 2, 29));   // Pisces of zodiac year 2007
    ASSERT_EQ(days->CurrentSign(), 11);
    // 2007 has no 29 February, so a year back selects 28 February. Going forward again keeps the
    // 28th; the lost day is not restored.
    days->PreviousYear();
    EXPECT_EQ(days->CurrentSign(), 11);
    EXPECT_EQ(days->ShownZodiacYear(), 2006);
    EXPECT_EQ(period(), SignPeriod(2006, 11));
    EXPECT_EQ(days->SelectedDate(), D(2007, 2, 28));
    days->NextYear();
    EXPECT_EQ(days->ShownZodiacYear(), 2007);
    EXPECT_EQ(days->SelectedDate(), D(2008, 2, 28));
}

TEST_F(Grid, YearButtonsStopAtTheRangeEnds)
{
    start(D(9999, 6, 1));
    const TPeriod before = period();
    // At 9999 NextYear leaves the period unchanged, and at year 1 PreviousYear keeps zodiac year
    // 1.
    days->NextYear();
    EXPECT_EQ(period(), before);
    start(D(1, 6, 1));
    days->PreviousYear();
    EXPECT_EQ(days->ShownZodiacYear(), 1);
}

TEST_F(Grid, FirstShowSelectsTodayAndGoToTodayReturns)
{
    start(D(2007, 4, 5));
    EXPECT_EQ(days->SelectedDate(), D(2007, 4, 5));
    days->NextSign();
    days->NextSign();
    clock.set(D(2007, 8, 1));
    // GoToToday reads the clock again: 1 August 2007 lies in sign 4, and that day becomes the
    // selected cell and is marked as today.
    days->GoToToday();
    EXPECT_EQ(days->CurrentSign(), 4);
    EXPECT_EQ(days->SelectedDate(), D(2007, 8, 1));
    EXPECT_TRUE(days->Day(days->SelectedCell()).isToday);
}

TEST_F(TropicalGrid, GoToTodayInJanuaryShowsCapricornFromDecember)
{
    start(D(2008, 1, 10));
    EXPECT_EQ(days->CurrentSign(), 9);
    EXPECT_EQ(period(), (TPeriod{D(2007, 12, 22), D(2008, 1, 19)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 1, 10));
    EXPECT_EQ(days->YearHeader().firstText, QStringLiteral("2007"));
    // In the fixed definition Aquarius starts on 20 January, and the next sign moves the selection
    // a month on, to 10 February.
    days->NextSign();
    EXPECT_EQ(period(), (TPeriod{D(2008, 1, 20), D(2008, 2, 18)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 2, 10));
}

// Year steps in a fixed calendar whose Capricorn runs over the turn of the
// year: the grid moves to the same sign a year on or back and keeps the day;
// the year header names the calendar year of the section the sign sits in.
struct FixedYearStep
{
    // The date shown and selected first; stepping back must return to exactly this date.
    TDateTime start;
    const char *headerBefore;
    int step;
    // The period and selected date expected after one step.
    TPeriod period;
    TDateTime selected;
    const char *headerAfter;
};

// The first header text is the calendar year in which the shown Aries-to-Pisces cycle starts. 10
// March 2028 lies in the cycle that began in March 2027 and gives 2027, while 1 April 2028 gives
// 2028; the second text is one more.
const FixedYearStep FixedYearSteps[] = {
    {D(2028, 1, 13), "2027", +1, {D(2028, 12, 22), D(2029, 1, 19)}, D(2029, 1, 13), "2028"},
    {D(2023, 1, 5), "2022", -1, {D(2021, 12, 22), D(2022, 1, 19)}, D(2022, 1, 5), "2021"},
    {D(2027, 12, 25), "2027", +1, {D(2028, 12, 22), D(2029, 1, 19)}, D(2028, 12, 25), "2028"},
    {D(2028, 1, 25), "2027", +1, {D(2029, 1, 20), D(2029, 2, 18)}, D(2029, 1, 25), "2028"},
    {D(2028, 3, 10), "2027", -1, {D(2027, 2, 19), D(2027, 3, 20)}, D(2027, 3, 10), "2026"},
    {D(2028, 4, 1), "2028", -1, {D(2027, 3, 21), D(2027, 4, 19)}, D(2027, 4, 1), "2027"},
};

TEST_F(TropicalGrid, YearStepsOverTheTurnOfTheYear)
{
    for (const FixedYearStep &c : FixedYearSteps) {
        // Labels every failure in this pass with its start date.
        SCOPED_TRACE(DateToStoredDayText(c.start).toStdString());
        start(c.start);
        const int sign = days->CurrentSign();
        EXPECT_EQ(days->YearHeader().firstText, QString::fromUtf8(c.headerBefore));
        c.step > 0 ? days->NextYear() : days->PreviousYear();
        EXPECT_EQ(days->CurrentSign(), sign);
        EXPECT_EQ(period(), c.period);
        EXPECT_EQ(days->SelectedDate(), c.selected);
        EXPECT_EQ(days->YearHeader().firstText, QString::fromUtf8(c.headerAfter));
        EXPECT_EQ(days->YearHeader().secondText, QString::number(QString::fromUtf8(c.headerAfter).toInt() + 1));
        // And back again.
        c.step > 0 ? days->PreviousYear() : days->NextYear();
        // No case lands on a missing day, so stepping back restores the exact start date.
        EXPECT_EQ(days->SelectedDate(), c.start);
        EXPECT_EQ(days->YearHeader().firstText, QString::fromUtf8(c.headerBefore));
    }
}

TEST_F(MonthGrid, MonthsNavigateByCalendarYear)
{
    // In the months definition sign k is month k + 1 of a calendar year, and the header has a
    // single section, so the second width is 0.
    start(D(2008, 2, 15));
    EXPECT_EQ(days->CurrentSign(), 1);
    EXPECT_EQ(period(), (TPeriod{D(2008, 2, 1), D(2008, 2, 29)}));
    EXPECT_EQ(days->YearHeader().firstText, QStringLiteral("2008"));
    EXPECT_EQ(days->YearHeader().secondWidth, 0);
    days->SignButtonClick(11);
    EXPECT_EQ(period(), (TPeriod{D(2008, 12, 1), D(2008, 12, 31)}));
    // NextSign from December crosses into January of the next year, and the selection keeps its
    // day, the 15th.
    days->NextSign();
    EXPECT_EQ(period(), (TPeriod{D(2009, 1, 1), D(2009, 1, 31)}));
    EXPECT_EQ(days->SelectedDate(), D(2009, 1, 15));
    days->PreviousYear();
    EXPECT_EQ(period(), (TPeriod{D(2008, 1, 1), D(2008, 1, 31)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 1, 15));
}

TEST_F(Grid, SelectDateOutsideTheGridFallsBackToCellZero)
{
    start(D(2007, 4, 5));
    QSignalSpy selected(days.get(), &TVisibleDays::dateSelected);
    // A date outside the grid is refused with false, but cell 0 is selected in its place.
    // dateSelected fires once, carrying that cell's date as a double.
    EXPECT_FALSE(days->SelectDate(D(2009, 1, 1)));
    EXPECT_EQ(days->SelectedCell(), 0);
    EXPECT_EQ(days->SelectedDate(), days->Day(0).date);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDouble(), days->Day(0).date);
}

TEST_F(Grid, KeysFocusCellsAndRunCommands)
{
    start(D(2007, 4, 5));   // Aries: cells 2 to 31 in the period
    struct Case { int cell; Key key; bool ctrl, shift; Action::Kind kind; int target; };
    // The grid's last cell is 41, and cells 14 to 20 form the third row. Plain arrows move one
    // cell and give None at a row or grid edge. Ctrl with an arrow jumps to the row's end or to
    // the column's top or bottom cell. Ctrl+Home and Ctrl+End go to the period's first and last
    // cells, and Shift to the grid's. Home alone means GoToToday.
    const Case cases[] = {
        {20, Key::Home, false, false, Action::GoToToday, -1},
        {20, Key::Home, false, true, Action::FocusCell, 0},
        {20, Key::Home, true, false, Action::FocusCell, 2},
        {20, Key::End, false, true, Action::FocusCell, 41},
        {20, Key::End, true, false, Action::FocusCell, 31},
        {20, Key::End, false, false, Action::NotAGridKey, -1},
        {20, Key::Left, false, false, Action::FocusCell, 19},
        {14, Key::Left, false, false, Action::None, -1},
        {20, Key::Left, true, false, Action::FocusCell, 14},
        {20, Key::Right, true, false, Action::FocusCell, 20},
        {16, Key::Right, false, false, Action::FocusCell, 17},
        {20, Key::Right, false, false, Action::None, -1},
        {13, Key::Right, false, false, Action::None, -1},
        {20, Key::Up, false, false, Action::FocusCell, 13},
        {3, Key::Up, false, false, Action::None, -1},
        {20, Key::Up, true, false, Action::FocusCell, 6},
        {20, Key::Down, true, false, Action::FocusCell, 41},
        {38, Key::Down, false, false, Action::None, -1},
        {20, Key::PageUp, true, false, Action::PreviousSign, -1},
        {20, Key::PageDown, true, false, Action::NextSign, -1},
        {20, Key::PageDown, false, false, Action::NotAGridKey, -1},
        {20, Key::PageUp, false, true, Action::NotAGridKey, -1},
        {20, Key::Enter, false, false, Action::EditOrNewNote, -1},
        {20, Key::Delete, false, false, Action::DeleteNote, -1},
    };
    for (const Case &c : cases) {
        const Action a = days->ActionForKey(c.cell, c.key, c.ctrl, c.shift);
        EXPECT_EQ(a.kind, c.kind) << "cell " << c.cell << " key " << int(c.key);
        // The target cell is checked only for focus actions.
        if (c.kind == Action::FocusCell) {
            EXPECT_EQ(a.cell, c.target) << "cell " << c.cell << " key " << int(c.key);
        }
    }

    // Ctrl+End selects the period's last day.
    days->HandleKey(20, Key::End, true, false);
    EXPECT_EQ(days->SelectedDate(), D(2007, 4, 19));
    // HandleKey carries the action out: Ctrl+PageDown moves to Taurus.
    days->HandleKey(20, Key::PageDown, true, false);
    EXPECT_EQ(days->CurrentSign(), 1);
}

TEST_F(Grid, DoubleClickOnTheSameDayButton)
{
    start(D(2007, 4, 5));
    const TDateTime t = D(2007, 4, 5) + 0.5;
    const double ms = 1.0 / MsPerDay;
    // The last argument is the double-click interval in milliseconds. A second click on the same
    // cell within it returns true, and every click selects its cell.
    EXPECT_FALSE(days->ClickDayButton(10, t, 500));
    EXPECT_EQ(days->SelectedCell(), 10);
    EXPECT_TRUE(days->ClickDayButton(10, t + 400 * ms, 500));
    EXPECT_FALSE(days->ClickDayButton(11, t + 600 * ms, 500));   // another button
    // The previous click was on cell 11, so this click starts a new pair.
    EXPECT_FALSE(days->ClickDayButton(10, t + 700 * ms, 500));
    // This click comes 600 ms after the one at 700 ms, beyond the 500 ms interval.
    EXPECT_FALSE(days->ClickDayButton(10, t + 1300 * ms, 500));  // too slow
    EXPECT_EQ(days->SelectedDate(), days->Day(10).date);
}

TEST(GridTexts, DayButtonCaptionFormat)
{
    struct Case { const char *longFormat, *expected; };
    // The caption keeps the day and full month of the long date format in their order, drops the
    // weekday and year, and lower-cases the month. A long format without both a day and a full
    // month name falls back to "d. mmmm".
    const Case cases[] = {
        {"dddd, mmmm d, yyyy", "mmmm d"},
        {"dddd, d. mmmm yyyy", "d. mmmm"},
        {"dd MMMM yyyy", "dd mmmm"},
        {"yyyy-mm-dd", "d. mmmm"},
        {"mmmm yyyy", "d. mmmm"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DayButtonCaptionFormat(QString::fromLatin1(c.longFormat)),
                  QString::fromLatin1(c.expected)) << c.longFormat;
    EXPECT_EQ(DayButtonCaption(D(2007, 9, 21), TFormatSettings::us()), QStringLiteral("September 21"));
    EXPECT_EQ(DayButtonCaption(D(2007, 9, 21), TFormatSettings::german()),
              QStringLiteral("21. September"));
}

TEST(GridTexts, SelectedDayCaption)
{
    const TDateTime today = D(2008, 3, 1);
    EXPECT_EQ(SelectedDayCaption(today, today, TFormatSettings::us()), QStringLiteral("Today"));
    // Any other date gets its short weekday, short month, year, and the standard sign's name in
    // parentheses.
    EXPECT_EQ(SelectedDayCaption(D(2008, 1, 25), today, TFormatSettings::us()),
              QStringLiteral("Fri, Jan 25, 2008 - (Aquarius)"));
    EXPECT_EQ(SelectedDayCaption(D(2008, 1, 10), today, TFormatSettings::german()),
              QStringLiteral("Do, 10. Jan 2008 - (Capricorn)"));
}

TEST(GridTexts, WeekdayCaptions)
{
    const auto monday = WeekdayCaptions(true, D(2007, 4, 5), TFormatSettings::us());
    EXPECT_EQ(monday[0], QStringLiteral("Monday"));
    EXPECT_EQ(monday[6], QStringLiteral("Sunday"));
    const auto sunday = WeekdayCaptions(false, D(2007, 4, 5), TFormatSettings::german());
    EXPECT_EQ(sunday[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(sunday[1], QStringLiteral("Montag"));
    // Of the values checked, only 7 gives weeks starting on Sunday.
    EXPECT_FALSE(WeekStartsOnMonday(7));
    EXPECT_TRUE(WeekStartsOnMonday(1));
    EXPECT_TRUE(WeekStartsOnMonday(6));
}

TEST(GridTexts, CellColoursFirstStateThatApplies)
{
    struct Case { TDayInfo day; int listBack, buttonBack; };
    // Colours follow a precedence: the first row gets the selected colours, a today cell beats a
    // plain in-period cell, and that beats a cell of a neighbouring sign. Only the first row gets
    // the active button colour, and each font index is its background index plus one.
    const Case cases[] = {
        {{0, true, true, true}, CalSelectedBackColor, CalBtnActiveBackColor},
        {{0, false, true, true}, CalTodayBackColor, CalBtnInactiveBackColor},
        {{0, false, true, false}, CalCurrSignBackColor, CalBtnInactiveBackColor},
        {{0, false, false, false}, CalPrevNextSignBackColor, CalBtnInactiveBackColor},
    };
    for (const Case &c : cases) {
        const TCellColorIndexes i = CellColorIndexes(c.day);
        EXPECT_EQ(i.listBack, c.listBack);
        EXPECT_EQ(i.listFont, c.listBack + 1);
        EXPECT_EQ(i.buttonBack, c.buttonBack);
        EXPECT_EQ(i.buttonFont, c.buttonBack + 1);
    }
}

TEST_F(Grid, ChangingTheDefinitionKeepsTheSelectedDate)
{
    start(D(2008, 1, 15));
    ASSERT_TRUE(days->SelectDate(D(2008, 1, 10)));
    const TZodiacDefinition tropical = Tropical();
    // The new definition places the kept date in its own period: fixed-date Capricorn first, then
    // January in the months definition, and on return to the computed definition, Capricorn of
    // zodiac year 2007.
    days->ChangeDefinition(&tropical);
    EXPECT_EQ(days->SelectedDate(), D(2008, 1, 10));
    EXPECT_EQ(days->CurrentSign(), 9);
    EXPECT_EQ(period(), (TPeriod{D(2007, 12, 22), D(2008, 1, 19)}));
    const TZodiacDefinition months = Months();
    days->ChangeDefinition(&months);
    EXPECT_EQ(days->CurrentSign(), 0);
    EXPECT_EQ(period(), (TPeriod{D(2008, 1, 1), D(2008, 1, 31)}));
    EXPECT_EQ(days->SelectedDate(), D(2008, 1, 10));
    days->ChangeDefinition(&def);
    EXPECT_EQ(period(), SignPeriod(2007, 9));
}

TEST_F(Grid, TodayMarkMovesAtMidnight)
{
    // 0.999 of a day puts the clock just before midnight.
    start(D(2007, 4, 5) + 0.999);
    const int before = days->CellOfDate(D(2007, 4, 5));
    ASSERT_TRUE(days->Day(before).isToday);
    EXPECT_FALSE(days->RefreshToday());   // same day: nothing to redraw

    QSignalSpy marks(days.get(), &TVisibleDays::marksChanged);
    clock.set(D(2007, 4, 6) + 0.0001);
    // Just after midnight the mark moves to 6 April, the call returns true, and marksChanged is
    // emitted once.
    EXPECT_TRUE(days->RefreshToday());
    EXPECT_EQ(marks.count(), 1);
    EXPECT_FALSE(days->Day(before).isToday);
    EXPECT_TRUE(days->Day(days->CellOfDate(D(2007, 4, 6))).isToday);
}
