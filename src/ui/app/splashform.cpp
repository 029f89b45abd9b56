/*
 * Shows a borderless splash window of fixed size. The constructor loads the picture, using a @2x
 * version on dense screens, and starts a single-shot timer that hides the window after
 * CloseIntervalMs. ShowNow centres the window on the primary screen and paints it at once.
 * paintEvent draws the pixmap into the inner frame, or a gradient title card with the product name
 * and version line when no picture loaded.
 */
#include "ui/app/splashform.h"

#include "core/app/productinfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int PictureWidth = 600;
constexpr int PictureHeight = 300;
constexpr int Frame = 1;
}

TSplashForm::TSplashForm(const QString &picture, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(PictureWidth + 2 * Frame, PictureHeight + 2 * Frame);
    // Drawn into the 600 x 300 frame either way: the dense version is not
    // a 1x picture scaled up.
    m_picture.load(PictureFor(picture, qApp->devicePixelRatio()));
    m_timer.setSingleShot(true);
    m_timer.setInterval(CloseIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // The timer starts at construction, not at ShowNow, so the interval counts from when the form
    // was made.
    m_timer.start();
}

QString TSplashForm::PictureFor(const QString &picture, qreal pixelRatio)
{
    // At a ratio of 1.0 or below, no dense file is looked for.
    if (pixelRatio <= 1.0)
        return picture;
    const qsizetype dot = picture.lastIndexOf(QLatin1Char('.'));
    QString dense = picture;
    dense.insert(dot < 0 ? dense.size() : dot, QStringLiteral("@2x"));
    // Falls back to the plain name when the dense file does not exist.
    return QFileInfo::exists(dense) ? dense : picture;
}

void TSplashForm::ShowNow()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres on the whole screen geometry, not the available area; with no primary screen the
        // window keeps its position.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
    // Handles pending paint and show events now while user input waits, so the splash appears even
    // before the application's event loop runs.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // When a picture covers the inner rectangle, this dark fill shows only as the one-pixel frame.
    p.fillRect(rect(), QColor(60, 60, 80));
    const QRect inner(Frame, Frame, PictureWidth, PictureHeight);
    if (!m_picture.isNull()) {
        // drawPixmap scales the picture into the 600 x 300 inner rectangle, whatever the file's
        // pixel size.
        p.drawPixmap(inner, m_picture);
        return;
    }
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    sky.setColorAt(0, QColor(22, 28, 64));
    sky.setColorAt(1, QColor(70, 60, 120));
    p.fillRect(inner, sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(240, 232, 200));
    QFont title(QStringLiteral("DejaVu Serif"), 40, QFont::Bold);
    p.setFont(title);
    // The title sits in the inner area minus its bottom 60 pixels and the version line in the area
    // below its top 100, so the two texts do not overlap.
    p.drawText(inner.adjusted(0, 0, 0, -60), Qt::AlignCenter, ProductInfo::Name());
    QFont small(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(small);
    p.drawText(inner.adjusted(0, 100, 0, 0), Qt::AlignCenter, ProductInfo::VersionLine());
}
