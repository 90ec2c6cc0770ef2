/*
 * Reads font map files into a table of font entries, each a name followed by braces holding quoted
 * key = value pairs, and looks entries up by name without regard to case. The Tokenizer splits the
 * whole file's bytes into word, punctuation and quoted tokens, and AppendTTFMapFile checks the
 * grammar, applies each pair to a pending Entry through ApplyPair, and pushes a copy onto a bucket
 * chain of hash_. Entries start from ResetEntry's defaults. A substitute face replaces the font
 * name only when the installed-face test allows it, and that test is one process-wide function
 * that SetFaceTest can swap.
 */
#include "dvilib/VrDviTTFMap.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/gdi/FontPresence.h"

namespace {

// Longest token kept; the byte after it is consumed and lost.
constexpr int MaxToken = 199;

// Default face of double-byte characters: "바탕체" in code page 949.
const char DefaultDbcFace[] = "\xB9\xD9\xC5\xC1\xC3\xBC";

// A face the catalog lists, found without opening its file: a map names
// hundreds of faces.
int DefaultFaceTest(const char* face) { return FontEngine::HasFace(face) ? 1 : 0; }

// Shared by every map; swap it through SetFaceTest before reading a file, since the
// substitute-face choice is made while parsing.
VrDviTTFMap::FaceTest g_faceTest = DefaultFaceTest;

struct Token {
    bool present = false;  // false at the end of the input
    bool quoted = false;
    std::string_view text;  // within the file's bytes

    // Only an unquoted token matches, so a quoted "{" or "," is never taken as punctuation.
    bool Is(const char* s) const { return present && !quoted && text == s; }
};

bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Tokens of a whole file read into memory.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Bytes 1 to 32 are skipped, but a NUL byte is not: it starts a one-byte token. A quoted token
    // runs to its matching quote (not included), to the end or to 199 bytes. An unquoted one is a
    // run of word bytes.
    Token Next() {
        Token t;
        while (p_ != end_ && Byte(*p_) >= 1 && Byte(*p_) <= 32) ++p_;
        if (p_ == end_) return t;
        t.present = true;
        // The first byte is always taken, so any non-word byte is a token of its own: "cmr10{"
        // gives "cmr10", then "{".
        const char first = *p_++;
        if (first == '\'' || first == '"') {
            t.quoted = true;
            const char* start = p_;
            const char* stop = nullptr;
            while (!stop) {
                if (p_ == end_) stop = p_;
                else if (*p_ == first) stop = p_++;
                else if (p_ - start == MaxToken) stop = p_++;  // the cut byte is lost
                else ++p_;
            }
            t.text = std::string_view(start, size_t(stop - start));
            return t;
        }
        const char* start = p_ - 1;
        const char* stop = nullptr;
        while (!stop) {
            if (p_ == end_ || !IsWordByte(Byte(*p_))) stop = p_;
            else if (p_ - start == MaxToken) stop = p_++;  // the cut byte is lost
            else ++p_;
        }
        t.text = std::string_view(start, size_t(stop - start));
        return t;
    }

private:
    static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

    const char* p_;
    const char* end_;
};

// Numbers are read as the C library's atof and atoi read them in the "C"
// locale: leading blanks, a sign, as many digits as there are, 0 for none.
const char* SkipNumberBlanks(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    return s;
}

