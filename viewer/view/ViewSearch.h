// PageSearch: the search command of the page view's DVI pages. The whole
// document is searched once per text and direction; the command then walks
// the hits one by one, scrolling each into view, marking it and showing the
// dialog beside it. Also the order of search hits: which hit of a result
// list comes first from a place in the document.
#pragma once

#include <climits>
#include <vector>

#include "dvilib/VrDviSearch.h"
#include "platform/core/CString.h"
#include "platform/core/Geometry.h"

class CVrViewerView;

class PageSearch {
public:
    explicit PageSearch(CVrViewerView& owner) : m_owner(owner) {}
    PageSearch(const PageSearch&) = delete;
    PageSearch& operator=(const PageSearch&) = delete;

    // ID_SEARCH.
    void MapCommands();
    // The search dialog and the walk through the hits.
    void Run();

    // The last text, direction (0 up, 1 down), case flag and the marks of the
    // hit shown (the characters on a Windows-font page).
    CString text;
    int direction = 1;
    int matchCase = 0;
    std::vector<RECT> marks;
    std::vector<VrDviSearch::CharRecord> chars;

private:
    void ClearMarks();
    // Scrolls the hit into view and marks it; dialogPoint (screen) lies below it.
    int ShowHit(const VrDviSearch::Result& hit, CPoint& dialogPoint);

    CVrViewerView& m_owner;
};

namespace viewsearch {

struct HitPlace {
    int page;
    int position;
};

// No position on the page yet: Down starts before everything on it, Up after.
constexpr int kBeforePage = -1;
constexpr int kAfterPage = INT_MAX;

// The index of the first hit after (direction 1) or before (0) the place
// (page, position), hits in list order; -1 when none.
int FirstHit(const std::vector<HitPlace>& hits, int page, int position, int direction);

}  // namespace viewsearch
