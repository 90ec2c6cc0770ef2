/*
 * Shows the magnifier glass, a bordered popup that displays a slice of the glass surface and fills
 * the rest with the workspace colour. CreateGlass makes the popup hidden and blind to focus and
 * the mouse. On each paint, OnPaint prepares the glass, draws the border, copies the surface from
 * the page origin plus the glass offsets, and then fills with GlassFillRects the strips the page
 * does not reach.
 */
#include "viewer/view/GlassWnd.h"

#include <QWidget>

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/WindowDC.h"
#include "viewer/view/VrViewerView.h"

std::vector<RECT> GlassFillRects(int sourceX, int yOff, int glassWidth, int glassHeight, int pageWidth,
                                 int pageHeight) {
    // The page occupies glass x in [-sourceX, pageWidth - sourceX) and glass
    // y in [-yOff, pageHeight - yOff).
    std::vector<RECT> rects;
    // Each strip is one pixel wider and taller than it covers, because OnPaint fills it with a
    // null pen, which leaves the right and bottom edges undrawn. For example, sourceX -5 gives
    // {0,0,6,gh+1}, which fills glass x 0 to 4, left of where the page starts at x 5.
    if (sourceX < 0) rects.push_back(RECT{0, 0, 1 - sourceX, glassHeight + 1});
    if (yOff < 0) rects.push_back(RECT{0, 0, glassWidth + 1, 1 - yOff});
    // With pageWidth 100, glassWidth 120 and sourceX 0, the strip right of the page runs from
    // glass x 100 to 121.
    if (pageWidth < glassWidth + sourceX) rects.push_back(RECT{pageWidth - sourceX, 0, glassWidth + 1, glassHeight + 1});
    if (pageHeight < glassHeight + yOff) rects.push_back(RECT{0, pageHeight - yOff, glassWidth + 1, glassHeight + 1});
    return rects;
}

BOOL CGlassWnd::CreateGlass(CWnd* owner) {
    if (!Create(nullptr, "VrViewerGlassWnd", WS_POPUP | WS_BORDER, RECT{0, 0, 0, 0}, owner, 0)) return FALSE;
    // A popup over the owner that takes neither focus nor the mouse: the
    // view keeps the pointer while the glass follows it.
    QWidget* w = GetWidget();
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    w->hide();
    return TRUE;
}

void CGlassWnd::OnPaint() {
    if (!IsWindow() || !m_pVrView) return;
    m_pVrView->Glass().Prepare();
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ViewStatus vs;
    m_pVrView->GetViewStatus(vs);
    const int gw = m_pVrView->Glass().Width(), gh = m_pVrView->Glass().Height();

    // The border.
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(0, 0, client.right, client.bottom);

    // The one-pixel shift and the gw x gh clip keep the copy and the fills inside the border.
    dc.SetViewportOrg(1, 1);
    dc.IntersectClipRect(0, 0, gw, gh);
    const int sourceX = m_pageOrigin + m_xOff;
    m_pVrView->Glass().surface.CopyTo(dc, 0, 0, gw, gh, sourceX, m_yOff);

    dc.SelectStockObject(NULL_PEN);
    CBrush workspace(vs.workspaceColor);
    dc.SelectObject(&workspace);
    for (const RECT& r : GlassFillRects(sourceX, m_yOff, gw, gh, vs.glassPageWidth, vs.glassPageHeight))
        dc.Rectangle(&r);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}
