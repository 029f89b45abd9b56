/*
 * Flood-fills the 4-connected region of one RGB colour around a seed, writing opaque fill pixels
 * straight into the image's 32-bit scanlines. A stack of seed points drives a scanline fill: each
 * run is widened to its full extent and painted, then the rows above and below are scanned for new
 * runs.
 */
#include "core/sky/floodfill.h"

#include <vector>

void FloodFillSurface(QImage &image, QPoint seed, QRgb surface, QRgb fill)
{
    constexpr QRgb Rgb = 0x00ffffff;
    const int w = image.width(), h = image.height();
    // If surface and fill had the same RGB, painted pixels would still match and their runs would
    // be pushed again without end.
    if (!image.rect().contains(seed) || (surface & Rgb) == (fill & Rgb))
        return;
    auto row = [&image](int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)); };
    auto matches = [surface](QRgb c) { return (c & Rgb) == (surface & Rgb); };
    if (!matches(row(seed.y())[seed.x()]))
        return;
    const QRgb value = fill | 0xff000000;

    // Scanline fill: each stack entry is a point whose whole run is filled
    // and whose neighbouring rows are then scanned for new runs.
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        QRgb *line = row(p.y());
        // An earlier run may already have painted this point, so a stale entry is dropped.
        if (!matches(line[p.x()]))
            continue;
        int left = p.x(), right = p.x();
        while (left > 0 && matches(line[left - 1]))
            --left;
        while (right < w - 1 && matches(line[right + 1]))
            ++right;
        for (int x = left; x <= right; ++x)
            line[x] = value;
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const QRgb *next = row(ny);
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                const bool m = matches(next[x]);
                // Only the first pixel of each matching stretch is pushed: the pattern match,
                // match, no, match pushes x = left and x = left + 3.
                if (m && !inRun)
                    stack.emplace_back(x, ny);
                inRun = m;
            }
        }
    }
}
