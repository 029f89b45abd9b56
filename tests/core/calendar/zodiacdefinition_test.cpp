#include "calendartestutil.h"

#include "support/tempenv.h"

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
    QImage img(count * 10, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int i = 0; i < count; ++i) {
        img.setPixel(i * 10, 0, qRgb(255, 0, 0)); // in the border: masked out
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
                if (inside)
                    img.setPixel(i * 10 + x, y, qRgb(i * 10, i * 10, i * 10));
                img.setPixel(i * 10 + x, 10 + y, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    }
    return img;
}

QImage MakePictureStrip()
{
    QImage img(12 * 100, 75, QImage::Format_RGB32);
    for (int i = 0; i < 12; ++i) {
        QPainter p(&img);
        p.fillRect(i * 100, 0, 100, 75, QColor(i * 20, 0, 0));
    }
    return img;
}

const char *const GoodTemplate =
    "<?xml version=\"1.0\"?>\n"
    "<cal type=\"ZODIAC\" dates=\"fixed\" desc_mode=\"calendar\">"
    "<graphics><glyphs file=\"g.png\" width=\"10\" height=\"10\"/>"
    "<pictures file=\"p.png\" width=\"100\" height=\"75\"/></graphics><signs>"
    "<ARIES><gluph index=\"3\"/><hint>First</hint><start_date day=\"21\" month=\"3\"/>"
    "<end_date day=\"19\" month=\"4\"/><pic index=\"5\"/></ARIES>"
    "@REST@</signs></cal>";

QByteArray GoodXml(const QByteArray &replace = {}, const QByteArray &with = {})
{
    QByteArray rest;
    for (int k = 1; k < 12; ++k)
        rest += "<s" + QByteArray::number(k) + "><gluph index=\"" + QByteArray::number(k)
                + "\"/><hint/><start_date day=\"1\" month=\"" + QByteArray::number(k)
                + "\"/><end_date day=\"28\" month=\"" + QByteArray::number(k) + "\"/><pic index=\""
                + QByteArray::number(k) + "\"/></s" + QByteArray::number(k) + ">";
    QByteArray xml = QByteArray(GoodTemplate).replace("@REST@", rest);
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
        MakeGlyphStrip(24).save(folder + QStringLiteral("/g.png"));
        MakePictureStrip().save(folder + QStringLiteral("/p.png"));
    }
    void write(const QString &name, const QByteArray &xml)
    {
        QFile f(folder + QLatin1Char('/') + name);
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
    ASSERT_TRUE(def.LoadDefinition(folder, QStringLiteral("Mine"), {}, &error)) << qPrintable(error);
    EXPECT_TRUE(def.IsSignCalendar());   // "ZODIAC": any letter case
    EXPECT_FALSE(def.IsComputed());
    EXPECT_TRUE(def.HasOwnDescriptions());
    EXPECT_EQ(def.SignName(0), QStringLiteral("Aries"));
    EXPECT_EQ(def.SignAt(0).glyphIndex, 3);
    EXPECT_EQ(def.SignAt(0).pictureIndex, 5);
    EXPECT_EQ(def.SignAt(0).start.day, 21);
    EXPECT_EQ(def.SignAt(0).end.month, 4);
    EXPECT_EQ(def.SignName(5), QStringLiteral("S5"));
    EXPECT_EQ(def.SignElement(5).tagName(), QStringLiteral("s5"));
    EXPECT_TRUE(def.DescriptionElement(0).isNull());
}

TEST_F(DefinitionFolder, RejectsFaultyDefinitionsNamingFileAndFault)
{
    struct Case { const char *label; QByteArray from, to; const char *fault; };
    const Case cases[] = {
        {"missing glyph width", "width=\"10\" ", "", "\"width\" is missing"},
        {"glyph width of 0", "width=\"10\" ", "width=\"0\" ", "out of range"},
        {"glyph height not a number", "height=\"10\"", "height=\"ten\"", "is not a number"},
        {"picture height missing", "height=\"75\"", "", "\"height\" is missing"},
        {"missing gluph index", "<gluph index=\"3\"/>", "<gluph/>", "gluph"},
        {"missing gluph element", "<gluph index=\"3\"/>", "", "gluph"},
        {"negative pic index", "<pic index=\"5\"/>", "<pic index=\"-1\"/>", "out of range"},
        {"start day of 0", "day=\"21\"", "day=\"0\"", "out of range"},
        {"end month of 0", "day=\"19\" month=\"4\"", "day=\"19\" month=\"0\"", "out of range"},
        {"missing end date", "<end_date day=\"19\" month=\"4\"/>", "", "end_date"},
        {"glyph bitmap missing", "g.png", "none.png", "\"none.png\" is missing"},
        {"picture bitmap outside the folder", "p.png", "../p.png", "not a file name"},
        {"eleven signs",
         "<s11><gluph index=\"11\"/><hint/><start_date day=\"1\" month=\"11\"/>"
         "<end_date day=\"28\" month=\"11\"/><pic index=\"11\"/></s11>",
         "", "11 signs instead of twelve"},
        {"not XML", "</signs>", "</sings>", "not well-formed"},
    };
    for (const Case &c : cases) {
        const QByteArray xml = GoodXml(c.from, c.to);
        ASSERT_NE(xml, GoodXml()) << c.label;
        write(QStringLiteral("Bad.xml"), xml);
        TZodiacDefinition def;
        QString error;
        EXPECT_FALSE(def.LoadDefinition(folder, QStringLiteral("Bad"), {}, &error)) << c.label;
        EXPECT_FALSE(def.IsLoaded()) << c.label;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Bad.xml: "))) << c.label << ": " << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.fault))) << c.label << ": " << qPrintable(error);
    }
}

