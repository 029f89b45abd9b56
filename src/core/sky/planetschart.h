#pragma once

#include "core/datetime/formatsettings.h"

#include <QImage>
#include <QPoint>
#include <QString>

class TSignList;
struct TSign;

// The picture of the Planets tab: the zodiac wheel turned so the Sun's exact
// place is at the top, the sign and body pictures in their rings, a legend
// line per body on the right, and the highlight of whatever the mouse is
// over. Works on the sign list's objects as the last UpdateSky left them;
// draws into a QImage, so it runs without a display.
class TPlanetsChart
{
public:
    static constexpr int DefaultWidth = 500;
    // Legend lines: left edge, first top, line step and height, and the room
    // the two pictures and the gap take beside the caption.
    static constexpr int LegendLeft = 300;
    static constexpr int LegendTop = 10;
    static constexpr int LegendStep = 25;
    static constexpr int LegendHeight = 20;
    static constexpr int LegendExtra = 60;
    // Half the reach of a picture: the mouse highlights a picture within it.
    static constexpr int PickReach = 10;

    // `signs` and `formats` must outlive the chart.
    TPlanetsChart(TSignList &signs, const TFormatSettings &formats);

    // The 20 x 20 picture strips (normal forms, then highlighted), and the
    // same at twice the size for dense screens; a strip that is missing or
    // too small is replaced by the drawn pictures.
    void setPictures(const QImage &bodyStrip, const QImage &signStrip, const QImage &bodyStrip2x = QImage(),
                     const QImage &signStrip2x = QImage());
    // The screen's device pixel ratio: the picture gets that many pixels per
    // unit, so lines stay sharp rather than being scaled up. Takes effect at
    // the next Draw.
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const { return m_ratio; }

    // Draws the whole picture, `width` wide and the sign list's chart height
    // tall (in units; the image has the device pixel ratio). The highlight
    // states of the objects are kept.
    void Draw(int width = DefaultWidth);
    const QImage &image() const { return m_image; }

    // The highlight for the mouse at `point`: every object whose state
    // changes is drawn again. Returns true when any changed.
    bool HighlightAt(QPoint point);
    // Names of the highlighted objects in list order, joined by " & ".
    QString HintText() const;
    // The name a hint uses: the sign's name, the body's name, or for five
    // bodies their Latin name ("Sol", "Luna", "Mercurius", "Saturnus", "Neptunus").
    static QString HintName(const TSign &object);

private:
    void drawWheel();
    void drawObject(TSign &object);
    void colourSignCell(const TSign &sign);
    void drawLegend(TSign &body);
    void drawDateLimit();
    QImage picture(const TSign &object, bool highlighted) const;
    // A point in units as a pixel of the image.
    QPoint pixelOf(QPoint unitPoint) const;

    TSignList &m_signs;
    const TFormatSettings &m_formats;
    QImage m_bodyStrip;
    QImage m_signStrip;
    QImage m_bodyStrip2x;
    QImage m_signStrip2x;
    QImage m_image;
    QImage m_wheel;            // the reduced wheel of the last rotation
    double m_wheelRotation = -1;
    int m_wheelHeight = 0;
    qreal m_wheelRatio = 0;
    qreal m_ratio = 1;
    int m_width = 0;           // of the image, in units
};
