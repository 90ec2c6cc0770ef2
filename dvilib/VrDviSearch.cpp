/*
 * Finds a text in a DVI document's pages. FindString prepares the pattern, dropping blanks and
 * controls and folding case, and builds its shift table. It then runs a SearchDrawer over each
 * page. The drawer's PutChar splits ligatures into letters and joins accents to letters, holding a
 * character back until the next arrives, and passes each one through Pass to Match. Match steps
 * through the pattern, keeping the box of each matched character in partial_, and AddResult turns
 * a full match into a Result. pattern_, shift_, matched_ and partial_ are only meaningful during
 * one FindString, which clears them on every exit.
 */
#include "dvilib/VrDviSearch.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "dvilib/TexFontText.h"

namespace {

// As first it means page 0; as last it means the final page.
constexpr int kAllPages = -10000;

// Two's-complement sums of DVI values, as the interpreter's registers wrap.
int WrapAdd(int a, int b) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined: WrapAdd(INT_MAX, 1)
    // gives INT_MIN.
    return int32_t(uint32_t(a) + uint32_t(b));
}
int WrapSub(int a, int b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// UTF-8 text into UTF-16 with its terminator; false for bytes that are not
// UTF-8, and for characters beyond the 16-bit range or surrogates.
bool Utf8ToWide(const char* text, std::vector<unsigned short>& out) {
    // Only 1- to 3-byte sequences are accepted. A lead byte of 0xF0 or more, or a stray
    // continuation byte, gives -1. A NUL inside a sequence fails the continuation test, so reading
    // never passes the terminator. For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, while the
    // overlong form C0 80 gives 0, which is below 0x80 and is refused.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned c = *p++;
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : -1;
        if (more < 0) return false;
        const unsigned least = more == 1 ? 0x80 : 0x800;
        if (more) c &= more == 1 ? 0x1F : 0x0F;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            c = c << 6 | (*p & 0x3F);
        }
        if (more && c < least) return false;
        if (c >= 0xD800 && c <= 0xDFFF) return false;
        out.push_back((unsigned short)c);
    }
    out.push_back(0);
    return true;
}

// The boxes must overlap vertically, and horizontally they may be up to twice the new box's height
// apart. For example, with last at x 0 and width 10, a box of height 5 at x 18 touches because 10
// + 10 >= 18. The sums are done in 64 bits so they cannot overflow.
bool Touches(const VrDviSearch::Rect& last, const VrDviSearch::Rect& box) {
    const int64_t x = box.x, y = box.y, w = box.width, h = box.height;
    const int64_t left = last.x, top = last.y, right = left + last.width, bottom = top + last.height;
    return left <= x + w + 2 * h && right + 2 * h >= x && top <= y + h && bottom >= y;
}

// The bounding box of both boxes. Left and top are minimums of ints and always fit; width and
// height are clamped to the int32 range.
VrDviSearch::Rect Union(const VrDviSearch::Rect& a, const VrDviSearch::Rect& b) {
    const int64_t left = std::min<int64_t>(a.x, b.x), top = std::min<int64_t>(a.y, b.y);
    const int64_t right = std::max<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::max<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    auto clamp = [](int64_t v) { return int(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX)); };
    return {int(left), int(top), clamp(right - left), clamp(bottom - top)};
}

} // namespace

// Clears the held characters so nothing from an earlier page is carried over. A null dvi returns
// 0, and FindString then skips the page.
int VrDviSearch::SearchDrawer::Open(VrDviSearch* owner, VrDvi* dvi, int page) {
    owner_ = owner;
    holding_ = markHeld_ = false;
    return dvi ? VrDviDrawerBase::Open(*dvi, page) : 0;
}

