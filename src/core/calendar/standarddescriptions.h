#pragma once

#include "core/datetime/datetime.h"

#include <QDomElement>
#include <QString>
#include <QStringList>
#include <array>

class TZodiacDefinition;

// The twelve built-in sign descriptions (RTF documents) and sign names, by
// sign index from Aries. Built once and never changed.
class TStandardDescriptions
{
public:
    TStandardDescriptions();

    // RTF document of sign k (0..11; other values wrap round).
    const QString &TextOf(int k) const { return m_texts[size_t(wrap(k))]; }
    const QString &NameOf(int k) const { return m_names[size_t(wrap(k))]; }
    // The built-in name of the computed sign of a date.
    QString NameOfDate(TDateTime date) const;

    static QString BuiltInName(int k);

private:
    static int wrap(int k) { return ((k % 12) + 12) % 12; }
    std::array<QString, 12> m_texts;
    std::array<QString, 12> m_names;
};

// What the Sign tab shows for one sign of the loaded definition.
struct TSignTexts
{
    enum Kind {
        Rtf,     // `rtf` is a rich-text document, loaded replacing the viewer's content
        Lines,   // `lines` are appended as plain lines in the tab's font (Tahoma, 8 point)
        Empty    // the viewer is emptied (a description without children)
    };
    Kind kind = Empty;
    QString rtf;
    QStringList lines;
    int pictureIndex = 0;   // which of the definition's twelve pictures
};

// The choice rule of the Sign tab: with desc_mode "calendar" the sign's
// description element (a CDATA first child: its whole text as RTF; otherwise
// one line per child node); otherwise the built-in text of the selected date's
// computed sign, whichever sign is passed.
TSignTexts ShowSignTexts(const TZodiacDefinition &def, const TStandardDescriptions &texts, int k,
                         TDateTime selectedDate);
