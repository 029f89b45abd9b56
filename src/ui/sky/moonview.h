#pragma once

#include "core/datetime/formatsettings.h"
#include "core/sky/moonphase.h"

#include <QImage>
#include <QWidget>

// The Moon tab's picture (`imgMoon`): the moon of the day's phase beside its
// texts. The full-moon photograph (`imgFullMoon`) is read once from the
// resource folder.
class TMoonView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 500;
    static constexpr int DesignHeight = 274;

    // `formats` must outlive the view.
    TMoonView(const TFormatSettings &formats, const QString &resourceFolder, QWidget *parent = nullptr);

    void ShowMoon(const MoonPhaseInfo &info, bool northernHemisphere, int width);
    const QImage &image() const { return m_image; }
    const QImage &fullMoon() const { return m_fullMoon; }

    QSize sizeHint() const override { return QSize(DesignWidth, DesignHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TFormatSettings &m_formats;
    QImage m_fullMoon;
    QImage m_image;
};
