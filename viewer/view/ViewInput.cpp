// CVrViewerView: the mouse and the four control characters. The left button
// and the pointer's moves go to the current mode's interaction tool
// (InteractionTool.h), which the pointer keeps; a drag that leaves the
// window scrolls (timer 305) and the tool follows. The wheel scrolls and
// turns pages; the right button opens the mode's popup menu.
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "dvilib/VrDvi.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/VirtualKeys.h"
#include "viewer/view/GlassWnd.h"
#include "viewer/view/InteractionTool.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/ViewHyperlink.h"
#include "viewer/view/ViewInput.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/res/ViewerBitmaps.h"
#include "viewer/res/ViewerMenus.h"
#include "viewer/view/VrViewerView.h"

namespace viewinput {

// Right and bottom edges are exclusive. Codes: 1 left, 2 above, 3 right, 4 below, 5 above-left, 6
// below-left, 7 above-right, 8 below-right, 0 inside.
int ScrollDirection(POINT p, const RECT& r) {
    const bool left = p.x < r.left, right = p.x >= r.right;
    const bool above = p.y < r.top, below = p.y >= r.bottom;
    if (above && left) return 5;
    if (below && left) return 6;
    if (above && right) return 7;
    if (below && right) return 8;
    if (left) return 1;
    if (above) return 2;
    if (right) return 3;
    if (below) return 4;
    return 0;
}

// A target containing ':' is taken as complete. Otherwise it joins the document's directory,
// including its last slash or backslash; for example, "dir/a.dvi" with "b.dvi" gives "dir/b.dvi".
// A document address without a separator leaves the target unchanged.
std::string LinkAddress(const std::string& target, const std::string& documentAddress) {
    if (target.find(':') != std::string::npos) return target;
    const size_t slash = documentAddress.find_last_of("/\\");
    if (slash == std::string::npos) return target;
    return documentAddress.substr(0, slash + 1) + target;
}

namespace {
// Case-insensitive, and something must follow the scheme.
bool HasScheme(const std::string& a, const char* scheme) {
    const size_t n = std::strlen(scheme);
    return a.size() > n && strncasecmp(a.c_str(), scheme, n) == 0;
}
}  // namespace

// Only http:, https: or ftp: addresses ending in .dvi, .dgz or .vrd get a page parameter, added
// with '?' or, if a query exists, with '&'. For example, page 3 appends "?page=3".
std::string BrowserAddress(const std::string& address, int page) {
    if (address.size() < 4) return address;
    const char* tail = address.c_str() + address.size() - 4;
    const bool own = strcasecmp(tail, ".dvi") == 0 || strcasecmp(tail, ".dgz") == 0 || strcasecmp(tail, ".vrd") == 0;
    if (!own || !(HasScheme(address, "http:") || HasScheme(address, "https:") || HasScheme(address, "ftp:")))
        return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") + "page=" + std::to_string(page);
}

}  // namespace viewinput

namespace {

// The popup menus (in the current language) and the cursors of the page view.
void RegisterViewInputResources() {
    AfxRegisterViewerMenus();
    AfxRegisterViewerCursors();
}

}  // namespace

void PagePointer::RegisterResources() { RegisterViewInputResources(); }

PagePointer::PagePointer(CVrViewerView& owner) : m_owner(owner) {}

PagePointer::~PagePointer() = default;

// The tool is cached and rebuilt when there is none, when the page set object changes, or when the
// view mode changes. A shared_ptr is returned so that callers can keep the tool alive across a
// rebuild.
std::shared_ptr<InteractionTool> PagePointer::CurrentTool() {
    const PageSet* pages = m_owner.m_pages.get();
    if (!m_tool || pages != m_toolPages || m_owner.m_viewMode != m_toolMode) {
        m_tool = m_owner.m_pages->MakeTool(m_owner.m_viewMode);
        m_toolPages = pages;
        m_toolMode = m_owner.m_viewMode;
    }
    return m_tool;
}

