/*
 * Owns the open calendar behind the main window and keeps the window's day grid, selected-day
 * list, sign bar and sign description in step with it. The constructor and CreateVisibleDays
 * connect the calendar's and the visible-days model's signals to handlers here, with the form as
 * the connection context, so model changes flow out as widget updates: new dates refill every
 * cell, new marks recolour them, and a selection refills the selected-day list and the sign texts.
 * Window commands such as navigation, keys, find and the definition choice go the other way, into
 * the model. Day lines hold pointers into the calendar data, so a reload must empty every list
 * first.
 */
#include "ui/app/mainformcore.h"

#include "core/calendar/visibledays.h"
#include "core/recurrence/calendardatalist.h"
#include "core/settings/settingsstore.h"
#include "core/settings/settingsvalues.h"
#include "core/store/layerlist.h"
#include "ui/app/mainform.h"
#include "ui/store/taskstab.h"
#include "ui/app/prompt.h"
#include "ui/app/rtfview.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/signbar.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTextBrowser>
#include <QToolButton>

namespace {
// Builds one list line from an entry. The line keeps a pointer to the entry, not a copy, so it is
// valid only while the calendar data that holds the entry lives.
TDayLine lineOf(const TLBoxNoteData &entry, const QString &text)
{
    TDayLine line;
    line.entry = &entry;
    line.subject = text;
    line.id = entry.id;
    line.layerId = entry.layerId;
    line.isNote = entry.isNote();
    line.hasAlarm = entry.hasAlarm();
    return line;
}
} // namespace

// The calendar is built from the form's clock and prompt, so the form must provide both before
// this runs. A note change refills every day list, and a definition change reapplies the glyphs,
// hints and year header.
TMainFormCore::TMainFormCore(TMainForm &form)
    : m_form(form), m_calendar(form.clock(), *form.prompt())
{
    QObject::connect(&m_calendar, &TOpenCalendar::notesChanged, &m_form, [this] { RefreshDayLists(); });
    QObject::connect(&m_calendar, &TOpenCalendar::definitionChanged, &m_form, [this] { ApplyDefinition(); });
}

TMainFormCore::~TMainFormCore() = default;

// ------------------------------------------------------------------ construction

void TMainFormCore::OpenSky(const QString &resourceFolder)
{
    m_calendar.OpenSky(resourceFolder);
}

void TMainFormCore::CreateVisibleDays(TDateTime today, bool sundayWeeks)
{
    TVisibleDays *days = &m_calendar.days();
    // Each model signal goes to a handler here. The form is the context object, so the connections
    // end with the window.
    QObject::connect(days, &TVisibleDays::datesChanged, &m_form, [this] { onDatesChanged(); });
    QObject::connect(days, &TVisibleDays::marksChanged, &m_form, [this] { onMarksChanged(); });
    QObject::connect(days, &TVisibleDays::dateSelected, &m_form,
                     [this](TDateTime date, int cell) { onDateSelected(date, cell); });
    QObject::connect(days, &TVisibleDays::signTextsChanged, &m_form,
                     [this](int k) { onSignTextsChanged(k); });
    QObject::connect(days, &TVisibleDays::signButtonPressed, &m_form,
                     [this](int k) { m_form.signBar()->PressSignButton(k); });
    QObject::connect(days, &TVisibleDays::yearHeaderChanged, &m_form,
                     [this] { UpdateYearHeader(); });
    // The model takes "week starts on Monday", which is the inverse of the setting. For example,
    // sundayWeeks false gives Monday-first weeks and Monday-first captions.
    days->SetWeekStart(!sundayWeeks);
    const auto captions = WeekdayCaptions(!sundayWeeks, today, m_form.formats());
    for (int c = 0; c < 7; ++c)
        m_form.grid()->weekdayPanel(c)->setText(captions[size_t(c)]);
    // Cell 0's caption is kept so that ApplyWeekStart can later tell whether the language changed.
    m_weekdayCaption0 = captions[0];
}

