#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

// What a definition file may hold: more than any real definition, little
// enough that no file can make start-up slow or exhaust memory. The glyphs
// are shown 40 pixels wide and the pictures stretched to 400 x 300.
namespace DefinitionLimit {
inline constexpr qint64 FileBytes = 2 * 1024 * 1024;
inline constexpr int Depth = 32;          // nesting of elements, the root at 1
inline constexpr int GlyphCell = 512;     // pixels, width and height of one glyph
inline constexpr int PictureCell = 2048;  // pixels, width and height of one picture
// A bitmap may hold a glyph strip of 24 glyphs over their masks, or twelve
// pictures side by side.
inline constexpr int GlyphStripWidth = 24 * GlyphCell;
inline constexpr int GlyphStripHeight = 2 * GlyphCell;
inline constexpr int PictureStripWidth = 12 * PictureCell;
inline constexpr int PictureStripHeight = PictureCell;
// Lines of the start-up warning about definitions that cannot be used.
inline constexpr int WarningLines = 10;
}

// One calendar definition: an XML file naming twelve periods (zodiac signs or
// months), how their dates are found (computed from the vernal equinox or
// fixed by day and month), and their glyphs, tooltips, pictures and optional
// descriptions.
//
// A definition is validated completely when it is loaded, so everything that
// reads it afterwards (periods, grid, descriptions) can rely on twelve signs
// with usable numbers: an invalid file never becomes the loaded definition.
class TZodiacDefinition
{
public:
    struct DayMonth
    {
        int day = 0;
        int month = 0;
    };

    struct Sign
    {
        QString elementName;   // as written in the file
        QString name;          // first character upper case, the rest lower case
        int glyphIndex = 0;    // strip position of the normal glyph; hot one at +12
        int pictureIndex = 0;
        QString hint;
        DayMonth start;        // used when the dates are fixed
        DayMonth end;
    };

    struct Strip
    {
        QString file;          // plain file name in the definition's folder
        int width = 0;
        int height = 0;
    };

    // A definition that is not loaded yet; IsLoaded() is false.
    TZodiacDefinition() = default;

    // Reads and validates the file <folder>/<identifier>.xml. `reserved` are the
    // names the identifier must not take (the main window's own commands).
    // On failure the object is left unchanged and `error` names the file and
    // the fault.
    bool LoadDefinition(const QString &folder, const QString &identifier,
                        const QSet<QString> &reserved, QString *error);
    // Same, from XML text; `folder` is where its bitmaps are looked for.
    bool LoadFromText(const QByteArray &xml, const QString &folder, const QString &identifier,
                      const QSet<QString> &reserved, QString *error);

    // The built-in definition used when no file can be loaded: the twelve
    // zodiac signs computed from the vernal equinox, with drawn glyphs and
    // pictures and the built-in descriptions (the same as the shipped Zodiac.xml).
    static TZodiacDefinition BuiltIn();

    bool IsLoaded() const { return m_loaded; }
    bool IsBuiltIn() const { return m_builtIn; }
    QString Identifier() const { return m_identifier; }
    QString Folder() const { return m_folder; }

    // Root attributes as written ("" when missing) and their meaning.
    QString Type() const { return m_type; }
    QString Dates() const { return m_dates; }
    QString DescMode() const { return m_descMode; }
    bool IsSignCalendar() const { return m_isSignCalendar; }   // type "zodiac", any case
    bool IsComputed() const { return m_isComputed; }           // dates "vernal_equinox_based"
    bool HasOwnDescriptions() const { return m_ownDescriptions; } // desc_mode "calendar"

    const Strip &Glyphs() const { return m_glyphs; }
    const Strip &Pictures() const { return m_pictures; }

    const Sign &SignAt(int k) const { return m_signs[size_t(((k % 12) + 12) % 12)]; }
    QString SignName(int k) const { return SignAt(k).name; }

    // The sign element at position k of `signs`, for the description lookup.
    QDomElement SignElement(int k) const;
    QDomElement DescriptionElement(int k) const;

    // The bitmaps; a built-in definition draws them. Null images when missing.
    // At `scale` 2 the file's "@2x" sibling ("Zodiac_glyphs@2x.png"), twice as
    // large, for screens of twice the pixel density.
    QImage GlyphBitmap(int scale = 1) const;
    QImage PictureBitmap(int scale = 1) const;

