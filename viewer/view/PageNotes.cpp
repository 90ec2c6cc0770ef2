// Notes on the page: hit testing, placing and moving their icons, the note
// window and the icons painted with the page.
#include "viewer/view/PageNotes.h"

#include <algorithm>

#include "viewer/view/NoteWnd.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/VrViewerView.h"

// Returns -1 when the kind offers no note mode or the icons are hidden. The icon rectangles are
// recomputed from the current status on each call, so a hit follows the current scroll and zoom.
int PageNotes::NoteAtPoint(CPoint point) {
    // Notes live on the kinds that offer the note mode.
    if (!m_owner.m_pages->OffersMode(kModeNote) || !showIcons) return -1;
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    list.ComputeIconRects(vs.page, vs.DispMag, vs.scrollX, vs.scrollY, vs.topOffset);
    return list.HitTest(0, point.x, point.y) ? list.hitIndex : -1;
}

int PageNotes::AddNoteAt(CPoint point) {
    if (!m_owner.m_pages->OffersMode(kModeNote) || !m_owner.CanShowPages()) return -1;
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    // A point on no valid page, or above the band (topOffset), adds nothing.
    if (vs.page < 0 || vs.page >= m_owner.m_pageCount || point.y < vs.topOffset) return -1;
    // On the page only, not on the workspace beside or below it.
    const int x = point.x + vs.scrollX, y = point.y - vs.topOffset + vs.scrollY;
    if (x < 0 || x >= vs.pageWidth || y < 0 || y >= vs.pageHeight) return -1;
    // The note stores y with the scroll added but the band still in (160 in that example),
    // together with topOffset. MoveNoteTo stores its coordinates the same way.
    list.AddNote(vs.DispMag, vs.page, point.x + vs.scrollX, point.y + vs.scrollY, vs.topOffset);
    // The new note is the list's last one, and it becomes the selected note.
    selected = list.GetCount() - 1;
    m_owner.Invalidate(FALSE);
    return selected;
}

void PageNotes::MoveNoteTo(int index, CPoint point) {
    NoteRecord* note = list.GetNote(index);
    if (!note || note->deleted) return;
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    const int x = point.x + vs.scrollX, y = point.y + vs.scrollY;
    // When nothing changed, the function returns without stamping the time or repainting.
    if (note->zoom == vs.DispMag && note->page == vs.page && note->x == x && note->y == y &&
        note->topOffset == vs.topOffset)
        return;
    note->zoom = vs.DispMag;
    note->page = vs.page;
    note->x = x;
    note->y = y;
    note->topOffset = vs.topOffset;
    list.StampTime(index);
    m_owner.Invalidate(FALSE);
}

void PageNotes::HoverAt(CPoint point) {
    if (!showIcons) return;
    const int note = NoteAtPoint(point);
    // A hover opens a read-only window only when none is open. openedByHover is set only if the
    // window was created, so only hover-opened windows close when the pointer leaves.
    if (note >= 0 && !window) {
        selected = note;
        OpenWindow(note, false, true);
        openedByHover = window != nullptr;
    } else if (note < 0 && openedByHover) {
        m_owner.CloseNoteWindow();
        openedByHover = 0;
    }
}

void PageNotes::OpenWindow(int index, bool isNew, bool readOnly) {
    // Any open window closes first, so at most one exists.
    CloseWindow();
    if (!list.GetNote(index) || !m_owner.GetWidget()) return;
    // Beside the note's icon when it is shown, else where the last menu was.
    CPoint at = windowPos;
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    list.ComputeIconRects(vs.page, vs.DispMag, vs.scrollX, vs.scrollY, vs.topOffset);
    // The last rectangle with this index wins. If the note's icon is not on the shown page, the
    // window opens at windowPos.
    for (const NoteList::IconRect& r : list.GetIconRects())
        if (r.index == index) at = CPoint(r.rect.right + 4, r.rect.top);
    RECT client;
    m_owner.GetClientRect(&client);
    // x is kept between 0 and the client width minus the window's width, and y between topOffset
    // and the client height minus the window's height. In a client smaller than the window, the
    // lower bound wins.
    at.x = std::max(0, std::min<int>(at.x, client.right - NotePopupDlg::kWidth));
    at.y = std::max(vs.topOffset, std::min<int>(at.y, client.bottom - NotePopupDlg::kHeight));
    auto* wnd = new NotePopupDlg(&m_owner, index, isNew, readOnly);
    // If creation fails, window stays null, because CloseWindow already cleared it.
    if (!wnd->Create(at.x, at.y, true)) {
        delete wnd;
        return;
    }
    window = wnd;
    selected = index;
}

void PageNotes::CloseWindow() {
    // The pointer is cleared before DestroyWindow, so a second call does nothing.
    if (CWnd* wnd = window) {
        window = nullptr;
        wnd->DestroyWindow();
    }
}

void PageNotes::Paint(CDC& dc, const ViewStatus& vs) {
    if (!showIcons) return;
    list.Draw(dc, vs.page, vs.DispMag, vs.scrollX, vs.scrollY, vs.topOffset);
}
