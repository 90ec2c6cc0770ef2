/*
 * Draws one DVI page onto an MFC device context. Open prepares the target: it saves the DC state
 * and sets up the palette, the colour stack, the background fill, the scale factors and one GDI
 * face set per font. PutChar, PutRule and DoSpecial then paint into the target, and Close restores
 * the DC and drops the per-page objects. Characters go straight through ExtTextOutW, or through an
 * off-screen char DC that is stretched or sheared onto the target. While a link is open, each
 * drawn character or rule grows the link's rectangle, which FindHyLink and DrawHyperlinkMark later
 * read back.
 */
#include "dvilib/VrDviDrawer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#include <algorithm>
#include <utility>

#include "dvilib/GdiCommandPlayer.h"
#include "dvilib/VrDviFont.h"

// Links

void VrDviDrawer::HyLinkInfo::AddRect(int x, int y, int w, int h) {
    // Only the tail rectangle ever grows: the first call stores the box, and later calls union the
    // new box into the tail.
    if (rects.IsEmpty()) {
        rects.AddTail(Rect{x, y, w, h});
        return;
    }
    Rect& r = rects.GetTail()->data;
    // The edges are computed in 64 bits so x + w cannot overflow. For example, tail {10,10,5,5}
    // and new box {12,20,10,3} give left 10, top 10, right 22 and bottom 23, so the tail becomes
    // {10,10,12,13}.
    const long long left = std::min<long long>(r.x, x), top = std::min<long long>(r.y, y);
    const long long right = std::max<long long>(1LL * r.x + r.width, 1LL * x + w);
    const long long bottom = std::max<long long>(1LL * r.y + r.height, 1LL * y + h);
    // Width and height are clamped to INT_MAX before narrowing back to int.
    r = Rect{int(left), int(top), int(std::min<long long>(right - left, INT_MAX)),
             int(std::min<long long>(bottom - top, INT_MAX))};
}

// Construction

VrDviDrawer::VrDviDrawer() { InitAll(); }

// Opens with link colour 0 and an empty tag; the result of Open is dropped, so callers must check
// IsWorking.
VrDviDrawer::VrDviDrawer(CDC& dc, VrDvi& dvi, int page, const fpreal4& zoom, int originX, int originY) {
    InitAll();
    Open(dc, dvi, page, zoom, originX, originY, 0, String8());
}

// Closes first, so the saved DC state is restored while dc_ is still valid, and only then releases
// the remaining objects.
VrDviDrawer::~VrDviDrawer() {
    if (IsWorking()) Close();
    watermark_.reset();
    mask_.reset();
    gdiPlayer_.reset();
    ClearPictList();
    hyperlinks_.RemoveAll();
}

// Nulls every handle and owned object. The GDI special player is created anew and keeps a pointer
// back to this drawer.
void VrDviDrawer::InitAll() {
    dc_ = refDC_ = nullptr;
    palette_.reset();
    selectedFont_ = nullptr;
    charDC_.reset();
    charBitmap_.reset();
    fillBrush_.reset();
    pen_.reset();
    fonts_.reset();
    fontCount_ = 0;
    mask_.reset();
    watermark_.reset();
    gdiPlayer_ = std::make_unique<GdiSpecialPlayer>(this);
}

// Units

int VrDviDrawer::Round(double v) {
    // NaN fails v == v and maps to 0. Out-of-range values saturate, and the rest round half away
    // from zero (2.5 gives 3).
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(std::lround(v));
}

