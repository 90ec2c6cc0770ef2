/*
 * Opens FreeType faces and shares them: a map from file and face index to weak pointers hands each
 * caller the live FontFace if there is one, and a most-recently-used list of strong pointers keeps
 * up to 16 recent faces open after their last font lets go. Open reads the face's character maps
 * and its design metrics once. GlyphIndex then turns a UTF-16 code into a glyph by trying those
 * maps in a fixed order. Lookup switches the shared FT_Face's current map, so reads through it go
 * under FontLibrary::Mutex().
 */
#include "platform/gdi/FontFace.h"

#include <algorithm>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

namespace {
using FaceKey = std::pair<std::string, int>;
// Allocated once and never deleted, so the map stays usable even while static objects are being
// destroyed.
std::map<FaceKey, std::weak_ptr<FontFace>>& OpenFaces() {
    static auto* faces = new std::map<FaceKey, std::weak_ptr<FontFace>>;
    return *faces;
}

// The faces opened last stay open after their last font goes: a face is
// described for an enumeration and then made into the font drawn with, and
// each opening parses the whole file.
constexpr size_t kKeptFaces = 16;
// Strong references only; the list order is the recency order, front being the face used last.
std::list<std::shared_ptr<FontFace>>& KeptFaces() {
    static auto* kept = new std::list<std::shared_ptr<FontFace>>;
    return *kept;
}

// Moves an existing entry to the front, or adds the face there. Once the list exceeds kKeptFaces,
// the least recently used face is dropped, which closes it only when no font still holds it.
void Keep(const std::shared_ptr<FontFace>& face) {
    auto& kept = KeptFaces();
    auto it = std::find(kept.begin(), kept.end(), face);
    if (it != kept.end()) kept.splice(kept.begin(), kept, it);
    else kept.push_front(face);
    if (kept.size() > kKeptFaces) kept.pop_back();
}
}  // namespace

std::shared_ptr<FontFace> FontFace::Open(const std::string& file, int index) {
    FaceKey key{file, index};
    auto& faces = OpenFaces();
    auto it = faces.find(key);
    // A live entry is reused and marked recent. An entry whose face has already closed is erased,
    // and the file is opened afresh below.
    if (it != faces.end()) {
        if (auto live = it->second.lock()) {
            Keep(live);
            return live;
        }
        faces.erase(it);
    }
    FT_Face ft = nullptr;
    if (FT_New_Face(FontLibrary::Library(), file.c_str(), index, &ft) != 0) return nullptr;
    // Bitmap-only faces are refused, and so is a zero em, which every size computed later divides
    // by; the FT_Face is closed before returning null.
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        return nullptr;
    }
    std::shared_ptr<FontFace> face(new FontFace);
    face->face_ = ft;
    // Only the first map of each kind is kept. The else-chain means a map counts for just one
    // kind.
    for (int i = 0; i < ft->num_charmaps; ++i) {
        FT_CharMap m = ft->charmaps[i];
        if (m->encoding == FT_ENCODING_UNICODE && !face->unicode_) face->unicode_ = m;
        else if (m->encoding == FT_ENCODING_MS_SYMBOL && !face->msSymbol_) face->msSymbol_ = m;
        // A Type1 face's own encoding; the one an sfnt carries for its CFF is not used.
        else if ((m->encoding == FT_ENCODING_ADOBE_CUSTOM || m->encoding == FT_ENCODING_ADOBE_EXPERT) &&
                 !FT_IS_SFNT(ft) && !face->builtin_)
            face->builtin_ = m;
    }
    // Either a Microsoft symbol map or a Type1 built-in encoding makes the face a symbol face, and
    // the font then reports SYMBOL_CHARSET.
    face->symbol = face->msSymbol_ || face->builtin_;
    face->ReadMetrics();
    faces[key] = face;
    Keep(face);
    return face;
}

void FontFace::ReleaseKept() { KeptFaces().clear(); }

FontFace::~FontFace() {
    std::lock_guard lock(FontLibrary::Mutex());
    FT_Done_Face(face_);
}

