/*
 * Measures a text in the UTF-8 bytes the store counts, and tests whether a subject, note text or
 * layer name would be stored whole. A text fits when the column cut leaves it at its own length.
 * FitEdit works from any such test: it finds the part an edit put in and keeps the longest start
 * of it that still fits.
 */
#include "core/store/textroom.h"

#include "core/db/storedrow.h"
#include "core/db/zodiacschema.h"

#include <algorithm>

namespace TextRoom {

bool SubjectFits(const QString &text)
{
    return StoredRow::StoredSubject(text).size() == text.size();
}

bool NoteTextFits(const QString &text)
{
    return StoredRow::CutToColumnLength(text, ZodiacColumn::TextLength).size() == text.size();
}

bool LayerNameFits(const QString &text)
{
    return StoredRow::CutToColumnLength(text, ZodiacColumn::LayerNameLength).size() == text.size();
}

// A surrogate pair counts 4 bytes and a lone surrogate 3. For example, "é€😀" gives 2 + 3 + 4 = 9.
int StoredBytes(const QString &text)
{
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

QString FitEdit(const QString &before, const QString &after, const Fits &fits, int *cursor)
{
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // The tail is limited to shorter - head so the common start and end never overlap. For
    // example, "abc" → "abxbc" gives head 2, tail 1 and inserted "xb".
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    // Never split a surrogate pair at either end of the new part.
    if (head > 0 && after.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && after.at(after.size() - tail).isLowSurrogate())
        --tail;
    const QString start = after.left(head);
    const QString end = after.right(tail);
    const QString inserted = after.mid(head, after.size() - head - tail);

    auto withFirst = [&](qsizetype n) { return start + inserted.left(n) + end; };
    auto report = [&](qsizetype n) {
        if (cursor)
            *cursor = int(head + n);
    };
    if (fits(after)) {
        report(inserted.size());
        return after;
    }
    // The longest start of the new part that fits: the measure only grows
    // with the text, so a binary search finds it.
    qsizetype low = 0, high = inserted.size() - 1;
    while (low < high) {
        // Rounding up moves low forward on every fit, so the loop ends.
        const qsizetype mid = low + (high - low + 1) / 2;
        if (fits(withFirst(mid)))
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && low < inserted.size() && inserted.at(low - 1).isHighSurrogate())
        --low;
    report(low);
    return withFirst(low);
}

} // namespace TextRoom
