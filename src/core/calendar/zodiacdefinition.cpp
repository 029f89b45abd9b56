/*
 * Reads calendar definitions from XML, builds the built-in one, chooses among the files of a
 * folder and turns a loaded definition into the images and texts the window shows. LoadDefinition
 * reads at most one byte more than the size cap and hands it to LoadFromText. LoadFromText checks
 * name, size, nesting, well-formedness, graphics sizes, twelve signs and bitmaps in that order,
 * filling a temporary and assigning *this only when every check passes. Listing runs
 * DefinitionFiles, ListDefinitions and LoadChosenDefinition, which falls back through the other
 * files to BuiltIn. ApplyDefinition, TSignPictures::picture and YearHeaderLayout only read a
 * loaded definition.
 */
#include "core/calendar/zodiacdefinition.h"

#include "core/calendar/signart.h"
#include "core/calendar/signperiods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace {

// Element names and hints share the sign index from Aries; BuiltInXml pairs them into the built-in
// signs.
constexpr std::array<const char *, 12> BuiltInSignElements = {
    "aries", "taurus", "gemini", "cancer", "leo", "virgo",
    "libra", "scorpio", "sagittarius", "capricorn", "aquarius", "pisces"};
constexpr std::array<const char *, 12> BuiltInHints = {
    "Aries, the Ram", "Taurus, the Bull", "Gemini, the Twins", "Cancer, the Crab",
    "Leo, the Lion", "Virgo, the Maiden", "Libra, the Scales", "Scorpio, the Scorpion",
    "Sagittarius, the Archer", "Capricorn, the Goat", "Aquarius, the Water Bearer",
    "Pisces, the Fishes"};

// Reads a numeric attribute; missing or non-numeric values are faults.
class NumberReader
{
public:
    explicit NumberReader(QString *fault) : m_fault(fault) {}

    int read(const QDomElement &element, const QString &where, const char *attribute, int min,
             int max)
    {
        // The first fault sticks: later reads return 0 without touching it, so the message names
        // the first problem and the caller checks once per block.
        if (!m_fault->isEmpty())
            return 0;
        const QString name = QString::fromLatin1(attribute);
        // A missing child element arrives as a null element and is reported as a missing
        // attribute.
        if (element.isNull() || !element.hasAttribute(name)) {
            *m_fault = QStringLiteral("%1: the attribute \"%2\" is missing").arg(where, name);
            return 0;
        }
        const QString text = element.attribute(name).trimmed();
        bool ok = false;
        // Parsed as 64-bit so that values beyond int still parse and are reported as out of range;
        // surrounding spaces were trimmed first.
        const qlonglong value = text.toLongLong(&ok, 10);
        if (!ok) {
            *m_fault = QStringLiteral("%1: \"%2\" is not a number (%3)")
                           .arg(where, text, name);
            return 0;
        }
        if (value < min || value > max) {
            *m_fault = QStringLiteral("%1: %2 %3 is out of range (%4 to %5)")
                           .arg(where, name, text)
                           .arg(min)
                           .arg(max);
            return 0;
        }
        return int(value);
    }

private:
    QString *m_fault;
};

bool IsPlainFileName(const QString &name)
{
    // Accepts only a single name inside the definition's folder: no separators, no "." or "..", no
    // NUL character.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

QString CheckBitmap(const QString &folder, const TZodiacDefinition::Strip &strip,
                    const QString &what, const QSize &largest)
{
    if (!IsPlainFileName(strip.file))
        return QStringLiteral("%1: \"%2\" is not a file name in the definition's folder")
            .arg(what, strip.file);
    const QString path = QDir(folder).filePath(strip.file);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1: the bitmap \"%2\" is missing").arg(what, strip.file);
    // The checks run in order: name, existence, readability, size. The size is asked of the reader
    // rather than of a loaded image, and an empty result means every check passed.
    QImageReader reader(path);
    if (!reader.canRead() || !reader.size().isValid())
        return QStringLiteral("%1: the bitmap \"%2\" cannot be read").arg(what, strip.file);
    const QSize size = reader.size();
    if (size.width() > largest.width() || size.height() > largest.height())
        return QStringLiteral("%1: the bitmap \"%2\" is too large (%3 x %4 pixels, at most %5 x %6)")
            .arg(what, strip.file)
            .arg(size.width())
            .arg(size.height())
            .arg(largest.width())
            .arg(largest.height());
    return {};
}

