// CVrViewerView: the interaction modes, Cancel and Copy, and the painting of
// the selection, the search marks and the image-selection frame; the
// ViewSelection's operations, the carrying of a text selection across page
// edges while a drag scrolls among them.
#include <algorithm>
#include <cmath>

#include "dvilib/VrDvi.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/InteractionTool.h"
#include "viewer/view/VrViewerView.h"

namespace {

// These colours are painted with R2_XORPEN, so painting the same rectangles a second time restores
// the page.
constexpr COLORREF kSelectionBrush = 0x80FFFF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kImageFrame = 0xFF0000;

// A null String8 becomes an empty string.
std::string TextOf(const String8& s) {
    return s.IsNull() ? std::string() : std::string(s.c_str());
}

// int() truncates toward zero, so half is moved away from zero first. Example: 2.5 gives 3 and
// -2.5 gives -3.
int RoundAway(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

// The mode commands and their UI updaters go to this object; Cancel and Copy go to the view.
void ViewSelection::MapCommands() {
    CVrViewerView& v = m_owner;
    v.MapCommand(ID_VIEW_MODE, *this, &ViewSelection::OnViewMode);
    v.MapCommand(ID_TEXT_SELECT, *this, &ViewSelection::OnTextSelect);
    v.MapCommand(ID_COLUMN_SELECT, *this, &ViewSelection::OnColumnSelect);
    v.MapCommand(ID_IMAGE_SELECT, *this, &ViewSelection::OnImageSelect);
    v.MapUpdateUI(ID_VIEW_MODE, *this, &ViewSelection::OnUpdateViewMode);
    v.MapUpdateUI(ID_TEXT_SELECT, *this, &ViewSelection::OnUpdateTextSelect);
    v.MapUpdateUI(ID_COLUMN_SELECT, *this, &ViewSelection::OnUpdateColumnSelect);
    v.MapUpdateUI(ID_IMAGE_SELECT, *this, &ViewSelection::OnUpdateImageSelect);
    v.MapCommand(ID_EDIT_MODE, *this, &ViewSelection::OnEditMode);
    v.MapUpdateUI(ID_EDIT_MODE, *this, &ViewSelection::OnUpdateEditMode);
    v.MapCommand(ID_EDIT_CANCEL, &CVrViewerView::OnEditCancel);
    v.MapCommand(ID_EDIT_COPY, &CVrViewerView::OnEditCopy);
}

void ViewSelection::OnViewMode() {
    // SwitchMode clears the current selection, so choosing the mode that is already active leaves
    // the selection untouched.
    if (m_owner.m_viewMode != kModeView) m_owner.SwitchMode(kModeView);
}

void ViewSelection::OnTextSelect() {
    // The text modes are entered only on page kinds that offer them.
    if (m_owner.m_pages->OffersMode(kModeText) && m_owner.m_viewMode != kModeText) m_owner.SwitchMode(kModeText);
}

void ViewSelection::OnColumnSelect() {
    if (m_owner.m_pages->OffersMode(kModeColumn) && m_owner.m_viewMode != kModeColumn) m_owner.SwitchMode(kModeColumn);
}

void ViewSelection::OnImageSelect() {
    if (m_owner.m_viewMode != kModeImage) m_owner.SwitchMode(kModeImage);
}

void ViewSelection::OnUpdateViewMode(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_owner.m_viewMode == kModeView ? 2 : 0); }

// The text modes work on the kinds that offer them (DVI pages).
void ViewSelection::OnUpdateTextSelect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_owner.m_pages->OffersMode(kModeText));
    pCmdUI->SetCheck(m_owner.m_viewMode == kModeText ? 2 : 0);
}

void ViewSelection::OnUpdateColumnSelect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_owner.m_pages->OffersMode(kModeColumn));
    pCmdUI->SetCheck(m_owner.m_viewMode == kModeColumn ? 1 : 0);
}

void ViewSelection::OnUpdateImageSelect(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_owner.m_viewMode == kModeImage ? 2 : 0);
}

// Command 40008: a test box; checked in the selection modes.
void ViewSelection::OnEditMode() { AfxMessageBox("TEST"); }

void ViewSelection::OnUpdateEditMode(CCmdUI* pCmdUI) {
    const bool selecting =
        m_owner.m_viewMode == kModeText || m_owner.m_viewMode == kModeColumn || m_owner.m_viewMode == kModeImage;
    pCmdUI->SetCheck(selecting ? 2 : 0);
}

