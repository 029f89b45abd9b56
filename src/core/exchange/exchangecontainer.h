#pragma once

#include <QByteArray>
#include <optional>

// The binary container of an exchange file: a 64-byte banner padded with
// 0xFF, the index section, the end mark FE FE FE FE, sixteen times FD FE,
// then the XML document to the end of the file.
namespace ExchangeContainer {

inline constexpr char BannerText[] = "Quillmark SLV v3.0 ExportData";
inline constexpr int BannerSize = 64;
inline constexpr int SeparatorSize = 32;

QByteArray Build(const QByteArray &indexSection, const QByteArray &xml);

// The XML part: searches the first end mark, then the first FD FE FD FE
// after it, and checks that seven more such groups follow. Nothing when a
// mark is missing or a group differs.
std::optional<QByteArray> ExtractXml(const QByteArray &file);

} // namespace ExchangeContainer
