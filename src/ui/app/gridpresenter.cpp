/*
 * Connects the open calendar's grid model to the window's widgets in both directions. The
 * constructor subscribes to the model's signals, which lead to refills (fillCell,
 * fillSelectedDayList), recolouring, header and sign-text updates. wireWidgets sends clicks,
 * focus, keys and right presses from each cell's button and list, and from the selected-day list,
 * to handlers that call the model or emit requests for the window. m_current holds the entry
 * selected in a list; the edit, delete and menu requests act on it. m_inFocusChange guards the
 * loop between the model selecting a cell and a list taking focus.
 */
#include "ui/app/gridpresenter.h"

#include "core/app/opencalendar.h"
#include "core/calendar/visibledays.h"
#include "core/datetime/formatsettings.h"
#include "core/recurrence/calendardatalist.h"
#include "core/store/layerlist.h"
#include "ui/app/prompt.h"
#include "ui/app/rtfview.h"
#include "ui/calendar/daybutton.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/signbar.h"
#include "ui/controls/mnemonics.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// Copies the entry's reference, layer and alarm flag into a display line; the caller supplies the
// text, already formatted.
TDayLine lineOf(const TLBoxNoteData &entry, const QString &text)
{
    TDayLine line;
    line.entry = entry.ref();
    line.subject = text;
    line.layerId = entry.layerId;
    line.hasAlarm = entry.hasAlarm();
    return line;
}

// The grid keys of the model; false for any other key.
bool gridKey(int key, TVisibleDays::Key &out)
{
    switch (key) {
    case Qt::Key_Return:
    // Both Return and the keypad Enter map to the model's Enter.
    case Qt::Key_Enter: out = TVisibleDays::Key::Enter; return true;
    case Qt::Key_Delete: out = TVisibleDays::Key::Delete; return true;
    case Qt::Key_Home: out = TVisibleDays::Key::Home; return true;
    case Qt::Key_End: out = TVisibleDays::Key::End; return true;
    case Qt::Key_Left: out = TVisibleDays::Key::Left; return true;
    case Qt::Key_Right: out = TVisibleDays::Key::Right; return true;
    case Qt::Key_Up: out = TVisibleDays::Key::Up; return true;
    case Qt::Key_Down: out = TVisibleDays::Key::Down; return true;
    case Qt::Key_PageUp: out = TVisibleDays::Key::PageUp; return true;
    case Qt::Key_PageDown: out = TVisibleDays::Key::PageDown; return true;
    default: return false;
    }
}

} // namespace

TGridPresenter::TGridPresenter(TOpenCalendar &calendar, const Widgets &widgets,
                               const TFormatSettings &formats, TPrompt &prompt, QObject *parent)
    : QObject(parent), m_calendar(calendar), m_widgets(widgets), m_formats(formats), m_prompt(prompt)
{
    // From here on, every model signal below ends in a refill, a recolour or a header or text
    // update of the widgets.
    TVisibleDays *days = &m_calendar.days();
    connect(days, &TVisibleDays::datesChanged, this, &TGridPresenter::onDatesChanged);
    connect(days, &TVisibleDays::marksChanged, this, &TGridPresenter::onMarksChanged);
    connect(days, &TVisibleDays::dateSelected, this, &TGridPresenter::onDateSelected);
    connect(days, &TVisibleDays::signTextsChanged, this, &TGridPresenter::showSignTexts);
    // A sign button press reported by the model goes straight to the sign bar.
    connect(days, &TVisibleDays::signButtonPressed, m_widgets.signBar, &TSignBar::PressSignButton);
    connect(days, &TVisibleDays::yearHeaderChanged, this, &TGridPresenter::updateYearHeader);
    connect(&m_calendar, &TOpenCalendar::changed, this, &TGridPresenter::calendarChanged);
    connect(&m_calendar, &TOpenCalendar::definitionChanged, this, &TGridPresenter::ApplyDefinition);

    // The model and the captions get the same week start, so the captions line up with the cells'
    // columns.
    const bool monday = WeekStartsOnMonday(m_formats.firstDayOfWeek);
    days->SetWeekStart(monday);
    showWeekdayCaptions(monday);
    wireWidgets();
}

