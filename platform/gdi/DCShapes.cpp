// Device contexts: lines, curves, rectangles, ellipses, arcs, pixels and region fills.
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/DCInternal.h"

// ---- Lines and shapes -------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    // Log adds an entry only when logDepth_ was zero before the call, and it raises that depth. So
    // the calls a logged call makes, such as PolyDraw's MoveTo and LineTo, add no entries of their
    // own.
    auto g = Log("MoveTo", x, y);
    CPoint old = st_.cp;
    st_.cp = CPoint(x, y);
    // Inside a path, a move starts a new one-point open figure in device coordinates, while the
    // current point stays in logical units.
    if (st_.inPath) st_.path.push_back({{ToDev(x, y)}, false});
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    auto g = Log("LineTo", x, y);
    // Both ends are mapped to device space before the current point moves, so the segment starts
    // at the old position.
    PointList p{ToDev(st_.cp.x, st_.cp.y), ToDev(x, y)};
    st_.cp = CPoint(x, y);
    if (st_.inPath) AddToPath(p, false, true);
    else StrokeDev(p, false, true);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    auto g = Log("Polyline", count);
    // A null array or fewer than two points fails, and nothing is drawn or added to the path.
    if (!pts || count < 2) return FALSE;
    PointList p;
    for (int i = 0; i < count; ++i) p.push_back(ToDev(pts[i].x, pts[i].y));
    if (st_.inPath) AddToPath(p, false, false);
    else StrokeDev(p, false, true);
    return TRUE;
}

