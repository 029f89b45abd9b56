/*
 * Holds the built-in sign descriptions: for each of the twelve signs, an English name and an RTF
 * document. BuildText assembles each document from the Names, Qualities, Bodies and Rulers tables,
 * all indexed 0 for Aries to 11 for Pisces. TStandardDescriptions builds every name and text once
 * in its constructor and hands them out by index; NameOfDate picks the index from the computed
 * sign of a date. ShowSignTexts decides what the sign view shows: the built-in RTF when the loaded
 * definition has no descriptions of its own, otherwise the definition's XML description of that
 * sign, sorted into empty, RTF or lines.
 */
#include "core/calendar/standarddescriptions.h"

#include "core/calendar/signperiods.h"
#include "core/calendar/zodiacdefinition.h"

#include <QDomNode>

namespace {

// Sign names in zodiac order; BuildText upper-cases them for the heading and BuiltInName returns
// them as they are.
constexpr std::array<const char *, 12> Names = {
    "Aries", "Taurus", "Gemini", "Cancer", "Leo", "Virgo",
    "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

// Second paragraph of each text, written right before its \par, so the trailing space of most
// entries stays inside that paragraph.
constexpr std::array<const char *, 12> Qualities = {
    "Fiery, cardinal and the first Sun sign of Zodiac. ",
    "Earthly, fixed, second sign of Zodiac. ",
    "Airy, mutable, third Zodiac sign. ",
    "Watery, cardinal, fourth Zodiac sign. ",
    "Fiery, fixed, fifth Zodiac sign. ",
    "Earthly, mutable, sixth Zodiac sign.",
    "Airy, cardinal, seventh Zodiac sign. ",
    "Watery, fixed, eight Zodiac sign. ",
    "Fiery, mutable, ninth Zodiac sign. ",
    "Earthly, cardinal, tenth Zodiac sign. ",
    "Airy, fixed, eleventh Zodiac sign. ",
    "Watery, mutable, twelfth Zodiac sign. "};

// Closing paragraph of each text, which BuildText sets in bold.
constexpr std::array<const char *, 12> Rulers = {
    "Ruled by Mars, and Sun is exalted in Aries.",
    "Ruled by Venus, Moon is exalted in Taurus.",
    "Ruled by Mercury.",
    "Ruled by Moon, Jupiter exalted.",
    "Ruled by Sun.",
    "Ruled by Mercury.",
    "Saturn is exalted, ruled by Venus.",
    "Ruled by Mars.",
    "Ruled by Jupiter.",
    "Ruled by Saturn, Mars exalted.",
    "Ruled by Saturn and some say Uranus.",
    "Ruled by Jupiter, and some say Neptune."};

// The long description of each sign, forming the body paragraph. All four tables go into the RTF
// as they stand, with no escaping, so no entry may hold a backslash or a brace, which RTF would
// read as control text.
constexpr std::array<const char *, 12> Bodies = {
    // Aries
    "The epitome of will and courage, power. People born under Aries meet life head on: they "
    "are pioneers who would rather open a new road than follow an old one, and they are at their "
    "best when something has to be started, defended or won. Their energy is quick and warm, "
    "their honesty disarming; what they think is soon said, and what they want is soon "
    "attempted. They lead naturally, often without noticing that others have begun to follow. "
    "The same fire makes them impatient: waiting, routine and half-measures wear them out, and a "
    "quarrel can flare up as fast as it is forgotten. Aries forgives easily and bears no grudge, "
    "yet has to learn that persistence finishes what enthusiasm begins. Given a worthy challenge "
    "and room to act, an Aries is generous, loyal and brave, a friend who will stand in front "
    "when trouble comes.",
    // Taurus
    "Steady power of the Earth itself. Taurus people build slowly and build to last: patient, "
    "practical and reliable, they prefer a sure path to a quick one and rarely give up what they "
    "have set their hearts on. They love the good things of life, fine food, music, comfort and "
    "beauty that can be touched, and they have a gift for making any place feel like home. Calm "
    "on the surface, they are hard to provoke, but once roused their anger is long and deep. "
    "Their loyalty is of the same kind: given once and kept for years. Change does not come "
    "easily to them, and their firmness can turn into stubbornness when they feel pushed. Money, "
    "land and craft suit them well, for they value what is real and lasting. A Taurus friend is "
    "a rock in any storm.",
    // Gemini
    "The very essence of the mind. Geminis live through ideas, words and meetings: curious "
    "about everything, they read, ask, talk and connect people and thoughts with astonishing "
    "speed. Two sides of one person are often visible at once, the serious and the playful, the "
    "thinker and the talker, which makes them lively company and sometimes hard to pin down. "
    "They learn quickly, adapt to any situation and can do several things at the same time, yet "
    "boredom is their real enemy, and a task that has lost its novelty may be left half done. "
    "Their wit is sharp and their humour light; they charm with conversation rather than with "
    "display. Travel, writing, trade and teaching suit them well. What Gemini needs most is depth "
    "to match its breadth: a subject, a cause or a person worth staying with.",
    // Cancer
    "Deepest feelings and understanding. People of Cancer feel first and think afterwards, and "
    "their feelings are rarely wrong. Home, family and the people they love are the centre of "
    "their world; they protect them with a tenacity that surprises those who see only their "
    "gentle, shy surface. Their memory is long, for good and for ill: a kindness is remembered "
    "for a lifetime, and so is a hurt. Moods come and go like the tides of their ruling Moon, and "
    "when wounded they withdraw into their shell until the storm has passed. They are intuitive "
    "and sympathetic, often the first to notice that someone is unhappy, and their care is "
    "practical: a meal, a bed, a patient ear. Cancer is also shrewd with money and careful with "
    "what it owns. Security lets the great warmth of this sign flow freely.",
    // Leo
    "The brightest Sun, which is the ruler of Leo. Leos carry light into every room they "
    "enter: warm, generous, proud and creative, they want to shine and, at their best, they help "
    "others shine too. They are natural performers and leaders, happiest at the centre of "
    "things, and their loyalty and courage make them protectors of those in their care. A Leo's "
    "heart is large and open; praise nourishes it, and indifference hurts it more than open "
    "criticism. Their pride can become vanity and their confidence a need to dominate, yet they "
    "are rarely mean or petty, and they forgive with grandeur. They love play, children, art and "
    "celebration, and they bring dignity to whatever they do. Give Leo an audience and a noble "
    "purpose, and the whole company is warmed by its fire.",
    // Virgo
    "Prudence and analytical mind at its best. Virgos see what others miss: the detail that "
    "does not fit, the step that was skipped, the better way of doing a familiar task. Modest, "
    "precise and hard-working, they find satisfaction in being useful and in work done well, and "
    "they often serve others quietly without asking for thanks. Their minds are clear and "
    "critical, and their standards are high, first of all for themselves; this can make them "
    "worry too much or judge too sharply. Health, order, craft and knowledge interest them, and "
    "they are skilled at turning chaos into a working system. Behind their reserve lies real "
    "kindness and a dry sense of humour. Virgo's lesson is that imperfection is part of life; "
    "once it learns to relax, its help becomes a gift to everyone around it.",
    // Libra
    "Everybody's best friends. Librans are made for partnership: charming, tactful and fair, "
    "they seek harmony in every relationship and are skilled at making peace where others would "
    "take sides. Beauty matters to them, in art, in manners and in their surroundings, and they "
    "have an easy elegance that wins people over. They weigh every question carefully, seeing "
    "both sides so clearly that decisions can take a long time, and they may agree too readily "
    "just to avoid a quarrel. Yet their sense of justice is strong, and when something is truly "
    "unfair they stand firm with surprising strength. They work best with others, in law, "
    "diplomacy, design or wherever cooperation counts. A Libra brings balance to a group; its "
    "challenge is to keep its own centre while giving so much to others.",
    // Scorpio
    "Passion, strength, energy, will, deep and heavy emotions. Scorpios live intensely and "
    "rarely by halves: what they love, they love completely, and what they oppose, they oppose "
    "to the end. They are private, watchful and perceptive, seeing through masks and pretences, "
    "and they keep their own secrets well. Their willpower is enormous; it lets them survive "
    "crises that would break others and rise again transformed. They are drawn to hidden things: "
    "research, medicine, psychology, the mysteries of life and death. Loyal friends and fearless "
    "allies, they can also be jealous, suspicious and slow to forgive when trust is betrayed. "
    "Power interests them, and used well it becomes a force for healing and renewal. Scorpio "
    "teaches that depth is not darkness, and that real strength lies in letting go.",
    // Sagittarius
    "Ambition, high ranks, freedom, lofty ideas, high standards, nobility, strength, "
    "enthusiasm, and an unquenchable hope. Sagittarians are the travellers and philosophers of "
    "the zodiac, always aiming their arrow at a far horizon, whether a distant country, a great "
    "idea or a better world. They are frank, cheerful and generous, with a humour that lifts "
    "everyone's spirits, and they speak the truth as they see it, sometimes more bluntly than "
    "tact would allow. Routine and restriction stifle them; they need space, movement and "
    "meaning. Study, teaching, law, sport and faith attract them, and they are often lucky, "
    "because they expect good things to happen. Their faults are restlessness and promises made "
    "too easily, but their optimism is genuine and contagious. Sagittarius reminds us that life "
    "is an adventure worth living fully.",
    // Capricorn
    "Position, seriousness, firmness, depths of understanding. Capricorns climb: patiently, "
    "step by step, they pursue long-term goals and seldom lose sight of the summit. Responsible, "
    "disciplined and practical, they take their duties seriously and often carry more than their "
    "share from an early age. They respect tradition, structure and earned authority, and they "
    "make excellent organisers and managers. Their reserve can look cold, but those close to them "
    "know a loyal heart and a dry, surprising wit that grows warmer with the years; many "
    "Capricorns seem old when young and young when old. They can be too hard on themselves, "
    "measuring their worth by achievement alone, and need to learn that rest is not failure. "
    "Steady as a mountain, Capricorn builds things that outlast it.",
    // Aquarius
    "Revolution, new ideas, inventions, freedom, secrets, mind games, modern media, science, "
    "friendship and the future. Aquarians think ahead of their time: independent and original, "
    "they question the rules and imagine how things could be done differently and better. They "
    "care about humanity as a whole, about fairness, progress and the freedom of the individual, "
    "and they are often found in groups, networks and causes. Friendly and open with everyone, "
    "they can nevertheless seem detached, for they value ideas and principles above passing "
    "emotions and guard their own freedom closely. Their originality can turn into "
    "contrariness, and their convictions into stubbornness. Technology, science, social work and "
    "every new field attract them. Aquarius brings fresh air into stale rooms and reminds us that "
    "tomorrow is made by those who dare to be different.",
    // Pisces
    "Mystery, imagination, arts, irrational behaviour, or rational use of irrational facts, "
    "compassion and dreams. Pisceans live close to the invisible: sensitive, intuitive and "
    "deeply compassionate, they feel the moods of people and places as if they were their own. "
    "Their imagination is rich, and it often finds its way into music, poetry, painting, theatre "
    "or spiritual life. They give generously and forgive easily, and they are drawn to help "
    "those who suffer. The same openness makes them vulnerable: harsh reality can overwhelm "
    "them, and they may escape into dreams or let others decide for them. Their strength lies "
    "not in force but in understanding, adaptability and faith. When they trust their inner voice "
    "and give their dreams a form, Pisceans can achieve what logic alone never could."};

// Writes one sign's RTF in a fixed order: the header with its font table, the colour table, then
// heading, quality, an empty paragraph, body and ruler, each ended by \par. k must be 0..11, since
// it indexes the tables directly.
QString BuildText(int k)
{
    const bool aries = k == 0;
    const bool taurus = k == 1;
    // The font table always declares f0 as Arial and f1 as Arial CYR with charset 204. The heading
    // switches to \f1, so every later paragraph is set in f1. The table group is left open here so
    // Aries can append two more fonts before it is closed.
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang3098"
                                 "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
                                 "{\\f1\\fswiss\\fprq2\\fcharset204{\\*\\fname Arial;}Arial CYR;}");
    // Only Aries declares these fonts, and no paragraph in the text selects them.
    if (aries)
        rtf += QStringLiteral("{\\f2\\fnil\\fcharset0 Arial;}{\\f3\\fswiss\\fcharset128 Tahoma;}");
    // Closes the font table group opened in the header string.
    rtf += QStringLiteral("}\n");

    // The empty entry before the first semicolon is colour 0, the reader's automatic colour, so
    // \cf1 is grey (128,128,128) in every variant. The later indices differ: Aries has 2 black and
    // 3 blue (0,0,160); Taurus has 2 blue and 3 black; the others have only 2 blue. The body picks
    // \cf3 for Aries and \cf2 otherwise, which gives the same blue in each table.
    if (aries)
        rtf += QStringLiteral("{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue0;"
                              "\\red0\\green0\\blue160;\\red102\\green102\\blue153;}\n");
    else if (taurus)
        rtf += QStringLiteral("{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue160;"
                              "\\red0\\green0\\blue0;}\n");
    else
        rtf += QStringLiteral("{\\colortbl ;\\red128\\green128\\blue128;\\red0\\green0\\blue160;}\n");

    // Heading: grey, bold, 10 point.
    rtf += QStringLiteral("\\viewkind4\\uc1\\pard\\cf1\\lang1033\\b\\f0\\fs20 ")
           + QString::fromLatin1(Names[size_t(k)]).toUpper() + QStringLiteral("\\lang2057\\f1\\par\n");
    // Quality, still bold, in the default colour (Aries: black from the table).
    rtf += (aries ? QStringLiteral("\\cf2 ") : QStringLiteral("\\cf0 "))
           + QString::fromLatin1(Qualities[size_t(k)]) + QStringLiteral("\\par\n");
    // An empty paragraph; some signs switch bold off here.
    const bool boldOffHere = k == 2 || k == 4 || k == 8 || k == 9 || k == 10 || k == 11;
    // Signs 2, 4, 8, 9, 10 and 11 turn bold off before the empty paragraph; the rest keep bold
    // through it. The \b0 at the start of the body switches it off for all, so the body looks the
    // same either way.
    rtf += boldOffHere ? QStringLiteral("\\b0\\par\n") : QStringLiteral("\\par\n");
    // The body in dark blue, not bold.
    rtf += (aries ? QStringLiteral("\\cf3\\b0 ") : QStringLiteral("\\cf2\\b0 "))
           + QString::fromLatin1(Bodies[size_t(k)]) + QStringLiteral("\\par\n");
    // The ruler, bold; then the colour reset.
    rtf += QStringLiteral("\\b ") + QString::fromLatin1(Rulers[size_t(k)])
           + QStringLiteral("\\par\n\\cf0\\b0 }\n");
    // The text ends with \cf0\b0 and the brace that closes the \rtf1 group opened in the header,
    // so each sign gets one complete RTF document.
    return rtf;
}

} // namespace