TGridPresenter::~TGridPresenter() = default;

void TGridPresenter::wireWidgets()
{
    TVisibleDays *days = &m_calendar.days();
    connect(m_widgets.signBar, &TSignBar::signClicked, days, &TVisibleDays::SignButtonClick);
    connect(m_widgets.signBar, &TSignBar::headerResizedByUser, this, &TGridPresenter::updateYearHeader);
    // Each lambda captures its cell index, so a click reaches the handlers with the cell number.
    // The selected-day list is wired after the loop; the handlers tell it apart because
    // indexOfList gives it a negative index.
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        TDayButton *button = m_widgets.grid->button(i);
        connect(button, &TDayButton::clicked, this, [this, i] { dayButtonClicked(i); });
        connect(button, &TDayButton::rightPressed, this,
                [this, i](const QPoint &pos) { dayButtonRightPressed(i, pos); });
        wireList(m_widgets.grid->list(i));
    }
    wireList(m_widgets.selectedDayList);
}

void TGridPresenter::wireList(TDayListBox *list)
{
    // The handler returns whether the key was used; false leaves the key to the list's normal
    // handling.
    list->keyHandler = [this](TDayListBox *l, QKeyEvent *e) { return listKey(l, e); };
    list->hintProvider = [this](const TDayLine &line) { return lineHint(line); };
    connect(list, &TDayListBox::focusEntered, this, &TGridPresenter::listFocused);
    connect(list, &TDayListBox::focusLeft, this, &TGridPresenter::listFocusLost);
    connect(list, &TDayListBox::lineChosen, this, &TGridPresenter::selectEntryOf);
    // The line's entry becomes current first. A negative row means the double-click hit no line,
    // so a new note is requested instead of an edit.
    connect(list, &TDayListBox::lineDoubleClicked, this, [this](TDayListBox *l, int row) {
        selectEntryOf(l);
        if (row >= 0)
            emit editEntryRequested();
        else
            emit newNoteRequested();
    });
    connect(list, &TDayListBox::rightPressed, this,
            [this](TDayListBox *l, int, const QPoint &globalPos) {
                // The list's selected line becomes the current entry before the menu is requested,
                // so the menu acts on it.
                selectEntryOf(l);
                emit entryMenuRequested(globalPos);
            });
}

void TGridPresenter::showWeekdayCaptions(bool monday)
{
    const auto captions = WeekdayCaptions(monday, m_calendar.clock().today(), m_formats);
    for (int c = 0; c < 7; ++c)
        m_widgets.grid->weekdayPanel(c)->setText(captions[size_t(c)]);
    // Kept so that ApplyWeekStart can tell when the weekday names themselves have changed.
    m_weekdayCaption0 = captions[0];
}

// ------------------------------------------------------------------ definitions

void TGridPresenter::ListDefinitions(const QString &resourceFolder, const QString &stored,
                                     const QSet<QString> &reserved, QMenu *menu, QActionGroup *group)
{
    // Kept for later chooseDefinition calls, which pass the same names to the model.
    m_reserved = reserved;
    const QStringList messages = m_calendar.LoadDefinitions(resourceFolder, stored, m_reserved);
    const TDefinitionList &list = m_calendar.definitionList();
    QString usedMnemonics;
    // Each item's object name is the definition identifier, which chooseDefinition and
    // CheckedCalendar compare against. The label comes from Mnemonics::Assign with the letters
    // already used.
    for (int i = 0; i < list.identifiers.size(); ++i) {
        auto *item = new QAction(Mnemonics::Assign(list.identifiers[i], usedMnemonics), menu);
        item->setObjectName(list.identifiers[i]);
        item->setCheckable(true);
        item->setChecked(i == list.checked);
        group->addAction(item);
        menu->addAction(item);
        // The captured index assumes the items stay in the definition list's order.
        connect(item, &QAction::triggered, this, [this, i] { chooseDefinition(i); });
        m_calendarItems.append(item);
    }
    // All load problems are reported together, in one warning, once the menu is built.
    if (!messages.isEmpty())
        m_prompt.Warning(UserPrompt::ApplicationTitle(), DefinitionWarningText(messages));
}

