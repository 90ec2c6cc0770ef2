#include "viewer/view/PageSet.h"

#include <tiffio.h>

#include <algorithm>
#include <exception>
#include <strings.h>

#include "dvilib/VrDvi.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/BrowseTool.h"
#include "viewer/view/DviPages.h"
#include "viewer/view/NoteTool.h"
#include "viewer/view/PsPages.h"
#include "viewer/view/SelectionTools.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/TiffPage.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

std::unique_ptr<PageSet> MakePageSet(int kind, CVrViewerView& view) {
    switch (kind) {
    case kDocDvi:
        return std::make_unique<DviPages>(view);
    case kDocTiff:
        return std::make_unique<TiffPages>(view);
    case kDocPsRaw:
        return std::make_unique<RawPsPages>(view);
    case kDocPs:
        return std::make_unique<PsPages>(view);
    case kDocGzip:
        return std::make_unique<PackedPages>(view);
    default:
        return std::make_unique<PageSet>(view);
    }
}

// ------------------------------------------------------------------ all kinds

std::unique_ptr<InteractionTool> PageSet::MakeTool(int mode) {
    std::unique_ptr<InteractionTool> tool;
    if (mode == kModeImage) tool = std::make_unique<ImageSelectTool>(m_view);
    else tool = std::make_unique<InteractionTool>(m_view);
    return std::make_unique<PdfLinkTool>(m_view, mode, std::move(tool));
}

std::unique_ptr<InteractionTool> TiffPages::MakeTool(int mode) {
    if (mode == kModeImage) return std::make_unique<ImageSelectTool>(m_view);
    return std::make_unique<InteractionTool>(m_view);
}

const std::vector<std::vector<RECT>>& PageSet::HighlightRects() const {
    static const std::vector<std::vector<RECT>> none;
    return none;
}

void PageSet::TakeSharedFields(const ViewRequest& r) {
    ViewStatus& s = m_view.m_status;
    if (r.fit) s.DispMagSpec = *r.fit;
    if (r.scrollBarFlags) s.scrollBarFlags = *r.scrollBarFlags;
    if (r.showToolbar) s.showToolbar = *r.showToolbar;
    if (r.showMainToolbar) s.showMainToolbar = *r.showMainToolbar;
    if (!s.showToolbar) s.showMainToolbar = 0;
    s.topOffset = s.showMainToolbar ? kBandHeight : 0;
    if (r.originX) s.originX = *r.originX;
    if (r.originY) s.originY = *r.originY;
    if (r.workspaceColor) s.workspaceColor = *r.workspaceColor;
}

int PageSet::RequestedPage(const ViewRequest& r) const {
    return ClampPage(r.page.value_or(m_view.m_status.page), m_view.m_pageCount);
}

void PageSet::PageCountChanged(int, int) {
    if (!m_view.m_load.initialViewEstablished) m_view.Links().FindInitialTarget();
}

// ------------------------------------------------------ TIFF and PDF images

void ImagePages::Start() {
    // The settings these types saved (the view was made as DVI).
    m_view.Preferences().LoadViewSettings();
}

void ImagePages::FindInitialViewTarget() {
    CVrViewerView& v = m_view;
    const InitialViewRequest& r = v.Links().request;
    if (r.firstPage < 0) {
        if (v.m_pageCount > 0) v.Links().ShowInitialPage(0, String8());
    } else if (r.firstPage < v.m_pageCount) {
        v.Links().ShowInitialPage(r.firstPage, String8());
    }
}

