/*
 * Builds one sized FreeType font from a LOGFONT and draws text with it. The constructor derives
 * the em and horizontal size, synthetic bold and oblique, the escapement's rotation matrix and the
 * TEXTMETRIC, all from the shared FontFace's design metrics. Load rasterizes one character into a
 * coverage mask. Glyph puts that mask into the per-font GlyphCache, and Advance, RenderChar and
 * Render read glyphs only through the cache. Render places cached glyphs along the rotated
 * baseline and merges them into a single mask.
 */
#include "platform/gdi/FreeTypeFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include FT_OUTLINE_H
#include FT_SIZES_H

namespace {
// Default cell height for lfHeight 0.
constexpr double kDefaultCell = 16;
// Shear of synthetic oblique (tan 12 degrees).
constexpr double kObliqueShear = 0.2126;
// Bits of tmPitchAndFamily: set for a variable pitch, an outline face, a TrueType-like face.
constexpr BYTE kVariablePitch = 0x01, kVector = 0x02, kTrueType = 0x04;
// Reported in place of kVariablePitch for fixed-pitch faces; the two are never both set.
constexpr BYTE kFamilyModern = 0x30;
// Largest coverage mask one Render call builds.
constexpr size_t kMaxMaskBytes = size_t(256) << 20;
// Glyph boxes beyond plus or minus 2^30 pixels are not drawn, which keeps every coordinate used
// below well inside int.
constexpr long kMaxCoordinate = 1L << 30;

// Converts to FreeType's 16.16 fixed point, rounding to the nearest unit.
FT_Fixed ToFixed(double v) { return FT_Fixed(std::lround(v * 65536.0)); }
}  // namespace

