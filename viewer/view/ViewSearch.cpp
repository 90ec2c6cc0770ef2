/*
 * Runs the search command over the DVI pages. Run shows a modal search dialog in a loop. On the
 * first search, or whenever the text, direction or case flag changes, it searches every page once
 * with VrDviSearch and builds a HitPlace list; FirstHit then picks the starting hit from the
 * current hit or the current page. Otherwise Run simply steps to the next or previous hit in the
 * list. ShowHit scrolls the chosen hit into view and fills marks and chars, which the view paints.
 * It also returns a screen point below the hit, where the next dialog opens; ClearMarks removes
 * the marks after each dialog closes.
 */
#include "viewer/view/ViewSearch.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "base/Errors.h"
#include "dvilib/VrDvi.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/view/SearchDlg.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/VrViewerView.h"

namespace viewsearch {

// A linear scan that relies on the list being in document order. Down returns the first hit
// strictly after the place; Up scans backwards and returns the last hit strictly before it.
// Example: with hits (2,5), (2,9), (3,1), Down from (2,5) gives 1 and Up from (2,5) gives -1.
int FirstHit(const std::vector<HitPlace>& hits, int page, int position, int direction) {
    if (direction) {
        for (size_t i = 0; i < hits.size(); ++i)
            if (hits[i].page > page || (hits[i].page == page && hits[i].position > position)) return int(i);
    } else {
        // The post-decrement test lets an unsigned index run from size-1 down to 0 without
        // wrapping.
        for (size_t i = hits.size(); i-- > 0;)
            if (hits[i].page < page || (hits[i].page == page && hits[i].position < position)) return int(i);
    }
    return -1;
}

}  // namespace viewsearch

using viewsearch::HitPlace;

void PageSearch::MapCommands() { m_owner.MapCommand(ID_SEARCH, [this] { Run(); }); }

void PageSearch::ClearMarks() {
    marks.clear();
    chars.clear();
    m_owner.Invalidate(TRUE);
    m_owner.UpdateWindow();
}

// The scroll target comes from the hit's first rectangle, or from its first character record when
// there are no rectangles.
int PageSearch::ShowHit(const VrDviSearch::Result& hit, CPoint& dialogPoint) {
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    RECT area;
    m_owner.GetPageAreaRect(&area);
    const int W = area.right - area.left;
    const double fx = m_owner.m_pageSurface.drawer.GethFactor(),
                 fy = m_owner.m_pageSurface.drawer.GetvFactor();
    int x = 0, y = 0;
    if (auto it = hit.rectangles.Begin(); it) {
        x = m_owner.m_pageSurface.drawer.hDot(it.Value().x);
        y = m_owner.m_pageSurface.drawer.vDot(it.Value().y);
    } else if (auto c = hit.characters.Begin(); c) {
        // Windows-font records are in the document's drawing units.
        x = m_owner.m_pageSurface.drawer.grw(c.Value().x);
        y = m_owner.m_pageSurface.drawer.grw(c.Value().bottom);
    }
    ViewRequest r;
    r.page = hit.page;
    // Horizontal scrolling happens only when x is left of the view or in its right tenth. Example:
    // W=1000, scrollX=0, x=950 gives scrollX 50.
    if (x < vs.scrollX) r.scrollX = x - W / 10;
    else if (x > vs.scrollX + 9 * W / 10) r.scrollX = x - 9 * W / 10;
    r.scrollY = y - 50;
    m_owner.SetStatus(r);
    marks.clear();
    chars.clear();
    RECT bounds{0, 0, 0, 0};
    for (auto it = hit.rectangles.Begin(); it; it.Next()) {
        const VrDviSearch::Rect& b = it.Value();
        const int bx = m_owner.m_pageSurface.drawer.hDot(b.x), by = m_owner.m_pageSurface.drawer.vDot(b.y);
        // Each mark is padded by 2 pixels on the left and top and by 3 on the right and bottom.
        const RECT r{bx - 2, by - 2, bx + int(b.width * fx) + 3, by + int(b.height * fy) + 3};
        // Left and top come from the first rectangle only; right and bottom grow with every
        // rectangle.
        if (marks.empty()) bounds = r;
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
        marks.push_back(r);
    }
    for (auto it = hit.characters.Begin(); it; it.Next())
        chars.push_back(it.Value());
    m_owner.Invalidate(FALSE);
    m_owner.UpdateWindow();
    // Below the hit, in screen coordinates.
    dialogPoint = CPoint((bounds.left + bounds.right) / 2 - m_owner.m_status.scrollX,
                         bounds.bottom - m_owner.m_status.scrollY + m_owner.m_status.topOffset);
    m_owner.ClientToScreen(&dialogPoint);
    return 1;
}

