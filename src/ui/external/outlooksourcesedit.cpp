/*
 * Provides the address dialog and the sources list of the settings dialog. TOutlookSourcesEdit
 * keeps each source as a trimmed, unique list item. Files and folders come from replaceable
 * choosers, and network addresses come from TOutlookAddressForm. A typed password goes to
 * storePassword under otl::CredentialKey(address), and the address is added only after the store
 * reports success, back on the widget's thread through a queued call. While that waits, Add
 * Address is disabled and isStoringPassword() is true. The problem label carries the outcome, and
 * problem() reads it only while the label is shown.
 */
#include "ui/external/outlooksourcesedit.h"

#include "otlimp/credentialkey.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TOutlookAddressForm::TOutlookAddressForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OutlookAddressForm"));
    setWindowTitle(QStringLiteral("Calendar address"));
    edAddress = new QLineEdit(this);
    edAddress->setObjectName(QStringLiteral("edOTLAddress"));
    edAddress->setPlaceholderText(QStringLiteral("https://example.org/calendars/me/personal/"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edOTLUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edOTLPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The platform's captions need not carry a mnemonic; these do.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Address:"), edAddress);
    form->addRow(QStringLiteral("&User name:"), edUser);
    form->addRow(QStringLiteral("&Password:"), edPassword);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
    // OK closes the dialog only when address() gives a usable address; otherwise the dialog stays
    // open with what was typed. Cancel always closes it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!address().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TOutlookAddressForm::address() const
{
    const QString typed = edAddress->text().trimmed();
    if (!otl::IsNetworkSource(typed))
        return {};
    QUrl url(typed);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (!edUser->text().trimmed().isEmpty())
        url.setUserName(edUser->text().trimmed());
    return url.toString(QUrl::RemovePassword);
}

QString TOutlookAddressForm::password() const
{
    // The password field wins. When it is empty, a password typed inside the address is used, so
    // it is not lost when address() strips it.
    if (!edPassword->text().isEmpty())
        return edPassword->text();
    return QUrl(edAddress->text().trimmed()).password();
}

void TOutlookAddressForm::clear()
{
    edAddress->clear();
    edUser->clear();
    edPassword->clear();
}

TOutlookSourcesEdit::TOutlookSourcesEdit(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OutlookSourcesEdit"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lboxOTLSources"));
    m_list->setAccessibleName(QStringLiteral("Calendar sources"));
    m_list->setMinimumHeight(72);
    // Long paths keep their beginning and their file name in view; the
    // whole text is in the tool tip.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_addressForm = new TOutlookAddressForm(this);
    // Add and Remove are not auto-default, so pressing Enter in the surrounding dialog does not
    // add or remove a source.
    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *addFile = button(QStringLiteral("Add &File..."), "btnAddOTLFile");
    QPushButton *addFolder = button(QStringLiteral("Add Fold&er..."), "btnAddOTLFolder");
    QPushButton *addAddress = button(QStringLiteral("Add &Address..."), "btnAddOTLAddress");
    m_addAddress = addAddress;
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblOTLSourceProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->hide();
    m_remove = button(QStringLiteral("Re&move"), "btnRemoveOTLSource");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addFile);
    buttons->addWidget(addFolder);
    buttons->addWidget(addAddress);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_problem);

    // Each chooser returns "" on cancel, and add() ignores that.
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Calendar file"), QString(),
                                            QStringLiteral("iCalendar files (*.ics);;All files (*)"));
    };
    chooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of calendar files")); };
    runAddressForm = [](TOutlookAddressForm &form) { return form.exec() == QDialog::Accepted; };

    connect(addFile, &QPushButton::clicked, this, &TOutlookSourcesEdit::btnAddFileClick);
    connect(addFolder, &QPushButton::clicked, this, &TOutlookSourcesEdit::btnAddFolderClick);
    connect(addAddress, &QPushButton::clicked, this, &TOutlookSourcesEdit::btnAddAddressClick);
    connect(m_remove, &QPushButton::clicked, this, &TOutlookSourcesEdit::btnRemoveClick);
    connect(m_list, &QListWidget::currentRowChanged, this, &TOutlookSourcesEdit::updateButtons);
    // Remove starts disabled because no row is current yet.
    updateButtons();
}