// --------------------------------------------------------------------- modes

void CVrViewerView::SwitchMode(int mode) {
    // Runs before m_viewMode changes, so OnEditCancel clears the selection that belongs to the
    // mode being left.
    OnEditCancel();
    m_viewMode = mode;
    ViewRequest r;
    r.redraw = true;
    SetStatus(r);
    if (QWidget* w = GetWidget()) {
        // Sets the new mode's cursor at the pointer right away instead of waiting for the mouse to
        // move.
        const QPoint p = w->mapFromGlobal(QCursor::pos());
        m_pointer.UpdateCursor(CPoint(p.x(), p.y()));
    }
}

void CVrViewerView::OnToolbarDropDown(UINT nButtonId, const RECT& r) {
    if (nButtonId != ID_TEXT_SELECT) return;
    CMenu menu;
    // The popup opens at the button's lower-left corner, one pixel below it.
    if (!menu.LoadMenu(IDR_TEXT_MODES_POPUP)) return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.left, r.bottom + 1, this);
}

// ---------------------------------------------------------- cancel and copy

void CVrViewerView::OnEditCancel() {
    if (m_viewMode == kModeText || m_viewMode == kModeColumn) {
        m_sel.ClearText();
    } else if (m_viewMode == kModeImage) {
        m_sel.ClearImageSelection();
    }
    Invalidate(TRUE);
}

void CVrViewerView::OnEditCopy() {
    if (m_viewMode == kModeText || m_viewMode == kModeColumn) {
        const CString text = m_sel.ClipboardText();
        if (!text.IsEmpty()) AfxSetClipboardText(text);
        return;
    }
    if (m_viewMode != kModeImage || !m_sel.image.active) return;
    // A frame drawn on another page is not copied; the message names that page 1-based.
    if (m_sel.image.page != m_status.page) {
        CString text;
        text.Format(AfxLoadString(IDS_VIEW_COPY_OTHER_PAGE), m_sel.image.page + 1);
        AfxShowMessageBox(this, text, nullptr, MB_OK);
        return;
    }
    // The rectangle on the page, clipped to the page image.
    int left = m_sel.image.x1 + m_sel.image.scrollX1, right = m_sel.image.x2 + m_sel.image.scrollX2;
    // Each corner is a client point plus the scroll at the time it was set, which gives page
    // pixels; topOffset removes the band above the page.
    int top = m_sel.image.y1 + m_sel.image.scrollY1 - m_status.topOffset;
    int bottom = m_sel.image.y2 + m_sel.image.scrollY2 - m_status.topOffset;
    // Puts the corners in order when the drag went up or to the left.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_status.pageWidth);
    bottom = std::min(bottom, m_status.pageHeight);
    // Nothing is copied when clipping leaves an empty rectangle.
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    // Pixels start opaque white; each COLORREF is repacked with alpha in the high byte, then red,
    // green and blue.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFFFFFFF);
    // A DVI page is read straight from its surface; other kinds are drawn into a memory DC.
    if (m_pages->DrawsOnSurface()) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = m_pageSurface.dc.GetPixel(left + x, top + y);
                pixels[size_t(y) * size_t(w) + size_t(x)] =
                    0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
    } else {
        // TIFF and PostScript pages: the image as the page shows it.
        if (!m_pages->HasImage()) return;
        CDC dc;
        if (!dc.CreateCompatibleDC(nullptr)) return;
        CBitmap bitmap;
        if (!bitmap.CreateCompatibleBitmap(nullptr, w, h)) return;
        CBitmap* old = dc.SelectObject(&bitmap);
        // Drawing at (-left, -top) puts the chosen rectangle at the bitmap's origin.
        m_pages->StretchImage(dc, -left, -top);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF c = dc.GetPixel(x, y);
                pixels[size_t(y) * size_t(w) + size_t(x)] =
                    0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        // The DC's earlier bitmap is selected back before the DC and bitmap go out of scope.
        dc.SelectObject(old);
    }
    AfxSetClipboardImage(pixels.data(), w, h);
}

// ----------------------------------------------------------- the selection

