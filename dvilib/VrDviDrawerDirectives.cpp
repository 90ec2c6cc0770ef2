// The page drawer's text specials (links, anchors, colours, line width,
// shapes, pictures by name, PostScript inclusions) and the binary picture
// specials that the special player leaves to the drawer: each special goes
// to its family (DirectiveFamily.h), which draws it here.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dvilib/DirectiveGrammar.h"
#include "dvilib/DirectiveScan.h"
#include "dvilib/StandardDirectives.h"
#include "dvilib/VrDviDrawer.h"

using namespace vrspecial;

namespace {

// Marks a box corner as unset. DrawEps reads the bounding box from the EPS file only when all four
// corners still hold this value.
constexpr int kNoBox = -1000000;

// Adds in 64 bits and clamps to the int range, so coordinates saturate instead of wrapping:
// INT_MAX + 5 gives INT_MAX, and INT_MIN - 1 gives INT_MIN.
int AddClamped(int a, int b) {
    const long long s = 1LL * a + b;
    return int(s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : s);
}

// n dimensions after blanks each; null when one is missing.
unsigned char* Dimens(unsigned char* p, int* out, int n) {
    // Stops at the first dimension that fails to parse, and the null pointer then comes out as the
    // result. Entries before the failure are already written to out.
    for (int i = 0; i < n && p; ++i) p = getdimen(SkipBlanks(p), &out[i]);
    return p;
}

// Same contract as Dimens, but for n reals: the result is null as soon as one is missing.
unsigned char* Reals(unsigned char* p, double* out, int n) {
    for (int i = 0; i < n && p; ++i) p = NextReal(p, &out[i]);
    return p;
}

// A picture type from a file name's ending; -1 for none.
int TypeOfName(const unsigned char* name, size_t n) {
    // For each picture word of k bytes, compares the last k bytes of the name with it. The first
    // word in kPictureWords that matches gives the type, and a name shorter than a word never
    // matches it.
    for (const vrspecial::PictureWord& t : vrspecial::kPictureWords) {
        const size_t k = std::strlen(t.word);
        if (n >= k && IsKeyword(name + n - k, t.word)) return t.type;
    }
    return -1;
}

// Big-endian readers for the binary picture specials. S16 sign-extends, so the bytes 0xFF 0xFE
// give -2; U32 gives an unsigned 32-bit value.
int16_t S16(const unsigned char* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

// Bridge between the directive families and the drawer. Each family's Draw calls back into one of
// these methods, which reach the drawer's private state through d_.
class DrawerSpecials {
public:
    explicit DrawerSpecials(VrDviDrawer& d) : d_(d) {}

    // The special goes to its family in the reader's registry (the
    // library's families without a reader), as a NUL-terminated copy.
    void Do(unsigned int length, const unsigned char* bytes) {
        // The parsers work on NUL-terminated text, so the special is copied with one extra zero
        // byte. A special of length 0 becomes a single NUL.
        std::vector<unsigned char> buf(size_t(length) + 1);
        if (length) std::memcpy(buf.data(), bytes, length);
        buf[length] = 0;
        const DirectiveRegistry& families = d_.dvi_ ? d_.dvi_->Directives() : DirectiveRegistry::Standard();
        families.Draw(*this, buf.data(), int(length));
    }

    // What the families draw with.
    VrDviDrawer& d_;

    CDC* Dc() const { return d_.dc_; }
    // Pictures made while a link is open get that link, so DrawPictureImpl adds the drawn
    // rectangle to it.
    VrDviDrawer::HyLinkInfo* Link() const { return d_.inLink_ ? d_.CurrentLink() : nullptr; }

    // html: an a-tag with href starts a link; with name, an anchor; the end
    // tag ends the link.
    void Html(unsigned char* p) {
        // An unparsable html special is ignored.
        const auto html = ParseHtml(p);
        if (!html) return;
        switch (html->kind) {
        case HtmlSpecial::kLink:
            d_.BeginLink(html->reference, html->target, 0);
            return;
        case HtmlSpecial::kAnchor:
            // An anchor counts only when a tag is being searched for and its name matches that
            // tag. The found position is the current DVI point converted to device dots.
            if (d_.tag_.GetLength() > 0 && html->name == d_.tag_) d_.SetTagFound(d_.hDot(d_.GetH()), d_.vDot(d_.GetV()));
            return;
        case HtmlSpecial::kEnd:
            d_.EndLink();
            return;
        }
    }

    void Hypertext(unsigned char* p) {
        const auto hyper = ParseHypertext(p);
        if (!hyper) return;
        // box[0] and box[1] are a DVI position and are converted with hDot and vDot. box[2] and
        // box[3] are extents and go through dhDot and dvDot.
        const int* box = hyper->box;
        if (hyper->anchor) {
            if (d_.tag_.GetLength() > 0 && hyper->name == d_.tag_) d_.SetTagFound(d_.hDot(box[0]), d_.vDot(box[1]));
            return;
        }
        // Each link special adds a new link holding exactly one rectangle. Unlike html links, it
        // is not opened with BeginLink, so later pictures are not attached to it.
        auto* link = d_.hyperlinks_.AddTail(std::make_unique<VrDviDrawer::HyLinkInfo>(hyper->reference, hyper->target, 1))
                         ->data.get();
        link->AddRect(d_.hDot(box[0]), d_.vDot(box[1]), d_.dhDot(box[2]), d_.dvDot(box[3]));
    }

    // The current colour becomes c for text, fills and lines.
    void ApplyColour(COLORREF c) {
        // The pen width is the stored line width scaled by hFactor_ and rounded up. The pen is
        // therefore rebuilt with the new colour at the width Width last set.
        d_.currentColour_ = c;
        if (Dc()) Dc()->SetTextColor(c);
        d_.SetFillBrush(c);
        d_.SetPen(d_.Ceil(d_.lineWidth_ * d_.hFactor_), c);
    }

    // A push on a full stack changes the colour without recording it; a
    // pop leaves the page's base colour; the background was filled when
    // the page was opened.
    void Colour(const ColourSpecial& s) {
        switch (s.op) {
        case ColourSpecial::kPush:
            ApplyColour(s.colour);
            // The colour is applied before the capacity check. A push onto a full stack still
            // changes the colour, but a later pop then returns to the entry below the last
            // recorded one.
            if (d_.colorStackSize_ < VrDvi::kColorStackSize) d_.colorStack_[d_.colorStackSize_++] = s.colour;
            return;
        case ColourSpecial::kPop:
            // The bottom entry is the page's base colour and is never popped. After the decrement,
            // the new top entry becomes the colour in use.
            if (d_.colorStackSize_ < 2) return;
            --d_.colorStackSize_;
            ApplyColour(d_.colorStack_[d_.colorStackSize_ - 1]);
            return;
        case ColourSpecial::kSet:
            ApplyColour(s.colour);
            return;
        case ColourSpecial::kBackground:
            return;
        }
    }

    void Width(unsigned char* p) {
        int w;
        // Takes effect only when exactly one dimension is followed by blanks. Anything else leaves
        // both the width and the pen unchanged.
        if (!(p = Dimens(p, &w, 1)) || !RestIsBlank(p)) return;
        d_.lineWidth_ = w;
        d_.SetPen(d_.Ceil(w * d_.hFactor_), d_.currentColour_);
    }

    // Offsets from the current DVI point, clamped, then converted to device dots.
    int X(int dx) const { return d_.hDot(AddClamped(d_.GetH(), dx)); }
    int Y(int dy) const { return d_.vDot(AddClamped(d_.GetV(), dy)); }

    void Line(unsigned char* p) {
        int a[4];
        // The four dimensions are the start as an offset from the current point and the extent to
        // the end point. Nothing is drawn without a device context.
        if (!(p = Dimens(p, a, 4)) || !RestIsBlank(p) || !Dc()) return;
        const int x = X(a[0]), y = Y(a[1]);
        // SaveDC and RestoreDC keep the current position and drawing state unchanged for the text
        // drawing that follows.
        Dc()->SaveDC();
        Dc()->MoveTo(x, y);
        Dc()->LineTo(AddClamped(x, d_.dhDot(a[2])), AddClamped(y, d_.dvDot(a[3])));
        Dc()->RestoreDC(-1);
    }

    void Arc(unsigned char* p) {
        int a[8];
        if (!(p = Dimens(p, a, 8)) || !RestIsBlank(p) || !Dc()) return;
        // The eight dimensions are the bounding rectangle, then the start and end points relative
        // to its centre. For example, with left 100 and width 60, cx is 130, and a start offset of
        // 30 puts the start at x 160.
        const int left = X(a[0]), top = Y(a[1]);
        const int w = d_.dhDot(a[2]), h = d_.dvDot(a[3]);
        const int cx = AddClamped(left, w / 2), cy = AddClamped(top, h / 2);
        Dc()->SaveDC();
        Dc()->Arc(left, top, AddClamped(left, w), AddClamped(top, h), AddClamped(cx, d_.dhDot(a[4])),
                  AddClamped(cy, d_.dvDot(a[5])), AddClamped(cx, d_.dhDot(a[6])), AddClamped(cy, d_.dvDot(a[7])));
        Dc()->RestoreDC(-1);
    }

    void Box(unsigned char* p, bool fill) {
        int a[6];
        double rgb[3] = {0, 0, 0};
        // The six dimensions are position, size and the width and height of the corner ellipse. A
        // filled box also needs three reals for its colour.
        if (!(p = Dimens(p, a, 6))) return;
        if (fill && !(p = Reals(p, rgb, 3))) return;
        if (!RestIsBlank(p) || !Dc()) return;
        const int left = X(a[0]), top = Y(a[1]);
        // The brush is declared before SaveDC, so RestoreDC deselects it before it is destroyed at
        // the end of the method. Without a fill, the null brush leaves only the outline.
        CBrush brush;
        if (fill) brush.CreateSolidBrush(ColorFromReals(rgb[0], rgb[1], rgb[2]));
        Dc()->SaveDC();
        if (fill) Dc()->SelectObject(&brush);
        else Dc()->SelectStockObject(NULL_BRUSH);
        Dc()->RoundRect(left, top, AddClamped(left, d_.dhDot(a[2])), AddClamped(top, d_.dvDot(a[3])),
                        d_.dhDot(a[4]), d_.dvDot(a[5]));
        Dc()->RestoreDC(-1);
    }

    void EllipseFill(unsigned char* p) {
        int a[4];
        double rgb[3];
        // A filled ellipse always needs its three colour reals; a missing one drops the special.
        if (!(p = Dimens(p, a, 4)) || !(p = Reals(p, rgb, 3)) || !RestIsBlank(p) || !Dc()) return;
        const int left = X(a[0]), top = Y(a[1]);
        CBrush brush(ColorFromReals(rgb[0], rgb[1], rgb[2]));
        Dc()->SaveDC();
        Dc()->SelectObject(&brush);
        Dc()->Ellipse(left, top, AddClamped(left, d_.dhDot(a[2])), AddClamped(top, d_.dvDot(a[3])));
        Dc()->RestoreDC(-1);
    }

    std::unique_ptr<VrDviDrawer::PictInfo> NewPicture(int type, const String8& name) {
        auto pi = std::make_unique<VrDviDrawer::PictInfo>();
        pi->type = type;
        pi->fileName = name;
        pi->link = Link();
        return pi;
    }

    void Graphics(unsigned char* p) {
        const auto graphics = ParseGraphics(p);
        if (!graphics) return;
        int a[6];
        std::memcpy(a, graphics->dimen, sizeof a);
        const int type = graphics->type;
        const String8& name = graphics->name;
        // A zero in either the natural or the wanted size sets both to 1, giving a scale of 1 and
        // avoiding a division by zero. For example, a[2] = 0 and a[4] = 300 give hScale 1.0.
        if (a[2] == 0 || a[4] == 0) a[2] = a[4] = 1;
        if (a[3] == 0 || a[5] == 0) a[3] = a[5] = 1;
        auto pi = NewPicture(type, name);
        pi->anchor = 1;
        pi->x = AddClamped(d_.hDot(d_.GetH()), d_.dhDot(a[0]));
        pi->y = AddClamped(d_.vDot(d_.GetV()), d_.dvDot(a[1]));
        pi->hScale = double(a[4]) / a[2];
        pi->vScale = double(a[5]) / a[3];
        // Leaving every box entry unset lets DrawEps read the bounding box from the file.
        for (int& b : pi->box) b = kNoBox;
        const CString watermark = d_.dvi_ ? d_.dvi_->GetWaterMarkWMFFileName() : CString();
        // The document's watermark metafile, named by an html-style graphics special, is moved up
        // and left by one inch in device dots.
        if (type == kWmf && watermark.GetLength() > 0 && std::strcmp(watermark.c_str(), name.c_str()) == 0) {
            pi->x = AddClamped(pi->x, -int(d_.hDotsPerInch_));
            pi->y = AddClamped(pi->y, -int(d_.vDotsPerInch_));
        }
        d_.pictures_.AddTail(std::move(pi));
    }

    // All six integers must parse before psBox_ changes. A partial special leaves the previous box
    // in place.
    void PsBegin(unsigned char* p) {
        int v[6];
        for (int& x : v)
            if (!(p = NextInt(p, &x))) return;
        std::memcpy(d_.psBox_, v, sizeof v);
    }

    void PlotFile(unsigned char* p) {
        const auto name = ParsePlotFile(p);
        if (!name) return;
        // psBox_ holds the wanted width and height in b[0] and b[1], and the box corners in b[2]
        // to b[5]. For example, b[0] = 1000 with b[2] = 0 and b[4] = 100 gives hScale 10.
        const int* b = d_.psBox_;
        // A box of no width or height gives no scale: the special is ignored.
        if (b[4] == b[2] || b[5] == b[3]) return;
        auto pi = NewPicture(kEps, *name);
        pi->anchor = 1;
        pi->x = d_.hDot(d_.GetH());
        pi->y = d_.vDot(d_.GetV());
        pi->hScale = double(b[0]) / (double(b[4]) - b[2]);
        pi->vScale = double(b[1]) / (double(b[5]) - b[3]);
        for (int& x : pi->box) x = kNoBox;
        d_.pictures_.AddTail(std::move(pi));
    }

    // key=value pairs with a psfile key.
    void PsFile(unsigned char* p) {
        const auto ps = ParsePsfile(p);
        if (!ps) return;
        const int* bb = ps->bb;
        const int rwi = ps->rwi, rhi = ps->rhi;
        // hscale and vscale are percentages, as dvips reads them.
        double hscale = ps->hscale * 0.01, vscale = ps->vscale * 0.01;
        bool hset = ps->hset, vset = ps->vset;
        const bool boxSet = ps->bbset[0] && ps->bbset[1] && ps->bbset[2] && ps->bbset[3];
        // The rwi and rhi sizes apply only when no explicit scale was given and all four box
        // values are known. For example, rwi 720 over a 72-point box gives hscale 1.0. Without a
        // usable rhi, vscale follows hscale and the aspect ratio is kept.
        if (!hset && !vset && boxSet) {
            const double bw = double(bb[2]) - bb[0], bh = double(bb[3]) - bb[1];
            // rwi and rhi are tenths of a point; a box without width or
            // height gives them no meaning.
            if (rwi > 0 && bw != 0) {
                hscale = rwi * 0.1 / bw;
                hset = true;
                if (rhi > 0 && bh != 0) vscale = rhi * 0.1 / bh;
                else vscale = hscale;
                vset = true;
            } else if (rwi <= 0 && rhi > 0 && bh != 0) {
                hscale = vscale = rhi * 0.1 / bh;
                hset = vset = true;
            }
        }
        auto pi = NewPicture(kEps, ps->file);
        pi->anchor = 0;
        // hoffset and voffset are in points, 72 to the inch, and are converted to device dots
        // before being added.
        pi->x = AddClamped(d_.hDot(d_.GetH()), d_.Round(ps->hoffset * d_.hDotsPerInch_ / 72));
        pi->y = AddClamped(d_.vDot(d_.GetV()), d_.Round(ps->voffset * d_.vDotsPerInch_ / 72));
        pi->hScale = hset ? hscale : 1.0;
        pi->vScale = vset ? vscale : 1.0;
        for (int i = 0; i < 4; ++i) pi->box[i] = boxSet ? bb[i] : kNoBox;
        d_.pictures_.AddTail(std::move(pi));
    }

    // Binary picture specials: 0x10 and 0x11 a picture drawn at once
    // (through the mask when one is set), 0x12 the watermark, 0x13 the mask.
    void Binary(const unsigned char* b, unsigned int length) {
        const auto picture = ParseBinaryPicture(b, length);
        if (!picture) return;
        // Drawn in place, under or through what follows: such an EPS picture
        // waits for its job.
        struct Restore {
            VrDviDrawer& d;
            EpsPictureJobs* jobs;
            ~Restore() { d.pictureJobs_ = jobs; }
        } restore{d_, std::exchange(d_.pictureJobs_, nullptr)};
        const unsigned code = picture->code;
        const unsigned char* op = b + 3;
        const String8& name = picture->name;
        // The byte at lengthAt gives the name's length, and the name follows it. The picture type
        // comes from the name's ending.
        const int type = TypeOfName(b + picture->lengthAt + 1, b[picture->lengthAt]);
        switch (code) {
        case 0x10:
        case 0x11: {
            if (type < 0 || !Dc()) return;
            if (code == 0x11) Dc()->SelectClipRgn(nullptr);
            auto pi = NewPicture(type, name);
            // After the three leading bytes come four S16 box values, then x, y, width and height
            // as S16 (converted with grw), then a U32 raster op. A negative hScale carries a width
            // in pixels, which DrawPictureImpl uses directly.
            for (int i = 0; i < 4; ++i) pi->box[i] = S16(op + 2 * i);
            pi->anchor = 1;
            pi->x = d_.grw(S16(op + 8));
            pi->y = d_.grw(S16(op + 10));
            pi->hScale = -double(d_.grw(S16(op + 12)));
            pi->vScale = -1.0 - d_.grw(S16(op + 14));
            pi->rop2 = int(U32(op + 16));
            // With a mask pending, the mask is given this picture's placement and drawn with
            // SRCAND, then the picture is drawn with SRCPAINT. Resetting the mask means it serves
            // only one picture.
            if (d_.mask_) {
                VrDviDrawer::PictInfo* m = d_.mask_.get();
                m->x = pi->x, m->y = pi->y, m->hScale = pi->hScale, m->vScale = pi->vScale;
                m->anchor = pi->anchor, m->link = pi->link;
                std::memcpy(m->box, pi->box, sizeof m->box);
                d_.DrawPictureRop(m, SRCAND);
                d_.DrawPictureRop(pi.get(), SRCPAINT);
                d_.mask_.reset();
            } else {
                d_.DrawPicture(pi.get());
            }
            return;
        }
        case 0x12: {
            if (type < 0 || !Dc()) return;
            auto pi = NewPicture(type, name);
            pi->link = nullptr;
            pi->anchor = 1;
            // The watermark's coordinates are in inch units, which DrawPictureImpl converts with
            // grw when it draws. The watermark is kept in watermark_ and drawn at once, without
            // clipping.
            pi->x = S16(op);
            pi->y = S16(op + 2);
            pi->hScale = -double(S16(op + 4));
            pi->vScale = -double(S16(op + 6));
            pi->inchUnits = 1;
            d_.watermark_ = std::move(pi);
            Dc()->SelectClipRgn(nullptr);
            d_.DrawPicture(d_.watermark_.get());
            return;
        }
        case 0x13: {
            // The mask is only stored here; the next 0x10 or 0x11 picture draws it.
            d_.mask_ = NewPicture(kBmp, name);
            d_.mask_->link = nullptr;
            return;
        }
        default:
            return;
        }
    }
};

// What each family draws.

void BinaryDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const {
    drawer.Binary(d.text, unsigned(d.length));
}

void ColourDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const {
    if (const auto colour = ParseColour(d.text)) drawer.Colour(*colour);
}

void HtmlDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const { drawer.Html(d.args); }

void HypertextDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const { drawer.Hypertext(d.args); }

void ShapeDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const {
    switch (d.prefix) {
    case kWidth: return drawer.Width(d.args);
    case kLine: return drawer.Line(d.args);
    case kArc: return drawer.Arc(d.args);
    case kBoxFill: return drawer.Box(d.args, true);
    case kBox: return drawer.Box(d.args, false);
    case kEllipseFill: return drawer.EllipseFill(d.args);
    default: return;
    }
}

void GraphicsDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const { drawer.Graphics(d.args); }

void PsDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const {
    // "ps::[begin]" is 11 bytes, so its integers start right after it. Other ps specials are
    // either a plotfile, which uses the box from the last begin, or are parsed as psfile key=value
    // pairs.
    if (IsKeyword(d.text, "ps::[begin]")) drawer.PsBegin(d.text + 11);
    else if (IsKeyword(SkipBlanks(d.args), "plotfile")) drawer.PlotFile(d.args);
    else drawer.PsFile(d.text);
}

void PsfileDirectives::Draw(DrawerSpecials& drawer, const Directive& d) const { drawer.PsFile(d.text); }

// Text specials do nothing when no page is open. Each special gets a fresh DrawerSpecials that
// lives only for this call.
void VrDviDrawer::DoTextSpecial(unsigned int length, const unsigned char* bytes) {
    if (!IsWorking()) return;
    DrawerSpecials(*this).Do(length, bytes);
}
