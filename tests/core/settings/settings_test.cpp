/*
 * Tests the settings layer. Two SettingsStore implementations, one in memory and one backed by a
 * QSettings INI file, must share the same typed read rules. ProgramSettings reads, validates and
 * writes the program's values through either store. Pure helpers compute a default window
 * placement from the screen size and pull stored geometry back onto a screen area. The start-up
 * entry functions write or remove a desktop entry whose Exec line quotes the program path. TempEnv
 * redirects the config folder, so the file-based tests touch only a temporary location.
 */
#include "core/settings/memorysettingsstore.h"
#include "core/settings/qsettingsstore.h"
#include "core/settings/settingsvalues.h"
#include "core/settings/startupentry.h"
#include "support/tempenv.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

// ---------------------------------------------------------------- store

// Both stores must behave the same, so the typed reading rules run on each.
class StoreTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The parameter picks the store: true for the file-backed store, false for the in-memory
        // one. env is a member built before SetUp, so the file store already sees the temporary
        // config folder.
        if (GetParam())
            store = std::make_unique<QSettingsStore>();
        else
            store = std::make_unique<MemorySettingsStore>();
    }
    TempEnv env;
    std::unique_ptr<SettingsStore> store;
};

TEST_P(StoreTest, MissingValuesReadAsDefaults)
{
    EXPECT_EQ(store->ReadInteger("SizeWidth", 910), 910);
    EXPECT_TRUE(store->ReadBool("ShowOnStart", true));
    // A missing key returns whichever default is given, whether true or false.
    EXPECT_FALSE(store->ReadBool("ShowOnStart", false));
    EXPECT_EQ(store->ReadFloat("LastRun", 12.5), 12.5);
    EXPECT_EQ(store->ReadText("Calendar", "Zodiac"), "Zodiac");
    // Reading does not add the key.
    EXPECT_FALSE(store->Contains("SizeWidth"));
}

TEST_P(StoreTest, ValuesRoundTripExactly)
{
    const double lastRun = 39508.604166666664; // 2008-03-01 14:30 as a date value
    ASSERT_TRUE(store->WriteInteger("SizeWidth", -7));
    ASSERT_TRUE(store->WriteBool("ShowOnStart", false));
    // Exact equality: the file store must keep the double at full precision rather than as rounded
    // text.
    ASSERT_TRUE(store->WriteFloat("LastRun", lastRun));
    // A comma, quotes, an equals sign, a semicolon, a hash and a non-ASCII letter all carry
    // meaning or need escaping in INI text, and all must come back unchanged.
    ASSERT_TRUE(store->WriteText("Calendar", "Chinese, lunar = \"x\" ; #ä"));
    EXPECT_EQ(store->ReadInteger("SizeWidth", 0), -7);
    EXPECT_FALSE(store->ReadBool("ShowOnStart", true));
    EXPECT_EQ(store->ReadFloat("LastRun", 0), lastRun);
    EXPECT_EQ(store->ReadText("Calendar", ""), "Chinese, lunar = \"x\" ; #ä");
}

TEST_P(StoreTest, ValueOfAnotherKindReadsAsDefault)
{
    ASSERT_TRUE(store->WriteText("SizeWidth", "wide"));
    // Text that is not a number reads as the given default for integers, for floats and for bools.
    EXPECT_EQ(store->ReadInteger("SizeWidth", 910), 910);
    EXPECT_EQ(store->ReadFloat("SizeWidth", 1.5), 1.5);
    EXPECT_TRUE(store->ReadBool("SizeWidth", true));
    // Any non-zero integer is true.
    ASSERT_TRUE(store->WriteInteger("ShowOnStart", 2));
    EXPECT_TRUE(store->ReadBool("ShowOnStart", false));
}

// Names the instances File and Memory in the test output.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "File" : "Memory"; });

TEST(QSettingsStoreTest, WritesTheUsersIniFileInVersionGroup)
{
    TempEnv env;
    QSettingsStore store;
    EXPECT_EQ(store.filePath(), env.configHome() + "/Quillmark/Selvane.ini");
    EXPECT_FALSE(QFileInfo::exists(store.filePath())) << "reading must not create the file";
    // A read of a missing key still leaves no file behind.
    store.ReadInteger("SizeWidth", 0);
    EXPECT_FALSE(QFileInfo::exists(store.filePath()));

    ASSERT_TRUE(store.WriteInteger("SizeWidth", 1015));
    ASSERT_TRUE(store.WriteBool("LaunchOnStartup", true));
    // Flush forces the write, so the raw QSettings below sees the values.
    ASSERT_TRUE(store.Flush());
    QSettings raw(store.filePath(), QSettings::IniFormat);
    // Values live under the group "1.0", and a true bool is stored as "1".
    EXPECT_EQ(raw.value("1.0/SizeWidth").toString(), "1015");
    EXPECT_EQ(raw.value("1.0/LaunchOnStartup").toString(), "1");
}

