#include "core/app/paths.h"
#include "core/external/outlooklibrary.h"

#include <QDir>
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
