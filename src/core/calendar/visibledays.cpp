/*
 * Keeps the 42 day cells, the selection and every navigation step, plus free helpers for captions
 * and cell colours. ShowSign is the hub: it finds a sign's period (computed through SignStart and
 * SignPeriod, or fixed through FixedPeriod), sets the header year, lays the cells out with
 * SetPeriodStart then SetPeriodEnd and reselects a day. The commands set m_shownYear and
 * m_currentSign, mostly through PressSignButton, before calling ShowSign. Each change is reported
 * through the signals, so the window repaints only what changed.
 */
#include "core/calendar/visibledays.h"

#include "core/calendar/colorscheme.h"
#include "core/calendar/standarddescriptions.h"
#include "core/datetime/formatsettings.h"

#include <algorithm>
#include <cmath>

namespace {

int YearOf(TDateTime day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    return y;
}

int MonthOf(TDateTime day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    return m;
}

// The Monday of the week of a date.
TDateTime MondayOf(TDateTime day)
{
    // Needs DayOfWeek to count Monday as 1: a Wednesday (3) steps back two days.
    return DateOf(day) - (DayOfWeek(day) - 1);
}

} // namespace

// Start, end and selection all equal today, so the first ShowSign finds no offset (it needs end
// after start) and selects today or the period's start.
TVisibleDays::TVisibleDays(const TZodiacDefinition *definition, const Clock &clock, QObject *parent)
    : QObject(parent), m_def(definition), m_clock(clock)
{
    const TDateTime today = m_clock.today();
    for (TDayInfo &d : m_days) {
        d.date = today;
        d.isToday = true;
    }
    m_periodStart = m_periodEnd = m_selectedDate = today;
    m_shownYear = m_headerYear = YearOf(today);
}

// ---------------------------------------------------------------- layout

void TVisibleDays::SetPeriodStart(TDateTime x)
{
    m_periodStart = DateOf(x);
    // Cell 0 is the first day of the week holding the period's first day, one day earlier for
    // Sunday weeks. With Monday weeks, a period starting on a Wednesday leaves cells 0 and 1
    // outside it.
    TDateTime first = MondayOf(m_periodStart);
    if (!m_monday)
        first -= 1;
    const TDateTime today = m_clock.today();
    for (int i = 0; i < CellCount; ++i) {
        TDayInfo &d = m_days[size_t(i)];
        d.date = first + i;
        // m_periodEnd is still the old end here; when it lies before the new start, every cell
        // from the start on is marked until SetPeriodEnd runs. ShowSign sets the start first
        // because SetPeriodEnd drops an end before the current start.
        d.inPeriod = m_periodEnd >= m_periodStart
                         ? (d.date >= m_periodStart && d.date <= m_periodEnd)
                         : d.date >= m_periodStart;
        d.isToday = d.date == today;
    }
    emit datesChanged();
    emit marksChanged();
}

bool TVisibleDays::RefreshToday()
{
    const TDateTime today = m_clock.today();
    bool changed = false;
    for (TDayInfo &d : m_days) {
        const bool isToday = d.date == today;
        changed |= d.isToday != isToday;
        d.isToday = isToday;
    }
    if (changed)
        emit marksChanged();
    return changed;
}

void TVisibleDays::SetPeriodEnd(TDateTime x)
{
    x = DateOf(x);
    if (x < m_periodStart)
        return;
    m_periodEnd = x;
    for (TDayInfo &d : m_days)
        d.inPeriod = d.date >= m_periodStart && d.date <= m_periodEnd;
    emit marksChanged();
}

void TVisibleDays::SetWeekStart(bool monday)
{
    m_monday = monday;
}

int TVisibleDays::CellOfDate(TDateTime date) const
{
    // Dates are whole days, so the difference is the index: 41 days after cell 0 gives 41, while
    // 42 days or an earlier date gives -1.
    const double i = DateOf(date) - m_days[0].date;
    return i >= 0 && i < CellCount ? int(i) : -1;
}

int TVisibleDays::FirstCellInPeriod() const
{
    for (int i = 0; i < CellCount; ++i)
        if (m_days[size_t(i)].inPeriod)
            return i;
    return -1;
}

int TVisibleDays::LastCellInPeriod() const
{
    for (int i = CellCount - 1; i >= 0; --i)
        if (m_days[size_t(i)].inPeriod)
            return i;
    return -1;
}

// ---------------------------------------------------------------- selection

