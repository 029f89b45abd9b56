/*
 * Gives the element colour of a zodiac sign and the font family for symbol text; the family is
 * worked out once and kept for the process.
 */
#include "core/style/signstyle.h"

#include <QFontDatabase>
#include <QStringList>
#include <array>

namespace SignStyle {

QColor ElementColor(int index, bool tropical)
{
    // Folds any index, negatives too, into 0..11: -1 gives 11 and 13 gives 1.
    index = ((index % 12) + 12) % 12;
    static const std::array<QColor, 4> zodiac = {
        QColor(204, 62, 42), QColor(92, 136, 52), QColor(60, 150, 190), QColor(46, 82, 170)};
    static const std::array<QColor, 4> bright = {
        QColor(226, 104, 48), QColor(120, 150, 40), QColor(32, 168, 160), QColor(58, 96, 196)};
    // Signs cycle through the four elements, so index 4 takes the first colour again.
    return (tropical ? bright : zodiac)[size_t(index % 4)];
}

QString SymbolFontFamily()
{
    static const QString family = [] {
        const QString wanted = QStringLiteral("DejaVu Sans");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            return QFontDatabase::applicationFontFamilies(id).first();
        return wanted;
    }();
    return family;
}

} // namespace SignStyle