int VrDviDrawer::Ceil(double v) {
    if (!(v == v)) return 0;
    // The value is ceiled before clamping, so -0.5 gives 0 and 1.2 gives 2.
    v = std::ceil(v);
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

int VrDviDrawer::grw(int v) const {
    if (!dc_ || !dvi_) return 0;
    // Scales by the device's horizontal dpi, by the raw zoom times 0.0001, and over the reader's
    // drawing resolution, then truncates toward zero. For example, v 1200, dpi 96, raw zoom 10000
    // and resolution 1200 give 96. There is no origin offset, unlike hDot.
    const double x = double(v) * dc_->GetDeviceCaps(LOGPIXELSX) * zoom_.Raw() * 0.0001 /
                     GetDrawingResolution(*dvi_);
    if (x >= double(INT_MAX)) return INT_MAX;
    if (x <= double(INT_MIN)) return INT_MIN;
    return int(x);
}

// Open and Close

namespace {

struct EnumResult {
    int found = 0;
    LOGFONT lf;
};

// Non-TrueType faces return 1 so enumeration continues. The first TrueType face is copied out and
// 0 stops the enumeration.
int FirstOutlineFace(const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM data) {
    if (!(type & TRUETYPE_FONTTYPE)) return 1;
    auto* r = reinterpret_cast<EnumResult*>(data);
    r->found = 1;
    r->lf = *lf;
    return 0;
}

void CopyFaceName(LOGFONT& lf, const char* face) {
    // strncpy leaves no terminator when the name fills the buffer, so the last byte is forced to
    // 0.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
}

} // namespace

// Returns 1 and overwrites lf only when the family has a TrueType face. Otherwise lf is left
// untouched, so callers reset it themselves.
int VrDviDrawer::IsFaceInstalled(const char* face, LOGFONT& lf) const {
    if (!dc_ || !face || !*face) return 0;
    EnumResult r;
    dc_->EnumFontFamilies(face, FirstOutlineFace, reinterpret_cast<LPARAM>(&r));
    if (!r.found) return 0;
    lf = r.lf;
    return 1;
}

int VrDviDrawer::Open(CDC& dc, VrDvi& dvi, int page, const fpreal4& zoom, int originX, int originY,
                      unsigned long linkColour, const String8& tag) {
    // The base must accept the page first; on failure no DC or reader is bound.
    if (!VrDviDrawerBase::Open(dvi, page)) return 0;
    dvi_ = &dvi;
    dc_ = refDC_ = &dc;
    zoom_ = zoom;

    // The reader keeps the resolution and zoom of the first two devices
    // (values only: the device may go before the reader).
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i) {
        // Only the first unused slot is filled, then the loop stops; with all slots used, nothing
        // is recorded.
        if (dvi.GetDeviceSlot(i).used) continue;
        VrDvi::DeviceSlot slot;
        slot.used = 1;
        slot.dpiX = dc.GetDeviceCaps(LOGPIXELSX);
        slot.dpiY = dc.GetDeviceCaps(LOGPIXELSY);
        slot.zoom = zoom;
        dvi.SetDeviceSlot(i, slot);
        break;
    }

    // Paired with RestoreDC(-1) in Close, which undoes the map mode, alignment, palette and the
    // objects selected below.
    dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetTextAlign(TA_BASELINE);
    dc.SetBkMode(TRANSPARENT);

    if (dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
        PALETTEENTRY entries[256];
        // The stock default palette is copied into a new LOGPALETTE (0x300 is the version that
        // structure expects) and realised on palette devices only. If creation fails, the palette
        // is dropped and the DC keeps its own.
        const UINT n = ::GetPaletteEntries(::GetStockObject(DEFAULT_PALETTE), 0, 256, entries);
        if (n > 0) {
            std::vector<unsigned char> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
            auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = WORD(n);
            std::memcpy(lp->palPalEntry, entries, n * sizeof(PALETTEENTRY));
            palette_ = std::make_unique<CPalette>();
            if (palette_->CreatePalette(lp)) dc.SelectPalette(palette_.get(), FALSE);
            else palette_.reset();
        }
    }

    originX_ = originX;
    originY_ = originY;

    const double toInch = 3.9370078740157485e-10;
    // Converts DVI units to inches through num/den and the absolute magnification. Multiplied by
    // zoomed dots per inch, it gives device pixels per DVI unit. The inverses are guarded to 0
    // when a factor is 0.
    const double scale = double(dvi.GetDviNum()) * dvi.GetAbsMag().Raw() * toInch / double(dvi.GetDviDen());
    hDotsPerInch_ = double(dc.GetDeviceCaps(LOGPIXELSX)) * zoom.Raw() * 0.0001;
    vDotsPerInch_ = double(dc.GetDeviceCaps(LOGPIXELSY)) * zoom.Raw() * 0.0001;
    hFactor_ = scale * hDotsPerInch_;
    vFactor_ = scale * vDotsPerInch_;
    hInverse_ = hFactor_ != 0.0 ? 1.0 / hFactor_ : 0.0;
    vInverse_ = vFactor_ != 0.0 ? 1.0 / vFactor_ : 0.0;

    selectedFont_ = nullptr;
    lineWidth_ = kDefaultLineWidth;

    // The page's stack is clamped to the drawer's capacity. A null or empty stack becomes a single
    // black entry, and drawing starts in the top colour.
    colorStackSize_ = std::min(dvi.GetPageColorStackSize(page), int(VrDvi::kColorStackSize));
    if (const COLORREF* stack = dvi.GetPageColorStack(page); stack && colorStackSize_ > 0) {
        std::memcpy(colorStack_, stack, size_t(colorStackSize_) * sizeof(COLORREF));
    } else {
        colorStackSize_ = 1;
        colorStack_[0] = RGB(0, 0, 0);
    }
    currentColour_ = colorStack_[colorStackSize_ - 1];
    dc.SetTextColor(currentColour_);

    // The background covers the whole target, whatever its size.
    {
        // Fills the device's full pixel extent, converted to logical units, in the page's
        // background colour.
        RECT all{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        dc.DPtoLP(&all);
        CBrush background(dvi.GetPageBackgroundColor(page));
        dc.FillRect(&all, &background);
    }

    // The faces of the fonts are kept from page to page while the reader's
    // fonts and the scale stay.
    const int fontCount = dvi.GetNItrnFont();
    const FontTableKey key{&dvi, dvi.GetFontGeneration(), fontCount, hFactor_, vFactor_};
    // A reader with no internal fonts switches both drawer and reader to Windows-font drawing and
    // frees the face table.
    if (fontCount == 0) {
        SetWinFont(1);
        dvi.SetWinFont(1);
        fonts_.reset();
        fontCount_ = 0;
    } else {
        SetWinFont(0);
        dvi.SetWinFont(0);
        // The table is rebuilt only when none exists or the reader, its font generation, the font
        // count or either factor has changed.
        if (!fonts_ || !(fontKey_ == key)) {
            fontCount_ = fontCount;
            BuildFonts();
        }
    }
    // The key is stored even in Windows-font mode, so a later page with fonts finds fonts_ null
    // and rebuilds.
    fontKey_ = key;

    // Rules start in the page's colour, as characters do.
    SetFillBrush(currentColour_);
    // selectedFont_ was just reset, so a char DC made for the previous font would no longer match.
    DeleteCharDC();
    SetPen(Ceil(lineWidth_ * hFactor_), currentColour_);

    psBox_[0] = psBox_[1] = 0x480000;
    psBox_[2] = psBox_[3] = 0;
    psBox_[4] = psBox_[5] = 0x480000;
    inLink_ = 0;
    linkColour_ = COLORREF(linkColour);
    tagFound_ = 0;
    tag_ = tag;
    // The reader's font-special state is copied, so changes made while drawing stay with this
    // drawer.
    fontState_ = dvi.GetFontSpecialState();
    if (gdiPlayer_) gdiPlayer_->Reset();
    return 1;
}

void VrDviDrawer::Close() {
    if (!IsWorking()) return;
    // The player is released and the DC restored before the brush, pen and font owners are
    // dropped, so none of them is still selected when deleted.
    if (gdiPlayer_) gdiPlayer_->Release();
    if (dc_) dc_->RestoreDC(-1);
    selectedFont_ = nullptr;
    DeleteCharDC();
    fillBrush_.reset();
    pen_.reset();
    ClearPictList();
    hyperlinks_.RemoveAll();
    inLink_ = 0;
    palette_.reset();
    // The target may go once the page is closed.
    dc_ = refDC_ = nullptr;
    VrDviDrawerBase::Close();
}

bool VrDviDrawer::SwapPage(VrDviDrawer& other) {
    // Pages are swapped only between two open drawers with equal zoom and origin, and only if the
    // base swap succeeds.
    if (!dc_ || !other.dc_ || !(zoom_ == other.zoom_) || originX_ != other.originX_ ||
        originY_ != other.originY_ || !VrDviDrawerBase::SwapPage(other))
        return false;
    using std::swap;
    swap(colorStack_, other.colorStack_);
    swap(colorStackSize_, other.colorStackSize_);
    swap(currentColour_, other.currentColour_);
    swap(savedColour_, other.savedColour_);
    swap(lineWidth_, other.lineWidth_);
    std::swap(pictures_, other.pictures_);
    swap(psBox_, other.psBox_);
    std::swap(hyperlinks_, other.hyperlinks_);
    swap(inLink_, other.inLink_);
    swap(tag_, other.tag_);
    swap(tagFound_, other.tagFound_);
    swap(tagH_, other.tagH_);
    swap(tagV_, other.tagV_);
    swap(mask_, other.mask_);
    swap(watermark_, other.watermark_);
    swap(fontState_, other.fontState_);
    // The target's pen, brush and text take the colour each page reached.
    for (VrDviDrawer* d : {this, &other}) {
        const COLORREF c = d->inLink_ ? d->linkColour_ : d->currentColour_;
        d->dc_->SetTextColor(c);
        d->SetFillBrush(c);
        d->SetPen(Ceil(d->lineWidth_ * d->hFactor_), c);
    }
    return true;
}

void VrDviDrawer::ClearPictList() {
    pictures_.RemoveAll();
}

// Fonts

void VrDviDrawer::BuildFonts() {
    // The table is indexed by font ID; fonts whose ID falls outside 0 to fontCount_ - 1 get no
    // faces.
    fonts_ = std::make_unique<OSFontInfo[]>(size_t(fontCount_));
    const VrDvi::ItrnFont* fallback = nullptr;  // the first defined of the fonts without a face
    for (VrDvi::ItrnFontItr it(*dvi_); !it.IsFinished(); ++it) {
        const VrDvi::ItrnFont* font = it();
        const int id = font->GetID();
        if (id < 0 || id >= fontCount_) continue;
        const int size = font->GetScaleSize();
        const TTFInfo& sb = font->GetSBCTTFInfo();
        // The single-byte TTF face name wins; otherwise the font's own name is tried.
        String8 face = !sb.faceName.IsNull() ? sb.faceName : font->GetName();

        LOGFONT lf;
        int height = 0, width = 0, weight = 0, italic = 0;
        bool installed = true;
        // An installed face takes its metrics from the TTF info. Otherwise the built-in table
        // supplies a face and factors scaled from the font size. With no match, lf stays zeroed
        // with no face name.
        if (IsFaceInstalled(face.c_str(), lf)) {
            height = sb.height;
            width = sb.averageWidth;
            weight = sb.weight;
            italic = sb.italic;
        } else {
            lf = LOGFONT();
            if (const BuiltinFace* row = FindBuiltinFace(face.c_str())) {
                if (!IsFaceInstalled(row->face, lf)) {
                    lf = LOGFONT();
                    CopyFaceName(lf, row->face);
                    installed = false;
                }
                height = int(size * row->heightFactor);
                width = int(size * row->widthFactor);
                weight = row->weight;
                italic = row->italic;
            } else {
                installed = false;
            }
        }
        // Remembers the lowest-ID non-virtual font whose face is not installed.
        if (!installed && !font->IsVirtual() && (!fallback || id < fallback->GetID())) fallback = font;
        // Codes of these encodings are Unicode characters, which a Type1
        // face places by its glyph names, not by its own encoding.
        const VrDviTTFMap::EncodingName enc = font->GetEncoding();
        const bool unicodeCodes = enc != VrDviTTFMap::EncOT1 && enc != VrDviTTFMap::EncRaw &&
                                  enc != VrDviTTFMap::EncMSWinSymbolUnicode;
        auto finish = [&](LOGFONT& f, int h, int w, int wt, int it) {
            // A zero height falls back to the scaled size. For example, h 10 with vFactor_ 1.25
            // gives lfHeight -Ceil(12.5) = -13 and em64 800.
            if (h == 0) h = size;
            f.lfHeight = -Ceil(h * vFactor_);
            // The GDI layer draws at the exact em; lfHeight keeps the whole pixels.
            const double em64 = h * vFactor_ * 64;
            // The 64ths value is kept only when it is at least 1 and below 1e9; otherwise it is 0.
            f.lfEmHeight64 = em64 >= 1 && em64 < 1e9 ? LONG(std::lround(em64)) : 0;
            f.lfWidth = Ceil(w * hFactor_);
            f.lfEscapement = f.lfOrientation = LONG(font->GetRotate());
            f.lfWeight = wt;
            f.lfItalic = BYTE(it ? 1 : 0);
            f.lfUnderline = f.lfStrikeOut = 0;
            f.lfUnicodeCodes = BYTE(unicodeCodes ? 1 : 0);
        };
        finish(lf, height, width, weight, italic);
        fonts_[size_t(id)].sbFont.CreateFontIndirect(&lf);

        const TTFInfo& db = font->GetDBCTTFInfo();
        // The double-byte face is created only when a name is given. An uninstalled name is still
        // copied into the LOGFONT.
        if (!db.faceName.IsNull()) {
            LOGFONT dlf;
            if (!IsFaceInstalled(db.faceName.c_str(), dlf)) {
                dlf = LOGFONT();
                CopyFaceName(dlf, db.faceName.c_str());
            }
            finish(dlf, db.height, db.averageWidth, db.weight, db.italic);
            fonts_[size_t(id)].dbFont.CreateFontIndirect(&dlf);
        }
    }
    // Drawn by the layer's fallback face: the document says so once.
    if (fallback) dvi_->NoteFallbackFont(fallback->GetName());
}

VrDviDrawer::OSFontInfo* VrDviDrawer::GetpOSFont(const VrDvi::ItrnFont& font) const {
    const int id = font.GetID();
    // Returns null when no table exists or the ID is out of range, so callers skip the character.
    return fonts_ && id >= 0 && id < fontCount_ ? &fonts_[size_t(id)] : nullptr;
}

CFont* VrDviDrawer::GetpSBFont(const VrDvi::ItrnFont& font) const {
    OSFontInfo* f = GetpOSFont(font);
    return f ? &f->sbFont : nullptr;
}

CFont* VrDviDrawer::GetpDBFont(const VrDvi::ItrnFont& font) const {
    OSFontInfo* f = GetpOSFont(font);
    return f ? &f->dbFont : nullptr;
}

// Colours

void VrDviDrawer::SetFillBrush(COLORREF c) {
    auto brush = std::make_unique<CBrush>(c);
    // The new brush is selected before the old one is released, so the DC never holds a deleted
    // brush.
    if (dc_) dc_->SelectObject(brush.get());
    fillBrush_ = std::move(brush);
}

void VrDviDrawer::SetPen(int width, COLORREF c) {
    auto pen = std::make_unique<CPen>(PS_SOLID, width, c);
    if (dc_) dc_->SelectObject(pen.get());
    pen_ = std::move(pen);
}

void VrDviDrawer::SetPenBrush(unsigned short r, unsigned short g, unsigned short b) {
    // Only the low byte of each channel is kept, so 0x1FF becomes 0xFF. The pen is always 1 pixel
    // wide here, not the line width.
    currentColour_ = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
    SetFillBrush(currentColour_);
    SetPen(1, currentColour_);
}

// Characters

void VrDviDrawer::PutChar(int h, int v, unsigned short code, int width, int height, int depth) {
    if (!dc_ || !dvi_) return;
    if (IsWinFont()) {
        PutCharWinFont(h, v, code);
        return;
    }
    const VrDvi::ItrnFont* font = GetCurrentFont();
    OSFontInfo* faces = font ? GetpOSFont(*font) : nullptr;
    if (!faces) return;
    // The double-byte face is used only when the multi-byte state is 1 and that face was actually
    // created.
    const bool doubleByte = GetMultiByteState() == 1 && faces->dbFont.GetSafeHandle();
    CFont* cfont = doubleByte ? &faces->dbFont : &faces->sbFont;
    const TTFInfo& info = doubleByte ? font->GetDBCTTFInfo() : font->GetSBCTTFInfo();

    // Selection is cached per face. The char DC is rebuilt only on a change, and only when the
    // single-byte info is slanted.
    if (cfont != selectedFont_) {
        dc_->SelectObject(cfont);
        selectedFont_ = cfont;
        // A char DC holds the font it was made with: a slanted face gets a
        // new one, any other face draws directly.
        if (font->GetSBCTTFInfo().slant) CreateCharDC();
        else DeleteCharDC();
    }

    VrDvi::FontSpecialState& st = fontState_;
    // A zero percentage in the low byte is stored back as 100; the higher bits are kept.
    if ((st.percent & 0xFF) == 0) st.percent = (st.percent & ~0xFF) | 100;
    const int percent = st.percent & 0xFF;

    const int x = hDot(h);
    // The vertical adjustment is added in DVI units before scaling and the origin is added.
    const int y = Round((double(v) + info.vAdjustment) * vFactor_) + originY_;
    const WCHAR c = WCHAR(code);

    if (!charDC_) {
        dc_->ExtTextOutW(x, y, 0, nullptr, &c, 1, nullptr);
    } else {
        EraseCharDC();
        charDC_->SetTextColor(dc_->GetTextColor());
        charDC_->ExtTextOutW(0, 0, 0, nullptr, &c, 1, nullptr);
        // Width is scaled from the source width of two max char widths. For example, percent 50
        // and maxCharWidth_ 20 give 20 destination pixels.
        const int w = percent * maxCharWidth_ * 2 / 100;
        if (!info.slant) {
            // SRCAND keeps the target wherever the char DC is white and darkens it where the glyph
            // was drawn.
            dc_->StretchBlt(x, y - ascent_, w, ascent_ + descent_, charDC_.get(), 0, -ascent_, maxCharWidth_ * 2,
                            ascent_ + descent_, SRCAND);
        } else {
            // Sheared row by row: one pixel to the left every four rows down.
            int x0 = x + ascent_ / 4;
            // For example, with ascent 12, row -12 is drawn at x+3 and again at x+2. Each row
            // whose index is a multiple of 4 is drawn at both offsets.
            for (int r = -ascent_; r < descent_; ++r) {
                dc_->StretchBlt(x0, y + r, w, 1, charDC_.get(), 0, r, maxCharWidth_ * 2, 1, SRCAND);
                if (r % 4 == 0) {
                    --x0;
                    dc_->StretchBlt(x0, y + r, w, 1, charDC_.get(), 0, r, maxCharWidth_ * 2, 1, SRCAND);
                }
            }
        }
    }

    // The link box spans height plus depth, padded by one pixel on every side.
    if (inLink_)
        AddLinkRect(x - 1, vDot(v) - dvDot(height) - 1, dhDot(width) + 2, dvDot(height + depth) + 2);
}

void VrDviDrawer::PutCharWinFont(int h, int v, unsigned short code) {
    const VrDvi::FontSpecialState& st = fontState_;
    // The save removes clipping for this character only; RestoreDC brings it back.
    dc_->SaveDC();
    dc_->SelectClipRgn(nullptr, RGN_COPY);
    CFont font;
    int index = 0;
    const DList<String8> faces = dvi_->GetFontList();
    for (auto it = faces.Begin(); it; it.Next(), ++index) {
        // Only the list entry at faceIndex creates a font. With no match, the currently selected
        // font draws.
        if (index != st.faceIndex) continue;
        font.CreateFont(st.height, st.width, st.escapement, 0, st.bold ? FW_BOLD : FW_NORMAL, BYTE(st.italic ? 1 : 0),
                        0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, it.Value().c_str());
        break;
    }
    if (font.GetSafeHandle()) dc_->SelectObject(&font);
    const int x = grw(h);
    const int y = grw(v);
    const WCHAR c = WCHAR(code);
    dc_->ExtTextOutW(x, y, 0, nullptr, &c, 1, nullptr);
    // Selects the previous font back before this one is deleted.
    dc_->RestoreDC(-1);
    // The link box is computed from the special's height and width, not from metrics of the drawn
    // glyph.
    if (inLink_) AddLinkRect(x, y + 4 - st.height, st.width + 2, st.height + 2);
}

// The char DC: an off-screen copy of the selected font, for characters drawn
// at a width percentage or slanted.

void VrDviDrawer::CreateCharDC() {
    // Any early return leaves charDC_ null, and PutChar then draws directly.
    DeleteCharDC();
    TEXTMETRIC tm;
    if (!dc_ || !refDC_ || !dc_->GetTextMetrics(&tm)) return;
    maxCharWidth_ = tm.tmMaxCharWidth;
    ascent_ = tm.tmAscent;
    descent_ = tm.tmDescent;
    if (maxCharWidth_ <= 0 || ascent_ + descent_ <= 0) return;
    auto dc = std::make_unique<CDC>();
    auto bitmap = std::make_unique<CBitmap>();
    if (!dc->CreateCompatibleDC(refDC_) ||
        !bitmap->CreateCompatibleBitmap(refDC_, 3 * maxCharWidth_, 2 * (ascent_ + descent_)))
        return;
    dc->SelectObject(bitmap.get());
    // The bitmap is three max widths wide and twice the full height. The viewport puts the
    // baseline origin one width in and two ascents down, leaving room for stretched or sheared
    // glyphs.
    dc->SetViewportOrg(maxCharWidth_, 2 * ascent_);
    dc->SetTextAlign(TA_BASELINE);
    dc->SetBkMode(TRANSPARENT);
    // The white brush and null pen are what EraseCharDC paints with.
    if (selectedFont_) dc->SelectObject(selectedFont_);
    dc->SelectStockObject(WHITE_BRUSH);
    dc->SelectStockObject(NULL_PEN);
    charDC_ = std::move(dc);
    charBitmap_ = std::move(bitmap);
}

void VrDviDrawer::EraseCharDC() {
    // Requires charDC_. The box reaches one pixel past every bitmap edge, because a null-pen
    // Rectangle leaves out its right and bottom edges.
    charDC_->Rectangle(-maxCharWidth_ - 1, -2 * ascent_ - 1, 2 * maxCharWidth_ + 2, 2 * descent_ + 2);
}

void VrDviDrawer::DeleteCharDC() {
    if (charDC_) charDC_->DeleteDC();
    charDC_.reset();
    charBitmap_.reset();
}

// Rules

void VrDviDrawer::PutRule(int h, int v, int height, int width) {
    // Empty or negative rules are skipped. The rule grows upward from (h, v), and FillRect leaves
    // out the right and bottom edges.
    if (!dc_ || height <= 0 || width <= 0) return;
    const int left = hDot(h);
    const int bottom = vDot(v);
    const int w = dhDot(width);
    const int hh = dvDot(height);
    RECT r{left, bottom - hh, left + w, bottom};
    dc_->FillRect(&r, fillBrush_.get());
    if (inLink_) AddLinkRect(left, bottom - hh, w, hh);
}

// Specials

void VrDviDrawer::DoSpecial(unsigned int length, InstPtr text) {
    // The special must fit in the remaining bytes. The player gets it first; only without a player
    // does the base see it, and the text handler always runs unless the player consumed it.
    if (text.Left() < length) return;
    if (gdiPlayer_ && gdiPlayer_->Process(text.Pointer(), length)) return;
    if (!gdiPlayer_) VrDviDrawerBase::DoSpecial(length, text);
    DoTextSpecial(length, text.Pointer());
}

// Links

VrDviDrawer::HyLinkInfo* VrDviDrawer::CurrentLink() const {
    auto* tail = hyperlinks_.GetTail();
    return tail ? tail->data.get() : nullptr;
}

void VrDviDrawer::AddLinkRect(int x, int y, int w, int h) {
    // Boxes go to the latest link, even after EndLink, until another BeginLink adds a new one.
    if (HyLinkInfo* link = CurrentLink()) link->AddRect(x, y, w, h);
}

void VrDviDrawer::BeginLink(const String8& reference, const String8& target, int kind) {
    hyperlinks_.AddTail(std::make_unique<HyLinkInfo>(reference, target, kind));
    inLink_ = 1;
    if (!dc_) return;
    // Each BeginLink overwrites the saved colour, so nested links restore only the last one saved.
    savedColour_ = dc_->GetTextColor();
    dc_->SetTextColor(linkColour_);
    SetFillBrush(linkColour_);
}

void VrDviDrawer::EndLink() {
    if (!inLink_) return;
    inLink_ = 0;
    if (!dc_) return;
    // Text colour and brush return to the saved colour; the pen is not changed.
    dc_->SetTextColor(savedColour_);
    SetFillBrush(savedColour_);
}

VrDviDrawer::HyLinkInfo* VrDviDrawer::FindHyLink(int x, int y) const {
    for (auto it = hyperlinks_.Begin(); it; it.Next()) {
        for (auto r = it.Value()->GetRectList().Begin(); r; r.Next()) {
            const HyLinkInfo::Rect& q = r.Value();
            // Rectangles are half-open, and the first link in list order wins.
            if (x >= q.x && 1LL * x < 1LL * q.x + q.width && y >= q.y && 1LL * y < 1LL * q.y + q.height)
                return it.Value().get();
        }
    }
    return nullptr;
}

void VrDviDrawer::DrawHyperlinkMark(int which) {
    if (!dc_) return;
    CBrush brush(linkColour_);
    dc_->SaveDC();
    dc_->SelectStockObject(NULL_PEN);
    dc_->SelectObject(&brush);
    dc_->SetROP2(R2_MERGEPEN);
    for (auto it = hyperlinks_.Begin(); it; it.Next()) {
        const HyLinkInfo* link = it.Value().get();
        // which 0 marks every link, 1 marks kind 0, 2 marks kind 1, and any other value marks
        // none.
        if (!(which == 0 || (which == 1 && link->GetKind() == 0) || (which == 2 && link->GetKind() == 1)))
            continue;
        for (auto r = link->GetRectList().Begin(); r; r.Next()) {
            const HyLinkInfo::Rect& q = r.Value();
            // One is added to the right and bottom because a null-pen Rectangle excludes them.
            // R2_MERGEPEN ORs the link colour into the pixels already drawn.
            dc_->Rectangle(q.x, q.y, q.x + q.width + 1, q.y + q.height + 1);
        }
    }
    dc_->RestoreDC(-1);
}
