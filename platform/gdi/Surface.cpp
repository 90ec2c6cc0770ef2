/*
 * Builds device contexts for window drawing: one that draws straight into a window surface's
 * 32-bit pixels, wrapped in place after Allocate makes them white, and one with no pixels that
 * only reports a chosen dpi.
 */
#include "platform/gdi/Surface.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/PixelBuffer.h"

std::unique_ptr<CDC> CreateSurfaceDC(WindowSurface& surface) {
    auto dc = std::make_unique<CDC>();
    dc->kind_ = CDC::Kind::Surface;
    auto px = std::make_unique<PixelBuffer>();
    surface.Allocate();
    if (surface.pixels.size() < size_t(surface.width) * size_t(surface.height)) return nullptr;
    // The stride is the width times four because surface rows carry no padding.
    if (!px->Wrap(reinterpret_cast<uint8_t*>(surface.pixels.data()), surface.width, surface.height, 32,
                  surface.width * 4))
        return nullptr;
    dc->SetDevicePixels(std::move(px));
    return dc;
}

std::unique_ptr<CDC> CreateScreenDC(int dpi) {
    auto dc = std::make_unique<CDC>();
    dc->kind_ = CDC::Kind::Surface;
    DeviceCaps caps;
    caps.logPixelsX = caps.logPixelsY = dpi;
    dc->SetDeviceCaps(caps);
    return dc;
}
