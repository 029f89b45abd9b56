#include "ui/app/mainformcore.h"

#include "core/calendar/visibledays.h"
#include "core/recurrence/calendardatalist.h"
#include "core/settings/settingsstore.h"
#include "core/settings/settingsvalues.h"
#include "core/sky/signlist.h"
#include "core/store/layerlist.h"
#include "core/store/notestore.h"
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

TMainFormCore::TMainFormCore(TMainForm &form) : m_form(form) {}

TMainFormCore::~TMainFormCore()
{
    // The grid model refers to the definition; it goes first.
    m_days.reset();
    m_notes.reset();
    m_data.reset();
    m_layers.reset();
}

// ------------------------------------------------------------------ construction

void TMainFormCore::OpenSky(const QString &resourceFolder)
{
    m_signList = std::make_unique<TSignList>(QDir(resourceFolder).filePath(QStringLiteral("Planets.zdb")));
    for (int k = 0; k < 12; ++k)
        m_sunSigns[size_t(k)] = {m_signList->signName(k), m_signList->entryDay(k),
                                 m_signList->entryMonth(k)};
}

void TMainFormCore::CreateVisibleDays(TDateTime today, bool sundayWeeks)
{
    m_days = std::make_unique<TVisibleDays>(&m_definition, m_form.clock());
    QObject::connect(m_days.get(), &TVisibleDays::datesChanged, &m_form, [this] { onDatesChanged(); });
    QObject::connect(m_days.get(), &TVisibleDays::marksChanged, &m_form, [this] { onMarksChanged(); });
    QObject::connect(m_days.get(), &TVisibleDays::dateSelected, &m_form,
                     [this](TDateTime date, int cell) { onDateSelected(date, cell); });
    QObject::connect(m_days.get(), &TVisibleDays::signTextsChanged, &m_form,
                     [this](int k) { onSignTextsChanged(k); });
    QObject::connect(m_days.get(), &TVisibleDays::signButtonPressed, &m_form,
                     [this](int k) { m_form.signBar()->PressSignButton(k); });
    QObject::connect(m_days.get(), &TVisibleDays::yearHeaderChanged, &m_form,
                     [this] { UpdateYearHeader(); });
    m_days->SetWeekStart(!sundayWeeks);
    const auto captions = WeekdayCaptions(!sundayWeeks, today, m_form.formats());
    for (int c = 0; c < 7; ++c)
        m_form.grid()->weekdayPanel(c)->setText(captions[size_t(c)]);
    m_weekdayCaption0 = captions[0];
}

QSet<QString> TMainFormCore::reservedNames() const
{
    // A definition may not take the name of one of the window's commands.
    QSet<QString> names;
    for (const QAction *action : m_form.findChildren<QAction *>())
        if (!action->objectName().isEmpty() && !m_calendarItems.contains(action))
            names.insert(action->objectName());
    return names;
}

void TMainFormCore::ListDefinitions(const QString &resourceFolder, QMenu *menu, QActionGroup *group)
{
    m_definitionFolder = QDir(resourceFolder).filePath(QStringLiteral("XML"));
    const QString stored = m_form.settings()->ReadText(QString::fromLatin1(SettingName::Calendar),
                                                       QStringLiteral("Zodiac"));
    const QSet<QString> reserved = reservedNames();
    m_definitionList = ::ListDefinitions(DefinitionFiles(m_definitionFolder), stored, reserved);
    QStringList messages = m_definitionList.rejected;
    m_definition = LoadChosenDefinition(m_definitionFolder, m_definitionList, reserved, &messages);

    for (int i = 0; i < m_definitionList.identifiers.size(); ++i) {
        auto *item = new QAction(m_definitionList.identifiers[i], menu);
        item->setObjectName(m_definitionList.identifiers[i]);
        item->setCheckable(true);
        item->setChecked(i == m_definitionList.checked);
        group->addAction(item);
        menu->addAction(item);
        QObject::connect(item, &QAction::triggered, &m_form, [this, i] { ChooseDefinition(i); });
        m_calendarItems.append(item);
    }
    if (!messages.isEmpty())
        m_form.prompt()->Warning(QStringLiteral("Selvane"), messages.join(QStringLiteral("\r\n")));
}

