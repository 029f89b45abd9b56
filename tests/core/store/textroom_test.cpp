/*
 * Checks TextRoom's byte budgets against what the store really keeps. SubjectFits and NoteTextFits
 * must agree with the UTF-8 byte limits that StoredRow cuts to, and StoredBytes must count UTF-8
 * bytes. FitEdit must trim only the newly inserted part of an edit so that the result fits, and
 * report where the caret then sits.
 */
#include "core/db/storedrow.h"
#include "core/store/textroom.h"

#include <gtest/gtest.h>

namespace {

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

// The byte counts are UTF-8 lengths, and the cases divide the limits by them: 127 Cyrillic letters
// are 254 bytes and fit the 255-byte subject, while 128 are 256 bytes and do not.
const QString Cyrillic = QStringLiteral("Ж");       // 2 bytes
const QString Han = QStringLiteral("漢");           // 3 bytes
const QString Emoji = QStringLiteral("\U0001F600"); // 4 bytes, a surrogate pair

} // namespace

// What fits is exactly what the store writes without a cut.
TEST(TextRoomTest, FitsWhereTheStoreWouldNotCut)
{
    // subject and noteText are the expected answers for the 255-byte subject limit and the
    // 512-byte note text limit; for example, 128 emoji are exactly 512 bytes.
    struct Case { const char *what; QString text; bool subject, noteText; };
    const Case cases[] = {
        {"255 ASCII", repeated("a", 255), true, true},
        {"256 ASCII: the storage cut keeps 255", repeated("a", 256), false, true},
        {"127 Cyrillic", repeated(Cyrillic, 127), true, true},
        {"128 Cyrillic", repeated(Cyrillic, 128), false, true},
        {"85 Han", repeated(Han, 85), true, true},
        {"86 Han", repeated(Han, 86), false, true},
        {"256 Cyrillic text", repeated(Cyrillic, 256), false, true},
        {"257 Cyrillic text", repeated(Cyrillic, 257), false, false},
        {"128 emoji text", repeated(Emoji, 128), false, true},
        {"129 emoji text", repeated(Emoji, 129), false, false},
        {"513 ASCII text", repeated("a", 513), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextRoom::SubjectFits(c.text), c.subject) << c.what;
        EXPECT_EQ(TextRoom::NoteTextFits(c.text), c.noteText) << c.what;
        // Ties the predicate to storage: a subject fits exactly when StoredSubject returns it
        // unchanged, so the two rules cannot drift apart.
        EXPECT_EQ(TextRoom::SubjectFits(c.text), StoredRow::StoredSubject(c.text) == c.text) << c.what;
    }
    // 1 + 2 + 3 + 4 = 10 bytes: the emoji counts as one 4-byte code point, not as two separate
    // surrogates.
    EXPECT_EQ(TextRoom::StoredBytes("a" + Cyrillic + Han + Emoji), 1 + 2 + 3 + 4);
    // U+FFFD takes 3 bytes in UTF-8, so a lone surrogate counts as 3 rather than 0.
    EXPECT_EQ(TextRoom::StoredBytes(QString(QChar(0xD800))), 3) << "a lone surrogate is stored as U+FFFD";
}

TEST(TextRoomTest, AnEditKeepsOnlyAsMuchOfWhatItPutInAsFits)
{
    // A 10-byte budget keeps the cases small; FitEdit sees the limit only through this predicate.
    const auto fits = [](const QString &t) { return TextRoom::StoredBytes(t) <= 10; };
    struct Case { const char *what; QString before, after, expected; int cursor; };
    // In "replacing a selection", the unchanged prefix abc and suffix ij use 5 of the 10 bytes, so
    // only two of the nine 2-byte letters fit and the caret lands at 3 + 2 = 5. In "pair after a
    // pair" the caret is 5 because the kept emoji counts as two UTF-16 units.
    const Case cases[] = {
        {"fits as it is", "abc", "abXc", "abXc", 3},
        {"paste in the middle keeps the end", "abcdefgh", "abc0123456defgh", "abc01defgh", 5},
        {"paste at the end", "abcdefgh", "abcdefgh" + repeated(Cyrillic, 3), "abcdefgh" + Cyrillic, 9},
        {"no half character", "abcdefg", "abcdefg" + Han + Han, "abcdefg" + Han, 8},
        {"no half surrogate pair", "abcdefgh", "abcdefgh" + Emoji, "abcdefgh", 8},
        {"pair after a pair", "abc" + Emoji, "abc" + Emoji + Emoji + Emoji, "abc" + Emoji, 5},
        {"replacing a selection", "abcdefghij", "abc" + repeated(Cyrillic, 9) + "ij", "abc" + repeated(Cyrillic, 2) + "ij", 5},
        // A text that was already too long can still be shortened.
        {"deletion of an over-long text", repeated("a", 20), repeated("a", 15), repeated("a", 15), 15},
        {"typing into an over-long text", repeated("a", 20), repeated("a", 20) + "b", repeated("a", 20), 20},
    };
    for (const Case &c : cases) {
        // Starts at -1 so that a FitEdit which never sets the cursor fails the check.
        int cursor = -1;
        EXPECT_EQ(TextRoom::FitEdit(c.before, c.after, fits, &cursor), c.expected) << c.what;
        EXPECT_EQ(cursor, c.cursor) << c.what;
    }
}
