// InteractionTool: what the pointer does on the page in one interaction mode
// (kModeView ... kModeNote): a press, a move and a release of the left
// button, and the cursor shown. Each tool owns the state of its drag. The
// page set makes the tools its kind offers (PageSet::MakeTool); the view's
// PagePointer keeps the one of the current mode. This base is the tool of a
// mode that does nothing on the page (its cursor is the arrow).
// DviPageTool lays the note icons over the tool of a mode on DVI pages.
#pragma once

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"
#include "platform/ui/AfxIds.h"

class CVrViewerView;

class InteractionTool {
public:
    explicit InteractionTool(CVrViewerView& view) : m_view(view) {}
    virtual ~InteractionTool() = default;
    InteractionTool(const InteractionTool&) = delete;
    InteractionTool& operator=(const InteractionTool&) = delete;

    // The left button went down at a client point (flags: MK_SHIFT ...).
    virtual void Press(CPoint, UINT) {}
    // The pointer moved to a client point, the button up or down.
    virtual void Move(CPoint) {}
    // The left button came up at a client point; the view ends the drag
    // after (PagePointer::StopDrag).
    virtual void Release(CPoint) {}
    // The cursor for a client point (a resource or IDC_ id); menu: a popup
    // menu is open.
    virtual UINT Cursor(CPoint, bool) { return IDC_ARROW; }
    // Shift came up with the pointer at a client point and no drag.
    virtual void ShiftReleased(CPoint) {}
    // A link lies under a client point (Shift up follows it).
    virtual bool LinkAt(CPoint) const { return false; }

    // A drag the auto-scroll serves is under way (the button is down).
    virtual bool Dragging() const { return m_dragging; }
    virtual void EndDrag() { m_dragging = false; }
    // The outline of something dragged over the page (client pixels), or null.
    virtual const RECT* DragOutline() const { return nullptr; }
    // The auto-scroll of a drag reached the page's head or foot: true when
    // the tool took over there (the text selection goes to the neighbour
    // page or waits); false: the scroll goes on sideways.
    virtual bool ScrollPastHead(int) { return false; }
    virtual bool ScrollPastFoot(int) { return false; }
    // The auto-scroll took a step in direction (viewinput::ScrollDirection)
    // over a visible part of width x height pixels: the drag follows.
    virtual void FollowScroll(int, int, int) {}

protected:
    CVrViewerView& m_view;
    bool m_dragging = false;
};

// A mode's tool on DVI pages: the note icons under the pointer are dragged,
// hovered (their note shows until the pointer leaves) and given their cursor
// in every mode; the mode's cursor shows over the page while it has a drawer.
class DviPageTool : public InteractionTool {
public:
    DviPageTool(CVrViewerView& view, std::unique_ptr<InteractionTool> mode)
        : InteractionTool(view), m_mode(std::move(mode)) {}

    void Press(CPoint client, UINT flags) override;
    void Move(CPoint client) override;
    void Release(CPoint client) override;
    UINT Cursor(CPoint client, bool menu) override;
    void ShiftReleased(CPoint client) override;
    bool LinkAt(CPoint client) const override { return m_mode->LinkAt(client); }
    bool Dragging() const override { return m_mode->Dragging(); }
    void EndDrag() override { m_mode->EndDrag(); }
    const RECT* DragOutline() const override { return m_dragged >= 0 ? &m_outline : nullptr; }
    bool ScrollPastHead(int page) override { return m_mode->ScrollPastHead(page); }
    bool ScrollPastFoot(int page) override { return m_mode->ScrollPastFoot(page); }
    void FollowScroll(int direction, int width, int height) override {
        m_mode->FollowScroll(direction, width, height);
    }

private:
    // The client point lies in the page area.
    bool InPageArea(CPoint client) const;

    std::unique_ptr<InteractionTool> m_mode;
    // The note whose icon is dragged (-1: none), where the press was, the
    // press's offset from the icon's corner, and the icon's outline now.
    int m_dragged = -1;
    CPoint m_pressPoint{0, 0};
    CPoint m_grabOffset{0, 0};
    RECT m_outline{0, 0, 0, 0};
};
