#pragma once

#include <QChar>
#include <QString>

// Keyboard mnemonics ("&" before the letter Alt reaches) of captions.
namespace Mnemonics {

// The letter a caption's "&" marks, lower case; a null QChar when there is
// none ("&&" is a literal ampersand, not a mnemonic).
QChar Of(const QString &caption);

// The caption as shown: the marking "&" gone, "&&" back to "&".
QString Stripped(const QString &caption);

// `plain` (a text of its own, e.g. a file's name) with a mnemonic on its first
// letter or digit not in `used`, which receives it; a literal "&" is kept.
// Without a free letter the caption gets none.
QString Assign(const QString &plain, QString &used);

} // namespace Mnemonics
