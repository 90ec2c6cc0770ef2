// CVrViewerView: the view's command table (page commands, the page history,
// zoom and fit modes, the layout bar, go-to-page, File Open, Save As and
// Print; PageZoom, PageHistory, MarginAdjust do the work) and the bottom
// row's buttons and boxes, which follow the status as its listener. Every
// change is a ViewRequest applied through SetStatus.
#include <QAction>
#include <QCursor>
#include <QWidget>
#include <QLineEdit>
#include <QComboBox>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "dvilib/VrDvi.h"
#include "viewer/document/LinkScanText.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/res/FrameIds.h"
#include "viewer/view/PageSliderDlg.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/VrViewerView.h"

namespace {
// Divides by 100 and rounds to the nearest whole number, halves upward: 12050 gives 121 and 12049
// gives 120.
int RoundedPercent(int dispMag) { return (dispMag + 50) / 100; }

// The doubled percent sign prints one literal sign, so 121 becomes "121%".
QString PercentText(int percent) { return QString::asprintf("%d%%", percent); }
}  // namespace

// Each command id is bound to a view method or to a handler on one of the view's helpers
// (m_history, m_zoom, m_margin, m_layoutBar); an update handler decides whether the matching menu
// item or button is enabled.
void CVrViewerView::MapViewCommands() {
    MapCommand(ID_PAGE_NEXT, &CVrViewerView::OnNextPage);
    MapCommand(ID_PAGE_PREV, &CVrViewerView::OnPrevPage);
    MapCommand(ID_PAGE_FIRST, &CVrViewerView::OnFirstPage);
    MapCommand(ID_PAGE_LAST, &CVrViewerView::OnLastPage);
    MapCommand(ID_HISTORY_BACK, m_history, &PageHistory::OnHistoryBack);
    MapCommand(ID_HISTORY_FORWARD, m_history, &PageHistory::OnHistoryForward);
    MapUpdateUI(ID_PAGE_NEXT, &CVrViewerView::OnUpdateNextPage);
    MapUpdateUI(ID_PAGE_PREV, &CVrViewerView::OnUpdatePrevPage);
    MapUpdateUI(ID_PAGE_FIRST, &CVrViewerView::OnUpdateFirstPage);
    MapUpdateUI(ID_PAGE_LAST, &CVrViewerView::OnUpdateLastPage);
    MapUpdateUI(ID_HISTORY_BACK, m_history, &PageHistory::OnUpdateHistoryBack);
    MapUpdateUI(ID_HISTORY_FORWARD, m_history, &PageHistory::OnUpdateHistoryForward);

    MapCommand(ID_ZOOM_200, m_zoom, &PageZoom::OnZoom200);
    MapCommand(ID_ZOOM_150, m_zoom, &PageZoom::OnZoom150);
    MapCommand(ID_ZOOM_120, m_zoom, &PageZoom::OnZoom120);
    MapCommand(ID_ZOOM_100, m_zoom, &PageZoom::OnZoom100);
    MapCommand(ID_ZOOM_90, m_zoom, &PageZoom::OnZoom90);
    MapCommand(ID_ZOOM_80, m_zoom, &PageZoom::OnZoom80);
    MapCommand(ID_ZOOM_70, m_zoom, &PageZoom::OnZoom70);
    MapCommand(ID_ZOOM_50, m_zoom, &PageZoom::OnZoom50);
    // The toolbar button and the menu item of each fit mode reach the same PageZoom handler.
    MapCommand(ID_FIT_WIDTH_BUTTON, m_zoom, &PageZoom::OnFitToWidth);
    MapCommand(ID_FIT_WIDTH, m_zoom, &PageZoom::OnFitToWidth);
    MapCommand(ID_FIT_PAGE_BUTTON, m_zoom, &PageZoom::OnFitToHeight);
    MapCommand(ID_FIT_PAGE, m_zoom, &PageZoom::OnFitToHeight);
    MapCommand(ID_FIT_WIDTH_ADJUST_MARGIN, m_zoom, &PageZoom::OnFitToWidthAdjustMargin);
    MapCommand(ID_FIT_PAGE_ADJUST_MARGIN, m_zoom, &PageZoom::OnFitToHeightAdjustMargin);
    MapCommand(ID_ADJUST_MARGIN, m_margin, &MarginAdjust::OnAdjustMargin);
    MapUpdateUI(ID_ADJUST_MARGIN, m_margin, &MarginAdjust::OnUpdateAdjustMargin);
    MapUpdateUI(IDC_PAGE_BOX, &CVrViewerView::OnUpdatePageNumber);
    MapUpdateUI(IDC_ZOOM_BOX, &CVrViewerView::OnUpdateZoom);
    MapUpdateUI(ID_DOCUMENT_LOADED, &CVrViewerView::OnUpdateDocumentLoaded);

    MapCommand(ID_LAYOUT_BAR, m_layoutBar, &LayoutBar::OnLayoutBar);
    MapCommand(ID_GOTO_PAGE, &CVrViewerView::OnGotoPageSlider);
    MapUpdateUI(ID_GOTO_PAGE, &CVrViewerView::OnUpdateGotoPageSlider);
    MapUpdateUI(ID_INDICATOR_POSITION, &CVrViewerView::OnUpdateIndicatorPosition);

    MapCommand(ID_FILE_OPEN, &CVrViewerView::OnFileOpen);
    MapUpdateUI(ID_FILE_SAVE_AS, &CVrViewerView::OnUpdateFileSaveAs);
    MapCommand(ID_FILE_PRINT, &CVrViewerView::OnFilePrint);
    MapUpdateUI(ID_FILE_PRINT, &CVrViewerView::OnUpdateFilePrint);
}