bool PagePointer::Dragging() const { return m_tool && m_tool->Dragging(); }

// Client to page-bitmap coordinates: adds the scroll offsets and removes the band above the page
// area.
CPoint PagePointer::PagePoint(CPoint client) const {
    const ViewStatus& status = m_owner.m_status;
    return CPoint(status.scrollX + client.x, status.scrollY - status.topOffset + client.y);
}

// ---------------------------------------------------------------- characters

void CVrViewerView::OnChar(UINT nChar, UINT, UINT) {
    // Only Ctrl with the letter: Backspace and Tab give the same codes.
    if (nChar < 6 || nChar > 9 || GetKeyState(VK_CONTROL) >= 0 || m_pointer.lastKeyDown != 'A' + nChar - 1) return;
    // The guard admits only Ctrl+F through Ctrl+I, since nChar 6 must match a last key of 'F', and
    // so on.
    switch (nChar) {
    case 6: OnSearch(); break;
    case 7: OnGotoPageDialog(); break;
    case 8: SendCommand(ID_COLUMN_SELECT); break;
    case 9: {
        // With the variable unset, an empty message is shown.
        const char* referer = std::getenv("HTTP_REFERER");
        AfxShowMessageBox(this, referer ? referer : "", nullptr, MB_OK);
        break;
    }
    default: break;
    }
}

// ------------------------------------------------------------------ buttons

void CVrViewerView::OnLButtonDown(UINT nFlags, CPoint point) {
    // Taking focus first means a later focus loss reaches OnKillFocus, which ends any drag this
    // press starts.
    SetFocus();
    m_pointer.CurrentTool()->Press(point, nFlags);
}

// Undoes everything a drag set up: the edge-scroll timer, the direction, the tool's drag and the
// mouse capture.
void PagePointer::StopDrag() {
    m_owner.KillTimer(ID_SELECTION_SCROLL_TIMER);
    scrollDirection = 0;
    if (m_tool) m_tool->EndDrag();
    m_owner.ReleaseCapture();
}

void CVrViewerView::OnLButtonUp(UINT, CPoint point) {
    // The tool receives the release point before the drag state is torn down.
    m_pointer.CurrentTool()->Release(point);
    m_pointer.StopDrag();
}

// Returns 1 when some open view took the address; a null or empty address returns 0 without
// asking.
int CVrViewerView::OfferHyperlinkToViews(const String8& address) {
    if (address.IsNull() || address.GetLength() == 0) return 0;
    HyperlinkRequest request;
    request.targetText = address.c_str();
    request.url = address.c_str();
    return ShowHyperlinkEnumProc(request);
}

void CVrViewerView::OnRButtonUp(UINT, CPoint point) {
    // The flag is set only while the menu tracks, so the tool's Cursor call sees it during that
    // time.
    m_pointer.contextMenuActive = 1;
    ShowContextMenu(point);
    m_pointer.contextMenuActive = 0;
}

