/*
 * Checks the RTF reader and writer against sample files, generated stress input and round trips.
 * Samples are loaded from the test data folder and parsed with RtfToDocument into a QTextDocument.
 * The helpers in the anonymous namespace then pull out paragraph text, the character format at the
 * first character of a search string, block formats, and a per-run Signature that lists every
 * attribute a round trip must keep. Round-trip tests read or build a document, write it with
 * DocumentToRtf, read the result back and compare the two Signatures, so a difference in any run
 * or paragraph attribute fails.
 */
#include "core/calendar/standarddescriptions.h"
#include "core/rtf/rtfreader.h"
#include "core/rtf/rtfwriter.h"

#include "support/tempenv.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

// Readable failure output.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Reads a sample from the rtf subfolder of the test data path. A file that cannot be opened is
// recorded as a non-fatal failure, and the test goes on and fails on its own expectations.
QByteArray Sample(const char *name)
{
    QFile f(testDataPath(QStringLiteral("rtf/") + QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing sample " << name;
    return f.readAll();
}

QStringList Paragraphs(const QTextDocument &doc)
{
    QStringList out;
    // Gives one entry per block in document order. A line break inside a paragraph stays in that
    // entry as U+2028 rather than starting a new entry.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Character format of the first character of `needle` in the document.
QTextCharFormat FormatOf(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    EXPECT_FALSE(found.isNull()) << qPrintable(needle);
    // QTextCursor needs a non-const document, but this cursor only reads a format, so the cast
    // does not change the document.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    // charFormat() gives the format of the character before the cursor, so stepping one past the
    // match start yields the format of the match's first character. For "2 H" that character is
    // the digit, not the space.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

QTextBlockFormat BlockOf(const QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    EXPECT_FALSE(found.isNull()) << qPrintable(needle);
    // block() is the block that holds the cursor position, which is the end of the match. Every
    // needle here sits inside one paragraph, so this is the paragraph of the whole match.
    return found.block().blockFormat();
}

QString Family(const QTextCharFormat &f)
{
    // Only the first entry of the family list counts. An unset property gives an empty string,
    // which Signature replaces with the default family.
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.first();
}

QColor Foreground(const QTextCharFormat &f)
{
    // An absent brush gives an invalid QColor, so tests can tell an unset colour apart from an
    // explicit black. A round trip must keep that difference too.
    return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
}

QColor Background(const QTextCharFormat &f)
{
    // Background follows the same rule as Foreground: with no background property the colour is
    // invalid, and Signature prints it as "none".
    return f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor();
}

// Everything the RTF round trip must keep, one line per run of equal
// formatting, with fonts and sizes resolved against the document's default.
QStringList Signature(const QTextDocument &doc)
{
    QStringList out;
    const QFont def = doc.defaultFont();
    // Builds one text key per character format. Two formats with the same key count as equal, even
    // if they differ in properties the key ignores.
    auto describe = [&def](const QTextCharFormat &f) {
        QString family = Family(f);
        // An unset family or size falls back to the default font, so a run that states the default
        // explicitly matches a run that leaves it unset.
        if (family.isEmpty())
            family = def.family();
        const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : def.pointSizeF();
        // Any weight above Medium counts as bold, so DemiBold and Bold both show " b".
        return QStringLiteral("%1 %2pt%3%4%5%6 fg=%7 bg=%8 v=%9")
            .arg(family)
            .arg(size)
            .arg(f.fontWeight() > QFont::Medium ? QStringLiteral(" b") : QString())
            .arg(f.fontItalic() ? QStringLiteral(" i") : QString())
            .arg(f.fontUnderline() ? QStringLiteral(" u") : QString())
            .arg(f.fontStrikeOut() ? QStringLiteral(" s") : QString())
            .arg(Foreground(f).isValid() ? Foreground(f).name() : QStringLiteral("auto"))
            .arg(Background(f).isValid() ? Background(f).name() : QStringLiteral("none"))
            .arg(int(f.verticalAlignment()));
    };
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Only the horizontal alignment is compared, and AlignAbsolute is removed, so AlignLeft
        // and AlignLeft|AlignAbsolute give the same line.
        out << QStringLiteral("P align=%1 l=%2 r=%3 fi=%4 t=%5 b=%6")
                   .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute))
                   .arg(bf.leftMargin())
                   .arg(bf.rightMargin())
                   .arg(bf.textIndent())
                   .arg(bf.topMargin())
                   .arg(bf.bottomMargin());
        QString lastFormat, text;
        // Emits the collected text under its format key and then empties it. An empty run emits
        // nothing, so a paragraph without text contributes only its P line.
        auto flush = [&] {
            if (!text.isEmpty())
                out << lastFormat + QStringLiteral(" | ") + text;
            text.clear();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString f = describe(it.fragment().charFormat());
            // Adjacent fragments with the same key are merged. For example, fragments "ab" and "c"
            // that differ only in ignored properties become one line ending in "| abc", so the way
            // Qt splits fragments does not matter.
            if (f != lastFormat)
                flush();
            lastFormat = f;
            text += it.fragment().text();
        }
        flush();
    }
    return out;
}

std::unique_ptr<QTextDocument> Read(const QByteArray &rtf)
{
    auto doc = std::make_unique<QTextDocument>();
    // A failed read is only a non-fatal failure. The document is returned anyway, so the later
    // expectations still run.
    EXPECT_TRUE(RtfToDocument(rtf, *doc));
    return doc;
}

} // namespace

