/*
 * Builds and parses the binary container that wraps the XML document. Build joins the banner,
 * index section, separator and XML in one buffer, and a streaming writer can put Banner and
 * Separator around its own output instead. ExtractXml wraps a byte array in a QBuffer and passes
 * it to FindXml. FindXml scans a device chunk by chunk through findFrom, first for the end mark
 * and then for the separator groups, and returns the offset just past them.
 */
#include "core/exchange/exchangecontainer.h"

#include <QBuffer>

namespace ExchangeContainer {

namespace {
constexpr char EndMark[] = "\xFE\xFE\xFE\xFE";
constexpr char SeparatorGroup[] = "\xFD\xFE\xFD\xFE";
constexpr int GroupSize = 4;
// Bytes read per step, so findFrom's window holds at most one chunk plus the bytes carried over
// from the previous one.
constexpr qint64 ChunkBytes = 256 * 1024;

// The offset of the first `pattern` at or after `from`, reading chunks that
// overlap by less than the pattern, so one split across two is still found.
std::optional<qint64> findFrom(QIODevice &device, qint64 from, QByteArrayView pattern)
{
    if (!device.seek(from))
        return std::nullopt;
    QByteArray window;
    qint64 windowStart = from;
    for (;;) {
        const QByteArray chunk = device.read(ChunkBytes);
        // An empty read means no more data, so the pattern is not there.
        if (chunk.isEmpty())
            return std::nullopt;
        window.append(chunk);
        const qsizetype at = QByteArrayView(window).indexOf(pattern);
        if (at >= 0)
            return windowStart + at;
        // Carries the last pattern-size minus one bytes into the next round. With a 4-byte
        // pattern, a 262144-byte window without a match keeps 3 bytes and windowStart moves on by
        // 262141, so the offset returned stays absolute.
        const qsizetype keep = std::min<qsizetype>(pattern.size() - 1, window.size());
        windowStart += window.size() - keep;
        window = window.right(keep);
    }
}
} // namespace

QByteArray Banner()
{
    QByteArray out(BannerText);
    // Pads with 0xFF up to BannerSize bytes, so the index section starts at offset BannerSize.
    out.append(BannerSize - out.size(), '\xFF');
    return out;
}

QByteArray Separator()
{
    // The end mark is followed by SeparatorSize / 2 FD FE pairs: 4 + 16 × 2 = 36 bytes in all.
    QByteArray out(EndMark, GroupSize);
    for (int i = 0; i < SeparatorSize / 2; ++i)
        out.append("\xFD\xFE", 2);
    return out;
}

QByteArray Build(const QByteArray &indexSection, const QByteArray &xml)
{
    QByteArray out;
    // Reserves the exact size, since Separator() is GroupSize plus SeparatorSize bytes long.
    out.reserve(BannerSize + indexSection.size() + GroupSize + SeparatorSize + xml.size());
    out.append(Banner());
    out.append(indexSection);
    out.append(Separator());
    out.append(xml);
    return out;
}

std::optional<QByteArray> ExtractXml(const QByteArray &file)
{
    QBuffer buffer;
    // The buffer only serves as a device for FindXml. The XML is then sliced from `file` at the
    // offset found and runs to its end.
    buffer.setData(file);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<qint64> start = FindXml(buffer);
    if (!start)
        return std::nullopt;
    return file.sliced(*start);
}

std::optional<qint64> FindXml(QIODevice &device)
{
    const std::optional<qint64> mark = findFrom(device, 0, QByteArrayView(EndMark, GroupSize));
    if (!mark)
        return std::nullopt;
    const QByteArrayView group(SeparatorGroup, GroupSize);
    // The first FD FE FD FE after the end mark need not follow it directly; any bytes in between
    // are passed over.
    const std::optional<qint64> sep = findFrom(device, *mark + GroupSize, group);
    if (!sep || !device.seek(*sep))
        return std::nullopt;
    // Only the groups are checked, so a separator running past the end fails.
    const QByteArray groups = device.read(SeparatorSize);
    if (groups.size() != SeparatorSize)
        return std::nullopt;
    for (qsizetype at = 0; at < SeparatorSize; at += GroupSize) {
        if (QByteArrayView(groups).sliced(at, GroupSize) != group)
            return std::nullopt;
    }
    // Returns the offset just past the 32 group bytes. With the end mark at 1000 and the groups
    // right after it, the result is 1004 + 32 = 1036.
    return *sep + SeparatorSize;
}

} // namespace ExchangeContainer