void TVisibleDays::SelectCell(int cell, bool select)
{
    // Deselecting clears only this cell; selecting leaves exactly one selected cell.
    if (cell < 0 || cell >= CellCount)
        return;
    TDayInfo &target = m_days[size_t(cell)];
    if (!select) {
        if (target.selected) {
            target.selected = false;
            emit marksChanged();
        }
        return;
    }
    if (!target.selected) {
        // A day of the neighbouring period shows that period's sign.
        int k = m_currentSign;
        // Example: with sign 0 current, a day before the period gives (0 + 11) % 12 = 11 and a day
        // after it gives 1. This reads m_currentSign, so the button of the period's sign must be
        // pressed first.
        if (target.date < m_periodStart)
            k = (m_currentSign + 11) % 12;
        else if (target.date > m_periodEnd)
            k = (m_currentSign + 1) % 12;
        m_descriptionSign = k;
        emit signTextsChanged(k);
    }
    bool changed = false;
    for (int i = 0; i < CellCount; ++i) {
        TDayInfo &d = m_days[size_t(i)];
        if (d.selected != (i == cell)) {
            d.selected = i == cell;
            changed = true;
        }
    }
    if (changed)
        emit marksChanged();
}

bool TVisibleDays::SelectDate(TDateTime d)
{
    m_selectedDate = DateOf(d);
    int i = CellOfDate(m_selectedDate);
    const bool inGrid = i >= 0;
    // A date off the grid is replaced by cell 0's date, so after this call m_selectedDate names a
    // shown day.
    if (!inGrid) {
        m_selectedDate = m_days[0].date;
        i = 0;
    }
    SelectCell(i, true);
    // The status follows the date actually selected.
    emit dateSelected(m_selectedDate, i);
    return inGrid;
}

int TVisibleDays::SelectedCell() const
{
    for (int i = 0; i < CellCount; ++i)
        if (m_days[size_t(i)].selected)
            return i;
    return -1;
}

void TVisibleDays::FocusCell(int cell)
{
    if (cell < 0 || cell >= CellCount)
        return;
    m_selectedDate = m_days[size_t(cell)].date;
    SelectCell(cell, true);
    emit dateSelected(m_selectedDate, cell);
}

bool TVisibleDays::ClickDayButton(int cell, TDateTime now, int doubleClickMs)
{
    if (cell < 0 || cell >= CellCount)
        return false;
    FocusCell(cell);
    bool second = false;
    if (m_lastClickedCell == cell) {
        // The gap is counted in whole milliseconds from TDateTime day fractions. A negative gap,
        // as after the clock is set back, is not a double click.
        const double ms = std::round((now - m_lastClickTime) * MsPerDay);
        second = ms >= 0 && ms <= doubleClickMs;
    }
    // A double click is used up: a third click starts over.
    m_lastClickedCell = second ? -1 : cell;
    m_lastClickTime = now;
    return second;
}

// ---------------------------------------------------------------- signs and years

void TVisibleDays::PressSignButton(int k)
{
    if (k < 0 || k > 11)
        return;
    m_currentSign = k;
    emit signButtonPressed(k);
}

TYearHeader TVisibleDays::YearHeader(int buttonWidth) const
{
    TYearHeader h = YearHeaderLayout(*m_def, m_shownYear, buttonWidth);
    h.firstText = QString::number(m_headerYear);
    h.secondText = QString::number(m_headerYear + 1);
    return h;
}

