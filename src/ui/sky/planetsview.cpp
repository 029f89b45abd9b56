#include "ui/sky/planetsview.h"

#include "core/sky/signlist.h"

#include <QDir>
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
    m_chart.setPictures(QImage(res.filePath(QStringLiteral("Res/planets_20.png"))),
                        QImage(res.filePath(QStringLiteral("Res/signs_20.png"))));
}

void TPlanetsView::Redraw(int width)
{
    m_chart.Draw(width);
    update();
}

void TPlanetsView::paintEvent(QPaintEvent *)
{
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