void TOutlookSourcesEdit::showEvent(QShowEvent *event)
{
    // Emitted before the base handler, so a listener can fill the list with setSources before the
    // widget appears.
    emit aboutToShow();
    QWidget::showEvent(event);
}

void TOutlookSourcesEdit::setSources(const QStringList &sources)
{
    // add() trims and drops empty or already listed entries, so sources() may come back shorter
    // than the list given here.
    m_list->clear();
    for (const QString &s : sources)
        add(s);
    updateButtons();
}

QStringList TOutlookSourcesEdit::sources() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

void TOutlookSourcesEdit::add(const QString &source)
{
    const QString s = source.trimmed();
    // An entry already listed with the same exact text is skipped, so " a.ics " is dropped when
    // "a.ics" is present.
    if (s.isEmpty() || !m_list->findItems(s, Qt::MatchExactly).isEmpty())
        return;
    auto *item = new QListWidgetItem(s, m_list);
    item->setToolTip(s);
    // The new item becomes current, which enables Remove for it.
    m_list->setCurrentRow(m_list->count() - 1);
    updateButtons();
}

void TOutlookSourcesEdit::btnAddFileClick()
{
    add(chooseFile());
}

void TOutlookSourcesEdit::btnAddFolderClick()
{
    add(chooseFolder());
}

void TOutlookSourcesEdit::btnAddAddressClick()
{
    // Cleared on each run, so no text from the previous address or password carries over.
    m_addressForm->clear();
    if (!runAddressForm(*m_addressForm))
        return;
    const QString address = m_addressForm->address();
    // An accepted form normally has an address, but a replaced runAddressForm may accept without
    // one.
    if (address.isEmpty())
        return;
    const QString password = m_addressForm->password();
    m_problem->hide();
    m_problem->clear();
    // Without a password, the address is added at once and nothing goes to the store.
    if (password.isEmpty()) {
        add(address);
        return;
    }
    // The source is only added once its password is kept: a source whose
    // password is dropped would only fail later, far from where it was typed.
    if (!storePassword) {
        passwordStored(address, QStringLiteral("no secret store is available"));
        return;
    }
    // The pending address and the disabled button keep a second address from starting before this
    // one is settled.
    m_pendingAddress = address;
    m_addAddress->setEnabled(false);
    m_problem->setText(QStringLiteral("Keeping the password for %1...").arg(address));
    m_problem->show();
    // The store may answer on any thread, possibly after the widget is gone. The QPointer is
    // checked before and after the queued hop, which runs passwordStored on the widget's thread.
    QPointer<TOutlookSourcesEdit> self(this);
    storePassword(otl::CredentialKey(address), password, [self, address](const QString &error) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, address, error] {
                if (self)
                    self->passwordStored(address, error);
            },
            Qt::QueuedConnection);
    });
}

void TOutlookSourcesEdit::passwordStored(const QString &address, const QString &error)
{
    // The pending state ends either way. On failure, the label keeps the reason and the list is
    // left as it was.
    m_pendingAddress.clear();
    m_addAddress->setEnabled(true);
    if (error.isEmpty()) {
        m_problem->hide();
        m_problem->clear();
        add(address);
        return;
    }
    m_problem->setText(QStringLiteral("The password for %1 cannot be kept in the desktop's secret store (%2), so "
                                      "the address was not added.")
                           .arg(address, error));
    m_problem->show();
}

QString TOutlookSourcesEdit::problem() const
{
    // While a store is pending, this returns the "Keeping the password" message, because that text
    // is shown in the same label.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void TOutlookSourcesEdit::btnRemoveClick()
{
    // With no current row, takeItem(-1) returns null and the delete does nothing.
    delete m_list->takeItem(m_list->currentRow());
    updateButtons();
}

void TOutlookSourcesEdit::updateButtons()
{
    m_remove->setEnabled(m_list->currentRow() >= 0);
}
