/*
 * Checks how calendar definitions are read from XML files in a folder, validated, listed, chosen
 * and turned into images. LoadDefinition takes a folder, an identifier and a list of forbidden
 * identifiers; on failure it fills a message that starts with the file name. ListDefinitions and
 * LoadChosenDefinition pick one definition from the folder's files, trying other files and then
 * the built-in definition when loading fails. ApplyDefinition cuts the glyph and picture bitmaps
 * into images for each sign. Fixtures write generated bitmaps and edited copies of the good.xml
 * sample into a temporary folder, and other tests use the definitions shipped with the build.
 */
#include "calendartestutil.h"

#include "core/calendar/standarddescriptions.h"
#include "core/rtf/rtfreader.h"
#include "support/tempenv.h"

#include <QTextBlock>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using namespace CalendarTest;

namespace {

// A glyph strip of `count` glyphs of 10 x 10: glyph i is filled with grey level
// i * 10 except a transparent 2-pixel border, given by the mask band below.
QImage MakeGlyphStrip(int count)
{
    // The top 10 rows hold the glyphs and the bottom 10 rows hold the mask for each one.
    QImage img(count * 10, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int i = 0; i < count; ++i) {
        // A red pixel where the mask is white, to show that the mask wins over the glyph's colour.
        img.setPixel(i * 10, 0, qRgb(255, 0, 0)); // in the border: masked out
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
                if (inside)
                    img.setPixel(i * 10 + x, y, qRgb(i * 10, i * 10, i * 10));
                // Black in the mask is drawn and white is transparent.
                img.setPixel(i * 10 + x, 10 + y, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    }
    return img;
}

QImage MakePictureStrip()
{
    // Twelve cells of 100 x 75, with cell i filled in red level i * 20.
    QImage img(12 * 100, 75, QImage::Format_RGB32);
    for (int i = 0; i < 12; ++i) {
        QPainter p(&img);
        p.fillRect(i * 100, 0, 100, 75, QColor(i * 20, 0, 0));
    }
    return img;
}

// The sample definition every variant starts from (twelve signs, fixed
// dates, descriptions from the file, bitmaps g.png and p.png).
QByteArray GoodXml(const QByteArray &replace = {}, const QByteArray &with = {})
{
    QFile f(testDataPath(QStringLiteral("calendar/good.xml")));
    // The failure is recorded, but the test carries on with an empty text.
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing sample good.xml";
    QByteArray xml = f.readAll();
    if (!replace.isEmpty())
        xml.replace(replace, with);
    return xml;
}

class DefinitionFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = env.filePath(QStringLiteral("XML"));
        QDir().mkpath(folder);
        // Twenty-four glyphs, twice twelve, so the strip supplies hot glyphs as well as normal
        // ones.
        MakeGlyphStrip(24).save(folder + QStringLiteral("/g.png"));
        MakePictureStrip().save(folder + QStringLiteral("/p.png"));
    }
    void write(const QString &name, const QByteArray &xml)
    {
        QFile f(folder + QLatin1Char('/') + name);
        // An ASSERT here leaves only write, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    TempEnv env;
    QString folder;
};

} // namespace

TEST_F(DefinitionFolder, ReadsAttributesSignsAndNames)
{
    write(QStringLiteral("Mine.xml"), GoodXml());
    TZodiacDefinition def;
    QString error;
    // The third argument lists identifiers a file may not use, as the Help case further down
    // shows.
    ASSERT_TRUE(def.LoadDefinition(folder, QStringLiteral("Mine"), {}, &error)) << qPrintable(error);
    EXPECT_TRUE(def.IsSignCalendar());   // "ZODIAC": any letter case
    EXPECT_FALSE(def.IsComputed());
    EXPECT_TRUE(def.HasOwnDescriptions());
    EXPECT_EQ(def.SignName(0), QStringLiteral("Aries"));
    // Sign 0 points at glyph strip position 3 and picture 5 and carries fixed start and end dates.
    EXPECT_EQ(def.SignAt(0).glyphIndex, 3);
    EXPECT_EQ(def.SignAt(0).pictureIndex, 5);
    EXPECT_EQ(def.SignAt(0).start.day, 21);
    EXPECT_EQ(def.SignAt(0).end.month, 4);
    EXPECT_EQ(def.SignName(5), QStringLiteral("S5"));
    // A sign's XML element stays reachable; sign 0 has no description element, so its element is
    // null.
    EXPECT_EQ(def.SignElement(5).tagName(), QStringLiteral("s5"));
    EXPECT_TRUE(def.DescriptionElement(0).isNull());
}

