// Highlight words: the words an address names ("hltext" and its slot forms)
// found on a page by its drawer and filled in their slots' colours; on
// Windows-font pages the characters found are redrawn in the colour instead
// (search hits as well). DviPages paints them over the page and on the
// glass's page, where the monochrome glass inverts the words' boxes.
#include "viewer/view/ViewHighlights.h"

#include <QString>

#include <algorithm>

#include "dvilib/VrDvi.h"
#include "dvilib/VrDviDrawer.h"
#include "dvilib/VrDviSearch.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/ViewState.h"

namespace {
constexpr size_t kMaxHighlightRects = 1024;
} // namespace

bool HasHighlightWords(const CVrViewerDoc* doc) {
    if (!doc) return false;
    for (const HighlightSlot& s : doc->m_params.highlights)
        if (s.active && s.length > 0) return true;
    return false;
}

// Highlight words on page: rectangles per slot (pixels of the drawer's
// page), or on Windows-font pages the characters per slot.
void FindHighlightWords(CVrViewerDoc* doc, VrDvi* reader, int page, VrDviDrawer& drawer,
                        std::vector<std::vector<RECT>>& rects,
                        std::vector<std::vector<VrDviSearch::CharRecord>>& chars) {
    rects.assign(kHighlightSlots, {});
    chars.assign(kHighlightSlots, {});
    if (!doc || !reader || page < 0 || page >= reader->GetNPage()) return;
    const bool winFont = drawer.IsWinFont() != 0;
    if (!winFont && drawer.GethFactor() <= 0) return;
    for (int i = 0; i < kHighlightSlots; ++i) {
        const HighlightSlot& slot = doc->m_params.highlights[i];
        if (!slot.active || slot.length <= 0) continue;
        // The slot holds UTF-8; the search takes UTF-16.
        const QString text = QString::fromUtf8(slot.text, slot.length);
        std::vector<unsigned short> wide(text.utf16(), text.utf16() + text.size());
        wide.push_back(0);
        VrDviSearch search(winFont ? 1 : 0);
        try {
            // The "i" form finds the words in any case.
            if (!search.FindString(wide.data(), reader, slot.mode == 2 ? 0 : 1, page, page)) continue;
        } catch (...) {
            continue;  // a page that cannot be read has nothing to mark
        }
        for (const VrDviSearch::Result& r : search.GetResultList()) {
            for (const VrDviSearch::CharRecord& c : r.characters)
                if (chars[size_t(i)].size() < kMaxHighlightRects) chars[size_t(i)].push_back(c);
            for (const VrDviSearch::Rect& b : r.rectangles) {
                if (rects[size_t(i)].size() >= kMaxHighlightRects) break;
                rects[size_t(i)].push_back(RECT{drawer.hDot(b.x) - 2, drawer.vDot(b.y) - 2,
                                                drawer.hDot(b.x + b.width) + 3, drawer.vDot(b.y + b.height) + 3});
            }
        }
    }
    RemoveHighlightOverlaps(rects);
}

// The slots' rectangles filled with R2_MERGEPEN in their colours, the page
// origin at (ox, oy).
void FillHighlightRects(CDC& dc, const CVrViewerDoc& doc, const std::vector<std::vector<RECT>>& rects, int ox,
                        int oy) {
    const int oldRop = dc.SetROP2(R2_MERGEPEN);
    CGdiObject* oldPen = dc.SelectStockObject(NULL_PEN);
    for (size_t i = 0; i < rects.size() && i < size_t(kHighlightSlots); ++i) {
        const HighlightSlot& s = doc.m_params.highlights[i];
        CBrush brush(RGB(s.red, s.green, s.blue));
        CBrush* oldBrush = dc.SelectObject(&brush);
        for (const RECT& r : rects[i]) {
            if (r.left < 0 && r.right < 0) continue; // covered by another slot
            // Rectangle leaves out the right and bottom edges without a pen.
            dc.Rectangle(r.left + ox, r.top + oy, r.right + ox + 1, r.bottom + oy + 1);
        }
        dc.SelectObject(oldBrush);
    }
    dc.SelectObject(oldPen);
    dc.SetROP2(oldRop);
}

void RemoveHighlightOverlaps(std::vector<std::vector<RECT>>& entries) {
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            for (const RECT& b : entries[j]) {
                if (b.left < 0 && b.right < 0) continue;
                // Index loop: a split appends to entries[i].
                for (size_t k = 0; k < entries[i].size(); ++k) {
                    RECT& a = entries[i][k];
                    if (a.top != b.top || (a.left < 0 && a.right < 0)) continue;
                    if (b.right <= a.left || b.left >= a.right) continue;  // apart
                    if (b.left <= a.left && b.right >= a.right) {
                        a = RECT{-1, -1, -1, -1};  // covered
                    } else if (b.left <= a.left) {
                        a.left = b.right;  // covered on the left
                    } else if (b.right >= a.right) {
                        a.right = b.left;  // covered on the right
                    } else {
                        RECT right{b.right, a.top, a.right, a.bottom};
                        a.right = b.left;
                        entries[i].push_back(right);
                    }
                }
            }
}

void RedrawHitCharacters(CDC& dc, VrDvi* reader, VrDviDrawer& drawer,
                         const std::vector<VrDviSearch::CharRecord>& chars, COLORREF colour, int weight,
                         int ox, int oy) {
    if (!reader || chars.empty()) return;
    const DList<String8> faces = reader->GetFontList();
    const int saved = dc.SaveDC();
    dc.SetTextAlign(TA_BASELINE);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    for (const VrDviSearch::CharRecord& c : chars) {
        // style: face index, width, height, escapement, bold, italic.
        const char* face = nullptr;
        int index = 0;
        for (auto it = faces.Begin(); it; it.Next(), ++index)
            if (index == c.style[0]) face = it.Value().c_str();
        if (!face) continue;
        CFont font;
        const int w = weight ? weight : (c.style[4] ? FW_BOLD : FW_NORMAL);
        if (!font.CreateFont(drawer.grw(c.style[2]), drawer.grw(c.style[1]), c.style[3], 0, w,
                             BYTE(c.style[5] ? 1 : 0), 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face))
            continue;
        CFont* old = dc.SelectObject(&font);
        const WCHAR code = WCHAR(c.code);
        dc.ExtTextOutW(drawer.grw(c.x) + ox, drawer.grw(c.bottom) + oy, 0, nullptr, &code, 1, nullptr);
        dc.SelectObject(old);
    }
    dc.RestoreDC(saved);
}