void PageSearch::Run() {
    if (!m_owner.m_pages->SearchesText()) {
        AfxShowMessageBox(&m_owner, AfxLoadString(IDS_VIEW_SEARCH_NOT_SUPPORTED), nullptr, MB_SYSTEMMODAL);
        return;
    }
    VrDvi* reader = m_owner.Reader();
    if (!reader || !m_owner.m_pageSurface.drawer.IsWorking()) return;
    // A document still arriving cannot move the end under the search.
    const int lastPage = reader->GetNPage() - 1;
    VrDviSearch searcher(m_owner.m_pageSurface.drawer.IsWinFont());
    SearchDlg dlg(&m_owner);
    dlg.m_text = text;
    dlg.m_direction = direction;
    dlg.m_matchCase = matchCase;
    std::vector<const VrDviSearch::Result*> results;
    std::vector<HitPlace> places;
    int hit = -1;
    bool searched = false;
    bool failed = false;
    for (;;) {
        CPoint near(0, 0);
        // The hit is drawn before the dialog opens so the dialog can be placed just below it.
        if (hit >= 0) {
            ShowHit(*results[size_t(hit)], near);
            dlg.m_placeNear = 1;
            dlg.m_x = near.x;
            dlg.m_y = near.y;
        }
        const INT_PTR answer = dlg.DoModal();
        if (hit >= 0) ClearMarks();
        if (answer != IDOK || dlg.m_text.IsEmpty()) break;
        // A repeated Find with the same settings reuses the result list instead of searching
        // again.
        const bool again =
            !searched || dlg.m_text != text || dlg.m_direction != direction || dlg.m_matchCase != matchCase;
        if (again) {
            // From the current hit, or from the current page.
            const int startPage = hit >= 0 ? places[size_t(hit)].page : m_owner.m_status.page;
            const int startPos = hit >= 0 ? places[size_t(hit)].position
                                          : (dlg.m_direction ? viewsearch::kBeforePage : viewsearch::kAfterPage);
            CWaitCursor wait;
            const QString wanted = QString::fromUtf8(dlg.m_text.c_str());
            // VrDviSearch takes NUL-terminated UTF-16, so the dialog's UTF-8 text is converted
            // here.
            std::vector<unsigned short> wide(wanted.utf16(), wanted.utf16() + wanted.size());
            wide.push_back(0);
            try {
                searcher.ClearResultList();
                // std::max keeps the range from being 0 to -1 when the reader reports no pages.
                searcher.FindString(wide.data(), reader, dlg.m_matchCase, 0, std::max(0, lastPage));
            } catch (...) {
                failed = true;
            }
            // Any exception from the search ends the loop, and the undefined-format message
            // follows below.
            if (failed) break;
            searched = true;
            results.clear();
            places.clear();
            // These pointers refer into the searcher's list and are rebuilt after every search.
            for (auto it = searcher.GetResultList().Begin(); it; it.Next()) {
                results.push_back(&it.Value());
                places.push_back({it.Value().page, it.Value().position});
            }
            hit = viewsearch::FirstHit(places, startPage, startPos, dlg.m_direction);
        } else if (hit >= 0) {
            // Stepping past either end of the list gives -1, which ends the command with the
            // not-found message.
            hit = dlg.m_direction ? (hit + 1 < int(results.size()) ? hit + 1 : -1) : hit - 1;
        }
        // The settings are kept in the members, so the next Run opens the dialog with them.
        text = dlg.m_text;
        direction = dlg.m_direction;
        matchCase = dlg.m_matchCase;
        if (hit < 0) {
            AfxShowMessageBox(&m_owner, AfxLoadString(IDS_VIEW_STRING_NOT_FOUND),
                              AfxLoadString(IDS_VIEW_APP_TITLE), MB_ICONINFORMATION);
            break;
        }
    }
    if (failed) {
        marks.clear();
        chars.clear();
        m_owner.Invalidate(TRUE);
        AfxShowMessageBox(&m_owner, AfxLoadString(IDS_VIEW_UNDEFINED_FORMAT), nullptr, MB_SYSTEMMODAL);
    }
    m_owner.SetFocus();
}
