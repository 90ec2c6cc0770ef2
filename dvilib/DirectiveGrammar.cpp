/*
 * Parses the text of single specials into typed values: colours, HTML and hypertext links and
 * anchors, pictures by name, plotfile and psfile inclusions, and binary picture specials. Each
 * parser returns an empty optional when the text does not fit its form. The text parsers use the
 * NUL behind a special as the stop for every scan, while the binary parser checks an explicit
 * length.
 */
#include "dvilib/DirectiveGrammar.h"

#include <cstring>
#include <string>

#include "dvilib/ColourModels.h"
#include "dvilib/DirectiveScan.h"

namespace vrspecial {

namespace {

// The text between a pair of double quotes at p; *end is set after the
// closing quote.
bool Quoted(unsigned char* p, String8* value, unsigned char** end) {
    // There are no escapes: the first later quote closes the string, and an unclosed quote fails
    // without touching *value or *end.
    if (*p != '"') return false;
    unsigned char* close = reinterpret_cast<unsigned char*>(std::strchr(reinterpret_cast<char*>(p + 1), '"'));
    if (!close) return false;
    *value = String8(std::string(reinterpret_cast<char*>(p + 1), size_t(close - p - 1)).c_str());
    *end = close + 1;
    return true;
}

// "key" then blanks, "=", blanks: the position after them, or null.
unsigned char* KeyEquals(unsigned char* p, const char* key) {
    if (!IsKeyword(p, key)) return nullptr;
    p = SkipBlanks(p + std::strlen(key));
    if (*p != '=') return nullptr;
    return SkipBlanks(p + 1);
}

// n reals, each after blanks; the position after the last, or null.
unsigned char* Reals(unsigned char* p, double* out, int n) {
    // Stops at the first value that does not parse and returns null; the remaining entries of out
    // are then left unset.
    for (int i = 0; i < n && p; ++i) p = NextReal(SkipBlanks(p), &out[i]);
    return p;
}

// A word that starts at p and ends at a blank or the NUL.
bool WordIs(const unsigned char* p, const char* word) {
    const size_t n = std::strlen(word);
    // The match is case-sensitive, and the byte after the word must be a blank, a control byte or
    // the NUL, so "rgbx" is not the model rgb.
    return std::strncmp(reinterpret_cast<const char*>(p), word, n) == 0 && (p[n] == 0 || p[n] <= 32);
}

// A colour of TeX's colour packages (a model and its values, or a name)
// followed by nothing but blanks.
bool TexColour(unsigned char* p, COLORREF* colour) {
    static const struct {
        const char* model;
        int values;
    } kModels[] = {{"rgb", 3}, {"cmyk", 4}, {"gray", 1}, {"hsb", 3}};
    p = SkipBlanks(p);
    for (const auto& m : kModels) {
        if (!WordIs(p, m.model)) continue;
        double v[4];
        p = Reals(p + std::strlen(m.model), v, m.values);
        if (!p || *SkipBlanks(p)) return false;
        switch (m.values) {
        case 4: *colour = CmykColour(v[0], v[1], v[2], v[3]); break;
        case 1: *colour = ColorFromReals(v[0], v[0], v[0]); break;
        // rgb and hsb both take three values and are told apart by the model's first letter.
        default: *colour = m.model[0] == 'h' ? HsbColour(v[0], v[1], v[2]) : ColorFromReals(v[0], v[1], v[2]);
        }
        return true;
    }
    // With no model word, the text is taken as one name made of bytes above 32, and only blanks
    // may follow it.
    unsigned char* end = p;
    while (*end > 32) ++end;
    return *SkipBlanks(end) == 0 && NamedColour(reinterpret_cast<const char*>(p), size_t(end - p), colour);
}

} // namespace

std::optional<ColourSpecial> ParseColour(unsigned char* t) {
    ColourSpecial s;
    // Both pop forms return s as constructed, so the op a ColourSpecial starts with stands for the
    // pop.
    if (IsKeyword(t, "colorpop:")) return s;
    static const struct {
        const char* word;
        ColourSpecial::Op op;
    } kOwn[] = {{"colorpush:", ColourSpecial::kPush},
                {"color:", ColourSpecial::kSet},
                {"backgroundcolor:", ColourSpecial::kBackground}};
    for (const auto& own : kOwn) {
        if (!IsKeyword(t, own.word)) continue;
        double rgb[3];
        unsigned char* p = Reals(t + std::strlen(own.word), rgb, 3);
        // Only color: needs nothing but blanks after its three reals; colorpush: and
        // backgroundcolor: ignore trailing text.
        if (!p || (own.op == ColourSpecial::kSet && !RestIsBlank(p))) return std::nullopt;
        s.op = own.op;
        s.colour = ColorFromReals(rgb[0], rgb[1], rgb[2]);
        return s;
    }
    unsigned char* p;
    // The word must be followed by a blank, as in the registry's prefix "background "; t[10] and
    // t[5] are the bytes just after "background" and "color".
    if (IsKeyword(t, "background") && t[10] && t[10] <= 32) {
        s.op = ColourSpecial::kBackground;
        p = t + 10;
    } else if (IsKeyword(t, "color") && t[5] && t[5] <= 32) {
        p = SkipBlanks(t + 5);
        if (WordIs(p, "pop")) {
            if (*SkipBlanks(p + 3)) return std::nullopt;
            return s;
        }
        s.op = WordIs(p, "push") ? ColourSpecial::kPush : ColourSpecial::kSet;
        // After push, TexColour skips the blanks before the colour.
        if (s.op == ColourSpecial::kPush) p += 4;
    } else {
        return std::nullopt;
    }
    if (!TexColour(p, &s.colour)) return std::nullopt;
    return s;
}

std::optional<HtmlSpecial> ParseHtml(unsigned char* p) {
    p = SkipBlanks(p);
    if (*p != '<') return std::nullopt;
    ++p;
    HtmlSpecial s;
    // A closing tag, </a or </A, returns s with its default kind, and nothing after it is read.
    if (p[0] == '/' && (p[1] == 'a' || p[1] == 'A')) return s;
    if (*p != 'a' && *p != 'A') return std::nullopt;
    p = SkipBlanks(p + 1);
    unsigned char* end = nullptr;
    if (unsigned char* q = KeyEquals(p, "href")) {
        if (!Quoted(q, &s.reference, &end)) return std::nullopt;
        s.kind = HtmlSpecial::kLink;
        // A target that is missing or not quoted leaves _self. Text after the href and target,
        // such as the closing >, is not checked.
        s.target = String8("_self");
        q = SkipBlanks(end);
        if (unsigned char* r = KeyEquals(q, "target")) {
            String8 target;
            if (Quoted(r, &target, &end)) s.target = target;
        }
        return s;
    }
    unsigned char* q = KeyEquals(p, "name");
    if (!q || !Quoted(q, &s.name, &end)) return std::nullopt;
    s.kind = HtmlSpecial::kAnchor;
    return s;
}

std::optional<HypertextSpecial> ParseHypertext(unsigned char* p) {
    HypertextSpecial s;
    for (int& v : s.box)
        if (!(p = NextInt(p, &v))) return std::nullopt;
    p = SkipBlanks(p);
    if (IsKeyword(p, "name")) {
        p = SkipBlanks(p + 4);
        // An empty name is refused, as is an empty reference below.
        if (*p != '=' || !NextWordUnquoted(p + 1, &s.name) || s.name.GetLength() == 0) return std::nullopt;
        s.anchor = true;
        return s;
    }
    unsigned char* q = KeyEquals(p, "ref");
    if (!q) return std::nullopt;
    q = NextWordUnquoted(q, &s.reference);
    if (!q || s.reference.GetLength() == 0) return std::nullopt;
    s.target = String8("_self");
    q = SkipBlanks(q);
    if (IsKeyword(q, "target")) {
        q = SkipBlanks(q + 6);
        if (*q != '=' || !NextWordUnquoted(q + 1, &s.target)) return std::nullopt;
    }
    return s;
}

std::optional<GraphicsSpecial> ParseGraphics(unsigned char* args, bool wmfOrEps) {
    GraphicsSpecial s;
    unsigned char* p = args;
    for (int& d : s.dimen)
        if (!(p = getdimen(SkipBlanks(p), &d))) return std::nullopt;
    p = SkipBlanks(p);
    size_t n = 0;
    for (const PictureWord& t : kPictureWords) {
        // With wmfOrEps set, only the kWmf and kEps words are tried. The first word of
        // kPictureWords that matches and is followed by a blank or the NUL sets the type.
        if (wmfOrEps && t.type != kWmf && t.type != kEps) continue;
        const size_t k = std::strlen(t.word);
        if (IsKeyword(p, t.word) && p[k] <= 32) {
            n = k;
            s.type = t.type;
            break;
        }
    }
    if (n == 0) return std::nullopt;
    p = SkipBlanks(p + n);
    if (!*p) return std::nullopt;
    // The name is everything from here to the NUL, blanks included; nameAt is its offset from
    // args.
    s.name = String8(reinterpret_cast<char*>(p));
    s.nameAt = size_t(p - args);
    return s;
}

std::optional<String8> ParsePlotFile(unsigned char* args) {
    unsigned char* p = SkipBlanks(args);
    if (!IsKeyword(p, "plotfile")) return std::nullopt;
    String8 name;
    if (!NextWord(p + 8, &name) || name.GetLength() == 0) return std::nullopt;
    return name;
}

std::optional<PsfileSpecial> ParsePsfile(unsigned char* p) {
    PsfileSpecial s;
    bool haveFile = false;
    // Reads key=value pairs until a token without = or the end of the text. Unknown keys are
    // skipped, and a repeated key keeps its last value.
    for (;;) {
        p = SkipBlanks(p);
        unsigned char* key = p;
        while (*p > 32 && *p != '=') ++p;
        if (p == key) break;
        const std::string k(reinterpret_cast<char*>(key), size_t(p - key));
        p = SkipBlanks(p);
        if (*p != '=') break;
        p = SkipBlanks(p + 1);
        unsigned char* value = p;
        if (*p == '"') {
            // A quoted value runs to its closing quote, blanks and all.
            unsigned char* close = reinterpret_cast<unsigned char*>(std::strchr(reinterpret_cast<char*>(p + 1), '"'));
            // An unclosed quote takes the rest of the text. The quotes stay in v; only the file
            // name is unquoted, after the loop.
            p = close ? close + 1 : p + std::strlen(reinterpret_cast<char*>(p));
        } else {
            while (*p > 32) ++p;
        }
        std::string v(reinterpret_cast<char*>(value), size_t(p - value));
        auto key_is = [&](const char* name) {
            return k.size() == std::strlen(name) && IsKeyword(reinterpret_cast<const unsigned char*>(k.c_str()), name);
        };
        auto real = [&](double* out) { return NextReal(reinterpret_cast<unsigned char*>(v.data()), out) != nullptr; };
        auto integer = [&](int* out) { return NextInt(reinterpret_cast<unsigned char*>(v.data()), out) != nullptr; };
        if (key_is("psfile")) {
            s.file = String8(v.c_str());
            haveFile = true;
        } else if (key_is("hoffset")) {
            // An offset, rwi or rhi that does not parse becomes 0. For hscale, vscale and the box
            // corners, the flag records whether a number was read.
            if (!real(&s.hoffset)) s.hoffset = 0;
        } else if (key_is("voffset")) {
            if (!real(&s.voffset)) s.voffset = 0;
        } else if (key_is("hscale")) {
            s.hset = real(&s.hscale);
        } else if (key_is("vscale")) {
            s.vset = real(&s.vscale);
        } else if (key_is("rwi")) {
            if (!integer(&s.rwi)) s.rwi = 0;
        } else if (key_is("rhi")) {
            if (!integer(&s.rhi)) s.rhi = 0;
        } else {
            static const char* const kBox[4] = {"llx", "lly", "urx", "ury"};
            for (int i = 0; i < 4; ++i)
                if (key_is(kBox[i])) s.bbset[i] = integer(&s.bb[i]);
        }
    }
    if (!haveFile) return std::nullopt;
    // A quoted file value still holds its quotes here and passes through Unquote; an empty result
    // rejects the special.
    s.file = Unquote(s.file);
    if (s.file.GetLength() == 0) return std::nullopt;
    return s;
}

std::optional<BinaryPictureSpecial> ParseBinaryPicture(const unsigned char* bytes, size_t length) {
    if (length < 3 || bytes[0] != '#') return std::nullopt;
    BinaryPictureSpecial s;
    // The code is bytes 1 and 2 read high byte first, and only 0x10 to 0x13 are accepted.
    s.code = unsigned(bytes[1]) << 8 | bytes[2];
    if (s.code < 0x10 || s.code > 0x13) return std::nullopt;
    // Each code has a fixed offset for the name's length byte: 23 for 0x10 and 0x11, 11 for 0x12,
    // and 3 for 0x13.
    s.lengthAt = s.code <= 0x11 ? 23 : s.code == 0x12 ? 11 : 3;
    if (length <= s.lengthAt) return std::nullopt;
    const size_t n = bytes[s.lengthAt];
    const unsigned char* name = bytes + s.lengthAt + 1;
    // With code 0x12 and 5 at byte 11, the name is bytes 12 to 16, so length must be at least 17.
    // An empty name or a NUL inside it is refused.
    if (n == 0 || length < s.lengthAt + 1 + n || std::memchr(name, 0, n)) return std::nullopt;
    s.name = String8(std::string(reinterpret_cast<const char*>(name), n).c_str());
    return s;
}

} // namespace vrspecial
