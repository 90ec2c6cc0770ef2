/*
 * Lays out, draws, prints and thumbnails the pages of a DVI document for the view it is bound to.
 * Layout turns a view request into status fields, a paper size, bitmap sizes and a scroll
 * position, then opens the page surface's drawer. Under the parts timer, DrawNextPart draws the
 * text in time-boxed slices and the pictures a few at a time, while RepaintDrawnPage and
 * FlushDrawnPage batch the repaints by frame. Once the shown page has settled and is fully drawn,
 * StepJobs lets PrepareNeighbours draw the next and previous pages into spare surfaces, looked up
 * by page and SurfaceKey, and TakePreparedPage swaps one in on a page change. Printing and
 * thumbnails use drawers of their own and put the reader's device slots back afterwards.
 */
#include "viewer/view/DviPages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <strings.h>

#include "dvilib/VrDvi.h"
#include "dvilib/VrDviDrawer.h"
#include "dvilib/VrDviSearch.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/BrowseTool.h"
#include "viewer/view/GlassWnd.h"
#include "viewer/view/InteractionTool.h"
#include "viewer/view/NoteTool.h"
#include "viewer/view/PageSurface.h"
#include "viewer/view/SelectionTools.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/ViewHighlights.h"
#include "viewer/view/ViewPrint.h"
#include "viewer/view/ViewSettings.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;
using namespace viewsettings;

namespace {

// Fills a surface whose drawer could not open, and a fresh thumbnail bitmap before drawing.
constexpr COLORREF kWhite = 0xFFFFFF;
// Passed to every drawer Open in this file: page, glass, spare, print and thumbnail drawers.
constexpr COLORREF kLinkColour = 0xFF0000;
// Appended to the error log when printing a page throws something other than a std::exception.
constexpr const char kUndefinedFormat[] = "\n문서에 정의되지 않은 형식이 포함되었습니다.";

}  // namespace

// --------------------------------------------------------------- the layout

std::unique_ptr<InteractionTool> DviPages::MakeTool(int mode) {
    std::unique_ptr<InteractionTool> tool;
    switch (mode) {
    case kModeView: tool = std::make_unique<BrowseTool>(m_view); break;
    case kModeText: tool = std::make_unique<TextSelectTool>(m_view); break;
    case kModeColumn: tool = std::make_unique<ColumnSelectTool>(m_view); break;
    case kModeImage: tool = std::make_unique<ImageSelectTool>(m_view); break;
    case kModeNote: tool = std::make_unique<NoteTool>(m_view); break;
    // Any other mode gets the base InteractionTool, which still goes inside the DviPageTool
    // wrapper below.
    default: tool = std::make_unique<InteractionTool>(m_view); break;
    }
    return std::make_unique<DviPageTool>(m_view, std::move(tool));
}

std::optional<int> DviPages::ReaderPageCount() const {
    const ViewerDvi* reader = m_view.Reader();
    // Empty while there is no reader or it is not opened, so callers can tell "no document" from a
    // document of zero pages.
    if (!reader || !reader->IsOpened()) return std::nullopt;
    return reader->GetNPage();
}

void DviPages::Layout(const ViewRequest& r) {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    if (!reader) return;
    // All three drawers (page, glass, thumbnails) are pointed at the current document before any
    // of them draws.
    for (ViewerDviDrawer* d : {&v.m_pageSurface.drawer, &v.Glass().surface.drawer, &v.Thumbnails().drawer})
        d->SetDocument(v.GetDocument());
    v.m_pageCount = reader->GetNPage();
    // A snapshot of the status before the request: fields the request leaves unset fall back to
    // it, and StatusChange compares it with the new status to decide what must be redrawn.
    ViewStatus old;
    v.GetViewStatus(old);
    // Taken before any field changes, so InvalidateNewPage knows whether overlays were on screen
    // for the old page too.
    const bool overlaysBefore = OverlaysShown();
    const int page = r.page.value_or(old.page);
    const PaperSize paper = ChoosePaper(*reader, page, r.paper.value_or(old.paper), old);
    TakeSharedFields(r);
    TakeDviFields(r, paper);
    const Area area = SizeSurfaces(r, old);
    ViewStatus& s = v.m_status;
    s.page = RequestedPage(r);
    const StatusChange c = StatusChange::Of(old, s, r);

    // A failed page bitmap ends the layout here; MakePageBitmap has already closed the drawer,
    // reported the failure and zeroed the page size.
    if ((c.zoom || c.size || area.tooLarge) && !MakePageBitmap(area.tooLarge)) return;
    if (c.glass && s.glassEnabled && !v.m_load.drawerReleased) MakeGlassBitmap();
    // A null or empty target counts as no target.
    const bool hasTarget = !r.target.IsNull() && r.target.GetLength() > 0;
    const bool drewPage = c.zoom || c.size || c.margins || c.page || c.depth || hasTarget;
    // DrawPage returns false when no drawer could be opened for a valid page; otherwise the parts
    // timer is wanted to finish the slices and pictures or to notice the page has settled.
    const bool timerNeeded = drewPage && DrawPage(*reader, hasTarget ? r.target : String8(), hasTarget);
    if ((c.glass || c.margins || c.page || c.glassDepth) && s.glassEnabled && !v.m_load.drawerReleased) {
        // The magnifier's page is drawn when the glass is next shown.
        v.Glass().surface.drawer.Close();
        // The glass is marked done and stale instead of being drawn now; PrepareGlass starts it if
        // it is visible, and otherwise when it is next shown.
        v.Glass().surface.SetPartsDone();
        v.Glass().stale = 1;
        if (v.Glass().shown) PrepareGlass();
    }
    // Timers need a window; before the window exists DrawPage has drawn the text at once.
    if (timerNeeded && v.m_load.windowCreated) StartPartsTimer();
    // The view scrolls only when the page's drawer actually found the target's tag.
    if (hasTarget && v.m_pageSurface.drawer.IsTagFound()) ScrollToTarget(area);
    // Changes that move the whole view repaint everything; a change that only redrew the page
    // repaints just the page rectangle.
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
        // Read as a signed 32-bit value, so a magnification with the top bit set turns negative
        // and fails the test below.
        const double magRaw = int32_t(reader.GetAbsMag());
        if (magRaw > 0 && reader.GetDviDen() > 0) {
            // k scales DVI units by numerator over denominator and the magnification. The margin
            // term is added before the final ×10000: with magRaw 1000, w grows by 508 first.
            const double k = double(reader.GetDviNum()) / reader.GetDviDen() * magRaw * 1e-8;
            const double w = reader.GetPageWidthDvi() * k, h = reader.GetPageHeightDvi() * k;
            if (w > 0 && h > 0)
                return PaperSize(Round((w + 508000 / magRaw) * 10000), Round((h + 508000 / magRaw) * 10000), 0);
        }
    }
    // With the toolbar hidden, a zero magnification or denominator, or a non-positive size, the
    // paper passed in (the request's or the old one) is kept.
    return paper;
}

