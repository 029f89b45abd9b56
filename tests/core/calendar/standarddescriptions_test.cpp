/*
 * Checks the twelve built-in sign descriptions and how the text to show is chosen. Each
 * description is an RTF document built from a common font header, a colour table that varies by
 * document, an upper-case heading with the sign's name, and a body. The tests cover these pieces,
 * the names by index and by date, and ShowSignTexts. ShowSignTexts takes the built-in text for the
 * selected date's sign unless the definition's desc_mode is "calendar"; in that case it uses the
 * definition's own description of the sign passed in.
 */
#include "calendartestutil.h"

#include "core/calendar/standarddescriptions.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace CalendarTest;

TEST(StandardDescriptions, DocumentsAreBuiltFromTheirPieces)
{
    const TStandardDescriptions d;
    for (int k = 0; k < 12; ++k) {
        const QString &t = d.TextOf(k);
        EXPECT_TRUE(t.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang3098{\\fonttbl"
                                                "{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
                                                "{\\f1\\fswiss\\fprq2\\fcharset204{\\*\\fname Arial;}Arial CYR;}")))
            << k;
        // The heading is the sign's name in upper case and bold, placed between fixed colour, font
        // and language switches.
        EXPECT_TRUE(t.contains(QStringLiteral("\\viewkind4\\uc1\\pard\\cf1\\lang1033\\b\\f0\\fs20 ")
                               + d.NameOf(k).toUpper() + QStringLiteral("\\lang2057\\f1\\par")))
            << k;
        EXPECT_TRUE(t.trimmed().endsWith(QLatin1Char('}'))) << k;
        // Equal counts of opening and closing braces are a cheap check that every RTF group is
        // closed; the order of the braces is not checked.
        EXPECT_EQ(t.count(QLatin1Char('{')), t.count(QLatin1Char('}'))) << k;
    }
    EXPECT_TRUE(d.TextOf(0).contains(QStringLiteral("{\\f3\\fswiss\\fcharset128 Tahoma;}")));
    EXPECT_FALSE(d.TextOf(1).contains(QStringLiteral("Tahoma")));
    // In RTF the colour table's empty first entry is index 0. So in document 0 \cf2 is black and
    // \cf3 is the 0,0,160 blue; document 1 swaps these two, and document 7 has only grey and that
    // blue.
    EXPECT_TRUE(d.TextOf(0).contains(QStringLiteral(
        "{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue0;\\red0\\green0\\blue160;"
        "\\red102\\green102\\blue153;}")));
    EXPECT_TRUE(d.TextOf(1).contains(QStringLiteral(
        "{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue160;\\red0\\green0\\blue0;}")));
    EXPECT_TRUE(d.TextOf(7).contains(
        QStringLiteral("{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue160;}")));
    EXPECT_TRUE(d.TextOf(0).contains(QStringLiteral("\\cf2 Fiery, cardinal and the first Sun sign of Zodiac. \\par")));
    EXPECT_TRUE(d.TextOf(0).contains(QStringLiteral("\\cf3\\b0 The epitome of will and courage, power.")));
    EXPECT_TRUE(d.TextOf(5).contains(QStringLiteral("\\cf0 Earthly, mutable, sixth Zodiac sign.\\par")));
    EXPECT_TRUE(d.TextOf(11).contains(QStringLiteral("\\b Ruled by Jupiter, and some say Neptune.\\par")));
}

TEST(StandardDescriptions, BodiesOpenAsGivenAndHaveTheirLength)
{
    const TStandardDescriptions d;
    const char *const openings[12] = {
        "The epitome of will and courage, power.", "Steady power of the Earth itself.",
        "The very essence of the mind.", "Deepest feelings and understanding.",
        "The brightest Sun, which is the ruler of Leo.", "Prudence and analytical mind at its best.",
        "Everybody's best friends.", "Passion, strength, energy, will, deep and heavy emotions.",
        "Ambition, high ranks, freedom, lofty ideas, high standards, nobility, strength, enthusiasm,",
        "Position, seriousness, firmness, depths of understanding.",
        "Revolution, new ideas, inventions, freedom, secrets, mind games, modern media, science,",
        "Mystery, imagination, arts, irrational behaviour, or rational use of irrational facts,"};
    for (int k = 0; k < 12; ++k) {
        const QString &t = d.TextOf(k);
        const qsizetype at = t.indexOf(QString::fromLatin1(openings[k]));
        ASSERT_GE(at, 0) << k;
        // The body runs from its opening words to the next \par, and words are counted by
        // splitting on runs of whitespace.
        const QString body = t.mid(at, t.indexOf(QStringLiteral("\\par"), at) - at);
        const qsizetype words = body.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
        EXPECT_GE(words, 80) << k;
        EXPECT_LE(words, 200) << k;
    }
}

