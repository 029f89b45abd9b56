#pragma once

#include "core/exchange/exchangedata.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// The XML document of an exchange file: root `Layer` (v "5.0") with the
// layer GUID (one layer only), `Notes`, `Tasks`, `SnoozeNotes` and
// `CalendarIcons`. Date values are written with five decimals and the given
// decimal separator; the reader accepts either separator.
namespace ExchangeXml {

QByteArray Write(const TExchangeDocument &doc, QChar decimalSeparator);

// Reads tolerantly: any child of `Notes` and `Tasks` is a note or task,
// children are found by name, a missing element reads as empty, numbers and
// booleans fall back to 0 and false. Fails only on text that is not
// well-formed XML or nests too deeply; `error` then says why.
bool Read(const QByteArray &xml, TExchangeDocument &doc, QString &error);

// "true" in any letter case.
bool ReadBool(const QString &text);
// A plain decimal integer; 0 otherwise.
int ReadInt(const QString &text, int fallback = 0);
// A date value written with either separator, rounded to the second and
// limited to the years 1 to 9999; 0 otherwise.
TDateTime ReadDate(const QString &text);

} // namespace ExchangeXml
