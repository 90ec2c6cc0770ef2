// CVrViewerView: the mouse and the four control characters. In view mode a
// click follows a link or shows the magnifier glass; in the text and column
// modes a drag selects text and scrolls (timer 305) when the pointer leaves
// the window; in image mode a drag marks a rectangle. The wheel scrolls and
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
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/ViewHyperlink.h"
#include "viewer/view/ViewInput.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/res/ViewerBitmaps.h"
#include "viewer/res/ViewerMenus.h"
#include "viewer/view/VrViewerView.h"

namespace viewinput {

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

std::string LinkAddress(const std::string& target, const std::string& documentAddress) {
    if (target.find(':') != std::string::npos) return target;
    const size_t slash = documentAddress.find_last_of("/\\");
    if (slash == std::string::npos) return target;
    return documentAddress.substr(0, slash + 1) + target;
}

namespace {
bool HasScheme(const std::string& a, const char* scheme) {
    const size_t n = std::strlen(scheme);
    return a.size() > n && strncasecmp(a.c_str(), scheme, n) == 0;
}
}  // namespace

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

bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

// The popup menus (in the current language) and the cursors of the page view.
void RegisterViewInputResources() {
    AfxRegisterViewerMenus();
    AfxRegisterViewerCursors();
}

}  // namespace

void PagePointer::RegisterResources() { RegisterViewInputResources(); }

CPoint PagePointer::PagePoint(CPoint client) const {
    const ViewStatus& status = m_owner.m_status;
    return CPoint(status.scrollX + client.x, status.scrollY - status.topOffset + client.y);
}

// ---------------------------------------------------------------- characters

void CVrViewerView::OnChar(UINT nChar, UINT, UINT) {
    // Only Ctrl with the letter: Backspace and Tab give the same codes.
    if (nChar < 6 || nChar > 9 || GetKeyState(VK_CONTROL) >= 0 || m_pointer.lastKeyDown != 'A' + nChar - 1) return;
    switch (nChar) {
    case 6: OnSearch(); break;
    case 7: OnGotoPageDialog(); break;
    case 8: SendCommand(ID_COLUMN_SELECT); break;
    case 9: {
        const char* referer = std::getenv("HTTP_REFERER");
        AfxShowMessageBox(this, referer ? referer : "", nullptr, MB_OK);
        break;
    }
    default: break;
    }
}

// ------------------------------------------------------------------ buttons

void CVrViewerView::OnLButtonDown(UINT nFlags, CPoint point) {
    SetFocus();
    m_pointer.pressPoint = point;
    if (m_pages->ClickFollowsPdfLink()) {
        m_pointer.UpdateCursor(point);
    } else if (m_pages->HasText()) {
        const int note = m_notes.NoteAtPoint(point);
        if (note >= 0 && !m_notes.dragging) {
            // A note's icon is dragged by where it was grabbed.
            m_notes.dragging = 1;
            m_notes.dragged = note;
            const RECT& r = m_notes.list.hitRect;
            m_notes.grabOffset = CPoint(point.x - r.left, point.y - r.top);
            m_notes.dragOutline =
                RECT{r.left, r.top, r.left + NoteList::kHitWidth, r.top + NoteList::kHitHeight};
            SetCapture();
            Invalidate(FALSE);
            return;
        }
        if (!m_pageSurface.drawer.IsWorking() && m_viewMode != kModeImage) return;
    }
    const CPoint pp = m_pointer.PagePoint(point);
    if (m_pages->HasText() && m_viewMode == kModeView) {
        m_pointer.pressPagePoint = pp;
        const bool onLink = m_pageSurface.drawer.FindHyLink(pp.x, pp.y) != nullptr;
        if (m_status.glassEnabled && !m_glass.shown && !(onLink && !(nFlags & MK_SHIFT))) {
            m_glass.shown = 1;
            m_glass.Place(point);
            SetCapture();
            m_pointer.SetCursor(0);
        }
    } else if (m_pages->HasText() && (m_viewMode == kModeText || m_viewMode == kModeColumn)) {
        m_glass.HideMagnifierGlass();
        m_sel.engine.SetRange(-1, -1);
        m_sel.segment = -1;
        m_sel.pageCount = 0;
        Invalidate(TRUE);
        m_sel.column = m_viewMode == kModeColumn;
        if (!m_sel.Open(m_status.page)) return;
        const CPoint sp = m_sel.SelectPoint(pp.x, pp.y);
        m_sel.engine.BeginSelect(sp.x, sp.y);
        m_sel.start = m_sel.engine.GetStartPos();
        m_sel.end = m_sel.engine.GetEndPos();
        m_pointer.buttonDown = 1;
        m_sel.segment = 0;
        m_sel.segmentText.assign(1, String8());
        m_sel.segmentRects.assign(1, {});
        m_sel.segmentZoom.assign(1, m_status.DispMag * 0.0001);
        m_sel.firstPage = m_status.page;
        m_sel.anchorX = pp.x;
        m_sel.anchorY = pp.y;
        SetCapture();
    } else if (m_viewMode == kModeImage) {
        m_sel.ClearImageSelection();
        m_glass.HideMagnifierGlass();
        m_sel.StartImageSelection(point.x, point.y, m_status.page);
        m_sel.image.scrollX1 = m_sel.image.scrollX2 = m_status.scrollX;
        m_sel.image.scrollY1 = m_sel.image.scrollY2 = m_status.scrollY;
        m_pointer.buttonDown = 1;
        SetCapture();
    }
}