// ---------------------------------------------------------------- samples

TEST(RtfSamples, WordPadDocument)
{
    const auto doc = Read(Sample("wordpad.rtf"));
    EXPECT_EQ(Paragraphs(*doc), (QStringList{QStringLiteral("Plain start, bold, italic, underlined and struck."),
                                             QStringLiteral("Centred heading"), QStringLiteral("Last line.")}));
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("Plain"))), QStringLiteral("Arial"));
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("Plain")).fontPointSize(), 11.0);
    // Not-bold is checked with the same above-Medium rule that Signature uses, so any non-bold
    // weight passes.
    EXPECT_FALSE(FormatOf(*doc, QStringLiteral("Plain")).fontWeight() > QFont::Medium);
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(*doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(FormatOf(*doc, QStringLiteral("underlined")).fontUnderline());
    // The needle starts with the space after "underlined", so this checks that the underline ends
    // with that word.
    EXPECT_FALSE(FormatOf(*doc, QStringLiteral(" and")).fontUnderline());
    EXPECT_TRUE(FormatOf(*doc, QStringLiteral("struck")).fontStrikeOut());
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("Centred"))), QStringLiteral("Times New Roman"));
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("Centred")).fontPointSize(), 16.0);
    // The mask drops the vertical alignment bits, so only the horizontal choice is compared.
    EXPECT_EQ(BlockOf(*doc, QStringLiteral("Centred")).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // RTF measures spacing in twips, 1440 per inch. Dividing by 15 gives pixels at 96 per inch, so
    // 200 twips are expected as about 13.33.
    EXPECT_DOUBLE_EQ(BlockOf(*doc, QStringLiteral("Plain")).bottomMargin(), 200 / 15.0);
}

TEST(RtfSamples, EveryAttribute)
{
    const auto doc = Read(Sample("formatting.rtf"));
    EXPECT_EQ(Paragraphs(*doc),
              (QStringList{QStringLiteral("Left red green on blue mono big"),
                           QStringLiteral("Right") + QChar(QChar::LineSeparator) + QStringLiteral("second line\tafter tab"),
                           QStringLiteral("Justified x2 H2O"), QStringLiteral("Plain default")}));
    const QTextBlockFormat left = BlockOf(*doc, QStringLiteral("Left"));
    EXPECT_EQ(left.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_DOUBLE_EQ(left.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(left.rightMargin(), 24);
    // A negative text indent together with a left margin of 48 gives a hanging first line that
    // starts at 24.
    EXPECT_DOUBLE_EQ(left.textIndent(), -24);
    EXPECT_DOUBLE_EQ(left.topMargin(), 8);
    EXPECT_DOUBLE_EQ(left.bottomMargin(), 16);
    // "Left" carries no colour property at all, so the reader leaves the foreground unset instead
    // of writing black.
    EXPECT_FALSE(Foreground(FormatOf(*doc, QStringLiteral("Left"))).isValid());
    EXPECT_EQ(Foreground(FormatOf(*doc, QStringLiteral("red"))), QColor(255, 0, 0));
    EXPECT_EQ(Foreground(FormatOf(*doc, QStringLiteral("green"))), QColor(0, 128, 0));
    // Foreground and background are independent: the same run carries both.
    EXPECT_EQ(Background(FormatOf(*doc, QStringLiteral("green"))), QColor(0, 0, 160));
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("mono"))), QStringLiteral("Courier New"));
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("Left"))), QStringLiteral("Arial"));
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("big")).fontPointSize(), 20.0);
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("Left")).fontPointSize(), 12.0);
    EXPECT_EQ(BlockOf(*doc, QStringLiteral("Right")).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(BlockOf(*doc, QStringLiteral("Right")).leftMargin(), 0);   // \pard resets
    EXPECT_EQ(BlockOf(*doc, QStringLiteral("Justified")).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Each needle is chosen so that its first character is the one under test: the 'x' is normal,
    // the digit in "2 H" is superscript and the digit in "2O" is subscript.
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("x2")).verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("2 H")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("2O")).verticalAlignment(), QTextCharFormat::AlignSubScript);
}

