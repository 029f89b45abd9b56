/*
 * Tests where the data and resource folders are found: the data folder is made on demand under the
 * temporary XDG data home, and an override replaces the resource folder until it is cleared.
 */
#include "core/app/paths.h"
#include "support/tempenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(PathsTest, DataFolderIsCreatedUnderXdgDataHome)
{
    TempEnv env;
    const QString expected = env.dataHome() + "/Quillmark/Selvane";
    ASSERT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(DataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST(PathsTest, ResourceFolderIsExecutableFolderOnlyWhenItHoldsXml)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString expected = QFileInfo(exeDir + "/XML").isDir() ? exeDir : QString(SELVANE_INSTALL_DATADIR);
    EXPECT_EQ(ResourceFolder(), expected);

    TempEnv env;
    // The override is given with a trailing slash, and ResourceFolder is expected to return it
    // without one.
    SetResourceFolderOverride(env.path() + "/res/");
    EXPECT_EQ(ResourceFolder(), env.path() + "/res");
    // An empty override brings back the choice computed above between the executable folder and
    // the install folder.
    SetResourceFolderOverride(QString());
    EXPECT_EQ(ResourceFolder(), expected);
}
