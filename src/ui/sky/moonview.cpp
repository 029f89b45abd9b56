/*
 * Shows the Moon tab's picture. The constructor loads the full-moon photograph once. ShowMoon
 * renders the whole picture into m_image through moonimage::RenderMoonTab, and paintEvent only
 * copies that image over a black fill.
 */
#include "ui/sky/moonview.h"

#include "core/sky/moonimage.h"

#include <QDir>
#include <QPainter>

TMoonView::TMoonView(const TFormatSettings &formats, const QString &resourceFolder, QWidget *parent)
    : QWidget(parent), m_formats(formats)
{
    setObjectName(QStringLiteral("imgMoon"));
    setMinimumHeight(DesignHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QImage photo(QDir(resourceFolder).filePath(QStringLiteral("Res/fullmoon_270.png")));
    // Only a picture of the expected size is used; otherwise a plain disc stands in.
    if (photo.size() == QSize(moonimage::Size, moonimage::Size))
        m_fullMoon = photo;
}

void TMoonView::ShowMoon(const MoonPhaseInfo &info, bool northernHemisphere, int width)
{
    // The picture is never drawn narrower than the design width: asked for 400, it is still
    // rendered 500 wide, 274 high.
    m_image = moonimage::RenderMoonTab(info, northernHemisphere, m_fullMoon, m_formats,
                                       std::max(width, int(DesignWidth)), DesignHeight);
    update();
}

void TMoonView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The widget is opaque-painted, so any area the image does not cover is filled black here.
    p.fillRect(rect(), Qt::black);
    p.drawImage(0, 0, m_image);
}
