// ViewRequest: what a caller asks of a page view. Only the fields given
// change; the view's SetStatus turns the request into its status (ViewStatus)
// through the layout of the document's kind, which works out what follows:
// the zoom of a fit mode, the page bitmap's size, the page within the
// document, the scroll position on the page.
#pragma once

#include <optional>

#include "base/String8.h"
#include "platform/core/WinTypes.h"
#include "viewer/document/PaperSize.h"

struct ViewRequest {
    std::optional<int> page;  // 0-based; the layout keeps it within the document's pages
    std::optional<int> zoom;  // percent x 100 (DispMag)
    std::optional<int> fit;   // fit mode (kFit..., DispMagSpec)
    std::optional<PaperSize> paper;
    std::optional<int> hMargin, vMargin;  // 1/10000 mm
    std::optional<int> scrollX, scrollY;  // page-bitmap pixel at the page area's left and top edges
    std::optional<int> originX, originY;  // home scroll position
    std::optional<int> scrollBarFlags;    // bit 0 the bottom row, bit 1 the vertical bar
    std::optional<int> showToolbar, showMainToolbar;
    std::optional<COLORREF> workspaceColor;
    std::optional<int> glassZoom;    // the magnifier's zoom (GlassDispMag)
    std::optional<int> glassColour;  // the magnifier in colour (EnableColor)
    std::optional<int> screenDepth;  // Ghostscript's bits per pixel on screen and in the magnifier
    std::optional<int> glassDepth;
    std::optional<int> rotation;  // TIFF
    String8 target;               // a tag whose position is scrolled to (empty: none)
    // The page is drawn afresh even where nothing else changes (a side file
    // or the page itself arrived, the view's mode or band changed).
    bool redraw = false;
    // No page is shown: the document is fetched again and its reader goes.
    bool noPage = false;
};