void ImagePages::PageCountChanged(int previous, int count) {
    CVrViewerView& v = m_view;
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
    int W = 0, H = 0;
    if (v.m_load.windowCreated) {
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
    const StatusChange c = StatusChange::Of(old, v.m_status, r);
    LoadImage(c);
    if (Repaints(c)) v.Invalidate(FALSE);
}

void ImagePages::StretchImage(CDC& dc, int x, int y) const {
    if (!HasImage()) return;
    // The whole image over the whole page: every visible pixel maps the same
    // way at any scroll position. Rows are stored bottom-up.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(m_imageInfo.data());
    const int iw = info->bmiHeader.biWidth, ih = std::abs(info->bmiHeader.biHeight);
    const int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(x, y, m_view.m_status.pageWidth, m_view.m_status.pageHeight, 0, 0, iw, ih, m_imageBits.get(), info,
                     DIB_RGB_COLORS, SRCCOPY);
    dc.SetStretchBltMode(oldMode);
}

void TiffPages::TakePage(const ViewRequest& r) {
    CVrViewerView& v = m_view;
    v.m_status.page = RequestedPage(r);
    if (r.rotation) v.m_status.rotation = *r.rotation;
    v.m_status.tiffWidth = v.m_status.tiffHeight = 0;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc ? doc->GetTempFileName() : String8();
    if (!v.m_load.initialViewEstablished || v.m_status.page >= v.m_pageCount || file.IsNull()) return;
    if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
        uint32_t w = 0, h = 0;
        if (TIFFSetDirectory(tif, tdir_t(v.m_status.page)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
            v.m_status.tiffWidth = int(std::min<uint32_t>(w, kTiffMaxSide));
            v.m_status.tiffHeight = int(std::min<uint32_t>(h, kTiffMaxSide));
            if (v.m_status.rotation == 1 || v.m_status.rotation == 3)
                std::swap(v.m_status.tiffWidth, v.m_status.tiffHeight);
        }
        TIFFClose(tif);
    }
}

void TiffPages::SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) {
    ViewStatus& s = m_view.m_status;
    const int zoom = r.zoom.value_or(old.DispMag);
    s.DispMag = m_view.m_load.windowCreated ? FitDispMagTiff(s.DispMagSpec, zoom, s.tiffWidth, s.tiffHeight, W, H)
                                            : ClampDispMag(zoom);
    s.pageWidth = int(s.DispMag * double(s.tiffWidth) * 0.0001 + 0.5);
    s.pageHeight = int(s.DispMag * double(s.tiffHeight) * 0.0001 + 0.5);
}

void TiffPages::LoadImage(const StatusChange& c) {
    CVrViewerView& v = m_view;
    // Full-resolution blocks serve every zoom they are decoded for: a zoom
    // change alone decodes again only where the reduced grey block is due.
    bool sameImage = false;
    if (m_imageBits && m_imageInfo.size() >= sizeof(BITMAPINFOHEADER) && !c.page && !c.rotation) {
        const int bits = reinterpret_cast<const BITMAPINFOHEADER*>(m_imageInfo.data())->biBitCount;
        sameImage = bits == 32 || (bits == 1 && v.m_status.DispMag >= 10000);
    }
    const bool pageValid = v.m_load.initialViewEstablished && v.m_status.page < v.m_pageCount;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc ? doc->GetTempFileName() : String8();
    if (!(c.zoom || c.rotation || c.page) || sameImage || !pageValid || file.IsNull()) return;
    m_imageBits.reset();
    m_imageInfo.assign(kTiffPageInfoBytes, 0);
    std::string failure;
    if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
        if (TIFFSetDirectory(tif, tdir_t(v.m_status.page))) {
            m_imageBits = DecodeTiffPage(tif, reinterpret_cast<BITMAPINFO*>(m_imageInfo.data()),
                                         &v.m_status.rotation, &v.m_status.DispMag);
            if (!m_imageBits) failure = TiffPageFailure(tif, v.m_status.page, v.m_status.DispMag);
        }
        TIFFClose(tif);
    }
    m_pageImageFailed = !failure.empty();
    // Like a failed load: the view and the status bar say why.
    if (m_pageImageFailed) {
        v.SetStatusText(failure.c_str());
        if (doc) doc->AppendErrorText(("\n" + failure).c_str());
        if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText(failure.c_str());
    }
}

bool TiffPages::Repaints(const StatusChange& c) const {
    return c.zoom || c.rotation || c.page || c.workspace || c.bars || (m_view.m_load.windowCreated && c.scroll);
}

CString TiffPages::NoImageText() const {
    return m_pageImageFailed ? m_view.m_statusText : CString();
}
