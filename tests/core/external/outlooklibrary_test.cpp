#include "core/app/paths.h"
#include "core/external/outlookimportthread.h"
#include "core/external/outlooklibrary.h"

#include <QDir>
#include <QSignalSpy>
#include <cstddef>
#include <gtest/gtest.h>

// The plugin is machine code: it is looked for in the module folder beside
// the program's bin folder, never first in the data folder, and the build
// tree's program finds the plugin the build made.
TEST(OutlookLibraryCandidates, ModuleFolderBesideBinComesFirstAndLoadsInTheBuildTree)
{
    const QStringList candidates = TOutlookLibrary::Candidates(ResourceFolder());
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.first(), QDir::cleanPath(QStringLiteral(SELVANE_OTLIMP_PLUGIN)));
    EXPECT_TRUE(candidates.first().contains(QStringLiteral("/" SELVANE_MODULE_SUBDIR "/")));
    EXPECT_EQ(candidates.last(), QDir(ResourceFolder()).filePath(TOutlookLibrary::FileName()));

    TOutlookLibrary library;
    ASSERT_TRUE(library.Load(candidates));
    EXPECT_TRUE(library.functions().complete());
}

// A provider of another interface version is refused with a message that
// names it and both versions; one without the table is refused too. A
// refusal is what the user hears about, even when a later candidate is
// simply missing, and a good provider after a refused one is still taken.
TEST(OutlookLibraryVersion, AProviderOfAnotherInterfaceIsRefusedWithItsReason)
{
    const QString other = QStringLiteral(SELVANE_OTLIMP_OTHER_VERSION);
    const QString untabled = QStringLiteral(SELVANE_OTLIMP_UNTABLED);
    struct Case
    {
        QStringList candidates;
        QString says;
    };
    const Case cases[] = {
        {{other},
         other
             + QStringLiteral(" speaks interface version 3.0, but this version of Selvane needs interface "
                              "version 2.")},
        {{untabled},
         untabled
             + QStringLiteral(" is not one this version of Selvane can use: it has no "
                              "selvane_otl_provider.")},
        {{other, QStringLiteral("/nonexistent/libselvane-otlimp.so")}, QStringLiteral("speaks interface version 3.0")},
    };
    for (const Case &c : cases) {
        TOutlookLibrary library;
        EXPECT_FALSE(library.Load(c.candidates));
        EXPECT_FALSE(library.functions().complete());
        EXPECT_EQ(library.functions().PrepareDLL, nullptr) << "nothing of a refused provider is called";
        EXPECT_TRUE(library.errorString().contains(c.says)) << library.errorString().toStdString();
    }
    TOutlookLibrary library;
    ASSERT_TRUE(library.Load({other, untabled, QStringLiteral(SELVANE_OTLIMP_PLUGIN)}));
    EXPECT_TRUE(library.functions().complete());
    EXPECT_TRUE(library.errorString().isEmpty());
}

// The worker carries the refusal to the pass's outcome, where the window
// shows it: a check of the sources reports the provider's problem.
TEST(OutlookLibraryVersion, TheWorkerReportsARefusedProvider)
{
    TOutlookImportThread worker(QStringLiteral(":memory:"), {QStringLiteral(SELVANE_OTLIMP_OTHER_VERSION)});
    QSignalSpy completed(&worker, &TOutlookImportThread::passCompleted);
    TOutlookPassRequest r;
    r.mode = TOutlookPassRequest::CheckSources;
    ASSERT_TRUE(worker.Resume(r));
    ASSERT_TRUE(!completed.isEmpty() || completed.wait(20000));
    const auto outcome = completed.takeFirst().at(0).value<TOutlookPassOutcome>();
    EXPECT_TRUE(outcome.providerMissing);
    EXPECT_TRUE(outcome.providerProblem.contains(QStringLiteral("speaks interface version 3.0")))
        << outcome.providerProblem.toStdString();
}

// Tables of this major version are read as far as their size: a later minor
// version's extra members are ignored, a table too short for this version's
// calls is refused.
TEST(OutlookLibraryVersion, TablesAreReadAsFarAsTheirSize)
{
    static auto prepare = [](int) { return 1; };
    static auto tasks = [](const SelvaneOtlHost *) { return 1; };
    SelvaneOtlProvider table{};
    table.PrepareDLL = prepare;
    table.ImportTasks = tasks;
    table.ImportAppointments = [](const SelvaneOtlHost *, double, double) { return 1; };
    struct Case
    {
        unsigned version;
        unsigned size;
        bool accepted;
    };
    const Case cases[] = {
        {SELVANE_OTL_VERSION, sizeof(SelvaneOtlProvider), true},
        {(SELVANE_OTL_VERSION_MAJOR << 16) | 7, sizeof(SelvaneOtlProvider) + 64, true},
        {SELVANE_OTL_VERSION, unsigned(offsetof(SelvaneOtlProvider, ImportTasks)), false},
        {(SELVANE_OTL_VERSION_MAJOR + 1) << 16, sizeof(SelvaneOtlProvider), false},
        {1u << 16, sizeof(SelvaneOtlProvider), false},
    };
    for (const Case &c : cases) {
        table.version = c.version;
        table.size = c.size;
        TOutlookFunctions functions;
        QString error;
        EXPECT_EQ(TOutlookLibrary::Accept(&table, QStringLiteral("p.so"), functions, error), c.accepted)
            << c.version << "/" << c.size;
        EXPECT_EQ(functions.complete(), c.accepted);
        EXPECT_EQ(error.isEmpty(), c.accepted) << error.toStdString();
    }
    TOutlookFunctions functions;
    QString error;
    EXPECT_FALSE(TOutlookLibrary::Accept(nullptr, QStringLiteral("p.so"), functions, error));
    EXPECT_TRUE(error.contains(QStringLiteral("p.so")));
}
