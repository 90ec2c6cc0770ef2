// File Open from the page view (its toolbar band and its route): the
// application's open dialog.
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/view/VrViewerView.h"

void CVrViewerView::MapFileCommands() {
    MapCommand(ID_FILE_OPEN, [] {
        if (auto* app = CVrViewerAppBase::Get()) app->OnFileOpen();
    });
    // The document saves; the view knows whether there are pages to save.
    MapUpdateUI(ID_FILE_SAVE_AS,
                [this](CCmdUI* pCmdUI) { pCmdUI->Enable(GetDocument() && m_status.page < m_pageCount); });
}
