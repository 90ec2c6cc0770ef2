/*
 * Hooks a view into its frame and document: a click makes it the frame's active view, and on
 * destruction it detaches from both before PostNcDestroy deletes it.
 */
#include "platform/ui/View.h"

#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"

#include "platform/gdi/DC.h"

CView::CView() = default;

CView::~CView() {
    // Clears the frame's active view first, so the frame never keeps a pointer to this destroyed
    // view.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) f->SetActiveView(nullptr, FALSE);
    if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    // Looks for the nearest frame among all ancestors, not only the direct parent; returns null
    // when there is none.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p)) return f;
    return nullptr;
}

void CView::OnMouseActivate() {
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() != this) f->SetActiveView(this);
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, void*) { Invalidate(TRUE); }

void CView::OnDraw(CDC*) {}

void CView::OnPaint() {
    // When no device context can be made on the surface, OnDraw is skipped for this paint.
    std::unique_ptr<CDC> dc = CreateSurfaceDC(GetSurface());
    if (dc) OnDraw(dc.get());
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (DispatchOwn(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy() { delete this; }