// One sample file per fault: each is rejected with a message naming the
// file and the fault; the good ones load.
struct SampleCase
{
    const char *file;
    const char *fault;   // nullptr: the definition loads
};

class DefinitionSample : public DefinitionFolder, public ::testing::WithParamInterface<SampleCase>
{
};

TEST_P(DefinitionSample, LoadsOrNamesTheFault)
{
    const SampleCase c = GetParam();
    const QString id = QString::fromLatin1(c.file);
    // Each sample is copied into the temporary folder, where it lies beside the generated bitmaps.
    QFile sample(testDataPath(QStringLiteral("calendar/") + id + QStringLiteral(".xml")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly)) << c.file;
    write(id + QStringLiteral(".xml"), sample.readAll());
    TZodiacDefinition def;
    QString error;
    const bool loaded = def.LoadDefinition(folder, id, {}, &error);
    if (!c.fault) {
        EXPECT_TRUE(loaded) << qPrintable(error);
        EXPECT_TRUE(def.IsLoaded());
        return;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(def.IsLoaded());
    // Every message starts with the file name and a colon and then names the fault.
    EXPECT_TRUE(error.startsWith(id + QStringLiteral(".xml: "))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.fault))) << qPrintable(error);
}

// Each sample file name doubles as the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Samples, DefinitionSample,
    ::testing::Values(SampleCase{"good", nullptr}, SampleCase{"computed_without_dates", nullptr},
                      SampleCase{"missing_glyph_width", "\"width\" is missing"},
                      SampleCase{"glyph_width_zero", "out of range"},
                      SampleCase{"glyph_height_not_number", "is not a number"},
                      SampleCase{"picture_height_missing", "\"height\" is missing"},
                      SampleCase{"gluph_index_missing", "gluph"}, SampleCase{"gluph_missing", "gluph"},
                      SampleCase{"pic_index_negative", "out of range"},
                      SampleCase{"picture_cell_huge", "pictures: width 20000 is out of range"},
                      SampleCase{"start_day_zero", "start_date: day 0 is out of range"},
                      SampleCase{"end_month_zero", "end_date: month 0 is out of range"},
                      SampleCase{"end_date_missing", "end_date"},
                      SampleCase{"glyph_bitmap_missing", "\"none.png\" is missing"},
                      SampleCase{"picture_outside_folder", "not a file name"},
                      SampleCase{"eleven_signs", "11 signs instead of twelve"},
                      SampleCase{"not_xml", "not well-formed"}),
    [](const ::testing::TestParamInfo<SampleCase> &info) { return std::string(info.param.file); });

// No definition file may make start-up slow or exhaust memory: files
// deeper, larger or with bigger pictures than any real definition are
// rejected, naming the file.
TEST_F(DefinitionFolder, RejectsFilesBeyondAnyRealDefinition)
{
    // Each case is inserted after the first sign's hint: 50000 nested p elements against a limit
    // of 32 levels, 3 MiB of text in one description, and a glyph cell 513 pixels high.
    const QByteArray description = "<description>";
    QByteArray deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<p>";
    struct Case { const char *what; QByteArray xml; const char *fault; };
    const Case cases[] = {
        {"nested 50000 deep", GoodXml("<hint>First</hint>", "<hint>First</hint>" + description + deep),
         "nested deeper than 32 levels"},
        {"larger than a definition",
         GoodXml("<hint>First</hint>", "<hint>First</hint><description><![CDATA[" + QByteArray(3 << 20, 'x')
                                           + "]]></description>"),
         "larger than any calendar definition"},
        {"glyph cell too large", GoodXml("width=\"10\" height=\"10\"", "width=\"10\" height=\"513\""),
         "glyphs: height 513 is out of range"},
    };
    for (const Case &c : cases) {
        write(QStringLiteral("Hostile.xml"), c.xml);
        TZodiacDefinition def;
        QString error;
        EXPECT_FALSE(def.LoadDefinition(folder, QStringLiteral("Hostile"), {}, &error)) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Hostile.xml: "))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.fault))) << c.what << ": " << qPrintable(error);
    }

    // Cells within the limits, but a bitmap wider than twelve of the largest.
    write(QStringLiteral("Wide.xml"), GoodXml());
    // One pixel wider than twelve of the largest picture cells; the message reports 24577, that is
    // 12 x 2048 + 1.
    QImage wide(12 * DefinitionLimit::PictureCell + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::black);
    ASSERT_TRUE(wide.save(folder + QStringLiteral("/p.png")));
    TZodiacDefinition def;
    QString error;
    EXPECT_FALSE(def.LoadDefinition(folder, QStringLiteral("Wide"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"p.png\" is too large (24577 x 1 pixels"))) << qPrintable(error);
}

