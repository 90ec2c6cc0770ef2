/*
 * Computes the page view's geometry as stateless functions of their arguments. The rounding and
 * clamping helpers feed the zoom, bitmap-size and fit-zoom functions. ScrollPosition and the
 * scroll handlers produce scroll offsets, and the bar and rectangle functions turn view state into
 * scroll-bar values and the drawable area. No call order is needed.
 */
#include "viewer/view/ViewGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ui/StringTable.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/res/ViewerStrings.h"

namespace viewgeo {

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. Results beyond the int range
// saturate, and NaN fails both comparisons and gives INT_MIN.
int Round(double v) {
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    if (!(r > double(INT_MIN) && r < double(INT_MAX))) return r > 0 ? INT_MAX : INT_MIN;
    return int(r);
}

// A negative bound counts as 0, so Clamp(5, -3) is 0; a page smaller than its area therefore
// scrolls to 0.
int Clamp(int v, int m) { return std::max(0, std::min(v, std::max(m, 0))); }

int ClampPage(int page, int count) { return Clamp(page, count - 1); }

int ClampDispMag(int dispMag) { return std::max(kMinDispMag, std::min(dispMag, kMaxDispMag)); }

int BitmapSide(int paper, int dispMag, int resolution) {
    // The range test runs on the value after the 0.5 is added, so a raw 32767.4 passes and 32767.5
    // is refused. NaN is refused as well, and a negative paper size gives 0.
    const double v = double(paper) * 0.0001 * dispMag * resolution * 3.9370078740157485e-10 + 0.5;
    if (!(v < double(kMaxBitmapSide) + 1)) return -1;
    return std::max(0, int(v));
}

int MarginPixels(int margin, int resolution, int dispMag) {
    const double v = double(margin) * resolution * dispMag * 3.937007874015749e-14;
    return int(v + 0.5);
}

namespace {
// Mode 1 scales the width at 100 % to the area, and mode 2 takes the smaller of the two ratios so
// the whole page fits. For example, an area of 800 px and a width of 1000 px give 8000.
// Non-positive sizes keep current.
int FitRatio(int mode, int current, double widthAt100, double heightAt100, int areaWidth, int usableHeight) {
    if (mode == 1) {
        if (widthAt100 <= 0 || areaWidth <= 0) return ClampDispMag(current);
        return ClampDispMag(Round(areaWidth / widthAt100 * 10000));
    }
    if (mode == 2) {
        if (widthAt100 <= 0 || heightAt100 <= 0 || areaWidth <= 0 || usableHeight <= 0) return ClampDispMag(current);
        const double rw = areaWidth / widthAt100, rh = usableHeight / heightAt100;
        return ClampDispMag(Round((rh <= rw ? rh : rw) * 10000));
    }
    return ClampDispMag(current);
}
}  // namespace

int FitDispMagDvi(int mode, int current, int paperWidth, int paperHeight, int resolutionX, int resolutionY,
                  int areaWidth, int usableHeight) {
    const double w = paperWidth * 0.0001 * resolutionX * 3.937007874015748e-06;
    const double h = paperHeight * 0.0001 * resolutionY * 3.937007874015748e-06;
    return FitRatio(mode, current, w, h, areaWidth, usableHeight);
}

int FitDispMagTiff(int mode, int current, int tiffWidth, int tiffHeight, int areaWidth, int usableHeight) {
    return FitRatio(mode, current, tiffWidth, tiffHeight, areaWidth, usableHeight);
}

// Modes 3 and 4 centre one axis on the remembered fit size and clamp the other. Without
// marginAdjust, a positive marginDispMag recentres that axis on the area size instead, and that
// value is left unclamped.
Scroll ScrollPosition(int mode, int scrollX, int scrollY, int pageWidth, int pageHeight, int W, int H,
                      int fitWidth, int fitHeight, int marginAdjust, int marginDispMag) {
    Scroll s{scrollX, scrollY};
    if (mode == 3 && fitWidth > 0) {
        s.x = std::max(0, (pageWidth - fitWidth) / 2);
        s.y = Clamp(scrollY, pageHeight - H);
    } else if (mode == 4 && fitHeight > 0) {
        s.x = Clamp(scrollX, pageWidth - W);
        s.y = std::max(0, (pageHeight - fitHeight) / 2);
    } else {
        s.x = Clamp(scrollX, pageWidth - W);
        s.y = Clamp(scrollY, pageHeight - H);
    }
    if (!marginAdjust && marginDispMag > 0) {
        if (mode == 3) s.x = (pageWidth - W) / 2;
        if (mode == 4) s.y = (pageHeight - H) / 2;
    }
    return s;
}

namespace {
int ToInt(int64_t v) { return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(v, INT_MAX))); }
}  // namespace