BOOL CDC::PolylineTo(const POINT* pts, int count) {
    auto g = Log("PolylineTo", count);
    if (!pts || count < 1) return FALSE;
    PointList p{ToDev(st_.cp.x, st_.cp.y)};
    for (int i = 0; i < count; ++i) p.push_back(ToDev(pts[i].x, pts[i].y));
    // The last given point, in logical units, becomes the current point.
    st_.cp = pts[count - 1];
    if (st_.inPath) AddToPath(p, false, true);
    else StrokeDev(p, false, true);
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* pts, const DWORD* counts, int polys) {
    auto g = Log("PolyPolyline", polys);
    if (!pts || !counts || polys <= 0) return FALSE;
    // Each piece uses counts[i] points, and the pointer advances past them even when Polyline
    // rejects a piece for having fewer than two. Such pieces are skipped, and the call still
    // returns TRUE.
    for (int i = 0; i < polys; ++i) {
        Polyline(pts, int(counts[i]));
        pts += counts[i];
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    auto g = Log("Polygon", count);
    if (!pts || count < 2) return FALSE;
    PointList p;
    for (int i = 0; i < count; ++i) p.push_back(ToDev(pts[i].x, pts[i].y));
    Shape(p, true, true);
    return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* pts, const int* counts, int polys) {
    auto g = Log("PolyPolygon", polys);
    if (!pts || !counts || polys <= 0) return FALSE;
    std::vector<PointList> list;
    for (int i = 0; i < polys; ++i) {
        // Any piece under two points fails the whole call before anything is drawn or added to the
        // path.
        if (counts[i] < 2) return FALSE;
        PointList p;
        for (int k = 0; k < counts[i]; ++k) p.push_back(ToDev(pts[k].x, pts[k].y));
        pts += counts[i];
        list.push_back(std::move(p));
    }
    if (st_.inPath) {
        // In a path, each polygon becomes its own closed figure.
        for (auto& p : list) AddToPath(p, true, false);
        return TRUE;
    }
    // The strokes of all the outlines are gathered into one region, so the fill below can leave
    // out the pixels they cover.
    Region outline;
    for (auto& p : list) {
        Region one;
        StrokeDev(p, true, false, &one);
        outline = Region::Combine(outline, one, RGN_OR);
    }
    CRect clip = VisibleRegion().Bounds();
    // All the polygons are filled in one pass, so that the fill mode decides their overlaps. Under
    // ALTERNATE, for example, an area covered by two polygons is left out.
    Region inside = Raster::FillPolygons(list, st_.polyFillMode, &clip);
    PaintShape(Region::Combine(inside, outline, RGN_DIFF), MakeBrush(st_.brush), true);
    return TRUE;
}

BOOL CDC::PolyBezier(const POINT* pts, int count) {
    auto g = Log("PolyBezier", count);
    // The count must be one start point plus three points per curve: 4, 7, 10 and so on. For
    // example, 7 points give two curves.
    if (!pts || count < 4 || (count - 1) % 3) return FALSE;
    PointList p{ToDev(pts[0].x, pts[0].y)};
    // Each curve starts at the last point produced so far, and Raster::Bezier appends the points
    // of the next curve to p.
    for (int i = 1; i + 2 < count; i += 3)
        Raster::Bezier(p.back(), ToDev(pts[i].x, pts[i].y), ToDev(pts[i + 1].x, pts[i + 1].y),
                       ToDev(pts[i + 2].x, pts[i + 2].y), p);
    if (st_.inPath) AddToPath(p, false, false);
    else StrokeDev(p, false, false);
    return TRUE;
}

BOOL CDC::PolyBezierTo(const POINT* pts, int count) {
    auto g = Log("PolyBezierTo", count);
    // The start comes from the current point, so the count must be a positive multiple of three.
    if (!pts || count < 3 || count % 3) return FALSE;
    PointList p{ToDev(st_.cp.x, st_.cp.y)};
    for (int i = 0; i + 2 < count; i += 3)
        Raster::Bezier(p.back(), ToDev(pts[i].x, pts[i].y), ToDev(pts[i + 1].x, pts[i + 1].y),
                       ToDev(pts[i + 2].x, pts[i + 2].y), p);
    st_.cp = pts[count - 1];
    if (st_.inPath) AddToPath(p, false, true);
    else StrokeDev(p, false, false);
    return TRUE;
}

BOOL CDC::PolyDraw(const POINT* pts, const BYTE* types, int count) {
    auto g = Log("PolyDraw", count);
    // Every type is checked before anything is drawn. A PT_BEZIERTO must be followed by two more,
    // and the check skips that group of three. A count of zero passes and draws nothing.
    if (!pts || !types || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_BEZIERTO && (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                                 (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO))
            return FALSE;
        if (t != PT_MOVETO && t != PT_LINETO && t != PT_BEZIERTO) return FALSE;
        if (t == PT_BEZIERTO) i += 2;
    }
    bool wasInPath = st_.inPath;
    std::vector<Figure> saved;
    // Outside a path, the existing path is set aside and a temporary one is opened, so that
    // MoveTo, LineTo and PolyBezierTo collect figures instead of drawing each piece.
    if (!wasInPath) {
        saved.swap(st_.path);
        st_.inPath = true;
    }
    for (int i = 0; i < count; ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        bool close = types[i] & PT_CLOSEFIGURE;
        if (t == PT_MOVETO) {
            MoveTo(pts[i]);
        } else if (t == PT_LINETO) {
            LineTo(pts[i]);
        } else {
            PolyBezierTo(pts + i, 3);
            i += 2;
            // For a curve, the close flag of its third point decides whether the figure closes.
            close = types[i] & PT_CLOSEFIGURE;
        }
        if (close) CloseFigure();
    }
    // The saved path comes back, and each gathered figure with at least two points is stroked;
    // closed figures are stroked as closed outlines.
    if (!wasInPath) {
        st_.inPath = false;
        std::vector<Figure> figs;
        figs.swap(st_.path);
        st_.path.swap(saved);
        for (auto& f : figs)
            if (f.pts.size() > 1) StrokeDev(f.pts, f.closed, !f.closed);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    auto g = Log("Rectangle", l, t, r, b);
    double L, T, R, B;
    PointList p = BoxDev(l, t, r, b, &L, &T, &R, &B);
    auto* pen = static_cast<PenData*>(st_.pen.get());
    // With no pen, or a PS_NULL pen, outside a path, the box is filled directly rather than
    // through the polygon filler.
    if (!st_.inPath && (!pen || (int(pen->pen.lopnStyle) & PS_STYLE_MASK) == PS_NULL)) {
        // Without an outline the inside is the box's rows T..B-1 and columns
        // L..R-1, as the polygon filler finds them.
        const CRect clip = VisibleRegion().Bounds();
        // Coordinates are held within plus or minus 1e7 before the int conversion, so a huge
        // device value cannot overflow.
        auto held = [](double v) { return int(std::max(-1e7, std::min(1e7, v))); };
        // The box is cut to the bounds of the visible region. For example, with L=10 and R=20,
        // columns 10 to 19 are painted. An empty result paints nothing.
        const CRect box(std::max(held(L), int(clip.left)), std::max(held(T), int(clip.top)),
                        std::min(held(R), int(clip.right)), std::min(held(B), int(clip.bottom)));
        if (box.left < box.right && box.top < box.bottom) PaintShape(Region(box), MakeBrush(st_.brush), true);
        return TRUE;
    }
    Shape(p, true, true);
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
    auto g = Log("RoundRect", l, t, r, b, w, h);
    double L, T, R, B;
    BoxDev(l, t, r, b, &L, &T, &R, &B);
    // The corner sizes are scaled to device units, and fabs keeps a mirrored mapping from giving
    // negative radii.
    Shape(Raster::RoundRect(L, T, R, B, std::fabs(w * ScaleX()), std::fabs(h * ScaleY())), true, true);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    auto g = Log("Ellipse", l, t, r, b);
    double L, T, R, B;
    BoxDev(l, t, r, b, &L, &T, &R, &B);
    Shape(Raster::Ellipse(L, T, R, B), true, true);
    return TRUE;
}

namespace {
enum class ArcKind { Arc, ArcTo, Pie, Chord };
}

static PointList ArcPoints(const CDC& dc, const PointF& a, const PointF& c, PointF s, PointF e, bool cw) {
    // The corners may come in either order. Right and bottom are pulled in by one pixel, so x
    // corners at 10 and 20 give L=10 and R=19. The max calls below stop a box one pixel wide or
    // less from turning inside out.
    double L = std::min(a.x, c.x), R = std::max(a.x, c.x) - 1, T = std::min(a.y, c.y), B = std::max(a.y, c.y) - 1;
    (void)dc;
    return Raster::Arc(L, T, std::max(L, R), std::max(T, B), s.x, s.y, e.x, e.y, cw);
}

BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    auto g = Log("Arc", l, t, r, b, x1, y1, x2, y2);
    // A mapping that mirrors exactly one axis reverses the sense of turning, so the requested
    // direction is flipped.
    bool cw = (st_.arcDirection == AD_CLOCKWISE) != (ScaleX() * ScaleY() < 0);
    PointList p = ArcPoints(*this, ToDev(l, t), ToDev(r, b), ToDev(x1, y1), ToDev(x2, y2), cw);
    if (st_.inPath) AddToPath(p, false, false);
    else StrokeDev(p, false, true);
    return TRUE;
}

BOOL CDC::ArcTo(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    auto g = Log("ArcTo", l, t, r, b, x1, y1, x2, y2);
    bool cw = (st_.arcDirection == AD_CLOCKWISE) != (ScaleX() * ScaleY() < 0);
    PointList p = ArcPoints(*this, ToDev(l, t), ToDev(r, b), ToDev(x1, y1), ToDev(x2, y2), cw);
    // The current point is put in front, which gives a line from it to the start of the arc.
    p.insert(p.begin(), ToDev(st_.cp.x, st_.cp.y));
    PointF end = p.back();
    // The end of the arc is rounded and clamped in device space, then mapped back to logical units
    // to become the current point.
    CPoint e(RoundClamp(end.x), RoundClamp(end.y));
    DPtoLP(&e);
    st_.cp = e;
    if (st_.inPath) AddToPath(p, false, true);
    else StrokeDev(p, false, true);
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    auto g = Log("Pie", l, t, r, b, x1, y1, x2, y2);
    bool cw = (st_.arcDirection == AD_CLOCKWISE) != (ScaleX() * ScaleY() < 0);
    PointF a = ToDev(l, t), c = ToDev(r, b);
    PointList p = ArcPoints(*this, a, c, ToDev(x1, y1), ToDev(x2, y2), cw);
    // The centre of the same inset box is appended, so closing the shape draws both radii. For
    // example, corners at 10 and 20 give a centre x of (10+19)/2 = 14.5.
    p.push_back({(std::min(a.x, c.x) + std::max(a.x, c.x) - 1) / 2, (std::min(a.y, c.y) + std::max(a.y, c.y) - 1) / 2});
    Shape(p, true, true);
    return TRUE;
}

BOOL CDC::Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    auto g = Log("Chord", l, t, r, b, x1, y1, x2, y2);
    bool cw = (st_.arcDirection == AD_CLOCKWISE) != (ScaleX() * ScaleY() < 0);
    // The arc's points are closed directly, so the straight chord joins its ends.
    Shape(ArcPoints(*this, ToDev(l, t), ToDev(r, b), ToDev(x1, y1), ToDev(x2, y2), cw), true, true);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    auto g = Log("SetPixel", x, y, c);
    // There is no surface, or the point is clipped away: CLR_INVALID is returned and nothing is
    // written.
    if (!px_) return CLR_INVALID;
    CPoint p = ToDevPt(x, y);
    if (!VisibleRegion().Contains(p.x, p.y)) return CLR_INVALID;
    uint32_t v = DevValue(c);
    px_->Set(p.x, p.y, v);
    // The colour actually stored is returned, after DevValue has fitted it to the surface's
    // format.
    return RgbToColorRef(px_->ToRgb(v));
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (!px_) return CLR_INVALID;
    CPoint p = ToDevPt(x, y);
    // Only the surface bounds are checked here, not the clipping.
    if (p.x < 0 || p.y < 0 || p.x >= px_->Width() || p.y >= px_->Height()) return CLR_INVALID;
    return RgbToColorRef(px_->ToRgb(px_->Get(p.x, p.y)));
}

