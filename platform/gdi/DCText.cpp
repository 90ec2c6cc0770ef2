// CDC: text output and metrics over the font engine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/DCInternal.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// The lead byte sets the sequence length. A lead byte that is not valid, or a stray continuation
// byte, becomes one U+FFFD for that byte.
std::u16string Utf8ToUtf16(const char* s, size_t n) {
    std::u16string out;
    size_t i = 0;
    while (i < n) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        int len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else cp = 0xFFFD, len = 1;
        // A sequence cut off by the end of the input becomes one U+FFFD covering the remaining
        // bytes.
        if (i + size_t(len) > n) {
            cp = 0xFFFD, len = int(n - i);
        } else {
            for (int k = 1; k < len; ++k) {
                uint8_t cc = uint8_t(s[i + size_t(k)]);
                if ((cc & 0xC0) != 0x80) {
                    // A byte that is not a continuation ends the sequence as U+FFFD. Decoding
                    // resumes at that byte, so it is read again as a lead byte.
                    cp = 0xFFFD, len = k;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        i += size_t(len);
        // Values above U+FFFF become a surrogate pair. For example, U+1F600 gives 0xF600 after the
        // subtraction, which yields 0xD83D and 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const WCHAR* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        // A high surrogate combines with the low one after it. For example, 0xD83D and 0xDE00 give
        // 0x1F600, which encodes as F0 9F 98 80.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
        else
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
                out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

// The value is clamped to plus or minus 1e9 before lround, so the int conversion stays in range.
int Round(double v) { return int(std::lround(std::max(-1e9, std::min(1e9, v)))); }

// Text of colour (tr, tg, tb) at coverage al over the 32-bit pixel d.
uint32_t Blend(uint32_t d, int tr, int tg, int tb, int al) {
    // Each channel moves toward the text colour by al/255. With a red channel of 0 under text red
    // 255 at al 128, the result is 128. At al 0 the pixel is unchanged, and the result is always
    // fully opaque.
    int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    dr += (tr - dr) * al / 255, dg += (tg - dg) * al / 255;
    db += (tb - db) * al / 255;
    return 0xFF000000u | (uint32_t(dr) << 16) | (uint32_t(dg) << 8) | uint32_t(db);
}

// After this many partly covered pixels in a row that are not over the
// kept value, the table is kept for the next such pixel's value instead.
constexpr int kBlendMisses = 256;
}  // namespace

// Text is logged as UTF-8, and it is converted only when the call is logged.
void GdiLog::Arg(std::ostringstream& o, const Text& t) { Arg(o, Utf16ToUtf8(t.s, t.n)); }

std::shared_ptr<const FontInstance> CDC::CurrentFontInstance() const {
    // The first look-up wants the same font object under the same window and viewport extents.
    for (FontCacheEntry& e : fontCache_)
        if (e.font && e.key == st_.font && e.vpExt == st_.vpExt && e.winExt == st_.winExt) return e.font;
    auto* fd = static_cast<FontData*>(st_.font.get());
    LOGFONT lf = fd ? fd->font : LOGFONT();
    // Logical sizes to device pixels, keeping the sign of the height.
    double sy = std::fabs(ScaleY()), sx = std::fabs(ScaleX());
    // A negative height sets the character height and stays at least one pixel. For example, -12
    // at scale 2 gives -24, and -0.3 gives -1. A positive height may round to 0.
    lf.lfHeight = lf.lfHeight < 0 ? -std::max(1, Round(-lf.lfHeight * sy)) : Round(lf.lfHeight * sy);
    lf.lfWidth = Round(lf.lfWidth * sx);
    if (lf.lfEmHeight64 > 0) lf.lfEmHeight64 = std::max(1, Round(lf.lfEmHeight64 * sy));
    // Larger than any page needs; keeps glyph masks bounded.
    constexpr LONG kMaxPixels = 16384;
    lf.lfHeight = std::max(-kMaxPixels, std::min(kMaxPixels, lf.lfHeight));
    lf.lfWidth = std::max(LONG(0), std::min(kMaxPixels, lf.lfWidth));
    lf.lfEmHeight64 = std::max(LONG(0), std::min(kMaxPixels * 64, lf.lfEmHeight64));
    // The same object sized the same under another mapping.
    for (FontCacheEntry& e : fontCache_)
        if (e.font && e.key == st_.font && std::memcmp(&e.lf, &lf, sizeof lf) == 0) {
            e.vpExt = st_.vpExt;
            e.winExt = st_.winExt;
            return e.font;
        }
    // The slots are replaced in turn, so the slot after the last one written is overwritten
    // whether or not it is still in use.
    FontCacheEntry& e = fontCache_[fontCacheNext_];
    fontCacheNext_ = (fontCacheNext_ + 1) % kFontCacheSize;
    e.font = FontEngine::Resolve(lf);
    e.key = st_.font;
    e.lf = lf;
    e.vpExt = st_.vpExt;
    e.winExt = st_.winExt;
    return e.font;
}

void CDC::DrawMask(int ox, int oy, const FontInstance::Mask& m, uint32_t value, const Region& vis) {
    // An empty mask, or one whose alpha is shorter than width times height, draws nothing.
    if (m.width <= 0 || m.height <= 0 || m.alpha.size() < size_t(m.width) * size_t(m.height)) return;
    // Mask bounds are kept in 64 bits, so the origin plus the mask offset cannot overflow.
    const int64_t bl = int64_t(ox) + m.left, bt = int64_t(oy) + m.top;
    const int64_t br = bl + m.width, bb = bt + m.height;
    PixelBuffer& dst = *px_;
    uint32_t rgb = dst.ToRgb(value);
    int tr = rgb >> 16, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
    TextBlend* blend = nullptr;
    // On 32-bit surfaces, a table per device context keeps the blended result, for each coverage,
    // over one background value (under). A zero entry means not yet computed.
    if (dst.Bpp() == 32) {
        if (!textBlend_) textBlend_ = std::make_unique<TextBlend>();
        blend = textBlend_.get();
        if (blend->text != rgb) {
            // Kept for the first partly covered pixel's value.
            blend->text = rgb;
            blend->misses = kBlendMisses;
            std::fill(std::begin(blend->value), std::end(blend->value), 0);
        }
    }
    // The visible bands and spans that meet the mask, without building a region.
    for (auto& band : vis.Bands()) {
        if (band.y1 <= bt || band.y0 >= bb) continue;
        int y0 = int(std::max<int64_t>(band.y0, bt)), y1 = int(std::min<int64_t>(band.y1, bb));
        for (int y = y0; y < y1; ++y) {
            const uint8_t* a = m.alpha.data() + size_t(y - bt) * size_t(m.width);
            for (auto& sp : band.spans) {
                if (sp.x1 <= bl || sp.x0 >= br) continue;
                int x0 = int(std::max<int64_t>(sp.x0, bl)), x1 = int(std::min<int64_t>(sp.x1, br));
                if (blend) {
                    uint32_t* row = reinterpret_cast<uint32_t*>(dst.Row(y));
                    for (int x = x0; x < x1; ++x) {
                        const int al = a[x - bl];
                        const uint32_t d = row[x];
                        if (d == blend->under) {
                            // Every coverage from the table, none included: the
                            // pixel stays as it was.
                            uint32_t v = blend->value[al];
                            if (!v) v = blend->value[al] = al ? Blend(d, tr, tg, tb, al) : d;
                            row[x] = v;
                            // A hit on the kept background resets the run of misses.
                            blend->misses = 0;
                            continue;
                        }
                        // Zero coverage leaves the pixel as it is, and full coverage writes the
                        // opaque text colour without using the table.
                        if (!al) continue;
                        if (al == 255) {
                            row[x] = rgb | 0xFF000000u;
                            continue;
                        }
                        // After 256 partly covered pixels in a row over other values, this pixel's
                        // value becomes the new background and the table is cleared. The table
                        // thus follows text from a white page onto a grey box.
                        if (++blend->misses >= kBlendMisses) {
                            blend->under = d;
                            blend->misses = 0;
                            std::fill(std::begin(blend->value), std::end(blend->value), 0);
                        }
                        row[x] = Blend(d, tr, tg, tb, al);
                    }
                    continue;
                }
                if (dst.Bpp() == 1) {
                    // A page's text: the pixels at least half covered take the value.
                    uint8_t* row = dst.Row(y);
                    const bool on = value & 1;
                    for (int x = x0; x < x1; ++x) {
                        if (a[x - bl] < 128) continue;
                        // Bits run from the most significant end: x=10 is byte 1, bit 0x20. The
                        // lowest bit of value decides whether the bit is set or cleared.
                        const uint8_t bit = uint8_t(0x80 >> (x & 7));
                        row[x >> 3] = on ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
                    }
                    continue;
                }
                for (int x = x0; x < x1; ++x) {
                    int al = a[x - bl];
                    if (!al) continue;
                    // Below 24 bits per pixel, or at full coverage, the device value is written
                    // whole wherever coverage is at least half.
                    if (dst.Bpp() < 24 || al == 255) {
                        if (al >= 128) dst.Set(x, y, value);
                        continue;
                    }
                    // Here 24-bit device values are blended channel by channel, as in Blend, with
                    // no alpha byte set.
                    uint32_t d = dst.Get(x, y);
                    int dr = d >> 16, dg = (d >> 8) & 0xFF, db = d & 0xFF;
                    dr += (tr - dr) * al / 255, dg += (tg - dg) * al / 255;
                    db += (tb - db) * al / 255;
                    dst.Set(x, y, (uint32_t(dr) << 16) | (uint32_t(dg) << 8) | uint32_t(db));
                }
            }
        }
    }
}

BOOL CDC::ExtTextOutW(int x, int y, UINT options, LPCRECT rc, const WCHAR* text, UINT count, const int* dx) {
    auto g = Log("ExtTextOutW", x, y, options, rc ? *rc : RECT{}, GdiLog::Text{text ? text : u"", text ? count : 0});
    // The call fails with no surface, with null text and a nonzero count, or with more than 65536
    // characters.
    if (!px_ || (count && !text) || count > 0x10000) return FALSE;
    Region clipped;
    const Region* visp = &VisibleRegion();
    // ETO_CLIPPED narrows drawing to the mapped rectangle. Otherwise vis refers to the visible
    // region itself.
    if ((options & ETO_CLIPPED) && rc) {
        CRect r(*rc);
        LPtoDP(&r);
        r.NormalizeRect();
        clipped = visp->Intersect(r);
        visp = &clipped;
    }
    const Region& vis = *visp;
    // The opaque rectangle is filled before the glyphs, so the text lands on top of it.
    if ((options & ETO_OPAQUE) && rc) {
        CRect r(*rc);
        LPtoDP(&r);
        r.NormalizeRect();
        Brush b;
        b.kind = Brush::Solid;
        b.value = DevValue(st_.bkColor);
        PaintShape(Region(r).Intersect(vis.Bounds()), b, false);
    }
    auto font = CurrentFontInstance();
    const TEXTMETRIC& tm = font->Metrics();
    auto* fd = static_cast<FontData*>(st_.font.get());
    double ux = 1, uy = 0;  // along the baseline
    double vx = 0, vy = 1;  // down from the baseline
    if (fd && fd->font.lfEscapement != 0) {
        // Escapement is in tenths of a degree, counter-clockwise. Device y runs down, so uy is
        // negated. For example, 900 gives u=(0,-1), so the text runs upward.
        const double esc = fd->font.lfEscapement / 10.0 * kPi / 180.0;
        ux = std::cos(esc), uy = -std::sin(esc);
        vx = std::sin(esc), vy = std::cos(esc);
    }

    // One character (a page's text comes one by one): its mask and advance in
    // one look-up, the mask shared rather than composed.
    std::shared_ptr<const FontInstance::Mask> single;
    int singleAdvance = 0;
    if (count == 1) single = font->RenderChar(text[0], singleAdvance);

    // Advances in device pixels.
    constexpr UINT kFewChars = 16;
    // Up to 16 advances live on the stack, and more go in the vector.
    int fewAdvances[kFewChars];
    std::vector<int> manyAdvances(count > kFewChars ? count : 0);
    int* adv = count > kFewChars ? manyAdvances.data() : fewAdvances;
    int extra = Round(st_.charExtra * std::fabs(ScaleX()));
    bool haveDx = dx != nullptr || extra != 0;
    long total = 0;
    for (UINT i = 0; i < count; ++i) {
        // A given dx replaces the font's advance, and extra is not added to it. Without dx, extra
        // is added to each advance.
        adv[i] = dx ? Round(dx[i] * std::fabs(ScaleX())) : (single ? singleAdvance : font->Advance(text[i])) + extra;
        total += adv[i];
    }
    // With TA_UPDATECP, the text starts at the current point, and x and y are ignored.
    CPoint ref = (st_.textAlign & TA_UPDATECP) ? st_.cp : CPoint(x, y);
    PointF o = ToDev(ref.x, ref.y);
    double h = 0, v = 0;
    // The start moves back along the baseline by half, or all, of the total advance. For example,
    // a total of 100 centred gives h=-50.
    switch (st_.textAlign & TA_CENTER) {
    case TA_CENTER: h = -total / 2.0; break;
    case TA_RIGHT: h = -double(total); break;
    default: break;
    }
    switch (st_.textAlign & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: v = -tm.tmDescent; break;
    // With top alignment, the baseline sits one ascent below the reference point. With bottom
    // alignment, it sits one descent above it.
    default: v = tm.tmAscent; break;
    }
    double bx = o.x + h * ux + v * vx, by = o.y + h * uy + v * vy;  // left end of the baseline
    // The background box spans from the ascent above to the descent below along the whole advance,
    // turns with the escapement, and is clipped to vis.
    if (st_.bkMode == OPAQUE && count) {
        auto corner = [&](double along, double down) { return PointF{bx + along * ux + down * vx, by + along * uy + down * vy}; };
        PointList box{corner(0, -tm.tmAscent), corner(total, -tm.tmAscent), corner(total, tm.tmDescent),
                      corner(0, tm.tmDescent)};
        for (auto& p : box) p.x -= 0.5, p.y -= 0.5;  // pixel edges to centres
        Brush b;
        b.kind = Brush::Solid;
        b.value = DevValue(st_.bkColor);
        CRect vb = vis.Bounds();
        PaintShape(Region::Combine(Raster::FillPolygons({box}, ALTERNATE, &vb), vis, RGN_AND), b, false);
    }
    if (single) {
        DrawMask(Round(bx), Round(by), *single, DevValue(st_.textColor), vis);
    } else if (count) {
        FontInstance::Mask m;
        int endX = 0, endY = 0;
        // Advances are passed only when dx or extra spacing changed them; otherwise the font's own
        // advances apply.
        font->Render(text, int(count), haveDx ? adv : nullptr, m, endX, endY);
        DrawMask(Round(bx), Round(by), m, DevValue(st_.textColor), vis);
    }
    if (fd && (fd->font.lfUnderline || fd->font.lfStrikeOut) && count) {
        // The thickness is tmHeight/16, at least 1; a height of 40 gives 2.
        int thick = std::max(1, int(tm.tmHeight / 16));
        Brush b;
        b.kind = Brush::Solid;
        b.value = DevValue(st_.textColor);
        auto line = [&](double down) {
            auto corner = [&](double along, double d) { return PointF{bx + along * ux + d * vx, by + along * uy + d * vy}; };
            PointList q{corner(0, down), corner(total, down), corner(total, down + thick), corner(0, down + thick)};
            for (auto& p : q) p.x -= 0.5, p.y -= 0.5;
            CRect vb = vis.Bounds();
            PaintShape(Region::Combine(Raster::FillPolygons({q}, ALTERNATE, &vb), vis, RGN_AND), b, false);
        };
        // The underline sits half a descent below the baseline, at least 1 pixel. The strikeout
        // sits a third of the ascent above it: an ascent of 30 puts it 10 pixels up.
        if (fd->font.lfUnderline) line(std::max(1, int(tm.tmDescent / 2)));
        if (fd->font.lfStrikeOut) line(-tm.tmAscent / 3.0);
    }
    if (st_.textAlign & TA_UPDATECP) {
        // The current point moves from the reference point by the total advance: forward for left
        // alignment, back for right, and not at all when centred. It is then mapped back to
        // logical units.
        double move = (st_.textAlign & TA_CENTER) == TA_CENTER ? 0 : (st_.textAlign & TA_RIGHT) ? -double(total) : double(total);
        CPoint end(Round(o.x + move * ux), Round(o.y + move * uy));
        DPtoLP(&end);
        st_.cp = end;
    }
    return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, const char* text, UINT count, const int* dx) {
    std::u16string w = Utf8ToUtf16(text ? text : "", text ? count : 0);
    // dx, when given, holds one entry per byte; keep those of each character's first byte.
    std::vector<int> wdx;
    // A 4-byte sequence becomes a surrogate pair, so a 0 is added for the low surrogate. For
    // example, "é" with dx {7,3} gives 10.
    if (dx && text) {
        for (UINT i = 0; i < count;) {
            uint8_t c = uint8_t(text[i]);
            int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            int sum = 0;
            for (int k = 0; k < len && i < count; ++k, ++i) sum += dx[i];
            wdx.push_back(sum);
            if (len == 4) wdx.push_back(0);
        }
        // Resizing matches the UTF-16 length when bad bytes made the two counts differ.
        wdx.resize(w.size(), 0);
    }
    return ExtTextOutW(x, y, options, rc, w.data(), UINT(w.size()), dx ? wdx.data() : nullptr);
}

BOOL CDC::TextOut(int x, int y, const char* text, int count) {
    // A negative count fails before any conversion.
    if (count < 0) return FALSE;
    return ExtTextOut(x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.c_str(), text.GetLength()); }

BOOL CDC::TextOutW(int x, int y, const WCHAR* text, int count) {
    if (count < 0) return FALSE;
    return ExtTextOutW(x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    *tm = CurrentFontInstance()->Metrics();
    double sx = std::fabs(ScaleX()), sy = std::fabs(ScaleY());
    auto ly = [&](LONG v) { return LONG(Round(v / sy)); };
    auto lx = [&](LONG v) { return LONG(Round(v / sx)); };
    tm->tmHeight = ly(tm->tmHeight), tm->tmAscent = ly(tm->tmAscent), tm->tmDescent = ly(tm->tmDescent);
    tm->tmInternalLeading = ly(tm->tmInternalLeading), tm->tmExternalLeading = ly(tm->tmExternalLeading);
    tm->tmAveCharWidth = lx(tm->tmAveCharWidth), tm->tmMaxCharWidth = lx(tm->tmMaxCharWidth);
    tm->tmOverhang = lx(tm->tmOverhang);
    tm->tmDigitizedAspectX = caps_.logPixelsX, tm->tmDigitizedAspectY = caps_.logPixelsY;
    return TRUE;
}

CSize CDC::GetTextExtentW(const WCHAR* text, int count) const {
    auto font = CurrentFontInstance();
    long w = 0;
    for (int i = 0; text && i < count; ++i) w += font->Advance(text[i]);
    // Each character adds the device charExtra, and the sum is converted back to logical width.
    // The height is tmHeight in logical units.
    w += long(count > 0 ? count : 0) * Round(st_.charExtra * std::fabs(ScaleX()));
    return CSize(Round(w / std::fabs(ScaleX())), Round(font->Metrics().tmHeight / std::fabs(ScaleY())));
}

CSize CDC::GetTextExtent(const char* text, int count) const {
    std::u16string w = Utf8ToUtf16(text ? text : "", text && count > 0 ? size_t(count) : 0);
    return GetTextExtentW(w.data(), int(w.size()));
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.c_str(), text.GetLength()); }

BOOL CDC::GetCharWidth(UINT first, UINT last, int* widths) const {
    // widths must hold last-first+1 entries, and last must fit in a WCHAR.
    if (!widths || last < first || last > 0xFFFF) return FALSE;
    auto font = CurrentFontInstance();
    for (UINT c = first; c <= last; ++c) widths[c - first] = Round(font->Advance(WCHAR(c)) / std::fabs(ScaleX()));
    return TRUE;
}

int CDC::GetTextFace(int count, char* face) const {
    auto* fd = static_cast<FontData*>(st_.font.get());
    const char* name = fd ? fd->font.lfFaceName : "";
    int n = int(std::strlen(name));
    // With a null buffer, the length including the terminator is returned. Otherwise at most
    // count-1 bytes are copied and terminated: "Arial" with count 4 gives "Ari" and returns 3.
    if (!face) return n + 1;
    if (count <= 0) return 0;
    int k = std::min(n, count - 1);
    std::memcpy(face, name, size_t(k));
    face[k] = 0;
    return k;
}

int CDC::EnumFontFamilies(const char* family, FONTENUMPROC proc, LPARAM data) const {
    // A null callback enumerates nothing and returns 0.
    if (!proc) return 0;
    return FontEngine::EnumFontFamilies(family, proc, data);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, LPCRECT rc, const WCHAR* text, UINT count, const int* dx) {
    // A null device context returns FALSE, or 0 for the enumeration wrapper, without drawing.
    return dc ? dc->ExtTextOutW(x, y, options, rc, text, count, dx) : FALSE;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) { return dc ? dc->TextOut(x, y, text, count) : FALSE; }

int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROC proc, LPARAM data) {
    return dc ? dc->EnumFontFamilies(family, proc, data) : 0;
}
