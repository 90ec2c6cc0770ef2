/*
 * Builds the child frame's left-docked layout bar, a sizing tab bar with a contents tab and a
 * thumbnails tab bound to the page view. The tab and width the user chooses are stored through the
 * view's bar status into the registry. Commands that reach the frame go first to the active view,
 * then to the frame's own handlers, and last to the page view when it is not the active one.
 */
#include "viewer/frames/ChildFrame.h"

#include <algorithm>

#include "platform/ui/DocTemplate.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/AppStrings.h"
#include "viewer/frames/FrameCommands.h"
#include "viewer/res/FrameIds.h"
#include "viewer/frames/SizingTabBar.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/ContentsView.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerStrings.h"

std::unique_ptr<SizingTabBar> MakeLayoutBar(CFrameWnd* frame, int width, CVrViewerView* view, bool dock) {
    // Viewer strings are registered first so both tab labels load; the bar then opens at least as
    // wide as those labels need.
    AfxRegisterViewerStrings();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    const CString contents = AfxLoadString(IDS_TAB_CONTENTS), thumbnails = AfxLoadString(IDS_TAB_THUMBNAILS);
    // The bar opens wide enough for its tab names.
    width = std::max(width, SizingTabBar::WidthForLabels({contents, thumbnails}));
    auto bar = std::make_unique<SizingTabBar>();
    // On failure the new bar is freed and nullptr is returned.
    if (!bar->Create(frame, width, 1, IDW_LAYOUT_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP)) return nullptr;
    bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    bar->EnableDocking(CBRS_ALIGN_LEFT);
    if (dock) frame->DockControlBar(bar.get(), AFX_IDW_DOCKBAR_LEFT);
    else bar->SetDockBarID(AFX_IDW_DOCKBAR_LEFT);
    // Applied after docking because the extent used depends on the docked side.
    bar->ApplySize();
    bar->AddView(contents, AfxFactoryAs<CContentsView, CView>());
    bar->AddView(thumbnails, AfxFactoryAs<CThumbnailView, CView>());
    // The casts skip a tab of another view type; tab 0 reads the view's table of contents and tab
    // 1 shows thumbnails of the same view.
    if (auto* contents = dynamic_cast<CContentsView*>(bar->GetTabView(0))) contents->ReadTocFile(view);
    if (auto* thumbnails = dynamic_cast<CThumbnailView*>(bar->GetTabView(1))) thumbnails->SetVrView(view);
    return bar;
}

void StoreLayoutBarViewNum(CVrViewerView* view, int n) {
    // Without a view nothing is stored; otherwise the value is saved to the registry at once.
    if (!view) return;
    view->Bar().status.viewNum = n;
    view->Bar().SaveLayoutBarStatusToRegistry();
}

void StoreLayoutBarWidth(CVrViewerView* view, int w) {
    if (!view) return;
    view->Bar().status.width = w;
    view->Bar().SaveLayoutBarStatusToRegistry();
}

CChildFrame::CChildFrame() {
    MapCommand(ID_WINDOW_CLOSEALL, [this] {
        if (auto* doc = dynamic_cast<CVrViewerDoc*>(GetActiveDocument())) doc->OnWindowCloseall();
    });
}

CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CChildFrame::RecalcLayout(BOOL bNotify) {
    // The bar's fixed size is set before the base layout places it.
    if (m_pLayoutBar) m_pLayoutBar->ApplySize();
    CMDIChildWnd::RecalcLayout(bNotify);
    CMDIChildWnd::RecalcLayout(bNotify);
}

BOOL CChildFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* active = GetActiveView();
    if (active && active->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (DispatchOwn(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return ForwardFrameCommand(GetView(), active, nID, nCode, pExtra, pHandlerInfo);
}

void CChildFrame::CreateLayoutBar(int width, CVrViewerView* view) {
    // An existing bar is removed first, so the frame holds at most one.
    if (m_pLayoutBar) DestroyLayoutBar();
    MakeLayoutBar(width, view, true);
    RecalcLayout();
}

void CChildFrame::SetLayoutBarWidth(int w) { StoreLayoutBarWidth(GetView(), w); }

void CChildFrame::DestroyLayoutBar() {
    if (RemoveLayoutBar()) RecalcLayout();
}
