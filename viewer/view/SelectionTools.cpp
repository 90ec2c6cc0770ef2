// The tools of the selection modes (SelectionTools.h).
#include "viewer/view/SelectionTools.h"

#include "platform/ui/VirtualKeys.h"
#include "viewer/view/VrViewerView.h"

void TextSelectTool::Press(CPoint client, UINT) {
    if (!m_view.GetPageDrawer().IsWorking()) return;
    m_view.Glass().HideMagnifierGlass();
    if (!m_view.Selection().BeginText(m_view.GetPage(), m_view.Pointer().PagePoint(client), Column())) return;
    m_dragging = true;
    m_view.SetCapture();
}

void TextSelectTool::Move(CPoint client) {
    if (!m_dragging) return;
    PagePointer& pointer = m_view.Pointer();
    m_view.Selection().ExtendText(pointer.PagePoint(client));
    pointer.SetScrollDirection(pointer.ScrollDirectionAt(client));
    m_view.Invalidate(FALSE);
}

UINT TextSelectTool::Cursor(CPoint, bool) { return GetKeyState(VK_SHIFT) < 0 ? IDC_ARROW : IDC_IBEAM; }

// Never above the page the drag began on; at the top of the first page or
// the foot of the last nothing happens until the pointer returns.
bool TextSelectTool::ScrollPastHead(int page) {
    if (m_view.Selection().segment > 0 && page > 0) m_view.Selection().ContinueSelectionPrevPage();
    return true;
}

bool TextSelectTool::ScrollPastFoot(int page) {
    if (page < m_view.GetPageCount() - 1) m_view.Selection().ContinueSelectionNextPage();
    return true;
}

// Upwards the selection reaches the top-left of the visible part, downwards
// its bottom-right; sideways it stays.
void TextSelectTool::FollowScroll(int d, int width, int height) {
    ViewSelection& sel = m_view.Selection();
    const ViewStatus& status = m_view.m_status;
    CPoint sp;
    if (d == 2 || d == 5 || d == 7) sp = sel.SelectPoint(0, status.scrollY);
    else if (d == 4 || d == 6 || d == 8) sp = sel.SelectPoint(status.scrollX + width, status.scrollY + height);
    else return;
    sel.engine.UpdateSelect(sp.x, sp.y);
}

UINT ColumnSelectTool::Cursor(CPoint, bool) { return IDC_VIEW_COLUMN; }

void ImageSelectTool::Press(CPoint client, UINT) {
    m_view.Glass().HideMagnifierGlass();
    m_view.Selection().BeginImageDrag(client);
    m_dragging = true;
    m_view.SetCapture();
}

void ImageSelectTool::Move(CPoint client) {
    if (!m_dragging) return;
    PagePointer& pointer = m_view.Pointer();
    pointer.SetScrollDirection(pointer.ScrollDirectionAt(client));
    m_view.Selection().ExtendImageDrag(client);
    m_view.Invalidate(FALSE);
}

void ImageSelectTool::Release(CPoint) {
    if (m_dragging) m_view.Invalidate(FALSE);
}

void ImageSelectTool::FollowScroll(int, int, int) { m_view.Selection().FollowImageScroll(); }
