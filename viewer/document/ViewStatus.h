// ViewStatus: the record of what a page view shows. A caller reads it with
// GetViewStatus and asks for a change with a ViewRequest (ViewRequest.h),
// which the view's SetStatus, the record's only writer, turns into a new
// record.
#pragma once

#include "base/String8.h"
#include "platform/core/WinTypes.h"
#include "viewer/document/PaperSize.h"

// Fit modes (DispMagSpec).
enum { kFitNone = 0, kFitWidth = 1, kFitPage = 2, kFitWidthMargin = 3, kFitPageMargin = 4 };

// The fit modes an address and the settings name by a zoom value of their
// own: the address's magnification and the preference pages' zoom.
struct FitModeName {
    int mode;
    int addressZoom;
    int settingsZoom;
};
inline constexpr FitModeName kFitModeNames[] = {{kFitWidth, -10000, -1}, {kFitPage, -20000, -2}};

// The fit mode an address's magnification names; kFitNone for a zoom.
constexpr int FitModeOfAddressZoom(int zoom) {
    for (const FitModeName& f : kFitModeNames)
        if (f.addressZoom == zoom) return f.mode;
    return kFitNone;
}

// The fit mode a settings zoom names; kFitNone for a zoom in percent.
constexpr int FitModeOfSettingsZoom(int zoom) {
    for (const FitModeName& f : kFitModeNames)
        if (f.settingsZoom == zoom) return f.mode;
    return kFitNone;
}

// The settings zoom of fit mode (kFitWidth, kFitPage); 0 for any other mode.
constexpr int SettingsZoomOfFitMode(int mode) {
    for (const FitModeName& f : kFitModeNames)
        if (f.mode == mode) return f.settingsZoom;
    return 0;
}

struct ViewStatus {
    static constexpr int kNoPage = -1;  // page: none is shown (the document is fetched again)

    int resolutionX = 0;      // dots per inch x 10000
    int resolutionY = 0;
    int DispMag = 0;          // percent x 100
    int GlassDispMag = 0;
    int DispMagSpec = 0;      // fit mode
    PaperSize paper{PaperSize::kCustom, 0};
    int pageWidth = 0;        // page bitmap, pixels
    int pageHeight = 0;
    int glassPageWidth = 0;
    int glassPageHeight = 0;
    int EnableColor = 0;
    int glassEnabled = 0;
    int hMargin = 0;          // 1/10000 mm
    int vMargin = 0;
    int scrollX = 0;          // page-bitmap pixel at the page area's left edge
    int scrollY = 0;          // ... and top edge
    int originX = 0;          // home scroll position
    int originY = 0;
    COLORREF workspaceColor = 0;
    int page = 0;             // 0-based
    int scrollBarFlags = 0;   // bit 0 the bottom row, bit 1 the vertical bar
    int showToolbar = 0;
    int showMainToolbar = 0;
    String8 targetName;       // a tag whose position the drawer reports
    int GSScreenBitsPerPixel = 0;
    int GlassGSBitsPerPixel = 0;
    int rotation = 0;         // TIFF
    int tiffWidth = 0;
    int tiffHeight = 0;
    int topOffset = 0;        // pixels taken by the toolbar band
};