double ParseReal(const char* value) {
    const char* s = SkipNumberBlanks(value);
    // from_chars accepts no leading '+', so it is skipped here; for "+-1" it is not skipped, and
    // the parse fails, giving 0. Text after the number is ignored, so "1.5pt" gives 1.5.
    if (*s == '+' && s[1] != '-') ++s;
    double v = 0.0;
    auto r = std::from_chars(s, s + std::strlen(s), v);
    // Non-finite or out-of-range factors would make the scaled sizes
    // meaningless (and their conversion to int undefined); they count as 0.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

int ParseInt(const char* value) {
    const char* s = SkipNumberBlanks(value);
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Capping at INT_MAX + 1 lets "-2147483648" negate to INT_MIN while a larger positive
        // value is clamped below, so "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return int(v);
}

// Keys and keywords are matched without regard to case: text with a lead
// byte of a double-byte character matches none of them anyway.
bool Eq(const char* text, const char* keyword) {
    // The keyword must be lower case; only ASCII capitals of the text are folded, and the text
    // must end with the keyword, so "TRUE" matches "true" but "true1" does not.
    for (; *keyword; ++text, ++keyword)
        if ((*text >= 'A' && *text <= 'Z' ? char(*text - 'A' + 'a') : *text) != *keyword) return false;
    return *text == '\0';
}

void SetFlag(int& field, const char* value) {
    // Any other value leaves the field as it was.
    if (Eq(value, "true"))
        field = 1;
    else if (Eq(value, "false"))
        field = 0;
}

void SetBold(int& weight, const char* value) {
    if (Eq(value, "true"))
        weight = 700;
    else if (Eq(value, "false"))
        weight = 400;
}

void SetEncoding(VrDviTTFMap::EncodingName& encoding, const char* value) {
    static const struct {
        const char* keyword;
        VrDviTTFMap::EncodingName encoding;
    } keywords[] = {
        {"ot1", VrDviTTFMap::EncOT1},
        {"8r-unicode", VrDviTTFMap::Enc8rUnicode},
        {"raw", VrDviTTFMap::EncRaw},
        {"xhan-unicode", VrDviTTFMap::EncXHanUnicode},
        {"xhanja-unicode", VrDviTTFMap::EncXHanjaUnicode},
        {"xsymb-unicode", VrDviTTFMap::EncXSymbUnicode},
        {"mswinsymbol-unicode", VrDviTTFMap::EncMSWinSymbolUnicode},
        {"hlatex", VrDviTTFMap::EncHLatex},
        {"t1-unicode", VrDviTTFMap::EncT1Unicode},
        {"ts1-unicode", VrDviTTFMap::EncTS1Unicode},
        {"ot1-unicode", VrDviTTFMap::EncOT1Unicode},
        {"unicode-subfont", VrDviTTFMap::EncUnicodeSubfont},
    };
    // An unknown encoding name leaves the encoding unchanged, EncOT1 when no earlier pair set it.
    for (const auto& k : keywords)
        if (Eq(value, k.keyword)) {
            encoding = k.encoding;
            return;
        }
}

void ResetEntry(VrDviTTFMap::Entry& e) {
    // Every entry starts from these defaults, so a pair omitted in the file never inherits a value
    // from the entry before it.
    e = VrDviTTFMap::Entry{};
    e.encoding = VrDviTTFMap::EncOT1;
    e.sbc.fontName = "cmr10";
    e.sbc.weight = 400;
    e.dbc.fontName = DefaultDbcFace;
    e.dbc.weight = 0;
}

// Face names are kept in lower case.
String8 LowerName(const char* value) { return String8(value).DownCase(); }

// Unknown keys are ignored and a repeated key overrides the earlier one. Only dbcfontname turns
// the double-byte face on.
void ApplyPair(VrDviTTFMap::Entry& e, const char* key, const char* value) {
    if (Eq(key, "encoding")) SetEncoding(e.encoding, value);
    else if (Eq(key, "fontname")) e.sbc.fontName = LowerName(value);
    else if (Eq(key, "subsname")) e.sbc.subsName = LowerName(value);
    else if (Eq(key, "height")) e.sbc.height = ParseReal(value);
    else if (Eq(key, "averagewidth")) e.sbc.averageWidth = ParseReal(value);
    else if (Eq(key, "vadjustment")) e.sbc.vAdjustment = ParseReal(value);
    else if (Eq(key, "italic")) SetFlag(e.sbc.italic, value);
    else if (Eq(key, "slant")) SetFlag(e.sbc.slant, value);
    else if (Eq(key, "bold")) SetBold(e.sbc.weight, value);
    else if (Eq(key, "weight")) e.sbc.weight = ParseInt(value);
    else if (Eq(key, "dbcfontname")) {
        e.dbc.fontName = LowerName(value);
        e.dbcEnabled = 1;
    }
    else if (Eq(key, "dbcheight")) e.dbc.height = ParseReal(value);
    else if (Eq(key, "dbcaveragewidth")) e.dbc.averageWidth = ParseReal(value);
    else if (Eq(key, "dbcvadjustment")) e.dbc.vAdjustment = ParseReal(value);
    else if (Eq(key, "dbcitalic")) SetFlag(e.dbc.italic, value);
    else if (Eq(key, "dbcslant")) SetFlag(e.dbc.slant, value);
    else if (Eq(key, "dbcbold")) SetBold(e.dbc.weight, value);
    else if (Eq(key, "dbcweight")) e.dbc.weight = ParseInt(value);
}

// The token as a C string (up to a NUL byte in it).
struct CText {
    // A token holds at most MaxToken bytes, so it and its terminator fit; a NUL inside the token
    // ends the C string early.
    explicit CText(const Token& t) {
        std::memcpy(text, t.text.data(), t.text.size());
        text[t.text.size()] = '\0';
    }
    char text[MaxToken + 1];
};

struct FileCloser {
    std::FILE* f;
    // Closes the file on every return path of AppendTTFMapFile, including syntax errors.
    ~FileCloser() { std::fclose(f); }
};

} // namespace

