#include "core/rtf/rtfreader.h"

#include "core/rtf/codepages.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// Nesting deeper than this is read in the innermost kept group's state: RTF
// from real writers stays far below it, and it bounds memory on hostile input.
constexpr int MaxDepth = 1000;
// Numeric parameters saturate here; RTF allows 32-bit values at most.
constexpr long long MaxParam = 2'000'000'000;
// One inch is 1440 twips; documents lay out at 96 logical pixels per inch.
constexpr double TwipsPerPixel = 15.0;

// Where characters in the current group go: the document text, the font table entry being read,
// the colour table, or nowhere.
enum class Dest { Text, FontTable, ColorTable, Skip };

// Compared with == both to decide when a run must be flushed and when the cached format can be
// reused, so every field that affects the format must take part in the comparison.
struct CharProps
{
    int font = -1;          // -1: the document's default font
    int halfPoints = 24;    // 12 point
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0;     // colour table index, 0: automatic
    int background = 0;
    int vertical = 0;       // 1 superscript, -1 subscript
    friend bool operator==(const CharProps &, const CharProps &) = default;
};

// Applied to a block only when a paragraph ends, or to the last block at finish.
struct ParaProps
{
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0;   // twips
};

struct State
{
    CharProps ch;
    ParaProps para;
    Dest dest = Dest::Text;
    int uc = 1;
};

// charset -1 makes codePage fall back to the document's \ansicpg.
struct Font
{
    QString name;
    int charset = -1;   // not given
};

enum class Kw {
    Unknown,
    // document and tables
    Ansi, AnsiCpg, Deff, FontTbl, ColorTbl, F, FCharset, Red, Green, Blue, Uc, U, Bin,
    SkipDest,
    // text
    Par, Line, Tab, Char,
    // character formatting
    Plain, B, I, Ul, UlNone, Strike, Fs, Cf, Cb, Super, Sub, NoSuperSub,
    // paragraph formatting
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa,
};

// ch is the character inserted for Kw::Char entries; every other kind leaves it 0.
struct KeywordEntry
{
    std::string_view word;
    Kw kw;
    char16_t ch = 0;   // for Kw::Char
};

