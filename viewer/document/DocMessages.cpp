// What the document tells and asks the person goes to its view. A document
// without a view (one that is closing, or made without one) shows its boxes
// as the application's own, on the main window, and has no save dialog to
// offer: those questions answer as cancelled.
#include <string>

#include "platform/ui/MessageBox.h"
#include "platform/ui/UiDispatcher.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerDoc.h"

namespace {

// UI thread: the view while it is there, else null.
CDocumentView* Alive(CDocumentView* view, const WndGuard& guard) {
    return view && !guard.expired() ? view : nullptr;
}

int ShowOn(CDocumentView* view, const CString& text, const char* caption, UINT type) {
    if (view) return view->ShowMessage(text, caption, type);
    return AfxShowMessageBox(nullptr, text, caption, type);
}

}  // namespace

int CVrViewerDoc::Ask(const CString& text, const char* caption, UINT type) {
    CDocumentView* view = m_pView;
    const WndGuard guard = m_viewGuard;
    const std::string cap = caption ? caption : "";
    const bool hasCaption = caption != nullptr;
    std::function<int()> ask = [view, guard, text, cap, hasCaption, type] {
        return ShowOn(Alive(view, guard), text, hasCaption ? cap.c_str() : nullptr, type);
    };
    if (UiDispatcher::IsUiThread()) return ask();
    // The worker gives up on the answer when it is asked to stop.
    return UiDispatcher::CallFor<int>(ask, &m_stopRequested).value_or(0);
}

void CVrViewerDoc::Tell(const CString& text, const char* caption, UINT type) {
    CDocumentView* view = m_pView;
    const WndGuard guard = m_viewGuard;
    const std::string cap = caption ? caption : "";
    const bool hasCaption = caption != nullptr;
    UiDispatcher::Post([view, guard, text, cap, hasCaption, type] {
        ShowOn(Alive(view, guard), text, hasCaption ? cap.c_str() : nullptr, type);
    });
}

bool CVrViewerDoc::AskDviSavePath(const std::string& proposed, const std::string& folder, std::string& path,
                                  int& copyPictures) {
    CDocumentView* view = Alive(m_pView, m_viewGuard);
    return view && view->AskDviSavePath(proposed, folder, path, copyPictures);
}

bool CVrViewerDoc::AskCopySavePath(const char* defExt, const char* filter, const std::string& proposed,
                                   const std::string& folder, std::string& path) {
    CDocumentView* view = Alive(m_pView, m_viewGuard);
    return view && view->AskCopySavePath(defExt, filter, proposed, folder, path);
}

std::string CVrViewerDoc::AskDownloadPath() {
    CDocumentView* view = m_pView;
    const WndGuard guard = m_viewGuard;
    std::function<std::string()> ask = [view, guard] {
        CDocumentView* v = Alive(view, guard);
        return v ? v->AskDownloadPath() : std::string();
    };
    if (UiDispatcher::IsUiThread()) return ask();
    return UiDispatcher::CallFor<std::string>(ask, &m_stopRequested).value_or(std::string());
}