// The nesting of the elements, read before the document is built: a
// deeply nested file costs the document builder far more than it is worth.
QString CheckDepth(const QByteArray &xml)
{
    // Counts open elements and stops at the first start tag deeper than the limit, naming its
    // line. A parse error also ends the loop, since atEnd turns true on an error, and setContent
    // then reports it.
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > DefinitionLimit::Depth)
            return QStringLiteral("elements are nested deeper than %1 levels (line %2)")
                .arg(DefinitionLimit::Depth)
                .arg(reader.lineNumber());
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return {}; // other faults are the document builder's to report
}

QByteArray BuiltInXml()
{
    // Each built-in sign k uses glyph k and picture k, the dates are computed and no desc_mode is
    // set, so the built-in definition has no descriptions of its own.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<calendar type=\"zodiac\" dates=\"vernal_equinox_based\">\n"
                     " <graphics>\n"
                     "  <glyphs file=\"Zodiac_glyphs.png\" width=\"40\" height=\"40\"/>\n"
                     "  <pictures file=\"Zodiac_pictures.png\" width=\"400\" height=\"300\"/>\n"
                     " </graphics>\n <signs>\n";
    for (int k = 0; k < 12; ++k) {
        const QByteArray n = BuiltInSignElements[size_t(k)];
        xml += "  <" + n + "><gluph index=\"" + QByteArray::number(k) + "\"/><hint>"
               + BuiltInHints[size_t(k)] + "</hint><pic index=\"" + QByteArray::number(k)
               + "\"/></" + n + ">\n";
    }
    xml += " </signs>\n</calendar>\n";
    return xml;
}

} // namespace

bool TZodiacDefinition::IsValidIdentifier(const QString &identifier)
{
    // The identifier becomes the file name, so it is limited to ASCII letters, digits and
    // underscores: "Zodiac_2" passes, while "2x" and "a.b" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(identifier).hasMatch();
}

QString TZodiacDefinition::DisplayName(const QString &elementName)
{
    if (elementName.isEmpty())
        return {};
    // Example: "CAPRICORN" and "capricorn" both give "Capricorn".
    return elementName.left(1).toUpper() + elementName.mid(1).toLower();
}

bool TZodiacDefinition::LoadDefinition(const QString &folder, const QString &identifier,
                                       const QSet<QString> &reserved, QString *error)
{
    const QString fileName = identifier + QStringLiteral(".xml");
    QFile file(QDir(folder).filePath(fileName));
    // The name is checked before anything is read; LoadFromText checks it again for callers that
    // reach it directly.
    if (!TZodiacDefinition::IsValidIdentifier(identifier)) {
        if (error)
            *error = QStringLiteral("%1: \"%2\" is not a valid calendar name (letters, digits "
                                    "and underscores, not beginning with a digit)")
                         .arg(fileName, identifier);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: the file cannot be opened (%2)")
                         .arg(fileName, file.errorString());
        return false;
    }
    // Read no more than a definition may hold, whatever the file's size.
    return LoadFromText(file.read(DefinitionLimit::FileBytes + 1), folder, identifier, reserved, error);
}

