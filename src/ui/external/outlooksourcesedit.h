#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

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
    // text means cancelled.
    std::function<QString()> chooseFile;
    std::function<QString()> chooseFolder;
    std::function<bool(TOutlookAddressForm &)> runAddressForm;
    std::function<void(const QUrl &, const QString &password)> storePassword;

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

    QListWidget *m_list;
    QPushButton *m_remove;
    TOutlookAddressForm *m_addressForm;
};