void DviPages::TakeDviFields(const ViewRequest& r, const PaperSize& paper) {
    ViewStatus& s = m_view.m_status;
    s.paper = paper;
    // Each optional field overrides the status only when the request carries it; unset ones keep
    // their current values.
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
    // Before the window exists there is no page area to fit, so the zoom is only clamped.
    if (!v.m_load.windowCreated) {
        s.DispMag = ClampDispMag(zoom);
    } else {
        // The scroll bars are shown again when their flags or a toolbar's visibility changed,
        // because that changes the page area measured next.
        if (old.scrollBarFlags != s.scrollBarFlags || old.showToolbar != s.showToolbar ||
            old.showMainToolbar != s.showMainToolbar)
            v.ShowScrollBar();
        RECT rect;
        v.GetPageAreaRect(&rect);
        v.m_areaRight = rect.right;
        v.m_areaBottom = rect.bottom;
        area.width = rect.right - rect.left;
        // The height is measured from topOffset, the band above the page, not from the rect's top.
        area.height = rect.bottom - s.topOffset;
        s.DispMag = FitDispMagDvi(s.DispMagSpec, zoom, paperW, paperH, s.resolutionX, s.resolutionY,
                                  area.width, area.height);
    }
    const int newW = BitmapSide(paperW, s.DispMag, s.resolutionX);
    const int newH = BitmapSide(paperH, s.DispMag, s.resolutionY);
    // A negative side counts as too large. The page size is then held at zero, and Layout's call
    // to MakePageBitmap reports the failure.
    area.tooLarge = newW < 0 || newH < 0;
    s.pageWidth = std::max(0, newW);
    s.pageHeight = std::max(0, newH);
    // With a window, ApplyScrollPosition also gets the area's size; without one the asked position
    // is stored as it is.
    if (v.m_load.windowCreated)
        v.ApplyScrollPosition(scrollX, scrollY, area.width, area.height);
    else
        s.scrollX = scrollX, s.scrollY = scrollY;

    // A requested glass zoom of zero or less is ignored and the current one kept, then clamped
    // like the page zoom.
    s.GlassDispMag = ClampDispMag(r.glassZoom && *r.glassZoom > 0 ? *r.glassZoom : s.GlassDispMag);
    s.glassPageWidth = std::max(0, BitmapSide(paperW, s.GlassDispMag, s.resolutionX));
    s.glassPageHeight = std::max(0, BitmapSide(paperH, s.GlassDispMag, s.resolutionY));
    return area;
}

bool DviPages::MakePageBitmap(bool tooLarge) {
    CVrViewerView& v = m_view;
    // A released drawer or an oversized page skips the attempt and goes straight to the failure
    // path.
    if (!v.m_load.drawerReleased && !tooLarge && RecreateSurfaceBitmap(v.m_pageSurface, 0)) return true;
    v.m_pageSurface.drawer.Close();
    CString text;
    AfxFormatString1(text, IDS_VIEW_NO_MEMORY_FOR, "'hPageBitmap'");
    v.ReportToUserAndLog(text);
    // The zero width makes Paint return false for this page until a later layout succeeds.
    v.m_status.pageWidth = v.m_status.pageHeight = 0;
    v.m_pageSurface.SetPartsDone();
    return false;
}

void DviPages::MakeGlassBitmap() {
    CVrViewerView& v = m_view;
    ViewStatus& s = v.m_status;
    // The first try is monochrome when colour is off. A colour bitmap that fails gets one retry in
    // monochrome, which switches the glass to monochrome and tells the user.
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
        // Without any bitmap the glass is disabled, so Layout and PrepareGlass skip it from now
        // on.
        s.glassEnabled = 0;
    }
}

bool DviPages::DrawPage(ViewerDvi& reader, const String8& target, bool hasTarget) {
    CVrViewerView& v = m_view;
    PageSurface& surface = v.m_pageSurface;
    const int page = v.m_status.page;
    // Before the initial view is established, or for a page out of range, the surface is started
    // without a reader, which fills it white, and a waiting message is written on it.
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
    // Reached for a redraw of the same page, a target, no window, or when no spare could be taken;
    // failure reporting is re-armed for this page.
    m_failedPage = -1;
    if (!StartSurface(surface, &reader, target, page)) return false;
    v.Preferences().NameFallbackFont(reader);
    // Up to one frame of text slices is drawn now; DrawTextSlice asks for a repaint when the text
    // completes, and otherwise once a frame has passed.
    if (v.m_load.windowCreated && !hasTarget) {
        // No blank page: it first shows when its text is drawn or a frame
        // has passed; slices under the timer draw the rest.
        DrawTextSlice(surface, kFrame);
        // Pictures kept from before (or prepared) are drawn with the text;
        // the others' jobs start.
        if (surface.textDone) DrawNextPart();
        // The repaint clock restarts, so frame-based flushes of the new page count from now.
        m_pageRepaintPending = 0;
        m_lastPageRepaint = Clock::now();
        return true;
    }
    // With a target (its position is needed now) or before the window
    // exists the text is drawn at once.
    try {
        // The text is marked done right after this call, so Draw(-1) is taken as the whole text in
        // one go, unlike sliceLength slices.
        surface.drawer.Draw(-1);
        surface.textPassEnded = 1;
        surface.textDone = 1;
    } catch (const std::exception& e) {
        DrawFailed(surface, e.what());
    } catch (...) {
        DrawFailed(surface, nullptr);
    }
    // Also true after a failure: DrawFailed has already closed the drawer and marked the parts
    // done.
    return true;
}

