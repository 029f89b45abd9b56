#include "ui/calendar/daylistbox.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The darkest pixel of a row's text area (right of the alarm icon).
QColor darkestText(const QImage &image, int row, int itemHeight)
{
    QColor darkest = Qt::white;
    for (int y = row * itemHeight; y < (row + 1) * itemHeight; ++y) {
        for (int x = 18; x < image.width() - 10; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    }
    return darkest;
}

} // namespace

// A day cell's list draws a note in its own text colour and an unselected
// alarm without a note in the system's grey, whatever colours the cell has.
TEST(DayList, StandaloneAlarmLinesAreGrey)
{
    TDayListBox list(1, false);
    list.resize(160, 60);
    list.setColors(QColor(255, 255, 153), QColor(0, 0, 96));
    TDayLine note;
    note.entry = {1, EntryKind::Note};
    note.subject = QStringLiteral("MMMMMMMM");
    note.hasAlarm = true;
    TDayLine alarm;
    alarm.entry = {1, EntryKind::Alarm};
    alarm.subject = QStringLiteral("MMMMMMMM");
    alarm.hasAlarm = true;
    list.setLines({note, alarm});

    const QImage image = list.grab().toImage();
    const QColor grey = QApplication::palette(&list).color(QPalette::Disabled, QPalette::Text);
    ASSERT_GT(grey.lightness(), 60) << "the system's grey is no near-black";
    EXPECT_EQ(darkestText(image, 0, TDayListBox::CellItemHeight), QColor(0, 0, 96));
    const QColor alarmText = darkestText(image, 1, TDayListBox::CellItemHeight);
    EXPECT_NEAR(alarmText.lightness(), grey.lightness(), 12) << alarmText.name().toStdString();
    EXPECT_LT(alarmText.hslSaturation(), 30) << alarmText.name().toStdString();
}