QSet<QString> TMainFormCore::reservedNames() const
{
    // A definition may not take the name of one of the window's commands.
    QSet<QString> names;
    // The calendar's own menu items carry definition identifiers as object names. Leaving them out
    // stops each definition from clashing with its own item.
    for (const QAction *action : m_form.findChildren<QAction *>())
        if (!action->objectName().isEmpty() && !m_calendarItems.contains(action))
            names.insert(action->objectName());
    return names;
}

void TMainFormCore::ListDefinitions(const QString &resourceFolder, QMenu *menu, QActionGroup *group)
{
    // Falls back to Zodiac when the setting is absent. The loader also gets the commands' names so
    // that definitions can be checked against them.
    const QString stored = m_form.settings()->ReadText(QString::fromLatin1(SettingName::Calendar),
                                                       QStringLiteral("Zodiac"));
    const QStringList messages = m_calendar.LoadDefinitions(resourceFolder, stored, reservedNames());
    const TDefinitionList &list = m_calendar.definitionList();
    for (int i = 0; i < list.identifiers.size(); ++i) {
        auto *item = new QAction(list.identifiers[i], menu);
        item->setObjectName(list.identifiers[i]);
        item->setCheckable(true);
        item->setChecked(i == list.checked);
        group->addAction(item);
        menu->addAction(item);
        // The index is captured by value, so each item chooses the definition at its own position
        // in the list.
        QObject::connect(item, &QAction::triggered, &m_form, [this, i] { ChooseDefinition(i); });
        m_calendarItems.append(item);
    }
    // Load problems are gathered and shown after the menu is built, in one warning with one
    // message per line.
    if (!messages.isEmpty())
        m_form.prompt()->Warning(QStringLiteral("Selvane"), messages.join(QStringLiteral("\r\n")));
}

TResult TMainFormCore::OpenDatabase(const QString &dataFolder, const QString &resourceFolder)
{
    return m_calendar.Open(dataFolder, resourceFolder);
}

void TMainFormCore::CloseDatabase()
{
    m_calendar.Close();
}

void TMainFormCore::ApplyDefinition()
{
    const TAppliedDefinition applied = ::ApplyDefinition(m_calendar.definition());
    QVector<QPixmap> normal, hot;
    for (const QImage &image : applied.normalGlyphs)
        normal.append(QPixmap::fromImage(image));
    for (const QImage &image : applied.hotGlyphs)
        hot.append(QPixmap::fromImage(image));
    TSignBar *bar = m_form.signBar();
    // Hot glyphs are passed only when the definition has them. Otherwise the bar gets an empty
    // list.
    bar->setGlyphs(normal, applied.hasHotGlyphs ? hot : QVector<QPixmap>());
    QStringList hints;
    for (const QString &hint : applied.tooltips)
        hints << hint;
    bar->setHints(hints);
    m_pictures = applied.pictures;
    m_form.navButton(1)->setToolTip(applied.previousTooltip);
    m_form.navButton(3)->setToolTip(applied.nextTooltip);
    // Forgetting the shown sign makes the next showSignTexts call redraw the description for the
    // new definition instead of skipping it as already shown.
    m_shownTextSign = -1;
    UpdateYearHeader();
}

void TMainFormCore::ApplyWeekStart(bool sundayWeeks, bool force)
{
    const bool monday = !sundayWeeks;
    const TDateTime today = m_form.clock().today();
    const auto captions = WeekdayCaptions(monday, today, m_form.formats());
    // differs is true when the model's current week start is not the requested one.
    const bool differs = monday != m_calendar.days().WeekStartsOnMonday();
    // The language changed when the first panel no longer names cell 0's day.
    const bool renamed = m_weekdayCaption0 != captions[0];
    // When neither the week start nor the language changed, nothing happens unless force asks for
    // the captions to be rewritten anyway.
    if (!differs && !renamed && !force)
        return;
    for (int c = 0; c < 7; ++c)
        m_form.grid()->weekdayPanel(c)->setText(captions[size_t(c)]);
    m_weekdayCaption0 = captions[0];
    // force alone only repaints the captions. The grid is rebuilt only on a real change of week
    // start or language.
    if (!differs && !renamed)
        return;
    // The selected date is kept across the rebuild and selected again at the end. In between, the
    // current period bounds are fed back in after the week start changes, so they are laid out
    // again under the new start.
    const TDateTime selected = m_calendar.days().SelectedDate();
    m_calendar.days().SetWeekStart(monday);
    m_calendar.days().SetPeriodStart(m_calendar.days().PeriodStart());
    m_calendar.days().SetPeriodEnd(m_calendar.days().PeriodEnd());
    m_calendar.days().SelectDate(selected);
}