void CDC::FillRect(LPCRECT rc, HBRUSH brush) {
    // A handle that is not a live brush gives a null obj. The call is still logged but paints
    // nothing.
    auto obj = GdiHandles::GetAs<BrushData>(brush, OBJ_BRUSH);
    auto g = Log("FillRect", rc ? *rc : RECT{}, GdiLog::Object{obj.get()});
    if (!rc || !obj) return;
    CRect r(*rc);
    LPtoDP(&r);
    // Normalising lets a reversed rectangle, or one flipped by the mapping, still fill.
    r.NormalizeRect();
    PaintShape(Region(r), MakeBrush(obj), false);
}

void CDC::FillRect(LPCRECT rc, CBrush* brush) { FillRect(rc, brush ? brush->m_hObject : nullptr); }

void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
    auto g = Log("FillSolidRect", rc ? *rc : RECT{}, c);
    if (!rc || !px_) return;
    CRect r(*rc);
    LPtoDP(&r);
    r.NormalizeRect();
    Brush b;
    b.kind = Brush::Solid;
    b.value = DevValue(c);
    PaintShape(Region(r), b, false);
    st_.bkColor = c;  // as the framework does
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
    // Right and bottom are added in double and clamped, so x plus w cannot wrap around the int
    // range.
    CRect r(x, y, RoundClamp(double(x) + w), RoundClamp(double(y) + h));
    FillSolidRect(&r, c);
}