void ViewSelection::ClearText() {
    // Resets the engine's range and every per-segment list, so painting shows no text selection.
    engine.SetRange(-1, -1);
    start = end = -1;
    segment = -1;
    pageCount = 0;
    segmentText.clear();
    segmentRects.clear();
    segmentZoom.clear();
}

CPoint ViewSelection::SelectPoint(int pageX, int pageY) const {
    if (m_owner.m_pageSurface.drawer.IsWinFont()) return CPoint(pageX, pageY);
    // In DVI mode the point is shifted by 2 pixels before it is converted, matching the 2-pixel
    // padding added when selection rectangles are painted.
    return CPoint(m_owner.m_pageSurface.drawer.hDvi(pageX + 2), m_owner.m_pageSurface.drawer.vDvi(pageY + 2));
}

bool ViewSelection::Open(int page) {
    VrDvi* reader = m_owner.Reader();
    if (!reader) return false;
    try {
        engine.Open(*reader, page);
        return true;
    } catch (...) {
        // A page that cannot be interpreted has nothing to select.
        engine.SetRange(-1, -1);
        // A page that fails also ends the drag, so mouse moves do not keep extending a selection
        // that does not exist.
        m_owner.Pointer().StopDrag();
        segment = -1;
        return false;
    }
}

CString ViewSelection::ClipboardText() {
    if (segment < 0 || segment >= int(segmentText.size())) return CString();
    // The current segment is refreshed from the engine; earlier segments keep the text stored when
    // the drag left their page.
    segmentText[size_t(segment)] = engine.GetSelectedString();
    const String8& current = segmentText[size_t(segment)];
    // An empty current segment yields no text, even when earlier segments have some.
    if (current.IsNull() || current.GetLength() == 0) return CString();
    std::string text;
    if (m_owner.m_viewMode == kModeColumn) {
        text = TextOf(current);
    } else {
        // Text mode joins the segments in page order, each followed by CR LF. Example: "ab" and
        // "cd" give "ab\r\ncd\r\n". Column mode copies only the current segment.
        for (int i = 0; i <= segment; ++i)
            text += TextOf(segmentText[size_t(i)]) + "\r\n";
    }
    return CString(text);
}

void ViewSelection::ContinueSelectionNextPage() {
    VrDvi* reader = m_owner.Reader();
    if (!reader || segment < 0) return;
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    const String8 text = engine.GetSelectedString();
    // An empty engine string does not overwrite text already stored for this segment.
    if (text.GetLength() > 0) segmentText[size_t(segment)] = text;
    std::vector<VrDviSelect::Rectangle>& rects = segmentRects[size_t(segment)];
    rects.clear();
    if (DList<VrDviSelect::Rectangle>* list = engine.GetSelRect())
        for (auto it = list->Begin(); it; it.Next()) rects.push_back(it.Value());
    ++segment;
    // pageCount counts the finished segments, which PaintOverlays reads from segmentRects.
    // Example: firstPage 4 after one move gives segment 1 and pageCount 1, so page 4 uses stored
    // rectangles and page 5 uses the engine.
    pageCount = segment;
    segmentText.resize(size_t(segment) + 1);
    segmentRects.resize(size_t(segment) + 1);
    segmentZoom.resize(size_t(segment) + 1);
    engine.SetRange(-1, -1);
    // When the next page cannot be opened the view does not move, and Open has already stopped the
    // drag.
    if (!Open(vs.page + 1)) return;
    ViewRequest r;
    r.page = vs.page + 1;
    r.scrollY = vs.originY;
    m_owner.SetStatus(r);
    // DispMag is scaled by 0.0001 for the zoom stored with each segment.
    segmentZoom[size_t(segment)] = m_owner.m_status.DispMag * 0.0001;
    // The selection goes on from the top of the new page.
    const CPoint sp = SelectPoint(0, 0);
    engine.BeginSelect(sp.x, sp.y);
}

