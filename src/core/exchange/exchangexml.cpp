/*
 * Turns a TExchangeDocument into the XML part of an exchange file and reads it back. Writing goes
 * through TWriter in a fixed order: begin, every note, every task, then finish. The first task (or
 * finish) closes Notes and opens Tasks, so no note may follow a task. Reading is a pull parser
 * over QXmlStreamReader: TReader::next walks the Place states from before the root to after it and
 * hands out one note or task per call, held in m_note or m_task until the next call. Every token
 * passes through advance, which keeps m_depth; nextChild, skip and readText build on it, and the
 * first failure sets m_error and ends the walk.
 */
#include "core/exchange/exchangexml.h"

#include "core/datetime/texthelpers.h"
#include "core/recurrence/ruleseries.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ExchangeXml {

namespace {

// Deeper documents are refused: nothing the writer produces goes beyond
// five levels.
constexpr int MaxDepth = 32;
// Rule parameters are limited to what the note editor can produce, so no
// file can make the expansion run away: intervals, days and months below
// 1000, and "End after" counts up to 9999.
constexpr int MaxRuleParameter = 999;
constexpr int MaxEndOccurences = TRuleSeries::MaxCount;
// Used by ReadDate to round a day value to whole seconds.
constexpr double SecondsPerDay = 86400.0;

// Date values with five decimals. Ten significant digits (the text
// helper's limit) would leave dates before 1626 and after 2173, whose day
// has six digits, four decimals and move their times by seconds; readers
// take any number of digits.
QString fixed(TDateTime value, QChar sep)
{
    // Day values with five digits or fewer before the point, and non-finite ones, go to the text
    // helper. Larger ones get five decimals here: 123456.25 with sep ',' becomes "123456,25000".
    if (!std::isfinite(value) || std::fabs(value) < 100000)
        return FloatToFixedText(value, sep);
    QString text = QString::number(value, 'f', 5);
    text.replace(QLatin1Char('.'), sep);
    return text;
}
// Written in upper case; ReadBool accepts "true" in any case.
QString boolText(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

void writeRule(QXmlStreamWriter &w, const TRepeatRule &rule, QChar sep)
{
    static const char *const names[] = {"DailyPattern", "WeeklyPattern", "MonthlyPattern", "YearlyPattern"};
    // Clamps the type to the four element names so names[type] stays in bounds. The switch and
    // BasicMethod use the same clamped value, so a recType of 7 is written throughout as a yearly
    // rule.
    const int type = std::clamp(rule.recType, 0, 3);
    w.writeStartElement(QLatin1String(names[type]));
    w.writeTextElement(QStringLiteral("BasicMethod"), QString::number(type));
    // EndMethod 0 means no end, 2 means an end date and 1 means an occurrence count. readRule maps
    // these back and reads any other EndMethod as a count.
    if (rule.endOccurences == Recurrence::NoEnd) {
        w.writeTextElement(QStringLiteral("EndMethod"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("EndOccurences"), QStringLiteral("0"));
    } else if (rule.endOccurences == Recurrence::EndByDate) {
        w.writeTextElement(QStringLiteral("EndMethod"), QStringLiteral("2"));
        w.writeTextElement(QStringLiteral("EndOccurences"), QStringLiteral("0"));
    } else {
        w.writeTextElement(QStringLiteral("EndMethod"), QStringLiteral("1"));
        w.writeTextElement(QStringLiteral("EndOccurences"), QString::number(rule.endOccurences));
    }
    w.writeTextElement(QStringLiteral("StartTime"), fixed(rule.startDateTime, sep));
    w.writeTextElement(QStringLiteral("EndTime"), fixed(rule.endDateTime, sep));
    auto num = [&](const char *name, int value) { w.writeTextElement(QLatin1String(name), QString::number(value)); };
    auto empty = [&](const char *name) { w.writeTextElement(QLatin1String(name), QString()); };
    switch (type) {
    case Recurrence::Daily:
        num("DalyMethod", rule.recSubtype);
        num("EveryXDayCount", rule.recParam1);
        break;
    case Recurrence::Weekly:
        num("EveryWeekCount", rule.recParam1);
        num("DayMask", rule.recParam2);
        break;
    case Recurrence::Monthly:
        // Subtype 0 keeps the day and month counts in recParam1 and recParam2; other subtypes keep
        // the month count in recParam3. Fields the chosen method does not use are written empty,
        // and readRule reads back the same mapping.
        if (rule.recSubtype == 0) {
            num("MonthlyMethod", 0);
            num("MonthlyDayCount", rule.recParam1);
            num("MonthlyMonthCount", rule.recParam2);
            empty("MonthlyTheOption");
            empty("MonthlyDayOption");
        } else {
            num("MonthlyMethod", rule.recSubtype);
            empty("MonthlyDayCount");
            num("MonthlyMonthCount", rule.recParam3);
            num("MonthlyTheOption", rule.recParam1);
            num("MonthlyDayOption", rule.recParam2);
        }
        break;
    default:
        if (rule.recSubtype == 0) {
            num("YearlyMethod", 0);
            // The file counts months from 1 and the rule from 0. A recParam1 of 2 is written as 3,
            // and readRule subtracts one again and clamps the result to 0..11.
            num("YearlyMonth", rule.recParam1 + 1);
            num("YearlyMonthDay", rule.recParam2);
            empty("YearlyTheOption");
            empty("YearlyDayOption");
        } else {
            num("YearlyMethod", rule.recSubtype);
            num("YearlyMonth", rule.recParam3 + 1);
            empty("YearlyMonthDay");
            num("YearlyTheOption", rule.recParam1);
            num("YearlyDayOption", rule.recParam2);
        }
        break;
    }
    w.writeEndElement();
}

// A series' occurrences taken out: each its day and the GUID of the note in
// its place (empty when the occurrence was removed). A reader that knows no
// such element passes it over and sees the whole series.
void writeExceptions(QXmlStreamWriter &w, const std::vector<TExchangeException> &exceptions, QChar sep)
{
    w.writeStartElement(QStringLiteral("Exceptions"));
    for (const TExchangeException &e : exceptions) {
        w.writeStartElement(QStringLiteral("Exception"));
        w.writeTextElement(QStringLiteral("Day"), fixed(e.day, sep));
        // The replacement gets the same NOTE_ prefix as a note's GUID. An empty GUID stays empty
        // and reads back as a removed occurrence.
        w.writeTextElement(QStringLiteral("Replacement"),
                           e.replacementGuid.isEmpty() ? QString() : QStringLiteral("NOTE_") + e.replacementGuid);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// One note with its child elements; what a note carries beyond its own
// fields (alarm, rule, exceptions) is written here and read back by
// TReader::readNote.
void writeNote(QXmlStreamWriter &w, const TExchangeNote &note, QChar sep)
{
    w.writeStartElement(QStringLiteral("Note"));
    w.writeTextElement(QStringLiteral("GUID"), QStringLiteral("NOTE_") + note.guid);
    w.writeTextElement(QStringLiteral("Subject"), note.subject);
    w.writeTextElement(QStringLiteral("Body"), note.body);
    w.writeTextElement(QStringLiteral("StartTime"), fixed(note.start, sep));
    w.writeTextElement(QStringLiteral("EndTime"), fixed(note.end, sep));
    w.writeTextElement(QStringLiteral("Category"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("Importance"), QStringLiteral("1"));
    // Counts the days the note touches from the whole-day bounds of its start and end. With
    // LinearDays values of 45000.25 and 45001.5, this gives 45002 − 45000 = 2.
    const double days = std::ceil(LinearDays(note.end)) - std::floor(LinearDays(note.start));
    w.writeTextElement(QStringLiteral("DaysToShow"), QString::number(static_cast<qint64>(days)));
    w.writeTextElement(QStringLiteral("Private"), QStringLiteral("FALSE"));
    w.writeTextElement(QStringLiteral("Hiden"), QStringLiteral("FALSE"));
    w.writeTextElement(QStringLiteral("Visibility"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("AllDayEvent"), boolText(note.allDay));
    w.writeTextElement(QStringLiteral("Icon"), QString());
    w.writeTextElement(QStringLiteral("ExportIcon"), QString());
    // SoloAlarm is written as a sibling of Alarm with the text FALSE. TReader::readNote takes any
    // non-empty SoloAlarm text as an alarm, so this text still brings the alarm back.
    if (note.alarm) {
        const TExchangeAlarm &a = *note.alarm;
        w.writeStartElement(QStringLiteral("Alarm"));
        w.writeTextElement(QStringLiteral("AlarmTime"), fixed(a.alarmTime, sep));
        w.writeTextElement(QStringLiteral("AlarmOffset"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("LastActivated"), fixed(a.lastActivated, sep));
        w.writeTextElement(QStringLiteral("SnoozeValue"), QString::number(a.snoozeValue));
        w.writeTextElement(QStringLiteral("SnoozeType"), QString::number(a.snoozeType));
        w.writeTextElement(QStringLiteral("SoundFile"), a.soundFile);
        w.writeTextElement(QStringLiteral("PlaySound"), boolText(a.playSound));
        w.writeTextElement(QStringLiteral("AlarmDelay"), QStringLiteral("12"));
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("SoloAlarm"), QStringLiteral("FALSE"));
        w.writeTextElement(QStringLiteral("Snoozed"), QStringLiteral("FALSE"));
    }
    // A note with a rule link but no rule row gets an empty pattern element. readPattern finds no
    // child in it and leaves hasPattern false.
    if (note.hasPattern) {
        w.writeStartElement(QStringLiteral("RecurringPattern"));
        if (note.rule)
            writeRule(w, *note.rule, sep);
        w.writeEndElement();
    }
    // Exceptions are written only when there are any, and a reader then keeps an empty list.
    if (!note.exceptions.empty())
        writeExceptions(w, note.exceptions, sep);
    w.writeEndElement();
}

// A rule's element: its own text and its child elements of known names.
struct Node
{
    QString name;
    QString text;
    std::vector<Node> children;

    // Returns the first child of that name. When none exists it returns a static empty Node, so
    // textOf gives an empty string and callers fall back to their defaults; readPattern tests that
    // empty name to tell that a child is absent.
    const Node &child(QStringView childName) const
    {
        static const Node none;
        for (const Node &c : children) {
            if (c.name == childName)
                return c;
        }
        return none;
    }
    const QString &textOf(QStringView childName) const { return child(childName).text; }
};

// Returns everything after the first underscore: "NOTE_{x}" gives "{x}". Text without an
// underscore gives an empty string, so an unprefixed GUID reads as empty.
QString afterFirstUnderscore(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('_'));
    return at < 0 ? QString() : text.mid(at + 1);
}

// Reads an integer rule parameter and clamps it to ±MaxRuleParameter. "5000" gives 999, "-5000"
// gives -999, and text that is not an integer gives `fallback` before clamping.
int param(const Node &p, QStringView name, int fallback = 0)
{
    return std::clamp(ReadInt(p.textOf(name), fallback), -MaxRuleParameter, MaxRuleParameter);
}

TRepeatRule readRule(const Node &p)
{
    TRepeatRule r;
    r.recType = ReadInt(p.textOf(u"BasicMethod"));
    // A BasicMethod outside Daily..Yearly reads as a daily rule.
    if (r.recType < Recurrence::Daily || r.recType > Recurrence::Yearly)
        r.recType = Recurrence::Daily;
    r.startDateTime = ReadDate(p.textOf(u"StartTime"));
    r.endDateTime = ReadDate(p.textOf(u"EndTime"));
    // EndMethod 0 and 2 mark no end and an end date. Every other value reads EndOccurences as a
    // count, clamped between NoEnd and MaxEndOccurences.
    const int endMethod = ReadInt(p.textOf(u"EndMethod"));
    if (endMethod == 0)
        r.endOccurences = Recurrence::NoEnd;
    else if (endMethod == 2)
        r.endOccurences = Recurrence::EndByDate;
    else
        r.endOccurences = std::clamp(ReadInt(p.textOf(u"EndOccurences")), Recurrence::NoEnd, MaxEndOccurences);
    switch (r.recType) {
    case Recurrence::Daily:
        r.recSubtype = param(p, u"DalyMethod");
        r.recParam1 = param(p, u"EveryXDayCount");
        break;
    case Recurrence::Weekly:
        r.recParam1 = param(p, u"EveryWeekCount");
        // DayMask is not clamped as a number but masked to the weekday bits, so any other bits are
        // dropped.
        r.recParam2 = ReadInt(p.textOf(u"DayMask")) & Recurrence::AllWeekdayBits;
        break;
    case Recurrence::Monthly:
        r.recSubtype = param(p, u"MonthlyMethod");
        if (r.recSubtype != 0) {
            r.recParam1 = param(p, u"MonthlyTheOption");
            r.recParam2 = param(p, u"MonthlyDayOption");
            r.recParam3 = param(p, u"MonthlyMonthCount");
        } else {
            r.recParam1 = param(p, u"MonthlyDayCount");
            r.recParam2 = param(p, u"MonthlyMonthCount");
        }
        break;
    default:
        r.recSubtype = param(p, u"YearlyMethod");
        if (r.recSubtype != 0) {
            r.recParam1 = param(p, u"YearlyTheOption");
            r.recParam2 = param(p, u"YearlyDayOption");
            // YearlyMonth defaults to 1 (month index 0) when missing or unreadable. The index is
            // clamped to 0..11, so a month of 13 becomes 11.
            r.recParam3 = std::clamp(param(p, u"YearlyMonth", 1) - 1, 0, 11);
        } else {
            r.recParam1 = std::clamp(param(p, u"YearlyMonth", 1) - 1, 0, 11);
            r.recParam2 = param(p, u"YearlyMonthDay");
        }
        break;
    }
    return r;
}

} // namespace

// Only the text "true" in any case counts as true. "1", "yes" and text with surrounding blanks are
// all false, since nothing is trimmed here.
bool ReadBool(const QString &text) { return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

int ReadInt(const QString &text, int fallback)
{
    bool ok = false;
    // Trims first. Empty text, non-numbers and values beyond int range leave ok false and give
    // `fallback`.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

TDateTime ReadDate(const QString &text)
{
    // The accepted range runs from the start of MinYear's first day to the end of MaxYear's last
    // day. Values outside it, NaN and infinities all read as 0.
    static const TDateTime first = EncodeDate(MinYear, 1, 1);
    static const TDateTime last = EncodeDate(MaxYear, 12, 31) + 1;
    // As a worked example, 12:00:01 on day 45000 is written as 45000.50001. Multiplied by 86400
    // that is 3888043200.864, which rounds to 3888043201 seconds, that is 12:00:01 again.
    const TDateTime value = FixedTextToFloat(text.trimmed(), QLatin1Char('.'));
    // Before the epoch a day's values lie between the day's number and one
    // less (its times count backwards), so the first day ends just above
    // first - 1.
    if (!std::isfinite(value) || value <= first - 1 || value >= last)
        return 0;
    // Five decimals resolve 0.864 seconds: rounding to the whole second
    // gives back exactly the time that was written.
    return std::round(value * SecondsPerDay) / SecondsPerDay;
}

// Builds the whole document in memory through one TWriter, with notes before tasks as TWriter
// requires.
QByteArray Write(const TExchangeDocument &doc, QChar sep)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    TWriter w(&buffer, sep);
    w.begin(doc.layerGuid);
    for (const TExchangeNote &note : doc.notes)
        w.writeNote(note);
    for (const TExchangeTask &task : doc.tasks)
        w.writeTask(task);
    w.finish();
    return out;
}

// The document is collected in a local and assigned to `doc` only on success, so a failed read
// leaves `doc` as it was. `error` is set only on failure.
bool Read(const QByteArray &xml, TExchangeDocument &doc, QString &error)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(&buffer);
    TExchangeDocument read;
    for (;;) {
        switch (reader.next()) {
        // Moving out of m_note is harmless, because Clear at the start of the next readNote resets
        // every field.
        case TReader::Item::Note: read.notes.push_back(std::move(reader.note())); break;
        case TReader::Item::Task: read.tasks.push_back(std::move(reader.task())); break;
        case TReader::Item::End:
            read.layerGuid = reader.layerGuid();
            doc = std::move(read);
            return true;
        case TReader::Item::Failed: error = reader.error(); return false;
        }
    }
}

TWriter::TWriter(QIODevice *device, QChar sep) : m_w(device), m_sep(sep)
{
    m_w.setAutoFormatting(true);
    m_w.setAutoFormattingIndent(2);
}

// Opens the root Layer and its Notes element, and both stay open until openTasks and finish close
// them. The layer GUID is written only when there is one; otherwise a reader leaves layerGuid
// empty.
void TWriter::begin(const QString &layerGuid)
{
    m_w.writeStartDocument();
    m_w.writeStartElement(QStringLiteral("Layer"));
    m_w.writeAttribute(QStringLiteral("v"), QStringLiteral("5.0"));
    if (!layerGuid.isEmpty())
        m_w.writeTextElement(QStringLiteral("GUID"), QStringLiteral("LAYER_") + layerGuid);
    m_w.writeStartElement(QStringLiteral("Notes"));
}

void TWriter::writeNote(const TExchangeNote &note)
{
    ExchangeXml::writeNote(m_w, note, m_sep);
}

// Closes Notes and opens Tasks once; m_inTasks makes later calls do nothing. A note written after
// this would land inside Tasks.
void TWriter::openTasks()
{
    if (m_inTasks)
        return;
    m_inTasks = true;
    m_w.writeEndElement();
    m_w.writeStartElement(QStringLiteral("Tasks"));
}

void TWriter::writeTask(const TExchangeTask &task)
{
    openTasks();
    m_w.writeStartElement(QStringLiteral("Task"));
    m_w.writeTextElement(QStringLiteral("Subject"), task.subject);
    m_w.writeTextElement(QStringLiteral("CreateTime"), fixed(task.created, m_sep));
    // Tasks carry no due date: DueDate is always zero with the chosen separator, for example
    // "0,00000".
    m_w.writeTextElement(QStringLiteral("DueDate"), QStringLiteral("0") + m_sep + QStringLiteral("00000"));
    m_w.writeTextElement(QStringLiteral("Category"), QStringLiteral("0"));
    m_w.writeTextElement(QStringLiteral("Importance"), QStringLiteral("1"));
    m_w.writeTextElement(QStringLiteral("Done"), boolText(task.done));
    m_w.writeTextElement(QStringLiteral("Private"), QStringLiteral("FALSE"));
    m_w.writeTextElement(QStringLiteral("Hiden"), QStringLiteral("FALSE"));
    m_w.writeEndElement();
}

// Calling openTasks here makes Tasks appear even with no tasks. Then Tasks is closed, two empty
// elements are written inside the root, and the root is closed.
void TWriter::finish()
{
    openTasks();
    m_w.writeEndElement();
    m_w.writeEmptyElement(QStringLiteral("SnoozeNotes"));
    m_w.writeEmptyElement(QStringLiteral("CalendarIcons"));
    m_w.writeEndElement();
    m_w.writeEndDocument();
}

TReader::TReader(QIODevice *device) : m_r(device) {}

// Keeps only the first error and moves to Done, so every later next() returns Failed.
bool TReader::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    m_place = Place::Done;
    return false;
}

// The next token, with the depth kept and too deep a nesting refused.
QXmlStreamReader::TokenType TReader::advance()
{
    // m_depth counts open elements: the root is depth 1 and a note or task is depth 3. A start at
    // depth 0 after the root is refused as a second root, and a start beyond MaxDepth is refused
    // too, which bounds the recursion in skip. Both cases return Invalid even though the parser
    // saw a start.
    const QXmlStreamReader::TokenType token = m_r.readNext();
    if (token == QXmlStreamReader::StartElement) {
        if (m_depth == 0 && m_place != Place::BeforeRoot) {
            fail(QStringLiteral("more than one root element"));
            return QXmlStreamReader::Invalid;
        }
        if (++m_depth > MaxDepth) {
            fail(QStringLiteral("the elements are nested too deeply"));
            return QXmlStreamReader::Invalid;
        }
    } else if (token == QXmlStreamReader::EndElement) {
        --m_depth;
    } else if (token == QXmlStreamReader::Invalid) {
        // A parser error is recorded with its line. Callers that then report "ends too early"
        // cannot replace it, since fail keeps the first message.
        fail(QStringLiteral("%1 (line %2)").arg(m_r.errorString()).arg(m_r.lineNumber()));
    }
    return token;
}

// Inside the element at `depth`: true at the start of its next child, false
// at its end (or on a failure).
bool TReader::nextChild(int depth)
{
    // Starts of deeper elements and ends of inner ones are passed over. For example, inside Notes
    // (depth 2) a Note start makes m_depth 3 and returns true, while the end of Notes makes it 1
    // and returns false.
    for (;;) {
        switch (advance()) {
        case QXmlStreamReader::StartElement:
            if (m_depth == depth + 1)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            if (m_depth < depth)
                return false;
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument: fail(QStringLiteral("the document ends too early")); return false;
        default: break;
        }
    }
}

// Past the element just started, its children included.
bool TReader::skip()
{
    // Skips each child by recursing, so an element nested k levels deep takes k calls, never more
    // than MaxDepth.
    const int depth = m_depth;
    while (nextChild(depth)) {
        if (!skip())
            return false;
    }
    return m_error.isEmpty();
}

// The own text of the element just started (its children passed over):
// blanks count only before its first child.
QString TReader::readText()
{
    const int depth = m_depth;
    QString text;
    bool hadChild = false;
    for (;;) {
        switch (advance()) {
        case QXmlStreamReader::Characters:
            // Text is capped at MaxFieldChars. Blank text after a child is dropped but other text
            // after it is kept, so "<a> x <b/> y </a>" gives " x  y ".
            if ((!m_r.isWhitespace() || !hadChild) && text.size() < MaxFieldChars)
                text += m_r.text().left(MaxFieldChars - text.size());
            break;
        case QXmlStreamReader::StartElement:
            hadChild = true;
            if (!skip())
                return text;
            break;
        case QXmlStreamReader::EndElement:
            if (m_depth < depth)
                return text;
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument: fail(QStringLiteral("the document ends too early")); return text;
        default: break;
        }
    }
}

TReader::Item TReader::next()
{
    for (;;) {
        switch (m_place) {
        case Place::BeforeRoot:
            // Tokens before the root, such as the declaration or comments, are passed over, and
            // the root's name is not checked.
            switch (advance()) {
            case QXmlStreamReader::StartElement: m_place = Place::InRoot; break;
            case QXmlStreamReader::EndDocument: fail(QStringLiteral("the document is empty")); return Item::Failed;
            case QXmlStreamReader::Invalid: return Item::Failed;
            default: break;
            }
            break;
        case Place::InRoot:
            // Among the root's children, the first GUID, the first Notes and the first Tasks are
            // used, in any order. Later elements of those names, and any other element, are
            // skipped.
            if (!nextChild(1)) {
                if (!m_error.isEmpty())
                    return Item::Failed;
                m_place = Place::AfterRoot;
                break;
            }
            if (!m_sawGuid && m_r.name() == u"GUID") {
                m_sawGuid = true;
                m_layerGuid = afterFirstUnderscore(readText());
            } else if (!m_sawNotes && m_r.name() == u"Notes") {
                m_sawNotes = true;
                m_place = Place::InNotes;
            } else if (!m_sawTasks && m_r.name() == u"Tasks") {
                m_sawTasks = true;
                m_place = Place::InTasks;
            } else {
                skip();
            }
            if (!m_error.isEmpty())
                return Item::Failed;
            break;
        case Place::InNotes:
        case Place::InTasks: {
            const bool notes = m_place == Place::InNotes;
            // Returns one note or task per call and leaves m_place unchanged, so the following
            // call continues with the next sibling. The end of the list returns to InRoot.
            if (!nextChild(2)) {
                if (!m_error.isEmpty())
                    return Item::Failed;
                m_place = Place::InRoot;
                break;
            }
            if (!(notes ? readNote() : readTask()))
                return Item::Failed;
            return notes ? Item::Note : Item::Task;
        }
        case Place::AfterRoot:
            // The rest must be well-formed too, and hold no second root.
            while (!m_r.atEnd()) {
                // Every remaining token goes through advance, so a second root or too deep a
                // nesting fails here as well.
                if (advance() == QXmlStreamReader::Invalid)
                    return Item::Failed;
            }
            m_place = Place::Done;
            if (m_r.hasError()) {
                fail(QStringLiteral("%1 (line %2)").arg(m_r.errorString()).arg(m_r.lineNumber()));
                return Item::Failed;
            }
            return Item::End;
        case Place::Done: return m_error.isEmpty() ? Item::End : Item::Failed;
        }
    }
}

// One note element (just started): its child elements, the first of each
// name; others are passed over.
bool TReader::readNote()
{
    const int depth = m_depth;
    // Reuses m_note's storage for each note, after Read has moved the previous one out.
    m_note.Clear();
    TExchangeNote &note = m_note;
    QString soloAlarm;
    std::optional<TExchangeAlarm> alarm;
    enum Seen { Guid, Subject, Body, Start, End, AllDay, Solo, Alarm, Pattern, Exceptions, Count };
    // One flag per field, so only the first element of each name counts; std::exchange returns the
    // old flag and sets it.
    bool seen[Count] = {};
    auto first = [&](Seen which) { return !std::exchange(seen[which], true); };
    while (nextChild(depth)) {
        const QStringView name = m_r.name();
        if (name == u"GUID" && first(Guid))
            note.guid = afterFirstUnderscore(readText()).trimmed();
        else if (name == u"Subject" && first(Subject))
            note.subject = readText();
        else if (name == u"Body" && first(Body))
            note.body = readText();
        else if (name == u"StartTime" && first(Start))
            note.start = ReadDate(readText());
        else if (name == u"EndTime" && first(End))
            note.end = ReadDate(readText());
        else if (name == u"AllDayEvent" && first(AllDay))
            note.allDay = ReadBool(readText());
        else if (name == u"SoloAlarm" && first(Solo))
            soloAlarm = readText();
        else if (name == u"Alarm" && first(Alarm))
            readAlarm(alarm.emplace());
        else if (name == u"RecurringPattern" && first(Pattern))
            readPattern(note);
        else if (name == u"Exceptions" && first(Exceptions))
            readExceptions(note);
        else
            skip();
        // readAlarm, readPattern and readExceptions report failure through m_error, which is
        // checked here.
        if (!m_error.isEmpty())
            return false;
    }
    // nextChild returns false both at the note's end and on failure, so the error is checked
    // again.
    if (!m_error.isEmpty())
        return false;
    // An alarm only where SoloAlarm has text; an Alarm element alone is none.
    if (!soloAlarm.isEmpty())
        note.alarm = alarm.value_or(TExchangeAlarm());
    return true;
}

bool TReader::readAlarm(TExchangeAlarm &a)
{
    // Applies the same first-of-each-name rule as readNote. Fields that are absent keep the
    // defaults of the TExchangeAlarm just emplaced.
    const int depth = m_depth;
    enum Seen { Time, Last, Value, Type, Sound, Play, Count };
    bool seen[Count] = {};
    auto first = [&](Seen which) { return !std::exchange(seen[which], true); };
    while (nextChild(depth)) {
        const QStringView name = m_r.name();
        if (name == u"AlarmTime" && first(Time))
            a.alarmTime = ReadDate(readText());
        else if (name == u"LastActivated" && first(Last))
            a.lastActivated = ReadDate(readText());
        else if (name == u"SnoozeValue" && first(Value))
            a.snoozeValue = ReadInt(readText());
        else if (name == u"SnoozeType" && first(Type))
            a.snoozeType = ReadInt(readText());
        else if (name == u"SoundFile" && first(Sound))
            a.soundFile = readText();
        else if (name == u"PlaySound" && first(Play))
            a.playSound = ReadBool(readText());
        else
            skip();
        if (!m_error.isEmpty())
            return false;
    }
    return m_error.isEmpty();
}

// The pattern element (just started): its first child, of any name, is the
// rule; an empty pattern is a note whose rule went missing.
bool TReader::readPattern(TExchangeNote &note)
{
    // These are the child names readRule looks up. Others are skipped, so the Node holds at most
    // one child per name.
    static const QStringList known = {
        QStringLiteral("BasicMethod"),      QStringLiteral("StartTime"),        QStringLiteral("EndTime"),
        QStringLiteral("EndMethod"),        QStringLiteral("EndOccurences"),    QStringLiteral("DalyMethod"),
        QStringLiteral("EveryXDayCount"),   QStringLiteral("EveryWeekCount"),   QStringLiteral("DayMask"),
        QStringLiteral("MonthlyMethod"),    QStringLiteral("MonthlyDayCount"),  QStringLiteral("MonthlyMonthCount"),
        QStringLiteral("MonthlyTheOption"), QStringLiteral("MonthlyDayOption"), QStringLiteral("YearlyMethod"),
        QStringLiteral("YearlyMonth"),      QStringLiteral("YearlyMonthDay"),   QStringLiteral("YearlyTheOption"),
        QStringLiteral("YearlyDayOption"),
    };
    const int depth = m_depth;
    // haveRule is set before the rule is read, so every later child of the pattern is skipped. A
    // first child with no known names still yields a rule, built from defaults by readRule.
    bool haveRule = false;
    while (nextChild(depth)) {
        if (haveRule) {
            skip();
        } else {
            haveRule = true;
            Node rule;
            const int ruleDepth = m_depth;
            while (nextChild(ruleDepth)) {
                const QString name = m_r.name().toString();
                // Keeps the first child of each known name; a repeat is detected because child()
                // returns a non-empty name.
                if (known.contains(name) && rule.child(name).name.isEmpty())
                    rule.children.push_back(Node{name, readText(), {}});
                else
                    skip();
                if (!m_error.isEmpty())
                    return false;
            }
            // hasPattern and rule are set together, and only when the rule element was read
            // without error.
            if (m_error.isEmpty()) {
                note.hasPattern = true;
                note.rule = readRule(rule);
            }
        }
        if (!m_error.isEmpty())
            return false;
    }
    return m_error.isEmpty();
}

// The exceptions element (just started): each child, of any name, one
// occurrence taken out. One without a readable day is passed over; the
// rest are kept by day, the first of a day counting.
bool TReader::readExceptions(TExchangeNote &note)
{
    const int depth = m_depth;
    while (nextChild(depth)) {
        // `at` is the depth of this exception element; its own children are read one level deeper.
        const int at = m_depth;
        TExchangeException e;
        bool haveDay = false, haveReplacement = false;
        while (nextChild(at)) {
            const QStringView name = m_r.name();
            // The day passes through ReadDate and DateOf. A missing or unreadable Day leaves it 0,
            // and such an exception is dropped below.
            if (name == u"Day" && !std::exchange(haveDay, true))
                e.day = DateOf(ReadDate(readText()));
            else if (name == u"Replacement" && !std::exchange(haveReplacement, true))
                e.replacementGuid = afterFirstUnderscore(readText()).trimmed();
            else
                skip();
            if (!m_error.isEmpty())
                return false;
        }
        if (!m_error.isEmpty())
            return false;
        // Exceptions beyond MaxExceptions are still parsed, so the reader stays in step, but they
        // are not kept.
        if (e.day != 0 && note.exceptions.size() < MaxExceptions)
            note.exceptions.push_back(std::move(e));
    }
    if (!m_error.isEmpty())
        return false;
    // A stable sort keeps document order within a day, so unique keeps the first one read. Days
    // 45010 (A), 45005, 45010 (B) become 45005, 45010 (A).
    std::stable_sort(note.exceptions.begin(), note.exceptions.end(),
                     [](const TExchangeException &a, const TExchangeException &b) { return a.day < b.day; });
    note.exceptions.erase(
        std::unique(note.exceptions.begin(), note.exceptions.end(),
                    [](const TExchangeException &a, const TExchangeException &b) { return a.day == b.day; }),
        note.exceptions.end());
    return true;
}

bool TReader::readTask()
{
    const int depth = m_depth;
    // Reset for each task, since m_task is reused across calls and moved out by Read.
    m_task = TExchangeTask();
    enum Seen { Subject, Created, Done, Count };
    bool seen[Count] = {};
    auto first = [&](Seen which) { return !std::exchange(seen[which], true); };
    while (nextChild(depth)) {
        const QStringView name = m_r.name();
        if (name == u"Subject" && first(Subject))
            m_task.subject = readText();
        else if (name == u"CreateTime" && first(Created))
            m_task.created = ReadDate(readText());
        else if (name == u"Done" && first(Done))
            m_task.done = ReadBool(readText());
        else
            skip();
        if (!m_error.isEmpty())
            return false;
    }
    return m_error.isEmpty();
}

} // namespace ExchangeXml
