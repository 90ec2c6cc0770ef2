/*
 * Decides which commands a child frame passes on to its page view. The list is built once, on
 * first use, with the zoom presets' commands appended. ForwardFrameCommand uses the list to route
 * a command that the active view did not take.
 */
#include "viewer/frames/FrameCommands.h"

#include <algorithm>

#include "platform/ui/AfxIds.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/view/VrViewerView.h"

const std::vector<UINT>& FrameForwardedCommands() {
    static const std::vector<UINT> ids = [] {
        std::vector<UINT> list = {
            ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_PAGE_PREV, ID_PAGE_NEXT, ID_PAGE_FIRST, ID_PAGE_LAST,
            ID_HISTORY_BACK, ID_HISTORY_FORWARD, ID_VIEW_MODE, ID_DOCUMENT_INFO, ID_SEARCH, ID_ADJUST_MARGIN,
            ID_ZOOM_EDIT, ID_PAGE_EDIT, ID_VIEW_TOOLBAR, ID_FIT_WIDTH_BUTTON, ID_FIT_PAGE_BUTTON, ID_TEXT_SELECT,
            ID_COLUMN_SELECT, ID_IMAGE_SELECT, ID_NOTE, ID_SHOW_NOTE_ICON, ID_LAYOUT_BAR, ID_GOTO_PAGE,
            // The viewer options and the zoom commands (the presets' below),
            // which otherwise would reach the application or nobody while a
            // tab view is active.
            ID_VIEWER_OPTIONS, ID_FIT_WIDTH, ID_FIT_WIDTH_ADJUST_MARGIN, ID_FIT_PAGE, ID_FIT_PAGE_ADJUST_MARGIN,
            // Copy and Cancel act on the page view's selection.
            ID_EDIT_COPY, ID_EDIT_CANCEL,
        };
        // Each preset adds its own command, so a new preset is forwarded without editing the list
        // above.
        for (const ZoomPreset& p : kZoomPresets) list.push_back(p.command);
        return list;
    }();
    return ids;
}

bool IsFrameForwardedCommand(UINT nID) {
    const auto& ids = FrameForwardedCommands();
    return std::find(ids.begin(), ids.end(), nID) != ids.end();
}

BOOL ForwardFrameCommand(CVrViewerView* pView, const CView* pActiveView, UINT nID, int nCode, void* pExtra,
                         AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (!IsFrameForwardedCommand(nID)) return FALSE;
    if (!pView) {
        // Without a page view, a handler probe is left unclaimed; any other call is claimed and
        // swallowed, and an update call disables the item.
        if (pHandlerInfo) return FALSE;
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
        return TRUE;
    }
    // The frame has already asked the active view, so it is not asked twice.
    if (pView == pActiveView) return FALSE;
    return pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
