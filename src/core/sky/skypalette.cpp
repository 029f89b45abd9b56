#include "core/sky/skypalette.h"

namespace skypalette {

QFont TextFont(const QString &family, int points, bool bold)
{
    QFont f(family);
    // Without the family (or a fontconfig substitute for it) the match falls
    // to the sans-serif default instead of whatever font sorts first.
    f.setStyleHint(QFont::SansSerif, QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferOutline));
    f.setPixelSize(PixelsOfPoints(points));
    f.setBold(bold);
    return f;
}

} // namespace skypalette
