// The tools of view mode. BrowseTool on DVI pages: a click follows a link,
// else a press shows the magnifier glass until the button comes up (Shift
// shows it over a link too). PdfLinkTool over the tool of a mode on pages
// rendered from PDF (and kinds with no pages yet): in every mode a click
// follows the PDF link under it (in image mode after marking a rectangle),
// and in view mode the pointer shows the links.
#pragma once

#include "viewer/view/InteractionTool.h"

class BrowseTool : public InteractionTool {
public:
    using InteractionTool::InteractionTool;

    void Press(CPoint client, UINT flags) override;
    void Move(CPoint client) override;
    void Release(CPoint client) override;
    UINT Cursor(CPoint client, bool menu) override;
    bool LinkAt(CPoint client) const override;

private:
    // The press, in page-bitmap pixels: its link is followed on release.
    CPoint m_pressPagePoint{0, 0};
};

class PdfLinkTool : public InteractionTool {
public:
    // The tool of view mode `mode` that works under the links.
    PdfLinkTool(CVrViewerView& view, int mode, std::unique_ptr<InteractionTool> modeTool)
        : InteractionTool(view), m_viewMode(mode), m_mode(std::move(modeTool)) {}

    void Press(CPoint client, UINT flags) override;
    void Move(CPoint client) override { m_mode->Move(client); }
    void Release(CPoint client) override;
    UINT Cursor(CPoint client, bool menu) override;
    bool Dragging() const override { return m_mode->Dragging(); }
    void EndDrag() override { m_mode->EndDrag(); }
    void FollowScroll(int direction, int width, int height) override {
        m_mode->FollowScroll(direction, width, height);
    }

private:
    int m_viewMode;
    std::unique_ptr<InteractionTool> m_mode;
};