// Products are formed in 64 bits before dividing. With 1000 px pages, 300 pages and divisor 100,
// max is 3000, and page 2 at scrollY 500 gives pos 25.
BarValues VerticalBar(int pageHeight, int pageCount, int areaHeight, int page, int scrollY, int divisor) {
    if (divisor < 1) divisor = 1;
    BarValues b;
    b.max = std::max(0, ToInt(int64_t(pageHeight) * pageCount / divisor));
    b.page = std::max(0, areaHeight / divisor);
    b.pos = std::max(0, ToInt((int64_t(page) * pageHeight + scrollY) / divisor));
    return b;
}

BarValues HorizontalBar(int pageWidth, int areaWidth, int scrollX) {
    return BarValues{std::max(0, pageWidth), std::max(0, areaWidth), std::max(0, scrollX)};
}

// Checks the largest threshold first, so 150 pages give 80.
int ScrollStepsDivisor(int pageCount, int current) {
    int s = current;
    if (pageCount >= 201) s = 100;
    else if (pageCount >= 101) s = 80;
    else if (pageCount >= 51) s = 30;
    else if (pageCount > 20) s = 10;
    return s;
}

// Bit 1 takes the bottom bar and bit 2 the right bar. topOffset replaces the top edge rather than
// being added to it.
RECT PageAreaRect(const RECT& client, int scrollBarFlags, int showMainToolbar, int topOffset) {
    RECT r = client;
    if (scrollBarFlags & 1) r.bottom = std::max(0, int(r.bottom) - 16);
    if (scrollBarFlags & 2) r.right = std::max(0, int(r.right) - 16);
    if (showMainToolbar) r.top = topOffset;
    return r;
}

PageScroll VScroll(int code, int position, int page, int scrollY, int pageHeight, int pageCount, int H,
                   int originY, int divisor) {
    PageScroll s{page, scrollY};
    switch (code) {
    case kLineUp: s.scrollY -= 20; break;
    case kLineDown: s.scrollY += 20; break;
    case kPageUp: s.scrollY -= 100; break;
    case kPageDown: s.scrollY += 100; break;
    // Home and End: the top and the bottom of the page (SetStatus clamps).
    case kTop: s.scrollY = 0; return s;
    case kBottom: s.scrollY = std::max(0, pageHeight); return s;
    // The position is in divisor units. With divisor 10, position 250 and pageHeight 1000, v is
    // 2500, which gives page 2 at 500. With only 2 pages, the page clamps to 1 and scrollY goes to
    // its foot.
    case kThumbPosition:
    case kThumbTrack: {
        if (pageHeight <= 0) return s;
        const int64_t v = int64_t(std::max(1, divisor)) * std::max(0, position);
        s.page = int(std::min<int64_t>(v / pageHeight, std::max(0, pageCount - 1)));
        s.scrollY = s.page == v / pageHeight ? int(v % pageHeight) : pageHeight;
        return s;
    }
    default: return s;
    }
    // A step crosses a page only past the edge in its own direction. At the first or last page,
    // the out-of-range offset is returned unchanged.
    const bool down = code == kLineDown || code == kPageDown;
    if (down && s.scrollY > pageHeight - H && page < pageCount - 1) {
        s.page = page + 1;
        s.scrollY = originY;
    } else if (!down && s.scrollY < 0 && page > 0) {
        s.page = page - 1;
        s.scrollY = pageHeight;
    }
    return s;
}

int HScroll(int code, int position, int scrollX) {
    switch (code) {
    case kLineUp: return scrollX - 20;
    case kLineDown: return scrollX + 20;
    case kPageUp: return scrollX - 100;
    case kPageDown: return scrollX + 100;
    case kThumbPosition:
    case kThumbTrack: return position;
    default: return scrollX;
    }
}


// Rounds to tenths of a millimetre. At resolution 3000000, x = 300 gives 25.4. A zero resolution
// gives 0.0.
CString PositionText(int x, int y, int resolutionX, int resolutionY) {
    AfxRegisterViewerStrings();
    const auto mm = [](int p, int resolution) {
        const double dpi = resolution * 0.0001;
        return dpi > 0 ? std::trunc(p / dpi * 254 + 0.5) * 0.1 : 0.0;
    };
    CString text;
    text.Format(AfxLoadString(IDS_VIEW_POSITION), mm(x, resolutionX), mm(y, resolutionY));
    return text;
}

}  // namespace viewgeo