void DviPages::ScrollToTarget(const Area& area) {
    // The target sits 20 pixels inside the page area.
    CVrViewerView& v = m_view;
    ViewStatus& s = v.m_status;
    const int mx = v.m_pageSurface.drawer.GetTaghPos(), my = v.m_pageSurface.drawer.GetTagvPos();
    // Horizontal scroll moves only when the target lies past two thirds of the area or left of the
    // view. For example, width 900, scrollX 0 and mx 700 give 600 < 700, so scrollX becomes 680.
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
    // When overlays were absent before and are absent now, only the visible page is repainted. For
    // example, area.right 1000, pageWidth 800 and scrollX 100 give right 700. Otherwise the whole
    // area below the band is repainted.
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
    // Loading counts as complete when it finished or the reader no longer scans; only then can the
    // tag be taken as missing.
    const bool complete = v.m_load.loadingComplete || reader->GetMode() != ModeScanning;
    if (!hasTag) {
        // With no tag and no first page asked for, page 0 is shown as soon as one page exists.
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
            // Cleared again after the show, so a tag found later still counts as the initial view.
            v.m_load.initialViewEstablished = 0;
        }
        // Once scanning ended without finding the tag, the first page becomes the initial view and
        // a message box says so.
        if (hasTag && complete) {
            v.m_load.initialViewEstablished = 1;
            AfxShowMessageBox(&v, AfxLoadString(IDS_VIEW_LINK_MISSING),
                              AfxLoadString(IDS_VIEW_LINK_MISSING_CAPTION), MB_OK);
        }
    }
    // A complete document with pages and still no initial view opens on page 0.
    if (!v.m_load.initialViewEstablished && complete && pages > 0) v.Links().ShowInitialPage(0, String8());
}

void DviPages::RedrawIfAwaited(const String8& address) {
    // The comparison ignores case. The awaited name is cleared before redrawing, so one arrival
    // causes one redraw.
    if (m_awaitedFile.GetLength() == 0 || strcasecmp(address.c_str(), m_awaitedFile.c_str()) != 0) return;
    m_awaitedFile = String8();
    m_view.ForceRedraw();
}

void DviPages::PageCountChanged(int previous, int count) {
    // Before the initial view is established, the base PageSet handling applies.
    if (!m_view.m_load.initialViewEstablished) return PageSet::PageCountChanged(previous, count);
    // The paper may follow from the document's end, now known: a request of
    // nothing redraws nothing unless the page size changed.
    m_view.SetStatus(ViewRequest());
}

bool DviPages::Paint(CDC& dc, const RECT& area, const ViewStatus& vs) {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    // Returns false without a reader, for a page outside the reader's count, or when the page
    // bitmap has no width.
    if (!reader || vs.page < 0 || vs.page >= reader->GetNPage() || v.m_status.pageWidth <= 0) return false;
    v.PaintFrame(dc, area, vs, false);
    // The visible part of the page; the workspace below it stays.
    v.m_pageSurface.CopyTo(dc, 0, vs.topOffset, area.right, area.bottom - vs.topOffset, vs.scrollX,
                           vs.scrollY);
    // The rule and corner go over the page's edge as well.
    v.PaintFrame(dc, area, vs, false);
    // Highlights, overlays and notes go over the copied page in this order, each over the ones
    // before.
    DrawTextHighlights(dc, vs);
    v.PaintOverlays(dc, area, vs);
    v.Notes().Paint(dc, vs);
    return true;
}

// ------------------------------------------------------------ progressive drawing
// Each surface (the page and the magnifier's page) is opened on the current
// page, then its text is drawn in slices and its pictures one at a time
// under the page-parts timer.

bool DviPages::RecreateSurfaceBitmap(PageSurface& surface, int mono) {
    // The drawer is closed and the page and key are forgotten before the bitmap is replaced, so no
    // key comparison can match the old contents.
    surface.drawer.Close();
    surface.page = PageSurface::kNoPage;
    surface.key = SurfaceKey();
    return m_view.RecreateBitmap(surface.dc, surface.bitmap, surface.width, surface.height, mono);
}

SurfaceKey DviPages::KeyOf(const PageSurface& surface, const ViewerDvi* reader) const {
    const ViewStatus& s = m_view.m_status;
    // The key combines reader, zoom, size, margins in pixels at the surface's zoom, and depth.
    // PrepareNeighbours, TakePreparedPage and PreparedPages compare keys to decide whether a spare
    // fits the shown page.
    return SurfaceKey{reader,
                      surface.dispMag,
                      surface.width,
                      surface.height,
                      MarginPixels(s.hMargin, s.resolutionX, surface.dispMag),
                      MarginPixels(s.vMargin, s.resolutionY, surface.dispMag),
                      surface.gsBitsPerPixel};
}

bool DviPages::StartSurface(PageSurface& surface, ViewerDvi* reader, const String8& target, int page) {
    // The surface is reset first, so after any failure below it holds no page and no key.
    surface.drawer.Close();
    surface.SetPartsDone();
    surface.page = PageSurface::kNoPage;
    surface.key = SurfaceKey();
    // Computed after the reset, from the surface's own zoom and size and the current margins.
    const SurfaceKey key = KeyOf(surface, reader);
    // The jobs of the page left end; those of a page drawn ahead go on.
    EpsPictureJobs& jobs = surface.jobs;
    jobs.Clear();
    jobs.SetTag(page);
    // Restarting the shown page or the glass cancels a pending settle and any preparation of
    // neighbours; restarting a spare does not.
    if (!m_spares.Owns(surface)) {
        m_settledAt = {};
        m_preparing = false;
    }
    // Only the shown page adopts the running picture jobs of a spare holding the same page and
    // key. The spare is then forgotten, so it cannot also be swapped in.
    if (&surface == &m_view.m_pageSurface) {
        if (SpareSurface* spare = m_spares.Holding(page, key)) {
            jobs.Adopt(spare->surface.jobs, page);
            spare->Forget();
        }
    }
    surface.drawer.SetPictureJobs(&jobs);
    // An opened drawer clears the bitmap with the page's background itself.
    if (!reader || !surface.drawer.Open(surface.dc, *reader, page, fpreal4(surface.dispMag), key.originX,
                                        key.originY, kLinkColour, target)) {
        // With no reader or a failed open the bitmap is filled white and false returned, with the
        // page left at kNoPage.
        surface.dc.FillSolidRect(0, 0, surface.width, surface.height, kWhite);
        return false;
    }
    surface.drawer.SetGSBitsPerPixel(surface.gsBitsPerPixel);
    // The watermark lies under the page.
    surface.drawer.DrawWatermark(reader->GetWatermarkInstruction());
    // Progress flags, page and key are set only after a successful open; the spare lookups rely on
    // page and key to recognise the surface.
    surface.textPassEnded = 0;
    surface.marksInverted = 0;
    surface.textDone = surface.picturesTried = surface.picturesDone = 0;
    surface.page = page;
    surface.key = key;
    return true;
}

