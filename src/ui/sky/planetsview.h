#pragma once

#include "core/sky/planetschart.h"

#include <QImage>
#include <QWidget>

class TSignList;

// The Planets tab's picture (`imgPlanets`): shows the chart, highlights what
// the mouse is over and shows its name as a hint at once.
class TPlanetsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 500;
    static constexpr int DesignHeight = 274;

    // `signs` and `formats` must outlive the view. The pictures come from the
    // resource folder's strips, or are drawn when those are missing.
    TPlanetsView(TSignList &signs, const TFormatSettings &formats, const QString &resourceFolder,
                 QWidget *parent = nullptr);

    // Draws the chart for the sign list's last UpdateSky, `width` wide, at
    // the screen's device pixel ratio.
    void Redraw(int width);
    TPlanetsChart &chart() { return m_chart; }
    const QImage &image() const { return m_chart.image(); }

    // The mouse at `pos` (widget coordinates, `globalPos` on the screen).
    void imgPlanetsMouseMove(QPoint pos, QPoint globalPos);
    void imgPlanetsMouseLeave();

    QSize sizeHint() const override { return QSize(DesignWidth, DesignHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showHint(QPoint globalPos);

    TPlanetsChart m_chart;
    QString m_hint;
    int m_width = 0; // of the last Redraw
};
