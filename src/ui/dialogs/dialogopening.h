#pragma once

#include <QHideEvent>
#include <QShowEvent>

// Tells the show event that opens a dialog from the ones it gets again while
// it stays open: a minimise and restore sends a show event each time, and
// running the opening's bookkeeping again then would forget what the user
// changed. A dialog is open from its first show until the program hides it
// (it closed); the hide a minimise sends does not close it.
class TDialogOpening
{
public:
    // True for the show event that opens the dialog.
    bool Opens(const QShowEvent *event)
    {
        if (m_open || event->spontaneous())
            return false;
        m_open = true;
        return true;
    }
    void Hidden(const QHideEvent *event)
    {
        if (!event->spontaneous())
            m_open = false;
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
};