void DviPages::DrawFailed(PageSurface& surface, const char* message) {
    surface.drawer.Close();
    surface.SetPartsDone();
    // A page drawn ahead that fails is found out when it is shown.
    if (m_spares.Owns(surface)) {
        // The failed spare drops its page and key, so it is never taken or listed as prepared.
        surface.page = PageSurface::kNoPage;
        surface.key = SurfaceKey();
        return;
    }
    // Once per page: the glass's failure of the same page says nothing new.
    if (m_failedPage == m_view.m_status.page) return;
    m_failedPage = m_view.m_status.page;
    // A std::exception's text is cut to 255 characters and reported under a fixed heading;
    // anything else only goes to the error log.
    if (message) {
        CString text("SetStatus에서 발생한 오류\n");
        text += CString(message).Left(255);
        m_view.ReportToUserAndLog(text);
    } else {
        m_view.AppendErrorLog(AfxLoadString(IDS_VIEW_UNDEFINED_FORMAT));
    }
}

int DviPages::DrawTextSlice(PageSurface& surface, Clock::duration budget) {
    const Clock::time_point start = Clock::now();
    // Slices repeat until the text is done or the budget is spent. The time is tested only after a
    // slice, so a zero budget draws exactly one slice.
    do {
        // A drawer no longer working counts as text done.
        if (!surface.drawer.IsWorking()) {
            surface.textDone = 1;
            break;
        }
        try {
            if (surface.drawer.Draw(surface.sliceLength)) {
                surface.textDone = 1;
                surface.textPassEnded = 1;
                // The glass gets its highlights as soon as its text completes.
                if (&surface == &m_view.Glass().surface) DrawGlassHighlights();
            }
        } catch (const std::exception& e) {
            DrawFailed(surface, e.what());
        } catch (...) {
            DrawFailed(surface, nullptr);
        }
    } while (!surface.textDone && Clock::now() - start < budget);
    // Only the shown page asks for repaints; finished text forces one at once.
    if (&surface == &m_view.m_pageSurface) RepaintDrawnPage(surface.textDone != 0);
    // Always 1, which DrawNextPart passes on as "a part was worked on".
    return 1;
}

void DviPages::RepaintDrawnPage(bool now) {
    // Marks a repaint pending. It is flushed at once when asked or when a frame has passed,
    // otherwise later by FlushDrawnPage.
    m_pageRepaintPending = 1;
    if (now || Clock::now() - m_lastPageRepaint >= kFrame) FlushPageRepaint();
}

void DviPages::FlushPageRepaint() {
    if (!m_pageRepaintPending) return;
    m_pageRepaintPending = 0;
    m_lastPageRepaint = Clock::now();
    // The page's visible part: the band, the workspace and the bars stay.
    const ViewStatus& s = m_view.m_status;
    RECT area;
    m_view.GetPageAreaRect(&area);
    // Only the page's visible part is repainted. For example, topOffset 30, pageHeight 1200,
    // scrollY 500 and area.bottom 900 give bottom min(900, 730) = 730.
    const RECT r{0, s.topOffset, std::min<int>(area.right, s.pageWidth - s.scrollX),
                 std::min<int>(area.bottom, s.topOffset + s.pageHeight - s.scrollY)};
    m_view.InvalidateRect(&r, FALSE);
}

void DviPages::PrepareGlass() {
    CVrViewerView& v = m_view;
    // Runs only for a stale glass, so several calls after one Layout draw it once.
    if (!v.Glass().stale || !v.m_status.glassEnabled || v.m_load.drawerReleased) return;
    v.Glass().stale = 0;
    ViewerDvi* reader = v.Reader();
    // An invalid page starts the surface without a reader, leaving it white.
    const bool pageValid =
        reader && v.m_load.initialViewEstablished && v.m_status.page >= 0 && v.m_status.page < v.m_pageCount;
    if (!StartSurface(v.Glass().surface, pageValid ? reader : nullptr, String8(), v.m_status.page)) return;
    // Shown now: its text at once, its pictures under the timer.
    DrawTextSlice(v.Glass().surface, Clock::duration::max());
    if (v.m_load.windowCreated && !v.Glass().surface.PartsDone()) StartPartsTimer();
}

void DviPages::DrawPictures(PageSurface& surface, int& pictureDrawn, int& reachedEnd) {
    pictureDrawn = 0;
    // reachedEnd stays 1 unless the tick budget stops the loop after a drawn picture.
    reachedEnd = 1;
    bool undrawnLeft = false;
    const Clock::time_point start = Clock::now();
    for (auto it = surface.drawer.GetPictList().Begin(); it; it.Next()) {
        VrDviDrawer::PictInfo* p = it.Value().get();
        // Null entries and pictures already drawn (1) or given up (-1) are skipped.
        if (!p || p->drawn != 0) continue;
        // A positive result means drawn, a negative one never drawable, and zero leaves the
        // picture for a later call.
        const int r = m_view.DrawPicture(surface.drawer, *p);
        if (r > 0) {
            p->drawn = 1;
            pictureDrawn = 1;
            if (&surface == &m_view.m_pageSurface) RepaintDrawnPage(false);
            // Pictures kept from before come in one go; after a tick's
            // worth, what follows waits for the next tick.
            if (Clock::now() - start < kTick) continue;
            // After the budget stops drawing, the rest is only scanned for entries still at 0, so
            // picturesDone stays clear while any remain.
            for (it.Next(); it; it.Next())
                if (it.Value() && it.Value()->drawn == 0) undrawnLeft = true;
            reachedEnd = 0;
            break;
        }
        if (r < 0) p->drawn = -1;  // never drawable: no more retries
        else undrawnLeft = true;
    }
    // Set only when no picture remained at 0 by the end; one that returned 0 in this pass keeps it
    // clear.
    if (!undrawnLeft) surface.picturesDone = 1;
    // While any picture job of the surface runs, the job timer is started.
    if (surface.jobs.Running()) StartJobTimer();
}

