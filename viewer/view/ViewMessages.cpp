// What the document tells and asks the person, through its view: message
// boxes and the save dialogs. Boxes and dialogs sit on the main window, as
// the application's other boxes do.
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/DocStrings.h"
#include "viewer/view/DocSaveDlg.h"
#include "viewer/view/VrViewerView.h"

namespace {

// A save dialog opens in the document's own folder, else where a file
// dialog was last left.
void SetInitialFolder(CFileDialog& dlg, const std::string& folder, std::string& kept) {
    kept = folder.empty() ? CFileDialog::GetLastFolder().str() : folder;
    if (!kept.empty()) dlg.m_ofn.lpstrInitialDir = kept.c_str();
}

}  // namespace

int CVrViewerView::ShowMessage(const CString& text, const char* caption, UINT type) {
    return AfxShowMessageBox(nullptr, text, caption, type);
}

bool CVrViewerView::AskDviSavePath(const std::string& proposed, const std::string& folder, std::string& path,
                                   int& copyPictures) {
    const CString title = AfxLoadString(IDS_SAVE_DVI_TITLE);
    DocSaveDVIDlg dlg(proposed.c_str(), title.c_str(), nullptr, copyPictures);
    std::string initial;
    SetInitialFolder(dlg, folder, initial);
    if (dlg.DoModal() != IDOK) return false;
    path = dlg.GetPathName().str();
    copyPictures = dlg.m_flag;
    return true;
}

bool CVrViewerView::AskCopySavePath(const char* defExt, const char* filter, const std::string& proposed,
                                    const std::string& folder, std::string& path) {
    CFileDialog dlg(FALSE, defExt, proposed.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    std::string initial;
    SetInitialFolder(dlg, folder, initial);
    if (dlg.DoModal() != IDOK) return false;
    path = dlg.GetPathName().str();
    return true;
}

std::string CVrViewerView::AskDownloadPath() {
    CFileDialog dlg(FALSE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                    AfxLoadString(IDS_ALL_FILES_FILTER));
    return dlg.DoModal() == IDOK ? dlg.GetPathName().str() : std::string();
}
