// DVI pages' progressive drawing: each surface (the page and the
// magnifier's page) is opened on the current page, then its text is drawn in
// slices and its pictures one at a time under the page-parts timer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kLinkColour = 0xFF0000;
}  // namespace

bool DviPages::RecreateSurfaceBitmap(PageSurface& surface, int mono) {
    surface.drawer.Close();
    surface.page = -1;
    surface.key = SurfaceKey();
    return m_view.RecreateBitmap(surface.dc, surface.bitmap, surface.width, surface.height, mono);
}

SurfaceKey DviPages::KeyOf(const PageSurface& surface, const ViewerDvi* reader) const {
    const ViewStatus& s = m_view.m_status;
    return SurfaceKey{reader,
                      surface.dispMag,
                      surface.width,
                      surface.height,
                      MarginPixels(s.hMargin, s.resolutionX, surface.dispMag),
                      MarginPixels(s.vMargin, s.resolutionY, surface.dispMag),
                      surface.gsBitsPerPixel};
}

bool DviPages::StartSurface(PageSurface& surface, ViewerDvi* reader, const String8& target, int page) {
    surface.drawer.Close();
    surface.SetPartsDone();
    surface.page = -1;
    surface.key = SurfaceKey();
    const SurfaceKey key = KeyOf(surface, reader);
    // The jobs of the page left end; those of a page drawn ahead go on.
    EpsPictureJobs& jobs = surface.jobs;
    jobs.Clear();
    jobs.SetTag(page);
    if (!m_spares.Owns(surface)) {
        m_settledAt = {};
        m_preparing = false;
    }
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
        surface.dc.FillSolidRect(0, 0, surface.width, surface.height, kWhite);
        return false;
    }
    surface.drawer.SetGSBitsPerPixel(surface.gsBitsPerPixel);
    // The watermark lies under the page.
    surface.drawer.DrawWatermark(reader->GetWatermarkInstruction());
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
        surface.page = -1;
        surface.key = SurfaceKey();
        return;
    }
    // Once per page: the glass's failure of the same page says nothing new.
    if (m_failedPage == m_view.m_status.page) return;
    m_failedPage = m_view.m_status.page;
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
    do {
        if (!surface.drawer.IsWorking()) {
            surface.textDone = 1;
            break;
        }
        try {
            if (surface.drawer.Draw(surface.sliceLength)) {
                surface.textDone = 1;
                surface.textPassEnded = 1;
                if (&surface == &m_view.Glass().surface) DrawGlassHighlights();
            }
        } catch (const std::exception& e) {
            DrawFailed(surface, e.what());
        } catch (...) {
            DrawFailed(surface, nullptr);
        }
    } while (!surface.textDone && Clock::now() - start < budget);
    if (&surface == &m_view.m_pageSurface) RepaintDrawnPage(surface.textDone != 0);
    return 1;
}

void DviPages::RepaintDrawnPage(bool now) {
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
    const RECT r{0, s.topOffset, std::min<int>(area.right, s.pageWidth - s.scrollX),
                 std::min<int>(area.bottom, s.topOffset + s.pageHeight - s.scrollY)};
    m_view.InvalidateRect(&r, FALSE);
}

void DviPages::PrepareGlass() {
    CVrViewerView& v = m_view;
    if (!v.Glass().stale || !v.m_status.glassEnabled || v.m_load.drawerReleased) return;
    v.Glass().stale = 0;
    ViewerDvi* reader = v.Reader();
    const bool pageValid =
        reader && v.m_load.initialViewEstablished && v.m_status.page >= 0 && v.m_status.page < v.m_pageCount;
    if (!StartSurface(v.Glass().surface, pageValid ? reader : nullptr, String8(), v.m_status.page)) return;
    // Shown now: its text at once, its pictures under the timer.
    DrawTextSlice(v.Glass().surface, Clock::duration::max());
    if (v.m_load.windowCreated && !v.Glass().surface.PartsDone()) StartPartsTimer();
}

void DviPages::DrawPictures(PageSurface& surface, int& pictureDrawn, int& reachedEnd) {
    pictureDrawn = 0;
    reachedEnd = 1;
    bool undrawnLeft = false;
    const Clock::time_point start = Clock::now();
    for (auto it = surface.drawer.GetPictList().Begin(); it; it.Next()) {
        VrDviDrawer::PictInfo* p = it.Value().get();
        if (!p || p->drawn != 0) continue;
        const int r = m_view.DrawPicture(surface.drawer, *p);
        if (r > 0) {
            p->drawn = 1;
            pictureDrawn = 1;
            if (&surface == &m_view.m_pageSurface) RepaintDrawnPage(false);
            // Pictures kept from before come in one go; after a tick's
            // worth, what follows waits for the next tick.
            if (Clock::now() - start < kTick) continue;
            for (it.Next(); it; it.Next())
                if (it.Value() && it.Value()->drawn == 0) undrawnLeft = true;
            reachedEnd = 0;
            break;
        }
        if (r < 0) p->drawn = -1;  // never drawable: no more retries
        else undrawnLeft = true;
    }
    if (!undrawnLeft) surface.picturesDone = 1;
    if (surface.jobs.Running()) StartJobTimer();
}

