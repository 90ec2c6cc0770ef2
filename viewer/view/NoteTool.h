// NoteTool: the note-placing mode on DVI pages. A click on the page places a
// new note there and opens its window; a click while a note window is open
// closes it.
#pragma once

#include "viewer/view/InteractionTool.h"

class NoteTool : public InteractionTool {
public:
    using InteractionTool::InteractionTool;

    void Release(CPoint client) override;
    UINT Cursor(CPoint, bool) override;
};
