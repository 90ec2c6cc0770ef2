/*
 * Creates the page set for a document kind and holds what every kind shares: the default
 * interaction tool, the request fields each kind copies into the view's status, the clamping of a
 * requested page, and the two timer loops. The page-parts timer calls the kind's DrawNextPart,
 * FlushDrawnPage and PageSettled hooks, and the job timer calls StepJobs, so a kind only overrides
 * those hooks to take part. The base class's hooks do nothing, so a base page set stops both loops
 * on their first tick.
 */
#include "viewer/view/PageSet.h"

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
#include "viewer/view/PageThumbnails.h"
#include "viewer/view/PsPages.h"
#include "viewer/view/SelectionTools.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/TiffPages.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

// Any kind not listed gets the base PageSet, which paints nothing and lays out nothing.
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
    // Every mode's tool ends up wrapped in a PdfLinkTool; only image mode puts an ImageSelectTool
    // inside it, and every other mode puts a plain InteractionTool there.
    std::unique_ptr<InteractionTool> tool;
    if (mode == kModeImage) tool = std::make_unique<ImageSelectTool>(m_view);
    else tool = std::make_unique<InteractionTool>(m_view);
    return std::make_unique<PdfLinkTool>(m_view, mode, std::move(tool));
}

const std::vector<std::vector<RECT>>& PageSet::HighlightRects() const {
    // A function-local static, so the returned reference stays valid for as long as any caller
    // holds it.
    static const std::vector<std::vector<RECT>> none;
    return none;
}

void PageSet::TakeSharedFields(const ViewRequest& r) {
    ViewStatus& s = m_view.m_status;
    // Each field is optional: only what the request sets is changed, and the rest of the status
    // keeps its value.
    if (r.fit) s.DispMagSpec = *r.fit;
    if (r.scrollBarFlags) s.scrollBarFlags = *r.scrollBarFlags;
    if (r.showToolbar) s.showToolbar = *r.showToolbar;
    if (r.showMainToolbar) s.showMainToolbar = *r.showMainToolbar;
    // Done after both toolbar flags are taken, so the band is hidden whenever the toolbar is.
    // topOffset follows from the result: kBandHeight while the band shows, else 0.
    if (!s.showToolbar) s.showMainToolbar = 0;
    s.topOffset = s.showMainToolbar ? kBandHeight : 0;
    if (r.originX) s.originX = *r.originX;
    if (r.originY) s.originY = *r.originY;
    if (r.workspaceColor) s.workspaceColor = *r.workspaceColor;
}

int PageSet::RequestedPage(const ViewRequest& r) const {
    // With no page in the request the shown page is used. Either way ClampPage keeps it within
    // m_pageCount.
    return ClampPage(r.page.value_or(m_view.m_status.page), m_view.m_pageCount);
}

void PageSet::PageCountChanged(int, int) {
    // A new page count can bring the page the initial request targets, so the search runs again
    // until an initial view is established.
    if (!m_view.m_load.initialViewEstablished) m_view.Links().FindInitialTarget();
}

// ------------------------------------------------------------------- timers

void PageSet::PartsTimer() {
    CVrViewerView& v = m_view;
    // Each part flag is zero while its part of the page is still undone.
    const int* f = v.m_partFlags;
    const int* end = f + CVrViewerView::kPartFlagCount;
    // A part is drawn only while one is left, but the drawn page is flushed on every tick.
    if (std::find(f, end, 0) != end) DrawNextPart();
    FlushDrawnPage();
    // Every flag set: the timer stops and the kind hears that the page is settled.
    if (std::find(f, end, 0) == end) {
        v.KillTimer(ID_PAGE_PARTS_TIMER);
        PageSettled();
    } else if (f[CVrViewerView::kPageTextDone] && f[CVrViewerView::kPagePicturesTried] &&
               f[CVrViewerView::kGlassTextDone] && f[CVrViewerView::kGlassPicturesTried]) {
        if (!m_slowRetries) v.SetTimer(ID_PAGE_PARTS_TIMER, 100);
        m_slowRetries = 1;
        return;
    }
    // Any other tick clears the flag, so the next slow phase sets the 100 ms period again.
    m_slowRetries = 0;
}

void PageSet::StartPartsTimer() {
    m_slowRetries = 0;
    // A 1 ms period, so parts are drawn one after another as fast as ticks arrive.
    m_view.SetTimer(ID_PAGE_PARTS_TIMER, 1);
}

void PageSet::StartJobTimer() {
    // A running timer is left alone, so repeated calls do not reset its period.
    if (!m_view.HasTimer(ID_GS_JOB_TIMER)) m_view.SetTimer(ID_GS_JOB_TIMER, kJobPollMs);
}

void PageSet::JobTimer() {
    // The timer stops on the first tick on which StepJobs reports nothing left.
    if (!StepJobs()) m_view.KillTimer(ID_GS_JOB_TIMER);
}

// --------------------------------------------------------------- thumbnails

std::vector<std::pair<int, int>> PageSet::ThumbnailSizes(int count) {
    CVrViewerView& v = m_view;
    std::vector<std::pair<int, int>> sizes;
    // Each page on its own paper; pages the reader has no entry for on
    // the view's.
    ViewerDvi* reader = v.Reader();
    // One entry for each of count pages, filled in the order of the pages.
    sizes.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        PaperSize paper = v.m_status.paper;
        // The reader may replace the view's paper with the page's own. Without a reader, every
        // page uses the view's paper.
        if (reader) reader->GetPagePaper(i, paper);
        int paperW = 0, paperH = 0;
        paper.GetWidth(&paperW);
        paper.GetHeight(&paperH);
        // BitmapSide's result is kept at 0 or above on each side.
        sizes[size_t(i)] = {
            std::max(0, viewgeo::BitmapSide(paperW, PageThumbnails::kDispMag, v.m_status.resolutionX)),
            std::max(0, viewgeo::BitmapSide(paperH, PageThumbnails::kDispMag, v.m_status.resolutionY))};
    }
    return sizes;
}

// --------------------------------------------------------- packed documents

void PackedPages::Print() {
    // A system-modal warning only; nothing is printed while the packed document has not arrived.
    AfxShowMessageBox(&m_view, AfxLoadString(IDS_VIEW_PRINT_NOT_ARRIVED), AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                      MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}
