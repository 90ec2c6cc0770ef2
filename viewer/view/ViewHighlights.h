// Finding and painting highlight words (ViewHighlights.cpp): the words an
// address names, found on a page by its drawer and filled in their slots'
// colours. DviPages paints them on the page and on the glass's page.
#pragma once

#include <vector>

#include "dvilib/VrDviSearch.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"

class CVrViewerDoc;
class VrDvi;
class VrDviDrawer;

// The document has an active highlight slot with words.
bool HasHighlightWords(const CVrViewerDoc* doc);
// Highlight words on page: rectangles per slot (pixels of the drawer's
// page), or on Windows-font pages the characters per slot.
void FindHighlightWords(CVrViewerDoc* doc, VrDvi* reader, int page, VrDviDrawer& drawer,
                        std::vector<std::vector<RECT>>& rects,
                        std::vector<std::vector<VrDviSearch::CharRecord>>& chars);
// The slots' rectangles filled with R2_MERGEPEN in their colours, the page
// origin at (ox, oy).
void FillHighlightRects(CDC& dc, const CVrViewerDoc& doc, const std::vector<std::vector<RECT>>& rects, int ox,
                        int oy);
