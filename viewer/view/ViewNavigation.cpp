// CVrViewerView: page commands, the page history, zoom presets, fit modes,
// margin adjustment and the bottom row's page and zoom boxes. Every change
// is a ViewStatus record applied through SetStatus.
#include <QAction>
#include <QLineEdit>
#include <QComboBox>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "dvilib/VrDvi.h"
#include "viewer/document/LinkScanText.h"
#include "platform/ui/CmdTarget.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/VrViewerView.h"

namespace {
int RoundedPercent(int dispMag) { return (dispMag + 50) / 100; }

QString PercentText(int percent) { return QString::asprintf("%d%%", percent); }

// The number a box's text starts with, as atoi reads it ("250 %" is 250).
int BoxNumber(const QLineEdit* box) { return linkscan::ParseInt(box->text().toStdString()); }
}  // namespace

void CVrViewerView::MapNavigationCommands() {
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

    MapCommand(ID_ZOOM_200, [this] { SetZoomPercent(200); });
    MapCommand(ID_ZOOM_150, [this] { SetZoomPercent(150); });
    MapCommand(ID_ZOOM_120, [this] { SetZoomPercent(120); });
    MapCommand(ID_ZOOM_100, [this] { SetZoomPercent(100); });
    MapCommand(ID_ZOOM_90, [this] { SetZoomPercent(90); });
    MapCommand(ID_ZOOM_80, [this] { SetZoomPercent(80); });
    MapCommand(ID_ZOOM_70, [this] { SetZoomPercent(70); });
    MapCommand(ID_ZOOM_50, [this] { SetZoomPercent(50); });
    MapCommand(ID_FIT_WIDTH_BUTTON, &CVrViewerView::OnFitToWidth);
    MapCommand(ID_FIT_WIDTH, &CVrViewerView::OnFitToWidth);
    MapCommand(ID_FIT_PAGE_BUTTON, &CVrViewerView::OnFitToHeight);
    MapCommand(ID_FIT_PAGE, &CVrViewerView::OnFitToHeight);
    MapCommand(ID_FIT_WIDTH_ADJUST_MARGIN, &CVrViewerView::OnFitToWidthAdjustMargin);
    MapCommand(ID_FIT_PAGE_ADJUST_MARGIN, &CVrViewerView::OnFitToHeightAdjustMargin);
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
}

void CVrViewerView::ConnectNavigationControls() {
    if (!m_controls) return;
    m_controls->SetOwner([this](UINT message, UINT id) {
        switch (message) {
        case WM_TOOLBAR_EDIT_ENTER: OnToolbarEditEnter(id); break;
        case WM_ZOOM_STEP_UP: OnZoomStepUp(id); break;
        case WM_ZOOM_STEP_DOWN: OnZoomStepDown(id); break;
        default: break;
        }
    });
    ConnectToolbarControls();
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
    if (!(m_status.scrollBarFlags & 1)) return UpdateBandBoxes();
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
    if (pageBox && !pageBox->hasFocus()) {
        pageBox->setText(PageBoxText());
        // The page shown comes first when the text is wider than the box.
        pageBox->setCursorPosition(0);
    }
    QLineEdit* zoomBox = m_controls->ZoomBox();
    if (zoomBox && !zoomBox->hasFocus()) {
        m_zoomBoxText = PercentText(RoundedPercent(m_status.DispMag)).toStdString();
        zoomBox->setText(QString::fromStdString(m_zoomBoxText));
    }
    UpdateBandBoxes();
}

void CVrViewerView::ApplyToolbarEdits() {
    if (!GetDocument() || !CanShowPages()) return;
    if (!m_controls || !(m_status.scrollBarFlags & 1)) return;
    ViewStatus vs;
    GetViewStatus(vs);
    if (QLineEdit* box = m_controls->PageBox()) {
        const int n = BoxNumber(box);
        if (n >= 1 && n <= m_pageCount) vs.page = n - 1;
        box->end(false);
    }
    if (QLineEdit* box = m_controls->ZoomBox()) {
        const std::string text = box->text().toStdString();
        // The box as the view last wrote it asks for nothing: a page entered
        // in a fit mode keeps the fit mode and the exact zoom.
        if (text != m_zoomBoxText) {
            const char first = text.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(text[0])));
            if (first == 'w') {
                vs.DispMagSpec = kFitWidth;
            } else if (first == 'p') {
                vs.DispMagSpec = kFitPage;
            } else {
                const int n = linkscan::ParseInt(text);
                if (n >= 10 && n <= 200) {
                    vs.DispMagSpec = kFitNone;
                    vs.DispMag = n * 100;
                }
            }
        }
        box->end(false);
    }
    SetStatus(vs);
    SetFocus();
    UpdateToolbarStatus();
}

