// Mapping modes, paths, brushes, shapes and palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/gdi/DC.h"
#include "platform/gdi/PixelBuffer.h"

namespace {
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Device pixels of colour c, counted.
int Count(const CDC& dc, COLORREF c) {
    // Every stored value goes through ToRgb, so true-colour and indexed surfaces compare alike;
    // for 32 bits the top byte is masked off.
    const PixelBuffer* px = dc.Surface();
    int n = 0;
    for (int y = 0; y < px->Height(); ++y)
        for (int x = 0; x < px->Width(); ++x) n += px->ToRgb(px->Get(x, y)) == ColorRefToRgb(c);
    return n;
}

// Reads one device pixel back as a COLORREF, going through the colour table on indexed depths.
COLORREF At(const CDC& dc, int x, int y) {
    const PixelBuffer* px = dc.Surface();
    return RgbToColorRef(px->ToRgb(px->Get(x, y)));
}
}  // namespace

TEST(DCDrawing, MapModes) {
    auto dc = CreateMemoryDC(10, 10, 32, 96);
    struct Case {
        int mode;
        POINT logical, device;
    } cases[] = {
        {MM_TEXT, {7, 3}, {7, 3}},
        {MM_LOENGLISH, {100, -200}, {96, 192}},
        {MM_HIENGLISH, {1000, 500}, {96, -48}},
        {MM_LOMETRIC, {254, -127}, {96, 48}},
        {MM_HIMETRIC, {2540, 0}, {96, 0}},
        {MM_TWIPS, {1440, -720}, {96, 48}},
    };
    // Each case is an inch or half an inch at 96 dpi: 1440 twips give 96 pixels, and y turns
    // downward, so -720 gives 48; mapping back must return the logical point unchanged.
    for (auto& c : cases) {
        dc->SetMapMode(c.mode);
        POINT p = c.logical;
        dc->LPtoDP(&p);
        EXPECT_EQ(CPoint(p), CPoint(c.device)) << c.mode;
        dc->DPtoLP(&p);
        EXPECT_EQ(CPoint(p), CPoint(c.logical)) << c.mode;
    }
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(10, 10);
    dc->SetWindowExt(100, 50);
    dc->SetViewportOrg(5, 5);
    dc->SetViewportExt(200, -200);
    // x: (60 - 10) * 200 / 100 + 5 = 105; y: (35 - 10) * -200 / 50 + 5 = -95.
    POINT p{60, 35};
    dc->LPtoDP(&p);
    EXPECT_EQ(CPoint(p), CPoint(105, -95));
    // Isotropic keeps one scale: the smaller of the two.
    dc->SetMapMode(MM_ISOTROPIC);
    dc->SetWindowExt(100, 100);
    dc->SetViewportExt(200, 100);
    // The scales are 200/100 in x and 100/100 in y; the smaller, 1, cuts the x viewport extent to
    // 100.
    EXPECT_EQ(dc->GetViewportExt(), CSize(100, 100));
    // Extents do not change outside the two scalable modes.
    dc->SetMapMode(MM_TEXT);
    dc->SetWindowExt(5, 5);
    EXPECT_EQ(dc->GetWindowExt(), CSize(1, 1));
}

TEST(DCDrawing, ShapesScaleWithTheMapping) {
    auto dc = CreateMemoryDC(40, 40, 32);
    dc->SetMapMode(MM_ANISOTROPIC);
    // Logical 10 maps to device 30, so every shape here is three times as large in device pixels.
    dc->SetWindowExt(10, 10);
    dc->SetViewportExt(30, 30);
    CBrush red(kRed);
    dc->SelectObject(&red);
    dc->SelectStockObject(NULL_PEN);
    dc->Rectangle(1, 1, 5, 5);  // device 3..15, one less each way
    // Device 3 to 15 spans 12 pixels; with no pen the fill also leaves out the right column and
    // bottom row, giving 11 by 11.
    EXPECT_EQ(Count(*dc, kRed), 11 * 11);
    // A geometric pen's width scales too.
    CPen wide(PS_SOLID, 2, kBlue);
    dc->SelectObject(&wide);
    dc->MoveTo(0, 10);
    dc->LineTo(10, 10);
    // Width 2 becomes 6 device pixels about row 30 (logical 10 times 3): row 27 lies within it,
    // row 33 beyond.
    EXPECT_EQ(At(*dc, 10, 30), kBlue);
    EXPECT_EQ(At(*dc, 10, 27), kBlue);
    EXPECT_EQ(At(*dc, 10, 33), kWhite);
}

