#include "core/app/opencalendar.h"

#include "core/recurrence/calendardatalist.h"
#include "core/sky/signlist.h"
#include "core/store/layerlist.h"
#include "core/store/tasklist.h"

#include <QDir>

struct TOpenCalendar::Loaded
{
    Loaded(SqliteDatabase &db, const Clock &clock, UserPrompt &prompt)
        : layers(db), data(load(db, layers), layers, clock), notes(db, layers, prompt),
          tasks(db, layers, prompt, clock)
    {
        data.LoadVisibleLayers();
        tasks.setOutlookLayerId(layers.outlookLayerId());
    }

    // The layers are read before the data list is built over them.
    static SqliteDatabase &load(SqliteDatabase &db, TLayerList &layers)
    {
        layers.LoadLayerList();
        return db;
    }

    TLayerList layers;
    TCalendarDataList data;
    NoteStore notes;
    TaskList tasks;
};

TOpenCalendar::TOpenCalendar(const Clock &clock, UserPrompt &prompt, QObject *parent)
    : QObject(parent), m_clock(clock), m_prompt(prompt), m_days(&m_definition, clock)
{
}

TOpenCalendar::~TOpenCalendar() = default;

// ------------------------------------------------------------------ sky

void TOpenCalendar::OpenSky(const QString &resourceFolder)
{
    m_signs = std::make_unique<TSignList>(QDir(resourceFolder).filePath(QStringLiteral("Planets.zdb")));
    for (int k = 0; k < 12; ++k)
        m_sunSigns[size_t(k)] = {m_signs->signName(k), m_signs->entryDay(k), m_signs->entryMonth(k)};
}

// ------------------------------------------------------------------ definitions

QStringList TOpenCalendar::LoadDefinitions(const QString &resourceFolder, const QString &stored,
                                           const QSet<QString> &reserved)
{
    m_definitionFolder = QDir(resourceFolder).filePath(QStringLiteral("XML"));
    m_definitionList = ::ListDefinitions(DefinitionFiles(m_definitionFolder), stored, reserved);
    QStringList messages = m_definitionList.rejected;
    m_definition = LoadChosenDefinition(m_definitionFolder, m_definitionList, reserved, &messages);
    return messages;
}

TResult TOpenCalendar::ChooseDefinition(int index, const QSet<QString> &reserved)
{
    if (index < 0 || index >= m_definitionList.identifiers.size())
        return TResult::Failure(QStringLiteral("There is no calendar number %1.").arg(index + 1));
    TZodiacDefinition next;
    QString error;
    if (!next.LoadDefinition(m_definitionFolder, m_definitionList.identifiers[index], reserved, &error))
        return TResult::Failure(error);
    m_definitionList.checked = index;
    m_definition = std::move(next);
    emit definitionChanged();
    m_days.ChangeDefinition(&m_definition);
    return {};
}

// ------------------------------------------------------------------ database

TResult TOpenCalendar::Open(const QString &dataFolder, const QString &resourceFolder)
{
    Close();
    const QString dataFile = QDir(dataFolder).filePath(QString::fromLatin1(ZodiacDB::DataFileName));
    const QString templateFile
        = QDir(resourceFolder).filePath(QString::fromLatin1(ZodiacDB::TemplateFileName));
    TResult opened = m_db.Open(dataFile, templateFile);
    if (opened)
        opened = m_db.CheckSchema();
    if (!opened) {
        m_db.Close();
        return opened;
    }
    m_open = std::make_unique<Loaded>(m_db.connection(), m_clock, m_prompt);
    return {};
}

void TOpenCalendar::Close()
{
    // What is built on the connection holds its prepared statements.
    m_open.reset();
    m_db.Close();
}

TLayerList *TOpenCalendar::layers() const
{
    return m_open ? &m_open->layers : nullptr;
}

TCalendarDataList *TOpenCalendar::calendarData() const
{
    return m_open ? &m_open->data : nullptr;
}

NoteStore *TOpenCalendar::notes() const
{
    return m_open ? &m_open->notes : nullptr;
}

TaskList *TOpenCalendar::tasks() const
{
    return m_open ? &m_open->tasks : nullptr;
}

bool TOpenCalendar::IsOutlookLayer(int layerId) const
{
    return m_open && layerId != 0 && layerId == m_open->layers.outlookLayerId();
}

// ------------------------------------------------------------------ notes

TNoteWrite TOpenCalendar::applied(TNoteWrite write)
{
    if (m_open && write.changesCopies()) {
        m_open->data.ApplyNoteWrite(write);
        emit notesChanged();
    }
    return write;
}

TNoteWrite TOpenCalendar::SaveNewNote(const TNoteEditorContent &content)
{
    return m_open ? applied(m_open->notes.SaveNewNote(content)) : TNoteWrite{};
}

TNoteWrite TOpenCalendar::SaveNewAlarm(const TNoteEditorContent &content)
{
    return m_open ? applied(m_open->notes.SaveNewAlarm(content)) : TNoteWrite{};
}

TNoteWrite TOpenCalendar::SaveEditedNote(int noteId, const TNoteEditorContent &content)
{
    return m_open ? applied(m_open->notes.SaveEditedNote(noteId, content)) : TNoteWrite{};
}

TNoteWrite TOpenCalendar::SaveEditedAlarm(int alarmId, const TNoteEditorContent &content)
{
    return m_open ? applied(m_open->notes.SaveEditedAlarm(alarmId, content)) : TNoteWrite{};
}

TNoteWrite TOpenCalendar::DeleteNote(int noteId)
{
    return m_open ? applied(m_open->notes.DeleteNote(noteId)) : TNoteWrite{};
}

TNoteWrite TOpenCalendar::DeleteAlarm(int alarmId)
{
    return m_open ? applied(m_open->notes.DeleteAlarm(alarmId)) : TNoteWrite{};
}

void TOpenCalendar::ReloadLayers()
{
    if (!m_open)
        return;
    m_open->layers.LoadLayerList();
    m_open->tasks.setOutlookLayerId(m_open->layers.outlookLayerId());
    m_open->data.LoadVisibleLayers();
    emit layersChanged();
}
