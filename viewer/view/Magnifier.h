// Magnifier: the page view's magnifier glass: its window (made by the view's
// SetWindow), the magnified page it copies from, its size and where it shows.
#pragma once

#include <memory>

#include "platform/core/Geometry.h"
#include "viewer/view/PageSurface.h"

class CGlassWnd;
class CVrViewerView;
struct ViewStatus;

class Magnifier {
public:
    // The magnified page is drawn with the view's page-part flags of the
    // glass and at the glass's zoom, size and depth of status.
    Magnifier(CVrViewerView& owner, int* partFlags, int textDone, int picturesTried, int picturesDone,
              ViewStatus& status);
    ~Magnifier();
    Magnifier(const Magnifier&) = delete;
    Magnifier& operator=(const Magnifier&) = delete;

    // Shows the glass centred on a client point.
    void Place(CPoint client);
    // Shows the glass at a client point for a press: the pointer is captured
    // and hidden until HideMagnifierGlass.
    void ShowMagnifierGlass(CPoint client);
    void HideMagnifierGlass();
    // Draws the magnifier's page when the shown page changed since it was
    // last drawn; done when the glass is about to show.
    void Prepare();
    int Shown() const { return shown; }
    CGlassWnd* Wnd() const { return wnd.get(); }
    CDC& DC() { return surface.dc; }
    int Width() const { return width; }
    int Height() const { return height; }

    PageSurface surface;
    int shown = 0;
    // The magnifier's page is not yet drawn for the shown page.
    int stale = 0;
    int width = 200, height = 200;
    int sourceX = 0, sourceY = 0;
    std::unique_ptr<CGlassWnd> wnd;

private:
    CVrViewerView& m_owner;
};