TEST(DefinitionWarning, ListsTenFilesAndCountsTheRest)
{
    QStringList messages;
    for (int i = 1; i <= 300; ++i)
        messages << QStringLiteral("Bad%1.xml: not well-formed XML").arg(i);
    // 300 messages give ten lines plus one summary line counting the other 290; exactly ten
    // messages are joined with no summary.
    const QStringList lines = DefinitionWarningText(messages).split(QStringLiteral("\n"));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[9], messages[9]);
    EXPECT_EQ(lines[10], QStringLiteral("… and 290 more definition files that cannot be used."));
    EXPECT_EQ(DefinitionWarningText(messages.mid(0, 10)), messages.mid(0, 10).join(QStringLiteral("\n")));
}

TEST_F(DefinitionFolder, RejectsUnusableIdentifiers)
{
    // One identifier starts with a digit, one contains a hyphen, and one is in the forbidden list
    // passed below.
    for (const char *id : {"2019", "my-cal", "Help"}) {
        write(QString::fromLatin1(id) + QStringLiteral(".xml"), GoodXml());
        TZodiacDefinition def;
        QString error;
        EXPECT_FALSE(def.LoadDefinition(folder, QString::fromLatin1(id), {QStringLiteral("Help")}, &error))
            << id;
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(id) + QStringLiteral(".xml: "))) << qPrintable(error);
    }
}

TEST(DefinitionList, ChoiceFollowsStoredValueOrLastFile)
{
    const QStringList files = {QStringLiteral("Months.xml"), QStringLiteral("Zodiac.xml")};
    // The stored value names a listed file, so that file is chosen and its index, 1, is checked.
    TDefinitionList l = ListDefinitions(files, QStringLiteral("Zodiac"));
    EXPECT_EQ(l.identifiers, (QStringList{QStringLiteral("Months"), QStringLiteral("Zodiac")}));
    EXPECT_EQ(l.chosen, QStringLiteral("Zodiac"));
    EXPECT_EQ(l.checked, 1);
    EXPECT_EQ(StoredCalendarValue(l), QStringLiteral("Zodiac"));

    l = ListDefinitions(files, QStringLiteral("Months"));
    EXPECT_EQ(l.chosen, QStringLiteral("Months"));
    EXPECT_EQ(l.checked, 0);

    // The stored file is gone: the last file listed is loaded, nothing is
    // checked, and "Zodiac" is remembered.
    l = ListDefinitions({QStringLiteral("Alpha.xml"), QStringLiteral("Months.xml")}, QStringLiteral("Gone"));
    EXPECT_EQ(l.chosen, QStringLiteral("Months"));
    EXPECT_EQ(l.checked, -1);
    EXPECT_EQ(StoredCalendarValue(l), QStringLiteral("Zodiac"));

    // With no files nothing is listed, and Zodiac is still chosen.
    l = ListDefinitions({}, QStringLiteral("Months"));
    EXPECT_TRUE(l.identifiers.isEmpty());
    EXPECT_EQ(l.chosen, QStringLiteral("Zodiac"));

    // Names that cannot be identifiers are not listed; the comparison is exact.
    l = ListDefinitions({QStringLiteral("1st.xml"), QStringLiteral("a b.xml"), QStringLiteral("zodiac.xml")},
                        QStringLiteral("Zodiac"), {});
    EXPECT_EQ(l.identifiers, QStringList{QStringLiteral("zodiac")});
    EXPECT_EQ(l.rejected.size(), 2);
    EXPECT_EQ(l.checked, -1);
}