void ViewSelection::ContinueSelectionPrevPage() {
    VrDvi* reader = m_owner.Reader();
    // The current segment is dropped and the one before it becomes current again.
    if (!reader || segment <= 0) return;  // never above the page the drag began on
    ViewStatus vs;
    m_owner.GetViewStatus(vs);
    segmentRects[size_t(segment)].clear();
    segmentText[size_t(segment)] = String8();
    --segment;
    pageCount = segment;
    segmentText.resize(size_t(segment) + 1);
    segmentRects.resize(size_t(segment) + 1);
    segmentZoom.resize(size_t(segment) + 1);
    engine.SetRange(-1, -1);
    if (!Open(vs.page - 1)) return;
    ViewRequest r;
    r.page = vs.page - 1;
    r.scrollY = vs.topOffset + m_owner.m_areaBottom;  // the lower part of the page (SetStatus clamps)
    m_owner.SetStatus(r);
    // Back on the page where the drag began, the selection restarts from the original press point.
    // On any other page it runs upward from the page's bottom-right corner.
    if (m_owner.m_status.page == firstPage) {
        // Back on the anchor page: begin again at the anchor.
        engine.SetRange(-1, -1);
        const CPoint sp = SelectPoint(anchorX, anchorY);
        engine.BeginSelect(sp.x, sp.y);
    } else {
        // The selection goes on upwards from the foot of the page.
        const CPoint sp = SelectPoint(m_owner.m_status.pageWidth, m_owner.m_status.pageHeight);
        engine.BeginSelect(sp.x, sp.y);
    }
}

bool ViewSelection::BeginText(int page, CPoint pagePoint, bool columnMode) {
    // The old selection is dropped and repainted before the new page is opened.
    engine.SetRange(-1, -1);
    segment = -1;
    pageCount = 0;
    m_owner.Invalidate(TRUE);
    column = columnMode;
    if (!Open(page)) return false;
    const CPoint sp = SelectPoint(pagePoint.x, pagePoint.y);
    engine.BeginSelect(sp.x, sp.y);
    start = engine.GetStartPos();
    end = engine.GetEndPos();
    segment = 0;
    segmentText.assign(1, String8());
    segmentRects.assign(1, {});
    segmentZoom.assign(1, m_owner.m_status.DispMag * 0.0001);
    // firstPage and the anchor let ContinueSelectionPrevPage restart from the press point when the
    // drag comes back to this page.
    firstPage = page;
    anchorX = pagePoint.x;
    anchorY = pagePoint.y;
    return true;
}

void ViewSelection::ExtendText(CPoint pagePoint) {
    const CPoint sp = SelectPoint(pagePoint.x, pagePoint.y);
    engine.UpdateSelect(sp.x, sp.y);
    start = engine.GetStartPos();
    end = engine.GetEndPos();
}

void ViewSelection::BeginImageDrag(CPoint client) {
    ClearImageSelection();
    StartImageSelection(client.x, client.y, m_owner.m_status.page);
    // Both corners take the press-time scroll; only the second one follows later scrolling.
    image.scrollX1 = image.scrollX2 = m_owner.m_status.scrollX;
    image.scrollY1 = image.scrollY2 = m_owner.m_status.scrollY;
}

void ViewSelection::ExtendImageDrag(CPoint client) {
    ExtendImageSelection(client.x, client.y);
    // The first corner keeps its scroll, so it stays fixed on the page while the view scrolls
    // under the drag.
    FollowImageScroll();
    // The frame becomes active only after a move, so a click with no drag shows or copies nothing.
    image.active = 1;
}

void ViewSelection::FollowImageScroll() {
    image.scrollX2 = m_owner.m_status.scrollX;
    image.scrollY2 = m_owner.m_status.scrollY;
}

int ViewSelection::StartImageSelection(int x, int y, int page) {
    image.x1 = image.x2 = x;
    image.y1 = image.y2 = y;
    // Starting on a new page drops the old frame's active flag; on the same page the flag is kept.
    if (page != image.page) {
        image.active = 0;
        image.page = page;
    }
    return 1;
}

int ViewSelection::ExtendImageSelection(int x, int y) {
    image.x2 = x;
    image.y2 = y;
    return 1;
}

// ------------------------------------------------------------------ painting