// Fills both arrays for indices 0 to 11 once, so later lookups never rebuild text.
TStandardDescriptions::TStandardDescriptions()
{
    for (int k = 0; k < 12; ++k) {
        m_names[size_t(k)] = BuiltInName(k);
        m_texts[size_t(k)] = BuildText(k);
    }
}

// Looks the English name up in Names after passing the index through wrap; the constructor calls
// it only with 0..11.
QString TStandardDescriptions::BuiltInName(int k)
{
    return QString::fromLatin1(Names[size_t(wrap(k))]);
}

// The index comes from StandardSignOfDate, so the name follows the computed sign even when a fixed
// or months definition is loaded; 5 January gives index 9.
QString TStandardDescriptions::NameOfDate(TDateTime date) const
{
    return NameOf(StandardSignOfDate(date));
}

// Gathers what the sign view shows for sign k: the picture of that sign under the definition, and
// either the built-in RTF or the definition's own description.
TSignTexts ShowSignTexts(const TZodiacDefinition &def, const TStandardDescriptions &texts, int k,
                         TDateTime selectedDate)
{
    TSignTexts t;
    // The picture index comes from sign k in every branch, including the early return below.
    t.pictureIndex = def.SignAt(k).pictureIndex;
    if (!def.HasOwnDescriptions()) {
        t.kind = TSignTexts::Rtf;
        // The built-in text is chosen by the selected date's computed sign, not by k. With k = 0
        // and a selected date of 5 January, the view shows the text of index 9 beside the picture
        // of sign 0.
        t.rtf = texts.TextOf(StandardSignOfDate(selectedDate));
        return t;
    }
    const QDomElement description = def.DescriptionElement(k);
    const QDomNode first = description.firstChild();
    // An element with no child node gives Empty, and both t.rtf and t.lines stay empty.
    if (first.isNull()) {
        t.kind = TSignTexts::Empty;
    } else if (first.isCDATASection()) {
        t.kind = TSignTexts::Rtf;
        t.rtf = description.text();
    } else {
        t.kind = TSignTexts::Lines;
        // Each child node adds one line: an element its text(), any other node, such as a text or
        // comment node, its nodeValue.
        for (QDomNode n = first; !n.isNull(); n = n.nextSibling())
            t.lines << (n.isElement() ? n.toElement().text() : n.nodeValue());
    }
    return t;
}
