// ToolbarBand: the page view's toolbar band as the view drives it: its page
// and zoom combo boxes, the zoom drop-down menu and whether it is shown.
#pragma once

#include <QString>

#include "platform/core/WinTypes.h"

class CCmdUI;
class CVrViewerView;

class ToolbarBand {
public:
    explicit ToolbarBand(CVrViewerView& owner) : m_owner(owner) {}
    ToolbarBand(const ToolbarBand&) = delete;
    ToolbarBand& operator=(const ToolbarBand&) = delete;

    // The boxes' commands and ID_VIEW_TOOLBAR_BAND (the zoom menu registered).
    void MapCommands();
    // Ties the band's controls to the view (once they exist).
    void Connect();
    // The page and zoom combo boxes of the band (unless they have the focus).
    void UpdateBoxes();
    // "%d/%d" of the page, or "?/%d" before the initial view.
    QString PageBoxText() const;
    // The zoom combo box: its chosen entry, and its list replaced by the zoom
    // menu (the item of the current zoom or fit mode checked).
    void OnZoomSelChange();
    void OnZoomDropDown();
    // Enter in the zoom and page combo boxes.
    void ZoomBoxCommand();
    void PageBoxCommand();
    // The View Toolbar command: shows or hides the band.
    void OnViewToolbar();
    void OnUpdateViewToolbar(CCmdUI* pCmdUI);

    // The band as the person last chose it: what the settings keep (an
    // address may hide the band for its document only).
    int setting = 1;

private:
    CVrViewerView& m_owner;
};
