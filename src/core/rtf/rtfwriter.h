#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a QTextDocument as Rich Text Format (7-bit ASCII): a font table and a
// colour table, then one paragraph per block with its alignment, indents and
// spacing, and each run's font, size, bold, italic, underline, strike-through,
// colours and vertical alignment. Characters beyond ASCII are written as \uN
// followed by their code page 1252 byte (or an escaped "?") for readers
// without Unicode.
QByteArray DocumentToRtf(const QTextDocument &document);
