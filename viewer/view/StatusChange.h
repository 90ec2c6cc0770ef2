// What a status record changes of the view's state: the record before and
// after SetStatus compared once, so that each kind of page redoes only what
// the change calls for.
#pragma once

#include "viewer/document/ViewRequest.h"
#include "viewer/document/ViewStatus.h"

struct StatusChange {
    bool page = false;        // the page shown, or drawn afresh (a redraw request)
    bool fit = false;         // the fit mode
    bool zoom = false;        // the page's zoom
    bool size = false;        // the page bitmap's size
    bool margins = false;     // the page's margins
    bool depth = false;       // the page's Ghostscript depth
    bool glass = false;       // the magnifier's zoom, size or colour
    bool glassDepth = false;  // the magnifier's Ghostscript depth
    bool rotation = false;
    bool scroll = false;      // the scroll position
    bool workspace = false;   // the colour around the page
    bool bars = false;        // the scroll bars, the toolbar or the band shown
    bool pages = false;       // the document's page count (kept beside the record)

    static StatusChange Between(const ViewStatus& old, const ViewStatus& now) {
        StatusChange c;
        c.page = now.page != old.page;
        c.fit = now.DispMagSpec != old.DispMagSpec;
        c.zoom = now.DispMag != old.DispMag;
        c.size = now.pageWidth != old.pageWidth || now.pageHeight != old.pageHeight;
        c.margins = now.hMargin != old.hMargin || now.vMargin != old.vMargin;
        c.depth = now.GSScreenBitsPerPixel != old.GSScreenBitsPerPixel;
        c.glass = now.EnableColor != old.EnableColor || now.GlassDispMag != old.GlassDispMag ||
                  now.glassPageWidth != old.glassPageWidth || now.glassPageHeight != old.glassPageHeight;
        c.glassDepth = now.GlassGSBitsPerPixel != old.GlassGSBitsPerPixel;
        c.rotation = now.rotation != old.rotation;
        c.scroll = now.scrollX != old.scrollX || now.scrollY != old.scrollY;
        c.workspace = now.workspaceColor != old.workspaceColor;
        c.bars = now.scrollBarFlags != old.scrollBarFlags || now.showToolbar != old.showToolbar ||
                 now.showMainToolbar != old.showMainToolbar;
        return c;
    }
    // What a request changed: a redraw request draws the page afresh.
    static StatusChange Of(const ViewStatus& old, const ViewStatus& now, const ViewRequest& request) {
        StatusChange c = Between(old, now);
        c.page = c.page || request.redraw;
        return c;
    }
};