// ------------------------------------------------------------------ colours

void TMainFormCore::LoadColors(SettingsStore &settings)
{
    m_colors.Load(settings);
    ApplyColors();
}

void TMainFormCore::SaveColors(SettingsStore &settings)
{
    m_colors.Save(settings);
}

void TMainFormCore::ApplyColors()
{
    // Every cell gets the highlight colours first, then its mark-dependent colours from
    // recolorCell.
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        m_form.grid()->list(i)->setHighlightColors(m_colors.GetQColor(CalHighlightedBackColor),
                                                    m_colors.GetQColor(CalHighlightedFontColor));
        recolorCell(i);
    }
    TDayListBox *selected = m_form.selectedDayList();
    selected->setColors(m_colors.GetQColor(TabSelectedBackColor1),
                        m_colors.GetQColor(TabSelectedFontColor));
    selected->setStripeColor(m_colors.GetQColor(TabSelectedBackColor2));
    selected->setHighlightColors(m_colors.GetQColor(TabHighNoteBackColor),
                                 m_colors.GetQColor(TabHighNoteFontColor));
    if (TTasksTab *tasks = m_form.tasksTab())
        tasks->ApplyColors(m_colors);
    selected->viewport()->update();
    // Listeners learn of the new scheme only after all the widgets here have it.
    emit m_form.colorSchemeApplied();
}

QString TMainFormCore::CheckedCalendar() const
{
    // The first checked item wins. With none checked, the name falls back to Zodiac, as in
    // ListDefinitions.
    for (int i = 0; i < m_calendarItems.size(); ++i)
        if (m_calendarItems[i]->isChecked())
            return m_calendarItems[i]->objectName();
    return QStringLiteral("Zodiac");
}

void TMainFormCore::ChooseDefinition(int index)
{
    // Indices outside the menu's items are ignored.
    if (index < 0 || index >= m_calendarItems.size())
        return;
    // On success the definition is applied (definitionChanged) and the grid
    // keeps the selected date in the new definition's period that holds it.
    const TResult chosen = m_calendar.ChooseDefinition(index, reservedNames());
    if (!chosen) {
        // The definition in use stays, and so does its check mark.
        m_form.prompt()->Warning(QStringLiteral("Selvane"), chosen.error());
        // The exclusive group has already moved the check to the clicked item. The check therefore
        // goes back to the item whose name matches the definition still in use.
        for (int i = 0; i < m_calendarItems.size(); ++i)
            m_calendarItems[i]->setChecked(m_calendarItems[i]->objectName() == m_calendar.definition().Identifier());
        return;
    }
    m_calendarItems[index]->setChecked(true);
}

// ------------------------------------------------------------------ grid model

void TMainFormCore::ShowSign(int k, int year)
{
    m_calendar.days().ShowSign(k, year);
}

void TMainFormCore::ShowSignOfDate(TDateTime date)
{
    m_calendar.days().ShowSignOfDate(date);
}

void TMainFormCore::SelectDate(TDateTime date)
{
    m_calendar.days().SelectDate(date);
}

void TMainFormCore::FocusCell(int index)
{
    // This flag is set while onDateSelected moves focus to a cell's list. Ignoring the call then
    // keeps that focus change from feeding back into the model.
    if (m_inFocusChange)
        return;
    m_calendar.days().FocusCell(index);
}

