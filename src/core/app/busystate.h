#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The main window's busy protocol: which background job runs (`Activity`)
// and what is to be done once it ends (`PendingAction`). It keeps the user
// from starting a second export or import, or ending the program, while one
// runs. Windows show its warnings and texts; the logic lives here so it can
// be tested without a display.
class TBusyState : public QObject
{
    Q_OBJECT
public:
    // Activity values.
    enum : int {
        ActivityIdle = 0,
        ActivityExport = 1,
        ActivityImport = 2,
        ActivityOutlookImport = 3,   // external calendar pass with a progress display
        ActivityOutlookRefresh = 4,  // silent external calendar refresh
    };
    // PendingAction values, in rising priority.
    enum : int {
        PendingNone = 0,
        PendingRemoveLayer = 1,
        PendingExport = 2,
        PendingImport = 3,
        PendingExit = 4,
    };

    static const QString ExportWarning;
    static const QString ImportWarning;

    // The text shown in the status bar while `action` waits ("" for none).
    static QString PendingText(int action);

    // `warn` shows a refusal to the user (a warning box captioned with the
    // application title); without it warnings are dropped.
    explicit TBusyState(std::function<void(const QString &)> warn = {}, QObject *parent = nullptr);

    void setWarningHandler(std::function<void(const QString &)> warn) { m_warn = std::move(warn); }

    int Activity() const { return m_activity; }
    int PendingAction() const { return m_pending; }

    // True when no job runs. A running export, import or foreground external
    // calendar import is refused with a warning; a silent refresh refuses
    // without one.
    bool IsFree();
    // IsFree() when the running job is `activity`, otherwise true.
    bool IsNotBusyWith(int activity);
    void SetActivity(int activity);
    // 0 clears the waiting action; a higher value replaces a lower one; a
    // lower or equal non-zero value changes nothing.
    void SetPendingAction(int action);

signals:
    void activityChanged(int activity);
    // Emitted whenever the waiting action changes; `busy` is true while an
    // action waits (the window shows the wait cursor then).
    void pendingActionChanged(int action, const QString &text, bool busy);

private:
    std::function<void(const QString &)> m_warn;
    int m_activity = ActivityIdle;
    int m_pending = PendingNone;
};