bool DviPages::StepJobs() {
    CVrViewerView& v = m_view;
    // A picture whose job ended is drawn at the next tick of the parts timer.
    const bool pageEnded = !v.m_pageSurface.jobs.Step().empty();
    const bool glassEnded = !v.Glass().surface.jobs.Step().empty();
    if ((pageEnded || glassEnded) && v.m_load.windowCreated) StartPartsTimer();
    StepPreparedJobs();
    // Once kIdleBeforePreparing has passed since PageSettled, preparing starts only if the shown
    // page is fully drawn; either way the settle time is cleared.
    if (m_settledAt != Clock::time_point() && Clock::now() - m_settledAt >= kIdleBeforePreparing) {
        m_settledAt = {};
        m_preparing = v.m_pageSurface.PartsDone();
    }
    // PrepareNeighbours returns true while work is left, which keeps preparing going across ticks.
    if (m_preparing) m_preparing = PrepareNeighbours();
    bool spareJobs = false;
    for (const SpareSurface& spare : m_spares.spares) spareJobs = spareJobs || spare.surface.jobs.Running();
    // True while any page, glass or spare jobs run, preparation goes on, or a settle is still
    // being waited out.
    return v.m_pageSurface.jobs.Running() || v.Glass().surface.jobs.Running() || spareJobs || m_preparing ||
           m_settledAt != Clock::time_point();
}

void DviPages::PageSettled() {
    CVrViewerView& v = m_view;
    // Off when preparation is disabled, before the window exists, or with the drawer released.
    if (!m_prepareEnabled || !v.m_load.windowCreated || v.m_load.drawerReleased) return;
    m_settledAt = Clock::now();
    StartJobTimer();
}

bool DviPages::PreparingEnabled() {
    const char* value = std::getenv("VELORAN_PREPARE_PAGES");
    // Only the exact value "0" disables preparation; an unset variable or any other value enables
    // it.
    return !value || std::strcmp(value, "0") != 0;
}

bool DviPages::PrepareNeighbours() {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    const ViewStatus& s = v.m_status;
    PageSurface& shown = v.m_pageSurface;
    // Nothing is prepared until the shown page is fully drawn and is the status page.
    if (!reader || !reader->IsOpened() || !v.m_load.initialViewEstablished || v.m_load.drawerReleased ||
        !shown.PartsDone() || shown.page != s.page)
        return false;
    // The callback given to Watch releases the spares along with their bitmaps.
    m_spares.Watch(v.GetWidget(), [this] { ForgetPrepared(true); });
    const SurfaceKey key = KeyOf(shown, reader);
    // A minimised view, a shown surface whose key no longer matches the current status, or an
    // empty size stops preparation.
    if (m_spares.Minimised() || !(shown.key == key) || key.width <= 0 || key.height <= 0) return false;
    const Clock::time_point start = Clock::now();
    // The next page is tried before the previous one.
    for (int page : {s.page + 1, s.page - 1}) {
        if (page < 0 || page >= v.m_pageCount || page >= reader->GetNPage()) continue;
        SpareSurface* spare = m_spares.Holding(page, key);
        if (!spare) {
            // A page no spare holds gets a spare from Free and is started on it; when either
            // fails, the other neighbour is tried.
            spare = m_spares.Free(s.page - 1, s.page + 1, key);
            if (!spare || !StartSpare(*spare, *reader, page, key)) continue;
        }
        PageSurface& surface = spare->surface;
        {
            const SpareSurface::ReaderScope scope(*spare, *reader);
            if (!surface.textDone)
                DrawTextSlice(surface, std::max(kTick - (Clock::now() - start), Clock::duration::zero()));
            if (surface.page == page && surface.textDone && !surface.picturesTried) {
                int drawn = 0, end = 1;
                DrawPictures(surface, drawn, end);
                // The first picture pass counts as tried only if it reached the end; otherwise the
                // next tick continues it.
                if (end) surface.picturesTried = 1;
            }
        }
        // What is left of it, or the other neighbour, at the next tick.
        if (surface.page == page && (!surface.textDone || !surface.picturesTried)) return true;
        // One tick of work per call; the other neighbour waits for the next tick.
        if (Clock::now() - start >= kTick) return true;
    }
    return false;
}

bool DviPages::StartSpare(SpareSurface& spare, ViewerDvi& reader, int page, const SurfaceKey& key) {
    PageSurface& surface = spare.surface;
    // The spare forgets its page first, so a failure below leaves it empty.
    spare.Forget();
    // The memory DC is made once and kept for later pages.
    if (!spare.dcMade) {
        if (!surface.dc.CreateCompatibleDC(nullptr)) return false;
        spare.dcMade = true;
    }
    spare.dispMag = key.dispMag;
    spare.depth = key.depth;
    // The bitmap is remade only when the size changed. A failure zeroes the size, so the next
    // start tries again.
    if (spare.width != key.width || spare.height != key.height) {
        spare.width = key.width;
        spare.height = key.height;
        if (!m_view.RecreateBitmap(surface.dc, surface.bitmap, key.width, key.height, 0)) {
            spare.width = spare.height = 0;
            return false;
        }
    }
    // Its page starts from the reader's state as the shown page left it.
    spare.KeepReaderState(reader);
    surface.drawer.SetDocument(m_view.GetDocument());
    const SpareSurface::ReaderScope scope(spare, reader);
    // Succeeds only when the started surface got exactly the key asked for, because KeyOf reads
    // the current margins again.
    return StartSurface(surface, &reader, String8(), page) && surface.key == key;
}