TEST(DCDrawing, EllipsesArcsAndBeziersStayInTheirBoxes) {
    // A new memory DC starts white and outlines with a black pen, which the expected colours in
    // this test rely on.
    auto dc = CreateMemoryDC(30, 30, 32);
    CBrush red(kRed);
    dc->SelectObject(&red);
    dc->Ellipse(5, 5, 25, 15);
    EXPECT_EQ(At(*dc, 15, 10), kRed);    // centre
    EXPECT_EQ(At(*dc, 5, 10), kBlack);   // left end of the outline
    EXPECT_EQ(At(*dc, 24, 10), kBlack);  // right end: inside the box
    EXPECT_EQ(At(*dc, 25, 10), kWhite);  // the box's right edge is excluded
    EXPECT_EQ(At(*dc, 5, 5), kWhite);    // corner of the box
    // The upper half of a circle, counter-clockwise from the right.
    auto arc = CreateMemoryDC(30, 30, 32);
    arc->Arc(0, 0, 21, 21, 20, 10, 0, 10);
    // The box 0 to 21 puts the top of the circle at row 0 and the bottom at row 20; only the top
    // half is drawn.
    EXPECT_EQ(At(*arc, 10, 0), kBlack);
    EXPECT_EQ(At(*arc, 10, 20), kWhite);
    // A Bezier runs through its end points.
    auto bz = CreateMemoryDC(30, 30, 32);
    POINT pts[] = {{2, 20}, {8, 2}, {20, 2}, {26, 20}};
    bz->PolyBezier(pts, 4);
    EXPECT_EQ(At(*bz, 2, 20), kBlack);
    EXPECT_EQ(At(*bz, 26, 20), kBlack);
    // At t = 0.5 the curve is at x = (2 + 24 + 60 + 26) / 8 = 14, y = (20 + 6 + 6 + 20) / 8 = 6.5,
    // so (14, 15) lies under the arch.
    EXPECT_EQ(At(*bz, 14, 15), kWhite);
}

TEST(DCDrawing, PolygonFillModes) {
    // A pentagram: the centre is outside with ALTERNATE, inside with WINDING.
    POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (int mode : {ALTERNATE, WINDING}) {
        auto dc = CreateMemoryDC(40, 40, 32);
        CBrush red(kRed);
        dc->SelectObject(&red);
        dc->SelectStockObject(NULL_PEN);
        dc->SetPolyFillMode(mode);
        dc->Polygon(star, 5);
        EXPECT_EQ(At(*dc, 20, 20), mode == WINDING ? kRed : kWhite) << mode;
        // (20, 6) lies inside the top point, where both rules count a single crossing, so both
        // modes fill it.
        EXPECT_EQ(At(*dc, 20, 6), kRed) << mode;
    }
}

