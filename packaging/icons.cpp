// Draws the program's icon into a hicolor theme tree for installation:
//   <folder>/hicolor/<N>x<N>/apps/selvane.png for the usual theme sizes.
// Usage: selvane_icons <folder>

#include "core/calendar/signart.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>

// The offscreen platform lets the icons be drawn without a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: selvane_icons <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each of the eight sizes gets its own hicolor/NxN/apps folder.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        if (!out.mkpath(dir)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(out.filePath(dir)));
            return 1;
        }
        const QString path = out.filePath(dir + QStringLiteral("/selvane.png"));
        // QSaveFile writes a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier icon intact; the first failure exits with 1, wrong usage with
        // 2.
        QSaveFile file(path);
        QImageWriter writer(&file, "png");
        if (!file.open(QIODevice::WriteOnly) || !writer.write(SignArt::Wheel(size)) || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