bool TZodiacDefinition::LoadFromText(const QByteArray &xml, const QString &folder,
                                     const QString &identifier, const QSet<QString> &reserved,
                                     QString *error)
{
    const QString fileName = identifier + QStringLiteral(".xml");
    auto fail = [&](const QString &fault) {
        if (error)
            *error = fileName + QStringLiteral(": ") + fault;
        return false;
    };

    if (!IsValidIdentifier(identifier))
        return fail(QStringLiteral("\"%1\" is not a valid calendar name (letters, digits and "
                                   "underscores, not beginning with a digit)")
                        .arg(identifier));
    if (reserved.contains(identifier))
        return fail(QStringLiteral("the name \"%1\" is already used by a command").arg(identifier));

    // LoadDefinition passes at most FileBytes + 1 bytes, so a larger file shows up here as exactly
    // one byte too many.
    if (xml.size() > DefinitionLimit::FileBytes)
        return fail(QStringLiteral("the file is larger than any calendar definition (more than %1 bytes)")
                        .arg(DefinitionLimit::FileBytes));
    if (const QString deep = CheckDepth(xml); !deep.isEmpty())
        return fail(deep);

    QDomDocument doc;
    QString parseError;
    int errorLine = 0, errorColumn = 0;
    if (!doc.setContent(xml, &parseError, &errorLine, &errorColumn))
        return fail(QStringLiteral("not well-formed XML at line %1, column %2: %3")
                        .arg(errorLine)
                        .arg(errorColumn)
                        .arg(parseError));
    const QDomElement root = doc.documentElement();

    TZodiacDefinition def;
    def.m_identifier = identifier;
    def.m_folder = folder;
    // The flags come from the root's attributes: type is compared without case, dates and
    // desc_mode exactly. A missing attribute reads as empty and clears its flag.
    def.m_type = root.attribute(QStringLiteral("type"));
    def.m_dates = root.attribute(QStringLiteral("dates"));
    def.m_descMode = root.attribute(QStringLiteral("desc_mode"));
    def.m_isSignCalendar = def.m_type.compare(QLatin1String("zodiac"), Qt::CaseInsensitive) == 0;
    def.m_isComputed = def.m_dates == QLatin1String("vernal_equinox_based");
    def.m_ownDescriptions = def.m_descMode == QLatin1String("calendar");

    // All reads share one fault string, which is checked after the graphics block and after each
    // sign.
    QString fault;
    NumberReader number(&fault);
    constexpr int IntMax = std::numeric_limits<int>::max();
    const QDomElement graphics = root.firstChildElement(QStringLiteral("graphics"));
    const QDomElement glyphs = graphics.firstChildElement(QStringLiteral("glyphs"));
    const QDomElement pictures = graphics.firstChildElement(QStringLiteral("pictures"));
    def.m_glyphs.file = glyphs.attribute(QStringLiteral("file"));
    def.m_glyphs.width = number.read(glyphs, QStringLiteral("glyphs"), "width", 1, DefinitionLimit::GlyphCell);
    def.m_glyphs.height = number.read(glyphs, QStringLiteral("glyphs"), "height", 1, DefinitionLimit::GlyphCell);
    def.m_pictures.file = pictures.attribute(QStringLiteral("file"));
    def.m_pictures.width =
        number.read(pictures, QStringLiteral("pictures"), "width", 1, DefinitionLimit::PictureCell);
    def.m_pictures.height =
        number.read(pictures, QStringLiteral("pictures"), "height", 1, DefinitionLimit::PictureCell);
    if (!fault.isEmpty())
        return fail(fault);

    const QDomElement signs = root.firstChildElement(QStringLiteral("signs"));
    int k = 0;
    // The first twelve child elements of signs are taken in document order, whatever their tags;
    // more are ignored and fewer fail. A missing signs element yields no children and fails with 0
    // signs.
    for (QDomElement e = signs.firstChildElement(); !e.isNull() && k < 12;
         e = e.nextSiblingElement(), ++k) {
        Sign &s = def.m_signs[size_t(k)];
        s.elementName = e.tagName();
        s.name = DisplayName(s.elementName);
        const QString where = QStringLiteral("sign %1 (%2)").arg(k + 1).arg(s.elementName);
        s.glyphIndex = number.read(e.firstChildElement(QStringLiteral("gluph")),
                                   where + QStringLiteral(", gluph"), "index", 0, IntMax);
        s.pictureIndex = number.read(e.firstChildElement(QStringLiteral("pic")),
                                     where + QStringLiteral(", pic"), "index", 0, IntMax);
        s.hint = e.firstChildElement(QStringLiteral("hint")).text();
        if (!def.m_isComputed) {
            // A day or month of 0 can never become a valid date.
            const QDomElement start = e.firstChildElement(QStringLiteral("start_date"));
            const QDomElement end = e.firstChildElement(QStringLiteral("end_date"));
            // Fixed dates are range-checked here only as 1 to 65535, so months above 12 pass this
            // check.
            s.start.day = number.read(start, where + QStringLiteral(", start_date"), "day", 1, 65535);
            s.start.month =
                number.read(start, where + QStringLiteral(", start_date"), "month", 1, 65535);
            s.end.day = number.read(end, where + QStringLiteral(", end_date"), "day", 1, 65535);
            s.end.month = number.read(end, where + QStringLiteral(", end_date"), "month", 1, 65535);
        }
        if (!fault.isEmpty())
            return fail(fault);
    }
    if (k < 12)
        return fail(QStringLiteral("the signs element holds %1 signs instead of twelve").arg(k));

    // Bitmaps are checked only when a folder is given; BuiltIn passes none, because its images are
    // drawn by SignArt.
    if (!folder.isEmpty()) {
        fault = CheckBitmap(folder, def.m_glyphs, QStringLiteral("glyphs"),
                            QSize(DefinitionLimit::GlyphStripWidth, DefinitionLimit::GlyphStripHeight));
        if (fault.isEmpty())
            fault = CheckBitmap(folder, def.m_pictures, QStringLiteral("pictures"),
                                QSize(DefinitionLimit::PictureStripWidth, DefinitionLimit::PictureStripHeight));
        if (!fault.isEmpty())
            return fail(fault);
    }

    // The parsed document is kept for SignElement and DescriptionElement. *this changes only here,
    // so a failed load leaves the object as it was.
    def.m_doc = doc;
    def.m_loaded = true;
    *this = def;
    return true;
}

