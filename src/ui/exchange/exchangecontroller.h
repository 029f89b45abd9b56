#pragma once

#include "core/exchange/importservice.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

class QLabel;
class QStatusBar;
class TExportForm;
class TImportForm;
class TOpenCalendar;
class TProgressForm;
class TPrompt;

// Export and import behind the Data menu: the dialogs, the jobs and the
// progress display. Export runs on the UI thread with the progress shown;
// reading a file for the preview and the import itself run on worker
// threads (the import over a connection of its own, in one transaction),
// so the window stays responsive.
class TExchangeController : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        QWidget *window = nullptr;
        TOpenCalendar *calendar = nullptr;
        TPrompt *prompt = nullptr;
        QStatusBar *statusBar = nullptr;
        QLabel *captionPanel = nullptr;
        const TFormatSettings *formats = nullptr;
        // File choosers; tests replace them. Empty text means cancelled.
        std::function<QString(const QString &proposed, const QString &filter)> saveFileName;
        std::function<QString(const QString &filter)> openFileName;
    };

    explicit TExchangeController(Environment env, QObject *parent = nullptr);
    ~TExchangeController() override;

    // Called when the busy protocol lets the command run.
    void ExportExecute();
    void ImportExecute();

    // Replaces the file choosers (tests).
    void setFileChoosers(std::function<QString(const QString &, const QString &)> save,
                         std::function<QString(const QString &)> open)
    {
        m_env.saveFileName = std::move(save);
        m_env.openFileName = std::move(open);
    }

    TExportForm *exportForm() const { return m_exportForm; }
    TImportForm *importForm() const { return m_importForm; }
    TProgressForm &progress() const { return *m_progress; }
    bool isRunning() const { return m_worker != nullptr; }

signals:
    // A job ended (Activity is still set; the shell clears it and carries
    // out what waited).
    void jobEnded(int activity);
    // An import succeeded; the open calendar has announced `change` already.
    // (The Tasks tab reads the imported tasks on this.)
    void imported(const TCalendarChange &change);

private:
    void btnExportClick();
    void previewLoaded(const QString &fileName, TResult result, std::shared_ptr<TImportContent> content);
    void startImport(std::shared_ptr<TImportContent> content, TImportRequest request);
    void importFinished(const TImportServiceResult &done);
    void setProgress(int position, int maximum);

    Environment m_env;
    TExportForm *m_exportForm = nullptr;
    TImportForm *m_importForm = nullptr;
    std::unique_ptr<TProgressForm> m_progress;
    QPointer<QThread> m_worker;
};