TEST_F(DefinitionFolder, FilesAreListedSortedByName)
{
    for (const char *n : {"b.xml", "C.xml", "a.xml", "notes.txt"})
        write(QString::fromLatin1(n), "<x/>");
    // Only .xml files are listed, in case-sensitive order with upper case first, as C.xml before
    // a.xml shows; their contents are not checked here.
    EXPECT_EQ(DefinitionFiles(folder),
              (QStringList{QStringLiteral("C.xml"), QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
}

TEST_F(DefinitionFolder, FallsBackToNextLoadableThenBuiltIn)
{
    write(QStringLiteral("Alpha.xml"), GoodXml());
    write(QStringLiteral("Broken.xml"), "<calendar>");
    write(QStringLiteral("Zeta.xml"), GoodXml("g.png", "gone.png"));

    // Broken.xml cannot be parsed and Zeta.xml names a missing glyph bitmap, so only Alpha.xml
    // loads.
    TDefinitionList list = ListDefinitions(DefinitionFiles(folder), QStringLiteral("Broken"));
    QStringList messages;
    // The list is updated to the definition that loaded, and each file that failed adds one
    // message.
    TZodiacDefinition def = LoadChosenDefinition(folder, list, {}, &messages);
    EXPECT_EQ(def.Identifier(), QStringLiteral("Alpha"));
    EXPECT_EQ(list.chosen, QStringLiteral("Alpha"));
    EXPECT_EQ(list.checked, 0);
    ASSERT_EQ(messages.size(), 2);   // Broken, then Zeta
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Broken.xml: ")));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Zeta.xml: ")));

    QFile::remove(folder + QStringLiteral("/Alpha.xml"));
    list = ListDefinitions(DefinitionFiles(folder), QStringLiteral("Alpha"));
    messages.clear();
    def = LoadChosenDefinition(folder, list, {}, &messages);
    // With Alpha gone both remaining files fail, so the built-in definition is used and nothing is
    // checked.
    EXPECT_TRUE(def.IsBuiltIn());
    EXPECT_TRUE(def.IsLoaded());
    EXPECT_EQ(list.checked, -1);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(DefinitionFolder, ApplyCutsGlyphsWithMasksTooltipsAndPictures)
{
    write(QStringLiteral("Mine.xml"), GoodXml());
    TZodiacDefinition def;
    ASSERT_TRUE(def.LoadDefinition(folder, QStringLiteral("Mine"), {}, nullptr));
    // The sample cuts 10 x 10 glyphs out of the 24-glyph strip, and the picture strip into twelve
    // pictures.
    const TAppliedDefinition a = ApplyDefinition(def);
    EXPECT_TRUE(a.isSignCalendar);
    EXPECT_EQ(a.previousTooltip, QStringLiteral("Previous Sign"));
    EXPECT_EQ(a.nextTooltip, QStringLiteral("Next Sign"));
    EXPECT_EQ(a.glyphSize, QSize(10, 10));
    ASSERT_EQ(a.normalGlyphs.size(), 12);
    ASSERT_EQ(a.hotGlyphs.size(), 12);
    EXPECT_TRUE(a.hasHotGlyphs);
    // Button 0 shows strip position 3 (its gluph index), hot 15.
    EXPECT_EQ(a.normalGlyphs[0].pixel(5, 5), qRgb(30, 30, 30));
    // The hot glyph comes from the second twelve positions, 3 + 12 = 15, which is grey 150.
    EXPECT_EQ(a.hotGlyphs[0].pixel(5, 5), qRgb(150, 150, 150));
    // Button 7's grey 70 shows that it uses strip position 7.
    EXPECT_EQ(a.normalGlyphs[7].pixel(5, 5), qRgb(70, 70, 70));
    // White in the mask is transparent, even over a coloured pixel.
    EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(5, 5)), 255);

    // Tooltips come from the signs' hints; the second sign has none in the sample.
    EXPECT_EQ(a.tooltips[0], QStringLiteral("First"));
    EXPECT_TRUE(a.tooltips[1].isEmpty());

    ASSERT_EQ(a.pictures.count, 12);
    const QImage fifth = a.pictures.picture(4);
    // Picture 4 is the fifth strip cell, red 4 * 20 = 80, delivered at 400 x 300.
    EXPECT_EQ(fifth.size(), QSize(400, 300));
    EXPECT_EQ(fifth.pixel(200, 150), qRgb(80, 0, 0));
    // Indexes outside 0 to 11 give a null image.
    EXPECT_TRUE(a.pictures.picture(12).isNull());
    EXPECT_TRUE(a.pictures.picture(-1).isNull());
}