bool TMainFormCore::ClickDayButton(int index, TDateTime now, int doubleClickMs)
{
    return m_calendar.days().ClickDayButton(index, now, doubleClickMs);
}

void TMainFormCore::SignButtonClick(int k)
{
    m_calendar.days().SignButtonClick(k);
}

void TMainFormCore::PreviousYear()
{
    m_calendar.days().PreviousYear();
}

void TMainFormCore::NextYear()
{
    m_calendar.days().NextYear();
}

void TMainFormCore::PreviousSign()
{
    m_calendar.days().PreviousSign();
}

void TMainFormCore::NextSign()
{
    m_calendar.days().NextSign();
}

void TMainFormCore::GoToToday()
{
    m_calendar.days().GoToToday();
}

void TMainFormCore::UpdateYearHeader()
{
    // Without a loaded definition the header is left unchanged.
    if (!m_calendar.definition().IsLoaded())
        return;
    const TYearHeader header = m_calendar.days().YearHeader(TSignBar::ButtonSize);
    m_form.signBar()->setHeader(header.firstWidth, header.secondWidth, header.firstText,
                                header.secondText);
}

// Returns the cell to focus (0 or more), -1 when the key was handled here, or -2 when the key is
// not taken here. Keys other than the eight mapped ones always give -2.
int TMainFormCore::HandleKey(int index, int key, Qt::KeyboardModifiers mods)
{
    TVisibleDays::Key k;
    switch (key) {
    case Qt::Key_Home: k = TVisibleDays::Key::Home; break;
    case Qt::Key_End: k = TVisibleDays::Key::End; break;
    case Qt::Key_Left: k = TVisibleDays::Key::Left; break;
    case Qt::Key_Right: k = TVisibleDays::Key::Right; break;
    case Qt::Key_Up: k = TVisibleDays::Key::Up; break;
    case Qt::Key_Down: k = TVisibleDays::Key::Down; break;
    case Qt::Key_PageUp: k = TVisibleDays::Key::PageUp; break;
    case Qt::Key_PageDown: k = TVisibleDays::Key::PageDown; break;
    default: return -2;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const TVisibleDays::KeyAction action = m_calendar.days().ActionForKey(index, k, ctrl, shift);
    switch (action.kind) {
    case TVisibleDays::KeyAction::FocusCell:
        return action.cell;
    case TVisibleDays::KeyAction::GoToToday:
        m_form.GoToToday();
        return -1;
    case TVisibleDays::KeyAction::PreviousSign:
        m_calendar.days().PreviousSign();
        return -1;
    case TVisibleDays::KeyAction::NextSign:
        m_calendar.days().NextSign();
        return -1;
    case TVisibleDays::KeyAction::None:
        // Page Up and Down without Ctrl scroll the list as usual.
        return (k == TVisibleDays::Key::PageUp || k == TVisibleDays::Key::PageDown) ? -2 : -1;
    default:
        return -1;
    }
}

void TMainFormCore::onDatesChanged()
{
    TDayGrid *grid = m_form.grid();
    const TFormatSettings &fs = m_form.formats();
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        // Captions and contents follow the new dates. Colours are left to onMarksChanged.
        grid->button(i)->setText(DayButtonCaption(m_calendar.days().Day(i).date, fs));
        fillCell(i);
    }
}

void TMainFormCore::onMarksChanged()
{
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        recolorCell(i);
}

void TMainFormCore::recolorCell(int index)
{
    // Each cell's colour indexes come from its day's state. The button and the list each get their
    // own back and font colour.
    const TCellColorIndexes c = CellColorIndexes(m_calendar.days().Day(index));
    m_form.grid()->button(index)->setColors(m_colors.GetQColor(c.buttonBack),
                                            m_colors.GetQColor(c.buttonFont));
    m_form.grid()->list(index)->setColors(m_colors.GetQColor(c.listBack),
                                          m_colors.GetQColor(c.listFont));
}