TEST(QSettingsStoreTest, FailedWriteIsReported)
{
    TempEnv env;
    // A folder where the file should be: nothing can be written there.
    const QString path = env.filePath("blocked.ini");
    // mkpath makes a folder at the file's path, so no file can be written there.
    ASSERT_TRUE(QDir().mkpath(path));
    QSettingsStore store(path);
    // Either the write or the flush may report the failure; && stops early if the write already
    // failed.
    EXPECT_FALSE(store.WriteInteger("SizeWidth", 1) && store.Flush());
    // Writing all the defaults through the blocked store must fail too.
    EXPECT_FALSE(ProgramSettings::Defaults(QSize(1024, 768)).Write(store));
}

// ---------------------------------------------------------------- values

TEST(SettingValuesTest, WindowDefaultsFollowScreenSize)
{
    struct Case { QSize screen; WindowPlacement expected; };
    // In these cases the width is 910 for a screen up to 1024 wide and 1015 from 1025, and the
    // height is 750 up to 768 and 850 above. The window is centred with halves truncated toward
    // zero: 1024x768 gives (1024-910)/2 = 57 and (768-750)/2 = 9, while 1025x769 gives 5 and -81/2
    // = -40.
    const Case cases[] = {
        {{1024, 768}, {57, 9, 910, 750}},
        {{1025, 769}, {5, -40, 1015, 850}},
        {{1280, 1024}, {132, 87, 1015, 850}},
        {{1920, 1080}, {452, 115, 1015, 850}},
        {{1024, 1024}, {57, 87, 910, 850}},
        // Smaller than the window: the halves round toward zero.
        {{800, 600}, {-55, -75, 910, 750}},
        {{801, 601}, {-54, -74, 910, 750}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultWindowPlacement(c.screen), c.expected) << c.screen.width() << "x" << c.screen.height();
}

TEST(SettingValuesTest, StoredGeometryIsBroughtOntoTheScreen)
{
    // The int extremes check that clamping does not overflow.
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // A second screen to the right, its available area below a 30-pixel panel.
    const QRect area(1920, 30, 1280, 994);
    const QSize minimum(800, 680);
    struct Case { const char *what; WindowPlacement stored, expected; };
    // The size is clamped between the minimum and the area, then the position is moved so the
    // window fits. Position 99999 gives x = 3200 - 1015 = 2185 and y = 1024 - 850 = 174. For the
    // int extremes the width becomes 1280, the height 680 and y = 1024 - 680 = 344.
    const Case cases[] = {
        {"inside stays", {2000, 100, 1015, 850}, {2000, 100, 1015, 850}},
        {"huge size", {2000, 100, Max, Max}, {1920, 30, 1280, 994}},
        {"far off to the top left", {-99999, -99999, 1015, 850}, {1920, 30, 1015, 850}},
        {"off to the bottom right", {99999, 99999, 1015, 850}, {2185, 174, 1015, 850}},
        {"partly off the right edge", {3000, 100, 1015, 850}, {2185, 100, 1015, 850}},
        {"extremes of int", {Min, Max, Max, Min}, {1920, 344, 1280, 680}},
        {"negative size", {2000, 100, -5, -5}, {2000, 100, 800, 680}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitWindowPlacement(c.stored, area, minimum), c.expected) << c.what;

    // A screen smaller than the minimum: the minimum size at the area's corner.
    EXPECT_EQ(FitWindowPlacement({500, 500, 1015, 850}, QRect(0, 0, 640, 480), minimum),
              (WindowPlacement{0, 0, 800, 680}));
}

TEST(SettingValuesTest, DefaultsOfEveryValue)
{
    MemorySettingsStore empty;
    // Reading from an empty store must give exactly the defaults for that screen.
    const ProgramSettings s = ProgramSettings::Read(empty, QSize(1024, 768));
    EXPECT_EQ(s, ProgramSettings::Defaults(QSize(1024, 768)));
    EXPECT_EQ(s.sizeWidth, 910);
    EXPECT_EQ(s.sizeHeight, 750);
    EXPECT_EQ(s.posLeft, 57);
    EXPECT_EQ(s.posTop, 9);
    EXPECT_EQ(s.lastRun, 0.0);
    EXPECT_TRUE(s.launchOnStartup);
    EXPECT_TRUE(s.showOnStart);
    EXPECT_TRUE(s.northernHemisphere);
    EXPECT_EQ(s.prevOTLNotes, 0);
    EXPECT_EQ(s.nextOTLNotes, 2);
    EXPECT_EQ(s.otlRefreshTime, 300);
    EXPECT_TRUE(s.groupTasksByLayer);
    EXPECT_EQ(s.calendar, "Zodiac");
    EXPECT_EQ(s.slvHandle, 0);
    EXPECT_EQ(s.syncMinutes, 15);
    // SettingValues lists 15 entries for this screen.
    EXPECT_EQ(SettingValues(QSize(1024, 768)).size(), 15u);
}

TEST(SettingValuesTest, FirstRunStoresDefaultsAndReadsThemBack)
{
    TempEnv env;
    ProgramSettings first;
    {
        QSettingsStore store;
        // Nothing is stored yet, so the defaults for 1280x1024 apply: 1015x850 at ((1280-1015)/2,
        // (1024-850)/2) = (132, 87).
        first = ProgramSettings::Read(store, QSize(1280, 1024));
        first.lastRun = 39508.5;
        ASSERT_TRUE(first.Write(store));
    }
    // A later start, on another screen, keeps what was stored.
    QSettingsStore store;
    EXPECT_EQ(store.ReadInteger("SizeWidth", 0), 1015);
    EXPECT_EQ(store.ReadInteger("SizeHeight", 0), 850);
    // The smaller screen would give 910x750 defaults, but the stored values win.
    const ProgramSettings second = ProgramSettings::Read(store, QSize(1024, 768));
    EXPECT_EQ(second, first);
    EXPECT_FALSE(store.Contains("SLVHandle")) << "only start-up writes the handle";
}

TEST(SettingValuesTest, ChoiceIndexOutOfRangeReadsAsDefault)
{
    MemorySettingsStore store;
    // Each out-of-range value reads as that field's default.
    store.WriteInteger("PrevOTLNotes", 4);
    store.WriteInteger("NextOTLNotes", -1);
    store.WriteInteger("OTLRefreshTime", 0);
    store.WriteInteger("SyncMinutes", 31);
    const ProgramSettings s = ProgramSettings::Read(store, QSize(1024, 768));
    EXPECT_EQ(s.syncMinutes, 15);
    EXPECT_EQ(s.prevOTLNotes, 0);
    EXPECT_EQ(s.nextOTLNotes, 2);
    EXPECT_EQ(s.otlRefreshTime, 300);
    // Values inside their allowed ranges are kept as stored, including 0 sync minutes.
    store.WriteInteger("PrevOTLNotes", 3);
    store.WriteInteger("NextOTLNotes", 5);
    store.WriteInteger("OTLRefreshTime", 900);
    store.WriteInteger("SyncMinutes", 0);
    const ProgramSettings t = ProgramSettings::Read(store, QSize(1024, 768));
    EXPECT_EQ(t.syncMinutes, 0);
    EXPECT_EQ(t.prevOTLNotes, 3);
    EXPECT_EQ(t.nextOTLNotes, 5);
    EXPECT_EQ(t.otlRefreshTime, 900);
}

TEST(SettingValuesTest, FailedWriteGoesOnAndIsReported)
{
    MemorySettingsStore store;
    // Every write fails, so Write must report false and the store holds no value.
    store.setFailWrites(true);
    EXPECT_FALSE(ProgramSettings::Defaults(QSize(1024, 768)).Write(store));
    EXPECT_EQ(store.count(), 0);
}

// ---------------------------------------------------------------- start-up entry

TEST(StartupEntryTest, WrittenWhenOnRemovedWhenOff)
{
    TempEnv env;
    // The entry is a .desktop file in the autostart folder under the config home.
    const QString entry = env.configHome() + "/autostart/Selvane.desktop";
    EXPECT_EQ(StartupEntryPath(), entry);

    // Off with no entry: nothing is created, not even the folder.
    EXPECT_TRUE(UpdateStartupEntry(false, "/opt/sel vane/bin/selvane"));
    // The autostart folder itself must not be created when the setting is off.
    EXPECT_FALSE(QFileInfo::exists(env.configHome() + "/autostart"));

    // The path's file name is dropped: Exec holds the folder joined with the fixed program name,
    // as checked below.
    ASSERT_TRUE(UpdateStartupEntry(true, "/opt/sel vane/bin/selvane-old"));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The fixed program name in the program's folder, quoted for the blank.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/sel vane/bin/selvane\"\n")) << qPrintable(text);

    // Turning the setting off removes the file written above.
    EXPECT_TRUE(UpdateStartupEntry(false, "/opt/sel vane/bin/selvane"));
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST(StartupEntryTest, ExecQuotesSpecialCharacters)
{
    struct Case { const char *folder; const char *exec; };
    // Inside the quoted Exec value, $ and " get a backslash and % is doubled, and then every
    // backslash is doubled again. Folder /a$b therefore gives Exec="/a\\$b/selvane", and a single
    // backslash in the folder becomes four.
    const Case cases[] = {
        {"/usr/bin", "Exec=\"/usr/bin/selvane\""},
        {"/a$b", "Exec=\"/a\\\\$b/selvane\""},
        {"/a\"b", "Exec=\"/a\\\\\"b/selvane\""},
        {"/100%", "Exec=\"/100%%/selvane\""},
        {"/a\\b", "Exec=\"/a\\\\\\\\b/selvane\""},
    };
    // Only the folder of the given path is used; the trailing "/x" is replaced by the program
    // name.
    for (const Case &c : cases)
        EXPECT_TRUE(StartupEntryText(QString::fromUtf8(c.folder) + "/x").contains(c.exec + QString("\n")))
            << c.folder << "\n" << qPrintable(StartupEntryText(QString::fromUtf8(c.folder) + "/x"));
}