TZodiacDefinition TZodiacDefinition::BuiltIn()
{
    TZodiacDefinition def;
    QString error;
    // The load error is not used. m_builtIn is set after loading, so GlyphBitmap and PictureBitmap
    // draw their images instead of reading files.
    def.LoadFromText(BuiltInXml(), QString(), QStringLiteral("Zodiac"), {}, &error);
    def.m_builtIn = true;
    return def;
}

QDomElement TZodiacDefinition::SignElement(int k) const
{
    // Takes the k-th child element of signs, in the order the loader used; a k past the end gives
    // a null element, and a negative k gives the first.
    QDomElement e =
        m_doc.documentElement().firstChildElement(QStringLiteral("signs")).firstChildElement();
    for (int i = 0; i < k && !e.isNull(); ++i)
        e = e.nextSiblingElement();
    return e;
}

QDomElement TZodiacDefinition::DescriptionElement(int k) const
{
    return SignElement(k).firstChildElement(QStringLiteral("description"));
}

namespace {
// "name.png" -> "name@2x.png".
QString DoubleSizeName(const QString &file)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file + QStringLiteral("@2x") : file.left(dot) + QStringLiteral("@2x") + file.mid(dot);
}
} // namespace

QImage TZodiacDefinition::GlyphBitmap(int scale) const
{
    // Only scales 1 and 2 give an image. The built-in strip is drawn at scale times the glyph
    // width. A file strip is loaded from the folder, under the @2x name for scale 2, and is null
    // when the file cannot be read.
    if (scale != 1 && scale != 2)
        return {};
    if (m_builtIn)
        return SignArt::GlyphStrip(SignArt::Style::Zodiac, scale * m_glyphs.width);
    if (!m_loaded || !IsPlainFileName(m_glyphs.file))
        return {};
    return QImage(QDir(m_folder).filePath(scale == 2 ? DoubleSizeName(m_glyphs.file) : m_glyphs.file));
}