// style_ is updated so the owner's protected PutChar reports the style of the latest character.
void VrDviSearch::SearchDrawer::PutChar(int h, int v, unsigned short code, int width, int height, int depth) {
    if (!owner_) return;
    const Drawn d{TextOf(code), h, v, width, height, depth, GetInstructionOffset(), GetDvi()->GetFontSpecialState()};
    owner_->style_ = d.style;
    // A ligature is matched letter by letter, each with the whole glyph's
    // box, so a hit that begins or ends inside it covers the glyph.
    const Ligature l = TakeLigature();
    if (l.continued) return;
    // The held character is flushed first so drawing order is kept. A continued ligature returns
    // above and adds nothing more.
    if (l.letters) {
        Flush();
        for (const char* c = l.letters; *c; ++c)
            owner_->Match((unsigned short)(unsigned char)*c, l.h, WrapSub(l.v, l.height), l.width,
                          WrapAdd(l.height, l.depth), d.position, d.style);
        return;
    }
    // Characters for which IsWinFont holds are never joined with accents; they go to the matcher
    // at once.
    if (IsWinFont()) {
        Flush();
        Pass(d);
        return;
    }
    // held_ is a letter and mark_ a mark after it. When the new character is a letter under the
    // mark, the mark joins it and the earlier letter passes alone. Otherwise PassWithMark settles
    // the mark against the held letter, and the new character is then held.
    if (markHeld_) {
        // A letter, a mark and this character.
        if (!vrcodes::IsAccentMark(d.code) && Joins(mark_, d)) {
            markHeld_ = holding_ = false;
            Pass(held_);
            Drawn letter = d;
            letter.code = vrcodes::JoinAccent(mark_.code, d.code);
            Pass(letter);
            return;
        }
        PassWithMark();
    } else if (holding_) {
        // An accent and its letter, in either order, are one character.
        const bool markFirst = vrcodes::IsAccentMark(held_.code) && !vrcodes::IsAccentMark(d.code);
        const bool markLast = vrcodes::IsAccentMark(d.code) && !vrcodes::IsAccentMark(held_.code);
        if (markFirst && Joins(held_, d)) {
            Drawn letter = d;
            letter.code = vrcodes::JoinAccent(held_.code, d.code);
            holding_ = false;
            Pass(letter);
            return;
        }
        if (markLast) {
            mark_ = d;
            markHeld_ = true;
            return;
        }
        Flush();
    }
    held_ = d;
    holding_ = true;
}

// Both a precomposed character must exist (JoinAccent is nonzero) and the positions must place the
// mark over the letter.
bool VrDviSearch::SearchDrawer::Joins(const Drawn& mark, const Drawn& letter) {
    return vrcodes::JoinAccent(mark.code, letter.code) &&
           vrcodes::MarkJoins(mark.code, mark.x, mark.baseline, mark.width, letter.x, letter.baseline, letter.width,
                              letter.height);
}

// Both flags are cleared before anything is passed. When the mark is not over the letter, the
// letter and then the mark go out in drawing order.
void VrDviSearch::SearchDrawer::PassWithMark() {
    markHeld_ = holding_ = false;
    Drawn letter = held_, mark = mark_;
    if (Joins(mark, letter)) {
        letter.code = vrcodes::JoinAccent(mark.code, letter.code);
        Pass(letter);
        return;
    }
    Pass(letter);
    mark.code = vrcodes::LoneMark(mark.code);
    Pass(mark);
}

// Called at the end of a page and before a ligature or a character for which IsWinFont holds, so a
// waiting character is never lost or reordered.
void VrDviSearch::SearchDrawer::Flush() {
    if (markHeld_) {
        PassWithMark();
        return;
    }
    if (!holding_) return;
    holding_ = false;
    Drawn d = held_;
    if (vrcodes::IsAccentMark(d.code)) d.code = vrcodes::LoneMark(d.code);
    Pass(d);
}

// Converts to a top-left box. For example, baseline 100, height 7 and depth 2 give y 93 and height
// 9.
void VrDviSearch::SearchDrawer::Pass(const Drawn& d) {
    // A code that stands for no character is not there.
    if (!d.code) return;
    owner_->Match(d.code, d.x, WrapSub(d.baseline, d.height), d.width, WrapAdd(d.height, d.depth), d.position,
                  d.style);
}

