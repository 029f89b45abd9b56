#pragma once

#include "core/datetime/formatsettings.h"
#include "core/external/outlookimportthread.h"
#include "core/settings/settingsvalues.h"

#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

class Clock;
class QLabel;
class QStatusBar;
class SettingsStore;
class TLayersForm;
class TOpenCalendar;
class TProgressForm;
class TOutlookSourcesEdit;
class TSettingsForm;
class TPrompt;

// The external calendar layer ("[OUTLOOK]"): "Add Outlook Layer" in the
// layers dialog, the refresh timer that dialog keeps, the Refresh command's
// external pass, and the worker that runs the passes. A pass runs under the
// busy protocol (Activity 3 with the progress display for a first import or
// the Refresh command, 4 silently for the timer); its completion reloads
// what the window shows and hands the activity back to the shell.
class TOutlookController : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        TOpenCalendar *calendar = nullptr;
        TPrompt *prompt = nullptr;
        TLayersForm *layersForm = nullptr;
        QStatusBar *statusBar = nullptr;
        // The status panel that shows the progress caption and which source
        // failed.
        QLabel *captionPanel = nullptr;
        const TFormatSettings *formats = nullptr;
        const Clock *clock = nullptr;
        // "OTLSources".
        SettingsStore *settings = nullptr;
        QString resourceFolder;
        // "PrevOTLNotes", "NextOTLNotes" as the window holds them now.
        std::function<ProgramSettings()> programSettings;
    };

    // The warning when no source can be read: each failed source with why
    // ("<source> (<reason>)" as the provider reports it).
    static QString NotRunningText(const QStringList &failedSources);
    static QString ProgressCaption() { return QStringLiteral("Importing Outlook data"); }

    explicit TOutlookController(Environment env, QObject *parent = nullptr);
    ~TOutlookController() override;

    // Tests hand in the provider's functions instead of the plugin.
    void setProviderFunctions(const TOutlookFunctions &functions);

    // "Add Outlook Layer": the sources are checked on the worker, with the
    // progress display and Cancel; when one can be read, the layer is added
    // and its first import runs.
    void btnAddOutlookLayerClick();
    // Cancel of the progress display: a check or pass with progress stops
    // and writes nothing.
    void CancelPass();
    // The refresh timer: a silent pass unless skipped.
    void OutlookTimerTimer();
    // The Refresh command's part: a pass with progress unless skipped.
    void RefreshExecute();
    // Starts a pass of `mode` (TOutlookPassRequest::Mode); false when the
    // worker is busy.
    bool StartPass(int mode);
    // The completion step with the pending actions (below) runs from the
    // shell; this removes the Outlook layer when that waited for the pass.
    void RemoveOutlookLayer();

    // Puts the sources list into the settings dialog: it shows "OTLSources"
    // when the dialog opens and writes it when the dialog is confirmed.
    void AttachSourcesEdit(TSettingsForm *settingsForm);
    TOutlookSourcesEdit *sourcesEdit() const { return m_sourcesEdit; }

    bool isPassRunning() const;
    // A check of "Add Outlook Layer" is waiting for the worker.
    bool isChecking() const { return m_mode == TOutlookPassRequest::CheckSources && m_worker->isPassRunning(); }
    int outlookLayerId() const;
    QToolButton *cancelButton() const { return m_cancelButton; }
    TProgressForm &progress() const { return *m_progress; }
    // What the status bar says about the last pass's failed sources ("" when
    // none failed).
    QString failureText() const { return m_failureText; }

signals:
    // A pass ended; its rows are in the database and the window's copies
    // were reloaded (or are due when the layers dialog closes).
    void passFinished(const TOutlookPassOutcome &outcome);
    // Layers, entries and tasks must be read again.
    void dataChanged();
    // The job with this Activity ended: the shell clears it and carries out
    // what waited.
    void jobEnded(int activity);

private:
    void passCompleted(const TOutlookPassOutcome &outcome);
    void setProgress(int position, int maximum);
    bool skipRefresh() const;
    void outlookLayerChanged(int id);
    void showProgress(int maximum);
    void closeProgress();
    void checkCompleted(const TOutlookPassOutcome &outcome);
    const TOutlookFunctions &checkFunctions();

    Environment m_env;
    std::unique_ptr<TProgressForm> m_progress;
    std::unique_ptr<TOutlookImportThread> m_worker;
    std::unique_ptr<TOutlookLibrary> m_checkLibrary;
    QPointer<QToolButton> m_cancelButton;
    bool m_cancelled = false;
    std::optional<TOutlookFunctions> m_givenFunctions;
    int m_mode = 0;
    bool m_showProgress = false;
    QString m_failureText;
    TOutlookSourcesEdit *m_sourcesEdit = nullptr;
};