QImage TZodiacDefinition::PictureBitmap(int scale) const
{
    if (scale != 1 && scale != 2)
        return {};
    if (m_builtIn)
        return SignArt::PictureStrip(SignArt::Style::Zodiac, scale * m_pictures.width, scale * m_pictures.height);
    if (!m_loaded || !IsPlainFileName(m_pictures.file))
        return {};
    return QImage(QDir(m_folder).filePath(scale == 2 ? DoubleSizeName(m_pictures.file) : m_pictures.file));
}

// ---------------------------------------------------------------- listing

QStringList DefinitionFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable,
                                               QDir::Name);
    // Sorted again with QString's ordering, which compares code units with case, so the order does
    // not depend on QDir's name sorting.
    std::sort(names.begin(), names.end());
    return names;
}

TDefinitionList ListDefinitions(const QStringList &fileNames, const QString &stored,
                                const QSet<QString> &reserved)
{
    TDefinitionList list;
    QString last = QStringLiteral("Zodiac");
    bool matched = false;
    for (const QString &name : fileNames) {
        // The last four characters are cut as ".xml"; a name that does not end that way yields an
        // id that the identifier test rejects.
        if (!name.contains(QLatin1String(".xml")))
            continue;
        const QString id = name.left(name.size() - 4);
        if (!TZodiacDefinition::IsValidIdentifier(id)) {
            list.rejected << QStringLiteral("%1: \"%2\" is not a valid calendar name (letters, "
                                            "digits and underscores, not beginning with a digit)")
                                 .arg(name, id);
            continue;
        }
        // Duplicates are compared case-sensitively, and only the first file with a given id is
        // kept.
        if (reserved.contains(id) || list.identifiers.contains(id)) {
            list.rejected << QStringLiteral("%1: the name \"%2\" is already used").arg(name, id);
            continue;
        }
        last = id;
        list.identifiers << id;
        if (!matched && id == stored) {
            list.checked = int(list.identifiers.size()) - 1;
            matched = true;
        }
    }
    // The stored calendar is chosen when it is listed; otherwise the last accepted id, or "Zodiac"
    // when none was accepted. checked is set only on a match.
    list.chosen = matched ? stored : last;
    return list;
}

QString DefinitionWarningText(const QStringList &messages)
{
    // Lists at most WarningLines messages and counts the rest in one closing line.
    const int shown = std::min(int(messages.size()), DefinitionLimit::WarningLines);
    QString text = messages.mid(0, shown).join(QStringLiteral("\n"));
    if (messages.size() > shown)
        text += QStringLiteral("\n… and %1 more definition files that cannot be used.")
                    .arg(messages.size() - shown);
    return text;
}

QString StoredCalendarValue(const TDefinitionList &list)
{
    // An out-of-range checked index gives the built-in "Zodiac".
    if (list.checked >= 0 && list.checked < list.identifiers.size())
        return list.identifiers.at(list.checked);
    return QStringLiteral("Zodiac");
}

TZodiacDefinition LoadChosenDefinition(const QString &folder, TDefinitionList &list,
                                       const QSet<QString> &reserved, QStringList *messages)
{
    const qsizetype n = list.identifiers.size();
    qsizetype start = list.identifiers.indexOf(list.chosen);
    bool chosenFailed = false;
    if (start < 0) {
        // The chosen file is not listed (no files at all, or an unusable name).
        chosenFailed = true;
        start = 0;
    }
    // Tries the chosen file first, then the rest in list order, wrapping round, until one loads.
    // Example: with [A, B, C] and B chosen, B fails and C loads, so chosen becomes C, checked
    // becomes 2 and B's error is in messages. With no files the loop never runs, so n is never
    // used as a divisor.
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = (start + i) % n;
        TZodiacDefinition def;
        QString error;
        if (def.LoadDefinition(folder, list.identifiers.at(at), reserved, &error)) {
            // chosen and checked change only when a file other than the chosen one loaded.
            if (at != list.identifiers.indexOf(list.chosen) || chosenFailed) {
                list.chosen = list.identifiers.at(at);
                list.checked = int(at);
            }
            return def;
        }
        if (messages)
            *messages << error;
        if (i == 0)
            chosenFailed = true;
    }
    // No file loaded: the built-in definition is used and no entry is checked.
    list.chosen = QStringLiteral("Zodiac");
    list.checked = -1;
    return TZodiacDefinition::BuiltIn();
}

