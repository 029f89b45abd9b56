// The link dialog on its own: what Link does before, during and after the
// check of the collection. The check itself is the controller's (see the
// window tests against a real server).

#include "ui/sync/synclinkform.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SyncLinkFormTest : public ::testing::Test
{
protected:
    SyncLinkFormTest()
    {
        // Preparing with "Work" fixes the layer name that the counts line quotes later, as in "The
        // layer \"Work\" holds 1 note and 2 tasks".
        form.Prepare(QStringLiteral("Work"));
        form.show();
    }
    QLineEdit *edit(const char *name) { return form.findChild<QLineEdit *>(name); }
    void typeInto(const char *name, const QString &text)
    {
        // Selecting everything first makes the typed text replace the field's contents, so each
        // pass of a loop starts from a clean address. The address-editing test below skips this
        // step to append instead.
        edit(name)->selectAll();
        QTest::keyClicks(edit(name), text);
    }
    bool choiceShown() { return form.findChild<QGroupBox *>("grpSyncChoice")->isVisible(); }
    QString status() { return form.findChild<QLabel *>("labSyncStatus")->text(); }
    // A successful answer for a collection that already holds 5 items, so the form asks merge or
    // download instead of linking at once. Its 1 note and 2 tasks check the singular and plural
    // wording of the counts.
    TSyncLinkForm::Probe nonEmpty()
    {
        TSyncLinkForm::Probe p;
        p.ok = true;
        p.layerNotes = 1;
        p.layerTasks = 2;
        p.collectionItems = 5;
        p.newLayerName = QStringLiteral("Work (server)");
        return p;
    }

    TSyncLinkForm form;
    // Declared after `form`, so the spy connects to an object that is already constructed. It
    // counts every checkRequested emitted in a test.
    QSignalSpy checks{&form, &TSyncLinkForm::checkRequested};
};

TEST_F(SyncLinkFormTest, OnlyAnHttpAddressIsChecked)
{
    // None of these is an http address with a host: empty, no scheme, another scheme, and a scheme
    // alone. Each leaves the spy at zero and shows the same prompt.
    for (const char *bad : {"", "cal.example.org/dav/", "ftp://cal.example.org/", "https://"}) {
        typeInto("edSyncUrl", QString::fromLatin1(bad));
        form.btnLinkClick();
        EXPECT_EQ(checks.size(), 0) << bad;
        EXPECT_EQ(status(), "Please enter the collection's address (https://...).") << bad;
    }
    typeInto("edSyncUrl", QStringLiteral(" https://cal.example.org/dav/ann/work/ "));
    typeInto("edSyncUser", QStringLiteral("ann"));
    typeInto("edSyncPassword", QStringLiteral("pw"));
    form.btnLinkClick();
    ASSERT_EQ(checks.size(), 1);
    // The first emission's first argument carries the entry; its url shows that the surrounding
    // spaces were trimmed.
    const auto entry = checks.first().first().value<TSyncLinkForm::Entry>();
    EXPECT_EQ(entry.url, "https://cal.example.org/dav/ann/work/");
    EXPECT_EQ(entry.user, "ann");
    EXPECT_EQ(entry.password, "pw");
    EXPECT_TRUE(form.isChecking());
    EXPECT_FALSE(form.findChild<QPushButton *>("btnOk")->isEnabled()) << "one check at a time";
    EXPECT_FALSE(edit("edSyncUrl")->isEnabled());
}

TEST_F(SyncLinkFormTest, TheAnswerDecides)
{
    typeInto("edSyncUrl", QStringLiteral("https://cal.example.org/dav/"));
    // A failed check says why and lets the user correct the entry.
    form.btnLinkClick();
    // Only the error is set, and the test expects that text to appear verbatim as the status.
    TSyncLinkForm::Probe failed;
    failed.error = QStringLiteral("The server refused the user name or password.");
    form.ShowProbe(failed);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(status(), failed.error);
    EXPECT_TRUE(edit("edSyncUrl")->isEnabled());

    // A non-empty collection asks; Link takes the choice.
    form.btnLinkClick();
    form.ShowProbe(nonEmpty());
    ASSERT_TRUE(choiceShown());
    EXPECT_EQ(form.findChild<QLabel *>("labSyncCounts")->text(),
              "The layer \"Work\" holds 1 note and 2 tasks; the collection holds 5 items.");
    EXPECT_TRUE(form.findChild<QRadioButton *>("rbSyncMerge")->isChecked());
    EXPECT_FALSE(edit("edSyncNewLayer")->isEnabled());
    form.findChild<QRadioButton *>("rbSyncDownload")->setChecked(true);
    EXPECT_TRUE(edit("edSyncNewLayer")->isEnabled());
    EXPECT_EQ(edit("edSyncNewLayer")->text(), "Work (server)");
    edit("edSyncNewLayer")->clear();
    // With the download choice, an empty new-layer name keeps the dialog open and emits no check.
    form.btnLinkClick();
    EXPECT_TRUE(form.isVisible()) << "a new layer needs a name";
    typeInto("edSyncNewLayer", QStringLiteral("Shared"));
    form.btnLinkClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.choice(), TSyncLinkForm::Choice::Download);
    EXPECT_EQ(form.newLayerName(), "Shared");
    // Four clicks on Link but only two checks: a click made after an answer has arrived acts on
    // the choice instead of checking again.
    EXPECT_EQ(checks.size(), 2);
    EXPECT_TRUE(edit("edSyncPassword")->text().isEmpty()) << "the password is forgotten on closing";

    // An empty collection links at once: the layer goes up.
    form.Prepare(QStringLiteral("Work"));
    form.show();
    typeInto("edSyncUrl", QStringLiteral("https://cal.example.org/dav/"));
    form.btnLinkClick();
    // A collection with zero items needs no choice, so the answer alone accepts the dialog with
    // Upload.
    form.ShowProbe(TSyncLinkForm::Probe{true, {}, 3, 0, 0, {}});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.choice(), TSyncLinkForm::Choice::Upload);
}

// Another address after the check is another collection: the choice goes
// and Link checks again.
TEST_F(SyncLinkFormTest, EditingTheAddressAfterTheCheckChecksAgain)
{
    typeInto("edSyncUrl", QStringLiteral("https://cal.example.org/dav/a/"));
    form.btnLinkClick();
    form.ShowProbe(nonEmpty());
    ASSERT_TRUE(choiceShown());
    // No selectAll here, so "b/" is appended, turning the address into .../a/b/. That edit alone
    // hides the choice.
    QTest::keyClicks(edit("edSyncUrl"), QStringLiteral("b/"));
    EXPECT_FALSE(choiceShown());
    form.btnLinkClick();
    EXPECT_TRUE(form.isVisible()) << "nothing is linked unchecked";
    EXPECT_EQ(checks.size(), 2);
    EXPECT_EQ(checks.last().first().value<TSyncLinkForm::Entry>().url, "https://cal.example.org/dav/a/b/");
}

// Cancel during the check closes the dialog; the late answer changes nothing.
TEST_F(SyncLinkFormTest, CancelDuringTheCheckDropsItsAnswer)
{
    QSignalSpy cancelled(&form, &TSyncLinkForm::checkCancelled);
    typeInto("edSyncUrl", QStringLiteral("https://cal.example.org/dav/"));
    form.btnLinkClick();
    // Escape while the check is pending rejects the dialog and emits checkCancelled exactly once.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.size(), 1);
    // An answer that arrives after the cancel must leave the result Rejected and the dialog
    // hidden.
    form.ShowProbe(TSyncLinkForm::Probe{true, {}, 0, 0, 0, {}});
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
