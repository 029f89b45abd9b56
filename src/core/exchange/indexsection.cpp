#include "core/exchange/indexsection.h"

#include "core/store/repeatrule.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace {

// INI sections kept in the order they were first written; section and key
// names match without regard to case, and writing a key again replaces its
// value.
class IniText
{
public:
    void write(const QString &section, const QString &key, const QString &value)
    {
        Section &s = sectionFor(section);
        const QString folded = key.toCaseFolded();
        const auto it = s.index.constFind(folded);
        if (it != s.index.constEnd()) {
            s.keys[*it].second = value;
            return;
        }
        s.index.insert(folded, s.keys.size());
        s.keys.emplace_back(key, value);
    }
    void touch(const QString &section) { sectionFor(section); }

    QByteArray text() const
    {
        QString out;
        for (const Section &s : m_sections) {
            out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
            for (const auto &[key, value] : s.keys)
                out += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
            out += QStringLiteral("\r\n");
        }
        return out.toUtf8();
    }

private:
    struct Section
    {
        QString name;
        std::vector<std::pair<QString, QString>> keys;
        QHash<QString, size_t> index;
    };
    Section &sectionFor(const QString &name)
    {
        const QString folded = name.toCaseFolded();
        const auto it = m_index.constFind(folded);
        if (it != m_index.constEnd())
            return m_sections[*it];
        m_index.insert(folded, m_sections.size());
        m_sections.push_back(Section{name, {}, {}});
        return m_sections.back();
    }
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_index;
};

QString dayKey(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

} // namespace

int TIndexSection::KindOf(bool hasRule, int recType, int weekInterval)
{
    if (!hasRule)
        return NoRepeat;
    switch (recType) {
    case Recurrence::Weekly:
        return weekInterval % 2 != 0 ? RepeatWeek : RepeatBiWeek;
    case Recurrence::Monthly:
        return RepeatMonth;
    case Recurrence::Yearly:
        return RepeatYear;
    default:
        return NoRepeat;
    }
}

QByteArray TIndexSection::Build(const std::vector<Note> &notes, bool notesExported,
                                const std::vector<Task> &tasks, bool tasksExported, TDateTime today)
{
    IniText ini;
    if (notesExported) {
        QHash<QString, int> perDay;
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(notes.size()));
        for (const Note &note : notes) {
            const QString day = dayKey(note.start);
            const int number = ++perDay[day];
            lines.append(day + QLatin1Char('-') + QString::number(number) + QLatin1Char('=') +
                         QString::number(note.kind) + QLatin1Char('_') + note.subject);
        }
        // Sorted as text, so the keys go by day, then month, then year.
        std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        static const char *const repeatSections[] = {nullptr, "Repeat Week", "Repeat BiWeek", "Repeat Month",
                                                     "Repeat Year"};
        for (const QString &line : std::as_const(lines)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            const QString date = key.left(key.indexOf(QLatin1Char('-')));
            if (date.isEmpty())
                continue;
            const int kind = value.left(1).toInt();
            ini.write(key, QStringLiteral("0"), value.mid(2));
            ini.write(QStringLiteral("Notes"), date, QStringLiteral("1"));
            if (kind >= RepeatWeek && kind <= RepeatYear)
                ini.write(QLatin1String(repeatSections[kind]), key, QStringLiteral("1"));
        }
    }
    ini.write(QStringLiteral("date"), QStringLiteral("LastSaved"), QString::number(static_cast<qint64>(DateOf(today))));
    if (tasksExported) {
        for (size_t i = 0; i < tasks.size(); ++i) {
            const QString number = QString::number(i);
            ini.write(QStringLiteral("Tasks"), number, tasks[i].subject);
            if (tasks[i].done)
                ini.write(QStringLiteral("Done Tasks"), number, QStringLiteral("1"));
        }
    }
    ini.touch(QStringLiteral("Size"));
    ini.touch(QStringLiteral("Calendar Icons"));
    ini.touch(QStringLiteral("Notes Icons"));
    return ini.text();
}