TEST_F(DefinitionFolder, TwelveGlyphStripGivesNoHotGlyphs)
{
    MakeGlyphStrip(12).save(folder + QStringLiteral("/g12.png"));
    write(QStringLiteral("Short.xml"), GoodXml("g.png", "g12.png").replace("gluph index=\"3\"", "gluph index=\"0\""));
    TZodiacDefinition def;
    ASSERT_TRUE(def.LoadDefinition(folder, QStringLiteral("Short"), {}, nullptr));
    const TAppliedDefinition a = ApplyDefinition(def);
    EXPECT_EQ(a.normalGlyphs.size(), 12);
    // A strip of exactly twelve glyphs yields no hot set.
    EXPECT_FALSE(a.hasHotGlyphs);
    EXPECT_TRUE(a.hotGlyphs.isEmpty());
}

TEST(YearHeader, SectionWidths)
{
    // Computed: Capricorn begins 22 December 2007, Aquarius 20 January 2008.
    TYearHeader h = YearHeaderLayout(Computed(), 2007);
    EXPECT_EQ(h.firstNextYearSign, 10);
    EXPECT_EQ(h.firstWidth, 376);
    // Both layouts here add up to 482 + 42 = 524. The computed year gives 376 to the ten signs
    // before sign 10 and 106 + 42 to the last two, so the extra 42 goes to the last section.
    EXPECT_EQ(h.secondWidth, 106 + 42);
    EXPECT_EQ(h.firstText, QStringLiteral("2007"));
    EXPECT_EQ(h.secondText, QStringLiteral("2008"));

    h = YearHeaderLayout(Tropical(), 2007);
    EXPECT_EQ(h.firstNextYearSign, 10);
    EXPECT_EQ(h.firstWidth, 376);

    // Months: everything in one year; the first section takes the widening.
    h = YearHeaderLayout(Months(), 2008);
    // With every month in one calendar year, the first sign of the next year is 12, one past the
    // last.
    EXPECT_EQ(h.firstNextYearSign, 12);
    EXPECT_EQ(h.secondWidth, 0);
    EXPECT_EQ(h.firstWidth, 482 + 42);
}