// Sorted by word for binary search.
constexpr std::array Keywords = {
    KeywordEntry{"annotation", Kw::SkipDest},
    KeywordEntry{"ansi", Kw::Ansi},
    KeywordEntry{"ansicpg", Kw::AnsiCpg},
    KeywordEntry{"atnauthor", Kw::SkipDest},
    KeywordEntry{"atnid", Kw::SkipDest},
    KeywordEntry{"b", Kw::B},
    KeywordEntry{"bin", Kw::Bin},
    KeywordEntry{"blue", Kw::Blue},
    KeywordEntry{"bullet", Kw::Char, 0x2022},
    KeywordEntry{"cb", Kw::Cb},
    KeywordEntry{"cell", Kw::Tab},
    KeywordEntry{"cf", Kw::Cf},
    KeywordEntry{"chcbpat", Kw::Cb},
    KeywordEntry{"colorschememapping", Kw::SkipDest},
    KeywordEntry{"colortbl", Kw::ColorTbl},
    KeywordEntry{"datastore", Kw::SkipDest},
    KeywordEntry{"deff", Kw::Deff},
    KeywordEntry{"emdash", Kw::Char, 0x2014},
    KeywordEntry{"emspace", Kw::Char, 0x2003},
    KeywordEntry{"endash", Kw::Char, 0x2013},
    KeywordEntry{"enspace", Kw::Char, 0x2002},
    KeywordEntry{"f", Kw::F},
    KeywordEntry{"fcharset", Kw::FCharset},
    KeywordEntry{"fi", Kw::Fi},
    KeywordEntry{"filetbl", Kw::SkipDest},
    KeywordEntry{"fldinst", Kw::SkipDest},
    KeywordEntry{"fonttbl", Kw::FontTbl},
    KeywordEntry{"footer", Kw::SkipDest},
    KeywordEntry{"footerf", Kw::SkipDest},
    KeywordEntry{"footerl", Kw::SkipDest},
    KeywordEntry{"footerr", Kw::SkipDest},
    KeywordEntry{"footnote", Kw::SkipDest},
    KeywordEntry{"fs", Kw::Fs},
    KeywordEntry{"generator", Kw::SkipDest},
    KeywordEntry{"green", Kw::Green},
    KeywordEntry{"header", Kw::SkipDest},
    KeywordEntry{"headerf", Kw::SkipDest},
    KeywordEntry{"headerl", Kw::SkipDest},
    KeywordEntry{"headerr", Kw::SkipDest},
    KeywordEntry{"highlight", Kw::Cb},
    KeywordEntry{"i", Kw::I},
    KeywordEntry{"info", Kw::SkipDest},
    KeywordEntry{"latentstyles", Kw::SkipDest},
    KeywordEntry{"ldblquote", Kw::Char, 0x201C},
    KeywordEntry{"li", Kw::Li},
    KeywordEntry{"lin", Kw::Li},
    KeywordEntry{"line", Kw::Line},
    KeywordEntry{"listoverridetable", Kw::SkipDest},
    KeywordEntry{"listtable", Kw::SkipDest},
    KeywordEntry{"lquote", Kw::Char, 0x2018},
    KeywordEntry{"ltrmark", Kw::Char, 0x200E},
    KeywordEntry{"nonshppict", Kw::SkipDest},
    KeywordEntry{"nosupersub", Kw::NoSuperSub},
    KeywordEntry{"object", Kw::SkipDest},
    KeywordEntry{"page", Kw::Par},
    KeywordEntry{"par", Kw::Par},
    KeywordEntry{"pard", Kw::Pard},
    KeywordEntry{"pict", Kw::SkipDest},
    KeywordEntry{"plain", Kw::Plain},
    KeywordEntry{"pn", Kw::SkipDest},
    KeywordEntry{"private", Kw::SkipDest},
    KeywordEntry{"qc", Kw::Qc},
    KeywordEntry{"qd", Kw::Qj},
    KeywordEntry{"qj", Kw::Qj},
    KeywordEntry{"ql", Kw::Ql},
    KeywordEntry{"qmspace", Kw::Char, 0x2005},
    KeywordEntry{"qr", Kw::Qr},
    KeywordEntry{"rdblquote", Kw::Char, 0x201D},
    KeywordEntry{"red", Kw::Red},
    KeywordEntry{"revtbl", Kw::SkipDest},
    KeywordEntry{"ri", Kw::Ri},
    KeywordEntry{"rin", Kw::Ri},
    KeywordEntry{"row", Kw::Par},
    KeywordEntry{"rquote", Kw::Char, 0x2019},
    KeywordEntry{"rsidtbl", Kw::SkipDest},
    KeywordEntry{"rtlmark", Kw::Char, 0x200F},
    KeywordEntry{"sa", Kw::Sa},
    KeywordEntry{"sb", Kw::Sb},
    KeywordEntry{"sect", Kw::Par},
    KeywordEntry{"strike", Kw::Strike},
    KeywordEntry{"striked", Kw::Strike},
    KeywordEntry{"stylesheet", Kw::SkipDest},
    KeywordEntry{"sub", Kw::Sub},
    KeywordEntry{"super", Kw::Super},
    KeywordEntry{"tab", Kw::Tab},
    KeywordEntry{"themedata", Kw::SkipDest},
    KeywordEntry{"u", Kw::U},
    KeywordEntry{"uc", Kw::Uc},
    KeywordEntry{"ul", Kw::Ul},
    KeywordEntry{"uld", Kw::Ul},
    KeywordEntry{"uldash", Kw::Ul},
    KeywordEntry{"uldashd", Kw::Ul},
    KeywordEntry{"uldashdd", Kw::Ul},
    KeywordEntry{"uldb", Kw::Ul},
    KeywordEntry{"ulnone", Kw::UlNone},
    KeywordEntry{"ulth", Kw::Ul},
    KeywordEntry{"ulw", Kw::Ul},
    KeywordEntry{"ulwave", Kw::Ul},
    KeywordEntry{"xmlnstbl", Kw::SkipDest},
    KeywordEntry{"zwbo", Kw::Char, 0x200B},
    KeywordEntry{"zwj", Kw::Char, 0x200D},
    KeywordEntry{"zwnj", Kw::Char, 0x200C},
};