VrDviTTFMap::VrDviTTFMap(const char* file) {
    InitHash();
    if (file) OpenTTFMapFile(file);
}

VrDviTTFMap::~VrDviTTFMap() { DeleteHash(); }

void VrDviTTFMap::InitHash() {
    for (Entry*& head : hash_) head = nullptr;
}

void VrDviTTFMap::DeleteHash() {
    for (Entry* head : hash_) {
        while (head) {
            Entry* next = head->next;
            delete head;
            head = next;
        }
    }
}

int VrDviTTFMap::OpenTTFMapFile(const char* file) {
    // Empties the table before reading, unlike AppendTTFMapFile, which adds to what earlier files
    // loaded.
    DeleteHash();
    InitHash();
    return AppendTTFMapFile(file);
}

int VrDviTTFMap::AppendTTFMapFile(const char* file) {
    if (!file) return 0;
    std::FILE* f = std::fopen(file, "r");
    if (!f) return 0;
    FileCloser closer{f};
    std::string bytes;
    char chunk[1 << 16];
    // The whole file is read first because tokens are views into these bytes, which must outlive
    // the parse.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    Tokenizer in(bytes);

    Entry pending;
    // On a syntax error the function returns 0 at once; entries completed before it stay in the
    // table.
    for (Token tok = in.Next(); tok.present; tok = in.Next()) {
        ResetEntry(pending);
        pending.name = LowerName(CText(tok).text);
        if (!in.Next().Is("{")) return 0;
        for (;;) {
            Token key = in.Next();
            if (!key.present || key.quoted) return 0;
            if (!in.Next().Is("=")) return 0;
            Token value = in.Next();
            if (!value.present || !value.quoted) return 0;
            ApplyPair(pending, CText(key).text, CText(value).text);
            tok = in.Next();
            // A quoted token where a comma or closing brace belongs is an error; any other token
            // ends the pairs and must then be "}".
            if (tok.present && tok.quoted) return 0;
            if (!tok.Is(",")) break;
        }
        // The substitute is taken only when it is non-empty, the named face is missing and the
        // substitute is present; otherwise fontName stays.
        if (!pending.sbc.subsName.IsNull() && pending.sbc.subsName.GetLength() > 0 &&
            !IsFaceInstalled(pending.sbc.fontName) && IsFaceInstalled(pending.sbc.subsName))
            pending.sbc.fontName = pending.sbc.subsName;
        if (!tok.Is("}")) return 0;

        // A new entry goes to the head of its chain, so a later entry of the same name, from this
        // file or an appended one, hides the earlier one in GetEntry.
        Entry* e = new Entry(pending);
        int bucket = GetHashCode(e->name);
        e->next = hash_[bucket];
        hash_[bucket] = e;
    }
    // A read error is no end of file (a folder opens, but cannot be read).
    return std::ferror(f) ? 0 : 1;
}

const VrDviTTFMap::Entry* VrDviTTFMap::GetEntry(const String8& name) const {
    // Names are stored in lower case, so lowering the query makes lookup ignore case.
    String8 lower = name.DownCase();
    for (const Entry* e = hash_[GetHashCode(lower)]; e; e = e->next)
        if (e->name == lower) return e;
    return nullptr;
}

int VrDviTTFMap::GetHashCode(const String8& name) {
    // Bytes above 127 count as negative; the remainder is moved into 0 to HashSize - 1. For "a"
    // (97), with HashSize above 121, h becomes (24 + 97) % HashSize = 121.
    int h = 12;
    const char* s = name.c_str();
    for (int i = 0; i < name.GetLength(); ++i) {
        h = (2 * h + static_cast<signed char>(s[i])) % HashSize;
        if (h < 0) h += HashSize;
    }
    return h;
}

VrDviTTFMap::FaceTest VrDviTTFMap::SetFaceTest(FaceTest test) {
    FaceTest old = g_faceTest;
    // A null test restores the default; the old test is returned so that the caller can put it
    // back.
    g_faceTest = test ? test : DefaultFaceTest;
    return old;
}

int VrDviTTFMap::IsFaceInstalled(const char* face) { return g_faceTest(face); }