bool DviPages::TakePreparedPage(ViewerDvi& reader) {
    CVrViewerView& v = m_view;
    PageSurface& surface = v.m_pageSurface;
    const int page = v.m_status.page;
    SpareSurface* spare = m_spares.Holding(page, KeyOf(surface, &reader));
    // Needs a spare holding the status page with the shown surface's key, and a working drawer on
    // the shown surface.
    if (!spare || !surface.drawer.IsWorking()) return false;
    // The page left is kept when every part of it is drawn.
    const bool keep = surface.page >= 0 && surface.PartsDone() && surface.textPassEnded && m_failedPage != surface.page;
    // After the swap the spare holds the page that was shown, and it stays a spare only when keep
    // is true.
    if (!surface.SwapPage(spare->surface)) return false;
    m_failedPage = -1;
    m_settledAt = {};
    m_preparing = false;
    // The jobs of its pictures go on as the page's; the reader goes on from
    // where its text was left.
    surface.jobs.Clear();
    surface.jobs.Adopt(spare->surface.jobs, page);
    surface.jobs.SetTag(page);
    spare->surface.jobs.Clear();
    spare->GiveReaderState(reader);
    // Not kept: the spare forgets that page, so it is not offered again.
    if (!keep) spare->Forget();
    v.Preferences().NameFallbackFont(reader);
    m_pageRepaintPending = 0;
    m_lastPageRepaint = Clock::now();
    return true;
}

void DviPages::ForgetPrepared(bool release) {
    // With release the spares go through Release with the view's stock bitmap, otherwise through
    // ForgetAll; either way preparation stops.
    m_preparing = false;
    if (release) m_spares.Release(m_view.m_stockBitmap);
    else m_spares.ForgetAll();
}

std::vector<int> DviPages::PreparedPages() const {
    std::vector<int> pages;
    const SurfaceKey key = KeyOf(m_view.m_pageSurface, m_view.Reader());
    for (const SpareSurface& spare : m_spares.spares) {
        const PageSurface& s = spare.surface;
        // Lists only spares matching the shown surface's current key that are fully drawn and
        // whose text pass ended.
        if (s.page >= 0 && s.key == key && s.PartsDone() && s.textPassEnded) pages.push_back(s.page);
    }
    return pages;
}

void DviPages::StepPreparedJobs() {
    ViewerDvi* reader = m_view.Reader();
    for (SpareSurface& spare : m_spares.spares) {
        PageSurface& surface = spare.surface;
        // Step runs for every spare; pictures are drawn only on spares where some job ended and
        // that hold a page with a working drawer.
        if (surface.jobs.Step().empty() || !reader || surface.page < 0 || !surface.drawer.IsWorking()) continue;
        const SpareSurface::ReaderScope scope(spare, *reader);
        int drawn = 0, end = 1;
        DrawPictures(surface, drawn, end);
    }
}

int DviPages::DrawNextPart() {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    // Returns 1 when a part was worked on and 0 when nothing was left to do.
    if (!reader || !reader->IsOpened()) return 0;
    PageSurface& page = v.m_pageSurface;
    PageSurface& glass = v.Glass().surface;
    if (!page.textDone) {
        DrawTextSlice(page, kTick);
        // The pictures at hand are drawn before the page is painted.
        if (!page.textDone) return 1;
    }
    // Page pictures are drawn on the first attempt, and retried only once the glass is fully
    // drawn, so retries wait behind the glass.
    if (!page.picturesTried || (glass.textDone && glass.picturesDone)) {
        const int tried = page.picturesTried;
        int drawn = 0, end = 1;
        DrawPictures(page, drawn, end);
        // The first attempt counts as a part; a retry falls through to the glass.
        if (!tried) {
            if (end) page.picturesTried = 1;
            return 1;
        }
    }
    // A zero budget draws exactly one glass text slice per call.
    if (v.m_status.glassEnabled && !glass.textDone) return DrawTextSlice(glass, Clock::duration::zero());
    if (!v.m_status.glassEnabled) {
        // A disabled glass is marked as text done and pictures tried, and no work is reported.
        glass.textDone = glass.picturesTried = 1;
        return 0;
    }
    // Glass picture retries wait until the page's text and pictures and the glass's text are all
    // done.
    if (glass.picturesTried && (!page.textDone || !page.picturesDone || !glass.textDone)) return 0;
    const int tried = glass.picturesTried;
    int drawn = 0, end = 1;
    DrawPictures(glass, drawn, end);
    if (!tried) {
        if (end) glass.picturesTried = 1;
        // Highlights go on the glass once its first picture pass reached the end.
        if (end) DrawGlassHighlights();
        return 1;
    }
    return 0;
}

void DviPages::FlushDrawnPage() {
    // What the page's last slices drew shows when it is complete or a frame
    // has passed.
    if (m_pageRepaintPending && (m_view.m_pageSurface.PartsDone() || Clock::now() - m_lastPageRepaint >= kFrame))
        FlushPageRepaint();
}

// ---------------------------------------------------------- highlight words

bool DviPages::OverlaysShown() const {
    CVrViewerView& v = m_view;
    const PageNotes& notes = v.Notes();
    const PageSearch& search = v.Search();
    const ViewSelection& sel = v.Selection();
    // Layout uses this to decide whether a page change may repaint just the page rectangle.
    return (notes.ShowingIcons() && notes.list.GetCount() > 0) || v.Pointer().Tool().DragOutline() || !search.marks.empty() ||
           !search.chars.empty() || sel.segment >= 0 || sel.image.active || HasHighlightWords(v.GetDocument());
}

void DviPages::DrawTextHighlights(CDC& dc, const ViewStatus& vs) {
    CVrViewerView& v = m_view;
    CVrViewerDoc* doc = v.GetDocument();
    if (!HasHighlightWords(doc)) return;
    HighlightState& h = m_highlights;
    PageSurface& surface = v.m_pageSurface;
    const auto findWords = [&] {
        FindHighlightWords(doc, v.Reader(), v.m_status.page, surface.drawer, h.rects, h.chars);
    };
    // These offsets map page-bitmap coordinates into the view: minus the scroll, plus the band
    // above.
    const int ox = -vs.scrollX, oy = vs.topOffset - vs.scrollY;
    if (surface.drawer.IsWinFont()) {
        // Characters are redrawn, found anew for every paint.
        findWords();
        h.zoom = vs.DispMag;
        h.page = vs.page;
        // Slot i of the found characters is coloured with highlight slot i of the document's
        // parameters.
        for (size_t i = 0; i < h.chars.size(); ++i) {
            const HighlightSlot& s = doc->m_params.highlights[i];
            RedrawHitCharacters(dc, v.Reader(), surface.drawer, h.chars[i], RGB(s.red, s.green, s.blue), 0,
                                ox, oy);
        }
        return;
    }
    // Otherwise the rectangles are kept and found again only when the zoom or the page changes.
    if (vs.DispMag != h.zoom || vs.page != h.page) {
        findWords();
        h.zoom = vs.DispMag;
        // Not kept before the page's drawer knows the page's scale.
        h.page = surface.drawer.GethFactor() > 0 ? vs.page : -1;
    }
    FillHighlightRects(dc, *doc, h.rects, ox, oy);
}