void PagePointer::StopDrag() {
    m_owner.KillTimer(ID_SELECTION_SCROLL_TIMER);
    scrollDirection = 0;
    buttonDown = 0;
    m_owner.ReleaseCapture();
}

void CVrViewerView::OnLButtonUp(UINT, CPoint point) {
    const bool glassWasShown = m_glass.shown != 0;
    if (m_pages->ClickFollowsPdfLink()) {
        m_pages->FollowPdfLink(point);
        m_pointer.UpdateCursor(point);
        m_pointer.StopDrag();
        return;
    }
    if (m_notes.dragging) {
        m_notes.dragging = 0;
        if (point.x != m_pointer.pressPoint.x || point.y != m_pointer.pressPoint.y)
            m_notes.MoveNoteTo(m_notes.dragged,
                               CPoint(point.x - m_notes.grabOffset.x, point.y - m_notes.grabOffset.y));
        m_notes.dragged = -1;
        Invalidate(FALSE);
    } else if (m_pages->HasText() && glassWasShown) {
        m_glass.HideMagnifierGlass();
    } else if (m_pages->HasText() && m_viewMode == kModeNote) {
        if (m_notes.window) {
            CloseNoteWindow();
            m_notes.openedByHover = 0;
        } else if (m_notes.NoteAtPoint(point) < 0) {
            const int index = m_notes.AddNoteAt(point);
            if (index >= 0) m_notes.OpenWindow(index, true);
        }
    } else if (m_pages->HasText() && m_viewMode == kModeView && m_pageSurface.drawer.IsWorking()) {
        if (const VrDviDrawer::HyLinkInfo* link =
                m_pageSurface.drawer.FindHyLink(m_pointer.pressPagePoint.x, m_pointer.pressPagePoint.y)) {
            const String8 reference = link->GetReference();  // following it redraws the page and its links
            m_links.FollowDvi(reference);
        }
    }
    if (m_viewMode == kModeImage && m_pointer.buttonDown) Invalidate(FALSE);
    m_pointer.StopDrag();
}

int CVrViewerView::OfferHyperlinkToViews(const String8& address) {
    if (address.IsNull() || address.GetLength() == 0) return 0;
    HyperlinkRequest request;
    request.targetText = address.c_str();
    request.url = address.c_str();
    return ShowHyperlinkEnumProc(request);
}

void CVrViewerView::OnRButtonUp(UINT, CPoint point) {
    m_pointer.contextMenuActive = 1;
    ShowContextMenu(point);
    m_pointer.contextMenuActive = 0;
}

void CVrViewerView::ShowContextMenu(CPoint point) {
    UINT id = IDR_VIEW_POPUP;
    const int note = m_pages->HasText() ? m_notes.NoteAtPoint(point) : -1;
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
        const bool any = m_viewMode == kModeImage ? m_sel.image.active != 0 : !m_sel.engine.IsEmpty();
        enable(ID_EDIT_COPY, any);
        enable(ID_EDIT_CANCEL, any);
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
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
    if (direction != 0 && scrollDirection == 0) m_owner.SetTimer(ID_SELECTION_SCROLL_TIMER, 10);
    else if (direction == 0) m_owner.KillTimer(ID_SELECTION_SCROLL_TIMER);
    scrollDirection = direction;
}