LRESULT CVrViewerView::OnToolbarEditEnter(WPARAM, LPARAM) {
    ApplyToolbarEdits();
    return 0;
}

LRESULT CVrViewerView::OnZoomStepUp(WPARAM, LPARAM) {
    QLineEdit* box = m_controls ? m_controls->ZoomBox() : nullptr;
    if (!box) return 0;
    int current = BoxNumber(box);
    if (current <= 0) current = RoundedPercent(m_status.DispMag);  // a fit text has no percent
    for (int i = int(std::size(kZoomPresets)) - 1; i >= 0; --i)
        if (kZoomPresets[i] > current) {
            box->setText(QString::number(kZoomPresets[i]));
            ApplyToolbarEdits();
            break;
        }
    return 0;
}

LRESULT CVrViewerView::OnZoomStepDown(WPARAM, LPARAM) {
    QLineEdit* box = m_controls ? m_controls->ZoomBox() : nullptr;
    if (!box) return 0;
    int current = BoxNumber(box);
    if (current <= 0) current = RoundedPercent(m_status.DispMag);
    for (int preset : kZoomPresets)
        if (preset < current) {
            box->setText(QString::number(preset));
            ApplyToolbarEdits();
            break;
        }
    return 0;
}

void CVrViewerView::ApplyZoomRecord(ViewStatus& vs) {
    if (QLineEdit* box = m_controls ? m_controls->ZoomBox() : nullptr)
        box->setText(PercentText(vs.DispMag / 100));
    if (QComboBox* box = m_controls ? m_controls->BandComboBox(IDC_ZOOM_BOX) : nullptr)
        box->setEditText(PercentText(vs.DispMag / 100));
    SetStatus(vs);
    SetFocus();
    UpdateToolbarStatus();
}

void CVrViewerView::OnZoomSelChange(const char* entry) {
    if (!entry || !GetDocument() || !CanShowPages()) return;
    const int n = linkscan::ParseInt(entry);
    if (n < 1 || n > 300) return;
    ViewStatus vs;
    GetViewStatus(vs);
    vs.DispMagSpec = kFitNone;
    vs.DispMag = n * 100;
    ApplyZoomRecord(vs);
}

void CVrViewerView::SetZoomPercent(int percent) {
    ViewStatus vs;
    GetViewStatus(vs);
    vs.DispMagSpec = kFitNone;
    vs.DispMag = percent * 100;
    ApplyZoomRecord(vs);
}

// ---- fit modes and margins ----

void CVrViewerView::ApplyFit(int mode, const char* boxText) {
    if (m_controls && (m_status.scrollBarFlags & 1) && m_controls->ZoomBox()) {
        m_controls->ZoomBox()->setText(boxText);
        ApplyToolbarEdits();
        return;
    }
    // Without the bottom row the command still fits.
    ViewStatus vs;
    GetViewStatus(vs);
    vs.DispMagSpec = mode;
    SetStatus(vs);
}

void CVrViewerView::OnFitToWidth() { ApplyFit(kFitWidth, "Width"); }

void CVrViewerView::OnFitToHeight() { ApplyFit(kFitPage, "Paper"); }

void CVrViewerView::OnFitToWidthAdjustMargin() {
    if (m_status.DispMagSpec != kFitWidth && m_status.DispMagSpec != kFitWidthMargin) OnFitToWidth();
    m_margin.Open();
}

void CVrViewerView::OnFitToHeightAdjustMargin() {
    if (m_status.DispMagSpec != kFitPage && m_status.DispMagSpec != kFitPageMargin) OnFitToHeight();
    m_margin.Open();
}
