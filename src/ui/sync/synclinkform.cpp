/*
 * Collects one layer's collection address, user and password and links in two stages kept by
 * m_checking and m_probed. The first Link click checks the address, locks the fields and emits
 * checkRequested; ShowProbe then either accepts at once with Upload for an empty collection or
 * shows the merge/download choice, and a second click accepts with that choice. Editing the
 * address, user or password after a check hides the choice so the collection is checked again.
 * Prepare resets everything for reuse, and done clears the password on every close.
 */
#include "ui/sync/synclinkform.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Each edit gets an object name to be found by and an accessible name for assistive tools.
QLineEdit *lineEdit(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(accessibleName);
    return edit;
}

} // namespace

TSyncLinkForm::TSyncLinkForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SyncLinkForm"));
    setWindowTitle(QStringLiteral("Link to Server"));

    m_url = lineEdit("edSyncUrl", QStringLiteral("Collection address"), this);
    m_url->setPlaceholderText(QStringLiteral("https://example.org/calendars/me/work/"));
    m_user = lineEdit("edSyncUser", QStringLiteral("User name"), this);
    m_password = lineEdit("edSyncPassword", QStringLiteral("Password"), this);
    m_password->setEchoMode(QLineEdit::Password);

    auto *fields = new QFormLayout;
    // The & in each caption marks a mnemonic; setBuddy sends that key's focus to the edit.
    auto addRow = [this, fields](const QString &caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(edit);
        fields->addRow(label, edit);
    };
    addRow(QStringLiteral("Collection &address:"), m_url);
    addRow(QStringLiteral("&User name:"), m_user);
    addRow(QStringLiteral("&Password:"), m_password);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labSyncStatus"));
    m_status->setWordWrap(true);

    m_choiceBox = new QGroupBox(QStringLiteral("The collection is not empty"), this);
    m_choiceBox->setObjectName(QStringLiteral("grpSyncChoice"));
    m_counts = new QLabel(m_choiceBox);
    m_counts->setObjectName(QStringLiteral("labSyncCounts"));
    m_counts->setWordWrap(true);
    m_merge = new QRadioButton(QStringLiteral("&Merge it with the layer"), m_choiceBox);
    m_merge->setObjectName(QStringLiteral("rbSyncMerge"));
    m_download = new QRadioButton(QStringLiteral("&Download it into a new layer"), m_choiceBox);
    m_download->setObjectName(QStringLiteral("rbSyncDownload"));
    m_newLayer = lineEdit("edSyncNewLayer", QStringLiteral("New layer name"), m_choiceBox);
    auto *newLayerLabel = new QLabel(QStringLiteral("New layer &name:"), m_choiceBox);
    newLayerLabel->setBuddy(m_newLayer);
    auto *newLayerRow = new QHBoxLayout;
    newLayerRow->addSpacing(20);
    newLayerRow->addWidget(newLayerLabel);
    newLayerRow->addWidget(m_newLayer, 1);
    auto *choiceLayout = new QVBoxLayout(m_choiceBox);
    choiceLayout->addWidget(m_counts);
    choiceLayout->addWidget(m_merge);
    choiceLayout->addWidget(m_download);
    choiceLayout->addLayout(newLayerRow);

    m_link = new QPushButton(QStringLiteral("&Link"), this);
    m_link->setObjectName(QStringLiteral("btnOk"));
    m_link->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_link);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_status);
    layout->addWidget(m_choiceBox);
    layout->addStretch();
    layout->addLayout(buttons);
    // A height of 0 lets the layout grow the dialog to the height it needs.
    resize(460, 0);

    connect(m_link, &QPushButton::clicked, this, &TSyncLinkForm::btnLinkClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_url, &QLineEdit::textEdited, this, &TSyncLinkForm::entryEdited);
    connect(m_user, &QLineEdit::textEdited, this, &TSyncLinkForm::entryEdited);
    connect(m_password, &QLineEdit::textEdited, this, &TSyncLinkForm::entryEdited);
    // The new layer's name can be edited only while Download is checked.
    connect(m_download, &QRadioButton::toggled, m_newLayer, &QLineEdit::setEnabled);
    // An empty layer name gives the plain title, empty fields and a hidden choice.
    Prepare(QString());
}

void TSyncLinkForm::Prepare(const QString &layerName, const QString &url, const QString &user)
{
    m_layerName = layerName;
    setWindowTitle(layerName.isEmpty() ? QStringLiteral("Link to Server")
                                       : QStringLiteral("Link \"%1\" to Server").arg(layerName));
    m_url->setText(url);
    m_user->setText(user);
    m_password->clear();
    m_status->clear();
    m_status->hide();
    m_newLayer->clear();
    // Dropping the probe means the next Link click checks the collection again.
    m_choice = Choice::Upload;
    m_probed = false;
    setChecking(false);
    showChoice(false);
    m_url->setFocus();
}