void DviPages::DrawGlassHighlights() {
    CVrViewerView& v = m_view;
    CVrViewerDoc* doc = v.GetDocument();
    PageSurface& glass = v.Glass().surface;
    if (!HasHighlightWords(doc) || !glass.drawer.IsWorking()) return;
    std::vector<std::vector<RECT>> rects;
    std::vector<std::vector<VrDviSearch::CharRecord>> chars;
    FindHighlightWords(doc, v.Reader(), v.m_status.page, glass.drawer, rects, chars);
    if (!v.m_status.EnableColor) {
        // A monochrome glass has no colour to mark with: the words' boxes are
        // inverted, once for each drawing of the page.
        if (glass.marksInverted) return;
        glass.marksInverted = 1;
        // Boxes with both left and right negative are skipped.
        for (const std::vector<RECT>& slot : rects)
            for (const RECT& r : slot)
                if (r.left >= 0 || r.right >= 0) glass.dc.InvertRect(&r);
    } else if (glass.drawer.IsWinFont()) {
        for (size_t i = 0; i < chars.size(); ++i) {
            const HighlightSlot& s = doc->m_params.highlights[i];
            RedrawHitCharacters(glass.dc, v.Reader(), glass.drawer, chars[i], RGB(s.red, s.green, s.blue), 0,
                                0, 0);
        }
    } else {
        FillHighlightRects(glass.dc, *doc, rects, 0, 0);
    }
    // The glass window is repainted only if it exists and is visible.
    if (v.Glass().wnd && v.Glass().wnd->IsWindow() && v.Glass().wnd->IsWindowVisible())
        v.Glass().wnd->Invalidate(FALSE);
}

// ----------------------------------------------------------------- printing

