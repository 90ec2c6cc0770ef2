// The DVI pages' highlight words, kept by DviPages, with their drawing
// helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dvilib/VrDviSearch.h"
#include "platform/core/CString.h"
#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"
#include "viewer/document/ViewerDvi.h"

// Highlight words: rectangles per slot (pixels of the drawer's page), or on
// Windows-font pages the characters per slot, for a page at a zoom.
struct HighlightState {
    std::vector<std::vector<RECT>> rects;
    std::vector<std::vector<VrDviSearch::CharRecord>> chars;
    int zoom = 0, page = -1;
};

// Removes from each entry what later entries cover on the same row:
// rectangles shortened, dropped (all -1) or split (right piece appended).
void RemoveHighlightOverlaps(std::vector<std::vector<RECT>>& entries);

// Windows-font pages: characters of hits redrawn in colour on dc at the
// drawer's scale in the reader's faces, the page origin at (ox, oy); weight 0
// keeps each character's own boldness.
void RedrawHitCharacters(CDC& dc, VrDvi* reader, VrDviDrawer& drawer,
                         const std::vector<VrDviSearch::CharRecord>& chars, COLORREF colour, int weight,
                         int ox, int oy);