void CDC::FrameRect(LPCRECT rc, CBrush* brush) {
    auto g = Log("FrameRect", rc ? *rc : RECT{});
    if (!rc || !brush) return;
    auto obj = GdiHandles::Get(brush->m_hObject);
    CRect r(*rc);
    LPtoDP(&r);
    // The rectangle is not normalised, so a reversed one counts as empty. The frame is the
    // rectangle less its inset by one device pixel.
    if (r.IsRectEmpty()) return;
    CRect inner(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    Region frame = Region::Combine(Region(r), Region(inner), RGN_DIFF);
    PaintShape(frame, MakeBrush(obj), false);
}

void CDC::InvertRect(LPCRECT rc) {
    auto g = Log("InvertRect", rc ? *rc : RECT{});
    if (!rc) return;
    // DSTINVERT uses neither a pattern nor a source, so the brush has no effect here.
    PatBlt(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
    auto g = Log("FillRgn");
    // Region coordinates are painted as they stand, with no logical-to-device mapping.
    Region* r = rgn ? rgn->GetRegion() : nullptr;
    if (!r || !brush) return FALSE;
    PaintShape(*r, MakeBrush(GdiHandles::Get(brush->m_hObject)), false);
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) {
    auto g = Log("FrameRgn", w, h);
    Region* r = rgn ? rgn->GetRegion() : nullptr;
    if (!r || !brush || w < 0 || h < 0) return FALSE;
    // The inside shrunk by w and h: a pixel stays when its neighbours that
    // far away are all inside.
    Region inner = *r;
    // Example: for a band from x 0 to 10 with w=2, the copies shifted to span -2 to 8 and 2 to 12
    // leave 2 to 8 inside, so columns 0, 1, 8 and 9 form the frame. With w=0, no frame is painted.
    for (int dx : {-w, w}) {
        Region s = *r;
        s.Offset(dx, 0);
        inner = Region::Combine(inner, s, RGN_AND);
    }
    for (int dy : {-h, h}) {
        Region s = *r;
        s.Offset(0, dy);
        inner = Region::Combine(inner, s, RGN_AND);
    }
    PaintShape(Region::Combine(*r, inner, RGN_DIFF), MakeBrush(GdiHandles::Get(brush->m_hObject)), false);
    return TRUE;
}

BOOL CDC::PaintRgn(CRgn* rgn) {
    auto g = Log("PaintRgn");
    Region* r = rgn ? rgn->GetRegion() : nullptr;
    if (!r) return FALSE;
    PaintShape(*r, MakeBrush(st_.brush), true);
    return TRUE;
}

BOOL CDC::InvertRgn(CRgn* rgn) {
    auto g = Log("InvertRgn");
    Region* r = rgn ? rgn->GetRegion() : nullptr;
    if (!r) return FALSE;
    // The solid brush keeps its value 0, which R2_NOT ignores, so each pixel is inverted. The
    // previous rop2 is put back afterwards.
    Brush b;
    b.kind = Brush::Solid;
    int old = st_.rop2;
    st_.rop2 = R2_NOT;
    PaintShape(*r, b, true);
    st_.rop2 = old;
    return TRUE;
}
