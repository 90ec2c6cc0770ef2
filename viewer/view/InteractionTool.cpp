// The note icons over a mode's tool on DVI pages (InteractionTool.h).
#include "viewer/view/InteractionTool.h"

#include "viewer/view/VrViewerView.h"

void DviPageTool::Press(CPoint client, UINT flags) {
    PageNotes& notes = m_view.Notes();
    const int note = notes.NoteAtPoint(client);
    // A press on an icon starts a drag only when none is under way. Every other press goes to the
    // mode's tool.
    if (note >= 0 && m_dragged < 0) {
        // A note's icon is dragged by where it was grabbed.
        m_dragged = note;
        m_pressPoint = client;
        const RECT& r = notes.list.hitRect;
        // The offset keeps the icon at the same spot under the pointer. For example, an icon at
        // (100,50) pressed at (104,53) gives (4,3), so a move to (204,153) puts the outline at
        // (200,150).
        m_grabOffset = CPoint(client.x - r.left, client.y - r.top);
        m_outline = RECT{r.left, r.top, r.left + NoteList::kHitWidth, r.top + NoteList::kHitHeight};
        // With the capture, the release arrives even when the pointer has left the view.
        m_view.SetCapture();
        m_view.Invalidate(FALSE);
        return;
    }
    m_mode->Press(client, flags);
}

void DviPageTool::Move(CPoint client) {
    if (m_dragged >= 0) {
        const int x = client.x - m_grabOffset.x, y = client.y - m_grabOffset.y;
        m_outline = RECT{x, y, x + NoteList::kHitWidth, y + NoteList::kHitHeight};
        m_view.Invalidate(FALSE);
        return;
    }
    // Hovering opens notes only when the mode is not dragging and the glass is hidden.
    if (!m_mode->Dragging() && !m_view.Glass().shown) m_view.Notes().HoverAt(client);
    m_mode->Move(client);
}

void DviPageTool::Release(CPoint client) {
    if (m_dragged < 0) return m_mode->Release(client);
    const int note = m_dragged;
    m_dragged = -1;
    // A press and release at the same point leaves the note where it was.
    if (client.x != m_pressPoint.x || client.y != m_pressPoint.y)
        m_view.Notes().MoveNoteTo(note, CPoint(client.x - m_grabOffset.x, client.y - m_grabOffset.y));
    m_view.Invalidate(FALSE);
}

bool DviPageTool::InPageArea(CPoint client) const {
    RECT area;
    m_view.GetPageAreaRect(&area);
    return client.x >= area.left && client.x < area.right && client.y >= area.top && client.y < area.bottom;
}

UINT DviPageTool::Cursor(CPoint client, bool menu) {
    // Without a working drawer the arrow wins, even over a note icon.
    if (!m_view.GetPageDrawer().IsWorking()) return IDC_ARROW;
    // A note being dragged keeps the note cursor even while a menu is open.
    if ((!menu && m_view.Notes().NoteAtPoint(client) >= 0) || m_dragged >= 0) return IDC_VIEW_NOTE;
    if (!m_view.GetDocument() || m_view.GetPage() >= m_view.GetPageCount() || !InPageArea(client)) return IDC_ARROW;
    if (menu) return IDC_ARROW;
    return m_mode->Cursor(client, menu);
}

void DviPageTool::ShiftReleased(CPoint client) {
    if (!m_view.GetPageDrawer().IsWorking() || !InPageArea(client)) return;
    if (m_mode->LinkAt(client)) m_view.Pointer().SetCursor(IDC_VIEW_LINK);
    else m_view.Pointer().UpdateCursor(client);
}
