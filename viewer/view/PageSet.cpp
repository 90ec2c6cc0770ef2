#include "viewer/view/PageSet.h"

#include <algorithm>
#include <exception>
#include <strings.h>

#include "dvilib/VrDvi.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/BrowseTool.h"
#include "viewer/view/DviPages.h"
#include "viewer/view/NoteTool.h"
#include "viewer/view/PsPages.h"
#include "viewer/view/SelectionTools.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/TiffPages.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

std::unique_ptr<PageSet> MakePageSet(int kind, CVrViewerView& view) {
    switch (kind) {
    case kDocDvi:
        return std::make_unique<DviPages>(view);
    case kDocTiff:
        return std::make_unique<TiffPages>(view);
    case kDocPsRaw:
        return std::make_unique<RawPsPages>(view);
    case kDocPs:
        return std::make_unique<PsPages>(view);
    case kDocGzip:
        return std::make_unique<PackedPages>(view);
    default:
        return std::make_unique<PageSet>(view);
    }
}

// ------------------------------------------------------------------ all kinds

std::unique_ptr<InteractionTool> PageSet::MakeTool(int mode) {
    std::unique_ptr<InteractionTool> tool;
    if (mode == kModeImage) tool = std::make_unique<ImageSelectTool>(m_view);
    else tool = std::make_unique<InteractionTool>(m_view);
    return std::make_unique<PdfLinkTool>(m_view, mode, std::move(tool));
}

const std::vector<std::vector<RECT>>& PageSet::HighlightRects() const {
    static const std::vector<std::vector<RECT>> none;
    return none;
}

void PageSet::TakeSharedFields(const ViewRequest& r) {
    ViewStatus& s = m_view.m_status;
    if (r.fit) s.DispMagSpec = *r.fit;
    if (r.scrollBarFlags) s.scrollBarFlags = *r.scrollBarFlags;
    if (r.showToolbar) s.showToolbar = *r.showToolbar;
    if (r.showMainToolbar) s.showMainToolbar = *r.showMainToolbar;
    if (!s.showToolbar) s.showMainToolbar = 0;
    s.topOffset = s.showMainToolbar ? kBandHeight : 0;
    if (r.originX) s.originX = *r.originX;
    if (r.originY) s.originY = *r.originY;
    if (r.workspaceColor) s.workspaceColor = *r.workspaceColor;
}

int PageSet::RequestedPage(const ViewRequest& r) const {
    return ClampPage(r.page.value_or(m_view.m_status.page), m_view.m_pageCount);
}

void PageSet::PageCountChanged(int, int) {
    if (!m_view.m_load.initialViewEstablished) m_view.Links().FindInitialTarget();
}