void TMainFormCore::fillCell(int index)
{
    TDayListBox *list = m_form.grid()->list(index);
    const TCalendarDataList *data = m_calendar.calendarData();
    // Without calendar data the list is emptied.
    if (!data) {
        list->setLines({});
        return;
    }
    // The line selected before the refill is passed as the entry to keep, so FillDayList can
    // report where it sits among the new lines. A negative index selects no row.
    const TDayLine *selected = list->selectedLine();
    const auto *remembered = selected ? static_cast<const TLBoxNoteData *>(selected->entry) : nullptr;
    const TCalendarDataList::DayLines filled = data->FillDayList(m_calendar.days().Day(index).date, remembered);
    QVector<TDayLine> lines;
    lines.reserve(int(filled.lines.size()));
    for (const TCalendarDataList::DayLine &l : filled.lines)
        lines.append(lineOf(*l.entry, l.text));
    list->setLines(std::move(lines));
    if (filled.selectedIndex >= 0)
        list->selectRow(filled.selectedIndex);
}

void TMainFormCore::fillSelectedDayList(TDateTime date)
{
    TDayListBox *list = m_form.selectedDayList();
    const TCalendarDataList *data = m_calendar.calendarData();
    if (!data) {
        list->setLines({});
        return;
    }
    const TDayLine *selected = list->selectedLine();
    const auto *remembered = selected ? static_cast<const TLBoxNoteData *>(selected->entry) : nullptr;
    const TCalendarDataList::DayLines filled = data->FillDayList(date, remembered);
    QVector<TDayLine> lines;
    lines.reserve(int(filled.lines.size()));
    for (const TCalendarDataList::DayLine &l : filled.lines) {
        TDayLine line = lineOf(*l.entry, l.text);
        // Unlike the grid cells, the selected-day list also shows a time text for each entry,
        // worked out for that date.
        line.timeText = SelectedDayTimeText(*l.entry, date);
        lines.append(line);
    }
    list->setLines(std::move(lines));
    if (filled.selectedIndex >= 0)
        list->selectRow(filled.selectedIndex);
}

void TMainFormCore::RefreshDayLists()
{
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        fillCell(i);
    // The grid cells are filled first, then the selected-day list for the model's selected date.
    fillSelectedDayList(m_calendar.days().SelectedDate());
}

void TMainFormCore::ReloadCalendarData()
{
    // With no calendar open nothing is reloaded, and the lists keep their lines.
    if (!m_calendar.IsOpen())
        return;
    // Lines point at entries that the reload frees: empty them first.
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        m_form.grid()->list(i)->setLines({});
    m_form.selectedDayList()->setLines({});
    m_calendar.ReloadLayers();
}

void TMainFormCore::onDateSelected(TDateTime date, int cell)
{
    m_form.ShowDateStatus(date);
    fillSelectedDayList(date);
    // The description follows the selected day's sign for the built-in texts.
    showSignTexts(m_calendar.days().DescriptionSign());
    // Focus moves only for a real cell (index 0 or more), only while the window is visible and
    // only when not already inside a focus change. The flag set around setFocus makes FocusCell
    // ignore any call that this focus change triggers.
    if (cell >= 0 && m_form.isVisible() && !m_inFocusChange) {
        TDayListBox *list = m_form.grid()->list(cell);
        if (!list->hasFocus()) {
            m_inFocusChange = true;
            list->setFocus(Qt::OtherFocusReason);
            m_inFocusChange = false;
        }
    }
}

void TMainFormCore::onSignTextsChanged(int k)
{
    showSignTexts(k);
}

