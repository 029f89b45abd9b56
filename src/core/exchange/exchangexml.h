#pragma once

#include "core/exchange/exchangedata.h"

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

// The XML document of an exchange file: root `Layer` (v "5.0") with the
// layer GUID (one layer only), `Notes`, `Tasks`, `SnoozeNotes` and
// `CalendarIcons`. Date values are written with five decimals and the given
// decimal separator; the reader accepts either separator.
namespace ExchangeXml {

QByteArray Write(const TExchangeDocument &doc, QChar decimalSeparator);

// Reads tolerantly: any child of `Notes` and `Tasks` is a note or task,
// children are found by name (the first of a name counts), a missing
// element reads as empty, numbers and booleans fall back to 0 and false,
// elements of other names are passed over. Fails only on text that is not
// well-formed XML or nests too deeply; `error` then says why.
bool Read(const QByteArray &xml, TExchangeDocument &doc, QString &error);

// The document written to a device one note and task at a time, in the
// bytes Write gives: begin, the notes, the tasks, finish. Whether the
// device took every byte is the device's to say.
class TWriter
{
public:
    TWriter(QIODevice *device, QChar decimalSeparator);
    // The declaration, the root with the layer's GUID (none when empty), and
    // the notes' element opened.
    void begin(const QString &layerGuid);
    void writeNote(const TExchangeNote &note);
    // The first task closes the notes' element.
    void writeTask(const TExchangeTask &task);
    void finish();

private:
    void openTasks();
    QXmlStreamWriter m_w;
    QChar m_sep;
    bool m_inTasks = false;
};

// The document read from a device one note and task at a time, holding only
// the one at hand: a file of any size is read in the same memory. Each text
// is kept up to MaxFieldChars characters (far beyond what a column stores).
class TReader
{
public:
    static constexpr qsizetype MaxFieldChars = 64 * 1024;
    // Exceptions kept for one series; more are passed over.
    static constexpr size_t MaxExceptions = 100000;
    enum class Item { Note, Task, End, Failed };

    explicit TReader(QIODevice *device);
    // The next note or task; End once the whole document was read and found
    // well-formed; Failed with `error()` otherwise.
    Item next();
    TExchangeNote &note() { return m_note; }
    TExchangeTask &task() { return m_task; }
    // The layer's GUID, once its element was read.
    const QString &layerGuid() const { return m_layerGuid; }
    const QString &error() const { return m_error; }

private:
    enum class Place { BeforeRoot, InRoot, InNotes, InTasks, AfterRoot, Done };
    QXmlStreamReader::TokenType advance();
    bool nextChild(int depth);
    QString readText();
    bool skip();
    bool fail(const QString &error);
    bool readNote();
    bool readAlarm(TExchangeAlarm &alarm);
    bool readPattern(TExchangeNote &note);
    bool readExceptions(TExchangeNote &note);
    bool readTask();

    QXmlStreamReader m_r;
    Place m_place = Place::BeforeRoot;
    int m_depth = 0;
    bool m_sawGuid = false, m_sawNotes = false, m_sawTasks = false;
    QString m_layerGuid;
    QString m_error;
    TExchangeNote m_note;
    TExchangeTask m_task;
};

// "true" in any letter case.
bool ReadBool(const QString &text);
// A plain decimal integer; 0 otherwise.
int ReadInt(const QString &text, int fallback = 0);
// A date value written with either separator, rounded to the second and
// limited to the years 1 to 9999; 0 otherwise.
TDateTime ReadDate(const QString &text);

} // namespace ExchangeXml