void CVrViewerView::OnMouseMove(UINT, CPoint point) {
    m_pointer.UpdateCursor(point);
    // The position pane follows the pointer.
    RequestCommandStates();
    if (m_notes.dragging) {
        const int x = point.x - m_notes.grabOffset.x, y = point.y - m_notes.grabOffset.y;
        m_notes.dragOutline = RECT{x, y, x + NoteList::kHitWidth, y + NoteList::kHitHeight};
        Invalidate(FALSE);
        return;
    }
    if (m_pages->HasText() && !m_pointer.buttonDown && !m_glass.shown && m_notes.showIcons) {
        // Hovering over an icon shows its note until the pointer leaves it.
        const int note = m_notes.NoteAtPoint(point);
        if (note >= 0 && !m_notes.window) {
            m_notes.selected = note;
            m_notes.OpenWindow(note, false, true);
            m_notes.openedByHover = m_notes.window != nullptr;
        } else if (note < 0 && m_notes.openedByHover) {
            CloseNoteWindow();
            m_notes.openedByHover = 0;
        }
    }
    if (m_pages->HasText() && m_glass.shown) {
        m_glass.Place(point);
        Invalidate(FALSE);
        return;
    }
    if (m_pages->HasText() && m_pointer.buttonDown && (m_viewMode == kModeText || m_viewMode == kModeColumn)) {
        const CPoint pp = m_pointer.PagePoint(point);
        const CPoint sp = m_sel.SelectPoint(pp.x, pp.y);
        m_sel.engine.UpdateSelect(sp.x, sp.y);
        m_sel.start = m_sel.engine.GetStartPos();
        m_sel.end = m_sel.engine.GetEndPos();
        m_pointer.SetScrollDirection(m_pointer.ScrollDirectionAt(point));
        Invalidate(FALSE);
    } else if (m_pointer.buttonDown && m_viewMode == kModeImage) {
        m_pointer.SetScrollDirection(m_pointer.ScrollDirectionAt(point));
        m_sel.ExtendImageSelection(point.x, point.y);
        m_sel.image.scrollX2 = m_status.scrollX;
        m_sel.image.scrollY2 = m_status.scrollY;
        m_sel.image.active = 1;
        Invalidate(FALSE);
    }
}

void PagePointer::OnScrollTimer() {
    CVrViewerView& v = m_owner;
    int d = scrollDirection;
    if (!buttonDown || d == 0) {
        SetScrollDirection(0);
        return;
    }
    ViewStatus vs;
    v.GetViewStatus(vs);
    RECT area;
    v.GetPageAreaRect(&area);
    const int W = area.right - area.left, H = area.bottom - vs.topOffset;
    const bool text = v.m_pages->HasText() && (v.m_viewMode == kModeText || v.m_viewMode == kModeColumn);
    const bool column = v.m_viewMode == kModeColumn;
    const bool up = d == 2 || d == 5 || d == 7, down = d == 4 || d == 6 || d == 8;
    const bool atTop = vs.scrollY < 1, atBottom = H + vs.scrollY >= vs.pageHeight;
    // Across the page edge: text mode carries the selection (never above the
    // page it began on); column and image mode keep the horizontal part.
    if (up && atTop) {
        if (text && !column && v.Selection().segment > 0 && vs.page > 0) return v.Selection().ContinueSelectionPrevPage();
        if (!text || column) {
            if (d == 2) return SetScrollDirection(0);
            d = d == 5 ? 1 : 3;
        } else {
            return;  // the top of the first page: nothing to do until the pointer returns
        }
    } else if (down && atBottom) {
        if (text && !column && vs.page < v.m_pageCount - 1) return v.Selection().ContinueSelectionNextPage();
        if (!text || column) {
            if (d == 4) return SetScrollDirection(0);
            d = d == 6 ? 1 : 3;
        } else {
            return;
        }
    }
    if ((d == 5 || d == 6) && vs.scrollX < 1) d = d == 5 ? 2 : 4;
    if ((d == 7 || d == 8) && vs.scrollX + W >= vs.pageWidth) d = d == 7 ? 2 : 4;
    if (d == 1 && vs.scrollX < 1) return SetScrollDirection(0);
    if (d == 3 && vs.scrollX + W >= vs.pageWidth) return SetScrollDirection(0);
    scrollDirection = d;
    static const int dx[9] = {0, -10, 0, 10, 0, -10, -10, 10, 10};
    static const int dy[9] = {0, 0, -10, 0, 10, -10, 10, -10, 10};
    ViewRequest r;
    r.scrollX = vs.scrollX + dx[d];
    r.scrollY = vs.scrollY + dy[d];
    v.SetStatus(r);
    if (text) {
        if (d == 2 || d == 5 || d == 7) {
            const CPoint sp = v.Selection().SelectPoint(0, v.m_status.scrollY);
            v.Selection().engine.UpdateSelect(sp.x, sp.y);
        } else if (d == 4 || d == 6 || d == 8) {
            const CPoint sp = v.Selection().SelectPoint(v.m_status.scrollX + W, v.m_status.scrollY + H);
            v.Selection().engine.UpdateSelect(sp.x, sp.y);
        }
    } else {
        v.Selection().image.scrollX2 = v.m_status.scrollX;
        v.Selection().image.scrollY2 = v.m_status.scrollY;
    }
    v.Invalidate(FALSE);
}

