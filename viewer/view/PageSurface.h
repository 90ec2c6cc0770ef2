// PageSurface: one target the page view draws a DVI page into, the page
// itself or the magnifier's enlarged copy. Each has its memory DC with its
// bitmap, its drawer, its zoom and bitmap size and the Ghostscript depth of
// its pictures (those four kept in the view's status record), and the
// progress of its parts (text, pictures tried, pictures done), whose flags
// live in the view's part-flag array.
#pragma once

#include "dvilib/EpsPictureJobs.h"
#include "platform/gdi/DC.h"
#include "viewer/document/ViewerDvi.h"

// What a surface's drawing of a page was made for: the reader, the zoom, the
// bitmap's size, the page's origin (the margins in pixels) and the depth of
// its pictures. Two surfaces of one key hold interchangeable drawings.
struct SurfaceKey {
    const ViewerDvi* reader = nullptr;
    int dispMag = 0, width = 0, height = 0, originX = 0, originY = 0, depth = 0;
    bool operator==(const SurfaceKey&) const = default;
};

class PageSurface {
public:
    // flags: the view's part-flag array; text, picturesTried, picturesDone:
    // this surface's indices in it. sliceLength: drawing instructions per
    // text slice. The zoom, size and depth are fields of the view's status
    // record.
    PageSurface(int* flags, int text, int picturesTried, int picturesDone, int sliceLength, int& dispMag,
                int& width, int& height, int& gsBitsPerPixel)
        : dispMag(dispMag), width(width), height(height), gsBitsPerPixel(gsBitsPerPixel),
          sliceLength(sliceLength), textDone(flags[text]), picturesTried(flags[picturesTried]),
          picturesDone(flags[picturesDone]) {}
    PageSurface(const PageSurface&) = delete;
    PageSurface& operator=(const PageSurface&) = delete;

    CDC dc;
    CBitmap bitmap;
    // The jobs of the page's EPS pictures, which the drawer starts.
    EpsPictureJobs jobs;
    ViewerDviDrawer drawer;
    int& dispMag;  // DispMag units (10000 = 100 %)
    int& width;
    int& height;
    int& gsBitsPerPixel;
    int textPassEnded = 0;   // the last text pass ran to its end
    int marksInverted = 0;   // the highlight boxes are inverted (once a drawing)
    const int sliceLength;
    // The page the drawer holds and the key it was opened for (kNoPage and
    // an empty key: none).
    static constexpr int kNoPage = -1;
    int page = kNoPage;
    SurfaceKey key;

    int& textDone;
    int& picturesTried;
    int& picturesDone;

    // Nothing left to draw.
    void SetPartsDone() { textDone = picturesTried = picturesDone = 1; }
    // True when every part is drawn or given up.
    bool PartsDone() const { return textDone && picturesTried && picturesDone; }
    // Copies the part of the bitmap at (srcX, srcY) to (x, y) of dc, w by h,
    // clipped to the bitmap's extent.
    void CopyTo(CDC& target, int x, int y, int w, int h, int srcX, int srcY);
    // Exchanges the pages two surfaces of one key hold, without copying: the
    // pixels, the drawers' pages, the parts' progress, the page and the key.
    // Each keeps its DC, bitmap object, drawer and picture jobs. False
    // (nothing changes) unless both drawers are open for the same key.
    bool SwapPage(PageSurface& other);
};
