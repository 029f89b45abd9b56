#pragma once

#include "core/store/entryref.h"

#include <QAbstractListModel>
#include <QString>
#include <QVector>

// One line of a day list as the lists draw it: a copy of what the drawing
// needs from a calendar entry, and which entry it is for the commands.
struct TDayLine
{
    TEntryRef entry;              // the note, or the alarm without a note
    QString subject;              // shown text (the row's text when the subject is blank)
    QString timeText;             // selected-day list only: "10:00 - 24:00"
    int layerId = 0;
    bool hasAlarm = false;
};

// What a screen reader says for a line: its subject, its times where the
// list shows them, and whether it rings.
QString AccessibleText(const TDayLine &line);

// The lines of one day list.
class TDayListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { LineRole = Qt::UserRole + 1 };

    explicit TDayListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setLines(QVector<TDayLine> lines);
    const QVector<TDayLine> &lines() const { return m_lines; }
    const TDayLine *line(int row) const;

private:
    QVector<TDayLine> m_lines;
};