void TGridPresenter::chooseDefinition(int index)
{
    // An index outside the listed items does nothing.
    if (index < 0 || index >= m_calendarItems.size())
        return;
    // On success the definition is applied (definitionChanged) and the grid
    // keeps the selected date in the new definition's period that holds it.
    const TResult chosen = m_calendar.ChooseDefinition(index, m_reserved);
    if (!chosen) {
        // The definition in use stays, and so does its check mark.
        m_prompt.Warning(UserPrompt::ApplicationTitle(), chosen.error());
        // The check marks are set again from the identifier in use, so the item the user just
        // triggered loses its mark.
        const QString inUse = m_calendar.definition().Identifier();
        for (QAction *item : std::as_const(m_calendarItems))
            item->setChecked(item->objectName() == inUse);
        return;
    }
    m_calendarItems[index]->setChecked(true);
}

QString TGridPresenter::CheckedCalendar() const
{
    for (const QAction *item : m_calendarItems)
        if (item->isChecked())
            return item->objectName();
    // When no item is checked, for example before ListDefinitions, this fallback name is returned.
    return QStringLiteral("Zodiac");
}

void TGridPresenter::ApplyDefinition()
{
    // The 2x pictures are read only when a screen is dense enough for them.
    const TAppliedDefinition applied =
        ::ApplyDefinition(m_calendar.definition(), qGuiApp->devicePixelRatio() > 1 ? 2 : 1);
    // Images are converted in order, so each pixmap keeps the index of its sign.
    auto pixmaps = [](const QList<QImage> &images) {
        QVector<QPixmap> result;
        for (const QImage &image : images)
            result.append(QPixmap::fromImage(image));
        return result;
    };
    // When there are no hot glyphs, an empty vector is passed for them.
    m_widgets.signBar->setGlyphs(pixmaps(applied.normalGlyphs),
                                 applied.hasHotGlyphs ? pixmaps(applied.hotGlyphs) : QVector<QPixmap>(),
                                 pixmaps(applied.normalGlyphs2x), pixmaps(applied.hotGlyphs2x));
    QStringList hints;
    for (const QString &hint : applied.tooltips)
        hints << hint;
    m_widgets.signBar->setHints(hints);
    m_pictures = applied.pictures;
    m_widgets.previousSign->setToolTip(applied.previousTooltip);
    m_widgets.nextSign->setToolTip(applied.nextTooltip);
    // Resetting the shown sign makes the next showSignTexts load the new definition's text instead
    // of skipping it as unchanged.
    m_shownTextSign = -1;
    updateYearHeader();
}

void TGridPresenter::ApplyWeekStart(bool force)
{
    TVisibleDays &days = m_calendar.days();
    const bool monday = WeekStartsOnMonday(m_formats.firstDayOfWeek);
    // The captions are computed before the decision, because the language test compares them with
    // the stored first caption.
    const auto captions = WeekdayCaptions(monday, m_calendar.clock().today(), m_formats);
    const bool differs = monday != days.WeekStartsOnMonday();
    // The language changed when the first panel no longer names cell 0's day.
    const bool renamed = m_weekdayCaption0 != captions[0];
    if (!differs && !renamed && !force)
        return;
    // The captions are rewritten when anything changed or when force is set; the model is only
    // touched when the week start or the language differs.
    for (int c = 0; c < 7; ++c)
        m_widgets.grid->weekdayPanel(c)->setText(captions[size_t(c)]);
    m_weekdayCaption0 = captions[0];
    if (!differs && !renamed)
        return;
    // The selection is saved before the week start changes and selected again afterwards; in
    // between, the period start and end are set again to their current values.
    const TDateTime selected = days.SelectedDate();
    days.SetWeekStart(monday);
    days.SetPeriodStart(days.PeriodStart());
    days.SetPeriodEnd(days.PeriodEnd());
    days.SelectDate(selected);
}

