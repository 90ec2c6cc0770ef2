// CVrViewerView: the view's command table (page commands, the page history,
// zoom and fit modes, the layout bar, go-to-page, File Open, Save As and
// Print; PageZoom, PageHistory, MarginAdjust do the work) and the bottom
// row's buttons and boxes. Every change is a ViewStatus record applied
// through SetStatus.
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
int RoundedPercent(int dispMag) { return (dispMag + 50) / 100; }

QString PercentText(int percent) { return QString::asprintf("%d%%", percent); }
}  // namespace

void CVrViewerView::MapViewCommands() {
    MapCommand(ID_PAGE_NEXT, &CVrViewerView::OnNextPage);
    MapCommand(ID_PAGE_PREV, &CVrViewerView::OnPrevPage);
    MapCommand(ID_PAGE_FIRST, &CVrViewerView::OnFirstPage);
    MapCommand(ID_PAGE_LAST, &CVrViewerView::OnLastPage);
    MapCommand(ID_HISTORY_BACK, [this] { m_history.Back(); });
    MapCommand(ID_HISTORY_FORWARD, [this] { m_history.Forward(); });
    MapUpdateUI(ID_PAGE_NEXT, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page < m_pageCount - 1);
    });
    MapUpdateUI(ID_PAGE_PREV, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page > 0);
    });
    MapUpdateUI(ID_PAGE_FIRST, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page > 0);
    });
    MapUpdateUI(ID_PAGE_LAST, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_status.page < m_pageCount - 1);
    });
    MapUpdateUI(ID_HISTORY_BACK, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_history.CanGoBack());
    });
    MapUpdateUI(ID_HISTORY_FORWARD, [this](CCmdUI* pCmdUI) {
        if (EnableForDvi(pCmdUI) > 0) pCmdUI->Enable(m_history.CanGoForward());
    });

    MapCommand(ID_ZOOM_200, [this] { m_zoom.SetPercent(200); });
    MapCommand(ID_ZOOM_150, [this] { m_zoom.SetPercent(150); });
    MapCommand(ID_ZOOM_120, [this] { m_zoom.SetPercent(120); });
    MapCommand(ID_ZOOM_100, [this] { m_zoom.SetPercent(100); });
    MapCommand(ID_ZOOM_90, [this] { m_zoom.SetPercent(90); });
    MapCommand(ID_ZOOM_80, [this] { m_zoom.SetPercent(80); });
    MapCommand(ID_ZOOM_70, [this] { m_zoom.SetPercent(70); });
    MapCommand(ID_ZOOM_50, [this] { m_zoom.SetPercent(50); });
    MapCommand(ID_FIT_WIDTH_BUTTON, [this] { m_zoom.FitWidth(); });
    MapCommand(ID_FIT_WIDTH, [this] { m_zoom.FitWidth(); });
    MapCommand(ID_FIT_PAGE_BUTTON, [this] { m_zoom.FitPage(); });
    MapCommand(ID_FIT_PAGE, [this] { m_zoom.FitPage(); });
    MapCommand(ID_FIT_WIDTH_ADJUST_MARGIN, [this] { m_zoom.FitWidthWithMargin(); });
    MapCommand(ID_FIT_PAGE_ADJUST_MARGIN, [this] { m_zoom.FitPageWithMargin(); });
    MapCommand(ID_ADJUST_MARGIN, [this] { m_margin.Open(); });
    MapUpdateUI(ID_ADJUST_MARGIN, [this](CCmdUI* pCmdUI) {
        if (m_status.DispMagSpec == kFitNone) pCmdUI->Enable(FALSE);
    });
    MapUpdateUI(IDC_PAGE_BOX, [this](CCmdUI* pCmdUI) {
        const bool on = CanShowPages();
        pCmdUI->Enable(on);
        if (on)
            pCmdUI->SetText(QString::asprintf("%d/%d", m_status.page + 1, m_pageCount).toUtf8().constData());
    });
    MapUpdateUI(IDC_ZOOM_BOX, [this](CCmdUI* pCmdUI) {
        const bool on = CanShowPages();
        pCmdUI->Enable(on);
        if (on) pCmdUI->SetText(PercentText(RoundedPercent(m_status.DispMag)).toUtf8().constData());
    });
    MapUpdateUI(ID_DOCUMENT_LOADED, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanShowPages()); });

    MapCommand(ID_LAYOUT_BAR, [this] { m_layoutBar.Toggle(); });
    MapCommand(ID_GOTO_PAGE, [this] {
        if (m_pageCount < 2) return;
        ViewStatus vs;
        GetViewStatus(vs);
        PageSliderDlg dialog(this);
        dialog.SetRange(1, m_pageCount);
        dialog.SetPos(vs.page + 1);
        if (dialog.DoModal() != IDOK) return;
        GotoPage(dialog.GetPos() - 1);
        UpdateToolbarStatus();
    });
    MapUpdateUI(ID_GOTO_PAGE, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(m_pageCount >= 2); });
    MapUpdateUI(ID_INDICATOR_POSITION, [this](CCmdUI* pCmdUI) {
        VrDvi* reader = Reader();
        if (!GetDocument() || (m_pages->HasText() && (!reader || !reader->IsOpened()))) {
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
    });

    MapCommand(ID_FILE_OPEN, [] {
        if (auto* app = CVrViewerAppBase::Get()) app->OnFileOpen();
    });
    // The document saves; the view knows whether there are pages to save.
    MapUpdateUI(ID_FILE_SAVE_AS,
                [this](CCmdUI* pCmdUI) { pCmdUI->Enable(GetDocument() && m_status.page < m_pageCount); });
    PageSet::MapPrintCommands(*this);
}