VrDviSearch::VrDviSearch(int recordCharacters) : recordCharacters_(recordCharacters) {}

// drawer_ is not copied. The copy gets a default drawer, and operator= leaves the target's drawer
// as it was.
VrDviSearch::VrDviSearch(const VrDviSearch& other)
    : pattern_(other.pattern_),
      shift_(other.shift_),
      caseSensitive_(other.caseSensitive_),
      matched_(other.matched_),
      page_(other.page_),
      matchStart_(other.matchStart_),
      style_(other.style_),
      partial_(other.partial_),
      results_(other.results_),
      resultCount_(other.resultCount_),
      recordCharacters_(other.recordCharacters_) {}

VrDviSearch& VrDviSearch::operator=(const VrDviSearch& other) {
    if (this == &other) return *this;
    pattern_ = other.pattern_;
    shift_ = other.shift_;
    caseSensitive_ = other.caseSensitive_;
    matched_ = other.matched_;
    page_ = other.page_;
    matchStart_ = other.matchStart_;
    style_ = other.style_;
    partial_ = other.partial_;
    results_ = other.results_;
    resultCount_ = other.resultCount_;
    recordCharacters_ = other.recordCharacters_;
    return *this;
}

VrDviSearch::~VrDviSearch() {
    ClearResultList();
}

void VrDviSearch::ClearResultList() {
    results_.RemoveAll();
    resultCount_ = 0;
}

// In the Latin-1 range, 0xD7 is excluded. In Extended-A, the run 0x100-0x137 has even code points
// for capitals, so c | 1 maps 0x100 to 0x101. The runs starting at 0x139 have odd capitals, so
// 0x139 maps to 0x13A. 0x178 maps to 0xFF.
unsigned short VrDviSearch::FoldCase(unsigned short c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x130) return 'i';
    // Latin Extended-A: pairs upper, lower, with the runs that start odd.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    // Greek and Cyrillic capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // Full-width Latin capitals.
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}

// A null text or text that is not UTF-8 returns 0 before the results are touched.
int VrDviSearch::FindString(const char* text, VrDvi* dvi, int caseSensitive, int first, int last) {
    if (!text) return 0;
    std::vector<unsigned short> wide;
    if (!Utf8ToWide(text, wide)) return 0;
    return FindString(wide.data(), dvi, caseSensitive, first, last);
}

int VrDviSearch::FindString(const unsigned short* text, VrDvi* dvi, int caseSensitive, int first, int last) {
    if (!text || !dvi) return 0;
    const int pages = dvi->GetNPage();
    if (first == kAllPages) first = 0;
    if (last == kAllPages) last = pages - 1;
    // Bad arguments return here, before ClearResultList, so earlier results are kept.
    if (first < 0 || last >= pages || first > last) return 0;
    ClearResultList();

    // Runs on every exit, including a MalformedDviError thrown from Draw. It closes the drawer and
    // empties the per-search state, so a later Match call outside a search does nothing.
    struct Cleanup {
        VrDviSearch& s;
        ~Cleanup() {
            s.drawer_.Close();
            s.pattern_.clear();
            s.shift_.clear();
            s.partial_.clear();
            s.matched_ = 0;
        }
    } cleanup{*this};

    caseSensitive_ = caseSensitive;
    pattern_.clear();
    // Code points up to 32 are dropped. The pattern is folded here once, so Match only folds the
    // page text.
    for (const unsigned short* p = text; *p; ++p)
        if (*p > 32) pattern_.push_back(caseSensitive ? *p : FoldCase(*p));
    const int m = int(pattern_.size());
    if (m == 0) return 0;

    // shift[j] = j less the longest proper border of the first j characters.
    std::vector<int> border(size_t(m) + 1, 0);
    // For "abab", border becomes [0, 0, 0, 1, 2] and shift becomes [1, 1, 2, 2].
    for (int j = 1, k = 0; j < m; ++j) {
        while (k > 0 && pattern_[size_t(j)] != pattern_[size_t(k)]) k = border[size_t(k)];
        if (pattern_[size_t(j)] == pattern_[size_t(k)]) ++k;
        border[size_t(j) + 1] = k;
    }
    // shift_[0] stays 1, so a mismatch on the first character gives k = -1 in Match and resets the
    // match.
    shift_.assign(size_t(m), 1);
    for (int j = 1; j < m; ++j) shift_[size_t(j)] = j - border[size_t(j)];

    resultCount_ = 0;
    // matched_ and partial_ are reset for each page, so a hit never spans two pages. Flush after
    // Draw hands on the character still held back at the end of the page.
    for (int page = first; page <= last; ++page) {
        matched_ = 0;
        partial_.clear();
        page_ = page;
        if (!drawer_.Open(this, dvi, page)) continue;
        drawer_.Draw(-1);
        drawer_.Flush();
        drawer_.Close();
    }
    return !results_.IsEmpty();
}