void TGridPresenter::updateYearHeader()
{
    // Without a loaded definition there is no header to show.
    if (!m_calendar.definition().IsLoaded())
        return;
    // The header widths are worked out for the sign bar's button size.
    const TYearHeader header = m_calendar.days().YearHeader(TSignBar::ButtonSize);
    m_widgets.signBar->setHeader(header.firstWidth, header.secondWidth, header.firstText,
                                 header.secondText);
}

// ------------------------------------------------------------------ colours

void TGridPresenter::LoadColors(SettingsStore &settings)
{
    m_colors.Load(settings);
    applyColors();
}

void TGridPresenter::SaveColors(SettingsStore &settings) const
{
    m_colors.Save(settings);
}

void TGridPresenter::SetColorScheme(const TSLVColorScheme &scheme)
{
    m_colors.CopyFrom(scheme);
    applyColors();
}

void TGridPresenter::applyColors()
{
    // Highlight colours are the same for every cell, while recolorCell picks colours from each
    // day's own state.
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        m_widgets.grid->list(i)->setHighlightColors(m_colors.GetQColor(CalHighlightedBackColor),
                                                    m_colors.GetQColor(CalHighlightedFontColor));
        recolorCell(i);
    }
    TDayListBox *selected = m_widgets.selectedDayList;
    selected->setColors(m_colors.GetQColor(TabSelectedBackColor1),
                        m_colors.GetQColor(TabSelectedFontColor));
    selected->setStripeColor(m_colors.GetQColor(TabSelectedBackColor2));
    selected->setHighlightColors(m_colors.GetQColor(TabHighNoteBackColor),
                                 m_colors.GetQColor(TabHighNoteFontColor));
    // Only the colours changed, not the lines, so a repaint is enough.
    selected->viewport()->update();
    emit colorsApplied();
}

void TGridPresenter::recolorCell(int index)
{
    // The day's state is mapped to four scheme indexes, which lets a mark change recolour the
    // cells without refilling them.
    const TCellColorIndexes c = CellColorIndexes(m_calendar.days().Day(index));
    m_widgets.grid->button(index)->setColors(m_colors.GetQColor(c.buttonBack),
                                             m_colors.GetQColor(c.buttonFont));
    m_widgets.grid->list(index)->setColors(m_colors.GetQColor(c.listBack),
                                           m_colors.GetQColor(c.listFont));
}

// ------------------------------------------------------------------ what the model reports

void TGridPresenter::onDatesChanged()
{
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        // The button caption and the accessible name both come from the cell's current date; the
        // list takes the same name as its button.
        m_widgets.grid->button(i)->setText(DayButtonCaption(m_calendar.days().Day(i).date, m_formats));
        m_widgets.grid->button(i)->setAccessibleName(FormatDateTime(QStringLiteral("dddddd"), m_calendar.days().Day(i).date, m_formats));
        m_widgets.grid->list(i)->setAccessibleName(m_widgets.grid->button(i)->accessibleName());
        // The cell now shows another date, and its list is refilled with the selection kept where
        // FillDayList can place it.
        fillCell(i, true);
    }
}

void TGridPresenter::onMarksChanged()
{
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        recolorCell(i);
}

