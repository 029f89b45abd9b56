#include "ui/app/rtfview.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

// Description lines of a calendar-mode definition come in the sign tab's
// small font, also after a document in larger bold type was shown.
TEST(SignTexts, LinesUseTheTabsSmallFont)
{
    QTextBrowser viewer;
    ShowRtf(viewer, QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                   "\\pard\\b\\fs28 ARIES\\par}"));
    ASSERT_TRUE(viewer.document()->begin().begin().fragment().charFormat().font().bold());

    ShowLines(viewer, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    EXPECT_EQ(viewer.toPlainText(), QStringLiteral("One\nTwo\nThree"));
    for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        const QFont font = block.begin().fragment().charFormat().font();
        EXPECT_EQ(font.pointSize(), 8);
        EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
        EXPECT_FALSE(font.bold());
    }
}