void TVisibleDays::ShowSign(int k, int b)
{
    k = std::clamp(k, 0, 11);
    // 1. The selected day's offset in the old period.
    double offset = -1;
    // Example: in the period 1 to 30 March with 10 March selected, the offset is 9. A selection
    // past the end keeps the last day's offset, one before the start keeps 0, and a one-day period
    // keeps -1.
    if (m_periodEnd > m_periodStart) {
        if (m_selectedDate > m_periodEnd)
            offset = m_periodEnd - m_periodStart;
        else if (m_selectedDate >= m_periodStart)
            offset = m_selectedDate - m_periodStart;
        else
            offset = 0;
    }

    TPeriod period;
    if (m_def->IsComputed()) {
        // 2. A computed sign; signs that begin in January or February belong to
        //    the zodiac year before their calendar year, and so does a December
        //    sign reached from a day outside December.
        const TDateTime s = SignStart(m_shownYear, k);
        // Sign k starts in the next calendar year when k + 1 is at least its start month, e.g.
        // sign 10 starting in January (11 >= 1). A December start counts as next year only when
        // the selected date is outside December. s uses the old shown year, and only its month is
        // read.
        bool nextYear = !(k + 1 < MonthOf(s));
        if (MonthOf(s) == 12)
            nextYear = MonthOf(m_selectedDate) != 12;
        if (b >= 0)
            m_shownYear = nextYear ? b - 1 : b;
        period = SignPeriod(m_shownYear, k);
        m_headerYear = m_shownYear;
    } else {
        // 3. A fixed period.
        const TZodiacDefinition::Sign &sign = m_def->SignAt(k);
        // The same test on the fixed start month; y is the calendar year of the period's first
        // day.
        const bool nextYear = k + 1 >= sign.start.month;
        int y = 0;
        if (b < 0) {
            y = nextYear ? m_shownYear + 1 : m_shownYear;
        } else {
            y = b;
            m_shownYear = nextYear ? b - 1 : b;
        }
        period = FixedPeriod(*m_def, k, y);
        // The header's second section holds the signs that begin in the next
        // calendar year; a sign shown there names its own year second.
        m_headerYear = k >= YearHeaderLayout(*m_def, m_shownYear).firstNextYearSign ? y - 1 : y;
    }
    emit yearHeaderChanged();

    // 4. Lay the grid out.
    SetPeriodStart(period.first);
    SetPeriodEnd(period.last);

    // 5. The sign's description and picture.
    m_descriptionSign = k;
    // SelectDate below may reset the description sign through SelectCell from m_currentSign, so
    // callers press k's button first.
    emit signTextsChanged(k);

    // 6. Keep the offset, else today, else the nearest day of the period.
    const double length = m_periodEnd - m_periodStart;
    TDateTime d = 0;
    const TDateTime today = m_clock.today();
    // Example: offset 30 in a new period of length 29 fails the first test. Today is then taken if
    // it lies in the period; otherwise the offset is clamped to 29, the last day. Offset -1 clamps
    // to 0, the first day.
    if (offset >= 0 && offset <= length) {
        d = m_periodStart + offset;
    } else if (today >= m_periodStart && today <= m_periodEnd) {
        d = today;
    } else {
        d = m_periodStart + std::min(std::max(offset, 0.0), length);
    }
    SelectDate(d);
}

void TVisibleDays::ShowSignOfDate(TDateTime d)
{
    d = DateOf(d);
    const int k = SignOfDate(*m_def, d);
    const int year = YearOf(d);
    m_shownYear = year;
    // The December rule of ShowSign decides by the selected date's month: let
    // it see the date being shown, not the one being left.
    m_selectedDate = d;
    PressSignButton(k);
    ShowSign(k, year);
    // The period found for d's calendar year can start after d, as with a January day in a sign
    // that began in December. The sign is then shown from the year before.
    if (m_periodStart > d) {
        PressSignButton(k);
        ShowSign(k, year - 1);
    }
    SelectDate(d);
}

void TVisibleDays::ChangeDefinition(const TZodiacDefinition *definition)
{
    const TDateTime remembered = m_selectedDate;
    m_def = definition;
    emit yearHeaderChanged();
    ShowSignOfDate(remembered);
}

// ---------------------------------------------------------------- commands

void TVisibleDays::SignButtonClick(int k)
{
    PressSignButton(k);
    ShowSign(k, -1);
}

TDateTime TVisibleDays::MoveMonths(TDateTime date, int months)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    // Counting months from year 0 makes the carry plain division: 31 January 2024 plus 1 gives
    // index 24289, year 2024, month 2, and the day is cut to 29. The year is clamped, the month
    // kept.
    int index = y * 12 + (m - 1) + months;
    y = index / 12;
    m = index % 12 + 1;
    y = std::clamp(y, MinYear, MaxYear);
    return EncodeDate(y, m, std::min(d, DaysInMonth(y, m)));
}

void TVisibleDays::PreviousYear()
{
    MoveYear(-1);
}

void TVisibleDays::NextYear()
{
    MoveYear(+1);
}

