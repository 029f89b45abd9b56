// Generator of the drawn and synthesised resources:
//   XML/<Definition>_glyphs.png, XML/<Definition>_pictures.png  (Zodiac, Tropical, Months)
//   Res/splash.png (600 x 300), Res/selvane.png (256), Res/tray.png (32),
//   Res/icon_note.png and Res/icon_alarm.png (15 x 12), DefaultAlarm.wav,
//   Res/planets_20.png and Res/signs_20.png (the sky chart's 20 x 20 pictures),
//   and every picture again at twice the size beside it, "<name>@2x.png"
// Usage: selvane_assets <resource folder>

#include "core/calendar/signart.h"
#include "core/sky/skysymbols.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Writes through QSaveFile, so the target is replaced only when commit() succeeds; a file that is
// never committed is discarded. Any failure prints to stderr and returns false.
bool Save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    QImageWriter writer(&file, "png");
    writer.setQuality(0); // PNG: strongest zlib level
    // Short-circuiting means commit runs only after a successful write.
    if (!writer.write(image) || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// Each picture is drawn in its own units; at `scale` 2 the same drawing
// has twice the pixels (the "@2x" file beside the plain one).
QImage Canvas(int width, int height, QImage::Format format, int scale)
{
    // Setting the device pixel ratio keeps QPainter coordinates in the unscaled units. At scale 2,
    // Splash is 1200 x 600 pixels but is still painted on a 600 x 300 grid. The pixels start
    // uninitialised, so every picture fills its canvas before drawing.
    QImage img(width * scale, height * scale, format);
    img.setDevicePixelRatio(scale);
    return img;
}

// Layers are painted bottom to top: sky gradient, warm glow, star field, wheel, haloed title,
// rule, subtitle and version. The canvas is opaque RGB32.
QImage Splash(int scale = 1)
{
    QImage img = Canvas(600, 300, QImage::Format_RGB32, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 600, 300);
    sky.setColorAt(0, QColor(10, 14, 46));
    sky.setColorAt(0.6, QColor(30, 26, 84));
    sky.setColorAt(1, QColor(70, 36, 96));
    p.fillRect(img.rect(), sky);
    // The glow is centred on the wheel drawn below at 22..278, whose middle is 22 + 256/2 = 150.
    // It fades to fully transparent at a radius of 170.
    QRadialGradient glow(QPointF(150, 150), 170);
    glow.setColorAt(0, QColor(255, 200, 110, 90));
    glow.setColorAt(1, QColor(255, 200, 110, 0));
    p.fillRect(img.rect(), glow);

    // A deterministic star field.
    quint32 state = 20240321u;
    // A linear congruential generator with a fixed seed, so every run draws the same stars. It
    // returns the top 24 bits of the state over 2^24, a value in [0, 1).
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 220; ++i) {
        const QPointF at(next() * 600, next() * 300);
        // The radius runs from 0.3 to 1.9. The product of two uniform values is mostly small, so
        // faint small stars outnumber large ones.
        const double r = 0.3 + next() * next() * 1.6;
        // The alpha runs from 90 to 250.
        p.setBrush(QColor(255, 248, 230, int(90 + 160 * next())));
        p.drawEllipse(at, r, r);
    }

    // The wheel is rendered at twice the pixels its 256-unit square needs and scaled down when
    // drawn. At scale 1 a 512-pixel wheel fills 256 pixels; at scale 2 a 1024-pixel wheel fills
    // 512.
    p.drawImage(QRectF(22, 22, 256, 256), SignArt::Wheel(256 * 2 * scale));

    const QString serif = QStringLiteral("DejaVu Serif");
    QFont title(serif);
    title.setPixelSize(64);
    title.setBold(true);
    // The title is built as a path so it can be stroked and then filled.
    QPainterPath name;
    name.addText(0, 0, title, QStringLiteral("Selvane"));
    // addText puts the baseline at y = 0. The translation centres the text horizontally on x = 440
    // with its baseline at y = 148.
    name.translate(QPointF(440, 148) - QPointF(name.boundingRect().center().x(), 0));
    // A wide, translucent round pen draws first. The fill drawn after it covers the inner half of
    // the stroke, leaving an outer halo.
    p.setPen(QPen(QColor(255, 200, 110, 60), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(name);
    QLinearGradient gold(0, 100, 0, 150);
    gold.setColorAt(0, QColor(255, 246, 214));
    gold.setColorAt(1, QColor(232, 184, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawPath(name);

    p.setPen(QPen(QColor(232, 184, 96, 160), 1));
    // The rule spans 330..550, centred on the title's x = 440.
    p.drawLine(QPointF(330, 168), QPointF(550, 168));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(220, 220, 244));
    // The box 300..580 is centred on x = 440, like the title and the rule.
    p.drawText(QRectF(300, 176, 280, 24), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Your days, under the zodiac"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(170, 170, 210));
    p.drawText(QRectF(300, 262, 284, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Version " SELVANE_VERSION_TEXT));
    return img;
}

QImage NoteIcon(int scale = 1)
{
    QImage img = Canvas(15, 12, QImage::Format_ARGB32_Premultiplied, scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // Half-unit coordinates put the 1-unit lines on pixel centres, so at scale 1 they stay sharp.
    // The outline is a sheet with its top-right corner cut from (10.5, 0.5) to (12.5, 2.5).
    sheet.moveTo(2.5, 0.5);
    sheet.lineTo(10.5, 0.5);
    sheet.lineTo(12.5, 2.5);
    sheet.lineTo(12.5, 11.5);
    sheet.lineTo(2.5, 11.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(150, 120, 40), 1));
    p.setBrush(QColor(255, 238, 140));
    p.drawPath(sheet);
    p.setPen(QPen(QColor(120, 110, 90), 1));
    for (int y : {4, 6, 8})
        p.drawLine(QPointF(4.5, y + 0.5), QPointF(10.5, y + 0.5));
    return img;
}

QImage AlarmIcon(int scale = 1)
{
    QImage img = Canvas(15, 12, QImage::Format_ARGB32_Premultiplied, scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    // The bell is symmetric about x = 7.5: two cubics from the crown down to the shoulders at y =
    // 7.0, and a flared rim at y = 9.3. The clapper is drawn as an ellipse below the rim.
    bell.moveTo(7.5, 0.8);
    bell.cubicTo(11.0, 0.8, 11.2, 4.5, 11.4, 7.0);
    bell.lineTo(13.0, 9.3);
    bell.lineTo(2.0, 9.3);
    bell.lineTo(3.6, 7.0);
    bell.cubicTo(3.8, 4.5, 4.0, 0.8, 7.5, 0.8);
    QLinearGradient g(0, 0, 15, 10);
    g.setColorAt(0, QColor(255, 226, 110));
    g.setColorAt(1, QColor(214, 150, 20));
    p.setPen(QPen(QColor(130, 86, 10), 0.9));
    p.setBrush(g);
    p.drawPath(bell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 86, 10));
    p.drawEllipse(QPointF(7.5, 10.4), 1.4, 1.2);
    return img;
}

// A soft two-note chime: each strike is a few sine partials of a bell with
// exponential decay; 16-bit PCM mono 22050 Hz, 1.5 s.
QByteArray Chime()
{
    constexpr int rate = 22050;
    // 22050 * 3 / 2 = 33075 samples, or 1.5 s.
    constexpr int samples = rate * 3 / 2;
    struct Strike { double at, freq, gain; };
    // Each strike has a start time in seconds, a frequency in Hz and a gain. The second starts at
    // sample int(0.42 * 22050) = 9261.
    const Strike strikes[] = {{0.0, 1318.51, 1.0}, {0.42, 1046.50, 0.9}};
    // Each pair is a frequency multiple and a relative amplitude. The upper ratios are slightly
    // off whole numbers.
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.01, 0.12}, {4.17, 0.05}};
    std::vector<double> mix(samples, 0.0);
    for (const Strike &s : strikes) {
        for (int i = int(s.at * rate); i < samples; ++i) {
            const double t = double(i) / rate - s.at;
            // A 4 ms linear rise keeps the start click-free; at t = 2 ms the attack is 0.5.
            const double attack = std::min(1.0, t / 0.004);
            for (const auto &pr : partials) {
                // Higher partials die faster. The fundamental decays at 4.4 per second, so after 1
                // s it is at e^-4.4, about 0.012.
                const double decay = std::exp(-t * (2.6 + 1.8 * pr[0]));
                mix[size_t(i)] += s.gain * pr[1] * attack * decay
                                  * std::sin(2.0 * M_PI * s.freq * pr[0] * t);
            }
        }
    }
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    // Scaling brings the loudest sample to 60% of full scale, about 19660. A silent mix gives
    // scale 0 rather than a division by zero.
    const double scale = peak > 0 ? 0.6 * 32767.0 / peak : 0;
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // Fade the last 60 ms so the sound ends without a click.
        const double tail = std::min(1.0, double(samples - i) / (rate * 0.06));
        const qint16 v = qint16(std::lround(mix[size_t(i)] * scale * tail));
        // Samples are written little-endian, as 16-bit WAV data requires.
        pcm.append(char(v & 0xff));
        pcm.append(char((v >> 8) & 0xff));
    }

    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        for (int b = 0; b < 4; ++b)
            wav.append(char((v >> (8 * b)) & 0xff));
    };
    auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char((v >> 8) & 0xff));
    };
    wav.append("RIFF");
    // The RIFF size excludes its first 8 bytes. It is 4 for "WAVE", plus 24 for the fmt chunk,
    // plus 8 for the data header, which gives 36, plus the sample bytes.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // The fmt chunk body is 16 bytes for plain PCM.
    u32(16);
    u16(1);            // PCM
    u16(1);            // mono
    u32(rate);
    u32(rate * 2);     // bytes per second
    u16(2);            // block align
    u16(16);           // bits per sample
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

bool SaveBytes(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    // A short write fails the same way as an open or commit failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The variable must be set before QGuiApplication is constructed. The offscreen platform lets
    // the tool paint text without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Arguments are checked after construction because QGuiApplication removes the Qt options it
    // recognises from argc/argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: selvane_assets <resource folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates the output folder itself if it is missing.
    if (!out.mkpath(QStringLiteral("XML")) || !out.mkpath(QStringLiteral("Res"))) {
        std::fprintf(stderr, "cannot create folders in %s\n", argv[1]);
        return 1;
    }

    // Results are ANDed together, so every file is still attempted after a failure and the exit
    // code reports whether any failed.
    bool ok = true;
    const struct { SignArt::Style style; const char *name; } defs[] = {
        {SignArt::Style::Zodiac, "Zodiac"},
        {SignArt::Style::Tropical, "Tropical"},
        {SignArt::Style::Months, "Months"},
    };
    // Every picture also at twice the size, as "name@2x.png", for screens of
    // twice the pixel density.
    auto at2x = [&out](const char *name) {
        const QString file = QString::fromLatin1(name);
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        return out.filePath(file.left(dot) + QStringLiteral("@2x") + file.mid(dot));
    };
    for (const auto &d : defs) {
        // For example, "XML/Zodiac" becomes XML/Zodiac_glyphs.png and XML/Zodiac_pictures.png.
        const QString base = out.filePath(QStringLiteral("XML/") + QString::fromLatin1(d.name));
        ok &= Save(SignArt::GlyphStrip(d.style), base + QStringLiteral("_glyphs.png"));
        ok &= Save(SignArt::PictureStrip(d.style), base + QStringLiteral("_pictures.png"));
        // The strips get their doubled sizes as explicit arguments rather than through a scale
        // factor.
        ok &= Save(SignArt::GlyphStrip(d.style, 2 * SignArt::GlyphSize), base + QStringLiteral("_glyphs@2x.png"));
        ok &= Save(SignArt::PictureStrip(d.style, 2 * SignArt::PictureWidth, 2 * SignArt::PictureHeight),
                   base + QStringLiteral("_pictures@2x.png"));
    }
    ok &= Save(Splash(), out.filePath(QStringLiteral("Res/splash.png")));
    ok &= Save(Splash(2), at2x("Res/splash.png"));
    // The application picture is 256 pixels and the tray picture 32, each with a double-size copy.
    ok &= Save(SignArt::Wheel(256), out.filePath(QStringLiteral("Res/selvane.png")));
    ok &= Save(SignArt::Wheel(512), at2x("Res/selvane.png"));
    ok &= Save(SignArt::Wheel(32), out.filePath(QStringLiteral("Res/tray.png")));
    ok &= Save(SignArt::Wheel(64), at2x("Res/tray.png"));
    ok &= Save(NoteIcon(), out.filePath(QStringLiteral("Res/icon_note.png")));
    ok &= Save(NoteIcon(2), at2x("Res/icon_note.png"));
    ok &= Save(AlarmIcon(), out.filePath(QStringLiteral("Res/icon_alarm.png")));
    ok &= Save(AlarmIcon(2), at2x("Res/icon_alarm.png"));
    ok &= Save(skysymbols::BodyStrip(), out.filePath(QStringLiteral("Res/planets_20.png")));
    ok &= Save(skysymbols::BodyStrip(2), at2x("Res/planets_20.png"));
    ok &= Save(skysymbols::SignStrip(), out.filePath(QStringLiteral("Res/signs_20.png")));
    ok &= Save(skysymbols::SignStrip(2), at2x("Res/signs_20.png"));
    ok &= SaveBytes(Chime(), out.filePath(QStringLiteral("DefaultAlarm.wav")));
    // Returns 0 when every file was written and 1 when any failed; a usage error returned 2 above.
    return ok ? 0 : 1;
}
