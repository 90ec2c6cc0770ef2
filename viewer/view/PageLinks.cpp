// The page view's initial view and its DVI links (PageLinks.h).
#include "viewer/view/PageLinks.h"

#include "dvilib/VrDvi.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/ViewInput.h"
#include "viewer/view/VrViewerView.h"

// Each axis is chosen on its own, so X and Y may come from different sources. A pixel target is
// used as it is. A target in the other unit is scaled by that axis's resolution, the display
// magnification and a fixed factor, then truncated to int. With neither, the status's origin is
// used.
void PageLinks::TargetPosition(ViewRequest& to) {
    const ViewStatus& status = m_owner.m_status;
    const InitialViewRequest& r = request;
    if (r.targetX) to.scrollX = *r.targetX;
    else if (r.targetXsp)
        to.scrollX = int(status.resolutionX * double(*r.targetXsp) * status.DispMag * 2.111358663691712e-15);
    else
        to.scrollX = status.originX;
    if (r.targetY) to.scrollY = *r.targetY;
    else if (r.targetYsp)
        to.scrollY = int(status.resolutionY * double(*r.targetYsp) * status.DispMag * 2.111358663691712e-15);
    else
        to.scrollY = status.originY;
}

void PageLinks::ShowInitialPage(int page, const String8& tag) {
    CVrViewerView& v = m_owner;
    // This is set before SetStatus, so FindInitialTarget returns early from now on and the initial
    // view is shown only once.
    v.m_load.initialViewEstablished = 1;
    ViewRequest r;
    r.redraw = true;
    r.page = page;
    TargetPosition(r);
    r.target = tag;
    v.SetStatus(r);
}

void PageLinks::FindInitialTarget() {
    CVrViewerView& v = m_owner;
    // Runs only when there is a document and the initial status was applied, and only while no
    // initial view is established. The page set does the search.
    if (!v.GetDocument() || !v.m_load.initialStatusApplied || v.m_load.initialViewEstablished) return;
    v.m_pages->FindInitialViewTarget();
}

void PageLinks::FollowDvi(const String8& reference) {
    CVrViewerView& v = m_owner;
    // A null reference counts as empty, and an empty one is ignored.
    const std::string target = reference.IsNull() ? std::string() : reference.c_str();
    if (target.empty()) return;
    VrDvi* reader = v.Reader();
    // A "#tag" is looked up in the DVI reader. If the tag is found, the current history entry is
    // updated and a new one pushed, so Back returns here. With no reader or no such tag, the whole
    // reference, '#' included, goes on to be treated as an address.
    if (target[0] == '#' && reader) {
        const String8 tag(target.c_str() + 1);
        const int p = reader->FindTagPage(tag);
        if (p >= 0) {
            v.History().UpdateHistoryEntry();
            v.History().PushHistoryEntry();
            ViewRequest r;
            r.page = p;
            r.target = tag;
            v.SetStatus(r);
            return;
        }
    }
    CVrViewerDoc* doc = v.GetDocument();
    const std::string base = doc && !doc->GetAddress().IsNull() ? doc->GetAddress().c_str() : "";
    const std::string address = viewinput::LinkAddress(target, base);
    // Other views may take the address first. Otherwise it goes to the browser together with the
    // 1-based number of the shown page.
    if (v.OfferHyperlinkToViews(String8(address.c_str()))) return;
    Launch(viewinput::BrowserAddress(address, v.m_status.page + 1));
}