void TGridPresenter::onDateSelected(TDateTime date, int cell)
{
    // The window hears of the date before the lists and texts are updated.
    emit dateSelected(date);
    fillSelectedDayList(date, true);
    // The description follows the selected day's sign for the built-in texts.
    showSignTexts(m_calendar.days().DescriptionSign());
    // The cell's list takes focus only when the model named a cell, the grid is visible and no
    // focus change is already under way. The flag stops listFocused from calling FocusCell back
    // into the model during this setFocus.
    if (cell >= 0 && m_widgets.grid->isVisible() && !m_inFocusChange) {
        TDayListBox *list = m_widgets.grid->list(cell);
        if (!list->hasFocus()) {
            m_inFocusChange = true;
            list->setFocus(Qt::OtherFocusReason);
            m_inFocusChange = false;
        }
    }
}

void TGridPresenter::refreshDayLists(bool keepSelection)
{
    // Refills every cell and then the selected-day list for the model's selected date.
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        fillCell(i, keepSelection);
    fillSelectedDayList(m_calendar.days().SelectedDate(), keepSelection);
}

void TGridPresenter::calendarChanged(const TCalendarChange &change)
{
    if (!change.layers.isEmpty() || !change.layersRewritten.isEmpty()) {
        // Whole layers were read again, which frees the entries the lists
        // showed: nothing stays selected.
        refreshDayLists(false);
        return;
    }
    // Beyond this many entries, working out their days costs more than
    // refilling the page.
    constexpr qsizetype FewEntries = 32;
    // Each note and alarm id that was added, changed or removed becomes one reference; task ids
    // are never collected.
    std::vector<TEntryRef> refs;
    auto collect = [&refs](const TCalendarChange::Ids &ids, EntryKind kind) {
        for (const QList<int> *list : {&ids.added, &ids.changed, &ids.removed}) {
            for (int id : *list)
                refs.push_back({id, kind});
        }
    };
    collect(change.notes, EntryKind::Note);
    collect(change.alarms, EntryKind::Alarm);
    if (refs.empty())
        return; // tasks only
    const TCalendarDataList *data = m_calendar.calendarData();
    // For example, 20 notes and 13 alarms give 33 references, which is more than 32, so the whole
    // page is refilled. Missing data also refills the page, which clears every list.
    if (!data || qsizetype(refs.size()) > FewEntries) {
        refreshDayLists(true);
        return;
    }
    // The days an entry stood on are the lists that show it; the days it
    // stands on now are those a single entry covers. A recurring one may
    // stand anywhere: the page is refilled.
    std::vector<const TLBoxNoteData *> now;
    for (const TEntryRef &ref : refs) {
        // An id that is not found adds no day, but lists still showing it are caught by the line
        // check in touches.
        const TLBoxNoteData *entry = data->FindEntryById(ref.id, ref.kind);
        if (entry && entry->recurs()) {
            refreshDayLists(true);
            return;
        }
        if (entry)
            now.push_back(entry);
    }
    // A list needs refilling when one of its lines refers to a changed entry, or when a found
    // entry now covers its day. A note moved from the 3rd to the 5th therefore refills both cells.
    auto touches = [&](const TDayListBox *list, TDateTime day) {
        for (const TDayLine &line : list->lineModel()->lines()) {
            if (std::find(refs.begin(), refs.end(), line.entry) != refs.end())
                return true;
        }
        return std::any_of(now.begin(), now.end(), [day](const TLBoxNoteData *e) { return e->coversDay(day); });
    };
    for (int i = 0; i < TDayGrid::CellCount; ++i) {
        if (touches(m_widgets.grid->list(i), m_calendar.days().Day(i).date))
            fillCell(i, true);
    }
    const TDateTime selected = m_calendar.days().SelectedDate();
    // The selected-day list is tested against the model's selected date, not a cell's date.
    if (touches(m_widgets.selectedDayList, selected))
        fillSelectedDayList(selected, true);
}

