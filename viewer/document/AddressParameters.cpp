/*
 * Takes a document address apart and reads its parameters into an AddressParameters. SplitAddress
 * cuts off the query and the fragment. ReadQuery splits the query into at most
 * kMaxAddressParameters name=value pairs and sets the fields that each known name governs. When
 * any hltext name was seen, ReadHighlights makes a second pass over the same pairs for the
 * highlight slots. ParseAddressParameters is the entry point; it resets only the magnification
 * flag, highlightDone and the target tag, so every other field carries over from an earlier parse
 * unless the query names it.
 */
#include "viewer/document/AddressParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "base/HexDigit.h"

namespace {

struct Pair {
    std::string name, value;
};

// Lowers ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only a is lowered, so b must already be written in lower case.
bool EqualsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != b[i]) return false;
    return true;
}

// Like atoi (leading blanks, a sign, digits; the rest ignored), saturating at
// the int range; false when no digit follows.
bool ParseInt(const std::string& s, int& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t v = 0;
    // Capping at 2^40 before each further digit keeps v * 10 far from int64 overflow however many
    // digits follow; for example, "99999999999" stops at 2^40 and the clamp below gives INT32_MAX.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), INT64_C(1) << 40);
    if (negative) v = -v;
    out = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

// A whole decimal number (C locale); false otherwise.
bool ParseDouble(const std::string& s, double& out) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // std::from_chars accepts a '-' but not a '+', so a leading '+' is skipped here.
    if (i < s.size() && s[i] == '+') ++i;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    if (first == last) return false;
    // The fixed format reads no exponent, so "1e3" stops at 'e' and fails the check that the whole
    // text was consumed.
    auto r = std::from_chars(first, last, out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(out);
}

// One part of an origin: a length with a unit goes to sp, a plain number to
// plain; anything else leaves both.
void ParseOriginPart(const std::string& s, int& plain, int& sp) {
    // Scaled points per unit; for example, "2pt" gives 2 * 65536 = 131072, and "1.5in" is
    // truncated to 7104430.
    static const struct {
        const char* unit;
        double sp;
    } units[] = {{"in", 4736286.72}, {"mm", 186467.9811023622}, {"cm", 1864679.8110236218},
                 {"pt", 65536.0},    {"bp", 65781.76}};
    if (s.size() >= 2) {
        const std::string tail = s.substr(s.size() - 2);
        for (auto& u : units) {
            // The unit is matched in any case; once a unit matches, a number that does not parse
            // leaves both outputs unchanged, and the plain reading is not tried.
            if (!EqualsNoCase(tail, u.unit)) continue;
            double v = 0;
            if (ParseDouble(s.substr(0, s.size() - 2), v))
                sp = int(std::clamp(v * u.sp, -double(kMaxOriginSp), double(kMaxOriginSp)));
            return;
        }
    }
    int v = 0;
    // ParseInt ignores trailing characters, so "12px" (no known unit) sets plain to 12.
    if (ParseInt(s, v)) plain = std::clamp(v, -kMaxPlainOrigin, kMaxPlainOrigin);
}

// A decoded text value of at most kParamTextMax bytes.
bool TextValue(const std::string& raw, std::string& out) {
    std::string decoded;
    // On failure out keeps its old value, so a caller can pass a field directly and a bad value
    // leaves it unchanged.
    if (!PercentDecode(raw, decoded) || decoded.size() > size_t(kParamTextMax)) return false;
    out = std::move(decoded);
    return true;
}

// The slot a highlight name's suffix chooses: "2"/"i2" slot 1, "3"/"i3" slot 2.
int HighlightSlotOf(const std::string& suffix) {
    // Only the first character after an optional 'i' counts: "25" chooses slot 1, and "", "i" or
    // "4" choose slot 0.
    const size_t i = (!suffix.empty() && suffix[0] == 'i') ? 1 : 0;
    if (i < suffix.size() && suffix[i] == '2') return 1;
    if (i < suffix.size() && suffix[i] == '3') return 2;
    return 0;
}

bool StartsWord(unsigned char c) {
    // ASCII letters and digits, or the lead byte of a UTF-8 character.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC2 && c <= 0xF4);
}

void ReadHighlights(const std::vector<Pair>& pairs, AddressParameters& p) {
    // Every slot's colour is set back to red on each call, before any hlcolor is applied; texts
    // are not reset here.
    for (auto& slot : p.highlights) {
        slot.red = 255;
        slot.green = 0;
        slot.blue = 0;
    }
    // From the last pair to the first: the first of repeated names counts.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        const std::string& name = it->name;
        // These prefixes are matched case-sensitively, unlike the names ReadQuery compares; the
        // rest of the name after "hlcolor" chooses the slot.
        if (name.rfind("hlcolor", 0) == 0) {
            HighlightSlot& slot = p.highlights[HighlightSlotOf(name.substr(7))];
            const std::string& v = it->value;
            // The value must be exactly six hex digits; for example, "00FF80" gives red 0, green
            // 255, blue 128, and anything else leaves the colour unchanged.
            if (v.size() != 6) continue;
            int d[6];
            bool ok = true;
            // The && stops at the first bad digit, so later characters are not read into d.
            for (int i = 0; i < 6; ++i) ok = ok && (d[i] = HexDigit(v[i])) >= 0;
            if (!ok) continue;
            slot.red = d[0] * 16 + d[1];
            slot.green = d[2] * 16 + d[3];
            slot.blue = d[4] * 16 + d[5];
        } else if (name.rfind("hltext", 0) == 0) {
            const std::string suffix = name.substr(6);
            HighlightSlot& slot = p.highlights[HighlightSlotOf(suffix)];
            std::string text;
            if (!PercentDecode(it->value, text)) continue;
            if (text.size() > size_t(kHighlightTextMax)) {
                // text[n] is the first byte that would be cut off; while that byte is a UTF-8
                // continuation byte, n moves back, so the kept bytes end on a whole character.
                size_t n = kHighlightTextMax;
                // Not inside a UTF-8 character.
                while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
                text.resize(n);
            }
            slot.mode = (!suffix.empty() && suffix[0] == 'i') ? 2 : 1;
            // Zeroing first leaves the 256-byte buffer NUL-terminated after at most 255 copied
            // bytes, and it clears a longer text left by a later pair.
            std::memset(slot.text, 0, sizeof slot.text);
            std::memcpy(slot.text, text.data(), text.size());
            if (!text.empty() && StartsWord(static_cast<unsigned char>(text[0]))) {
                slot.length = int(text.size());
                slot.active = 1;
            } else {
                // No word: the slot holds nothing to show.
                slot.length = 0;
                slot.active = 0;
            }
        }
    }
    // Marks the slots as read, so ReadQuery does not read them a second time in the same parse.
    p.highlightDone = 1;
}

