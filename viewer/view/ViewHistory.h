// The page view's history of visited places, oldest first, with the place
// shown now; Back and Forward show the places around it.
#pragma once

#include "base/DList.h"

class CCmdUI;
class CVrViewerView;
struct ViewRequest;

// A visited place of the page history.
struct PageHistoryEntry {
    int page = 0;  // 0-based
    int DispMag = 0;
    int scrollX = 0;
    int scrollY = 0;
};

class PageHistory {
public:
    static constexpr int kLimit = 50;

    explicit PageHistory(CVrViewerView& owner) : m_owner(owner) {}
    PageHistory(const PageHistory&) = delete;
    PageHistory& operator=(const PageHistory&) = delete;

    // The current entry takes the place the view shows.
    void UpdateHistoryEntry();
    // The place the view shows becomes the current entry, after which the
    // entries ahead go; the oldest go past kLimit.
    void PushHistoryEntry();
    // Records the place and shows page (0-based; SetStatus clamps it).
    void RecordAndShow(int page);
    // The page turn at a page's edge: records the place and turns r to the
    // foot of the page before or the head of the page after (r is not yet
    // applied).
    void RecordAndTurnToPrevious(ViewRequest& r);
    void RecordAndTurnToNext(ViewRequest& r);
    // The Back and Forward commands and their states.
    void OnHistoryBack();
    void OnHistoryForward();
    void OnUpdateHistoryBack(CCmdUI* pCmdUI);
    void OnUpdateHistoryForward(CCmdUI* pCmdUI);
    bool CanGoBack() const { return m_current && m_current->prev; }
    bool CanGoForward() const { return m_current && m_current->next; }
    const DList<PageHistoryEntry>& List() const { return m_list; }

private:
    // Shows entry, which becomes the current one.
    void Show(DList<PageHistoryEntry>::Node* entry);

    CVrViewerView& m_owner;
    DList<PageHistoryEntry> m_list;
    int m_count = 0;
    DList<PageHistoryEntry>::Node* m_current = nullptr;
};
