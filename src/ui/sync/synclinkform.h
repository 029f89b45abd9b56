#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Link to Server": the collection's address, the user and the password of
// one layer's link. Link first has the collection checked (the controller
// does that on a worker and answers with ShowProbe); an empty collection
// links at once, a non-empty one asks whether to merge it with the layer or
// to download it into a new layer, with the counts of both sides. The
// password stays in its edit only until the dialog closes.
class TSyncLinkForm : public QDialog
{
    Q_OBJECT
public:
    enum class Choice { Upload, Merge, Download };

    struct Entry
    {
        QString url;
        QString user;
        QString password;
    };

    // What the check of the collection found.
    struct Probe
    {
        bool ok = false;
        QString error;
        int layerNotes = 0;
        int layerTasks = 0;
        int collectionItems = 0;
        // The name proposed for a new layer when downloading.
        QString newLayerName;
    };

    explicit TSyncLinkForm(QWidget *parent = nullptr);

    // Empties every field for linking the layer `layerName`.
    void Prepare(const QString &layerName, const QString &url = QString(), const QString &user = QString());

    Entry entry() const;
    Choice choice() const { return m_choice; }
    QString newLayerName() const;
    bool isChecking() const { return m_checking; }

    // The controller's answer to checkRequested.
    void ShowProbe(const Probe &probe);

    // The counts line of a non-empty collection.
    static QString CountsText(const QString &layerName, int notes, int tasks, int items);

    void btnLinkClick();

    void done(int result) override;

signals:
    // Link was pressed with these values: check the collection.
    void checkRequested(const TSyncLinkForm::Entry &entry);
    // Closed (Cancel, Escape) while the check was running.
    void checkCancelled();

private:
    void setChecking(bool checking);
    void entryEdited();
    void showChoice(bool shown);

    QString m_layerName;
    QLineEdit *m_url;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_status;
    QGroupBox *m_choiceBox;
    QLabel *m_counts;
    QRadioButton *m_merge;
    QRadioButton *m_download;
    QLineEdit *m_newLayer;
    QPushButton *m_link;
    QPushButton *m_cancel;
    Choice m_choice = Choice::Upload;
    bool m_checking = false;
    bool m_probed = false;
};

Q_DECLARE_METATYPE(TSyncLinkForm::Entry)
