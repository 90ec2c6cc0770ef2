// The view's side of drawing pages: a picture drawn for a drawer (or the
// side file it waits for), and the timers handed to the page set (the
// page-parts timer, the Ghostscript job timer). The drawing itself is the
// page set's (DviPages.cpp).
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