// ---------------------------------------------------------------- applying

namespace {

// The glyph at x of the strip with its mask below it, the mask's white made
// transparent (a monochrome mask as image lists use it).
QImage CutGlyph(const QImage &strip, int x, int width, int height)
{
    // The strip holds each glyph in its top row and its mask at the same x, one glyph height
    // below. A light, non-transparent mask pixel clears the glyph pixel.
    QImage image = strip.copy(x, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    const QImage mask = strip.copy(x, height, width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *px = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb *mk = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int i = 0; i < width; ++i) {
            // Outside the bitmap the mask reads as fully transparent black; treat as opaque.
            const bool transparent = qAlpha(mk[i]) > 0 && qGray(mk[i]) >= 128;
            if (transparent)
                px[i] = 0;
        }
    }
    return image;
}

} // namespace

TAppliedDefinition ApplyDefinition(const TZodiacDefinition &def, int scale)
{
    TAppliedDefinition a;
    a.isSignCalendar = def.IsSignCalendar();
    a.previousTooltip = a.isSignCalendar ? QStringLiteral("Previous Sign") : QStringLiteral("Previous Month");
    a.nextTooltip = a.isSignCalendar ? QStringLiteral("Next Sign") : QStringLiteral("Next Month");

    const int w = def.Glyphs().width, h = def.Glyphs().height;
    a.glyphSize = QSize(w, h);
    const QImage strip = def.GlyphBitmap();
    if (!strip.isNull() && w > 0 && h > 0) {
        // Only the first 24 glyphs can be shown: twelve buttons, normal and hot.
        const int count = std::min(strip.width() / w, 24);
        a.hasHotGlyphs = count >= 24;
        for (int i = 0; i < count; ++i) {
            // Glyph i is sign i % 12 in row i / 12 (row 0 normal, row 1 hot), cut at (glyphIndex +
            // 12 * row) * w. Example: w 40 and glyph index 3 put the normal glyph at x 120 and the
            // hot one at 600. A strip narrower than 24 cells gives no hot glyphs.
            const int r = i / 12, c = i % 12;
            const int g = def.SignAt(c).glyphIndex;
            const qint64 x = (qint64(g) + 12 * r) * w;
            // An x beyond int gets a new w x h image, so every sign keeps its place in the list.
            const QImage glyph = x <= std::numeric_limits<int>::max()
                                     ? CutGlyph(strip, int(x), w, h)
                                     : QImage(w, h, QImage::Format_ARGB32);
            (i <= 11 ? a.normalGlyphs : a.hotGlyphs).append(glyph);
        }
        if (!a.hasHotGlyphs)
            a.hotGlyphs.clear();
        // The 2x strip counts only when it holds every glyph the 1x one does.
        const QImage strip2 = scale == 2 ? def.GlyphBitmap(2) : QImage();
        // The 2x strip needs room for both rows at double height (4h) and twice the 1x width. If
        // any glyph would still run past its edge, both 2x lists are dropped.
        if (!strip2.isNull() && strip2.height() >= 4 * h && qint64(strip2.width()) >= 2 * qint64(strip.width())) {
            for (int i = 0; i < count; ++i) {
                const int r = i / 12, c = i % 12;
                const qint64 x = (qint64(def.SignAt(c).glyphIndex) + 12 * r) * 2 * w;
                if (x + 2 * w > strip2.width()) {
                    a.normalGlyphs2x.clear();
                    a.hotGlyphs2x.clear();
                    break;
                }
                QImage glyph = CutGlyph(strip2, int(x), 2 * w, 2 * h);
                glyph.setDevicePixelRatio(2);
                (i <= 11 ? a.normalGlyphs2x : a.hotGlyphs2x).append(glyph);
            }
            if (!a.hasHotGlyphs)
                a.hotGlyphs2x.clear();
        }
    }

    for (int j = 0; j < 12; ++j)
        a.tooltips[size_t(j)] = def.SignAt(j).hint;

    const int pw = def.Pictures().width, ph = def.Pictures().height;
    // Pictures load only with positive sizes, and the 2x strip is kept only when at least twice as
    // wide and tall. count is 12 only when a 1x strip loaded; otherwise picture() returns null for
    // every index.
    if (pw > 0 && ph > 0) {
        a.pictures.strip = def.PictureBitmap();
        if (scale == 2 && !a.pictures.strip.isNull()) {
            const QImage strip2 = def.PictureBitmap(2);
            if (strip2.width() >= 2 * qint64(a.pictures.strip.width()) && strip2.height() >= 2 * ph)
                a.pictures.strip2x = strip2;
        }
        a.pictures.size = QSize(pw, ph);
        a.pictures.count = a.pictures.strip.isNull() ? 0 : 12;
    }
    return a;
}