void CVrViewerView::OnNextPage() {
    if (m_status.page < m_pageCount - 1) m_history.RecordAndShow(m_status.page + 1);
}

void CVrViewerView::OnPrevPage() {
    if (m_status.page > 0) m_history.RecordAndShow(m_status.page - 1);
}

void CVrViewerView::OnFirstPage() { m_history.RecordAndShow(0); }

void CVrViewerView::OnLastPage() { m_history.RecordAndShow(m_pageCount - 1); }

void CVrViewerView::GotoPage(int page) { m_history.RecordAndShow(page); }

void CVrViewerView::OnGotoPageDialog() {
    // With no page yet no number can be confirmed.
    if (!CanShowPages() || m_pageCount < 1) return;
    const int entered = RunGotoPageDialog(m_pageCount, m_status.page + 1);
    if (entered >= 0) m_history.RecordAndShow(entered - 1);
}

int CVrViewerView::EnableForDvi(CCmdUI* pCmdUI) {
    if (!m_pages->HasText()) return 1;
    CVrViewerDoc* doc = GetDocument();
    if (!doc) return -1;
    if (!doc->GetReader().IsOpened()) {
        pCmdUI->Enable(FALSE);
        return 0;
    }
    return 1;
}

// ---- the page and zoom boxes ----

bool CVrViewerView::CanShowPages() {
    if (!m_pages->HasText()) return true;
    VrDvi* reader = Reader();
    if (!reader || !reader->IsOpened()) return false;
    m_pageCount = reader->GetNPage();
    return true;
}

void CVrViewerView::UpdateToolbarStatus() {
    if (!m_controls) return;
    // The band's boxes show the page and zoom also without the bottom row.
    if (!(m_status.scrollBarFlags & 1)) return m_band.UpdateBoxes();
    const bool back = m_history.CanGoBack();
    const bool forward = m_history.CanGoForward();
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
        m_zoom.boxText = PercentText(RoundedPercent(m_status.DispMag)).toStdString();
        if (const QString text = QString::fromStdString(m_zoom.boxText); zoomBox->text() != text)
            zoomBox->setText(text);
    }
    m_band.UpdateBoxes();
}