// Binary search over Keywords, which only works while that table stays sorted by word. A word not
// found gives null and is treated as Kw::Unknown, which is ignored.
const KeywordEntry *FindKeyword(std::string_view word)
{
    const auto it = std::lower_bound(Keywords.begin(), Keywords.end(), word,
                                     [](const KeywordEntry &e, std::string_view w) { return e.word < w; });
    return it != Keywords.end() && it->word == word ? &*it : nullptr;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a non-hex character, which makes a \' escape with a bad digit insert nothing.
int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds the whole conversion state for one input, and run is called once.
class Reader
{
public:
    // The cursor starts at the beginning of the document, which Read has just cleared.
    Reader(QStringView in, bool literalUnicode, QTextDocument &doc)
        : m_in(in), m_literal(literalUnicode), m_doc(doc), m_cursor(&doc)
    {
    }

    // Braces and backslashes are structure. Bare CR, LF and NUL are dropped, as RTF ignores them,
    // and any other character is text. Without m_literal, each character stands for a byte, so
    // those at 0x80 and above are decoded through the current code page.
    void run()
    {
        while (m_pos < m_in.size()) {
            const char16_t c = m_in[m_pos].unicode();
            ++m_pos;
            switch (c) {
            case '{': openGroup(); break;
            case '}':
                closeGroup();
                // The document's own group is closed: what follows is not part of it.
                if (m_stack.empty() && m_overflow == 0)
                    m_pos = m_in.size();
                break;
            case '\\': controlSequence(); break;
            case '\r':
            case '\n':
            case 0: break;
            default:
                if (c >= 0x80 && !m_literal)
                    text(DecodeCodePageByte(static_cast<unsigned char>(c), codePage()));
                else
                    text(QChar(c));
                break;
            }
        }
        finish();
    }

private:
    // Only valid with a non-empty stack; every caller checks that first.
    State &top() { return m_stack.back(); }

    void openGroup()
    {
        m_skip = 0;
        if (m_stack.size() >= size_t(MaxDepth) || m_overflow > 0) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_stack.empty() ? State{} : m_stack.back());
    }

    // Closing a font table group commits the entry still pending, which covers entries with no
    // ';'. When the entry already ended with ';', the pending number is -1 and nothing more is
    // stored.
    void closeGroup()
    {
        m_skip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.empty())
            return;
        if (top().dest == Dest::FontTable)
            commitFont();
        m_stack.pop_back();
    }

    // The rest of the current group is ignored (pictures, style sheets, ...).
    void skipGroup()
    {
        // The group's own '{' was read already, so depth starts at 1. The scan counts nested
        // braces up to the matching '}', stepping over escaped characters and over \binN data so
        // that braces inside them do not count. It then closes the group as '}' would.
        if (!m_stack.empty() && m_overflow == 0)
            top().dest = Dest::Skip;
        int depth = 1;
        while (m_pos < m_in.size()) {
            const char16_t c = m_in[m_pos++].unicode();
            if (c == '\\') {
                if (m_pos >= m_in.size())
                    break;
                if (IsAsciiLetter(m_in[m_pos].unicode())) {
                    long long param = 0;
                    bool hasParam = false;
                    const std::string_view w = readWord(param, hasParam);
                    if (w == "bin" && hasParam && param > 0)
                        m_pos = std::min<qsizetype>(m_in.size(), m_pos + qsizetype(param));
                } else {
                    ++m_pos;   // an escaped brace or backslash does not count
                }
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0)
                    break;
            }
        }
        closeGroup();
        if (m_stack.empty() && m_overflow == 0)
            m_pos = m_in.size();
    }

    // Reads a control word's letters and parameter; the position is after the
    // delimiting space, if any. Words longer than RTF allows come back empty.
    std::string_view readWord(long long &param, bool &hasParam)
    {
        qsizetype len = 0;
        while (m_pos < m_in.size() && IsAsciiLetter(m_in[m_pos].unicode())) {
            // Letters past the 32-byte buffer are still consumed but not stored, and the length
            // check below then returns an empty word.
            if (len < qsizetype(sizeof(m_word)))
                m_word[len] = char(m_in[m_pos].unicode());
            ++len;
            ++m_pos;
        }
        hasParam = false;
        param = 0;
        bool negative = false;
        // A '-' belongs to the parameter only when a digit follows it.
        if (m_pos + 1 < m_in.size() && m_in[m_pos] == QLatin1Char('-') && IsDigit(m_in[m_pos + 1].unicode())) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && IsDigit(m_in[m_pos].unicode())) {
            hasParam = true;
            // Saturates at MaxParam, so a 20-digit parameter stops at 2,000,000,000 instead of
            // overflowing.
            param = std::min(MaxParam, param * 10 + (m_in[m_pos].unicode() - '0'));
            ++m_pos;
        }
        if (negative)
            param = -param;
        // One space delimits the word and is part of it; any further spaces are text.
        if (m_pos < m_in.size() && m_in[m_pos] == QLatin1Char(' '))
            ++m_pos;
        if (len > qsizetype(sizeof(m_word)))
            return {};
        return std::string_view(m_word, size_t(len));
    }

    // Handles the character after a backslash: letters start a control word, and anything else is
    // a control symbol.
    void controlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const char16_t c = m_in[m_pos].unicode();
        if (IsAsciiLetter(c)) {
            long long param = 0;
            bool hasParam = false;
            const std::string_view w = readWord(param, hasParam);
            word(w, hasParam, param);
            return;
        }
        ++m_pos;
        switch (c) {
        case '\'': {
            if (m_pos + 1 < m_in.size()) {
                const int hi = HexValue(m_in[m_pos].unicode());
                const int lo = HexValue(m_in[m_pos + 1].unicode());
                if (hi >= 0 && lo >= 0) {
                    m_pos += 2;
                    text(DecodeCodePageByte(static_cast<unsigned char>(hi * 16 + lo), codePage()));
                }
            } else {
                m_pos = m_in.size();
            }
            break;
        }
        // \* marks a destination that may be ignored, so the whole group is skipped whatever word
        // follows.
        case '*': skipGroup(); break;
        case '{':
        case '}':
        case '\\': text(QChar(c)); break;
        case '~': text(QChar(0x00A0)); break;
        case '-': text(QChar(0x00AD)); break;
        case '_': text(QChar(0x2011)); break;
        // A backslash before a line break is a paragraph mark.
        case '\r':
        case '\n': paragraph(); break;
        case '\t': text(QChar('\t')); break;
        default:
            if (m_skip > 0)
                --m_skip;
            break;
        }
    }

    // Looks the word up and applies it either to the top State or to the shared tables.
    void word(std::string_view w, bool hasParam, long long param)
    {
        const KeywordEntry *e = w.empty() ? nullptr : FindKeyword(w);
        const Kw kw = e ? e->kw : Kw::Unknown;
        if (kw == Kw::Bin) {
            // Binary data is never text, even while skipping.
            if (hasParam && param > 0)
                m_pos = std::min<qsizetype>(m_in.size(), m_pos + qsizetype(param));
            return;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_stack.empty())
            return;
        State &s = top();
        // A flag keyword turns on without a parameter or with a nonzero one: \b and \b1 start
        // bold, \b0 ends it. p fits an int because readWord saturates at MaxParam.
        const bool on = !hasParam || param != 0;
        const int p = int(param);
        switch (kw) {
        case Kw::Unknown: break;
        case Kw::Ansi: m_ansiCodePage = 1252; break;
        case Kw::AnsiCpg:
            if (hasParam)
                m_ansiCodePage = p;
            break;
        case Kw::Deff:
            m_defaultFont = std::max(0, p);
            break;
        case Kw::FontTbl:
            s.dest = Dest::FontTable;
            resetPendingFont(-1);
            break;
        case Kw::ColorTbl:
            s.dest = Dest::ColorTable;
            m_pendingColor = QColor(0, 0, 0);
            m_colorHasValue = false;
            break;
        case Kw::F:
            // Inside the font table, \fN starts a new entry and commits the previous one.
            // Elsewhere it selects the font for the text that follows, and a bare \f leaves the
            // font unchanged.
            if (s.dest == Dest::FontTable) {
                commitFont();
                resetPendingFont(std::max(0, p));
            } else if (hasParam) {
                s.ch.font = std::max(0, p);
            }
            break;
        case Kw::FCharset:
            if (s.dest == Dest::FontTable)
                m_pendingFont.charset = std::clamp(p, 0, 255);
            break;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            // Components count only inside the colour table. m_colorHasValue tells an entry with
            // components from an empty one.
            if (s.dest == Dest::ColorTable) {
                const int v = std::clamp(p, 0, 255);
                if (kw == Kw::Red)
                    m_pendingColor.setRed(v);
                else if (kw == Kw::Green)
                    m_pendingColor.setGreen(v);
                else
                    m_pendingColor.setBlue(v);
                m_colorHasValue = true;
            }
            break;
        case Kw::Uc: s.uc = std::clamp(p, 0, 16); break;
        case Kw::U: {
            if (!hasParam)
                break;
            long long v = param;
            if (v < 0)
                v += 65536;
            const QChar c = v >= 0 && v <= 0xFFFF ? QChar(char16_t(v)) : QChar(QChar::ReplacementCharacter);
            text(c);
            m_skip = s.uc;
            break;
        }
        case Kw::SkipDest: skipGroup(); break;
        case Kw::Par: paragraph(); break;
        case Kw::Line: text(QChar(QChar::LineSeparator)); break;
        case Kw::Tab: text(QChar('\t')); break;
        case Kw::Char: text(QChar(e->ch)); break;
        case Kw::Plain: s.ch = CharProps{}; break;
        case Kw::B: s.ch.bold = on; break;
        case Kw::I: s.ch.italic = on; break;
        case Kw::Ul: s.ch.underline = on; break;
        case Kw::UlNone: s.ch.underline = false; break;
        case Kw::Strike: s.ch.strike = on; break;
        // Size is given in half-points: \fs24 is 12 point. A zero, negative or missing parameter
        // resets to 24, and other sizes are held between 1 and 1638 point.
        case Kw::Fs: s.ch.halfPoints = hasParam && p > 0 ? std::clamp(p, 2, 3276) : 24; break;
        // Colour index 0 means automatic, and a negative index is read as 0.
        case Kw::Cf: s.ch.foreground = std::max(0, p); break;
        case Kw::Cb: s.ch.background = std::max(0, p); break;
        case Kw::Super: s.ch.vertical = on ? 1 : 0; break;
        case Kw::Sub: s.ch.vertical = on ? -1 : 0; break;
        case Kw::NoSuperSub: s.ch.vertical = 0; break;
        case Kw::Pard: s.para = ParaProps{}; break;
        case Kw::Ql: s.para.align = Qt::AlignLeft; break;
        case Kw::Qc: s.para.align = Qt::AlignHCenter; break;
        case Kw::Qr: s.para.align = Qt::AlignRight; break;
        case Kw::Qj: s.para.align = Qt::AlignJustify; break;
        // Indents and spacing up to 22 inches either way; beyond is nonsense.
        case Kw::Li: s.para.left = std::clamp(p, -31680, 31680); break;
        case Kw::Ri: s.para.right = std::clamp(p, -31680, 31680); break;
        case Kw::Fi: s.para.first = std::clamp(p, -31680, 31680); break;
        // Spacing before and after cannot be negative.
        case Kw::Sb: s.para.before = std::clamp(p, 0, 31680); break;
        case Kw::Sa: s.para.after = std::clamp(p, 0, 31680); break;
        case Kw::Bin: break;
        }
    }

    // Bytes inside the font table decode with the pending entry's charset, so a font name in its
    // own script reads right. Elsewhere the current font's charset decides, using the default font
    // when none is selected. The \ansicpg value applies when that font is unknown or gives no
    // charset.
    int codePage() const
    {
        if (m_stack.empty())
            return m_ansiCodePage;
        const State &s = m_stack.back();
        if (s.dest == Dest::FontTable)
            return m_pendingFont.charset >= 0 ? CodePageOfCharset(m_pendingFont.charset, m_ansiCodePage)
                                              : m_ansiCodePage;
        const int index = s.ch.font >= 0 ? s.ch.font : m_defaultFont;
        if (index < m_fonts.size() && m_fonts[index].charset >= 0)
            return CodePageOfCharset(m_fonts[index].charset, m_ansiCodePage);
        return m_ansiCodePage;
    }

    // Routes one character to the top group's destination. In the document, a change of character
    // properties flushes the run first, so each run keeps one set of properties. In the font table
    // ';' ends an entry and other characters build its name. In the colour table ';' appends the
    // pending colour, or an invalid QColor for an entry with no components, which charFormat then
    // ignores.
    void text(QChar c)
    {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_stack.empty())
            return;
        switch (top().dest) {
        case Dest::Text:
            if (!m_run.isEmpty() && !(m_runProps == top().ch))
                flushRun();
            if (m_run.isEmpty())
                m_runProps = top().ch;
            m_run.append(c);
            m_lastWasPar = false;
            break;
        case Dest::FontTable:
            if (c == QLatin1Char(';'))
                commitFont();
            else
                m_pendingFont.name.append(c);
            break;
        case Dest::ColorTable:
            if (c == QLatin1Char(';')) {
                m_colors.append(m_colorHasValue ? m_pendingColor : QColor());
                m_pendingColor = QColor(0, 0, 0);
                m_colorHasValue = false;
            }
            break;
        case Dest::Skip: break;
        }
    }

    void resetPendingFont(int number)
    {
        m_pendingNumber = number;
        m_pendingFont = Font{};
    }

    // An entry is stored only with a number from 0 to 32767 and with a name or a charset. m_fonts
    // grows up to that number, leaving default entries (empty name, charset -1) in any gaps.
    void commitFont()
    {
        const QString name = m_pendingFont.name.trimmed();
        if (m_pendingNumber >= 0 && m_pendingNumber < 32768 && (!name.isEmpty() || m_pendingFont.charset >= 0)) {
            if (m_fonts.size() <= m_pendingNumber)
                m_fonts.resize(m_pendingNumber + 1);
            m_fonts[m_pendingNumber] = Font{name, m_pendingFont.charset};
        }
        // One entry per number: what follows until the next \f belongs to none.
        resetPendingFont(-1);
    }

    // Reuses the last format built when the properties are the same, the common case for runs in a
    // row. The family falls back to the default font's name when the selected font is missing or
    // unnamed. A colour index of 0, out of range, or naming an invalid entry leaves that colour
    // unset.
    QTextCharFormat charFormat(const CharProps &p)
    {
        if (m_haveCachedFormat && p == m_cachedProps)
            return m_cachedFormat;
        QTextCharFormat f;
        const int index = p.font >= 0 ? p.font : m_defaultFont;
        QString family;
        if (index < m_fonts.size())
            family = m_fonts[index].name;
        if (family.isEmpty() && m_defaultFont < m_fonts.size())
            family = m_fonts[m_defaultFont].name;
        if (!family.isEmpty())
            f.setFontFamilies({family});
        // Half-points to points: 24 gives 12.0.
        f.setFontPointSize(p.halfPoints / 2.0);
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        if (p.foreground > 0 && p.foreground < m_colors.size() && m_colors[p.foreground].isValid())
            f.setForeground(m_colors[p.foreground]);
        if (p.background > 0 && p.background < m_colors.size() && m_colors[p.background].isValid())
            f.setBackground(m_colors[p.background]);
        if (p.vertical != 0)
            f.setVerticalAlignment(p.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                  : QTextCharFormat::AlignSubScript);
        m_cachedProps = p;
        m_cachedFormat = f;
        m_haveCachedFormat = true;
        return f;
    }

    // Twips become pixels through TwipsPerPixel: \li720 gives a 48-pixel left margin.
    static QTextBlockFormat blockFormat(const ParaProps &p)
    {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        f.setLeftMargin(p.left / TwipsPerPixel);
        f.setRightMargin(p.right / TwipsPerPixel);
        f.setTextIndent(p.first / TwipsPerPixel);
        f.setTopMargin(p.before / TwipsPerPixel);
        f.setBottomMargin(p.after / TwipsPerPixel);
        return f;
    }

    void flushRun()
    {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, charFormat(m_runProps));
        m_run.clear();
    }

    void paragraph()
    {
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_stack.empty() || top().dest != Dest::Text)
            return;
        flushRun();
        m_cursor.setBlockFormat(blockFormat(top().para));
        m_cursor.setBlockCharFormat(charFormat(top().ch));
        m_cursor.insertBlock();
        m_lastWasPar = true;
    }

    // The empty block left by a final \par is removed only when the document has more than one
    // block. Otherwise the last block takes the current paragraph properties, as no \par applied
    // them.
    void finish()
    {
        flushRun();
        // The final \par of a document ends its last paragraph; it does not
        // open another one.
        if (m_lastWasPar && m_doc.blockCount() > 1 && m_cursor.block().length() <= 1) {
            m_cursor.deletePreviousChar();
        } else if (!m_stack.empty()) {
            m_cursor.setBlockFormat(blockFormat(top().para));
        }
    }

    QStringView m_in;
    // True when the input characters are already Unicode; false when each character stands for one
    // byte.
    bool m_literal;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    std::vector<State> m_stack;
    // Groups opened past MaxDepth and not yet closed.
    int m_overflow = 0;
    int m_skip = 0;   // characters still to skip after \uN
    char m_word[32] = {};

    // 1252 until \ansicpg sets another value.
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    // Indexed by font number, as given by \fN in the font table.
    QList<Font> m_fonts;
    // -1 while no font table entry is open.
    int m_pendingNumber = -1;
    Font m_pendingFont;
    // In table order, one entry per ';'; invalid entries stand for the automatic colour.
    QList<QColor> m_colors;
    QColor m_pendingColor = QColor(0, 0, 0);
    bool m_colorHasValue = false;

    // Text not yet inserted, all sharing m_runProps.
    QString m_run;
    CharProps m_runProps;
    // Set by a paragraph break and cleared by any text after it, so finish can tell a trailing
    // \par.
    bool m_lastWasPar = false;

    CharProps m_cachedProps;
    QTextCharFormat m_cachedFormat;
    bool m_haveCachedFormat = false;
};

