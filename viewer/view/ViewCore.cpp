/*
 * Defines ViewCore's constructor and destructor out of line and builds the starting status record
 * that m_status is initialised from: zoom, paper, margins, colours, bit depths, and the scroll bar
 * and toolbar settings.
 */
#include "viewer/view/ViewCore.h"

#include "viewer/view/PageSet.h"
#include "viewer/document/DocumentView.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/ViewHyperlink.h"

// Defined here, where the types that the unique_ptr members hold are complete, as their deleters
// require.
ViewCore::ViewCore() = default;
ViewCore::~ViewCore() = default;

ViewStatus ViewCore::InitialStatus() {
    ViewStatus s;
    s.resolutionX = s.resolutionY = 960000;
    s.DispMag = 10000;
    s.GlassDispMag = 25000;
    s.paper = PaperSize(2100000, 2970000, 0);
    s.glassEnabled = 1;
    s.hMargin = s.vMargin = 254000;
    s.workspaceColor = 0x808080;
    s.scrollBarFlags = 3;
    s.showToolbar = s.showMainToolbar = 1;
    s.GSScreenBitsPerPixel = 8;
    s.GlassGSBitsPerPixel = 1;
    s.topOffset = kBandHeight;
    return s;
}