void FontFace::ReadMetrics() {
    unitsPerEm = face_->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // An OS/2 table with version 0xFFFF is treated as absent, so neither its Windows metrics nor
    // its average width are used.
    if (os2 && os2->version == 0xFFFF) os2 = nullptr;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    // Ascent and descent come from the first usable source: the OS/2 Windows metrics, then
    // FreeType's ascender and descender, then the bounding box.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = face_->ascender;
        descent = -face_->descender;
        if (ascent + descent <= 0) {
            ascent = int(face_->bbox.yMax);
            descent = int(-face_->bbox.yMin);
        }
    }
    // When all of them sum to zero or less, the em is split 4:1. With 1000 units per em that gives
    // ascent 800 and descent 200.
    if (ascent + descent <= 0) {
        ascent = unitsPerEm * 4 / 5;
        descent = unitsPerEm - ascent;
    }
    // The line gap shrinks by however much the Windows cell exceeds the hhea span, and never goes
    // below 0. With a cell of 1200, hhea 900 and -250 (span 1150) and Line_Gap 100, it is 100 - 50
    // = 50.
    if (hhea)
        lineGap = std::max(0, hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender)));
    else
        lineGap = std::max(0, face_->height - (ascent + descent));
    maxAdvance = std::max<int>(face_->max_advance_width, 1);
    if (os2 && os2->xAvgCharWidth > 0) {
        avgWidth = os2->xAvgCharWidth;
    } else {
        // Without an OS/2 table: the mean of the glyphs' advances.
        FT_UInt n = FT_UInt(std::min<FT_Long>(face_->num_glyphs, 1024));
        std::vector<FT_Fixed> adv(n);
        long sum = 0, inked = 0;
        if (n && FT_Get_Advances(face_, 0, n, FT_LOAD_NO_SCALE, adv.data()) == 0)
            for (FT_Fixed a : adv)
                if (a > 0) sum += a, ++inked;
        avgWidth = inked ? int(sum / inked) : unitsPerEm / 2;
    }
    fixedPitch = FT_IS_FIXED_WIDTH(face_);

    // The character range is walked in the map that GlyphIndex consults first for byte codes,
    // symbol before Unicode. The walk stops at the first code above 0xFFFF, so lastChar stays
    // inside the BMP.
    FT_CharMap primary = msSymbol_ ? msSymbol_ : unicode_ ? unicode_ : builtin_;
    if (primary && FT_Set_Charmap(face_, primary) == 0) {
        FT_UInt g = 0;
        FT_ULong c = FT_Get_First_Char(face_, &g), first = c, last = c;
        while (g != 0 && c <= 0xFFFF) {
            last = c;
            c = FT_Get_Next_Char(face_, c, &g);
        }
        if (last >= first && first <= 0xFFFF) {
            firstChar = WCHAR(first);
            lastChar = WCHAR(last);
        }
    }
}

// FT_Set_Charmap changes the shared face's current map, which is why the lookup and the set must
// happen under the same lock.
FT_UInt FontFace::Lookup(FT_CharMap map, uint32_t code) const {
    if (!map || FT_Set_Charmap(face_, map) != 0) return 0;
    return FT_Get_Char_Index(face_, code);
}

// Example: on a face with only a symbol map, code 0x41 tries 0xF041 first, then 0x41. Code 0xF041
// on a Unicode-only face tries 0xF041, then falls back to 0x41.
FT_UInt FontFace::GlyphIndex(uint32_t code, bool unicodeCodes) const {
    const bool privateByte = code >= 0xF000 && code <= 0xF0FF;
    if (unicodeCodes && unicode_ && !privateByte) return Lookup(unicode_, code);
    FT_UInt g = 0;
    if (builtin_ && (code < 0x100 || privateByte))
        if ((g = Lookup(builtin_, code & 0xFF))) return g;
    if (msSymbol_) {
        if (privateByte) {
            if ((g = Lookup(msSymbol_, code)) || (g = Lookup(msSymbol_, code & 0xFF))) return g;
        } else if (code < 0x100) {
            if ((g = Lookup(msSymbol_, 0xF000 | code)) || (g = Lookup(msSymbol_, code))) return g;
        } else if ((g = Lookup(msSymbol_, code))) {
            return g;
        }
    }
    if (unicode_) {
        if ((g = Lookup(unicode_, code))) return g;
        if (privateByte && (g = Lookup(unicode_, code & 0xFF))) return g;
    }
    // Returns 0 when the face has none of the three kinds of map: the face's first map, whatever
    // its encoding, is the last resort.
    if (!unicode_ && !msSymbol_ && !builtin_ && face_->num_charmaps > 0)
        return Lookup(face_->charmaps[0], code);
    return 0;
}