void ReadQuery(const std::string& query, AddressParameters& p) {
    std::vector<Pair> pairs;
    size_t pos = 0;
    // pos can reach query.size() after a trailing '&'; there the missing '=' ends the loop.
    while (pos <= query.size() && pairs.size() < size_t(kMaxAddressParameters)) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        // eq is searched from pos across the rest of the query, so eq > end means this pair has no
        // '=' of its own.
        const size_t eq = query.find('=', pos);
        // A pair without '=' ends the list.
        if (eq == std::string::npos || eq > end) break;
        pairs.push_back({query.substr(pos, eq - pos), query.substr(eq + 1, end - eq - 1)});
        pos = end + 1;
    }

    bool highlights = false;
    for (const Pair& pr : pairs) {
        const std::string& n = pr.name;
        const std::string& v = pr.value;
        int number = 0;
        // A positive number is capped at kMaxMagPercent and then multiplied by 100, so "150" gives
        // 15000; a zero, negative or unreadable value leaves both the field and magnificationGiven
        // unchanged.
        if (EqualsNoCase(n, "mag") || EqualsNoCase(n, "dispmag")) {
            if (EqualsNoCase(v, "width")) {
                p.magnification = kMagFitWidth;
            } else if (EqualsNoCase(v, "paper")) {
                p.magnification = kMagFitPage;
            } else if (ParseInt(v, number) && number > 0) {
                p.magnification = std::min(number, kMaxMagPercent) * 100;
            } else {
                continue;
            }
            p.magnificationGiven = 1;
        } else if (n.rfind("hltext", 0) == 0) {
            // This only records that a highlight text was seen; the highlights are read from all
            // the pairs after the loop.
            highlights = true;
        } else if (EqualsNoCase(n, "showscrollbar")) {
            // Any value other than one digit from 0 to 3 sets 0 rather than leaving the field
            // unchanged; the two toolbar choices below work the same way with 0 or 1.
            p.scrollBarChoice = (v.size() == 1 && v[0] >= '0' && v[0] <= '3') ? v[0] - '0' : 0;
        } else if (EqualsNoCase(n, "showtoolbar")) {
            p.toolbarChoice = (v.size() == 1 && (v[0] == '0' || v[0] == '1')) ? v[0] - '0' : 0;
        } else if (EqualsNoCase(n, "showmaintoolbar")) {
            p.mainToolbarChoice = (v.size() == 1 && (v[0] == '0' || v[0] == '1')) ? v[0] - '0' : 0;
        } else if (EqualsNoCase(n, "workspacecolor")) {
            // The 0x prefix is skipped only when digits follow it; after it, one to six hex digits
            // are required.
            size_t i = (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) ? 2 : 0;
            if (v.size() - i < 1 || v.size() - i > 6) continue;
            // c collects the digits as written, so "FF8000" is 0xFF8000 and is stored as 0x0080FF,
            // while "F" is 0x00000F and becomes 0x0F0000.
            int c = 0;
            bool ok = true;
            for (; i < v.size() && ok; ++i) {
                const int d = HexDigit(v[i]);
                ok = d >= 0;
                c = c * 16 + d;
            }
            // Web order RRGGBB, kept as the view's 0x00BBGGRR.
            if (ok) p.workspaceColor = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        } else if (EqualsNoCase(n, "goto") || EqualsNoCase(n, "targettag")) {
            // A value that fails to decode or is longer than kParamTextMax leaves the tag
            // unchanged; a fragment, which is read later, still replaces it.
            TextValue(v, p.targetTag);
        } else if (EqualsNoCase(n, "page")) {
            // The query counts pages from 1, so "page=3" stores 2.
            if (ParseInt(v, number) && number > 0) p.page = number - 1;
        } else if (EqualsNoCase(n, "origin")) {
            // All four origin fields are cleared before either part is read, so a part that does
            // not parse ends up as kParamNone.
            p.originX = p.originY = p.originXsp = p.originYsp = kParamNone;
            const size_t comma = v.find(',');
            ParseOriginPart(v.substr(0, comma), p.originX, p.originXsp);
            // Without a comma the whole value is the x part, and both y fields stay kParamNone.
            if (comma != std::string::npos) ParseOriginPart(v.substr(comma + 1), p.originY, p.originYsp);
        } else if (EqualsNoCase(n, "windowname")) {
            TextValue(v, p.windowName);
        }
    }
    // highlightDone is reset at the start of every parse, so this runs whenever some name began
    // with "hltext"; hlcolor names alone are never read.
    if (highlights && !p.highlightDone) ReadHighlights(pairs, p);
}

}  // namespace

