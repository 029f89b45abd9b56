#include "core/exchange/exchangexml.h"

#include "core/datetime/texthelpers.h"
#include "core/recurrence/ruleseries.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace ExchangeXml {

namespace {

// Deeper documents are refused: the reader keeps a tree, and nothing the
// writer produces goes beyond five levels.
constexpr int MaxDepth = 32;
// Rule parameters are limited to what the note editor can produce, so no
// file can make the expansion run away: intervals, days and months below
// 1000, and "End after" counts up to 9999.
constexpr int MaxRuleParameter = 999;
constexpr int MaxEndOccurences = TRuleSeries::MaxCount;
constexpr double SecondsPerDay = 86400.0;

// Date values with five decimals. Ten significant digits (the text
// helper's limit) would leave dates before 1626 and after 2173, whose day
// has six digits, four decimals and move their times by seconds; readers
// take any number of digits.
QString fixed(TDateTime value, QChar sep)
{
    if (!std::isfinite(value) || std::fabs(value) < 100000)
        return FloatToFixedText(value, sep);
    QString text = QString::number(value, 'f', 5);
    text.replace(QLatin1Char('.'), sep);
    return text;
}
QString boolText(bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

void writeRule(QXmlStreamWriter &w, const TRepeatRule &rule, QChar sep)
{
    static const char *const names[] = {"DailyPattern", "WeeklyPattern", "MonthlyPattern", "YearlyPattern"};
    const int type = std::clamp(rule.recType, 0, 3);
    w.writeStartElement(QLatin1String(names[type]));
    w.writeTextElement(QStringLiteral("BasicMethod"), QString::number(type));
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
    const double days = std::ceil(LinearDays(note.end)) - std::floor(LinearDays(note.start));
    w.writeTextElement(QStringLiteral("DaysToShow"), QString::number(static_cast<qint64>(days)));
    w.writeTextElement(QStringLiteral("Private"), QStringLiteral("FALSE"));
    w.writeTextElement(QStringLiteral("Hiden"), QStringLiteral("FALSE"));
    w.writeTextElement(QStringLiteral("Visibility"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("AllDayEvent"), boolText(note.allDay));
    w.writeTextElement(QStringLiteral("Icon"), QString());
    w.writeTextElement(QStringLiteral("ExportIcon"), QString());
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
    if (note.hasPattern) {
        w.writeStartElement(QStringLiteral("RecurringPattern"));
        if (note.rule)
            writeRule(w, *note.rule, sep);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// A parsed element: its name, its own text and its child elements.
struct Node
{
    QString name;
    QString text;
    std::vector<Node> children;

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

bool parse(const QByteArray &xml, Node &root, QString &error)
{
    QXmlStreamReader reader(xml);
    std::vector<Node *> stack;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (stack.empty()) {
                if (haveRoot) {
                    error = QStringLiteral("more than one root element");
                    return false;
                }
                haveRoot = true;
                root.name = reader.name().toString();
                stack.push_back(&root);
            } else {
                if (static_cast<int>(stack.size()) >= MaxDepth) {
                    error = QStringLiteral("the elements are nested too deeply");
                    return false;
                }
                Node &parent = *stack.back();
                parent.children.push_back(Node{reader.name().toString(), {}, {}});
                stack.push_back(&parent.children.back());
            }
            break;
        case QXmlStreamReader::EndElement:
            if (!stack.empty())
                stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!stack.empty() && !reader.isWhitespace())
                stack.back()->text += reader.text();
            else if (!stack.empty() && stack.back()->children.empty())
                stack.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = QStringLiteral("%1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber());
        return false;
    }
    if (!haveRoot) {
        error = QStringLiteral("the document is empty");
        return false;
    }
    return true;
}

QString afterFirstUnderscore(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('_'));
    return at < 0 ? QString() : text.mid(at + 1);
}

int param(const Node &p, QStringView name, int fallback = 0)
{
    return std::clamp(ReadInt(p.textOf(name), fallback), -MaxRuleParameter, MaxRuleParameter);
}

TRepeatRule readRule(const Node &p)
{
    TRepeatRule r;
    r.recType = ReadInt(p.textOf(u"BasicMethod"));
    if (r.recType < Recurrence::Daily || r.recType > Recurrence::Yearly)
        r.recType = Recurrence::Daily;
    r.startDateTime = ReadDate(p.textOf(u"StartTime"));
    r.endDateTime = ReadDate(p.textOf(u"EndTime"));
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

bool ReadBool(const QString &text) { return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

int ReadInt(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

TDateTime ReadDate(const QString &text)
{
    static const TDateTime first = EncodeDate(MinYear, 1, 1);
    static const TDateTime last = EncodeDate(MaxYear, 12, 31) + 1;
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

QByteArray Write(const TExchangeDocument &doc, QChar sep)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Layer"));
    w.writeAttribute(QStringLiteral("v"), QStringLiteral("5.0"));
    if (!doc.layerGuid.isEmpty())
        w.writeTextElement(QStringLiteral("GUID"), QStringLiteral("LAYER_") + doc.layerGuid);
    w.writeStartElement(QStringLiteral("Notes"));
    for (const TExchangeNote &note : doc.notes)
        writeNote(w, note, sep);
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Tasks"));
    for (const TExchangeTask &task : doc.tasks) {
        w.writeStartElement(QStringLiteral("Task"));
        w.writeTextElement(QStringLiteral("Subject"), task.subject);
        w.writeTextElement(QStringLiteral("CreateTime"), fixed(task.created, sep));
        w.writeTextElement(QStringLiteral("DueDate"), QStringLiteral("0") + sep + QStringLiteral("00000"));
        w.writeTextElement(QStringLiteral("Category"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("Importance"), QStringLiteral("1"));
        w.writeTextElement(QStringLiteral("Done"), boolText(task.done));
        w.writeTextElement(QStringLiteral("Private"), QStringLiteral("FALSE"));
        w.writeTextElement(QStringLiteral("Hiden"), QStringLiteral("FALSE"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("SnoozeNotes"));
    w.writeEmptyElement(QStringLiteral("CalendarIcons"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool Read(const QByteArray &xml, TExchangeDocument &doc, QString &error)
{
    Node root;
    if (!parse(xml, root, error))
        return false;
    doc = {};
    doc.layerGuid = afterFirstUnderscore(root.textOf(u"GUID"));
    const Node &notes = root.child(u"Notes");
    doc.notes.reserve(notes.children.size());
    for (const Node &n : notes.children) {
        TExchangeNote note;
        note.guid = afterFirstUnderscore(n.textOf(u"GUID")).trimmed();
        note.subject = n.textOf(u"Subject");
        note.body = n.textOf(u"Body");
        note.start = ReadDate(n.textOf(u"StartTime"));
        note.end = ReadDate(n.textOf(u"EndTime"));
        note.allDay = ReadBool(n.textOf(u"AllDayEvent"));
        if (!n.textOf(u"SoloAlarm").isEmpty()) {
            const Node &a = n.child(u"Alarm");
            TExchangeAlarm alarm;
            alarm.alarmTime = ReadDate(a.textOf(u"AlarmTime"));
            alarm.lastActivated = ReadDate(a.textOf(u"LastActivated"));
            alarm.snoozeValue = ReadInt(a.textOf(u"SnoozeValue"));
            alarm.snoozeType = ReadInt(a.textOf(u"SnoozeType"));
            alarm.soundFile = a.textOf(u"SoundFile");
            alarm.playSound = ReadBool(a.textOf(u"PlaySound"));
            note.alarm = alarm;
        }
        const Node &pattern = n.child(u"RecurringPattern");
        if (!pattern.children.empty()) {
            note.hasPattern = true;
            note.rule = readRule(pattern.children.front());
        }
        doc.notes.push_back(std::move(note));
    }
    const Node &tasks = root.child(u"Tasks");
    doc.tasks.reserve(tasks.children.size());
    for (const Node &t : tasks.children) {
        TExchangeTask task;
        task.subject = t.textOf(u"Subject");
        task.created = ReadDate(t.textOf(u"CreateTime"));
        task.done = ReadBool(t.textOf(u"Done"));
        doc.tasks.push_back(std::move(task));
    }
    return true;
}

} // namespace ExchangeXml
