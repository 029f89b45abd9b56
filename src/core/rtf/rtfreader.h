#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads Rich Text Format into a QTextDocument, replacing its content: fonts
// (with character sets), sizes, bold, italic, underline, strike-through,
// foreground and background colours, super- and subscript, paragraph
// alignment, indents and spacing, line breaks, tabs, \uN Unicode and \'hh text
// in code pages 1250, 1251 and 1252. Pictures, objects, tables of styles and
// other destinations are skipped; unknown control words are ignored.
//
// Malformed input never fails: unbalanced braces, truncated input and huge
// numbers yield what could be read, in time linear in the input.
//
// Returns false, leaving the document untouched, when the text does not begin
// with "{\rtf" (after white space).
bool RtfToDocument(const QByteArray &rtf, QTextDocument &document);
// The same for RTF held as text (e.g. in an XML file): characters above
// U+007F are taken as themselves rather than as code page bytes.
bool RtfToDocument(const QString &rtf, QTextDocument &document);

// True when the text begins with "{\rtf" after white space.
bool LooksLikeRtf(const QByteArray &data);