void TVisibleDays::MoveYear(int step)
{
    const int n = m_shownYear + step;
    int y = 0, m = 0, d = 0;
    DecodeDate(m_selectedDate, y, m, d);
    // delta is the selected day's calendar year minus the zodiac year, and the moved day keeps it
    // in the new zodiac year. Nothing moves if either year would leave the range.
    const int delta = y - m_shownYear;
    // The grid never goes before year 1 or beyond 9999.
    if (n < MinYear || n > MaxYear || n + delta < MinYear || n + delta > MaxYear)
        return;
    m_shownYear = n;
    const int year = n + delta;
    // ShowSign takes the year of the period's first day. A computed sign
    // reads it from the selected date's year with its December rule; a fixed
    // period that runs into January is its own year's period moved by a year.
    const int periodYear = m_def->IsComputed() ? year : YearOf(m_periodStart) + step;
    ShowSign(m_currentSign, periodYear);
    const TDateTime moved = EncodeDate(year, m, std::min(d, DaysInMonth(year, m)));
    // A moved day outside the new grid is shown through its own sign, instead of the cell 0 that
    // SelectDate chose.
    if (!SelectDate(moved))
        ShowSignOfDate(moved);
}

void TVisibleDays::PreviousSign()
{
    int target = m_currentSign - 1;
    // From sign 0 the target is sign 11 of the previous zodiac year, which ShowSign(-1) reads from
    // m_shownYear.
    if (m_currentSign == 0) {
        if (m_shownYear - 1 < MinYear)
            return;
        target = 11;
        --m_shownYear;
    }
    const TDateTime before = m_selectedDate;
    PressSignButton(target);
    ShowSign(target, -1);

    // Walk the old selection back month by month into the target sign, as long
    // as each step lands in the sign just before the previous one.
    TDateTime d = before;
    // The walk also ends after 24 steps. When a step breaks off, d stays on that landing day, not
    // the one before it.
    for (int guard = 0; guard < 24 && SignOfDate(*m_def, d) != target; ++guard) {
        const int previous = SignOfDate(*m_def, d);
        d = MoveMonths(d, -1);
        if (SignOfDate(*m_def, d) != (previous + 11) % 12)
            break;
    }
    // SelectDate chose cell 0 for a day off the grid; the period's last day, next to the sign just
    // left, replaces it.
    if (!SelectDate(d))
        SelectDate(m_periodEnd);
}

void TVisibleDays::NextSign()
{
    int target = m_currentSign + 1;
    if (m_currentSign == 11) {
        if (m_shownYear + 1 > MaxYear)
            return;
        target = 0;
        ++m_shownYear;
    }
    const TDateTime before = m_selectedDate;
    PressSignButton(target);
    ShowSign(target, -1);

    TDateTime d = before;
    // Mirrors PreviousSign, moving forward a month at a time; the fallback is the period's first
    // day.
    for (int guard = 0; guard < 24 && SignOfDate(*m_def, d) != target; ++guard) {
        const int previous = SignOfDate(*m_def, d);
        d = MoveMonths(d, 1);
        if (SignOfDate(*m_def, d) != (previous + 1) % 12)
            break;
    }
    if (!SelectDate(d))
        SelectDate(m_periodStart);
}

void TVisibleDays::GoToToday()
{
    ShowSignOfDate(m_clock.today());
}

TVisibleDays::KeyAction TVisibleDays::ActionForKey(int cell, Key key, bool ctrl, bool shift) const
{
    KeyAction a;
    if (cell < 0 || cell >= CellCount)
        return a;
    // Example: cell 17 is row 2, column 3; Ctrl+Left gives 14, Ctrl+Right 20, Ctrl+Up 3 and
    // Ctrl+Down 38.
    const int row = cell / 7, column = cell % 7;
    // Ignores -1, so Ctrl+Home or Ctrl+End with no cell in the period leaves the action None.
    auto focus = [&a](int c) {
        if (c >= 0) {
            a.kind = KeyAction::FocusCell;
            a.cell = c;
        }
    };
    switch (key) {
    case Key::Enter: a.kind = KeyAction::EditOrNewNote; break;
    case Key::Delete: a.kind = KeyAction::DeleteNote; break;
    case Key::Home:
        if (shift)
            focus(0);
        else if (ctrl)
            focus(FirstCellInPeriod());
        else
            a.kind = KeyAction::GoToToday;
        break;
    case Key::End:
        if (shift)
            focus(41);
        else if (ctrl)
            focus(LastCellInPeriod());
        else
            a.kind = KeyAction::NotAGridKey;
        break;
    case Key::Left:
        if (ctrl)
            focus(row * 7);
        else if (column > 0)
            focus(cell - 1);
        break;
    case Key::Right:
        if (ctrl)
            focus(row * 7 + 6);
        else if (column < 6)
            focus(cell + 1);
        break;
    case Key::Up:
        if (ctrl)
            focus(column);
        else if (row > 0)
            focus(cell - 7);
        break;
    case Key::Down:
        if (ctrl)
            focus(35 + column);
        else if (row < 5)
            focus(cell + 7);
        break;
    case Key::PageUp:
        a.kind = ctrl ? KeyAction::PreviousSign : KeyAction::NotAGridKey;
        break;
    case Key::PageDown:
        a.kind = ctrl ? KeyAction::NextSign : KeyAction::NotAGridKey;
        break;
    }
    return a;
}