// Gives the offset of the leading {\rtf after one optional U+FEFF character and any whitespace, or
// -1 when the text does not start that way.
qsizetype RtfStart(QStringView text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && text[0] == QChar(0xFEFF))
        ++i;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i).startsWith(QLatin1String("{\\rtf")) ? i : -1;
}

// Returns false without touching the document when the text does not open as RTF. Undo is off
// while the document is rebuilt, so the conversion leaves no undo steps, and the previous setting
// is then restored.
bool Read(QStringView text, bool literalUnicode, QTextDocument &document)
{
    const qsizetype start = RtfStart(text);
    if (start < 0)
        return false;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    Reader reader(text.mid(start), literalUnicode, document);
    reader.run();
    document.setUndoRedoEnabled(undo);
    return true;
}

} // namespace

// Works on raw bytes: an optional three-byte prefix (the same one RtfToDocument strips), then
// spaces, tabs, CR and LF, then {\rtf.
bool LooksLikeRtf(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

bool RtfToDocument(const QByteArray &rtf, QTextDocument &document)
{
    // Non-RTF bytes return false here and leave the document as it was.
    if (!LooksLikeRtf(rtf))
        return false;
    // Each byte becomes one character; bytes above 0x7F are code page text.
    const QString text = QString::fromLatin1(rtf.startsWith("\xEF\xBB\xBF") ? rtf.mid(3) : rtf);
    return Read(text, false, document);
}

// The string's characters are taken as Unicode, so code page decoding applies only to \'hh
// escapes. Read makes its own check of the opening group.
bool RtfToDocument(const QString &rtf, QTextDocument &document)
{
    return Read(rtf, true, document);
}
