// PagePointer: the page view's pointer and keyboard state, the cursor it
// picks for where the pointer is, and the scrolling of a drag that leaves
// the window (timer 305).
#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"

class CVrViewerView;

class PagePointer {
public:
    explicit PagePointer(CVrViewerView& owner) : m_owner(owner) {}
    PagePointer(const PagePointer&) = delete;
    PagePointer& operator=(const PagePointer&) = delete;

    // The view's popup menus and cursors, registered once.
    static void RegisterResources();

    // Page-bitmap coordinates of a client point.
    CPoint PagePoint(CPoint client) const;
    // Shows cursor id (a resource or IDC_ id; 0 hides it, for the glass).
    void SetCursor(UINT id);
    // Picks the cursor for client point from the mode and what lies under it.
    void UpdateCursor(CPoint client);
    // Ends a drag: no auto-scroll, button up, capture released.
    void StopDrag();
    // The auto-scroll direction for a drag at client (viewinput::ScrollDirection).
    int ScrollDirectionAt(CPoint client) const;
    // Starts (non-zero) or stops (0) the auto-scroll timer.
    void SetScrollDirection(int direction);
    // One step of the auto-scroll: the page scrolls and the selection follows.
    void OnScrollTimer();

    CPoint pressPoint{0, 0};
    CPoint pressPagePoint{0, 0};
    int buttonDown = 0;
    int contextMenuActive = 0;
    int scrollDirection = 0;
    int wheelRest = 0;
    UINT lastKeyDown = 0;
    // The cursor role SetCursor set last.
    UINT cursorId = 0;

private:
    CVrViewerView& m_owner;
};