TVisibleDays::KeyAction TVisibleDays::HandleKey(int cell, Key key, bool ctrl, bool shift)
{
    const KeyAction a = ActionForKey(cell, key, ctrl, shift);
    switch (a.kind) {
    case KeyAction::FocusCell: FocusCell(a.cell); break;
    case KeyAction::GoToToday: GoToToday(); break;
    case KeyAction::PreviousSign: PreviousSign(); break;
    case KeyAction::NextSign: NextSign(); break;
    default: break;
    }
    return a;
}

// ---------------------------------------------------------------- texts and colours

QString DayButtonCaptionFormat(const QString &longDateFormat)
{
    // Lower-casing lets upper-case tokens match. Each token blanks only its first occurrence,
    // longest forms first, so "dddd" is gone before the day search and "d" finds the day itself.
    // Example: "dddd, mmmm d, yyyy" becomes " , mmmm d,  ", where the day at 8 follows "mmmm" at
    // 3, giving mid(3, 6) = "mmmm d".
    QString f = longDateFormat.toLower();
    for (const char *token : {"yyyy", "yy", "dddddd", "ddddd", "dddd", "ddd"}) {
        const qsizetype at = f.indexOf(QLatin1String(token));
        if (at >= 0)
            f.replace(at, qsizetype(qstrlen(token)), QLatin1Char(' '));
    }
    const QLatin1String dayToken = f.contains(QLatin1String("dd")) ? QLatin1String("dd")
                                                                   : QLatin1String("d");
    const qsizetype day = f.indexOf(dayToken);
    const qsizetype month = f.indexOf(QLatin1String("mmmm"));
    if (day < 0 || month < 0)
        return QStringLiteral("d. mmmm");
    if (day < month)
        return f.mid(day, month + 4 - day);
    return f.mid(month, day + dayToken.size() - month);
}

QString DayButtonCaption(TDateTime date, const TFormatSettings &fs)
{
    return FormatDateTime(DayButtonCaptionFormat(fs.longDateFormat), date, fs);
}

QString SelectedDayCaption(TDateTime date, TDateTime today, const TFormatSettings &fs)
{
    if (DateOf(date) == DateOf(today))
        return QStringLiteral("Today");
    QString f = fs.longDateFormat;
    // Dropping one letter turns the first "dddd" and "mmmm" into the short-name tokens "ddd" and
    // "mmm". The sign name is the date's built-in one, whatever definition is loaded.
    qsizetype at = f.indexOf(QLatin1String("dddd"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        f.remove(at, 1);
    at = f.indexOf(QLatin1String("mmmm"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        f.remove(at, 1);
    return FormatDateTime(f, date, fs) + QStringLiteral(" - (")
           + TStandardDescriptions::BuiltInName(StandardSignOfDate(date)) + QLatin1Char(')');
}

std::array<QString, 7> WeekdayCaptions(bool monday, TDateTime today, const TFormatSettings &fs)
{
    TDateTime base = MondayOf(today);
    if (!monday)
        base -= 1;
    std::array<QString, 7> captions;
    for (int t = 0; t < 7; ++t)
        captions[size_t(t)] = FormatDateTime(QStringLiteral("dddd"), base + t, fs);
    return captions;
}

TCellColorIndexes CellColorIndexes(const TDayInfo &day)
{
    // Priority runs selected, today, in period, then neighbouring days; only the selected cell
    // gets the active button colours.
    if (day.selected)
        return {CalBtnActiveBackColor, CalBtnActiveFontColor, CalSelectedBackColor,
                CalSelectedFontColor};
    if (day.isToday)
        return {CalBtnInactiveBackColor, CalBtnInactiveFontColor, CalTodayBackColor,
                CalTodayFontColor};
    if (day.inPeriod)
        return {CalBtnInactiveBackColor, CalBtnInactiveFontColor, CalCurrSignBackColor,
                CalCurrSignFontColor};
    return {CalBtnInactiveBackColor, CalBtnInactiveFontColor, CalPrevNextSignBackColor,
            CalPrevNextSignFontColor};
}
