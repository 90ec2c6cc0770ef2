// The tools of view mode: DVI links and the magnifier glass, PDF links
// (BrowseTool.h).
#include "viewer/view/BrowseTool.h"

#include "platform/ui/VirtualKeys.h"
#include "viewer/view/VrViewerView.h"

// Nothing happens while the drawer is not working. The press point is kept in page pixels for
// Release. The glass opens unless the press lands on a link with Shift up.
void BrowseTool::Press(CPoint client, UINT flags) {
    if (!m_view.GetPageDrawer().IsWorking()) return;
    m_pressPagePoint = m_view.Pointer().PagePoint(client);
    const bool onLink = LinkAt(client);
    Magnifier& glass = m_view.Glass();
    if (m_view.m_status.glassEnabled && !glass.shown && !(onLink && !(flags & MK_SHIFT)))
        glass.ShowMagnifierGlass(client);
}

void BrowseTool::Move(CPoint client) {
    if (!m_view.Glass().shown) return;
    m_view.Glass().Place(client);
    m_view.Invalidate(FALSE);
}

// A press that opened the glass is only closed by the release. Otherwise the link under the stored
// press point, not under the release point, is followed.
void BrowseTool::Release(CPoint) {
    if (m_view.Glass().shown) return m_view.Glass().HideMagnifierGlass();
    VrDviDrawer& drawer = m_view.GetPageDrawer();
    if (!drawer.IsWorking()) return;
    if (const VrDviDrawer::HyLinkInfo* link = drawer.FindHyLink(m_pressPagePoint.x, m_pressPagePoint.y)) {
        const String8 reference = link->GetReference();  // following it redraws the page and its links
        m_view.Links().FollowDvi(reference);
    }
}

bool BrowseTool::LinkAt(CPoint client) const {
    const CPoint p = m_view.Pointer().PagePoint(client);
    return m_view.GetPageDrawer().FindHyLink(p.x, p.y) != nullptr;
}

UINT BrowseTool::Cursor(CPoint client, bool) {
    // GetKeyState is non-negative while Shift is up, so the link cursor shows only then, the same
    // condition Press uses.
    if (GetKeyState(VK_SHIFT) >= 0 && LinkAt(client)) return IDC_VIEW_LINK;
    return m_view.m_status.glassEnabled ? IDC_VIEW_GLASS : IDC_VIEW_PAGE;
}

void PdfLinkTool::Press(CPoint client, UINT flags) {
    m_view.Pointer().UpdateCursor(client);
    m_mode->Press(client, flags);
}

void PdfLinkTool::Release(CPoint client) {
    m_view.Pages().FollowPdfLink(client);
    m_view.Pointer().UpdateCursor(client);
}

// The link cursor is offered only in view mode and never for a menu request; every other case
// takes the wrapped tool's cursor.
UINT PdfLinkTool::Cursor(CPoint client, bool menu) {
    if (m_view.Pages().ShowsPdfLinkCursor() && m_viewMode == kModeView && !menu &&
        m_view.Pages().SetPdfLinkCursor(POINT{client.x, client.y}))
        return IDC_VIEW_LINK;
    return m_mode->Cursor(client, menu);
}