bool DviPages::StepJobs() {
    CVrViewerView& v = m_view;
    // A picture whose job ended is drawn at the next tick of the parts timer.
    const bool pageEnded = !v.m_pageSurface.jobs.Step().empty();
    const bool glassEnded = !v.Glass().surface.jobs.Step().empty();
    if ((pageEnded || glassEnded) && v.m_load.windowCreated) StartPartsTimer();
    StepPreparedJobs();
    if (m_settledAt != Clock::time_point() && Clock::now() - m_settledAt >= kIdleBeforePreparing) {
        m_settledAt = {};
        m_preparing = v.m_pageSurface.PartsDone();
    }
    if (m_preparing) m_preparing = PrepareNeighbours();
    bool spareJobs = false;
    for (const SpareSurface& spare : m_spares.spares) spareJobs = spareJobs || spare.surface.jobs.Running();
    return v.m_pageSurface.jobs.Running() || v.Glass().surface.jobs.Running() || spareJobs || m_preparing ||
           m_settledAt != Clock::time_point();
}

void DviPages::PageSettled() {
    CVrViewerView& v = m_view;
    if (!m_prepareEnabled || !v.m_load.windowCreated || v.m_load.drawerReleased) return;
    m_settledAt = Clock::now();
    StartJobTimer();
}

bool DviPages::PreparingEnabled() {
    const char* value = std::getenv("VELORAN_PREPARE_PAGES");
    return !value || std::strcmp(value, "0") != 0;
}

bool DviPages::PrepareNeighbours() {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    const ViewStatus& s = v.m_status;
    PageSurface& shown = v.m_pageSurface;
    if (!reader || !reader->IsOpened() || !v.m_load.initialViewEstablished || v.m_load.drawerReleased ||
        !shown.PartsDone() || shown.page != s.page)
        return false;
    m_spares.Watch(v.GetWidget(), [this] { ForgetPrepared(true); });
    const SurfaceKey key = KeyOf(shown, reader);
    if (m_spares.Minimised() || !(shown.key == key) || key.width <= 0 || key.height <= 0) return false;
    const Clock::time_point start = Clock::now();
    for (int page : {s.page + 1, s.page - 1}) {
        if (page < 0 || page >= v.m_pageCount || page >= reader->GetNPage()) continue;
        SpareSurface* spare = m_spares.Holding(page, key);
        if (!spare) {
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
                if (end) surface.picturesTried = 1;
            }
        }
        // What is left of it, or the other neighbour, at the next tick.
        if (surface.page == page && (!surface.textDone || !surface.picturesTried)) return true;
        if (Clock::now() - start >= kTick) return true;
    }
    return false;
}

bool DviPages::StartSpare(SpareSurface& spare, ViewerDvi& reader, int page, const SurfaceKey& key) {
    PageSurface& surface = spare.surface;
    spare.Forget();
    if (!spare.dcMade) {
        if (!surface.dc.CreateCompatibleDC(nullptr)) return false;
        spare.dcMade = true;
    }
    spare.dispMag = key.dispMag;
    spare.depth = key.depth;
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
    return StartSurface(surface, &reader, String8(), page) && surface.key == key;
}

bool DviPages::TakePreparedPage(ViewerDvi& reader) {
    CVrViewerView& v = m_view;
    PageSurface& surface = v.m_pageSurface;
    const int page = v.m_status.page;
    SpareSurface* spare = m_spares.Holding(page, KeyOf(surface, &reader));
    if (!spare || !surface.drawer.IsWorking()) return false;
    // The page left is kept when every part of it is drawn.
    const bool keep = surface.page >= 0 && surface.PartsDone() && surface.textPassEnded && m_failedPage != surface.page;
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
    if (!keep) spare->Forget();
    v.Preferences().NameFallbackFont(reader);
    m_pageRepaintPending = 0;
    m_lastPageRepaint = Clock::now();
    return true;
}

void DviPages::ForgetPrepared(bool release) {
    m_preparing = false;
    if (release) m_spares.Release(m_view.m_stockBitmap);
    else m_spares.ForgetAll();
}