void TGridPresenter::fillCell(int index, bool keepSelection)
{
    TDayListBox *list = m_widgets.grid->list(index);
    const TCalendarDataList *data = m_calendar.calendarData();
    // Without calendar data the list is emptied.
    if (!data) {
        list->setLines({});
        return;
    }
    // The selected line's entry is passed to FillDayList, which reports the row where that entry
    // now sits, so the selection survives the refill. When keepSelection is false an empty
    // reference is passed, and nothing is selected.
    const TDayLine *selected = keepSelection ? list->selectedLine() : nullptr;
    const TCalendarDataList::DayLines filled
        = data->FillDayList(m_calendar.days().Day(index).date, selected ? selected->entry : TEntryRef{});
    QVector<TDayLine> lines;
    lines.reserve(int(filled.lines.size()));
    for (const TCalendarDataList::DayLine &l : filled.lines)
        lines.append(lineOf(*l.entry, l.text));
    list->setLines(std::move(lines));
    // A negative index means the kept entry is not on this day, so no row is selected.
    if (filled.selectedIndex >= 0)
        list->selectRow(filled.selectedIndex);
}

void TGridPresenter::fillSelectedDayList(TDateTime date, bool keepSelection)
{
    TDayListBox *list = m_widgets.selectedDayList;
    const TCalendarDataList *data = m_calendar.calendarData();
    if (!data) {
        list->setLines({});
        return;
    }
    const TDayLine *selected = keepSelection ? list->selectedLine() : nullptr;
    const TCalendarDataList::DayLines filled
        = data->FillDayList(date, selected ? selected->entry : TEntryRef{});
    QVector<TDayLine> lines;
    lines.reserve(int(filled.lines.size()));
    for (const TCalendarDataList::DayLine &l : filled.lines) {
        TDayLine line = lineOf(*l.entry, l.text);
        // Only the selected-day list carries a time text, worked out for the date given.
        line.timeText = SelectedDayTimeText(*l.entry, date);
        lines.append(line);
    }
    list->setLines(std::move(lines));
    if (filled.selectedIndex >= 0)
        list->selectRow(filled.selectedIndex);
}

void TGridPresenter::showSignTexts(int k)
{
    const TZodiacDefinition &definition = m_calendar.definition();
    if (!definition.IsLoaded())
        return;
    const TDateTime selected = m_calendar.days().SelectedDate();
    // A definition with its own descriptions does not use the standard sign, so it is held at -1
    // and cannot force a reload; otherwise the selected date's standard sign counts too.
    const int standard = definition.HasOwnDescriptions() ? -1 : StandardSignOfDate(selected);
    // When both the sign and the standard sign are unchanged, the text on show is already right
    // and nothing is loaded.
    if (k == m_shownTextSign && standard == m_shownStandardSign)
        return;
    m_shownTextSign = k;
    m_shownStandardSign = standard;
    const TSignTexts texts = ShowSignTexts(definition, m_texts, k, selected);
    QTextBrowser *viewer = m_widgets.signText;
    switch (texts.kind) {
    case TSignTexts::Rtf:
        ShowRtf(*viewer, texts.rtf);
        break;
    case TSignTexts::Lines:
        ShowLines(*viewer, texts.lines);
        break;
    case TSignTexts::Empty:
        viewer->clear();
        break;
    }
    // The picture is made at the label's pixel ratio; a null image leaves the previous pixmap in
    // place.
    if (const QImage picture = m_pictures.picture(texts.pictureIndex, m_widgets.picture->devicePixelRatioF());
        !picture.isNull())
        m_widgets.picture->setPixmap(QPixmap::fromImage(picture));
}

// ------------------------------------------------------------------ what the user does