QImage TSignPictures::picture(int index, qreal devicePixelRatio) const
{
    if (index < 0 || index >= count)
        return {};
    // Takes the cell at twice the size from the 2x strip, scales it to twice the picture size if
    // it differs and marks it as device pixel ratio 2. Both paths ignore the aspect ratio when
    // scaling.
    if (devicePixelRatio > 1 && !strip2x.isNull()) {
        QImage part = strip2x.copy(index * 2 * size.width(), 0, 2 * size.width(), 2 * size.height());
        if (part.size() != QSize(2 * SignPictureWidth, 2 * SignPictureHeight))
            part = part.scaled(2 * SignPictureWidth, 2 * SignPictureHeight, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        part.setDevicePixelRatio(2);
        return part;
    }
    // Outside the strip the copy is filled (black), as a short strip always showed.
    QImage part = strip.copy(index * size.width(), 0, size.width(), size.height());
    if (part.size() != QSize(SignPictureWidth, SignPictureHeight))
        part = part.scaled(SignPictureWidth, SignPictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return part;
}

TYearHeader YearHeaderLayout(const TZodiacDefinition &def, int shownZodiacYear, int buttonWidth)
{
    const int W = buttonWidth;
    auto startOf = [&](int k, int &month, int &day) {
        if (def.IsComputed()) {
            int y = 0;
            DecodeDate(SignStart(shownZodiacYear, k), y, month, day);
        } else {
            month = def.SignAt(k).start.month;
            day = def.SignAt(k).start.day;
        }
    };
    TYearHeader h;
    int k = 0, m = 0, d = 0;
    // firstNextYearSign is the first sign whose start month is at most its index, i.e. the first
    // sign starting in the next calendar year. Example: starts in months 3, 4, ..., 12, 1, 2 give
    // k = 10 with month 1. With no such sign, k is 12 and d is sign 11's day.
    while (k < 12) {
        startOf(k, m, d);
        if (m <= k)
            break;
        ++k;
    }
    h.firstNextYearSign = k;
    // A fixed start day can be any 16-bit value; keep the width arithmetic sane.
    d = std::clamp(d, 1, 31);
    // The first section is (31 - d) scaled by W / 30, plus k - 1 buttons, plus 2. Example: W 30, k
    // 10 and d 20 give 11 + 270 + 2 = 283, so the second section is 362 - 283 = 79, widened to
    // 111. A second section of zero or less instead adds the extra W + 2 to the first.
    h.firstWidth = (31 - d) * W / 30 + (k - 1) * W + 2;
    h.secondWidth = 12 * W + 2 - h.firstWidth;
    if (h.secondWidth > 0)
        h.secondWidth += W + 2;
    else
        h.firstWidth += W + 2;
    // The texts are the shown year and the next; TVisibleDays::YearHeader replaces them.
    h.firstText = QString::number(shownZodiacYear);
    h.secondText = QString::number(shownZodiacYear + 1);
    return h;
}
