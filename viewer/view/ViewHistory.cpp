/*
 * Keeps a bounded list of visited places (page, zoom and scroll) and a pointer to the current one,
 * and reads the owner view's status to fill entries. Each Record call first refreshes the current
 * entry and then pushes the shown place, dropping any forward entries. Show moves the pointer and
 * hands the entry to SetStatus.
 */
#include "viewer/view/ViewHistory.h"

#include "viewer/view/VrViewerView.h"

void PageHistory::UpdateHistoryEntry() {
    const ViewStatus& s = m_owner.m_status;
    // With no current entry yet, nothing is recorded.
    if (m_current) m_current->data = {s.page, s.DispMag, s.scrollX, s.scrollY};
}

void PageHistory::PushHistoryEntry() {
    const ViewStatus& s = m_owner.m_status;
    const PageHistoryEntry here{s.page, s.DispMag, s.scrollX, s.scrollY};
    if (m_current) {
        // Pushing from the middle of the list discards every entry ahead, as a new branch replaces
        // them.
        while (m_current->next) {
            m_list.RemoveNode(m_current->next);
            --m_count;
        }
    } else if (m_list.IsEmpty()) {
        // The first move also keeps the place it leaves, so Back can return there.
        m_list.AddTail(here);
        ++m_count;
    }
    m_current = m_list.AddTail(here);
    ++m_count;
    // The new entry is the tail, so trimming the head never removes m_current.
    while (m_count > kLimit) {
        m_list.RemoveNode(m_list.GetHead());
        --m_count;
    }
}

void PageHistory::RecordAndShow(int page) {
    UpdateHistoryEntry();
    PushHistoryEntry();
    ViewRequest r;
    r.page = page;
    m_owner.SetStatus(r);
}

void PageHistory::RecordAndTurnToPrevious(ViewRequest& r) {
    const ViewStatus& s = m_owner.m_status;
    UpdateHistoryEntry();
    PushHistoryEntry();
    // Only fills r; the caller applies it, so the recorded place is the one before the turn.
    r.page = s.page - 1;
    r.scrollY = s.pageHeight;
}

void PageHistory::RecordAndTurnToNext(ViewRequest& r) {
    const ViewStatus& s = m_owner.m_status;
    UpdateHistoryEntry();
    PushHistoryEntry();
    r.page = s.page + 1;
    r.scrollY = s.originY;
}

void PageHistory::Show(DList<PageHistoryEntry>::Node* entry) {
    // Saves the place being left first, so that Forward or Back can return to it with its latest
    // scroll.
    UpdateHistoryEntry();
    m_current = entry;
    ViewRequest r;
    r.page = entry->data.page;
    r.zoom = entry->data.DispMag;
    r.scrollX = entry->data.scrollX;
    r.scrollY = entry->data.scrollY;
    m_owner.SetStatus(r);
}

void PageHistory::OnHistoryBack() {
    if (m_current && m_current->prev) Show(m_current->prev);
}

void PageHistory::OnHistoryForward() {
    if (m_current && m_current->next) Show(m_current->next);
}

void PageHistory::OnUpdateHistoryBack(CCmdUI* pCmdUI) {
    if (m_owner.EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(CanGoBack());
}

void PageHistory::OnUpdateHistoryForward(CCmdUI* pCmdUI) {
    if (m_owner.EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(CanGoForward());
}
