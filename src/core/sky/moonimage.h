#pragma once

#include "core/datetime/formatsettings.h"
#include "core/sky/moonphase.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

// The picture of the Moon tab: the full-moon photograph darkened to the lit
// part of the day's phase, turned for the southern hemisphere, and beside it
// the phase, the eclipse and the previous and next principal phases. Pure
// functions of their arguments; no display needed.
namespace moonimage {

constexpr int Size = 270;        // the photograph and the mask are Size x Size
constexpr int DefaultWidth = 500;
constexpr int DefaultHeight = 274;

// The lit mask of a phase record: a Size x Size gray image (Format_RGB32,
// red = green = blue), 255 where the moon is lit, 50 on the dark side and a
// shaded band at the terminator. Seen from the northern hemisphere: a waxing
// moon is lit on the right.
QImage LitMask(const MoonPhaseInfo &info);

// The whole picture, `width` x `height`, black, with the moon at (2, 2) and
// the texts at x 290. Dates and times of `info` are Universal Time and are
// written as they stand ("GMT"). `photo` is the Size x Size full-moon
// photograph; a null one is replaced by a plain drawn disc.
QImage RenderMoonTab(const MoonPhaseInfo &info, bool northernHemisphere, const QImage &photo,
                     const TFormatSettings &formats, int width = DefaultWidth,
                     int height = DefaultHeight);

// One line of the texts beside the moon: top-left corner, colour and font.
struct TextLine
{
    int x = 0, y = 0;
    QString text;
    QColor color;
    int points = 14;
    bool bold = false;
};
// The texts of a phase record, in drawing order.
std::vector<TextLine> MoonTexts(const MoonPhaseInfo &info, const TFormatSettings &formats);
// The font of the texts: Arial, or the desktop's sans-serif without it.
QFont TextFont(int points, bool bold);

// A plain light disc on a transparent square, for when the photograph is missing.
QImage PlainDisc();

} // namespace moonimage
