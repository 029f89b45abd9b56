/*
 * The shared custom controls are tested here. The stripe list box must keep painting alternate
 * stripes below its last item. The font and colour combo boxes take a drop-down list width. The
 * colour box must select a listed colour by value and keep a single entry for custom colours. The
 * web helper sends its links through a static opener that the test replaces, and it returns true
 * only when opening fails.
 */
#include "ui/controls/qmbrowseweb.h"
#include "ui/controls/qmcolorbox.h"
#include "ui/controls/qmfontcombobox.h"
#include "ui/controls/qmstripelistbox.h"

#include <QAbstractItemView>
#include <QImage>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

TEST(StripeListBox, StripesGoOnBelowTheItems)
{
    TQmStripeListBox list;
    list.setFrameShape(QFrame::NoFrame);
    list.setItemHeight(16);
    list.setColor(QColor(255, 255, 255));
    list.setStripeColor(QColor(200, 210, 250));
    QStringListModel model({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list.setModel(&model);
    // The view is ten rows of 16 pixels but holds only three items. With no frame, viewport row n
    // spans y = n*16 to n*16+15.
    list.resize(120, 10 * 16);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    const QImage image = list.viewport()->grab().toImage();
    // Rows 4, 6, 8 and 10 (from 1) are stripes; rows 5, 7 and 9 are plain.
    // Sample at the right edge, away from the item texts.
    const int x = image.width() - 3;
    // Rows are counted from zero and odd rows are stripes. For example, row 3 is sampled at y = 56
    // and is a stripe, while row 4 at y = 72 is plain.
    for (int row = 3; row < 10; ++row) {
        const QColor expected = row % 2 ? QColor(200, 210, 250) : QColor(255, 255, 255);
        EXPECT_EQ(image.pixelColor(x, row * 16 + 8), expected) << "row " << row + 1;
    }
    // The third item is the list's own row: an even position, not a stripe.
    EXPECT_EQ(image.pixelColor(x, 2 * 16 + 8), QColor(255, 255, 255));
    // The second item, row 1, is odd and so striped, the same rule as the empty rows below.
    EXPECT_EQ(image.pixelColor(x, 1 * 16 + 8), QColor(200, 210, 250));
}

TEST(ComboBoxes, ListWidthWidensTheDropDown)
{
    TQmFontComboBox fonts;
    fonts.resize(80, 24);
    fonts.setListWidth(200);
    EXPECT_EQ(fonts.ListWidth(), 200);
    // The drop-down must be at least 200 pixels wide even though the box itself is only 80.
    EXPECT_GE(fonts.view()->minimumWidth(), 200);

    TQmColorBox colors;
    colors.setListWidth(150);
    EXPECT_EQ(colors.ListWidth(), 150);
}

TEST(ColorBox, SelectsListedAndCustomColours)
{
    TQmColorBox box;
    // This is the count before any custom colour is chosen; the tests below compare against it.
    const int items = box.count();
    box.setSelectedColor(QColor(0xFF, 0, 0));
    EXPECT_EQ(box.currentText(), QStringLiteral("Red"));
    box.setSelectedColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(box.SelectedColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(box.count(), items + 1);
    // A second custom colour reuses the custom entry.
    box.setSelectedColor(QColor(0x65, 0x43, 0x21));
    EXPECT_EQ(box.count(), items + 1);
    EXPECT_EQ(box.SelectedColor(), QColor(0x65, 0x43, 0x21));
}

TEST(BrowseWeb, ResultIsTrueOnlyOnFailure)
{
    QList<QUrl> opened;
    bool succeed = true;
    // The opener is static and shared by every TQmBrowseWeb. It captures locals by reference, so
    // it is cleared at the end of the test.
    TQmBrowseWeb::setOpener([&](const QUrl &url) {
        opened << url;
        return succeed;
    });
    TQmBrowseWeb web;
    // Execute returns false on success and true only when the opener fails. A call with no Url
    // never reaches the opener, so only the two later calls are recorded.
    EXPECT_FALSE(web.Execute());   // empty Url: nothing to do, no failure
    EXPECT_TRUE(opened.isEmpty());
    web.Url = QStringLiteral("https://example.org/help/");
    EXPECT_FALSE(web.Execute());
    succeed = false;
    EXPECT_TRUE(web.Execute());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/help/")));

    web.EMail = QStringLiteral("someone@example.org");
    web.EmailSubject = QStringLiteral("Hello & good day?");
    // The opener still fails here, so SendEMail also returns true. The decoded query shows the
    // subject's "&" and "?" came through the link unchanged.
    EXPECT_TRUE(web.SendEMail());
    EXPECT_EQ(opened.last().query(QUrl::FullyDecoded),
              QStringLiteral("subject=Hello & good day?"));
    TQmBrowseWeb::setOpener({});
}
