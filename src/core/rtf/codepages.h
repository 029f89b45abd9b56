#pragma once

#include <QChar>

// Single-byte Windows code pages used by RTF text: 1250 (Central European),
// 1251 (Cyrillic) and 1252 (Western). Other code pages read as 1252.

// The code page of an RTF font character set (\fcharsetN); 1 (the default
// character set) and unknown values give the document's \ansicpg.
int CodePageOfCharset(int charset, int ansiCodePage);
QChar DecodeCodePageByte(unsigned char byte, int codePage);
// The byte of a character in a code page, or -1 when it has none.
int EncodeCodePageChar(QChar c, int codePage);
