// The application's File Open command: the open dialog with the viewer's
// document kinds; the chosen file opens (or its open document comes forward).
#include "platform/ui/FileDialog.h"
#include "viewer/app/AboutDlg.h"
#include "viewer/app/VrViewerApp.h"
#include "viewer/res/AppStrings.h"

CString CVrViewerApp::OpenFilter() { return AfxLoadString(IDS_OPEN_FILTER); }

void CVrViewerApp::OnFileOpen() {
    CFileDialog dialog(TRUE, "vrd", nullptr, OFN_EXPLORER, OpenFilter());
    if (dialog.DoModal() != IDOK) return;
    // The whole path, however long.
    OpenDocumentFile(dialog.GetPathName());
}

void CVrViewerApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}