void TGridPresenter::focusCell(int index)
{
    if (index < 0 || index >= TDayGrid::CellCount)
        return;
    // Focusing a cell's list selects the cell (see listFocused).
    TDayListBox *list = m_widgets.grid->list(index);
    // Focusing the list leads to listFocused, which tells the model about the cell.
    list->setFocus(Qt::OtherFocusReason);
    if (!list->hasFocus()) {
        // Not visible (in the tray, or before the first show): select the
        // cell all the same.
        m_calendar.days().FocusCell(index);
    }
}

void TGridPresenter::dayButtonClicked(int index)
{
    // A second click on the same button within the double-click time makes a
    // new note for the day.
    const bool again = m_calendar.days().ClickDayButton(index, m_calendar.clock().now(),
                                                        QApplication::doubleClickInterval());
    // The click is recorded with the model before focus moves to the cell.
    focusCell(index);
    if (again)
        emit newNoteRequested();
}

void TGridPresenter::dayButtonRightPressed(int index, const QPoint &globalPos)
{
    // The click is recorded for the double-click timing, but a right press never requests a new
    // note.
    m_calendar.days().ClickDayButton(index, m_calendar.clock().now(),
                                     QApplication::doubleClickInterval());
    focusCell(index);
    // No line stays selected and the current entry is cleared, so the menu is requested for the
    // day and not for an entry.
    m_widgets.grid->list(index)->clearLineSelection();
    SetCurrentEntry(0, 0, 0);
    emit entryMenuRequested(globalPos);
}

void TGridPresenter::listFocused(TDayListBox *list)
{
    // A negative index means the selected-day list; focusing it makes its selected line the
    // current entry.
    const int index = m_widgets.grid->indexOfList(list);
    if (index < 0) {
        selectEntryOf(list);
        return;
    }
    // During onDateSelected's own setFocus the model already has this cell, so FocusCell is
    // skipped.
    if (!m_inFocusChange)
        m_calendar.days().FocusCell(index);
    // A cell that gains focus starts with no line selected and no current entry until a line is
    // chosen.
    list->clearLineSelection();
    SetCurrentEntry(0, 0, 0);
}

void TGridPresenter::listFocusLost(TDayListBox *list)
{
    // Only cell lists drop their selection when they lose focus; the selected-day list keeps its
    // selection.
    if (m_widgets.grid->indexOfList(list) < 0)
        return;
    list->clearLineSelection();
    list->viewport()->update();
}

bool TGridPresenter::listKey(TDayListBox *list, QKeyEvent *event)
{
    TVisibleDays::Key key;
    if (!gridKey(event->key(), key))
        return false;   // not a grid key: the list handles it
    const int index = m_widgets.grid->indexOfList(list);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    TVisibleDays::KeyAction action;
    // Cell lists let the model decide; the selected-day list acts only on Enter and Delete.
    if (index >= 0) {
        action = m_calendar.days().HandleKey(index, key, ctrl, shift);
    } else if (key == TVisibleDays::Key::Enter) {
        action.kind = TVisibleDays::KeyAction::EditOrNewNote;
    } else if (key == TVisibleDays::Key::Delete) {
        action.kind = TVisibleDays::KeyAction::DeleteNote;
    } else {
        return false;   // the selected-day list keeps its own keys
    }
    switch (action.kind) {
    case TVisibleDays::KeyAction::EditOrNewNote:
        // Enter edits the current entry when there is one to edit; otherwise it requests a new
        // note.
        if (CanEditEntry())
            emit editEntryRequested();
        else
            emit newNoteRequested();
        return true;
    case TVisibleDays::KeyAction::DeleteNote:
        // Delete is consumed even when the current entry cannot be deleted.
        if (CanDeleteEntry())
            emit deleteEntryRequested();
        return true;
    case TVisibleDays::KeyAction::NotAGridKey:
        // Plain End, Page Up and Page Down move in the list as usual.
        return false;
    // Any other action consumes the key.
    default:
        return true;
    }
}

void TGridPresenter::selectEntryOf(TDayListBox *list)
{
    const TDayLine *line = list->selectedLine();
    // With no selected line the current entry is cleared; either way the window is told.
    if (line)
        m_current.Select(line->entry, line->layerId);
    else
        m_current.Clear();
    emit currentEntryChanged();
}