BOOL CVrViewerView::OnMouseWheel(UINT, short zDelta, CPoint) {
    ViewStatus vs;
    GetViewStatus(vs);
    RECT area;
    GetPageAreaRect(&area);
    const int d = zDelta;
    const int bottom = vs.topOffset - int(area.bottom) + vs.pageHeight;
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
    if (turned) m_pointer.wheelRest = 0;
    SetStatus(r);
    return TRUE;
}

void CVrViewerView::OnKillFocus(CWnd*) {
    m_glass.HideMagnifierGlass();
    if (m_pointer.buttonDown) m_pointer.StopDrag();
}

// ------------------------------------------------------------------ cursor

void PagePointer::SetCursor(UINT id) {
    cursorId = id;
    HCURSOR c = nullptr;
    if (id >= IDC_ARROW) c = AfxLoadStandardCursor(id);
    else if (id) c = AfxLoadCursor(id);
    ::SetCursor(c);  // null: hidden (the glass)
    if (QWidget* w = m_owner.GetWidget()) {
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
    CVrViewerView& v = m_owner;
    if (v.Glass().shown) return SetCursor(0);
    const bool menu = contextMenuActive != 0;
    if (v.m_pages->ShowsPdfLinkCursor() && v.m_viewMode == kModeView && !menu) {
        v.Notes().underPointer = 0;
        POINT p{point.x, point.y};
        if (v.m_pages->SetPdfLinkCursor(p)) return SetCursor(IDC_VIEW_LINK);
    }
    if (!v.m_pages->HasText() || !v.m_pageSurface.drawer.IsWorking()) {
        v.Notes().underPointer = 0;
        return SetCursor(v.m_viewMode == kModeImage && !v.m_pages->HasText() ? IDC_CROSS : IDC_ARROW);
    }
    v.Notes().underPointer = (!menu && v.Notes().NoteAtPoint(point) >= 0) || v.Notes().dragging;
    if (v.Notes().underPointer) return SetCursor(IDC_VIEW_NOTE);
    RECT area;
    v.GetPageAreaRect(&area);
    const bool inside = point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
    if (!v.GetDocument() || v.m_status.page >= v.m_pageCount || !inside) return SetCursor(IDC_ARROW);
    const bool shift = ShiftDown();
    if (v.m_viewMode == kModeText && !shift && !menu) return SetCursor(IDC_IBEAM);
    if (v.m_viewMode == kModeColumn && !menu) return SetCursor(IDC_VIEW_COLUMN);
    if (v.m_viewMode == kModeView && !menu) {
        const CPoint pp = PagePoint(point);
        if (!shift && v.m_pageSurface.drawer.FindHyLink(pp.x, pp.y)) return SetCursor(IDC_VIEW_LINK);
        return SetCursor(v.m_status.glassEnabled ? IDC_VIEW_GLASS : IDC_VIEW_PAGE);
    }
    if (v.m_viewMode == kModeImage && !menu) return SetCursor(IDC_CROSS);
    if (v.m_viewMode == kModeNote && !menu) return SetCursor(IDC_VIEW_NOTE_PLACE);
    SetCursor(IDC_ARROW);
}