// Only when EnableForDvi returns 1 does the page position decide; at 0 the command is already
// disabled, and at -1 (no document) it is left as it is. With page index 4 of 5 pages, 4 < 4 fails
// and Next is disabled.
void CVrViewerView::OnUpdateNextPage(CCmdUI* pCmdUI) {
    if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page < m_pageCount - 1);
}

void CVrViewerView::OnUpdatePrevPage(CCmdUI* pCmdUI) {
    if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page > 0);
}

void CVrViewerView::OnUpdateFirstPage(CCmdUI* pCmdUI) {
    if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page > 0);
}

void CVrViewerView::OnUpdateLastPage(CCmdUI* pCmdUI) {
    if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page < m_pageCount - 1);
}

// CanShowPages may refresh m_pageCount from the reader, so it runs before the count is read. The
// text is 1-based: index 0 of 12 pages shows "1/12".
void CVrViewerView::OnUpdatePageNumber(CCmdUI* pCmdUI) {
    const bool on = CanShowPages();
    pCmdUI->Enable(on);
    if (on) pCmdUI->SetText(QString::asprintf("%d/%d", m_status.page + 1, m_pageCount).toUtf8().constData());
}

void CVrViewerView::OnUpdateZoom(CCmdUI* pCmdUI) {
    const bool on = CanShowPages();
    pCmdUI->Enable(on);
    if (on) pCmdUI->SetText(PercentText(RoundedPercent(m_status.DispMag)).toUtf8().constData());
}

void CVrViewerView::OnUpdateDocumentLoaded(CCmdUI* pCmdUI) { pCmdUI->Enable(CanShowPages()); }

// Fewer than two pages leave nothing to choose. The slider works in 1-based numbers and the view
// in 0-based indices, hence the +1 and -1.
void CVrViewerView::OnGotoPageSlider() {
    if (m_pageCount < 2) return;
    ViewStatus vs;
    GetViewStatus(vs);
    PageSliderDlg dialog(this);
    dialog.SetRange(1, m_pageCount);
    dialog.SetPos(vs.page + 1);
    if (dialog.DoModal() != IDOK) return;
    GotoPage(dialog.GetPos() - 1);
}

void CVrViewerView::OnUpdateGotoPageSlider(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pageCount >= 2); }