std::vector<int> DviPages::PreparedPages() const {
    std::vector<int> pages;
    const SurfaceKey key = KeyOf(m_view.m_pageSurface, m_view.Reader());
    for (const SpareSurface& spare : m_spares.spares) {
        const PageSurface& s = spare.surface;
        if (s.page >= 0 && s.key == key && s.PartsDone() && s.textPassEnded) pages.push_back(s.page);
    }
    return pages;
}

void DviPages::StepPreparedJobs() {
    ViewerDvi* reader = m_view.Reader();
    for (SpareSurface& spare : m_spares.spares) {
        PageSurface& surface = spare.surface;
        if (surface.jobs.Step().empty() || !reader || surface.page < 0 || !surface.drawer.IsWorking()) continue;
        const SpareSurface::ReaderScope scope(spare, *reader);
        int drawn = 0, end = 1;
        DrawPictures(surface, drawn, end);
    }
}

int DviPages::DrawNextPart() {
    CVrViewerView& v = m_view;
    ViewerDvi* reader = v.Reader();
    if (!reader || !reader->IsOpened()) return 0;
    PageSurface& page = v.m_pageSurface;
    PageSurface& glass = v.Glass().surface;
    if (!page.textDone) {
        DrawTextSlice(page, kTick);
        // The pictures at hand are drawn before the page is painted.
        if (!page.textDone) return 1;
    }
    if (!page.picturesTried || (glass.textDone && glass.picturesDone)) {
        const int tried = page.picturesTried;
        int drawn = 0, end = 1;
        DrawPictures(page, drawn, end);
        if (!tried) {
            if (end) page.picturesTried = 1;
            return 1;
        }
    }
    if (v.m_status.glassEnabled && !glass.textDone) return DrawTextSlice(glass, Clock::duration::zero());
    if (!v.m_status.glassEnabled) {
        glass.textDone = glass.picturesTried = 1;
        return 0;
    }
    if (glass.picturesTried && (!page.textDone || !page.picturesDone || !glass.textDone)) return 0;
    const int tried = glass.picturesTried;
    int drawn = 0, end = 1;
    DrawPictures(glass, drawn, end);
    if (!tried) {
        if (end) glass.picturesTried = 1;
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

void PageSet::PartsTimer() {
    CVrViewerView& v = m_view;
    const int* f = v.m_partFlags;
    const int* end = f + CVrViewerView::kPartFlagCount;
    if (std::find(f, end, 0) != end) DrawNextPart();
    FlushDrawnPage();
    if (std::find(f, end, 0) == end) {
        v.KillTimer(ID_PAGE_PARTS_TIMER);
        PageSettled();
    } else if (f[CVrViewerView::kPageTextDone] && f[CVrViewerView::kPagePicturesTried] &&
               f[CVrViewerView::kGlassTextDone] && f[CVrViewerView::kGlassPicturesTried]) {
        if (!m_slowRetries) v.SetTimer(ID_PAGE_PARTS_TIMER, 100);
        m_slowRetries = 1;
        return;
    }
    m_slowRetries = 0;
}

void PageSet::StartPartsTimer() {
    m_slowRetries = 0;
    m_view.SetTimer(ID_PAGE_PARTS_TIMER, 1);
}

void PageSet::StartJobTimer() {
    if (!m_view.HasTimer(ID_GS_JOB_TIMER)) m_view.SetTimer(ID_GS_JOB_TIMER, kJobPollMs);
}

void PageSet::JobTimer() {
    if (!StepJobs()) m_view.KillTimer(ID_GS_JOB_TIMER);
}

// ---------------------------------------------------------------- the view

int CVrViewerView::DrawPicture(VrDviDrawer& drawer, VrDviDrawer::PictInfo& picture) {
    if (drawer.DrawPicture(&picture)) return 1;
    if (picture.pending) return 0;  // its job runs
    // A file that is there but cannot be drawn never will be; a missing one
    // may still come while the document is being fetched.
    if (auto in = drawer.OpenPictFileStream(&picture, nullptr)) {
        drawer.ClosePictFileStream(&picture, std::move(in));
        return -1;
    }
    CVrViewerDoc* doc = GetDocument();
    if (!doc || !doc->IsWorkerRunning()) return -1;
    // The page waits for this side file; its arrival redraws the page.
    if (FetchedFile* file = doc->FindFetchedFile(picture.fileName, 0)) m_pages->AwaitFile(file->GetFullAddress());
    return 0;
}

int CVrViewerView::DrawNonDrawnPartOfPage() { return m_pages->DrawNextPart(); }

void CVrViewerView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == ID_SELECTION_SCROLL_TIMER) return m_pointer.OnScrollTimer();
    if (nIDEvent == ID_GS_JOB_TIMER) return m_pages->JobTimer();
    if (nIDEvent != ID_PAGE_PARTS_TIMER) return CView::OnTimer(nIDEvent);
    m_pages->PartsTimer();
}