TEST(ShippedDefinitions, LoadAndApply)
{
    // The definitions shipped with the build, not the temporary folder.
    const QString folder = buildResourcePath(QStringLiteral("XML"));
    TDefinitionList list = ListDefinitions(DefinitionFiles(folder), QStringLiteral("Zodiac"));
    for (const char *id : {"Months", "Tropical", "Zodiac"})
        EXPECT_TRUE(list.identifiers.contains(QString::fromLatin1(id))) << id;

    struct Case { const char *id; bool signs, computed, own; };
    for (const Case &c : {Case{"Zodiac", true, true, false}, Case{"Tropical", true, false, true},
                          Case{"Months", false, false, false}}) {
        TZodiacDefinition def;
        QString error;
        ASSERT_TRUE(def.LoadDefinition(folder, QString::fromLatin1(c.id), {}, &error)) << qPrintable(error);
        EXPECT_EQ(def.IsSignCalendar(), c.signs) << c.id;
        EXPECT_EQ(def.IsComputed(), c.computed) << c.id;
        EXPECT_EQ(def.HasOwnDescriptions(), c.own) << c.id;
        const TAppliedDefinition a = ApplyDefinition(def);
        EXPECT_EQ(a.normalGlyphs.size(), 12) << c.id;
        EXPECT_TRUE(a.hasHotGlyphs) << c.id;
        EXPECT_EQ(a.pictures.count, 12) << c.id;
        EXPECT_EQ(a.pictures.picture(11).size(), QSize(400, 300)) << c.id;
        for (const QString &tip : a.tooltips)
            EXPECT_FALSE(tip.isEmpty()) << c.id;
        // The glyph's centre is drawn, its corner transparent.
        EXPECT_GT(qAlpha(a.normalGlyphs[0].pixel(20, 20)), 200) << c.id;
        // The corner falls outside the mask, so the cut glyph is transparent there.
        EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(0, 0)), 0) << c.id;
    }

    // The fixed-date definition brings its own RTF descriptions.
    TZodiacDefinition tropical;
    ASSERT_TRUE(tropical.LoadDefinition(folder, QStringLiteral("Tropical"), {}, nullptr));
    const TStandardDescriptions texts;
    for (int k = 0; k < 12; ++k) {
        // The same date for every k still yields sign k's own text and picture k, because the
        // definition brings its own descriptions.
        const TSignTexts t = ShowSignTexts(tropical, texts, k, EncodeDate(2008, 1, 10));
        ASSERT_EQ(t.kind, TSignTexts::Rtf) << k;
        QTextDocument doc;
        ASSERT_TRUE(RtfToDocument(t.rtf, doc)) << k;
        // The RTF parses, and its first paragraph is the upper-case sign name.
        EXPECT_EQ(doc.begin().text(), tropical.SignName(k).toUpper()) << k;
        EXPECT_TRUE(doc.toPlainText().contains(QChar(0x2013))) << k;   // the date range's dash
        EXPECT_EQ(t.pictureIndex, k);
    }

    // The built-in definition matches the shipped Zodiac.xml.
    TZodiacDefinition shipped;
    ASSERT_TRUE(shipped.LoadDefinition(folder, QStringLiteral("Zodiac"), {}, nullptr));
    const TZodiacDefinition builtIn = TZodiacDefinition::BuiltIn();
    // The built-in definition agrees with Zodiac.xml in type, dates, description mode, names and
    // hints, and brings its own twelve glyphs and pictures.
    EXPECT_EQ(builtIn.Type(), shipped.Type());
    EXPECT_EQ(builtIn.Dates(), shipped.Dates());
    EXPECT_EQ(builtIn.DescMode(), shipped.DescMode());
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(builtIn.SignName(k), shipped.SignName(k));
        EXPECT_EQ(builtIn.SignAt(k).hint, shipped.SignAt(k).hint);
    }
    const TAppliedDefinition a = ApplyDefinition(builtIn);
    EXPECT_EQ(a.normalGlyphs.size(), 12);
    EXPECT_EQ(a.pictures.count, 12);
    EXPECT_EQ(a.pictures.picture(0).size(), QSize(400, 300));
}

// For a dense screen the shipped definitions bring their glyphs and pictures
// at twice the size (the "@2x" files beside the plain ones), marked with
// device pixel ratio 2; without being asked for, nothing more is read.
TEST(ShippedDefinitions, TwiceTheSizeForDenseScreens)
{
    const QString folder = buildResourcePath(QStringLiteral("XML"));
    for (const char *id : {"Zodiac", "Tropical", "Months"}) {
        TZodiacDefinition def;
        ASSERT_TRUE(def.LoadDefinition(folder, QString::fromLatin1(id), {}, nullptr)) << id;
        const TAppliedDefinition plain = ApplyDefinition(def);
        // A plain apply leaves the doubled-size sets empty.
        EXPECT_TRUE(plain.normalGlyphs2x.isEmpty()) << id;
        EXPECT_TRUE(plain.pictures.strip2x.isNull()) << id;

        // Asking for ratio 2 adds glyphs and pictures at twice the size, marked with device pixel
        // ratio 2, while the plain picture stays 400 x 300.
        const TAppliedDefinition dense = ApplyDefinition(def, 2);
        ASSERT_EQ(dense.normalGlyphs2x.size(), 12) << id;
        EXPECT_EQ(dense.hotGlyphs2x.size(), 12) << id;
        const QImage glyph = dense.normalGlyphs2x[0];
        EXPECT_EQ(glyph.size(), 2 * dense.normalGlyphs[0].size()) << id;
        EXPECT_EQ(glyph.devicePixelRatio(), 2) << id;
        // The centre of the doubled glyph is at twice the plain coordinates, 40 instead of 20.
        EXPECT_GT(qAlpha(glyph.pixel(40, 40)), 200) << id;
        EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0) << id;
        const QImage picture = dense.pictures.picture(11, 2);
        EXPECT_EQ(picture.size(), QSize(800, 600)) << id;
        EXPECT_EQ(picture.devicePixelRatio(), 2) << id;
        EXPECT_EQ(dense.pictures.picture(11).size(), QSize(400, 300)) << id;
    }
}
