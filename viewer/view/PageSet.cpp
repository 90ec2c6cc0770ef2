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
#include "viewer/view/NoteTool.h"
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

std::unique_ptr<InteractionTool> DviPages::MakeTool(int mode) {
    std::unique_ptr<InteractionTool> tool;
    switch (mode) {
    case kModeView: tool = std::make_unique<BrowseTool>(m_view); break;
    case kModeText: tool = std::make_unique<TextSelectTool>(m_view); break;
    case kModeColumn: tool = std::make_unique<ColumnSelectTool>(m_view); break;
    case kModeImage: tool = std::make_unique<ImageSelectTool>(m_view); break;
    case kModeNote: tool = std::make_unique<NoteTool>(m_view); break;
    default: tool = std::make_unique<InteractionTool>(m_view); break;
    }
    return std::make_unique<DviPageTool>(m_view, std::move(tool));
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

// --------------------------------------------------------------------- DVI

std::optional<int> DviPages::ReaderPageCount() const {
    const ViewerDvi* reader = m_view.Reader();
    if (!reader || !reader->IsOpened()) return std::nullopt;
    return reader->GetNPage();
}

void DviPages::Layout(const ViewRequest& r) {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    if (!reader) return;
    for (ViewerDviDrawer* d : {&v.m_pageSurface.drawer, &v.Glass().surface.drawer, &v.Thumbnails().drawer})
        d->SetDocument(v.GetDocument());
    v.m_pageCount = reader->GetNPage();
    ViewStatus old;
    v.GetViewStatus(old);
    const bool overlaysBefore = OverlaysShown();
    const int page = r.page.value_or(old.page);
    const PaperSize paper = ChoosePaper(*reader, page, r.paper.value_or(old.paper), old);
    TakeSharedFields(r);
    TakeDviFields(r, paper);
    const Area area = SizeSurfaces(r, old);
    ViewStatus& s = v.m_status;
    s.page = RequestedPage(r);
    const StatusChange c = StatusChange::Of(old, s, r);

    if ((c.zoom || c.size || area.tooLarge) && !MakePageBitmap(area.tooLarge)) return;
    if (c.glass && s.glassEnabled && !v.m_load.drawerReleased) MakeGlassBitmap();
    const bool hasTarget = !r.target.IsNull() && r.target.GetLength() > 0;
    const bool drewPage = c.zoom || c.size || c.margins || c.page || c.depth || hasTarget;
    const bool timerNeeded = drewPage && DrawPage(*reader, hasTarget ? r.target : String8(), hasTarget);
    if ((c.glass || c.margins || c.page || c.glassDepth) && s.glassEnabled && !v.m_load.drawerReleased) {
        // The magnifier's page is drawn when the glass is next shown.
        v.Glass().surface.drawer.Close();
        v.Glass().surface.SetPartsDone();
        v.Glass().stale = 1;
        if (v.Glass().shown) PrepareGlass();
    }
    if (timerNeeded && v.m_load.windowCreated) StartPartsTimer();
    if (hasTarget && v.m_pageSurface.drawer.IsTagFound()) ScrollToTarget(area);
    if (c.zoom || c.size || c.scroll || c.workspace || c.bars || hasTarget) v.Invalidate(FALSE);
    else if (drewPage) InvalidateNewPage(overlaysBefore);
}

PaperSize DviPages::ChoosePaper(ViewerDvi& reader, int page, const PaperSize& paper, const ViewStatus& old) const {
    // The page's own from its specials; else, without a paper special, the
    // document's widest and tallest pages with an inch all round; else the
    // paper the specials left in force.
    PaperSize pagePaper = paper;
    if (page >= 0 && reader.GetPagePaper(page, pagePaper)) {
        return pagePaper;
    } else if (reader.IsPaperBySpecial()) {
        return reader.GetPaper();
    } else if (old.showToolbar) {
        const double magRaw = int32_t(reader.GetAbsMag());
        if (magRaw > 0 && reader.GetDviDen() > 0) {
            const double k = double(reader.GetDviNum()) / reader.GetDviDen() * magRaw * 1e-8;
            const double w = reader.GetPageWidthDvi() * k, h = reader.GetPageHeightDvi() * k;
            if (w > 0 && h > 0)
                return PaperSize(Round((w + 508000 / magRaw) * 10000), Round((h + 508000 / magRaw) * 10000), 0);
        }
    }
    return paper;
}

void DviPages::TakeDviFields(const ViewRequest& r, const PaperSize& paper) {
    ViewStatus& s = m_view.m_status;
    s.paper = paper;
    if (r.glassColour) s.EnableColor = *r.glassColour;
    if (r.hMargin) s.hMargin = *r.hMargin;
    if (r.vMargin) s.vMargin = *r.vMargin;
    if (r.screenDepth) s.GSScreenBitsPerPixel = *r.screenDepth;
    if (r.glassDepth) s.GlassGSBitsPerPixel = *r.glassDepth;
}

DviPages::Area DviPages::SizeSurfaces(const ViewRequest& r, const ViewStatus& old) {
    CVrViewerView& v = m_view;
    ViewStatus& s = v.m_status;
    int paperW = 0, paperH = 0;
    s.paper.GetWidth(&paperW);
    s.paper.GetHeight(&paperH);
    Area area;
    const int zoom = r.zoom.value_or(old.DispMag);
    const int scrollX = r.scrollX.value_or(old.scrollX), scrollY = r.scrollY.value_or(old.scrollY);
    if (!v.m_load.windowCreated) {
        s.DispMag = ClampDispMag(zoom);
    } else {
        if (old.scrollBarFlags != s.scrollBarFlags || old.showToolbar != s.showToolbar ||
            old.showMainToolbar != s.showMainToolbar)
            v.ShowScrollBar();
        RECT rect;
        v.GetPageAreaRect(&rect);
        v.m_areaRight = rect.right;
        v.m_areaBottom = rect.bottom;
        area.width = rect.right - rect.left;
        area.height = rect.bottom - s.topOffset;
        s.DispMag = FitDispMagDvi(s.DispMagSpec, zoom, paperW, paperH, s.resolutionX, s.resolutionY,
                                  area.width, area.height);
    }
    const int newW = BitmapSide(paperW, s.DispMag, s.resolutionX);
    const int newH = BitmapSide(paperH, s.DispMag, s.resolutionY);
    area.tooLarge = newW < 0 || newH < 0;
    s.pageWidth = std::max(0, newW);
    s.pageHeight = std::max(0, newH);
    if (v.m_load.windowCreated)
        v.ApplyScrollPosition(scrollX, scrollY, area.width, area.height);
    else
        s.scrollX = scrollX, s.scrollY = scrollY;

    s.GlassDispMag = ClampDispMag(r.glassZoom && *r.glassZoom > 0 ? *r.glassZoom : s.GlassDispMag);
    s.glassPageWidth = std::max(0, BitmapSide(paperW, s.GlassDispMag, s.resolutionX));
    s.glassPageHeight = std::max(0, BitmapSide(paperH, s.GlassDispMag, s.resolutionY));
    return area;
}

bool DviPages::MakePageBitmap(bool tooLarge) {
    CVrViewerView& v = m_view;
    if (!v.m_load.drawerReleased && !tooLarge && RecreateSurfaceBitmap(v.m_pageSurface, 0)) return true;
    v.m_pageSurface.drawer.Close();
    CString text;
    AfxFormatString1(text, IDS_VIEW_NO_MEMORY_FOR, "'hPageBitmap'");
    v.ReportToUserAndLog(text);
    v.m_status.pageWidth = v.m_status.pageHeight = 0;
    v.m_pageSurface.SetPartsDone();
    return false;
}

void DviPages::MakeGlassBitmap() {
    CVrViewerView& v = m_view;
    ViewStatus& s = v.m_status;
    bool made = RecreateSurfaceBitmap(v.Glass().surface, !s.EnableColor);
    if (!made && s.EnableColor && RecreateSurfaceBitmap(v.Glass().surface, 1)) {
        made = true;
        s.EnableColor = 0;
        AfxShowMessageBox(&v, AfxLoadString(IDS_VIEW_GLASS_MONOCHROME), AfxLoadString(IDS_VIEW_APP_TITLE),
                          MB_SYSTEMMODAL | MB_ICONINFORMATION);
    }
    if (!made) {
        CString text;
        AfxFormatString1(text, IDS_VIEW_NO_MEMORY_FOR, "'hGlassPageBitmap'");
        v.ReportToUserAndLog(text);
        s.glassEnabled = 0;
    }
}

bool DviPages::DrawPage(ViewerDvi& reader, const String8& target, bool hasTarget) {
    CVrViewerView& v = m_view;
    PageSurface& surface = v.m_pageSurface;
    const int page = v.m_status.page;
    if (!v.m_load.initialViewEstablished || page < 0 || page >= v.m_pageCount) {
        m_failedPage = -1;
        StartSurface(surface, nullptr, target, page);
        v.WriteWaiting(surface.dc);
        return false;
    }
    // The page drawn again: what changed may show on its neighbours too. A
    // new page a spare holds is taken from it; the parts timer's first tick
    // finds it settled or draws what is left.
    if (surface.page == page) ForgetPrepared(false);
    else if (v.m_load.windowCreated && !hasTarget && TakePreparedPage(reader)) return true;
    m_failedPage = -1;
    if (!StartSurface(surface, &reader, target, page)) return false;
    v.Preferences().NameFallbackFont(reader);
    if (v.m_load.windowCreated && !hasTarget) {
        // No blank page: it first shows when its text is drawn or a frame
        // has passed; slices under the timer draw the rest.
        DrawTextSlice(surface, kFrame);
        // Pictures kept from before (or prepared) are drawn with the text;
        // the others' jobs start.
        if (surface.textDone) DrawNextPart();
        m_pageRepaintPending = 0;
        m_lastPageRepaint = Clock::now();
        return true;
    }
    // With a target (its position is needed now) or before the window
    // exists the text is drawn at once.
    try {
        surface.drawer.Draw(-1);
        surface.textPassEnded = 1;
        surface.textDone = 1;
    } catch (const std::exception& e) {
        DrawFailed(surface, e.what());
    } catch (...) {
        DrawFailed(surface, nullptr);
    }
    return true;
}

void DviPages::ScrollToTarget(const Area& area) {
    // The target sits 20 pixels inside the page area.
    CVrViewerView& v = m_view;
    ViewStatus& s = v.m_status;
    const int mx = v.m_pageSurface.drawer.GetTaghPos(), my = v.m_pageSurface.drawer.GetTagvPos();
    if (area.width * 2 / 3 + s.scrollX < mx)
        s.scrollX = mx - 20;
    else if (mx < s.scrollX)
        s.scrollX = s.originX;
    s.scrollX = Clamp(s.scrollX, s.pageWidth - area.width);
    s.scrollY = Clamp(my - 20, s.pageHeight - area.height);
    v.Invalidate(FALSE);
}

void DviPages::InvalidateNewPage(bool overlaysBefore) {
    const ViewStatus& s = m_view.m_status;
    RECT area;
    m_view.GetPageAreaRect(&area);
    RECT r{area.left, s.topOffset, area.right, area.bottom};
    if (!overlaysBefore && !OverlaysShown()) {
        r.right = std::min<int>(r.right, s.pageWidth - s.scrollX);
        r.bottom = std::min<int>(r.bottom, s.topOffset + s.pageHeight - s.scrollY);
    }
    m_view.InvalidateRect(&r, FALSE);
}

void DviPages::FindInitialViewTarget() {
    CVrViewerView& v = m_view;
    const InitialViewRequest& r = v.Links().request;
    ViewerDvi* reader = v.Reader();
    if (!reader) return;
    const bool hasTag = r.targetTag.GetLength() > 0;
    const int pages = reader->GetNPage();
    const bool complete = v.m_load.loadingComplete || reader->GetMode() != ModeScanning;
    if (!hasTag) {
        if (r.firstPage < 0 && pages > 0) v.Links().ShowInitialPage(0, String8());
    } else if (int p = reader->FindTagPage(r.targetTag); p >= 0 && p < pages) {
        v.Links().ShowInitialPage(p, r.targetTag);
    }
    if (!v.m_load.initialViewEstablished && r.firstPage >= 0 && r.firstPage < pages) {
        // With a tag still to come the page is shown once and kept.
        if (!hasTag) {
            v.Links().ShowInitialPage(r.firstPage, String8());
        } else if (!v.Links().tagShown) {
            v.Links().tagShown = 1;
            v.Links().ShowInitialPage(r.firstPage, String8());
            v.m_load.initialViewEstablished = 0;
        }
        if (hasTag && complete) {
            v.m_load.initialViewEstablished = 1;
            AfxShowMessageBox(&v, AfxLoadString(IDS_VIEW_LINK_MISSING),
                              AfxLoadString(IDS_VIEW_LINK_MISSING_CAPTION), MB_OK);
        }
    }
    if (!v.m_load.initialViewEstablished && complete && pages > 0) v.Links().ShowInitialPage(0, String8());
}

void DviPages::RedrawIfAwaited(const String8& address) {
    if (m_awaitedFile.GetLength() == 0 || strcasecmp(address.c_str(), m_awaitedFile.c_str()) != 0) return;
    m_awaitedFile = String8();
    m_view.ForceRedraw();
}

void DviPages::PageCountChanged(int previous, int count) {
    if (!m_view.m_load.initialViewEstablished) return PageSet::PageCountChanged(previous, count);
    // The paper may follow from the document's end, now known: a request of
    // nothing redraws nothing unless the page size changed.
    m_view.SetStatus(ViewRequest());
}

bool DviPages::Paint(CDC& dc, const RECT& area, const ViewStatus& vs) {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    if (!reader || vs.page < 0 || vs.page >= reader->GetNPage() || v.m_status.pageWidth <= 0) return false;
    v.PaintFrame(dc, area, vs, false);
    // The visible part of the page; the workspace below it stays.
    v.m_pageSurface.CopyTo(dc, 0, vs.topOffset, area.right, area.bottom - vs.topOffset, vs.scrollX,
                           vs.scrollY);
    // The rule and corner go over the page's edge as well.
    v.PaintFrame(dc, area, vs, false);
    DrawTextHighlights(dc, vs);
    v.PaintOverlays(dc, area, vs);
    v.Notes().Paint(dc, vs);
    return true;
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

void PsPages::Start() {
    ImagePages::Start();
    m_view.Preferences().CheckGhostscriptInstalled();
}