bool TMainFormCore::OpenDatabase(const QString &dataFolder, const QString &resourceFolder,
                                 QString &error)
{
    const QString dataFile = QDir(dataFolder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
    const QString templateFile
        = QDir(resourceFolder).filePath(QString::fromLatin1(ZodiacDB::TemplateFileName));
    if (!m_db.Open(dataFile, templateFile) || !m_db.CheckSchema()) {
        error = m_db.errorText();
        m_db.Close();
        return false;
    }
    return true;
}

void TMainFormCore::LoadCalendarData()
{
    m_layers = std::make_unique<TLayerList>(m_db.connection());
    m_layers->LoadLayerList();
    m_data = std::make_unique<TCalendarDataList>(m_db.connection(), *m_layers, m_form.clock());
    m_data->LoadVisibleLayers();
    m_notes = std::make_unique<NoteStore>(m_db.connection(), *m_layers, *m_data, *m_form.prompt());
    m_notes->setRefreshHandler([this] { RefreshDayLists(); });
}

void TMainFormCore::CloseDatabase()
{
    // The lists hold prepared statements of the connection: they go first.
    m_notes.reset();
    m_data.reset();
    m_layers.reset();
    m_db.Close();
}

void TMainFormCore::ApplyDefinition()
{
    const TAppliedDefinition applied = ::ApplyDefinition(m_definition);
    QVector<QPixmap> normal, hot;
    for (const QImage &image : applied.normalGlyphs)
        normal.append(QPixmap::fromImage(image));
    for (const QImage &image : applied.hotGlyphs)
        hot.append(QPixmap::fromImage(image));
    TSignBar *bar = m_form.signBar();
    bar->setGlyphs(normal, applied.hasHotGlyphs ? hot : QVector<QPixmap>());
    QStringList hints;
    for (const QString &hint : applied.tooltips)
        hints << hint;
    bar->setHints(hints);
    m_pictures = applied.pictures;
    m_form.navButton(1)->setToolTip(applied.previousTooltip);
    m_form.navButton(3)->setToolTip(applied.nextTooltip);
    m_shownTextSign = -1;
    UpdateYearHeader();
}

void TMainFormCore::ApplyWeekStart(bool sundayWeeks, bool force)
{
    if (!m_days)
        return;
    const bool monday = !sundayWeeks;
    const TDateTime today = m_form.clock().today();
    const auto captions = WeekdayCaptions(monday, today, m_form.formats());
    const bool differs = monday != m_days->WeekStartsOnMonday();
    // The language changed when the first panel no longer names cell 0's day.
    const bool renamed = m_weekdayCaption0 != captions[0];
    if (!differs && !renamed && !force)
        return;
    for (int c = 0; c < 7; ++c)
        m_form.grid()->weekdayPanel(c)->setText(captions[size_t(c)]);
    m_weekdayCaption0 = captions[0];
    if (!differs && !renamed)
        return;
    const TDateTime selected = m_days->SelectedDate();
    m_days->SetWeekStart(monday);
    m_days->SetPeriodStart(m_days->PeriodStart());
    m_days->SetPeriodEnd(m_days->PeriodEnd());
    m_days->SelectDate(selected);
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
    emit m_form.colorSchemeApplied();
}

QString TMainFormCore::CheckedCalendar() const
{
    for (int i = 0; i < m_calendarItems.size(); ++i)
        if (m_calendarItems[i]->isChecked())
            return m_calendarItems[i]->objectName();
    return QStringLiteral("Zodiac");
}

void TMainFormCore::ChooseDefinition(int index)
{
    if (index < 0 || index >= m_calendarItems.size())
        return;
    const QString identifier = m_definitionList.identifiers[index];
    TZodiacDefinition next;
    QString error;
    if (!next.LoadDefinition(m_definitionFolder, identifier, reservedNames(), &error)) {
        // The definition in use stays, and so does its check mark.
        m_form.prompt()->Warning(QStringLiteral("Selvane"), error);
        for (int i = 0; i < m_calendarItems.size(); ++i)
            m_calendarItems[i]->setChecked(m_calendarItems[i]->objectName() == m_definition.Identifier());
        return;
    }
    m_calendarItems[index]->setChecked(true);
    m_definition = std::move(next);
    ApplyDefinition();
    // The selected date stays selected, in the new definition's period that
    // holds it (a period across the new year may have begun the year before).
    m_days->ChangeDefinition(&m_definition);
}

// ------------------------------------------------------------------ grid model

void TMainFormCore::ShowSign(int k, int year)
{
    m_days->ShowSign(k, year);
}

void TMainFormCore::ShowSignOfDate(TDateTime date)
{
    m_days->ShowSignOfDate(date);
}

void TMainFormCore::SelectDate(TDateTime date)
{
    m_days->SelectDate(date);
}

void TMainFormCore::FocusCell(int index)
{
    if (m_inFocusChange)
        return;
    m_days->FocusCell(index);
}

bool TMainFormCore::ClickDayButton(int index, TDateTime now, int doubleClickMs)
{
    return m_days->ClickDayButton(index, now, doubleClickMs);
}

void TMainFormCore::SignButtonClick(int k)
{
    m_days->SignButtonClick(k);
}

void TMainFormCore::PreviousYear()
{
    m_days->PreviousYear();
}

void TMainFormCore::NextYear()
{
    m_days->NextYear();
}

void TMainFormCore::PreviousSign()
{
    m_days->PreviousSign();
}

void TMainFormCore::NextSign()
{
    m_days->NextSign();
}

void TMainFormCore::GoToToday()
{
    m_days->GoToToday();
}

void TMainFormCore::UpdateYearHeader()
{
    if (!m_definition.IsLoaded())
        return;
    const TYearHeader header = m_days->YearHeader(TSignBar::ButtonSize);
    m_form.signBar()->setHeader(header.firstWidth, header.secondWidth, header.firstText,
                                header.secondText);
}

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
    const TVisibleDays::KeyAction action = m_days->ActionForKey(index, k, ctrl, shift);
    switch (action.kind) {
    case TVisibleDays::KeyAction::FocusCell:
        return action.cell;
    case TVisibleDays::KeyAction::GoToToday:
        m_form.GoToToday();
        return -1;
    case TVisibleDays::KeyAction::PreviousSign:
        m_days->PreviousSign();
        return -1;
    case TVisibleDays::KeyAction::NextSign:
        m_days->NextSign();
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
        grid->button(i)->setText(DayButtonCaption(m_days->Day(i).date, fs));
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
    const TCellColorIndexes c = CellColorIndexes(m_days->Day(index));
    m_form.grid()->button(index)->setColors(m_colors.GetQColor(c.buttonBack),
                                            m_colors.GetQColor(c.buttonFont));
    m_form.grid()->list(index)->setColors(m_colors.GetQColor(c.listBack),
                                          m_colors.GetQColor(c.listFont));
}

void TMainFormCore::fillCell(int index)
{
    TDayListBox *list = m_form.grid()->list(index);
    if (!m_data) {
        list->setLines({});
        return;
    }
    const TDayLine *selected = list->selectedLine();
    const auto *remembered = selected ? static_cast<const TLBoxNoteData *>(selected->entry) : nullptr;
    const TCalendarDataList::DayLines filled = m_data->FillDayList(m_days->Day(index).date, remembered);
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
    if (!m_data) {
        list->setLines({});
        return;
    }
    const TDayLine *selected = list->selectedLine();
    const auto *remembered = selected ? static_cast<const TLBoxNoteData *>(selected->entry) : nullptr;
    const TCalendarDataList::DayLines filled = m_data->FillDayList(date, remembered);
    QVector<TDayLine> lines;
    lines.reserve(int(filled.lines.size()));
    for (const TCalendarDataList::DayLine &l : filled.lines) {
        TDayLine line = lineOf(*l.entry, l.text);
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
    fillSelectedDayList(m_days->SelectedDate());
}

void TMainFormCore::ReloadCalendarData()
{
    if (!m_data)
        return;
    m_layers->LoadLayerList();
    // Lines point at entries that the reload frees: empty them first.
    for (int i = 0; i < TDayGrid::CellCount; ++i)
        m_form.grid()->list(i)->setLines({});
    m_form.selectedDayList()->setLines({});
    m_data->LoadVisibleLayers();
}

void TMainFormCore::onDateSelected(TDateTime date, int cell)
{
    m_form.ShowDateStatus(date);
    fillSelectedDayList(date);
    // The description follows the selected day's sign for the built-in texts.
    showSignTexts(m_days->DescriptionSign());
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
    if (!m_definition.IsLoaded())
        return;
    const int standard = m_definition.HasOwnDescriptions()
        ? -1 : StandardSignOfDate(m_days->SelectedDate());
    if (k == m_shownTextSign && standard == m_shownStandardSign)
        return;
    m_shownTextSign = k;
    m_shownStandardSign = standard;
    const TSignTexts texts = ShowSignTexts(m_definition, m_texts, k, m_days->SelectedDate());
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
    if (texts.pictureIndex >= 0 && texts.pictureIndex < m_pictures.size())
        m_form.picture()->setPixmap(QPixmap::fromImage(m_pictures[texts.pictureIndex]));
}

// ------------------------------------------------------------------ entries

bool TMainFormCore::IsOutlookLayer(int layerId) const
{
    return m_layers && layerId != 0 && layerId == m_layers->outlookLayerId();
}

QString TMainFormCore::EntryHint(int id, bool isNote) const
{
    if (!m_data)
        return QString();
    const TLBoxNoteData *entry = m_data->FindEntryById(id, isNote ? EntryKind::Note : EntryKind::Alarm);
    return entry ? entry->hintText() : QString();
}

void TMainFormCore::DeleteNote(int id)
{
    if (m_notes)
        m_notes->DeleteNote(id);
}

void TMainFormCore::DeleteAlarm(int id)
{
    if (m_notes)
        m_notes->DeleteAlarm(id);
}

void TMainFormCore::ResetFind(const QString &text)
{
    m_search.Start(text);
}

void TMainFormCore::FindNext()
{
    if (!m_data)
        return;
    const TNoteSearch::Hit hit = m_search.FindNext(*m_data, *m_form.prompt());
    if (!hit.found)
        return;
    m_days->ShowSignOfDate(hit.date);
    const int cell = m_days->SelectedCell();
    if (cell < 0)
        return;
    TDayListBox *list = m_form.grid()->list(cell);
    list->selectRow(hit.position);
    m_form.SelectEntryOf(list);
}

// ------------------------------------------------------------------ texts

QString TMainFormCore::SignNameOfDate(TDateTime date) const
{
    if (!m_definition.IsLoaded())
        return QString();
    return ::SignNameOfDate(m_definition, date, m_sunSigns);
}

QStringList TMainFormCore::DateStatusTexts(TDateTime date) const
{
    if (!m_definition.IsLoaded())
        return {};
    const TDateStatus status = ShowDateStatus(m_definition, date, m_form.formats(), m_sunSigns);
    return {status.selectedDate, status.dayOfYear, status.dayNumber, status.sign};
}

QString TMainFormCore::SelectedDayCaption(TDateTime date) const
{
    return ::SelectedDayCaption(date, m_form.clock().today(), m_form.formats());
}