TSyncLinkForm::Entry TSyncLinkForm::entry() const
{
    // The address and user are trimmed; the password is kept exactly as typed.
    return {m_url->text().trimmed(), m_user->text().trimmed(), m_password->text()};
}

QString TSyncLinkForm::newLayerName() const
{
    return m_newLayer->text().trimmed();
}

// For example ("Work", 1, 3, 0) gives "The layer "Work" holds 1 note and 3 tasks; the collection
// holds 0 items."
QString TSyncLinkForm::CountsText(const QString &layerName, int notes, int tasks, int items)
{
    auto count = [](int n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    return QStringLiteral("The layer \"%1\" holds %2 and %3; the collection holds %4.")
        .arg(layerName, count(notes, "note", "notes"), count(tasks, "task", "tasks"), count(items, "item", "items"));
}

void TSyncLinkForm::setChecking(bool checking)
{
    m_checking = checking;
    // The casts give the initializer list one element type; the choice box is locked too, so the
    // radio buttons cannot change during a check.
    for (QWidget *w : {static_cast<QWidget *>(m_url), static_cast<QWidget *>(m_user),
                       static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_choiceBox)})
        w->setEnabled(!checking);
    m_link->setEnabled(!checking);
    // The new-layer edit was disabled on its own, so enabling its box does not bring it back; it
    // follows the Download button again.
    if (!checking)
        m_newLayer->setEnabled(m_download->isChecked());
}

void TSyncLinkForm::showChoice(bool shown)
{
    m_choiceBox->setVisible(shown);
    if (!shown) {
        // Hiding the choice resets it to Merge, so the next showing starts from there.
        m_merge->setChecked(true);
        m_newLayer->setEnabled(false);
    }
    adjustSize();
}

// A different address or user is a different collection: it is checked
// again before anything is linked.
void TSyncLinkForm::entryEdited()
{
    // Before a check has answered there is no choice to drop.
    if (!m_probed)
        return;
    m_probed = false;
    m_choice = Choice::Upload;
    showChoice(false);
}

void TSyncLinkForm::btnLinkClick()
{
    if (m_checking)
        return;
    if (m_probed) {
        m_choice = m_download->isChecked() ? Choice::Download : Choice::Merge;
        // Download needs a non-empty trimmed name; without one the dialog stays open and asks for
        // it.
        if (m_choice == Choice::Download && newLayerName().isEmpty()) {
            m_status->setText(QStringLiteral("Please enter a name for the new layer."));
            m_status->show();
            m_newLayer->setFocus();
            return;
        }
        accept();
        return;
    }
    const Entry e = entry();
    const QUrl url(e.url, QUrl::StrictMode);
    if (e.url.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        m_status->setText(QStringLiteral("Please enter the collection's address (https://...)."));
        m_status->show();
        m_url->setFocus();
        return;
    }
    m_status->setText(QStringLiteral("Checking the collection..."));
    m_status->show();
    // The fields stay locked until ShowProbe answers or the dialog is closed.
    setChecking(true);
    emit checkRequested(e);
}

void TSyncLinkForm::ShowProbe(const Probe &probe)
{
    // After Cancel, done has already cleared m_checking, so a late answer is dropped.
    if (!m_checking)
        return; // answered after Cancel
    setChecking(false);
    if (!probe.ok) {
        m_status->setText(probe.error);
        m_status->show();
        m_url->setFocus();
        return;
    }
    // Accepting straight away skips the choice box, which stays hidden.
    if (probe.collectionItems == 0) {
        // Nothing on the server to lose: the layer's notes and tasks go up.
        m_choice = Choice::Upload;
        accept();
        return;
    }
    m_probed = true;
    m_status->hide();
    m_counts->setText(CountsText(m_layerName, probe.layerNotes, probe.layerTasks, probe.collectionItems));
    m_newLayer->setText(probe.newLayerName);
    showChoice(true);
    // Merge is preselected, so the new-layer edit stays disabled until Download is picked.
    m_merge->setChecked(true);
    m_newLayer->setEnabled(false);
    m_merge->setFocus();
}

void TSyncLinkForm::done(int result)
{
    // Only a close without accepting during a check tells the controller to give up on it;
    // ShowProbe ends the check before it accepts.
    if (result != QDialog::Accepted && m_checking) {
        setChecking(false);
        emit checkCancelled();
    }
    // The controller took the password with the check; it stays nowhere here.
    m_password->clear();
    QDialog::done(result);
}
