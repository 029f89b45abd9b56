#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

// One zodiac sign or one body (Sun, Moon, planets) of the sky chart, as
// TSignList keeps them. Signs and bodies link to each other: a sign lists the
// bodies standing in it, a body the one sign it stands in.
struct TSign
{
    enum Kind : std::uint8_t { SignKind = 0, BodyKind = 1 };
    // Place code of an object that is not drawn.
    static constexpr std::uint8_t NotShown = 255;

    Kind kind = SignKind;
    int index = 0;            // sign index 0 to 11, or body index 0 (Sun) to 9 (Pluto)
    QString name;             // "Aries", ..., or "Sun", "Moon", ...
    std::int16_t entryDay = 0;   // signs: the day and month on which the Sun
    std::int16_t entryMonth = 0; // usually enters the sign
    QList<TSign *> links;     // sign: its bodies in placing order (the Sun first); body: its sign
    QString caption;          // bodies: "Mars in Leo"
    double angle = 0;         // direction on the chart, radians
    std::uint8_t placeCode = NotShown; // ring and offset on the chart
    int x = 0, y = 0;         // chart position, pixels
    QRect legendRect;         // bodies: the legend line (set by the view)
    bool highlighted = false; // the mouse is over it (set by the view)
};
