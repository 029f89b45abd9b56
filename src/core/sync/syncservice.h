#pragma once

#include "core/datetime/datetime.h"
#include "core/db/result.h"
#include "core/store/calendarchange.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <atomic>
#include <functional>
#include <vector>

class Clock;

// Where a link's password is kept: the desktop's secret store in the window
// and the command line, a map in tests. Both calls block until answered.
struct TSyncSecrets
{
    // The password under `key`; "" with the reason in `error` when there is none.
    std::function<QString(const QString &key, QString *error)> read;
    // Stores it; "" or the reason.
    std::function<QString(const QString &key, const QString &password)> write;
};

// How a run may behave; tests and benchmarks shorten the waits.
struct TSyncOptions
{
    int timeoutMs = 30000;                 // without a byte from the server
    QTimeZone zone = QTimeZone::systemTimeZone(); // the user's wall-clock times
    const Clock *clock = nullptr;          // nullptr: the system clock
    bool ignoreBackOff = false;            // Refresh and the command line: run even before retryAt
};

// What a run did, for the status bar, the command line and the window's
// Announce.
struct TSyncOutcome
{
    struct Layer
    {
        int layerId = 0;
        QString layerName;
        QString error;       // "" when the layer's run completed
        bool unreachable = false; // offline, timed out: changes stay queued
        bool authFailed = false;  // 401/403: the password is wrong or missing
        bool skipped = false;     // waiting for its back-off (retryAt)
        int uploaded = 0;         // PUT and DELETE that went through
        int downloaded = 0;       // notes and tasks written or removed from the server's side
        int pending = 0;          // local changes still queued after the run
        QStringList conflicts;    // subjects of the conflict copies made
        TDateTime retryAt = 0;    // when the next attempt makes sense (0: any time)
        int requests = 0;         // HTTP requests the run sent
    };
    std::vector<Layer> layers;
    TCalendarChange change; // what was written locally, for TOpenCalendar::Announce

    bool ok() const;
    // Every layer's conflicts.
    QStringList conflicts() const;
    // One line: "Synced 2 layers: 3 up, 5 down, 1 conflict copy." or the first error.
    QString Summary() const;
};

namespace SyncService {

// The secret store's key of a link's password: the collection with its user
// name, never a password.
QString CredentialKey(const QString &url, const QString &user);

// The words that mark a conflict copy, appended to its subject and heading its text.
QString ConflictMark();

// What a collection holds, for the first link's choice.
struct TProbe
{
    QString error;   // "" when the collection answered as a calendar
    bool authFailed = false;
    int items = 0;   // resources in it
    QString displayName;
};
TProbe Probe(const QString &url, const QString &user, const QString &password, const TSyncOptions &options = {});

enum class LinkMode {
    UploadToEmpty,        // the collection is empty: the layer's notes and tasks go up
    Merge,                // both are kept: the server's version wins where a note is on both sides
    DownloadIntoNewLayer, // a new layer (named `newLayerName`) receives the collection
};

struct TLinkRequest
{
    QString dataFile;
    int layerId = 0;      // the layer to link (UploadToEmpty, Merge)
    QString newLayerName; // DownloadIntoNewLayer
    QString url;
    QString user;
    QString password;     // stored in the secret store, never in the file
    LinkMode mode = LinkMode::Merge;
};

// Links a normal layer (not the external one, not linked yet), keeps the
// password, and runs the first sync. `linkedLayerId` is the layer linked
// (the new one for DownloadIntoNewLayer). A first sync that fails leaves
// the link in place with its changes queued; the outcome says why.
TResult Link(const TLinkRequest &request, const TSyncSecrets &secrets, TSyncOutcome &outcome, int &linkedLayerId,
             const std::atomic_bool *cancel = nullptr, const TSyncOptions &options = {});

// Ends the link; the layer keeps its notes and tasks, the server its resources.
TResult Unlink(const QString &dataFile, int layerId);

// Syncs one linked layer (`layerId`), or every linked layer (0), on a
// connection of its own. Fails only when the data file cannot be used; a
// layer's failure is in its outcome.
TResult Run(const QString &dataFile, int layerId, const TSyncSecrets &secrets, TSyncOutcome &outcome,
            const std::atomic_bool *cancel = nullptr, const TSyncOptions &options = {});

} // namespace SyncService
