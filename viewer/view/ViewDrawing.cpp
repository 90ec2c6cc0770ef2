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