// A note under the point takes precedence, selecting the note and closing a hover-opened note
// window. Otherwise the selection modes get the select menu and the rest get the view menu.
void CVrViewerView::ShowContextMenu(CPoint point) {
    UINT id = IDR_VIEW_POPUP;
    const int note = m_notes.NoteAtPoint(point);
    if (note >= 0) {
        id = IDR_NOTE_POPUP;
        m_notes.selected = note;
        if (m_notes.openedByHover) {
            CloseNoteWindow();
            m_notes.openedByHover = 0;
        }
    }
    else if (m_viewMode == kModeText || m_viewMode == kModeColumn || m_viewMode == kModeImage) id = IDR_SELECT_POPUP;
    CMenu menu;
    // A menu that fails to load or has no first submenu shows nothing.
    if (!menu.LoadMenu(id)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    auto enable = [popup](UINT item, bool on) { popup->EnableMenuItem(item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    if (id == IDR_VIEW_POPUP) {
        enable(ID_HISTORY_FORWARD, m_history.CanGoForward());
        enable(ID_HISTORY_BACK, m_history.CanGoBack());
        enable(ID_PAGE_NEXT, m_status.page < m_pageCount - 1);
        enable(ID_PAGE_LAST, m_status.page < m_pageCount - 1);
        enable(ID_PAGE_PREV, m_status.page >= 1);
        enable(ID_PAGE_FIRST, m_status.page >= 1);
    } else if (id == IDR_SELECT_POPUP) {
        // Image mode checks its own selection; the text and column modes check the selection
        // engine.
        const bool any = m_viewMode == kModeImage ? m_sel.image.active != 0 : !m_sel.engine.IsEmpty();
        enable(ID_EDIT_COPY, any);
        enable(ID_EDIT_CANCEL, any);
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    // The pointer may have moved while the menu was open, so the cursor is recomputed at its
    // current position.
    if (QWidget* w = GetWidget()) {
        const QPoint p = w->mapFromGlobal(QCursor::pos());
        m_pointer.UpdateCursor(CPoint(p.x(), p.y()));
    }
}

// ---------------------------------------------------------------- movement

int PagePointer::ScrollDirectionAt(CPoint client) const {
    RECT r;
    m_owner.GetClientRect(&r);
    return viewinput::ScrollDirection(client, r);
}

void PagePointer::SetScrollDirection(int direction) {
    // The timer starts only on the change from 0 to a direction, so repeated calls while dragging
    // do not restart it. A 0 direction stops it.
    if (direction != 0 && scrollDirection == 0) m_owner.SetTimer(ID_SELECTION_SCROLL_TIMER, 10);
    else if (direction == 0) m_owner.KillTimer(ID_SELECTION_SCROLL_TIMER);
    scrollDirection = direction;
}

void CVrViewerView::OnMouseMove(UINT, CPoint point) {
    m_pointer.UpdateCursor(point);
    // The position pane follows the pointer.
    RequestCommandStates();
    // The cursor and the command states are updated before the tool sees the move.
    m_pointer.CurrentTool()->Move(point);
}

void PagePointer::OnScrollTimer() {
    CVrViewerView& v = m_owner;
    int d = scrollDirection;
    if (!Dragging() || d == 0) {
        SetScrollDirection(0);
        return;
    }
    // A local copy keeps the tool alive even if a status change makes CurrentTool replace it.
    const std::shared_ptr<InteractionTool> tool = m_tool;
    ViewStatus vs;
    v.GetViewStatus(vs);
    RECT area;
    v.GetPageAreaRect(&area);
    const int W = area.right - area.left, H = area.bottom - vs.topOffset;
    const bool up = d == 2 || d == 5 || d == 7, down = d == 4 || d == 6 || d == 8;
    const bool atTop = vs.scrollY < 1, atBottom = H + vs.scrollY >= vs.pageHeight;
    // Across the page edge the tool may take over (text selection);
    // otherwise only the horizontal part of the direction is kept.
    if (up && atTop) {
        // If the tool handles crossing the page head, it does the scrolling itself and this tick
        // does nothing more.
        if (tool->ScrollPastHead(vs.page)) return;
        if (d == 2) return SetScrollDirection(0);
        // A diagonal that can go no higher keeps only its sideways part: 5 becomes 1 and 7 becomes
        // 3.
        d = d == 5 ? 1 : 3;
    } else if (down && atBottom) {
        if (tool->ScrollPastFoot(vs.page)) return;
        if (d == 4) return SetScrollDirection(0);
        d = d == 6 ? 1 : 3;
    }
    // At the left or right edge, a diagonal keeps only its vertical part. For example, 5 at the
    // left edge becomes 2.
    if ((d == 5 || d == 6) && vs.scrollX < 1) d = d == 5 ? 2 : 4;
    if ((d == 7 || d == 8) && vs.scrollX + W >= vs.pageWidth) d = d == 7 ? 2 : 4;
    // A purely sideways direction at its edge stops the timer. This also covers a diagonal reduced
    // above, for example 5 at both the top and left edges.
    if (d == 1 && vs.scrollX < 1) return SetScrollDirection(0);
    if (d == 3 && vs.scrollX + W >= vs.pageWidth) return SetScrollDirection(0);
    scrollDirection = d;
    // Indexed by direction code; each tick moves 10 px on each axis of the direction.
    static const int dx[9] = {0, -10, 0, 10, 0, -10, -10, 10, 10};
    static const int dy[9] = {0, 0, -10, 0, 10, -10, 10, -10, 10};
    ViewRequest r;
    r.scrollX = vs.scrollX + dx[d];
    r.scrollY = vs.scrollY + dy[d];
    v.SetStatus(r);
    tool->FollowScroll(d, W, H);
    v.Invalidate(FALSE);
}

BOOL CVrViewerView::OnMouseWheel(UINT, short zDelta, CPoint) {
    ViewStatus vs;
    GetViewStatus(vs);
    RECT area;
    GetPageAreaRect(&area);
    const int d = zDelta;
    // bottom is the scrollY at which the page's foot meets the area's bottom.
    const int bottom = vs.topOffset - int(area.bottom) + vs.pageHeight;
    // In this mode, scrollY is treated as being at the head or the foot, so every notch turns a
    // page.
    if (vs.DispMagSpec == kFitPageMargin) vs.scrollY = d >= 1 ? 0 : bottom;
    ViewRequest r;
    bool turned = false;
    if (d >= 1 && vs.scrollY <= 0 && vs.page > 0) {
        m_history.RecordAndTurnToPrevious(r);
        turned = true;
    } else if (d < 0 && vs.scrollY >= bottom && vs.page < m_pageCount - 1) {
        m_history.RecordAndTurnToNext(r);
        turned = true;
    } else {
        // 40 pixels a notch; small steps of fine wheels add up.
        if ((m_pointer.wheelRest < 0) != (d > 0) && m_pointer.wheelRest != 0) m_pointer.wheelRest = 0;
        m_pointer.wheelRest += -d * 40;
        const int step = m_pointer.wheelRest / 120;
        m_pointer.wheelRest -= step * 120;
        r.scrollY = vs.scrollY + step;
    }
    // A page turn starts the fine-wheel remainder afresh.
    if (turned) m_pointer.wheelRest = 0;
    SetStatus(r);
    return TRUE;
}

void CVrViewerView::OnKillFocus(CWnd*) {
    m_glass.HideMagnifierGlass();
    // Ending the drag here stops the edge-scroll timer and releases capture when focus goes
    // elsewhere mid-drag.
    if (m_pointer.Dragging()) m_pointer.StopDrag();
}

// ------------------------------------------------------------------ cursor

void PagePointer::SetCursor(UINT id) {
    cursorId = id;
    HCURSOR c = nullptr;
    // IDs from IDC_ARROW up are standard cursors, lower nonzero IDs are loaded from resources, and
    // 0 leaves the cursor null.
    if (id >= IDC_ARROW) c = AfxLoadStandardCursor(id);
    else if (id) c = AfxLoadCursor(id);
    ::SetCursor(c);  // null: hidden (the glass)
    if (QWidget* w = m_owner.GetWidget()) {
        // The widget's own cursor is set too; a null cursor blanks it.
        if (c) w->setCursor(c->cursor);
        else w->setCursor(Qt::BlankCursor);
    }
}

BOOL CVrViewerView::OnSetCursor(CWnd*, UINT, UINT) {
    if (QWidget* w = GetWidget()) {
        const QPoint p = w->mapFromGlobal(QCursor::pos());
        m_pointer.UpdateCursor(CPoint(p.x(), p.y()));
    }
    return TRUE;
}

void PagePointer::UpdateCursor(CPoint point) {
    // The magnifier glass hides the pointer while it is shown.
    if (m_owner.Glass().shown) return SetCursor(0);
    SetCursor(CurrentTool()->Cursor(point, contextMenuActive != 0));
}