void DviPages::PrintDviDocument() {
    CVrViewerView& v = m_view;
    DocumentPrintJob* job = DocumentPrintJob::Running();
    // Runs only inside a running print job.
    if (!job) return;
    ViewerDvi* reader = v.Reader();
    if (!reader || !reader->IsOpened()) return;
    CVrViewerDoc* doc = v.GetDocument();
    // A document still scanning, without pages, or with fetched files incomplete asks first; any
    // answer but Yes cancels.
    if (reader->GetMode() == ModeScanning || reader->GetNPage() == 0 || !doc->AreFetchedFilesComplete()) {
        if (AfxShowMessageBox(&v, AfxLoadString(IDS_VIEW_PRINT_INCOMPLETE), AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    const int count = reader->GetNPage();
    // The count is read again after the question, and zero pages ends here.
    if (count < 1) return;
    PrintChoice choice;
    if (!ChoosePrint(&v, 0, count, v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    // LOGPIXELS gives pixels per inch, so the origin is one inch less the printer's unprintable
    // offset. For example, 600 dpi with offset 100 gives 500.
    const int originX = dpiX - dc->GetDeviceCaps(PHYSICALOFFSETX);
    const int originY = dpiY - dc->GetDeviceCaps(PHYSICALOFFSETY);

    // The frame gets 1-based numbers of the first and last chosen pages.
    PrintJobFrame frame(*job, &v, pages.front() + 1, pages.back() + 1);
    SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
    if (dc->StartDoc(doc->GetAddress().c_str()) <= 0) return frame.Fail();
    // The drawer keeps the reader's devices for the screen: the job leaves
    // them as they were.
    VrDvi::DeviceSlot savedDevices[VrDvi::kDeviceSlots];
    // The restore object's destructor writes the slots back on every exit after this point,
    // including the failure returns inside the loop.
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i) savedDevices[i] = reader->GetDeviceSlot(i);
    struct RestoreDevices {
        VrDvi* reader;
        VrDvi::DeviceSlot* saved;
        ~RestoreDevices() {
            for (int i = 0; i < VrDvi::kDeviceSlots; ++i) reader->SetDeviceSlot(i, saved[i]);
        }
    } restore{reader, savedDevices};
    bool errorShown = false;
    for (int page : choice.JobPages()) {
        // Abort is checked before and after showing the page, so a cancel stops the job before
        // StartPage.
        if (job->Aborted()) break;
        frame.ShowPage(page + 1);
        if (job->Aborted()) break;
        if (dc->StartPage() <= 0) {
            if (job->Aborted()) break;
            // A failed StartPage or EndPage aborts the document unless the user already aborted;
            // then the loop ends and the abort below handles it.
            dc->AbortDoc();
            return frame.Fail();
        }
        // A drawer of the job's own, of the screen's kind: pictures come from
        // the document's side files and folder, the watermark lies under the
        // page and the pictures over its text.
        ViewerDviDrawer drawer;
        drawer.SetDocument(doc);
        // A page whose drawer cannot open is left blank but still ended.
        if (drawer.Open(*dc, *reader, page, fpreal4(10000), originX, originY, kLinkColour, String8())) {
            drawer.SetGSBitsPerPixel(v.m_GSPrintBitsPerPixel);
            try {
                drawer.DrawWatermark(reader->GetWatermarkInstruction());
                drawer.Draw(-1);
            } catch (const std::exception& e) {
                // Once a job: the same fault fails every copy of the page.
                if (!errorShown)
                    v.ReportToUserAndLog(CString("SetStatus Error\n") + CString(e.what()).Left(255), nullptr,
                                         MB_SYSTEMMODAL);
                // Later exceptions of the job are not shown again.
                errorShown = true;
            } catch (...) {
                // Other exceptions are logged every time, without the one-time message.
                v.AppendErrorLog(kUndefinedFormat);
            }
            // What the page drew so far keeps its pictures.
            try {
                // Pictures are drawn even after a text failure; their own errors are swallowed.
                drawer.DrawAllPictures();
            } catch (...) {
            }
            drawer.Close();
        }
        if (dc->EndPage() <= 0) {
            if (job->Aborted()) break;
            dc->AbortDoc();
            return frame.Fail();
        }
    }
    // An aborted job ends with AbortDoc, never EndDoc.
    if (job->Aborted()) {
        dc->AbortDoc();
        return;
    }
    if (dc->EndDoc() <= 0) return frame.Fail();
}

// ----------------------------------------------------------------- settings

void DviPages::LoadSettings() {
    CVrViewerView& v = m_view;
    const int width = ReadInt(kDisplay, "PaperWidth", 2100000);
    const int height = ReadInt(kDisplay, "PaperHeight", 2970000);
    // Any positive stored orientation becomes 1; zero or negative becomes 0.
    const int orientation = ReadInt(kDisplay, "PaperOrientation", 0) > 0 ? 1 : 0;
    // The stored size is the shown one (swapped for landscape).
    v.m_status.paper = PaperSize::FromShownSize(width, height, orientation);
    v.m_status.hMargin = ReadInt(kDisplay, "hMargin", 254000);
    v.m_status.vMargin = ReadInt(kDisplay, "vMargin", 254000);
    v.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
    v.m_GSPrintBitsPerPixel = ReadInt(kDisplay, "GSPrintBitsPerPixel", 1);
    // Stored as any integer and normalised to 0 or 1.
    v.m_status.EnableColor = ReadInt(kGlass, "EnableColor", 0) > 0 ? 1 : 0;
    v.m_status.GlassDispMag = ReadInt(kGlass, "GlassDispMag", 25000);
    v.Glass().width = ReadInt(kGlass, "GlassWidth", 200);
    v.Glass().height = ReadInt(kGlass, "GlassHeight", 200);
    v.m_status.GlassGSBitsPerPixel = ReadInt(kGlass, "GlassGSBitsPerPixel", 1);
}

void DviPages::SaveSettings() {
    CVrViewerView& v = m_view;
    int width = 0, height = 0;
    v.m_status.paper.GetWidth(&width);
    v.m_status.paper.GetHeight(&height);
    // Uses the same sections and keys as LoadSettings, so what is written here is read back there.
    WriteInt(kDisplay, "PaperWidth", width);
    WriteInt(kDisplay, "PaperHeight", height);
    WriteInt(kDisplay, "PaperOrientation", v.m_status.paper.GetOrientation() ? 1 : 0);
    WriteInt(kDisplay, "hMargin", v.m_status.hMargin);
    WriteInt(kDisplay, "vMargin", v.m_status.vMargin);
    WriteInt(kDisplay, "GSScreenBitsPerPixel", v.m_status.GSScreenBitsPerPixel);
    WriteInt(kDisplay, "GSPrintBitsPerPixel", v.m_GSPrintBitsPerPixel);
    WriteInt(kGlass, "EnableColor", v.m_status.EnableColor ? 1 : 0);
    WriteInt(kGlass, "GlassDispMag", v.m_status.GlassDispMag);
    WriteInt(kGlass, "GlassWidth", v.Glass().width);
    WriteInt(kGlass, "GlassHeight", v.Glass().height);
    WriteInt(kGlass, "GlassGSBitsPerPixel", v.m_status.GlassGSBitsPerPixel);
}

// --------------------------------------------------------------- thumbnails

int DviPages::CreateThumbnail(int page) {
    CVrViewerView& v = m_view;
    // The table entry is read before the reader and page are checked, so page must already be a
    // valid index into the thumbnail table.
    const PageSizeEntry e = v.Thumbnails().table[size_t(page)];
    VrDvi* reader = v.Reader();
    // No reader, or a page past the document's count, returns 0 (nothing made).
    if (!reader || page >= reader->GetNPage()) return 0;
    v.Thumbnails().drawer.Close();
    if (!v.RecreateBitmap(v.Thumbnails().dc, v.Thumbnails().bitmap, e.width, e.height, 0)) {
        // Memory failures are reported once for the whole strip; later ones just return 0.
        if (!v.Thumbnails().memoryReported) {
            v.Thumbnails().memoryReported = 1;
            v.ReportToUserAndLog(AfxLoadString(IDS_VIEW_THUMBNAIL_MEMORY));
        }
        return 0;
    }
    // Filled white first, so a page whose drawer fails still shows as blank.
    v.Thumbnails().dc.FillSolidRect(0, 0, e.width, e.height, kWhite);
    // The reader keeps the screen's devices: a thumbnail leaves them as
    // they were.
    VrDvi::DeviceSlot savedDevices[VrDvi::kDeviceSlots];
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i)
        savedDevices[i] = reader->GetDeviceSlot(i);
    int made = 0;
    // The margins are converted at the thumbnail's own zoom, e.zoom.
    if (v.Thumbnails().drawer.Open(v.Thumbnails().dc, *reader, page, fpreal4(e.zoom),
                               viewgeo::MarginPixels(v.m_status.hMargin, v.m_status.resolutionX, e.zoom),
                               viewgeo::MarginPixels(v.m_status.vMargin, v.m_status.resolutionY, e.zoom),
                               kLinkColour, String8())) {
        v.Thumbnails().drawer.SetGSBitsPerPixel(v.m_status.GSScreenBitsPerPixel);
        // EPS pictures from the cache, or from jobs of their own that the
        // strip waits for without holding anything up.
        v.Thumbnails().drawer.SetPictureJobs(&v.Thumbnails().jobs);
        v.Thumbnails().jobs.SetTag(page);
        // A page that cannot be drawn keeps what was drawn of it.
        try {
            v.Thumbnails().drawer.Draw(-1);
            v.Thumbnails().drawer.DrawAllPictures();
        } catch (const std::exception&) {
        } catch (...) {
        }
        v.Thumbnails().drawer.Close();
        // A thumbnail counts as made whenever the drawer opened, even if drawing threw.
        made = 1;
    }
    // The device slots are put back whether or not the drawer opened.
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i)
        reader->SetDeviceSlot(i, savedDevices[i]);
    return made;
}