void TMainFormCore::showSignTexts(int k)
{
    if (!m_calendar.definition().IsLoaded())
        return;
    // standard is -1 when the definition brings its own descriptions. Otherwise it is the built-in
    // sign of the selected date, so moving to a day of another built-in sign redraws the texts
    // even when k stays the same.
    const int standard = m_calendar.definition().HasOwnDescriptions()
        ? -1 : StandardSignOfDate(m_calendar.days().SelectedDate());
    // Nothing is redrawn when both the requested sign and the standard sign are the ones already
    // shown.
    if (k == m_shownTextSign && standard == m_shownStandardSign)
        return;
    m_shownTextSign = k;
    m_shownStandardSign = standard;
    const TSignTexts texts = ShowSignTexts(m_calendar.definition(), m_texts, k, m_calendar.days().SelectedDate());
    QTextBrowser *viewer = m_form.richSign();
    switch (texts.kind) {
    case TSignTexts::Rtf:
        ShowRtf(*viewer, texts.rtf);
        break;
    case TSignTexts::Lines:
        viewer->clear();
        for (const QString &line : texts.lines)
            viewer->append(line);
        break;
    case TSignTexts::Empty:
        viewer->clear();
        break;
    }
    // A picture index outside the definition's pictures leaves the current picture in place.
    if (texts.pictureIndex >= 0 && texts.pictureIndex < m_pictures.size())
        m_form.picture()->setPixmap(QPixmap::fromImage(m_pictures[texts.pictureIndex]));
}

// ------------------------------------------------------------------ entries

bool TMainFormCore::IsOutlookLayer(int layerId) const
{
    return m_calendar.IsOutlookLayer(layerId);
}

QString TMainFormCore::EntryHint(int id, bool isNote) const
{
    // Returns an empty hint when there is no calendar data or no entry with that id and kind.
    const TCalendarDataList *data = m_calendar.calendarData();
    if (!data)
        return QString();
    const TLBoxNoteData *entry = data->FindEntryById(id, isNote ? EntryKind::Note : EntryKind::Alarm);
    return entry ? entry->hintText() : QString();
}

void TMainFormCore::DeleteNote(int id)
{
    (void)m_calendar.DeleteNote(id);
}

void TMainFormCore::DeleteAlarm(int id)
{
    (void)m_calendar.DeleteAlarm(id);
}

void TMainFormCore::ResetFind(const QString &text)
{
    // A new search text restarts the search, so the next FindNext begins from the search's start.
    m_search.Start(text);
}

void TMainFormCore::FindNext()
{
    const TCalendarDataList *data = m_calendar.calendarData();
    if (!data)
        return;
    // The search walks the calendar data and may use the prompt. When nothing is found, the grid
    // and lists stay as they are.
    const TNoteSearch::Hit hit = m_search.FindNext(*data, *m_form.prompt());
    if (!hit.found)
        return;
    // The grid jumps to the hit's date, and the row is selected in whichever cell is selected
    // afterwards. With no selected cell, the hit is not shown in any list.
    m_calendar.days().ShowSignOfDate(hit.date);
    const int cell = m_calendar.days().SelectedCell();
    if (cell < 0)
        return;
    TDayListBox *list = m_form.grid()->list(cell);
    list->selectRow(hit.position);
    m_form.SelectEntryOf(list);
}

// ------------------------------------------------------------------ texts

QString TMainFormCore::SignNameOfDate(TDateTime date) const
{
    // The sign name is empty until a definition is loaded.
    if (!m_calendar.definition().IsLoaded())
        return QString();
    return ::SignNameOfDate(m_calendar.definition(), date, m_calendar.sunSigns());
}

QStringList TMainFormCore::DateStatusTexts(TDateTime date) const
{
    if (!m_calendar.definition().IsLoaded())
        return {};
    const TDateStatus status = ShowDateStatus(m_calendar.definition(), date, m_form.formats(), m_calendar.sunSigns());
    // Four texts in a fixed order: the date, its day of the year, its day number and its sign.
    // Without a loaded definition the list is empty.
    return {status.selectedDate, status.dayOfYear, status.dayNumber, status.sign};
}

QString TMainFormCore::SelectedDayCaption(TDateTime date) const
{
    return ::SelectedDayCaption(date, m_form.clock().today(), m_form.formats());
}
