#include "ui/sky/planetsview.h"

#include "core/sky/signlist.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TPlanetsView::TPlanetsView(TSignList &signs, const TFormatSettings &formats,
                           const QString &resourceFolder, QWidget *parent)
    : QWidget(parent), m_chart(signs, formats)
{
    setObjectName(QStringLiteral("imgPlanets"));
    setMouseTracking(true);
    setMinimumHeight(DesignHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QDir res(resourceFolder);
    // The 2x strips are read only where a screen is dense enough to use them.
    const bool dense = qGuiApp->devicePixelRatio() > 1;
    auto strip = [&res, dense](const char *name, bool twice) {
        return twice && !dense ? QImage() : QImage(res.filePath(QString::fromLatin1(name)));
    };
    m_chart.setPictures(strip("Res/planets_20.png", false), strip("Res/signs_20.png", false),
                        strip("Res/planets_20@2x.png", true), strip("Res/signs_20@2x.png", true));
    m_chart.setDevicePixelRatio(devicePixelRatioF());
}

void TPlanetsView::Redraw(int width)
{
    m_width = width;
    m_chart.setDevicePixelRatio(devicePixelRatioF());
    m_chart.Draw(width);
    update();
}

void TPlanetsView::paintEvent(QPaintEvent *)
{
    // Moved to a screen of another density: drawn again at its ratio, never
    // scaled from the old one.
    if (m_width > 0 && m_chart.devicePixelRatio() != devicePixelRatioF()) {
        const qreal was = m_chart.devicePixelRatio();
        m_chart.setDevicePixelRatio(devicePixelRatioF());
        if (m_chart.devicePixelRatio() != was)
            m_chart.Draw(m_width);
    }
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, m_chart.image());
}

void TPlanetsView::mouseMoveEvent(QMouseEvent *event)
{
    imgPlanetsMouseMove(event->position().toPoint(), event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TPlanetsView::leaveEvent(QEvent *event)
{
    imgPlanetsMouseLeave();
    QWidget::leaveEvent(event);
}

void TPlanetsView::imgPlanetsMouseMove(QPoint pos, QPoint globalPos)
{
    if (m_chart.HighlightAt(pos))
        update();
    showHint(globalPos);
}

void TPlanetsView::imgPlanetsMouseLeave()
{
    // The point (0, 0) lies on nothing: every highlight goes.
    if (m_chart.HighlightAt(QPoint(0, 0)))
        update();
    m_hint.clear();
    setToolTip(QString());
}

// A changed hint shows at once, without waiting for the mouse to rest, when
// the window is the active one.
void TPlanetsView::showHint(QPoint globalPos)
{
    const QString text = m_chart.HintText();
    if (text == m_hint)
        return;
    m_hint = text;
    setToolTip(text);
    if (!window()->isActiveWindow())
        return;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, text, this);
}
