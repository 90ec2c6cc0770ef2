/*
 * Runs the parts of image pages that every kind shares: the first page shown, redraws when the
 * page count changes, painting, and layout. Paint draws the frame, then either the stretched image
 * clipped to the visible page or a placeholder text, and then the overlays. Layout calls the
 * kind's hooks in a fixed order: TakePage, the shared fields, SizePage, the scroll position,
 * LoadImage and Repaints.
 */
#include "viewer/view/ImagePages.h"

#include <algorithm>
#include <cstdlib>

#include "viewer/view/StatusChange.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

void ImagePages::Start() {
    // The settings these types saved (the view was made as DVI).
    m_view.Preferences().LoadViewSettings();
}

void ImagePages::FindInitialViewTarget() {
    CVrViewerView& v = m_view;
    const InitialViewRequest& r = v.Links().request;
    // If the requested page is not there yet, nothing is shown; PageCountChanged tries again until
    // the initial view is established.
    if (r.firstPage < 0) {
        if (v.m_pageCount > 0) v.Links().ShowInitialPage(0, String8());
    } else if (r.firstPage < v.m_pageCount) {
        v.Links().ShowInitialPage(r.firstPage, String8());
    }
}

void ImagePages::PageCountChanged(int previous, int count) {
    CVrViewerView& v = m_view;
    // A redraw is needed when pages were removed or when the shown page has just come into range.
    // For example, previous 3, count 5 and page 4 gives 3 <= 4 < 5.
    if (v.m_load.initialViewEstablished &&
        (count < previous || (previous <= v.m_status.page && v.m_status.page < count)))
        v.ForceRedraw();
    if (!v.m_load.initialViewEstablished) v.Links().FindInitialTarget();
}

bool ImagePages::Paint(CDC& dc, const RECT& area, const ViewStatus& vs) {
    CVrViewerView& v = m_view;
    if (vs.page < 0 || vs.page >= v.m_pageCount) return false;
    v.PaintFrame(dc, area, vs, true);
    if (HasImage()) {
        // For example, pageWidth 800, scrollX 300 and area.right 600 give w 500, the smaller of
        // the area and the rest of the page.
        const int w = std::min<int>(area.right, vs.pageWidth - vs.scrollX);
        const int h = std::min<int>(area.bottom - vs.topOffset, vs.pageHeight - vs.scrollY);
        if (w > 0 && h > 0) {
            const int saved = dc.SaveDC();
            dc.IntersectClipRect(0, vs.topOffset, w, vs.topOffset + h);
            StretchImage(dc, -vs.scrollX, vs.topOffset - vs.scrollY);
            dc.RestoreDC(saved);
        }
    } else {
        CFont font;
        font.CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        CFont* old = dc.SelectObject(&font);
        dc.TextOut(10, vs.topOffset + 10, NoImageText());
        dc.SelectObject(old);
    }
    v.PaintOverlays(dc, area, vs);
    return true;
}

void ImagePages::Layout(const ViewRequest& r) {
    CVrViewerView& v = m_view;
    ViewStatus old;
    v.GetViewStatus(old);
    TakePage(r);
    TakeSharedFields(r);
    // Before the window exists, SizePage gets a 0 x 0 area.
    int W = 0, H = 0;
    if (v.m_load.windowCreated) {
        // Showing or hiding the bars changes the page area, so this comes before GetPageAreaRect
        // measures it.
        if (old.scrollBarFlags != v.m_status.scrollBarFlags || old.showToolbar != v.m_status.showToolbar ||
            old.showMainToolbar != v.m_status.showMainToolbar)
            v.ShowScrollBar();
        RECT area;
        v.GetPageAreaRect(&area);
        W = area.right - area.left;
        H = area.bottom - v.m_status.topOffset;
    }
    SizePage(r, old, W, H);
    const int scrollX = r.scrollX.value_or(old.scrollX), scrollY = r.scrollY.value_or(old.scrollY);
    if (v.m_load.windowCreated)
        v.ApplyScrollPosition(scrollX, scrollY, W, H);
    else
        v.m_status.scrollX = scrollX, v.m_status.scrollY = scrollY;
    // The change is measured after the scroll has been applied, so LoadImage and Repaints see
    // every field that moved.
    const StatusChange c = StatusChange::Of(old, v.m_status, r);
    LoadImage(c);
    if (Repaints(c)) v.Invalidate(FALSE);
}

void ImagePages::StretchImage(CDC& dc, int x, int y) const {
    if (!HasImage()) return;
    // The whole image over the whole page: every visible pixel maps the same
    // way at any scroll position. Rows are stored bottom-up.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(m_imageInfo.data());
    // abs takes the image height whichever sign biHeight has.
    const int iw = info->bmiHeader.biWidth, ih = std::abs(info->bmiHeader.biHeight);
    const int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(x, y, m_view.m_status.pageWidth, m_view.m_status.pageHeight, 0, 0, iw, ih, m_imageBits.get(), info,
                     DIB_RGB_COLORS, SRCCOPY);
    dc.SetStretchBltMode(oldMode);
}
