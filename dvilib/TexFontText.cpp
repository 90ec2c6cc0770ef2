/*
 * Maps the character codes of TeX and PostScript math fonts to 16-bit text characters, and
 * combines accent marks with the letters beneath them. FontTextOf picks a layout from a font's
 * name. FontTextChar turns each code into a character through that layout's table or function,
 * giving 0 where a code is only a piece of a larger glyph. IsAccentMark, JoinAccent and LoneMark
 * handle the marks. MarkCovers and MarkJoins decide from positions whether a mark belongs to a
 * letter. The intended order is to map each glyph first, then join the marks that lie over or
 * before a letter.
 */
#include "dvilib/TexFontText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dvilib/TexTextEncodings.h"

namespace {

using vrcodes::FontText;

// Two marks that stand for no character of their own. The OT1 layout emits the first at code 0x20,
// the OMS table emits the second, and both exist only to be combined through kJoins.
constexpr char16_t kPolishSlash = 0x0337, kNegation = 0x0338;

// Math italic: Greek, harpoons, old-style figures, italic letters.
constexpr char16_t kOML[128] = {
    0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5,
    0x03A6, 0x03A8, 0x03A9, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03F5,
    0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
    0x03BE, 0x03C0, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D5, 0x03C7,
    // 0x20: psi, omega, the variants, harpoons, hooks (pieces), triangles
    0x03C8, 0x03C9, 0x03B5, 0x03D1, 0x03D6, 0x03F1, 0x03C2, 0x03C6,
    0x21BC, 0x21BD, 0x21C0, 0x21C1, 0x0000, 0x0000, 0x25B9, 0x25C3,
    '0', '1', '2', '3', '4', '5', '6', '7',
    '8', '9', '.', ',', '<', '/', '>', 0x22C6,
    0x2202, 'A', 'B', 'C', 'D', 'E', 'F', 'G',
    'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W',
    'X', 'Y', 'Z', 0x266D, 0x266E, 0x266F, 0x2323, 0x2322,
    0x2113, 'a', 'b', 'c', 'd', 'e', 'f', 'g',
    'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w',
    // dotless i and j, Weierstrass p; the vector and tie accents are pieces
    'x', 'y', 'z', 0x0131, 0x0237, 0x2118, 0x0000, 0x0000,
};

// Math symbols: operators, relations, arrows, script capitals, delimiters.
constexpr char16_t kOMS[128] = {
    0x2212, 0x22C5, 0x00D7, 0x2217, 0x00F7, 0x22C4, 0x00B1, 0x2213,
    0x2295, 0x2296, 0x2297, 0x2298, 0x2299, 0x25EF, 0x2218, 0x2219,
    0x224D, 0x2261, 0x2286, 0x2287, 0x2264, 0x2265, 0x2AAF, 0x2AB0,
    0x223C, 0x2248, 0x2282, 0x2283, 0x226A, 0x226B, 0x227A, 0x227B,
    0x2190, 0x2192, 0x2191, 0x2193, 0x2194, 0x2197, 0x2198, 0x2243,
    0x21D0, 0x21D2, 0x21D1, 0x21D3, 0x21D4, 0x2196, 0x2199, 0x221D,
    // prime, infinity, element, owns, triangles, negation, the mapsto piece
    0x2032, 0x221E, 0x2208, 0x220B, 0x25B3, 0x25BD, kNegation, 0x0000,
    0x2200, 0x2203, 0x00AC, 0x2205, 0x211C, 0x2111, 0x22A4, 0x22A5,
    0x2135, 'A', 'B', 'C', 'D', 'E', 'F', 'G',
    'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W',
    'X', 'Y', 'Z', 0x222A, 0x2229, 0x228E, 0x2227, 0x2228,
    0x22A2, 0x22A3, 0x230A, 0x230B, 0x2308, 0x2309, '{', '}',
    0x27E8, 0x27E9, '|', 0x2016, 0x2195, 0x21D5, '\\', 0x2240,
    0x221A, 0x2A3F, 0x2207, 0x222B, 0x2294, 0x2293, 0x2291, 0x2292,
    0x00A7, 0x2020, 0x2021, 0x00B6, 0x2663, 0x2662, 0x2661, 0x2660,
};

// Math extension: delimiters in four sizes, large operators, radicals;
// the pieces that build larger ones are no characters.
constexpr char16_t kOMX[128] = {
    '(', ')', '[', ']', 0x230A, 0x230B, 0x2308, 0x2309,
    '{', '}', 0x27E8, 0x27E9, '|', 0x2016, '/', '\\',
    '(', ')', '(', ')', '[', ']', 0x230A, 0x230B,
    0x2308, 0x2309, '{', '}', 0x27E8, 0x27E9, '/', '\\',
    '(', ')', '[', ']', 0x230A, 0x230B, 0x2308, 0x2309,
    '{', '}', 0x27E8, 0x27E9, '/', '\\', '/', '\\',
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0x27E8, 0x27E9, 0x2A06, 0x2A06,
    0x222E, 0x222E, 0x2A00, 0x2A00, 0x2A01, 0x2A01, 0x2A02, 0x2A02,
    0x2211, 0x220F, 0x222B, 0x22C3, 0x22C2, 0x2A04, 0x22C0, 0x22C1,
    0x2211, 0x220F, 0x222B, 0x22C3, 0x22C2, 0x2A04, 0x22C0, 0x22C1,
    // coproducts, wide hats and tildes (accents), brackets, radicals
    0x2210, 0x2210, 0, 0, 0, 0, 0, 0,
    '[', ']', 0x230A, 0x230B, 0x2308, 0x2309, '{', '}',
    0x221A, 0x221A, 0x221A, 0x221A, 0x221A, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

// AMS symbols, font A.
constexpr char16_t kMsam[128] = {
    0x22A1, 0x229E, 0x22A0, 0x25A1, 0x25A0, 0x25AA, 0x25CA, 0x29EB,
    0x21BB, 0x21BA, 0x21CC, 0x21CB, 0x229F, 0x22A9, 0x22AA, 0x22A8,
    0x21A0, 0x219E, 0x21C7, 0x21C9, 0x21C8, 0x21CA, 0x21BE, 0x21C2,
    0x21BF, 0x21C3, 0x21A3, 0x21A2, 0x21C6, 0x21C4, 0x21B0, 0x21B1,
    0x21DD, 0x21AD, 0x21AB, 0x21AC, 0x2257, 0x227F, 0x2273, 0x2A86,
    0x22B8, 0x2234, 0x2235, 0x2251, 0x225C, 0x227E, 0x2272, 0x2A85,
    // 0x39: a piece of the dashed arrows
    0x2A95, 0x2A96, 0x22DE, 0x22DF, 0x227C, 0x2266, 0x2A7D, 0x2276,
    0x2035, 0x0000, 0x2253, 0x2252, 0x227D, 0x2267, 0x2A7E, 0x2277,
    // 0x4B, 0x4C: heads of the dashed arrows
    0x228F, 0x2290, 0x22B3, 0x22B2, 0x22B5, 0x22B4, 0x2605, 0x226C,
    0x25BC, 0x25B6, 0x25C0, 0x0000, 0x0000, 0x25B3, 0x25B2, 0x25BD,
    0x2256, 0x22DA, 0x22DB, 0x2A8B, 0x2A8C, 0x00A5, 0x21DB, 0x21DA,
    0x2713, 0x22BB, 0x22BC, 0x2A5E, 0x2220, 0x2221, 0x2222, 0x221D,
    0x2323, 0x2322, 0x22D0, 0x22D1, 0x22D3, 0x22D2, 0x22CF, 0x22CE,
    0x22CB, 0x22CC, 0x2AC5, 0x2AC6, 0x224F, 0x224E, 0x22D8, 0x22D9,
    0x231C, 0x231D, 0x00AE, 0x24C8, 0x22D4, 0x2214, 0x223D, 0x22CD,
    0x231E, 0x231F, 0x2720, 0x2201, 0x22BA, 0x229A, 0x229B, 0x229D,
};

// AMS symbols, font B: negated relations, blackboard capitals, Hebrew,
// variants. The negated forms Unicode has no character for give nothing;
// blackboard capitals outside the 16-bit range are the plain letters.
constexpr char16_t kMsbm[128] = {
    0x2268, 0x2269, 0x2270, 0x2271, 0x226E, 0x226F, 0x2280, 0x2281,
    0x2268, 0x2269, 0x0000, 0x0000, 0x2A87, 0x2A88, 0x22E0, 0x22E1,
    0x22E8, 0x22E9, 0x22E6, 0x22E7, 0x0000, 0x0000, 0x2AB5, 0x2AB6,
    0x2AB9, 0x2ABA, 0x2A89, 0x2A8A, 0x2241, 0x2247, 0x2571, 0x2572,
    0x228A, 0x228B, 0x0000, 0x0000, 0x2ACB, 0x2ACC, 0x2ACB, 0x2ACC,
    0x228A, 0x228B, 0x2288, 0x2289, 0x2226, 0x2224, 0x2224, 0x2226,
    0x22AC, 0x22AE, 0x22AD, 0x22AF, 0x22ED, 0x22EC, 0x22EA, 0x22EB,
    0x219A, 0x219B, 0x21CD, 0x21CF, 0x21CE, 0x21AE, 0x22C7, 0x2205,
    0x2204, 'A', 'B', 0x2102, 'D', 'E', 'F', 'G',
    0x210D, 'I', 'J', 'K', 'L', 'M', 0x2115, 'O',
    0x2119, 0x211A, 0x211D, 'S', 'T', 'U', 'V', 'W',
    'X', 'Y', 0x2124, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x2132, 0x2141, 0x0000, 0x0000, 0x0000, 0x0000, 0x2127, 0x00F0,
    0x2242, 0x2136, 0x2137, 0x2138, 0x22D6, 0x22D7, 0x22C9, 0x22CA,
    0x2223, 0x2225, 0x2216, 0x223C, 0x2248, 0x224A, 0x2AB8, 0x2AB7,
    0x21B6, 0x21B7, 0x03DD, 0x03F0, 'k', 0x210F, 0x210F, 0x03F6,
};

// The Symbol font's upper half from 0xA0: the Euro, relations, arrows,
// set operators, the summation; the pieces of large delimiters and
// integrals are no characters. Its Upsilon with hooks is TeX's \Upsilon.
constexpr char16_t kSymbolHigh[96] = {
    0x20AC, 0x03A5, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x0000, 0x0000, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x27E9, 0x222B, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
};

// Symbol's codes from 'A' to 'z': Greek letters in the order of its codes.
constexpr char16_t kSymbolGreek[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ[∴]⊥_`αβχδεφγηιϕκλμνοπθρστυϖωξψζ";

// The switch handles the ASCII codes where Symbol's glyph differs from the ASCII character. Code
// 0x60 is caught here before the Greek range below, which would otherwise return the string's
// backtick.
unsigned short SymbolText(unsigned char code) {
    switch (code) {
    case 0x22: return 0x2200;
    case 0x24: return 0x2203;
    case 0x27: return 0x220B;
    case 0x2A: return 0x2217;
    case 0x2D: return 0x2212;
    case 0x40: return 0x2245;
    case 0x60: return 0;  // the radical's extension
    case 0x7E: return 0x223C;
    default: break;
    }
    // kSymbolGreek has exactly 58 characters, one for each code from 'A' (index 0) to 'z' (index
    // 57). For example, 'a' is index 32, the first lowercase letter after the 26 capitals and the
    // six signs between them.
    if (code >= 'A' && code <= 'z') return kSymbolGreek[code - 'A'];
    if (code >= 0x20 && code < 0x7F) return code;
    // The high table has 96 entries covering 0xA0 to 0xFF, so 0xA5 reads index 5. Control codes
    // and 0x7F to 0x9F give 0.
    return code >= 0xA0 ? kSymbolHigh[code - 0xA0] : 0;
}

// PazoMath: Symbol's codes, with the two epsilons the other way round, the
// variant rho at an ASCII code, a dotless j, a coproduct and accents.
unsigned short PazoMathText(unsigned char code) {
    // These cases override Symbol's mapping before the fallback to SymbolText. Code 0x65 lies in
    // the Greek range, so it has to be caught here.
    switch (code) {
    case 0x23: return 0x03B5;
    case 0x24: return 0x03F1;
    case 0x65: return 0x03F5;
    case 0x3F: return 0;  // an accent
    case 0xE0: return 0;  // the tie accent
    case 0xE2: return 0x0237;
    case 0xE4: return 0x2210;
    default: return SymbolText(code);
    }
}

unsigned short OT1Text(unsigned char code) {
    // OT1's code 0x20 is the slash piece that JoinAccent combines with L or l. Every other code
    // uses the shared OT1 table.
    return code == 0x20 ? kPolishSlash : vrcodes::OT1ToUnicode(code);
}

// OT1's typewriter variant: arrows and a straight quote in place of the
// dash ligatures' neighbours, a visible space, and ASCII throughout.
unsigned short OT1TypewriterText(unsigned char code) {
    switch (code) {
    case 11: return 0x2191;
    case 12: return 0x2193;
    case 13: return '\'';
    case 14: return 0x00A1;
    case 15: return 0x00BF;
    case 0x20: return 0x2423;
    case 0x7F: return 0x00A8;
    // Codes below 0x20 that the switch does not list use the shared OT1 table. Printable ASCII
    // passes through unchanged, and codes 0x80 and above give 0.
    default: return code < 0x20 ? vrcodes::OT1ToUnicode(code) : code < 0x80 ? code : 0;
    }
}

struct Family {
    const char* name;
    FontText layout;
};

// Each name here is a family name without its design size. FontTextOf strips the trailing digits
// before comparing against this table.
constexpr Family kFamilies[] = {
    {"cmr", FontText::kOT1},       {"cmb", FontText::kOT1},        {"cmbx", FontText::kOT1},
    {"cmbxsl", FontText::kOT1},    {"cmsl", FontText::kOT1},       {"cmss", FontText::kOT1},
    {"cmssbx", FontText::kOT1},    {"cmssi", FontText::kOT1},      {"cmssdc", FontText::kOT1},
    {"cmssq", FontText::kOT1},     {"cmssqi", FontText::kOT1},     {"cmcsc", FontText::kOT1},
    {"cmdunh", FontText::kOT1},    {"cmff", FontText::kOT1},       {"cmfib", FontText::kOT1},
    {"cminch", FontText::kOT1},    {"cmvtt", FontText::kOT1},      {"lcmss", FontText::kOT1},
    {"lcmssb", FontText::kOT1},    {"lcmssi", FontText::kOT1},     {"cmti", FontText::kOT1Italic},
    {"cmbxti", FontText::kOT1Italic}, {"cmu", FontText::kOT1Italic}, {"cmfi", FontText::kOT1Italic},
    {"cmtt", FontText::kOT1Typewriter}, {"cmsltt", FontText::kOT1Typewriter},
    {"cmitt", FontText::kOT1Typewriter}, {"cmtcsc", FontText::kOT1Typewriter},
    {"cmmi", FontText::kOML},      {"cmmib", FontText::kOML},      {"lmmi", FontText::kOML},
    {"lmmib", FontText::kOML},     {"cmsy", FontText::kOMS},       {"cmbsy", FontText::kOMS},
    {"lmsy", FontText::kOMS},      {"lmbsy", FontText::kOMS},      {"cmex", FontText::kOMX},
    {"lmex", FontText::kOMX},      {"msam", FontText::kMsam},      {"msbm", FontText::kMsbm},
};

// PostScript math fonts, by their whole names.
constexpr Family kMathFonts[] = {
    {"psyr", FontText::kSymbol},     {"psyro", FontText::kSymbol},    {"fplmr", FontText::kPazoMath},
    {"fplmri", FontText::kPazoMath}, {"fplmb", FontText::kPazoMath},  {"fplmbi", FontText::kPazoMath},
    {"fplmbb", FontText::kBlackboard},
};

// Latin Modern's OT1 fonts: "rm-lm" and a Computer Modern-like family.
FontText LatinModernOT1(std::string_view family) {
    // The argument is what follows "rm-lm". An empty rest, as in "rm-lm10", gives kAsDrawn, and
    // any rest starting with 't' counts as typewriter.
    if (family.empty()) return FontText::kAsDrawn;
    if (family[0] == 't') return FontText::kOT1Typewriter;
    if (family == "ri" || family == "bxi" || family == "u") return FontText::kOT1Italic;
    return FontText::kOT1;
}

// Pairs of a mark and the letters it combines with, with their results.
struct Joins {
    char16_t mark;
    const char16_t* letters;
    const char16_t* results;
};

// Each results string is aligned with its letters string character by character. JoinAccent uses
// the first entry whose mark matches.
constexpr Joins kJoins[] = {
    {0x0060, u"AEIOUaeiouNnWwYy", u"ÀÈÌÒÙàèìòùǸǹẀẁỲỳ"},
    {0x00B4, u"AEIOUYaeiouyCcNnSsZzLlRrGgWw", u"ÁÉÍÓÚÝáéíóúýĆćŃńŚśŹźĹĺŔŕǴǵẂẃ"},
    {0x02C6, u"AEIOUaeiouCcGgHhJjSsWwYy", u"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ"},
    {0x02DC, u"ANOanoIiUuEeYy", u"ÃÑÕãñõĨĩŨũẼẽỸỹ"},
    {0x00A8, u"AEIOUaeiouyYWwHhtx", u"ÄËÏÖÜäëïöüÿŸẄẅḦḧẗẍ"},
    {0x02DD, u"OoUu", u"ŐőŰű"},
    {0x02DA, u"AaUuwy", u"ÅåŮůẘẙ"},
    {0x02C7, u"CcDdEeNnRrSsTtZzAaIiOoUuGgKkjLlHh", u"ČčĎďĚěŇňŘřŠšŤťŽžǍǎǏǐǑǒǓǔǦǧǨǩǰĽľȞȟ"},
    {0x02D8, u"AaEeGgIiOoUu", u"ĂăĔĕĞğĬĭŎŏŬŭ"},
    {0x00AF, u"AaEeIiOoUuYyGg", u"ĀāĒēĪīŌōŪūȲȳḠḡ"},
    {0x02D9, u"CcEeGgIZzAaOoBbDdFfHhMmNnPpRrSsTtWwXxYy", u"ĊċĖėĠġİŻżȦȧȮȯḂḃḊḋḞḟḢḣṀṁṄṅṖṗṘṙṠṡṪṫẆẇẊẋẎẏ"},
    {0x00B8, u"CcSsTtGgKkLlNnRrEeDdHh", u"ÇçŞşŢţĢģĶķĻļŅņŖŗȨȩḐḑḨḩ"},
    {0x02DB, u"AaEeIiUuOo", u"ĄąĘęĮįŲųǪǫ"},
    {kPolishSlash, u"Ll", u"Łł"},
    {kNegation, u"=<>≤≥∼≃≈≡⊂⊃⊆⊇∈∋≺≻⪯⪰|∥⊢⊨", u"≠≮≯≰≱≁≄≉≢⊄⊅⊈⊉∉∌⊀⊁⋠⋡∤∦⊬⊭"},
};

} // namespace

namespace vrcodes {

// A null name, or a name without trailing digits that is not one of the whole math-font names,
// keeps the codes as drawn.
FontText FontTextOf(const char* fontName) {
    if (!fontName) return FontText::kAsDrawn;
    std::string_view name(fontName);
    // Whole-name math fonts are matched before stripping, since names like "psyr" carry no design
    // size.
    for (const Family& f : kMathFonts)
        if (name == f.name) return f.layout;
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
    // Nothing was stripped, as with a bare "cmr", so the name is not recognised.
    if (name.size() == std::strlen(fontName)) return FontText::kAsDrawn;  // no design size
    constexpr std::string_view kLatinModern = "rm-lm";
    // Example: "rm-lmtt10" is stripped to "rm-lmtt", and the rest "tt" gives the typewriter
    // layout.
    if (name.substr(0, kLatinModern.size()) == kLatinModern) return LatinModernOT1(name.substr(kLatinModern.size()));
    for (const Family& f : kFamilies)
        if (name == f.name) return f.layout;
    return FontText::kAsDrawn;
}

unsigned short FontTextChar(FontText layout, unsigned char code) {
    switch (layout) {
    case FontText::kOT1: return OT1Text(code);
    case FontText::kOT1Italic: return code == '$' ? 0x00A3 : OT1Text(code);
    case FontText::kOT1Typewriter: return OT1TypewriterText(code);
    // The five table layouts have only 128 entries, so codes 128 and up give 0.
    case FontText::kOML: return code < 128 ? kOML[code] : 0;
    case FontText::kOMS: return code < 128 ? kOMS[code] : 0;
    case FontText::kOMX: return code < 128 ? kOMX[code] : 0;
    case FontText::kMsam: return code < 128 ? kMsam[code] : 0;
    case FontText::kMsbm: return code < 128 ? kMsbm[code] : 0;
    case FontText::kSymbol: return SymbolText(code);
    case FontText::kPazoMath: return PazoMathText(code);
    // Blackboard fonts reuse kMsbm's capitals, which sit at their ASCII positions 0x41 to 0x5A.
    // Every other code passes through unchanged.
    case FontText::kBlackboard: return code >= 'A' && code <= 'Z' ? kMsbm[code] : code;
    case FontText::kAsDrawn: break;
    }
    return code;
}

// A code counts as a mark exactly when it is the mark of some kJoins entry.
bool IsAccentMark(unsigned short c) {
    for (const Joins& j : kJoins)
        if (j.mark == c) return true;
    return false;
}

unsigned short LoneMark(unsigned short mark) {
    // The slash and negation pieces have no standalone form, so they give 0. Any other mark stays
    // as itself.
    return mark == kPolishSlash || mark == kNegation ? 0 : mark;
}

unsigned short JoinAccent(unsigned short mark, unsigned short letter) {
    // Dotless i and j take accents as the plain letters. The negation entry joins symbols, not
    // letters, so it is excluded here.
    if (mark != kNegation) {
        if (letter == 0x0131) letter = 'i';
        if (letter == 0x0237) letter = 'j';
    }
    for (const Joins& j : kJoins) {
        if (j.mark != mark) continue;
        const std::u16string_view letters(j.letters), results(j.results);
        // Example: the second entry with 'e' finds k = 7 and returns the eighth character of its
        // results. A letter that is absent gives 0, and the size test guards results shorter than
        // letters.
        const size_t k = letters.find(char16_t(letter));
        return k == std::u16string_view::npos || k >= results.size() ? 0 : results[k];
    }
    return 0;
}

bool MarkCovers(int markX, int markY, int markWidth, int letterX, int letterY, int letterWidth, int letterHeight) {
    // The mark's horizontal middle must fall inside the letter's span. 64-bit sums avoid overflow,
    // and a letter of width 0 still spans one unit. Example: a mark at 100 with width 40 has its
    // middle at 120, which lies inside a letter spanning 110 to 140.
    const int64_t middle = int64_t(markX) + markWidth / 2;
    if (middle < letterX || middle >= int64_t(letterX) + std::max(letterWidth, 1)) return false;
    // Baselines may differ by at most the letter's height, where a negative height counts as 0.
    // With letters at 500 and height 50, a mark at 480 passes.
    return std::llabs(int64_t(letterY) - markY) <= std::max<int64_t>(letterHeight, 0);
}

bool MarkJoins(unsigned short mark, int markX, int markY, int markWidth, int letterX, int letterY, int letterWidth,
               int letterHeight) {
    if (MarkCovers(markX, markY, markWidth, letterX, letterY, letterWidth, letterHeight)) return true;
    // A negation piece on the same baseline, starting at or before the letter, also joins when its
    // middle falls at most an eighth of the letter's width before it. A letter at 200 with width
    // 80 gives a threshold of 190, so a mark at 170 with width 40 (middle at 190) joins.
    return mark == kNegation && markY == letterY && markX <= letterX &&
           int64_t(markX) + markWidth / 2 >= int64_t(letterX) - std::max(letterWidth, 0) / 8;
}

} // namespace vrcodes
