// The page view's smaller services: the layout bar's width, the Ghostscript
// check and the first run.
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

