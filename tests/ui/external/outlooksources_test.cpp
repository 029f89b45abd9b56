#include "core/external/outlookdata.h"
#include "ui/app/fixture.h"
#include "ui/dialogs/settingsform.h"
#include "ui/external/outlookcontroller.h"
#include "ui/external/outlooksourcesedit.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

TEST(OutlookSourcesEdit, AddsFilesFoldersAndAddressesWithoutPasswords)
{
    TOutlookSourcesEdit edit;
    edit.setSources({QStringLiteral("/home/ann/a.ics")});
    QString next = QStringLiteral("/home/ann/b.ics");
    edit.chooseFile = [&] { return next; };
    edit.chooseFolder = [] { return QStringLiteral("/home/ann/calendars"); };
    std::vector<std::pair<QString, QString>> stored;
    edit.storePassword = [&](const QString &key, const QString &password, TOutlookSourcesEdit::StoreDone done) {
        stored.emplace_back(key, password);
        done(QString());
    };
    QString typedAddress, typedUser, typedPassword;
    edit.runAddressForm = [&](TOutlookAddressForm &form) {
        form.edAddress->setText(typedAddress);
        form.edUser->setText(typedUser);
        form.edPassword->setText(typedPassword);
        return true;
    };

    edit.findChild<QPushButton *>(QStringLiteral("btnAddOTLFile"))->click();
    edit.btnAddFileClick(); // the same file again is not listed twice
    next.clear();
    edit.btnAddFileClick(); // cancelled
    edit.findChild<QPushButton *>(QStringLiteral("btnAddOTLFolder"))->click();
    typedAddress = QStringLiteral("webcal://ann:s3cret@dav.example.org/cal/");
    edit.btnAddAddressClick();
    QTRY_VERIFY(!edit.isStoringPassword());
    typedAddress = QStringLiteral("https://dav.example.org/team/");
    typedUser = QStringLiteral("bob");
    typedPassword = QStringLiteral("hunter2");
    edit.btnAddAddressClick();
    QTRY_VERIFY(!edit.isStoringPassword());
    typedAddress = QStringLiteral("not an address");
    edit.btnAddAddressClick();

    EXPECT_EQ(edit.sources(), (QStringList{QStringLiteral("/home/ann/a.ics"), QStringLiteral("/home/ann/b.ics"),
                                           QStringLiteral("/home/ann/calendars"),
                                           QStringLiteral("webcal://ann@dav.example.org/cal/"),
                                           QStringLiteral("https://bob@dav.example.org/team/")}));
    ASSERT_EQ(stored.size(), 2u);
    // Under the key the provider asks with (webcal:// is read over https://).
    EXPECT_EQ(stored[0].first, QStringLiteral("OTLSources/https://ann@dav.example.org/cal/"));
    EXPECT_EQ(stored[0].second, QStringLiteral("s3cret"));
    EXPECT_EQ(stored[1].second, QStringLiteral("hunter2"));
    for (const QString &s : edit.sources())
        EXPECT_FALSE(s.contains(QStringLiteral("s3cret")) || s.contains(QStringLiteral("hunter2")));

    edit.list()->setCurrentRow(0);
    edit.findChild<QPushButton *>(QStringLiteral("btnRemoveOTLSource"))->click();
    EXPECT_EQ(edit.sources().size(), 4);
    EXPECT_EQ(edit.sources().front(), QStringLiteral("/home/ann/b.ics"));
}

TEST_F(MainFormTest, SettingsDialogEditsTheOutlookSources)
{
    OutlookData::WriteSources(settings, {QStringLiteral("/home/ann/a.ics")});
    makeForm();
    TSettingsForm *dialog = form->editing()->settingsForm();
    auto *edit = dialog->findChild<TOutlookSourcesEdit *>();
    ASSERT_NE(edit, nullptr);
    dialog->show();
    EXPECT_EQ(edit->sources(), QStringList{QStringLiteral("/home/ann/a.ics")});
    edit->chooseFolder = [] { return QStringLiteral("/home/ann/calendars"); };
    edit->btnAddFolderClick();
    dialog->reject();
    EXPECT_EQ(OutlookData::ReadSources(settings), QStringList{QStringLiteral("/home/ann/a.ics")}) << "Cancel keeps them";

    dialog->show();
    EXPECT_EQ(edit->sources().size(), 1);
    edit->btnAddFolderClick();
    dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    EXPECT_EQ(OutlookData::ReadSources(settings),
              (QStringList{QStringLiteral("/home/ann/a.ics"), QStringLiteral("/home/ann/calendars")}));
}

// A password that cannot be kept is said in the dialog, and its address is
// not added (it would only fail later with a login error).
TEST_F(MainFormTest, PasswordThatCannotBeKeptIsSaidAndItsAddressNotAdded)
{
    // No secret service here, whatever the machine has.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/selvane-test-bus");
    OutlookData::WriteSources(settings, {QStringLiteral("/home/ann/a.ics")});
    makeForm();
    TSettingsForm *dialog = form->editing()->settingsForm();
    auto *edit = dialog->findChild<TOutlookSourcesEdit *>();
    ASSERT_NE(edit, nullptr);
    dialog->show();
    edit->runAddressForm = [](TOutlookAddressForm &f) {
        f.edAddress->setText(QStringLiteral("https://dav.example.org/cal/"));
        f.edUser->setText(QStringLiteral("ann"));
        f.edPassword->setText(QStringLiteral("s3cret"));
        return true;
    };
    edit->btnAddAddressClick();
    QTRY_VERIFY_WITH_TIMEOUT(!edit->isStoringPassword(), 30000);
    EXPECT_EQ(edit->sources(), QStringList{QStringLiteral("/home/ann/a.ics")});
    EXPECT_TRUE(edit->problem().contains(QStringLiteral("cannot be kept"))) << edit->problem().toStdString();
    EXPECT_TRUE(edit->problem().contains(QStringLiteral("https://ann@dav.example.org/cal/")));
    EXPECT_FALSE(edit->problem().contains(QStringLiteral("s3cret")));
    dialog->reject();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