bool PercentDecode(const std::string& in, std::string& out) {
    // out is cleared first, and after a false return it holds a partial result.
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\0') return false;
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A '%' needs two characters after it, so "a%2" fails; a '+' is copied unchanged.
        if (i + 2 >= in.size()) return false;
        const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
        // %00 is refused like a raw NUL, so the result never contains a NUL; for example, "a%20b"
        // decodes to "a b".
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

AddressParts SplitAddress(const std::string& address) {
    AddressParts parts;
    parts.base = address;
    // A file that exists under the whole name keeps it.
    struct stat st;
    // Only addresses without "://" are checked on disk, so an existing file named "a?b.dvi" keeps
    // its whole name.
    if (address.find("://") == std::string::npos && ::stat(address.c_str(), &st) == 0) return parts;
    // The last '#' or '?' decides; one in the first place does not count.
    const size_t sep = address.find_last_of("#?");
    if (sep == std::string::npos || sep == 0) return parts;
    size_t query = std::string::npos, queryEnd = sep;
    // For example, "doc.dvi?page=2#sec" gives fragment "sec", query "page=2" and base "doc.dvi";
    // in "doc.dvi#a?b" the '?' comes last, so the query is "b", no fragment is taken, and the base
    // is "doc.dvi#a".
    if (address[sep] == '#') {
        parts.hasFragment = true;
        parts.fragment = address.substr(sep + 1);
        const size_t q = address.rfind('?', sep);
        // A '?' at position 0 is not taken as a separator, the same rule as for sep.
        if (q != std::string::npos && q > 0) query = q;
    } else {
        query = sep;
        queryEnd = address.size();
    }
    if (query != std::string::npos) {
        parts.hasQuery = true;
        parts.query = address.substr(query + 1, queryEnd - query - 1);
    }
    parts.base = address.substr(0, query != std::string::npos ? query : sep);
    return parts;
}

void ParseAddressParameters(const std::string& address, AddressParameters& p) {
    p.magnificationGiven = 0;
    p.highlightDone = 0;
    p.targetTag.clear();
    const AddressParts parts = SplitAddress(address);
    p.address = parts.base;
    if (parts.hasQuery) ReadQuery(parts.query, p);
    // The fragment is read after the query, so a fragment that decodes overrides goto and
    // targettag.
    if (parts.hasFragment) {
        std::string tag;
        if (TextValue(parts.fragment, tag)) p.targetTag = tag;
    }
    // 10000 is 100 percent in the percent x 100 scale; it is used only when no valid mag or
    // dispmag was given and toolbarChoice is 0.
    if (!p.magnificationGiven && p.toolbarChoice == 0) p.magnification = 10000;
}

std::string LocalPathOfAddress(const std::string& address) {
    // Any other address is returned as it stands, without decoding.
    if (address.size() < 7 || !EqualsNoCase(address.substr(0, 7), "file://")) return address;
    std::string rest = address.substr(7);
    if (rest.size() >= 10 && EqualsNoCase(rest.substr(0, 10), "localhost/")) rest.erase(0, 9);
    std::string path;
    if (!PercentDecode(rest, path)) return std::string();
    return path;
}