// With mode 0 the cursor is turned into page coordinates: widget position minus the page area's
// origin plus the scroll offset. With x 150, area.left 20 and scrollX 300 the text gets 430.
// Without a widget the cursor counts as (0, 0).
void CVrViewerView::OnUpdateIndicatorPosition(CCmdUI* pCmdUI) {
    if (!GetDocument() || !m_pages->PagesReady()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    if (m_viewMode == 0) {
        QWidget* w = GetWidget();
        const QPoint cursor = w ? w->mapFromGlobal(QCursor::pos()) : QPoint();
        RECT area;
        GetPageAreaRect(&area);
        pCmdUI->SetText(viewgeo::PositionText(cursor.x() - area.left + m_status.scrollX,
                                     cursor.y() - area.top + m_status.scrollY, m_status.resolutionX,
                                     m_status.resolutionY));
    } else if (m_viewMode == 2) {
        CString text;
        text.Format(AfxLoadString(IDS_VIEW_SELECTION_RANGE), m_sel.start, m_sel.end);
        pCmdUI->SetText(text);
    } else {
        pCmdUI->SetText("");
    }
}

void CVrViewerView::OnFileOpen() {
    if (auto* app = CVrViewerAppBase::Get()) app->OnFileOpen();
}

// The document saves; the view knows whether there are pages to save.
void CVrViewerView::OnUpdateFileSaveAs(CCmdUI* pCmdUI) {
    // With no pages, index 0 is not below a count of 0, so Save As stays disabled.
    pCmdUI->Enable(GetDocument() && m_status.page < m_pageCount);
}

// The bound check keeps RecordAndShow inside the document; the history entry is recorded by
// RecordAndShow.
void CVrViewerView::OnNextPage() {
    if (m_status.page < m_pageCount - 1) m_history.RecordAndShow(m_status.page + 1);
}

void CVrViewerView::OnPrevPage() {
    if (m_status.page > 0) m_history.RecordAndShow(m_status.page - 1);
}

void CVrViewerView::OnFirstPage() { m_history.RecordAndShow(0); }

void CVrViewerView::OnLastPage() { m_history.RecordAndShow(m_pageCount - 1); }

void CVrViewerView::GotoPage(int page) { m_history.RecordAndShow(page); }

// RunGotoPageDialog gives a 1-based number, or a negative value when nothing is confirmed.
void CVrViewerView::OnGotoPageDialog() {
    // With no page yet no number can be confirmed.
    if (!CanShowPages() || m_pageCount < 1) return;
    const int entered = RunGotoPageDialog(m_pageCount, m_status.page + 1);
    if (entered >= 0) m_history.RecordAndShow(entered - 1);
}

// Returns 1 when the pages are ready and the caller decides, 0 after disabling when a document
// exists but its pages are not ready, and -1 without touching the command when there is no
// document.
int CVrViewerView::EnableForDvi(CCmdUI* pCmdUI) {
    if (m_pages->PagesReady()) return 1;
    if (!GetDocument()) return -1;
    pCmdUI->Enable(FALSE);
    return 0;
}

// ---- the page and zoom boxes ----

bool CVrViewerView::CanShowPages() {
    // When the reader reports a count, m_pageCount is overwritten as a side effect and the pages
    // count as showable even before PagesReady.
    if (const std::optional<int> count = m_pages->ReaderPageCount()) {
        m_pageCount = *count;
        return true;
    }
    return m_pages->PagesReady();
}

// Nothing happens without the controls. Bit 0 of scrollBarFlags switches the bottom row on;
// without it only the band's boxes are refreshed.
void CVrViewerView::UpdateToolbarStatus() {
    if (!m_controls) return;
    // The band's boxes show the page and zoom also without the bottom row.
    if (!(m_status.scrollBarFlags & 1)) return m_band.UpdateBoxes();
    const bool back = m_history.CanGoBack();
    const bool forward = m_history.CanGoForward();
    // Prev and First need a page before the current one, Next and Last one after it; with one page
    // all four are disabled.
    const struct {
        UINT id;
        bool on;
    } buttons[] = {{ID_PAGE_PREV, m_status.page >= 1},
                   {ID_PAGE_FIRST, m_status.page >= 1},
                   {ID_PAGE_NEXT, m_status.page < m_pageCount - 1},
                   {ID_PAGE_LAST, m_status.page < m_pageCount - 1},
                   {ID_HISTORY_BACK, back},
                   {ID_HISTORY_FORWARD, forward}};
    for (const auto& b : buttons)
        if (QAction* a = m_controls->NavigationButton(b.id)) a->setEnabled(b.on);
    QLineEdit* pageBox = m_controls->PageBox();
    // A box is written only when its text changes: each write repaints it.
    if (const QString text = m_band.PageBoxText(); pageBox && !pageBox->hasFocus() && pageBox->text() != text) {
        pageBox->setText(text);
        // The page shown comes first when the text is wider than the box.
        pageBox->setCursorPosition(0);
    }
    QLineEdit* zoomBox = m_controls->ZoomBox();
    if (zoomBox && !zoomBox->hasFocus()) {
        // m_zoom.boxText is refreshed only while the box is not focused.
        m_zoom.boxText = PercentText(RoundedPercent(m_status.DispMag)).toStdString();
        if (const QString text = QString::fromStdString(m_zoom.boxText); zoomBox->text() != text)
            zoomBox->setText(text);
    }
    // The band's boxes are refreshed on both paths.
    m_band.UpdateBoxes();
}
