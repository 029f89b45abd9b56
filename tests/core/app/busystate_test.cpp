/*
 * Checks TBusyState, which refuses operations while an activity runs and reports each refusal
 * through a callback, and ProductInfo's version and support-mail texts. The fixture's callback
 * collects the warnings so each test can check whether one was shown and what it said. Pending
 * actions are checked against a priority order in which a lower action never replaces a higher one
 * and only PendingNone clears it. pendingActionChanged and activityChanged are checked to fire
 * only when the value really changes.
 */
#include "core/app/busystate.h"
#include "core/app/productinfo.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct BusyFixture : ::testing::Test
{
    QStringList warnings;
    // Every text the busy state reports lands in warnings; an empty list means the refusal, if
    // any, was silent.
    TBusyState busy{[this](const QString &text) { warnings << text; }};
};

// One row per activity: what IsFree should answer while it runs, and the single warning expected,
// if any.
struct FreeCase
{
    int activity;
    bool free;
    QString warning;   // empty: none shown
};

TEST_F(BusyFixture, IsFreeWarnsForEachActivity)
{
    const FreeCase cases[] = {
        {TBusyState::ActivityIdle, true, {}},
        {TBusyState::ActivityExport, false,
         QStringLiteral("Cannot perform this operation.\nSelvane is still exporting data.")},
        {TBusyState::ActivityImport, false,
         QStringLiteral("Cannot perform this operation.\nSelvane is still importing data.")},
        {TBusyState::ActivityOutlookImport, false,
         QStringLiteral("Cannot perform this operation.\nSelvane is still importing data.")},
        // A silent refresh refuses without a word.
        {TBusyState::ActivityOutlookRefresh, false, {}},
    };
    for (const FreeCase &c : cases) {
        // Cleared per case so a warning left by the previous activity cannot satisfy or spoil this
        // one.
        warnings.clear();
        busy.SetActivity(c.activity);
        EXPECT_EQ(busy.IsFree(), c.free) << c.activity;
        if (c.warning.isEmpty())
            EXPECT_TRUE(warnings.isEmpty()) << c.activity;
        else
            EXPECT_EQ(warnings, QStringList{c.warning}) << c.activity;
    }
}

TEST_F(BusyFixture, IsNotBusyWithOnlyAsksAboutTheGivenActivity)
{
    // While this import runs, asking about a refresh passes silently, but asking about the running
    // import refuses with exactly one warning.
    busy.SetActivity(TBusyState::ActivityOutlookImport);
    EXPECT_TRUE(busy.IsNotBusyWith(TBusyState::ActivityOutlookRefresh));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(busy.IsNotBusyWith(TBusyState::ActivityOutlookImport));
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(BusyFixture, PendingActionNeverDropsToLowerPriority)
{
    // In each emission, argument 1 is the pending text and argument 2 is true while an action
    // waits, false once it is cleared.
    QSignalSpy spy(&busy, &TBusyState::pendingActionChanged);
    busy.SetPendingAction(TBusyState::PendingExit);
    EXPECT_EQ(busy.PendingAction(), TBusyState::PendingExit);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("Exiting..."));
    EXPECT_TRUE(spy[0][2].toBool());

    // Export chosen while an exit waits keeps "Exiting...".
    busy.SetPendingAction(TBusyState::PendingExport);
    // Export ranks 2 and Exit 4 in PendingText's order, so neither this nor the repeated Exit
    // changes anything and no second signal is sent.
    busy.SetPendingAction(TBusyState::PendingExit);
    EXPECT_EQ(busy.PendingAction(), TBusyState::PendingExit);
    EXPECT_EQ(spy.size(), 1);

    // PendingNone is accepted over any action, emitting an empty text and false.
    busy.SetPendingAction(TBusyState::PendingNone);
    EXPECT_EQ(busy.PendingAction(), TBusyState::PendingNone);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][1].toString(), QString());
    EXPECT_FALSE(spy[1][2].toBool());

    // From none, a lower action may rise step by step.
    busy.SetPendingAction(TBusyState::PendingRemoveLayer);
    // RemoveLayer (1) is taken from none, then Import (3) outranks it and replaces it.
    busy.SetPendingAction(TBusyState::PendingImport);
    EXPECT_EQ(busy.PendingAction(), TBusyState::PendingImport);
    EXPECT_EQ(spy.last()[1].toString(), QStringLiteral("Importing..."));
}

TEST(BusyTexts, PendingTexts)
{
    // The numbers 0 to 4 are the pending actions in rising priority, the order the test above
    // relies on.
    EXPECT_EQ(TBusyState::PendingText(0), QString());
    EXPECT_EQ(TBusyState::PendingText(1), QStringLiteral("Removing Layer..."));
    EXPECT_EQ(TBusyState::PendingText(2), QStringLiteral("Exporting..."));
    EXPECT_EQ(TBusyState::PendingText(3), QStringLiteral("Importing..."));
    EXPECT_EQ(TBusyState::PendingText(4), QStringLiteral("Exiting..."));
}

TEST(BusyState, ActivityChangeIsReportedOnce)
{
    TBusyState busy;
    QSignalSpy spy(&busy, &TBusyState::activityChanged);
    busy.SetActivity(TBusyState::ActivityImport);
    // The repeated Import is not a change, so only two signals arrive: Import, then Idle.
    busy.SetActivity(TBusyState::ActivityImport);
    busy.SetActivity(TBusyState::ActivityIdle);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toInt(), TBusyState::ActivityImport);
    EXPECT_EQ(spy[1][0].toInt(), TBusyState::ActivityIdle);
}

TEST(ProductInfo, SupportMailCarriesTheSubject)
{
    EXPECT_EQ(ProductInfo::VersionLine(), QStringLiteral("Version 1.0 (build: 10080904)"));
    EXPECT_EQ(ProductInfo::SupportSubject(),
              QStringLiteral("Support request:  Selvane  Version 1.0 (build: 10080904)"));
    const QUrl mail = ProductInfo::SupportMailUrl();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), ProductInfo::SupportAddress());
    // mid(8) skips the eight characters before the subject in the encoded query, so only the
    // percent-encoded subject is decoded and compared.
    EXPECT_EQ(QUrl::fromPercentEncoding(mail.query(QUrl::FullyEncoded).mid(8).toUtf8()),
              ProductInfo::SupportSubject());
}

} // namespace
