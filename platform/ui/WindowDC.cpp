/*
 * Gives drawing code a device context on a window's pixels. CClientDC wraps the target that
 * GetDrawTarget hands out as its device pixels. CPaintDC, built during a paint, also clips to the
 * rectangles being painted. When a DC that was made outside a paint closes, it asks the window's
 * widget to repaint.
 */
#include "platform/ui/WindowDC.h"

#include "platform/gdi/PixelBuffer.h"
#include "platform/ui/Wnd.h"

CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd) {
    if (!pWnd) return;
    kind_ = Kind::Surface;
    const CWnd::DrawTarget t = pWnd->GetDrawTarget();
    auto px = std::make_unique<PixelBuffer>();
    // A window without a target, or with one that Wrap rejects, leaves the DC without device
    // pixels.
    if (t.bits && px->Wrap(t.bits, t.width, t.height, 32, t.stride)) SetDevicePixels(std::move(px));
}

CPaintDC::CPaintDC(CWnd* pWnd) : CClientDC(pWnd) {
    RECT r;
    if (pWnd && pWnd->GetPaintRect(&r)) {
        const std::vector<RECT>& parts = pWnd->GetPaintRects();
        if (parts.size() > 1) {
            // The paint covers several rectangles (around child windows).
            CRgn all, part;
            all.CreateRectRgn(0, 0, 0, 0);
            part.CreateRectRgn(0, 0, 0, 0);
            for (const RECT& p : parts) {
                part.SetRectRgn(p.left, p.top, p.right, p.bottom);
                all.CombineRgn(&all, &part, RGN_OR);
            }
            SelectClipRgn(&all);
        } else {
            IntersectClipRect(r.left, r.top, r.right, r.bottom);
        }
        // The running paint shows its own result, so closing this DC requests no extra widget
        // update.
        m_updateOnClose = false;
    }
}

CClientDC::~CClientDC() {
    if (m_updateOnClose && m_pWnd && m_pWnd->GetWidget()) m_pWnd->GetWidget()->update();
}
