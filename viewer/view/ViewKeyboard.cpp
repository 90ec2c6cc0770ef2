// CVrViewerView: keys of the page view. Page Up and Page Down move by a
// screenful and cross into the neighbour page with a history entry; Home and
// End go to the top and bottom of the page, and from there to the first and
// last page; the arrows scroll as the scroll
// bars do; Ctrl+Page Up/Down turn pages; F3 searches.
#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "platform/ui/VirtualKeys.h"
#include "viewer/view/InteractionTool.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

void CVrViewerView::OnKeyDown(UINT nChar, UINT, UINT) {
    m_pointer.lastKeyDown = nChar;
    ViewStatus vs;
    GetViewStatus(vs);
    ViewRequest r;
    RECT area;
    GetPageAreaRect(&area);
    // B: the bottom of the page area, band included. Paging by it skips the
    // last topOffset pixels of a page on purpose.
    const int B = area.bottom;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (nChar != VK_SHIFT && nChar != VK_CONTROL) m_glass.HideMagnifierGlass();
    switch (nChar) {
    case VK_SHIFT:
        if (!m_pointer.Dragging()) m_pointer.SetCursor(m_status.glassEnabled > 0 ? IDC_VIEW_GLASS : IDC_VIEW_PAGE);
        break;
    case VK_PRIOR:
        if (ctrl) {
            OnPrevPage();
        } else if (vs.page == 0 || vs.scrollY > 0) {
            r.scrollY = vs.scrollY - std::max(0, B - 30);
            SetStatus(r);
        } else {
            m_history.RecordAndTurnToPrevious(r);
            SetStatus(r);
        }
        break;
    case VK_NEXT:
        if (ctrl) {
            OnNextPage();
        } else if (GetDocument()) {
            if (vs.page < m_pageCount - 1 && vs.scrollY >= vs.pageHeight - B) {
                m_history.RecordAndTurnToNext(r);
                SetStatus(r);
            } else {
                r.scrollY = vs.scrollY + std::max(0, B - 30);
                SetStatus(r);
            }
        }
        break;
    case VK_END:
    case VK_HOME: {
        // The top or bottom of the page; where the page shows it already,
        // the first or the last page, with a history entry.
        const bool end = nChar == VK_END;
        const int target = end ? m_pageCount - 1 : 0;
        const bool there = end ? vs.scrollY >= vs.pageHeight - (B - vs.topOffset) : vs.scrollY <= 0;
        if (!there || vs.page == target || target < 0 || !GetDocument()) {
            OnVScroll(end ? kBottom : kTop, 0);
            break;
        }
        m_history.UpdateHistoryEntry();
        m_history.PushHistoryEntry();
        r.page = target;
        r.scrollY = end ? vs.pageHeight : 0;
        SetStatus(r);
        break;
    }
    case VK_LEFT: OnHScroll(kLineUp, 0); break;
    case VK_UP: OnVScroll(ctrl ? kPageUp : kLineUp, 0); break;
    case VK_RIGHT: OnHScroll(kLineDown, 0); break;
    case VK_DOWN: OnVScroll(ctrl ? kPageDown : kLineDown, 0); break;
    case VK_F1 + 2: OnSearch(); break;  // F3
    default: break;
    }
}

void CVrViewerView::OnKeyUp(UINT nChar, UINT, UINT) {
    if (nChar != VK_SHIFT || m_pointer.Dragging()) return;
    QWidget* w = GetWidget();
    if (!w) return;
    const QPoint p = w->mapFromGlobal(QCursor::pos());
    m_pointer.CurrentTool()->ShiftReleased(CPoint(p.x(), p.y()));
}
