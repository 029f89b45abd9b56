#include "ui/app/mainformcore.h"

#include "ui/app/mainform.h"

#include <QDir>

TMainFormCore::TMainFormCore(TMainForm &form) : m_form(form) {}
TMainFormCore::~TMainFormCore() = default;

void TMainFormCore::OpenSky(const QString &) {}
void TMainFormCore::CreateVisibleDays(TDateTime, bool) {}
void TMainFormCore::ListDefinitions(const QString &, QMenu *, QActionGroup *) {}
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
void TMainFormCore::LoadCalendarData() {}
void TMainFormCore::CloseDatabase()
{
    m_db.Close();
}
void TMainFormCore::ApplyDefinition() {}
void TMainFormCore::ApplyWeekStart(bool, bool) {}
void TMainFormCore::LoadColors(SettingsStore &) {}
void TMainFormCore::SaveColors(SettingsStore &) {}
QString TMainFormCore::CheckedCalendar() const
{
    return QStringLiteral("Zodiac");
}
QString TMainFormCore::SignNameOfDate(TDateTime) const
{
    return QString();
}
QStringList TMainFormCore::DateStatusTexts(TDateTime) const
{
    return {};
}
QString TMainFormCore::SelectedDayCaption(TDateTime) const
{
    return QString();
}
void TMainFormCore::ShowSign(int, int) {}
void TMainFormCore::ShowSignOfDate(TDateTime) {}
void TMainFormCore::SelectDate(TDateTime) {}
void TMainFormCore::SelectCell(int) {}
void TMainFormCore::PreviousYear() {}
void TMainFormCore::NextYear() {}
void TMainFormCore::PreviousSign() {}
void TMainFormCore::NextSign() {}
void TMainFormCore::SyncGrid(bool) {}
void TMainFormCore::UpdateYearHeader() {}
void TMainFormCore::RefreshDayLists() {}
void TMainFormCore::ReloadCalendarData() {}
int TMainFormCore::KeyTarget(int, int, Qt::KeyboardModifiers) const
{
    return -2;
}
bool TMainFormCore::IsOutlookLayer(int) const
{
    return false;
}
QString TMainFormCore::EntryHint(int, bool) const
{
    return QString();
}
void TMainFormCore::DeleteNote(int) {}
void TMainFormCore::DeleteAlarm(int) {}
void TMainFormCore::ResetFind(const QString &) {}
void TMainFormCore::FindNext() {}
