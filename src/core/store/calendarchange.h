#pragma once

#include <QList>

// What one change of the open calendar touched, by id. A change may stand for
// a whole batch (an import, a pass of the external layer, a sync): views
// update once per change, not once per row.
struct TCalendarChange
{
    struct Ids
    {
        QList<int> added;
        QList<int> changed;
        QList<int> removed;

        bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
        void merge(const Ids &other)
        {
            added += other.added;
            changed += other.changed;
            removed += other.removed;
        }
    };

    Ids notes;  // rows of NOTES
    Ids alarms; // alarms without a note (rows of ALARMS with no Note_ID)
    Ids tasks;
    Ids layers;
    // Layers whose notes, alarms and tasks changed too widely to list (a
    // whole file imported into them): everything of these layers is read again.
    QList<int> layersRewritten;

    bool isEmpty() const
    {
        return notes.isEmpty() && alarms.isEmpty() && tasks.isEmpty() && layers.isEmpty() && layersRewritten.isEmpty();
    }
    void merge(const TCalendarChange &other)
    {
        notes.merge(other.notes);
        alarms.merge(other.alarms);
        tasks.merge(other.tasks);
        layers.merge(other.layers);
        layersRewritten += other.layersRewritten;
    }
};