TEST(StandardDescriptions, NamesAndNameOfDate)
{
    const TStandardDescriptions d;
    EXPECT_EQ(d.NameOf(0), QStringLiteral("Aries"));
    EXPECT_EQ(d.NameOf(11), QStringLiteral("Pisces"));
    // NameOfDate agrees with StandardSignOfDate: sign 9 on 10 January 2008 and sign 10 on 25
    // January.
    EXPECT_EQ(d.NameOfDate(D(2008, 1, 10)), QStringLiteral("Capricorn"));
    EXPECT_EQ(d.NameOfDate(D(2008, 1, 25)), QStringLiteral("Aquarius"));
}

TEST(SignTexts, BuiltInTextFollowsTheSelectedDate)
{
    const TStandardDescriptions d;
    const TZodiacDefinition def = Computed();
    // Whatever sign the grid shows, 10 January 2008 shows Capricorn.
    const TSignTexts t = ShowSignTexts(def, d, 3, D(2008, 1, 10));
    // The text follows the date's sign, Capricorn at index 9, while the picture index stays with
    // the sign passed in, 3.
    EXPECT_EQ(t.kind, TSignTexts::Rtf);
    EXPECT_EQ(t.rtf, d.TextOf(9));
    EXPECT_EQ(t.pictureIndex, 3);
}

TEST(SignTexts, CalendarModeUsesTheDefinitionsDescriptions)
{
    QByteArray xml = FixedXml({{{"a", 1, 1, 31, 1}, {"b", 1, 2, 28, 2}, {"c", 1, 3, 31, 3},
                                {"d", 1, 4, 30, 4}, {"e", 1, 5, 31, 5}, {"f", 1, 6, 30, 6},
                                {"g", 1, 7, 31, 7}, {"h", 1, 8, 31, 8}, {"i", 1, 9, 30, 9},
                                {"j", 1, 10, 31, 10}, {"k", 1, 11, 30, 11}, {"l", 1, 12, 31, 12}}},
                              "desc_mode=\"calendar\"");
    // Sign 0 gets raw RTF in CDATA with newlines and spaces around it, which must not reach the
    // result. Sign 1 gets line and p elements, one line each. Sign 2 gets an empty description and
    // picture 7.
    xml.replace("<pic index=\"0\"/>",
                "<pic index=\"0\"/><description>\n  <![CDATA[{\\rtf1 {\\b Bold} text\\par}]]>\n</description>");
    xml.replace("<pic index=\"1\"/>",
                "<pic index=\"1\"/><description><line>One</line><line>Two</line><p>Three</p></description>");
    xml.replace("<pic index=\"2\"/>", "<pic index=\"7\"/><description/>");
    const TZodiacDefinition def = Load(xml);
    const TStandardDescriptions d;

    // In calendar mode the sign passed in picks the description, not the date: sign 0 is shown
    // even though 10 January is Capricorn.
    TSignTexts t = ShowSignTexts(def, d, 0, D(2008, 1, 10));
    EXPECT_EQ(t.kind, TSignTexts::Rtf);
    EXPECT_EQ(t.rtf, QStringLiteral("{\\rtf1 {\\b Bold} text\\par}"));

    t = ShowSignTexts(def, d, 1, D(2008, 1, 10));
    EXPECT_EQ(t.kind, TSignTexts::Lines);
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));

    t = ShowSignTexts(def, d, 2, D(2008, 1, 10));
    EXPECT_EQ(t.kind, TSignTexts::Empty);
    // An empty description still reports the sign's own picture index.
    EXPECT_EQ(t.pictureIndex, 7);
    // Sign 3 has no description element at all, and the result is Empty rather than a fallback to
    // the built-in text.
    EXPECT_EQ(ShowSignTexts(def, d, 3, D(2008, 1, 10)).kind, TSignTexts::Empty);
}