TEST(RtfSamples, UnicodeWithFallbackCharacters)
{
    const auto doc = Read(Sample("unicode.rtf"));
    // Each Unicode character appears once with no fallback text beside it, and the private-use
    // character is kept as it is. The character beyond the Basic Multilingual Plane is built with
    // fromUcs4, so it compares as a surrogate pair.
    EXPECT_EQ(Paragraphs(*doc),
              (QStringList{QStringLiteral("Dash \u2014 sign \u2648 private ") + QChar(0xF020),
                           QStringLiteral("Snowman \u2603done"), QStringLiteral("Pair \u0416 end"),
                           QStringLiteral("Smile ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" and \u03B2 beta.")}));
}

TEST(RtfSamples, CodePage1251WithFontCharsets)
{
    const auto doc = Read(Sample("cp1251.rtf"));
    // The expected text is given as Unicode escapes, and the sample's 8-bit bytes must decode to
    // exactly these characters.
    EXPECT_EQ(Paragraphs(*doc), (QStringList{QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!"),
                                             QStringLiteral("caf\u00E9"), QStringLiteral("raw: \u0414\u0430")}));
}

TEST(RtfSamples, CodePage1250)
{
    const auto doc = Read(Sample("cp1250.rtf"));
    // Both paragraphs must decode to these characters; a byte mapped with the wrong table would
    // change a letter.
    EXPECT_EQ(Paragraphs(*doc),
              (QStringList{QStringLiteral("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"),
                           QStringLiteral("Polish: Za\u017C\u00F3\u0142\u0107")}));
}

TEST(RtfSamples, CodePage1252)
{
    const auto doc = Read(Sample("cp1252.rtf"));
    EXPECT_EQ(Paragraphs(*doc),
              QStringList{QStringLiteral("caf\u00E9 \u20AC 5 \u201Equoted\u201C na\u00EFve \u2026")});
    // The family of the run comes from the sample's font table.
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("caf"))), QStringLiteral("Tahoma"));
}

TEST(RtfSamples, DestinationsFieldsAndUnknownWordsAreSkipped)
{
    const auto doc = Read(Sample("destinations.rtf"));
    // Skipped groups leave the text around them in place, which is why "Before  after." and
    // "Binary  kept." hold two spaces. Escaped braces and backslash become literal characters, and
    // the escaped non-breaking space becomes U+00A0.
    EXPECT_EQ(Paragraphs(*doc),
              (QStringList{QStringLiteral("Before  after."), QStringLiteral("Picture: done."),
                           QStringLiteral("Field: link text."), QStringLiteral("Unknown words are skipped."),
                           QStringLiteral("Binary  kept."),
                           QStringLiteral("Escapes {braces} and \\backslash\u00A0nbsp."),
                           QStringLiteral("Body end.")}));
}

TEST(RtfSamples, LibreOfficeDocument)
{
    const auto doc = Read(Sample("libreoffice.rtf"));
    EXPECT_EQ(Paragraphs(*doc), (QStringList{QStringLiteral("Hello from Liberation Serif."),
                                             QStringLiteral("Blue italic sans")}));
    EXPECT_EQ(Family(FormatOf(*doc, QStringLiteral("Hello"))), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("Liberation")).fontWeight(), QFont::Bold);
    // Bold starts in the middle of the paragraph, so the paragraph's first word must stay Normal.
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("Hello")).fontWeight(), QFont::Normal);
    const QTextCharFormat blue = FormatOf(*doc, QStringLiteral("Blue"));
    EXPECT_EQ(Family(blue), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(blue.fontPointSize(), 14.0);
    EXPECT_TRUE(blue.fontItalic());
    EXPECT_EQ(Foreground(blue), QColor(0, 0, 255));
    EXPECT_EQ(BlockOf(*doc, QStringLiteral("Blue")).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(RtfSamples, TruncatedDocumentKeepsWhatWasRead)
{
    const auto doc = Read(Sample("truncated.rtf"));
    // Text up to the cut is kept even though it ends mid-word, and Read still expects success.
    EXPECT_EQ(Paragraphs(*doc), (QStringList{QStringLiteral("First paragraph"),
                                             QStringLiteral("Second bold and never clo")}));
    // Formatting that was open when the data ended still applies to the kept text.
    EXPECT_EQ(FormatOf(*doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
}

TEST(RtfSamples, TextAfterTheClosingBraceIsIgnored)
{
    const auto doc = Read(Sample("extra_close.rtf"));
    // Only text inside the outer group is read; anything after its closing brace is dropped.
    EXPECT_EQ(Paragraphs(*doc), QStringList{QStringLiteral("Kept")});
}

TEST(RtfSamples, HugeNumbersAreClamped)
{
    const auto doc = Read(Sample("huge_numbers.rtf"));
    // Out-of-range numbers must not swallow the text around them.
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Big numbers")));
    EXPECT_TRUE(text.contains(QStringLiteral("End")));
    const QTextCharFormat f = FormatOf(*doc, QStringLiteral("Big"));
    // Only bounds are checked: the size must be positive and at most 1638 points, and the left
    // margin must stay within 22 * 96 = 2112 in either direction.
    EXPECT_GT(f.fontPointSize(), 0);
    EXPECT_LE(f.fontPointSize(), 1638);
    EXPECT_LE(std::abs(BlockOf(*doc, QStringLiteral("Big")).leftMargin()), 22 * 96);
}

TEST(RtfSamples, BrokenEscapes)
{
    const auto doc = Read(Sample("bad_escapes.rtf"));
    // The whole plain text is compared, so any stray character left by a malformed escape shows
    // up. The double space is part of the expected text.
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("zz hex4  end"));
}

TEST(RtfSamples, TextThatIsNotRtfLeavesTheDocumentAlone)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("keep"));
    // Both a non-RTF input and an empty array return false and leave the existing text "keep"
    // unchanged.
    EXPECT_FALSE(RtfToDocument(Sample("not_rtf.txt"), doc));
    EXPECT_FALSE(RtfToDocument(QByteArray(), doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("keep"));
    // LooksLikeRtf must accept UTF-8 byte-order-mark bytes and blanks before the "{\rtf" header.
    EXPECT_TRUE(LooksLikeRtf("\xEF\xBB\xBF  {\\rtf1}"));
}

// ---------------------------------------------------------------- robustness

TEST(RtfRobustness, DeepNestingAndUnbalancedBraces)
{
    // Two hundred thousand nested groups must neither overflow nor lose text. Once they have all
    // closed, " after" is read at the outer level.
    const QByteArray deep = "{\\rtf1 " + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + " after}";
    EXPECT_EQ(Read(deep)->toPlainText(), QStringLiteral("x after"));
    // These groups never close. The text read so far is kept, and the space after \b only ends the
    // control word, which gives "yz".
    const QByteArray open = "{\\rtf1 " + QByteArray(200000, '{') + "y\\b z";
    EXPECT_EQ(Read(open)->toPlainText(), QStringLiteral("yz"));
    // An unclosed starred group is skipped up to the end of the input, which leaves an empty
    // document.
    EXPECT_EQ(Read("{\\rtf1 {\\*\\x {{{ unclosed")->toPlainText(), QString());
}

TEST(RtfRobustness, EveryTruncationOfSamplesReads)
{
    for (const char *name : {"formatting.rtf", "libreoffice.rtf", "unicode.rtf", "destinations.rtf"}) {
        const QByteArray full = Sample(name);
        // Every prefix from 5 bytes up to the full sample must read as a success. The failing
        // sample and length are printed, and the ASSERT stops at the first failure.
        for (qsizetype n = 5; n <= full.size(); ++n) {
            QTextDocument doc;
            ASSERT_TRUE(RtfToDocument(full.left(n), doc)) << name << " " << n;
        }
    }
}

TEST(RtfRobustness, RandomInputNeverFails)
{
    // Deterministic noise over the characters RTF gives meaning to.
    const char alphabet[] = "{}\\\\\\'*uucbfiparlinetab0123456789- ;\x80\xff\r\nABCxyz";
    // The seed is fixed, so every run feeds the same 300 inputs.
    quint32 state = 12345;
    for (int round = 0; round < 300; ++round) {
        QByteArray data = "{\\rtf1 ";
        for (int i = 0; i < 1500; ++i) {
            // This is a linear congruential step; wrap-around is defined because the 32-bit value
            // is unsigned.
            state = state * 1664525u + 1013904223u;
            // The higher bits are used because an LCG's low bits cycle quickly. sizeof - 1 leaves
            // out the terminating NUL, so it is never picked.
            data += alphabet[(state >> 16) % (sizeof(alphabet) - 1)];
        }
        QTextDocument doc;
        // Only the return value is checked: any input that starts with the header must be
        // accepted.
        ASSERT_TRUE(RtfToDocument(data, doc)) << round;
    }
}

// ---------------------------------------------------------------- round trip

TEST(RtfRoundTrip, BuiltInSignTexts)
{
    const TStandardDescriptions texts;
    // Covers texts 0 to 11. Each is read, written and read again, the two Signatures must match,
    // and the written RTF is printed on failure.
    for (int k = 0; k < 12; ++k) {
        QTextDocument first;
        ASSERT_TRUE(RtfToDocument(texts.TextOf(k), first)) << k;
        const QByteArray written = DocumentToRtf(first);
        QTextDocument second;
        ASSERT_TRUE(RtfToDocument(written, second)) << k;
        EXPECT_EQ(Signature(second), Signature(first)) << k << "\n" << written.constData();
    }

    // The pieces read as intended: a grey bold 10-point heading, the body in
    // dark blue and not bold, the ruler bold.
    QTextDocument aries;
    // Text 0 is checked for the formatting the reader produces, not only for stability. The loop
    // above already asserted that this read succeeds.
    RtfToDocument(texts.TextOf(0), aries);
    const QStringList paragraphs = Paragraphs(aries);
    // Five paragraphs are expected, the third of them empty. The ASSERT guards the indexing below.
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[0], QStringLiteral("ARIES"));
    EXPECT_EQ(paragraphs[2], QString());
    EXPECT_EQ(paragraphs[4], QStringLiteral("Ruled by Mars, and Sun is exalted in Aries."));
    const QTextCharFormat heading = FormatOf(aries, QStringLiteral("ARIES"));
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(Foreground(heading), QColor(128, 128, 128));
    EXPECT_EQ(heading.fontPointSize(), 10.0);
    EXPECT_EQ(Family(heading), QStringLiteral("Arial"));
    // "Fiery" carries an explicit black, which must stay a valid colour rather than become unset.
    EXPECT_EQ(Foreground(FormatOf(aries, QStringLiteral("Fiery"))), QColor(0, 0, 0));
    const QTextCharFormat body = FormatOf(aries, QStringLiteral("The epitome"));
    EXPECT_EQ(Foreground(body), QColor(0, 0, 160));
    EXPECT_EQ(body.fontWeight(), QFont::Normal);
    EXPECT_EQ(Family(body), QStringLiteral("Arial CYR"));
    EXPECT_EQ(FormatOf(aries, QStringLiteral("Ruled")).fontWeight(), QFont::Bold);

    QTextDocument gemini;
    RtfToDocument(texts.TextOf(2), gemini);
    // In text 2 this run has no colour, so its foreground stays invalid, unlike the explicit black
    // checked above.
    EXPECT_FALSE(Foreground(FormatOf(gemini, QStringLiteral("Airy"))).isValid());
    EXPECT_EQ(Foreground(FormatOf(gemini, QStringLiteral("The very"))), QColor(0, 0, 160));
}

TEST(RtfRoundTrip, DocumentWithEverySupportedAttribute)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    // Each call inserts text with a fresh format that holds only what setup sets, so unset
    // properties stay unset and the writer's handling of defaults is tested.
    auto run = [&c](const QString &text, auto setup) {
        QTextCharFormat f;
        setup(f);
        c.insertText(text, f);
    };
    QTextBlockFormat first;
    first.setAlignment(Qt::AlignHCenter);
    first.setTopMargin(8);
    first.setBottomMargin(4);
    // The first block already exists, so its format is set in place; the later blocks get their
    // formats through insertBlock.
    c.setBlockFormat(first);
    run(QStringLiteral("Centred bold "), [](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); });
    run(QStringLiteral("italic "), [](QTextCharFormat &f) { f.setFontItalic(true); });
    run(QStringLiteral("under "), [](QTextCharFormat &f) { f.setFontUnderline(true); });
    run(QStringLiteral("strike"), [](QTextCharFormat &f) { f.setFontStrikeOut(true); });

    QTextBlockFormat second;
    second.setAlignment(Qt::AlignRight);
    second.setLeftMargin(48);
    second.setRightMargin(12);
    second.setTextIndent(-16);
    c.insertBlock(second);
    run(QStringLiteral("Sans 18 "), [](QTextCharFormat &f) {
        f.setFontFamilies({QStringLiteral("DejaVu Sans")});
        f.setFontPointSize(18);
    });
    run(QStringLiteral("red on yellow "), [](QTextCharFormat &f) {
        f.setForeground(QColor(200, 10, 20));
        f.setBackground(QColor(255, 255, 153));
    });
    // Plain runs between the scripted digits make each digit a separate fragment with its own
    // vertical alignment.
    run(QStringLiteral("x"), [](QTextCharFormat &) {});
    run(QStringLiteral("2"), [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    run(QStringLiteral(" H"), [](QTextCharFormat &) {});
    run(QStringLiteral("2"), [](QTextCharFormat &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });

    QTextBlockFormat third;
    third.setAlignment(Qt::AlignJustify);
    c.insertBlock(third);
    // The tab, the line separator, the braces and the backslash all need escaping by the writer.
    run(QStringLiteral("Tab\there, line") + QChar(QChar::LineSeparator) + QStringLiteral("break, {braces} \\ "),
        [](QTextCharFormat &) {});
    // Non-ASCII text in several scripts, a character beyond the Basic Multilingual Plane and a
    // non-breaking space, all of which a 7-bit writer must encode.
    run(QStringLiteral("caf\u00E9 \u20AC \u041C\u0438\u0440 \u2648 ") + QString::fromUcs4(U"\U0001F600") + QChar(0x00A0)
            + QStringLiteral("end"),
        [](QTextCharFormat &f) { f.setFontFamilies({QStringLiteral("Liberation Serif")}); });
    c.insertBlock(QTextBlockFormat());   // an empty paragraph
    // This second block holds "Last", and the block opened just before it stays empty.
    c.insertBlock(QTextBlockFormat());
    // A fractional size must survive the round trip without rounding.
    run(QStringLiteral("Last"), [](QTextCharFormat &f) { f.setFontPointSize(9.5); });

    const QByteArray rtf = DocumentToRtf(doc);
    // Every byte must be below 0x80, and the ASSERT stops at the first byte that is not.
    for (char ch : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80) << "writer output must be 7-bit";
    QTextDocument back;
    ASSERT_TRUE(RtfToDocument(rtf, back));
    // Paragraph text is compared first, then the full Signature, with the RTF printed for
    // diagnosis.
    EXPECT_EQ(Paragraphs(back), Paragraphs(doc));
    EXPECT_EQ(Signature(back), Signature(doc)) << rtf.constData();

    // Writing what was read gives the same RTF again.
    EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(RtfRoundTrip, EmptyDocument)
{
    QTextDocument doc;
    QTextDocument back;
    // The old text in the target shows that reading an empty document replaces the content rather
    // than leaving it.
    back.setPlainText(QStringLiteral("old"));
    ASSERT_TRUE(RtfToDocument(DocumentToRtf(doc), back));
    EXPECT_EQ(back.toPlainText(), QString());
    // A QTextDocument always has at least one block, so an empty result is a single empty block.
    EXPECT_EQ(back.blockCount(), 1);
}
