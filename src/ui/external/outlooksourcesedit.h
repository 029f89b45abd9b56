#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The address of a network calendar with the user name and password it
// needs. The password goes to the desktop's secret store, never into the
// sources list.
class TOutlookAddressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOutlookAddressForm(QWidget *parent = nullptr);
    // The address as the sources list keeps it: user name included, no
    // password (one typed into the address moves to password()).
    QString address() const;
    QString password() const;
    void clear();

    QLineEdit *edAddress;
    QLineEdit *edUser;
    QLineEdit *edPassword;
};

// The sources of the external calendar layer ("OTLSources") in the settings
// dialog's "Outlook layer" group: files, folders of .ics files and network
// calendars, with Add and Remove.
class TOutlookSourcesEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TOutlookSourcesEdit(QWidget *parent = nullptr);

    void setSources(const QStringList &sources);
    QStringList sources() const;

    // Choosers and the secret store; tests put their own here. An empty
    // text means cancelled. storePassword keeps a password under its key
    // and calls `done` with "" or the reason it could not, on any thread;
    // without one, no password can be kept.
    std::function<QString()> chooseFile;
    std::function<QString()> chooseFolder;
    std::function<bool(TOutlookAddressForm &)> runAddressForm;
    using StoreDone = std::function<void(const QString &error)>;
    std::function<void(const QString &key, const QString &password, StoreDone done)> storePassword;

    // What went wrong with the last address ("" when nothing did).
    QString problem() const;
    // A password is being kept; its address is added when that succeeds.
    bool isStoringPassword() const { return !m_pendingAddress.isEmpty(); }

    QListWidget *list() const { return m_list; }
    TOutlookAddressForm *addressForm() const { return m_addressForm; }

    void btnAddFileClick();
    void btnAddFolderClick();
    void btnAddAddressClick();
    void btnRemoveClick();

signals:
    // The widget is about to be shown (the settings dialog opens).
    void aboutToShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void add(const QString &source);
    void updateButtons();
    void passwordStored(const QString &address, const QString &error);

    QListWidget *m_list;
    QPushButton *m_remove;
    QPushButton *m_addAddress;
    QLabel *m_problem;
    QString m_pendingAddress;
    TOutlookAddressForm *m_addressForm;
};