TEST_F(DefinitionFolder, ComputedDefinitionNeedsNoDates)
{
    write(QStringLiteral("Comp.xml"),
          GoodXml("dates=\"fixed\"", "dates=\"vernal_equinox_based\"")
              .replace("<start_date day=\"21\" month=\"3\"/>", ""));
    TZodiacDefinition def;
    QString error;
    EXPECT_TRUE(def.LoadDefinition(folder, QStringLiteral("Comp"), {}, &error)) << qPrintable(error);
    EXPECT_TRUE(def.IsComputed());
}

TEST_F(DefinitionFolder, RejectsUnusableIdentifiers)
{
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
    EXPECT_EQ(DefinitionFiles(folder),
              (QStringList{QStringLiteral("C.xml"), QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
}

TEST_F(DefinitionFolder, FallsBackToNextLoadableThenBuiltIn)
{
    write(QStringLiteral("Alpha.xml"), GoodXml());
    write(QStringLiteral("Broken.xml"), "<calendar>");
    write(QStringLiteral("Zeta.xml"), GoodXml("g.png", "gone.png"));

    TDefinitionList list = ListDefinitions(DefinitionFiles(folder), QStringLiteral("Broken"));
    QStringList messages;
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
    EXPECT_EQ(a.hotGlyphs[0].pixel(5, 5), qRgb(150, 150, 150));
    EXPECT_EQ(a.normalGlyphs[7].pixel(5, 5), qRgb(70, 70, 70));
    // White in the mask is transparent, even over a coloured pixel.
    EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(5, 5)), 255);

    EXPECT_EQ(a.tooltips[0], QStringLiteral("First"));
    EXPECT_TRUE(a.tooltips[1].isEmpty());

    ASSERT_EQ(a.pictures.size(), 12);
    EXPECT_EQ(a.pictures[4].size(), QSize(400, 300));
    EXPECT_EQ(a.pictures[4].pixel(200, 150), qRgb(80, 0, 0));
}

TEST_F(DefinitionFolder, TwelveGlyphStripGivesNoHotGlyphs)
{
    MakeGlyphStrip(12).save(folder + QStringLiteral("/g12.png"));
    write(QStringLiteral("Short.xml"), GoodXml("g.png", "g12.png").replace("gluph index=\"3\"", "gluph index=\"0\""));
    TZodiacDefinition def;
    ASSERT_TRUE(def.LoadDefinition(folder, QStringLiteral("Short"), {}, nullptr));
    const TAppliedDefinition a = ApplyDefinition(def);
    EXPECT_EQ(a.normalGlyphs.size(), 12);
    EXPECT_FALSE(a.hasHotGlyphs);
    EXPECT_TRUE(a.hotGlyphs.isEmpty());
}

TEST(YearHeader, SectionWidths)
{
    // Computed: Capricorn begins 22 December 2007, Aquarius 20 January 2008.
    TYearHeader h = YearHeaderLayout(Computed(), 2007);
    EXPECT_EQ(h.firstNextYearSign, 10);
    EXPECT_EQ(h.firstWidth, 376);
    EXPECT_EQ(h.secondWidth, 106 + 42);
    EXPECT_EQ(h.firstText, QStringLiteral("2007"));
    EXPECT_EQ(h.secondText, QStringLiteral("2008"));

    h = YearHeaderLayout(Tropical(), 2007);
    EXPECT_EQ(h.firstNextYearSign, 10);
    EXPECT_EQ(h.firstWidth, 376);

    // Months: everything in one year; the first section takes the widening.
    h = YearHeaderLayout(Months(), 2008);
    EXPECT_EQ(h.firstNextYearSign, 12);
    EXPECT_EQ(h.secondWidth, 0);
    EXPECT_EQ(h.firstWidth, 482 + 42);
}

TEST(ShippedDefinitions, LoadAndApply)
{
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
        EXPECT_EQ(a.pictures.size(), 12) << c.id;
        for (const QString &tip : a.tooltips)
            EXPECT_FALSE(tip.isEmpty()) << c.id;
        // The glyph's centre is drawn, its corner transparent.
        EXPECT_GT(qAlpha(a.normalGlyphs[0].pixel(20, 20)), 200) << c.id;
        EXPECT_EQ(qAlpha(a.normalGlyphs[0].pixel(0, 0)), 0) << c.id;
    }

    // The built-in definition matches the shipped Zodiac.xml.
    TZodiacDefinition shipped;
    ASSERT_TRUE(shipped.LoadDefinition(folder, QStringLiteral("Zodiac"), {}, nullptr));
    const TZodiacDefinition builtIn = TZodiacDefinition::BuiltIn();
    EXPECT_EQ(builtIn.Type(), shipped.Type());
    EXPECT_EQ(builtIn.Dates(), shipped.Dates());
    EXPECT_EQ(builtIn.DescMode(), shipped.DescMode());
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(builtIn.SignName(k), shipped.SignName(k));
        EXPECT_EQ(builtIn.SignAt(k).hint, shipped.SignAt(k).hint);
    }
    const TAppliedDefinition a = ApplyDefinition(builtIn);
    EXPECT_EQ(a.normalGlyphs.size(), 12);
    EXPECT_EQ(a.pictures.size(), 12);
}
