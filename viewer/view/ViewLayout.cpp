// The page view's smaller services: the layout bar, the position pane, the
// page slider, the Ghostscript check and the first run.
#include <tiffio.h>

#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "dvilib/VrDvi.h"
#include "platform/ghostscript/GS.h"
#include "platform/sys/Registry.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WinApp.h"
#include "viewer/prefs/FileAssocPPage.h"
#include "viewer/view/LayoutBarHost.h"
#include "viewer/res/FrameIds.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/PageSliderDlg.h"
#include "viewer/view/PostScriptPage.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/TiffPage.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerStrings.h"

// --------------------------------------------------------------- layout bar

int LayoutBarWidth(int stored, int areaRight) {
    return stored < 1 || stored >= areaRight ? 200 : stored;
}

// -------------------------------------------------------------- Ghostscript

void ViewPreferences::CheckGhostscriptInstalled() {
    if (!UiDispatcher::IsUiThread()) return m_owner.PostToUi([this] { CheckGhostscriptInstalled(); });
    if (!m_owner.m_pages->UsesGhostscript()) return;
    if (IsGhostscriptInstalled()) return;
    // Only the person's Yes opens the download page.
    if (AfxShowMessageBox(&m_owner, AfxLoadString(IDS_VIEW_GHOSTSCRIPT_MISSING), nullptr,
                          MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return;
    sys::ShellOpen(kGhostscriptDownloadPage);
}

// ---------------------------------------------------------------- first run

void ViewPreferences::FinishFirstRun() {
    if (!UiDispatcher::IsUiThread()) return m_owner.PostToUi([this] { FinishFirstRun(); });
    // The installation's key lives in the user's own store, so the user can write it.
    sys::Registry& reg = sys::Registry::Default();
    if (!reg.KeyExists(sys::RegRoot::LocalMachine, CVrViewerAppBase::kInstallKey)) return;
    reg.SetString(sys::RegRoot::LocalMachine, CVrViewerAppBase::kInstallKey, "FirstRunning", "FALSE");
}

void CVrViewerView::MapLayoutCommands() {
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
}
