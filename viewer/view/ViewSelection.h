// The page view's selection: the text selection on DVI pages (the
// engine on the current page and what earlier pages of a selection carried
// over) and the rectangle selected on a page image.
#pragma once

#include <vector>

#include "base/String8.h"
#include "dvilib/VrDviSelect.h"
#include "platform/core/CString.h"
#include "platform/core/Geometry.h"

class CCmdUI;
class CVrViewerView;

// A rectangle of the page image, in page pixels with the scroll positions
// at its corners.
struct ImageSelection {
    int active = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int scrollX1 = 0, scrollY1 = 0, scrollX2 = 0, scrollY2 = 0;
    int page = 0;
};

class ViewSelection {
public:
    explicit ViewSelection(CVrViewerView& owner) : m_owner(owner) {}
    ViewSelection(const ViewSelection&) = delete;
    ViewSelection& operator=(const ViewSelection&) = delete;

    // The mode commands, Copy and Cancel, and their states.
    void MapCommands();
    void OnViewMode();
    void OnTextSelect();
    void OnColumnSelect();
    void OnImageSelect();
    void OnUpdateViewMode(CCmdUI* pCmdUI);
    void OnUpdateTextSelect(CCmdUI* pCmdUI);
    void OnUpdateColumnSelect(CCmdUI* pCmdUI);
    void OnUpdateImageSelect(CCmdUI* pCmdUI);
    // The Edit Mode command and its check in the selection modes.
    void OnEditMode();
    void OnUpdateEditMode(CCmdUI* pCmdUI);
    // Opens the engine on page; false (the drag stopped, no selection) when
    // the page cannot be interpreted.
    bool Open(int page);
    // The engine's point of a page-bitmap point: page pixels in WinFont
    // mode, else DVI units.
    CPoint SelectPoint(int pageX, int pageY) const;
    // A drag past the page's foot or head carries the selection on to the
    // next or previous page.
    void ContinueSelectionNextPage();
    void ContinueSelectionPrevPage();
    // Drops the text selection, all its pages.
    void ClearText();
    // The clipboard text of the selection (UTF-8, "\n" line ends).
    CString ClipboardText();
    // A text drag pressed at a page-bitmap point of page: the old selection
    // goes and a new one begins there (column: a column selection); false
    // when the page has nothing to select.
    bool BeginText(int page, CPoint pagePoint, bool columnMode);
    // The text drag reached a page-bitmap point.
    void ExtendText(CPoint pagePoint);
    // An image drag pressed or moved at a client point; the view scrolled
    // under the drag.
    void BeginImageDrag(CPoint client);
    void ExtendImageDrag(CPoint client);
    void FollowImageScroll();
    int StartImageSelection(int x, int y, int page);
    int ExtendImageSelection(int x, int y);
    void ClearImageSelection() { image = ImageSelection{}; }

    VrDviSelect engine;
    int column = 0;  // column selection mode
    // Per page carried over (segment): its text, rectangles and zoom.
    int segment = -1;
    std::vector<String8> segmentText;
    std::vector<std::vector<VrDviSelect::Rectangle>> segmentRects;
    std::vector<double> segmentZoom;
    int firstPage = -1, pageCount = 0;
    int anchorX = 0, anchorY = 0;
    ImageSelection image;
    // The text selection's start and end indices (-1: none).
    int start = -1, end = -1;

private:
    CVrViewerView& m_owner;
};
