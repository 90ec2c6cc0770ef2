// The magnifier glass: where it shows over the page and its window.
#include "viewer/view/Magnifier.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "viewer/view/GlassWnd.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/VrViewerView.h"

// The glass's page surface is set up from the passed flags and counts and from the glass zoom,
// page size and depth in status.
Magnifier::Magnifier(CVrViewerView& owner, int* partFlags, int textDone, int picturesTried, int picturesDone,
                     ViewStatus& status)
    : surface{partFlags, textDone, picturesTried, picturesDone, 200, status.GlassDispMag, status.glassPageWidth,
              status.glassPageHeight, status.GlassGSBitsPerPixel},
      m_owner(owner) {}

Magnifier::~Magnifier() = default;

void Magnifier::Prepare() { m_owner.m_pages->PrepareGlass(); }

void Magnifier::Place(CPoint client) {
    RECT area;
    m_owner.GetPageAreaRect(&area);
    // The point is kept inside the page area; max keeps the bounds ordered when the area is empty.
    const int x = std::clamp<int>(client.x, area.left, std::max(area.left, area.right - 1));
    const int y = std::clamp<int>(client.y, area.top, std::max(area.top, area.bottom - 1));
    // r scales view pixels to glass pixels, and the 0.0001 factors cancel. Example: glass zoom
    // 20000, view zoom 10000, x 100, scrollX 50 and width 200 give r 2 and sourceX 300 - 100 - 1 =
    // 199.
    const double r = (m_owner.m_status.GlassDispMag * 0.0001) / (m_owner.m_status.DispMag * 0.0001);
    sourceX = int((x + m_owner.m_status.scrollX) * r) - width / 2 - 1;
    sourceY = int((y - m_owner.m_status.topOffset + m_owner.m_status.scrollY) * r) - height / 2 - 1;
    CGlassWnd* glass = wnd.get();
    // The source offsets are stored even with no glass window; only showing the glass needs the
    // window.
    if (!glass || !glass->IsWindow()) return;
    Prepare();
    glass->SetOffsets(sourceX, sourceY);
    CPoint screen(x, y);
    m_owner.ClientToScreen(&screen);
    int left = screen.x - width / 2;
    const int top = screen.y - height / 2;
    // The thumbnails of the layout bar stay in sight: a glass that would
    // cover them moves right of them.
    if (m_owner.Thumbnails().view && m_owner.Thumbnails().view->IsWindow() && m_owner.Thumbnails().view->IsWindowVisible()) {
        RECT bar;
        m_owner.Thumbnails().view->GetWindowRect(&bar);
        // The +2 is the glass's border, as in the window size below; a glass that overlaps the bar
        // moves to the bar's right edge.
        if (left < bar.right && left + width + 2 > bar.left && top < bar.bottom &&
            top + height + 2 > bar.top)
            left = bar.right;
    }
    glass->SetWindowPos(nullptr, left, top, width + 2, height + 2, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!glass->IsWindowVisible()) glass->ShowWindow(SW_SHOWNA);
    glass->Invalidate(FALSE);
    glass->UpdateWindow();
}

void Magnifier::ShowMagnifierGlass(CPoint client) {
    // shown is set before Place, and the pointer is captured so the view keeps getting its moves
    // while the glass shows.
    shown = 1;
    Place(client);
    m_owner.SetCapture();
    m_owner.Pointer().SetCursor(0);
}

void Magnifier::HideMagnifierGlass() {
    if (!shown) return;
    shown = 0;
    m_owner.ReleaseCapture();
    if (wnd && wnd->IsWindow()) wnd->ShowWindow(SW_HIDE);
    // The cursor is set again for wherever the pointer now is, in view coordinates.
    if (QWidget* w = m_owner.GetWidget())
        m_owner.Pointer().UpdateCursor(
            CPoint(w->mapFromGlobal(QCursor::pos()).x(), w->mapFromGlobal(QCursor::pos()).y()));
}
