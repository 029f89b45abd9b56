/*
 * Holds the lines of one day list in a flat Qt list model and composes the text a screen reader
 * says for a line. setLines replaces all lines with a model reset, and line gives the
 * bounds-checked access that data and the delegates build on.
 */
#include "ui/calendar/dayline.h"

TDayListModel::TDayListModel(QObject *parent) : QAbstractListModel(parent) {}

int TDayListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant TDayListModel::data(const QModelIndex &index, int role) const
{
    const TDayLine *l = line(index.row());
    if (!l)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return l->subject;
    case Qt::AccessibleTextRole:
        return AccessibleText(*l);
    default:
        return {};
    }
}

void TDayListModel::setLines(QVector<TDayLine> lines)
{
    // When both the old and the new lists are empty the reset is skipped, so a day that stays
    // empty sends no reset to its view.
    if (lines.isEmpty() && m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

const TDayLine *TDayListModel::line(int row) const
{
    // The pointer points into m_lines, so it goes stale at the next setLines.
    return row >= 0 && row < m_lines.size() ? &m_lines[row] : nullptr;
}

QString AccessibleText(const TDayLine &line)
{
    QString text = line.subject;
    if (!line.timeText.isEmpty())
        text += QStringLiteral(", ") + line.timeText;
    if (line.hasAlarm)
        text += QStringLiteral(", with alarm");
    return text;
}