TEST(DCDrawing, PathsFillStrokeAndClip) {
    auto dc = CreateMemoryDC(20, 20, 32);
    CBrush red(kRed);
    dc->SelectObject(&red);
    auto square = [&](int a, int b) {
        dc->BeginPath();
        dc->MoveTo(a, a);
        dc->LineTo(b, a);
        dc->LineTo(b, b);
        dc->LineTo(a, b);
        dc->CloseFigure();
        dc->EndPath();
    };
    square(2, 10);
    EXPECT_EQ(Count(*dc, kBlack), 0);  // nothing drawn while recording
    ASSERT_TRUE(dc->FillPath());
    // Corners 2 and 10 enclose 8 by 8 pixels, the right and bottom edges left out.
    EXPECT_EQ(Count(*dc, kRed), 64);
    EXPECT_FALSE(dc->FillPath());  // the path is used up

    square(12, 18);
    ASSERT_TRUE(dc->StrokePath());
    // A stroke covers both ends, a 7 by 7 ring of 24 pixels; the count also shows that FillPath
    // left no black outline.
    EXPECT_EQ(Count(*dc, kBlack), 24);

    square(0, 5);
    ASSERT_TRUE(dc->SelectClipPath(RGN_COPY));
    dc->PatBlt(0, 0, 20, 20, BLACKNESS);
    // The clip path spans 0 to 4 both ways, 25 pixels apart from the ring, and PatBlt blackens
    // only those.
    EXPECT_EQ(Count(*dc, kBlack), 24 + 25);

    // PolyDraw with a Bezier, outside a path, draws at once.
    auto pd = CreateMemoryDC(20, 20, 32);
    POINT pts[] = {{1, 1}, {10, 1}, {12, 5}, {12, 10}, {15, 15}};
    BYTE types[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    ASSERT_TRUE(pd->PolyDraw(pts, types, 5));
    EXPECT_EQ(At(*pd, 5, 1), kBlack);
    EXPECT_EQ(pd->GetCurrentPosition(), CPoint(15, 15));
    BYTE bad[] = {PT_MOVETO, PT_BEZIERTO, PT_LINETO};
    // A Bezier point must come in a run of three; a single one followed by a line point is
    // refused.
    EXPECT_FALSE(pd->PolyDraw(pts, bad, 3));
}

TEST(DCDrawing, HatchAndPatternBrushes) {
    // Hatch lines in the brush colour; gaps in the background colour only
    // when opaque.
    for (int mode : {OPAQUE, TRANSPARENT}) {
        auto dc = CreateMemoryDC(8, 8, 32);
        CBrush hatch;
        hatch.CreateHatchBrush(HS_HORIZONTAL, kRed);
        dc->SetBkColor(kBlue);
        dc->SetBkMode(mode);
        CRect r(0, 0, 8, 8);
        dc->FillRect(&r, &hatch);
        // The horizontal hatch crosses this 8 by 8 area in one row of 8 pixels; the other 56 get
        // the background only when opaque.
        EXPECT_EQ(Count(*dc, kRed), 8);
        EXPECT_EQ(Count(*dc, kBlue), mode == OPAQUE ? 56 : 0);
    }
    // A mono pattern takes the text (0) and background (1) colours.
    const uint8_t rows[4] = {0x40, 0, 0x80, 0};  // 2x2: 0 1 / 1 0, rows of two bytes
    CBitmap bm;
    ASSERT_TRUE(bm.CreateBitmap(2, 2, 1, 1, rows));
    CBrush pattern;
    ASSERT_TRUE(pattern.CreatePatternBrush(&bm));
    auto dc = CreateMemoryDC(4, 4, 32);
    dc->SetTextColor(kRed);
    dc->SetBkColor(kBlue);
    CRect r(0, 0, 4, 4);
    dc->FillRect(&r, &pattern);
    EXPECT_EQ(At(*dc, 0, 0), kRed);
    EXPECT_EQ(At(*dc, 1, 0), kBlue);
    // (3, 3) falls on pattern cell (1, 1), bit 0 of the second row, hence red.
    EXPECT_EQ(At(*dc, 3, 3), kRed);
    // The brush origin moves the pattern.
    dc->SetBrushOrg(1, 0);
    dc->FillRect(&r, &pattern);
    // With the origin at x = 1, device column 0 reads pattern column 1, whose bit is 1, so blue.
    EXPECT_EQ(At(*dc, 0, 0), kBlue);
}

// A rectangle without an outline fills what the polygon of its inside
// (right and bottom edges one pixel in) fills: clipped, moved by the
// viewport, reversed, empty, with a hatch and a raster operation.
TEST(DCDrawing, RectangleWithoutPenFillsThePolygonOfItsInside) {
    struct Case {
        RECT r;
        RECT clip;
        POINT origin;
        int rop2;
        bool hatched;
    } cases[] = {
        {{2, 3, 12, 9}, {0, 0, 16, 16}, {0, 0}, R2_COPYPEN, false},
        {{-5, -4, 30, 25}, {3, 2, 11, 13}, {0, 0}, R2_COPYPEN, false},
        {{12, 9, 2, 3}, {0, 0, 16, 16}, {0, 0}, R2_COPYPEN, false},
        {{4, 4, 5, 9}, {0, 0, 16, 16}, {0, 0}, R2_COPYPEN, false},
        {{4, 4, 4, 9}, {0, 0, 16, 16}, {0, 0}, R2_COPYPEN, false},
        {{1, 1, 10, 10}, {0, 0, 16, 16}, {3, -2}, R2_XORPEN, false},
        {{0, 0, 16, 16}, {2, 2, 14, 14}, {0, 0}, R2_COPYPEN, true},
    };
    // Each case draws the rectangle on one DC and the inside polygon on a twin with the same
    // brush, raster operation, origin and clip, then compares them pixel by pixel.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
        std::unique_ptr<CDC> dcs[2] = {CreateMemoryDC(16, 16, 32), CreateMemoryDC(16, 16, 32)};
        CBrush solid, hatch;
        solid.CreateSolidBrush(kRed);
        hatch.CreateHatchBrush(HS_DIAGCROSS, kRed);
        for (auto& dc : dcs) {
            dc->FillSolidRect(0, 0, 16, 16, kBlue);
            dc->SelectStockObject(NULL_PEN);
            dc->SelectObject(c.hatched ? &hatch : &solid);
            dc->SetROP2(c.rop2);
            dc->SetViewportOrg(c.origin.x, c.origin.y);
            // Clip coordinates are logical, so subtracting the viewport origin puts the clip at
            // c.clip in device pixels.
            dc->IntersectClipRect(c.clip.left - c.origin.x, c.clip.top - c.origin.y, c.clip.right - c.origin.x,
                                  c.clip.bottom - c.origin.y);
        }
        dcs[0]->Rectangle(c.r.left, c.r.top, c.r.right, c.r.bottom);
        // Reversed corners are put in order: {12, 9, 2, 3} gives l = 2, r = 12, t = 3, b = 9, and
        // inside corners ir = 11, ib = 8.
        const int l = std::min(c.r.left, c.r.right), r = std::max(c.r.left, c.r.right);
        const int t = std::min(c.r.top, c.r.bottom), b = std::max(c.r.top, c.r.bottom);
        // For {4, 4, 4, 9}, r - 1 = 3 falls below l = 4, so ir stays 4 and the polygon has no
        // width.
        const int ir = std::max(l, r - 1), ib = std::max(t, b - 1);  // an empty box stays empty
        const POINT inside[4] = {{l, t}, {ir, t}, {ir, ib}, {l, ib}};
        dcs[1]->Polygon(inside, 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(At(*dcs[0], x, y), At(*dcs[1], x, y)) << x << "," << y;
    }
}

TEST(DCDrawing, DottedPensAndXorLines) {
    auto dc = CreateMemoryDC(12, 3, 32);
    CPen dot(PS_DOT, 1, kRed);
    dc->SelectObject(&dot);
    dc->SetBkMode(TRANSPARENT);
    dc->MoveTo(0, 1);
    dc->LineTo(12, 1);
    // Dots alternate along the 12 pixels; with a transparent background the gaps stay white,
    // leaving 6 red.
    EXPECT_EQ(Count(*dc, kRed), 6);
    // Drawing an XOR line twice restores the picture.
    CPen white(PS_SOLID, 1, kWhite);
    dc->SelectObject(&white);
    dc->SetROP2(R2_XORPEN);
    dc->MoveTo(0, 0);
    dc->LineTo(12, 2);
    dc->MoveTo(0, 0);
    dc->LineTo(12, 2);
    EXPECT_EQ(Count(*dc, kRed), 6);
    // Of the 36 pixels only the 6 dots are red, so the other 30 must be white again.
    EXPECT_EQ(Count(*dc, kWhite), 30);
}

TEST(DCDrawing, PaletteEmulationOnIndexedSurfaces) {
    struct {
        LOGPALETTE lp;
        PALETTEENTRY more[2];
    } pal{{0x300, 3, {{0, 0, 0, 0}}}, {{200, 10, 10, 0}, {10, 10, 200, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&pal.lp));
    // Red is nearest entry 1: 55² + 10² + 10² = 3225, against 65025 for black.
    EXPECT_EQ(palette.GetNearestPaletteIndex(kRed), 1u);
    auto dc = CreateMemoryDC(4, 1, 8);
    dc->SelectPalette(&palette, FALSE);
    EXPECT_EQ(dc->RealizePalette(), 3u);
    dc->SetPixel(0, 0, kRed);
    dc->SetPixel(1, 0, PALETTEINDEX(2));
    EXPECT_EQ(At(*dc, 0, 0), RGB(200, 10, 10));
    EXPECT_EQ(At(*dc, 1, 0), RGB(10, 10, 200));
    EXPECT_EQ(dc->GetNearestColor(kBlue), RGB(10, 10, 200));
    // The stock palette stays as it is.
    PALETTEENTRY e[16];
    EXPECT_EQ(GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 16, e), 16u);
    EXPECT_EQ(dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
}

TEST(DCDrawing, RegionsCombine) {
    CRgn a, b, c;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    c.CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        CRect box;
        bool hasCorner;  // (12, 12)
    } cases[] = {
        {RGN_AND, SIMPLEREGION, CRect(5, 5, 10, 10), false},
        {RGN_OR, COMPLEXREGION, CRect(0, 0, 15, 15), true},
        {RGN_XOR, COMPLEXREGION, CRect(0, 0, 15, 15), true},
        {RGN_DIFF, COMPLEXREGION, CRect(0, 0, 10, 10), false},
    };
    // a spans 0 to 10 and b 5 to 15: AND leaves their one overlap square, and (12, 12) lies only
    // in b, so only OR and XOR contain it.
    for (auto& k : cases) {
        EXPECT_EQ(c.CombineRgn(&a, &b, k.mode), k.kind) << k.mode;
        CRect box;
        c.GetRgnBox(&box);
        EXPECT_EQ(box, k.box) << k.mode;
        EXPECT_EQ(bool(c.PtInRegion(12, 12)), k.hasCorner) << k.mode;
    }
    // A null second source makes CombineRgn fail with a zero result.
    EXPECT_FALSE(c.CombineRgn(&a, nullptr, RGN_AND));
    CRgn e;
    e.CreateEllipticRgn(0, 0, 10, 10);
    EXPECT_TRUE(e.PtInRegion(5, 5));
    EXPECT_FALSE(e.PtInRegion(0, 0));
}