void CVrViewerView::PaintOverlays(CDC& dc, const RECT& area, const ViewStatus& vs) {
    // Converts page coordinates to client coordinates: subtract the scroll, then add the band
    // above the page.
    const int ox = -vs.scrollX, oy = vs.topOffset - vs.scrollY;
    const bool dviPage = m_pages->DrawsOnSurface() && m_pageSurface.drawer.IsWorking();
    // Selection rectangles are clipped to below topOffset so they never paint over that band.
    CRect clip(area.left, vs.topOffset, area.right, area.bottom);
    if (dviPage && !m_search.marks.empty()) {
        const int saved = dc.SaveDC();
        CBrush white(kWhite);
        dc.SelectObject(&white);
        dc.SelectStockObject(NULL_PEN);
        // White XOR inverts the hit's pixels.
        dc.SetROP2(R2_XORPEN);
        for (const RECT& r : m_search.marks) dc.Rectangle(r.left + ox, r.top + oy, r.right + ox, r.bottom + oy);
        dc.RestoreDC(saved);
    }
    // A Windows-font page has its hit's characters redrawn in red.
    if (dviPage && m_pageSurface.drawer.IsWinFont() && !m_search.chars.empty())
        RedrawHitCharacters(dc, Reader(), m_pageSurface.drawer, m_search.chars, RGB(255, 0, 0), FW_BOLD, ox,
                            oy);
    if (dviPage && (m_viewMode == kModeText || m_viewMode == kModeColumn) && m_sel.segment >= 0) {
        // Only pages the drag has already left have stored rectangles.
        const bool inRange =
            m_status.page >= m_sel.firstPage && m_status.page < m_sel.firstPage + m_sel.pageCount;
        const bool own = m_status.page == m_sel.engine.GetCurPageNo();
        std::vector<VrDviSelect::Rectangle> rects;
        // Text mode shows stored rectangles on earlier pages; column mode shows only the selection
        // on the engine's own page.
        if (m_viewMode == kModeText && inRange && !own) {
            rects = m_sel.segmentRects[size_t(m_status.page - m_sel.firstPage)];
        } else if (own && !m_sel.engine.IsEmpty()) {
            if (DList<VrDviSelect::Rectangle>* list = m_sel.engine.GetSelRect())
                for (auto it = list->Begin(); it; it.Next()) rects.push_back(it.Value());
        }
        if (!rects.empty()) {
            const int saved = dc.SaveDC();
            CBrush brush(kSelectionBrush);
            dc.SelectObject(&brush);
            dc.SelectStockObject(NULL_PEN);
            dc.SetROP2(R2_XORPEN);
            const bool winFont = m_pageSurface.drawer.IsWinFont() != 0;
            for (const VrDviSelect::Rectangle& r : rects) {
                CRect px;
                if (winFont) {
                    // Windows-font rectangles are already in pixels; their bottom is extended by a
                    // fifth of their height. Example: top 100 and bottom 120 give 124.
                    px = CRect(r.left, r.top, r.right, r.bottom + (r.bottom - r.top) / 5);
                } else {
                    // DVI rectangles are scaled by the drawer's factors, padded by 2 pixels and
                    // moved to the page origin.
                    px = CRect(RoundAway(r.left * m_pageSurface.drawer.GethFactor()) - 2,
                               RoundAway(r.top * m_pageSurface.drawer.GetvFactor()) - 2,
                               RoundAway(r.right * m_pageSurface.drawer.GethFactor()) + 2,
                               RoundAway(r.bottom * m_pageSurface.drawer.GetvFactor()) + 2);
                    px.OffsetRect(m_pageSurface.drawer.hDot(0), m_pageSurface.drawer.vDot(0));
                }
                px.OffsetRect(ox, oy);
                CRect shown;
                // Only the part inside the clip is drawn.
                if (shown.IntersectRect(px, clip)) dc.Rectangle(shown.left, shown.top, shown.right, shown.bottom);
            }
            dc.RestoreDC(saved);
        }
    }
    // The dotted outline of the pointer tool's current drag, if it has one.
    if (const RECT* outline = m_pointer.Tool().DragOutline()) {
        const int saved = dc.SaveDC();
        CPen pen(PS_DOT, 1, 0);
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(outline);
        dc.RestoreDC(saved);
    }
    // The image frame is drawn only on the page where it was made, using the same
    // corner-plus-scroll rule as Copy.
    if (m_viewMode == kModeImage && m_sel.image.active && m_sel.image.page == m_status.page) {
        const int saved = dc.SaveDC();
        CPen pen(PS_DOT, 1, kImageFrame);
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(m_sel.image.x1 + m_sel.image.scrollX1 - vs.scrollX, m_sel.image.y1 + m_sel.image.scrollY1 - vs.scrollY,
                     m_sel.image.x2 + m_sel.image.scrollX2 - vs.scrollX, m_sel.image.y2 + m_sel.image.scrollY2 - vs.scrollY);
        dc.RestoreDC(saved);
    }
}
