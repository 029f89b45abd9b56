#include "core/exchange/exchangecontainer.h"

namespace ExchangeContainer {

namespace {
constexpr char EndMark[] = "\xFE\xFE\xFE\xFE";
constexpr char SeparatorGroup[] = "\xFD\xFE\xFD\xFE";
constexpr int GroupSize = 4;
} // namespace

QByteArray Build(const QByteArray &indexSection, const QByteArray &xml)
{
    QByteArray out;
    out.reserve(BannerSize + indexSection.size() + GroupSize + SeparatorSize + xml.size());
    out.append(BannerText);
    out.append(BannerSize - out.size(), '\xFF');
    out.append(indexSection);
    out.append(EndMark, GroupSize);
    for (int i = 0; i < SeparatorSize / 2; ++i)
        out.append("\xFD\xFE", 2);
    out.append(xml);
    return out;
}

std::optional<QByteArray> ExtractXml(const QByteArray &file)
{
    const QByteArrayView view(file);
    const qsizetype mark = view.indexOf(QByteArrayView(EndMark, GroupSize));
    if (mark < 0)
        return std::nullopt;
    const QByteArrayView group(SeparatorGroup, GroupSize);
    const qsizetype sep = view.indexOf(group, mark + GroupSize);
    if (sep < 0)
        return std::nullopt;
    const qsizetype xmlStart = sep + SeparatorSize;
    if (xmlStart > view.size())
        return std::nullopt;
    for (qsizetype at = sep + GroupSize; at < xmlStart; at += GroupSize) {
        if (view.sliced(at, GroupSize) != group)
            return std::nullopt;
    }
    return file.sliced(xmlStart);
}

} // namespace ExchangeContainer