QString TGridPresenter::lineHint(const TDayLine &line) const
{
    const TCalendarDataList *data = m_calendar.calendarData();
    // The hint is looked up by id each time, so a line whose entry is no longer found shows no
    // hint.
    const TLBoxNoteData *entry = data ? data->FindEntryById(line.entry.id, line.entry.kind) : nullptr;
    return entry ? data->HintText(*entry) : QString();
}

// ------------------------------------------------------------------ the current entry

void TGridPresenter::SetCurrentEntry(int noteId, int alarmId, int layerId)
{
    // All three set to zero means there is no current entry; DeleteCurrentEntry only acts on ids
    // above zero.
    m_current.noteId = noteId;
    m_current.alarmId = alarmId;
    m_current.layerId = layerId;
    emit currentEntryChanged();
}

bool TGridPresenter::CanEditEntry() const
{
    return m_current.EditEnabled();
}

bool TGridPresenter::CanDeleteEntry() const
{
    // Deleting also depends on what the entry's layer allows.
    return m_current.DeleteEnabled(m_calendar.Capabilities(m_current.layerId));
}

void TGridPresenter::DeleteCurrentEntry()
{
    TNoteWrite write;
    // When both ids are set, the note takes precedence.
    if (m_current.noteId > 0)
        write = m_calendar.DeleteNote(m_current.noteId);
    else if (m_current.alarmId > 0)
        write = m_calendar.DeleteAlarm(m_current.alarmId);
    else
        return;
    // A failure with an empty message is not reported. The current entry is cleared after every
    // delete that was attempted.
    if (!write.ok && !write.message.isEmpty())
        m_prompt.Warning(UserPrompt::ApplicationTitle(), write.message);
    SetCurrentEntry(0, 0, 0);
}

// ------------------------------------------------------------------ Find

void TGridPresenter::Find(const QString &text)
{
    // Start resets the search, so Find amounts to the first FindNext for the new text.
    m_search.Start(text);
    FindNext();
}

void TGridPresenter::FindNext()
{
    const TCalendarDataList *data = m_calendar.calendarData();
    if (!data)
        return;
    // Without a hit, the page and the selection stay as they are.
    const TNoteSearch::Hit hit = m_search.FindNext(*data, m_prompt);
    if (!hit.found)
        return;
    // Showing the hit's date moves the page; the cell holding that date is then read back as the
    // selected cell.
    m_calendar.days().ShowSignOfDate(hit.date);
    const int cell = m_calendar.days().SelectedCell();
    if (cell < 0)
        return;
    TDayListBox *list = m_widgets.grid->list(cell);
    // The hit's position is used as the row in that cell's list, and selecting the row makes its
    // entry current.
    list->selectRow(hit.position);
    selectEntryOf(list);
}

// ------------------------------------------------------------------ texts

QString TGridPresenter::SignNameOfDate(TDateTime date) const
{
    // Without a loaded definition there is no sign name, so an empty string is returned.
    if (!m_calendar.definition().IsLoaded())
        return QString();
    return ::SignNameOfDate(m_calendar.definition(), date, m_calendar.sunSigns());
}

QStringList TGridPresenter::DateStatusTexts(TDateTime date) const
{
    if (!m_calendar.definition().IsLoaded())
        return {};
    const TDateStatus status
        = ShowDateStatus(m_calendar.definition(), date, m_formats, m_calendar.sunSigns());
    // Four texts in a fixed order: the date, the day of the year, the day number and the sign.
    return {status.selectedDate, status.dayOfYear, status.dayNumber, status.sign};
}

QString TGridPresenter::SelectedDayCaption(TDateTime date) const
{
    return ::SelectedDayCaption(date, m_calendar.clock().today(), m_formats);
}
