// The tools of the selection modes. TextSelectTool on DVI pages: a drag
// selects text, scrolling while the pointer is outside the window and
// carrying the selection to the next or previous page at the page's foot or
// head; ColumnSelectTool selects a column and stays on its page.
// ImageSelectTool, on every kind with pages of its own: a drag marks a
// rectangle of the page.
#pragma once

#include "viewer/view/InteractionTool.h"

class TextSelectTool : public InteractionTool {
public:
    using InteractionTool::InteractionTool;

    void Press(CPoint client, UINT flags) override;
    void Move(CPoint client) override;
    UINT Cursor(CPoint client, bool menu) override;
    bool ScrollPastHead(int page) override;
    bool ScrollPastFoot(int page) override;
    void FollowScroll(int direction, int width, int height) override;

protected:
    virtual bool Column() const { return false; }
};

class ColumnSelectTool : public TextSelectTool {
public:
    using TextSelectTool::TextSelectTool;

    UINT Cursor(CPoint client, bool menu) override;
    bool ScrollPastHead(int) override { return false; }
    bool ScrollPastFoot(int) override { return false; }

protected:
    bool Column() const override { return true; }
};

class ImageSelectTool : public InteractionTool {
public:
    using InteractionTool::InteractionTool;

    void Press(CPoint client, UINT flags) override;
    void Move(CPoint client) override;
    void Release(CPoint client) override;
    UINT Cursor(CPoint, bool) override { return IDC_CROSS; }
    void FollowScroll(int direction, int width, int height) override;
};
