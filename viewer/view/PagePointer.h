// PagePointer: the page view's pointer and keyboard state, the current
// mode's interaction tool (InteractionTool.h) that takes the pointer's
// events and picks the cursor, and the scrolling of a drag that leaves the
// window (timer 305).
#pragma once

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"

class CVrViewerView;
class InteractionTool;
class PageSet;

class PagePointer {
public:
    explicit PagePointer(CVrViewerView& owner);
    ~PagePointer();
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
    // The tool of the current mode on the document's pages, made by the page
    // set when the mode or the page set changed; the shared handle keeps it
    // while an event it handles replaces it.
    InteractionTool& Tool() { return *CurrentTool(); }
    std::shared_ptr<InteractionTool> CurrentTool();
    // The page set was replaced: the next event gets a tool of its own.
    void ForgetTool() { m_tool.reset(); }
    // The current tool's drag is under way (the button is down).
    bool Dragging() const;
    // Ends a drag: no auto-scroll, button up, capture released.
    void StopDrag();
    // The auto-scroll direction for a drag at client (viewinput::ScrollDirection).
    int ScrollDirectionAt(CPoint client) const;
    // Starts (non-zero) or stops (0) the auto-scroll timer.
    void SetScrollDirection(int direction);
    // One step of the auto-scroll: the page scrolls and the selection follows.
    void OnScrollTimer();

    int contextMenuActive = 0;
    int scrollDirection = 0;
    int wheelRest = 0;
    UINT lastKeyDown = 0;
    // The cursor role SetCursor set last.
    UINT cursorId = 0;

private:
    CVrViewerView& m_owner;
    std::shared_ptr<InteractionTool> m_tool;
    const PageSet* m_toolPages = nullptr;  // the page set and mode it was made for
    int m_toolMode = -1;
};
