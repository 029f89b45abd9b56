#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

// The window shown while the program starts: a 600 x 300 picture in a
// 602 x 302 frame, borderless, on top, centred. It hides itself after six
// seconds; the main window's first show closes it earlier.
class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CloseIntervalMs = 6000;

    // `picture` is the splash picture file; when it cannot be read a plain
    // title card is drawn instead.
    explicit TSplashForm(const QString &picture, QWidget *parent = nullptr);

    void ShowNow();

    // The file drawn on a screen of `pixelRatio`: `picture`'s twice-the-size
    // version (name@2x.png) on a dense screen when there is one.
    static QString PictureFor(const QString &picture, qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QTimer m_timer;
};