// The em is derived in this order: lfEmHeight64, then a negative lfHeight, then a positive one
// converted from cell to em, then the 16-pixel default cell. Example: lfHeight 20 with 2048 units
// per em and a 2400-unit cell gives 17.07, which is rounded to 1092/64 = 17.0625.
FreeTypeFont::FreeTypeFont(std::shared_ptr<FontFace> face, const LOGFONT& lf, const Style& style)
    : face_(std::move(face)), unicodeCodes_(lf.lfUnicodeCodes != 0) {
    const FontFace& f = *face_;
    const double cellUnits = f.ascent + f.descent;
    double em;
    if (lf.lfEmHeight64 > 0) em = lf.lfEmHeight64 / 64.0;
    else if (lf.lfHeight < 0) em = -double(lf.lfHeight);
    else if (lf.lfHeight > 0) em = double(lf.lfHeight) * f.unitsPerEm / cellUnits;
    else em = kDefaultCell * f.unitsPerEm / cellUnits;
    // FreeType takes sizes in 1/64 pixel.
    em = std::round(std::clamp(em, 1.0, kMaxPixels) * 64) / 64;
    double emX = em;
    const long width = std::labs(long(lf.lfWidth));
    // lfWidth scales the face's average width to that width. Width 8 with 1000 units per em and an
    // average of 500 gives emX 16. Its sign is ignored, and it is capped at twice kMaxPixels.
    if (width > 0) emX = std::round(std::clamp(width * double(f.unitsPerEm) / f.avgWidth, 1.0, 2 * kMaxPixels) * 64) / 64;

    FT_Face ft = f.Face();
    // Each instance owns its own FT_Size, so several sizes of one shared face can coexist. It must
    // be made active before every load, which Load does. A failure leaves size_ null, and Valid()
    // reports it.
    if (FT_New_Size(ft, &size_) != 0) {
        size_ = nullptr;
        return;
    }
    FT_Activate_Size(size_);
    // At 72 dpi a point equals a pixel, so the 26.6 sizes are pixel sizes.
    if (FT_Set_Char_Size(ft, FT_F26Dot6(std::lround(emX * 64)), FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) {
        FT_Done_Size(size_);
        size_ = nullptr;
        return;
    }
    const double yScale = em / f.unitsPerEm, xScale = emX / f.unitsPerEm;

    const int wantWeight = lf.lfWeight > 0 ? std::min(int(lf.lfWeight), 1000) : FW_NORMAL;
    // Synthetic bold is used only when a weight of 600 or more is asked of a face designed
    // lighter. Synthetic oblique is used only when italic is asked of an upright face.
    const bool bold = wantWeight >= 600 && style.faceWeight < 600;
    const bool oblique = lf.lfItalic && !style.faceItalic;
    // Room for a few hundred glyphs at small sizes, some dozens at large ones.
    cache_.SetBudget(std::clamp(size_t(em * emX * 128), size_t(1) << 20, size_t(16) << 20));
    // A twenty-fourth of the em, at least one pixel. At em 48 that is 128 in 26.6 units, which is
    // 2 pixels.
    if (bold) embolden_ = std::max<FT_Pos>(64, std::lround(em * 64 / 24));

    // Normalized into 0..3599, so -900 becomes 2700. Quarter turns get exact sines and cosines
    // rather than computed ones.
    int esc = int(lf.lfEscapement % 3600);
    if (esc < 0) esc += 3600;
    switch (esc) {
    case 0: cos_ = 1, sin_ = 0; break;
    case 900: cos_ = 0, sin_ = 1; break;
    case 1800: cos_ = -1, sin_ = 0; break;
    case 2700: cos_ = 0, sin_ = -1; break;
    default: {
        double a = esc * std::numbers::pi / 1800.0;
        cos_ = std::cos(a);
        sin_ = std::sin(a);
    }
    }
    // Shear first, then rotate (FreeType's y grows upwards).
    const double k = oblique ? kObliqueShear : 0.0;
    // The matrix is rotation times shear [[1,k],[0,1]], which gives xy = c*k - s and yy = s*k + c.
    // It is applied only when there is a rotation or slant.
    transform_ = esc != 0 || oblique;
    matrix_.xx = ToFixed(cos_);
    matrix_.xy = ToFixed(cos_ * k - sin_);
    matrix_.yx = ToFixed(sin_);
    matrix_.yy = ToFixed(sin_ * k + cos_);

    tm_.tmAscent = LONG(std::lround(f.ascent * yScale));
    tm_.tmHeight = LONG(std::lround(cellUnits * yScale));
    // Descent is taken as the difference, so that ascent plus descent always equals tmHeight
    // despite rounding.
    tm_.tmDescent = tm_.tmHeight - tm_.tmAscent;
    tm_.tmInternalLeading = std::max<LONG>(0, tm_.tmHeight - LONG(std::lround(em)));
    tm_.tmExternalLeading = LONG(std::lround(f.lineGap * yScale));
    const LONG scaledAverage = std::max<LONG>(1, LONG(std::lround(f.avgWidth * xScale)));
    // A requested width within one pixel of the scaled average is reported as asked, so reading
    // the metrics back returns the caller's value.
    tm_.tmAveCharWidth = width > 0 && std::abs(width - scaledAverage) <= 1 ? LONG(width) : scaledAverage;
    // Rounded up, with the synthetic bold widening added.
    tm_.tmMaxCharWidth = LONG(std::ceil(f.maxAdvance * xScale + embolden_ / 64.0));
    tm_.tmWeight = bold ? wantWeight : style.faceWeight;
    tm_.tmOverhang = 0;
    tm_.tmItalic = (lf.lfItalic || style.faceItalic) ? 1 : 0;
    tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm_.tmFirstChar = f.firstChar;
    tm_.tmLastChar = f.lastChar;
    tm_.tmDefaultChar = f.firstChar;
    // The space is used when it lies in the face's range; otherwise the nearer end of the range is
    // used.
    tm_.tmBreakChar = std::clamp<WCHAR>(0x20, f.firstChar, f.lastChar);
    tm_.tmPitchAndFamily = BYTE((f.fixedPitch ? kFamilyModern : kVariablePitch) | kVector | kTrueType);
    if (f.symbol) tm_.tmCharSet = SYMBOL_CHARSET;
    else if (lf.lfCharSet == HANGUL_CHARSET && style.faceKorean) tm_.tmCharSet = HANGUL_CHARSET;
    else tm_.tmCharSet = ANSI_CHARSET;
}

FreeTypeFont::~FreeTypeFont() {
    std::lock_guard lock(FontLibrary::Mutex());
    // Glyphs are released back into a pool shared across fonts, so this must happen under the
    // library lock, before the size is freed.
    cache_.Clear();  // the shared glyph pool is guarded by the lock
    if (size_) FT_Done_Size(size_);
}

// Renders one character at this size: the FT_Size is activated first because other sizes of the
// same face may have been active. A glyph that fails to load is replaced by glyph 0; if that fails
// too, an empty glyph with zero advance is returned.
CachedGlyph FreeTypeFont::Load(WCHAR c) const {
    // Characters from U+1100 up that this face lacks but the link has come from the link's face.
    // Load is called here, not Glyph, so the result lands in this font's cache.
    if (link_ && c >= 0x1100 && !HasGlyph(c) && link_->HasGlyph(c)) return link_->Load(c);
    CachedGlyph g;
    FT_Face ft = face_->Face();
    FT_Activate_Size(size_);
    const FT_UInt index = face_->GlyphIndex(c, unicodeCodes_);
    if (FT_Load_Glyph(ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 &&
        (index == 0 || FT_Load_Glyph(ft, 0, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0))
        return g;
    FT_GlyphSlot slot = ft->glyph;
    // The unhinted 16.16 advance plus the bold widening, rounded to whole pixels.
    g.advance = int(std::lround(slot->linearHoriAdvance / 65536.0 + embolden_ / 64.0));
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return g;
    // Emboldening happens before the transform, and only along x, so it widens strokes in glyph
    // space before any slant or rotation.
    if (embolden_) FT_Outline_EmboldenXY(&slot->outline, embolden_, 0);
    if (transform_) FT_Outline_Transform(&slot->outline, &matrix_);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0) return g;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
    g.left = slot->bitmap_left;
    // FreeType measures bitmap_top upwards; the mask's top is negated to match y growing
    // downwards.
    g.top = -slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.alpha.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint8_t* dst = g.alpha.data() + size_t(y) * size_t(g.width);
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Gray levels are stretched to 0..255. For example, a bitmap with 5 gray levels maps
            // level 4 to 255.
            const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
            for (int x = 0; x < g.width; ++x) dst[x] = uint8_t(levels == 255 ? src[x] : src[x] * 255u / levels);
        } else {
            // Mono bitmaps are read most significant bit first, each set bit becoming full
            // coverage.
            for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return g;
}

// Needs FontLibrary::Mutex(): both the cache and Load touch shared state.
std::shared_ptr<const CachedGlyph> FreeTypeFont::Glyph(WCHAR c) const {
    if (auto g = cache_.Find(c)) return g;
    return cache_.Insert(c, Load(c));
}

int FreeTypeFont::Advance(WCHAR c) const {
    std::lock_guard lock(FontLibrary::Mutex());
    return Glyph(c)->advance;
}

std::shared_ptr<const FontInstance::Mask> FreeTypeFont::RenderChar(WCHAR c, int& advance) const {
    std::lock_guard lock(FontLibrary::Mutex());
    auto g = Glyph(c);
    advance = g->advance;
    // The aliasing constructor shares ownership of the cached glyph while pointing at its Mask
    // part, so eviction from the cache cannot free a mask the caller still holds.
    return std::shared_ptr<const Mask>(g, g.get());
}

// Glyphs are gathered under the lock, and the shared pointers keep them alive while the mask is
// composed without it. Pen positions advance along the baseline; with escapement 900, a pen of 10
// is placed at (0, -10), straight up on the screen.
void FreeTypeFont::Render(const WCHAR* text, int count, const int* dx, Mask& out, int& endX, int& endY) const {
    out = Mask{};
    endX = endY = 0;
    if (!text || count <= 0) return;
    struct Placed {
        std::shared_ptr<const CachedGlyph> glyph;
        long x, y;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(count));
    long pen = 0;
    {
        std::lock_guard lock(FontLibrary::Mutex());
        for (int i = 0; i < count; ++i) {
            auto g = Glyph(text[i]);
            placed.push_back({g, std::lround(pen * cos_), std::lround(-pen * sin_)});
            // With dx, the caller's spacing replaces the glyph advances entirely.
            pen += dx ? dx[i] : g->advance;
        }
    }
    endX = int(std::clamp<long>(std::lround(pen * cos_), INT_MIN, INT_MAX));
    endY = int(std::clamp<long>(std::lround(-pen * sin_), INT_MIN, INT_MAX));

    long left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    // The union of the inked glyphs' boxes in reference-point coordinates; blank glyphs such as
    // spaces are left out.
    for (const Placed& p : placed) {
        const CachedGlyph& g = *p.glyph;
        if (g.width == 0) continue;
        long l = p.x + g.left, t = p.y + g.top, r = l + g.width, b = t + g.height;
        if (!any) left = l, top = t, right = r, bottom = b, any = true;
        else left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
    }
    if (!any) return;
    // Runs placed beyond any surface, or too large to hold, draw nothing.
    if (left < -kMaxCoordinate || top < -kMaxCoordinate || right > kMaxCoordinate || bottom > kMaxCoordinate) return;
    const size_t w = size_t(right - left), h = size_t(bottom - top);
    // Dividing keeps the width times height check from overflowing. h is at least 1 here, since
    // only glyphs with rows reach the box.
    if (w > kMaxMaskBytes / h) return;
    out.left = int(left);
    out.top = int(top);
    out.width = int(w);
    out.height = int(h);
    out.alpha.assign(w * h, 0);
    for (const Placed& p : placed) {
        const CachedGlyph& g = *p.glyph;
        if (g.width == 0) continue;
        const size_t ox = size_t(p.x + g.left - left), oy = size_t(p.y + g.top - top);
        for (int y = 0; y < g.height; ++y) {
            const uint8_t* src = g.alpha.data() + size_t(y) * size_t(g.width);
            uint8_t* dst = out.alpha.data() + (oy + size_t(y)) * w + ox;
            // Overlapping glyphs take the greater coverage rather than the sum, so coverage stays
            // within 255.
            for (int x = 0; x < g.width; ++x) dst[x] = std::max(dst[x], src[x]);
        }
    }
}
