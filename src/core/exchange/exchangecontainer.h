#pragma once

#include <QByteArray>
#include <QIODevice>
#include <optional>

// The binary container of an exchange file: a 64-byte banner padded with
// 0xFF, the index section, the end mark FE FE FE FE, sixteen times FD FE,
// then the XML document to the end of the file.
namespace ExchangeContainer {

inline constexpr char BannerText[] = "Quillmark SLV v3.0 ExportData";
inline constexpr int BannerSize = 64;
inline constexpr int SeparatorSize = 32;

// What comes before the index section, and what comes between it and the
// document: a writer streams the index and the document between them.
QByteArray Banner();
QByteArray Separator();

QByteArray Build(const QByteArray &indexSection, const QByteArray &xml);

// The XML part: searches the first end mark, then the first FD FE FD FE
// after it, and checks that seven more such groups follow. Nothing when a
// mark is missing or a group differs.
std::optional<QByteArray> ExtractXml(const QByteArray &file);

// The same search over a device from its start, reading a chunk at a time
// (the index before the document grows with the notes): the offset where
// the XML part begins, or nothing. Leaves the device's position anywhere.
std::optional<qint64> FindXml(QIODevice &device);

} // namespace ExchangeContainer
