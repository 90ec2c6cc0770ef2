// CDocumentView: the page view as its document sees it, the calls the
// document makes on its view. At the start of a load they come on the UI
// thread; from the worker they go through CVrViewerDoc::PostView, which
// queues them to the UI thread and drops them once the view has gone.
// CVrViewerView implements them; the document includes nothing else of the
// view. The document raises no box or dialog itself: it asks its view.
#pragma once

#include <optional>
#include <string>

#include "base/String8.h"
#include "platform/ui/View.h"
#include "viewer/document/DocKinds.h"
#include "viewer/document/NoteList.h"
#include "viewer/document/ViewRequest.h"
#include "viewer/document/ViewStatus.h"

// What the document's address asks of the first view (empty: not given).
struct InitialViewRequest {
    String8 targetTag;           // empty: none
    int firstPage = -1;          // 0-based, negative: none
    std::optional<int> targetX, targetY;        // pixels
    std::optional<int> targetXsp, targetYsp;    // scaled points
    std::optional<int> dispMag;  // > 0 zoom; else a fit mode's address zoom (kFitModeNames)
    std::optional<COLORREF> workspaceColor;
    std::optional<int> scrollBarFlags;
    std::optional<int> showToolbar;
    std::optional<int> showMainToolbar;
};

// Height in pixels of the page view's toolbar band, when shown.
constexpr int kBandHeight = 28;

class CDocumentView : public CView {
public:
    // ---- a load's start ----
    // A load begins: fromWeb when the document comes from a web address;
    // the toolbar band takes its height again.
    virtual void StartLoad(bool fromWeb) = 0;
    // The document came from a web address.
    virtual bool IsFromWeb() const = 0;
    // Once per view: status reset and the child controls; 0 on later calls.
    virtual int SetWindow() = 0;
    // Before a load from a web address or a reload: drawing stops, the
    // initial view is to be found again, and "Retrieving..." shows. 1.
    virtual int SetRetrievingStatus() = 0;
    // The document finished loading (1: no more pages will come).
    virtual void SetLoadingComplete(int complete) = 0;

    // ---- what the fetch finds ----
    // The type known from the first bytes (kDocDvi ...).
    virtual void SetDocType(int type) = 0;
    virtual void SetPageCount(int count) = 0;
    // The document's address parameters, for the first display.
    virtual void SetInitialViewStatus(const InitialViewRequest& request) = 0;
    // A side file arrived (its full address); redraws when the page waits
    // for it.
    virtual void RedrawIfAwaitedFile(const String8& address) = 0;
    // Download progress: the expected size, then the bytes received.
    virtual void SetDownloadRange(int total) = 0;
    virtual void SetDownloadPos(int position) = 0;
    virtual void SetStatusText(const CString& text) = 0;
    // What the main frame's message pane shows while the view's frame is
    // the active one (empty: the idle message).
    virtual void SetFrameMessage(const CString& text) = 0;

    // ---- the view's state ----
    // Fills vs with the view's state; returns topOffset.
    virtual int GetViewStatus(ViewStatus& vs) = 0;
    // Turns a request into the view's state (carried to the UI thread).
    virtual void SetStatus(const ViewRequest& request) = 0;

    // ---- notes, saved with the document ----
    virtual NoteList& GetNotes() = 0;
    virtual void CloseNoteWindow() = 0;

    // ---- what the person is told and asked (UI thread) ----
    // A message box of that MB_* type; caption null: the application's
    // name. The button pressed (IDOK, IDYES ...).
    virtual int ShowMessage(const CString& text, const char* caption, UINT type) = 0;
    // Where a DVI document is saved: the DVI save dialog offering proposed,
    // with its check box for copying the pictures beside the document
    // (copyPictures: the box's state before and after). folder is the local
    // document's own ("" for a web document: the dialog opens where a file
    // dialog was last left). False when cancelled.
    virtual bool AskDviSavePath(const std::string& proposed, const std::string& folder, std::string& path,
                                int& copyPictures) = 0;
    // Where a copy of a TIFF, PostScript or PDF document goes: a save dialog
    // of that default extension and filter ("Description|patterns|...||").
    virtual bool AskCopySavePath(const char* defExt, const char* filter, const std::string& proposed,
                                 const std::string& folder, std::string& path) = 0;
    // Where data downloaded, not shown, is stored; "" when cancelled.
    virtual std::string AskDownloadPath() = 0;
};