// The position is the drawer's current instruction offset, and the style is the one the drawer's
// PutChar recorded last.
void VrDviSearch::PutChar(unsigned short code, int x, int y, int width, int height) {
    Match(code, x, y, width, height, drawer_.Position(), style_);
}

void VrDviSearch::Match(unsigned short code, int x, int y, int width, int height, int position,
                        const VrDvi::FontSpecialState& style) {
    // pattern_ is empty outside FindString, so calls made at any other time do nothing.
    if (resultCount_ >= kMaxResults || pattern_.empty()) return;
    unsigned short c = code;
    // Codes 0xF000-0xF0FF compare as their low byte: 0xF041 matches 'A'.
    if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
    if (!caseSensitive_) c = FoldCase(c);

    // k equals border[matched_]. For "abab" with "aba" matched and the text character 'a': k = 3 -
    // 2 = 1, pattern_[1] 'b' still differs, k = 0, and pattern_[0] matches.
    while (pattern_[size_t(matched_)] != c) {
        const int k = matched_ - shift_[size_t(matched_)];
        if (k < 0) {
            matched_ = 0;
            partial_.clear();
            return;
        }
        // The match goes on from the border: the characters before it
        // belong to no hit.
        while (int(partial_.size()) > k) partial_.pop_front();
        matched_ = k;
    }

    // After the loop, partial_ holds exactly the last matched_ characters.
    Partial part;
    part.position = position;
    part.box = {x, y, width, height};
    part.record.code = c;
    part.record.x = x;
    part.record.bottom = WrapAdd(y, height);
    const int words[kStyleWords] = {style.faceIndex, style.width, style.height,
                                    style.escapement, style.bold, style.italic};
    for (int i = 0; i < kStyleWords; ++i) part.record.style[i] = words[i];
    if (matched_ == 0) partial_.clear();
    partial_.push_back(part);
    matchStart_ = partial_.front().position;

    // After a full hit the match starts again from zero rather than from a border, so hits never
    // overlap.
    if (++matched_ == int(pattern_.size())) {
        AddResult();
        matched_ = 0;
        partial_.clear();
    }
}

// Each hit counts toward kMaxResults. Without character records, each box is merged into the last
// rectangle when it touches it, so a hit split over two lines gets two rectangles.
void VrDviSearch::AddResult() {
    ++resultCount_;
    Result r;
    r.page = page_;
    r.position = matchStart_;
    r.length = int(pattern_.size());
    for (const Partial& p : partial_) {
        if (recordCharacters_) {
            r.characters.AddTail(p.record);
        } else if (auto* last = r.rectangles.GetTail(); last && Touches(last->data, p.box)) {
            last->data = Union(last->data, p.box);
        } else {
            r.rectangles.AddTail(p.box);
        }
    }
    results_.AddTail(r);
}