    // A definition identifier: letters, digits and underscores, not beginning
    // with a digit.
    static bool IsValidIdentifier(const QString &identifier);
    // The way period names are shown: "ARIES" and "aries" both read "Aries".
    static QString DisplayName(const QString &elementName);

private:
    bool m_loaded = false;
    bool m_builtIn = false;
    QString m_identifier;
    QString m_folder;
    QDomDocument m_doc;
    QString m_type, m_dates, m_descMode;
    bool m_isSignCalendar = false;
    bool m_isComputed = false;
    bool m_ownDescriptions = false;
    Strip m_glyphs, m_pictures;
    std::array<Sign, 12> m_signs{};
};

// The Calendar menu: which definitions are listed and which one is chosen.
struct TDefinitionList
{
    QStringList identifiers;   // menu items, in listed order
    QStringList rejected;      // messages for files that cannot become menu items
    QString chosen;            // identifier to load
    int checked = -1;          // index of the checked item, or -1 when none is
};

// The definition files of a folder ("*.xml"), sorted by name so the menu and
// the "last file listed" rule do not depend on the file system's order.
QStringList DefinitionFiles(const QString &folder);

// The listing rule: every file whose name contains ".xml" becomes an item
// named by the file name without its last four characters (files whose name
// is no valid or is a reserved identifier are skipped with a message); the item
// equal to `stored` is checked and chosen; when none is, the last file listed
// is chosen (or "Zodiac" when there are none) and no item is checked.
TDefinitionList ListDefinitions(const QStringList &fileNames, const QString &stored,
                                const QSet<QString> &reserved = {});

// The start-up warning about definition files that cannot be used: the
// first DefinitionLimit::WarningLines messages, then how many more there are,
// so the message box stays on the screen however many files are bad.
QString DefinitionWarningText(const QStringList &messages);

// The value remembered for the next start: the checked item, or "Zodiac".
QString StoredCalendarValue(const TDefinitionList &list);

// Loads the chosen definition; when it cannot be loaded, the next loadable one
// in menu order (wrapping round); when none can, the built-in definition.
// `messages` gets one line per file that failed. `list.checked` is moved to
// the item actually loaded when that item was checked before or when the
// chosen file failed, and set to -1 for the built-in definition.
TZodiacDefinition LoadChosenDefinition(const QString &folder, TDefinitionList &list,
                                       const QSet<QString> &reserved, QStringList *messages);

// The definition's twelve pictures, kept as its strip holds them side by
// side: one is cut out (and stretched to 400 x 300) only when it is shown,
// since cutting all twelve up front cost start-up about as much again as
// decoding the strip, for the same memory.
struct TSignPictures
{
    QImage strip;
    QImage strip2x;  // the same at twice the size; null when there is none
    QSize size;      // one picture in the strip
    int count = 0;   // 12 with a usable strip, else 0
    // Picture `index`, 400 x 300; null when there is none. With a device
    // pixel ratio above 1 and a 2x strip, the picture has 800 x 600 pixels
    // and device pixel ratio 2.
    QImage picture(int index, qreal devicePixelRatio = 1) const;
};

// What applying a definition gives the window: glyph images (mask applied as
// transparency) for the normal and hot looks, whether there are hot glyphs,
// the twelve tooltips, the twelve pictures and the navigation tooltips.
struct TAppliedDefinition
{
    QSize glyphSize;
    QList<QImage> normalGlyphs;   // button c shows normalGlyphs[c]
    QList<QImage> hotGlyphs;      // empty when the strip holds fewer than 24 glyphs
    // From the 2x strip, device pixel ratio 2; empty without one.
    QList<QImage> normalGlyphs2x;
    QList<QImage> hotGlyphs2x;
    bool hasHotGlyphs = false;
    std::array<QString, 12> tooltips;   // empty: no tooltip
    TSignPictures pictures;
    bool isSignCalendar = true;
    QString previousTooltip;      // "Previous Sign" or "Previous Month"
    QString nextTooltip;
};

constexpr int SignPictureWidth = 400;
constexpr int SignPictureHeight = 300;

// At `scale` 2 the 2x glyphs and pictures come too (screens of twice the
// pixel density); at 1 they are not read.
TAppliedDefinition ApplyDefinition(const TZodiacDefinition &def, int scale = 1);

// The year header above the sign toolbar: two sections, the first for the
// shown zodiac year and the second for the following calendar year.
struct TYearHeader
{
    int firstNextYearSign = 12;   // k: first sign that begins in the next calendar year
    int firstWidth = 0;
    int secondWidth = 0;
    QString firstText;
    QString secondText;
};

constexpr int SignButtonWidth = 40;

TYearHeader YearHeaderLayout(const TZodiacDefinition &def, int shownZodiacYear,
                             int buttonWidth = SignButtonWidth);
