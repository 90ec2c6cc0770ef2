// CVrViewerView: the page view of one document. It shows one page of a DVI,
// TIFF or PostScript/PDF document with its own scroll bars, page controls,
// toolbar band and download progress bar. Every change of what it shows is
// a ViewRequest applied by SetStatus; GetViewStatus reads the status. DVI pages
// are drawn into a page bitmap in slices under timer 126, pictures last, and
// painting copies the bitmap into the window. What its document asks of it
// is declared in CDocumentView (DocumentView.h).
// Everything runs on the UI thread; what the document's fetch thread calls
// carries itself there through the dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/String8.h"
#include "dvilib/VrDviDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/ui/View.h"
#include "viewer/document/NoteList.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/document/DocumentView.h"
#include "viewer/view/LayoutBar.h"
#include "viewer/view/Magnifier.h"
#include "viewer/view/MarginAdjust.h"
#include "viewer/view/PageLinks.h"
#include "viewer/view/PageNotes.h"
#include "viewer/view/PagePointer.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/PageThumbnails.h"
#include "viewer/view/PageTip.h"
#include "viewer/view/PageZoom.h"
#include "viewer/view/StatusListeners.h"
#include "viewer/view/ToolbarBand.h"
#include "viewer/view/ViewCore.h"
#include "viewer/view/ViewHistory.h"
#include "viewer/view/ViewPreferences.h"
#include "viewer/view/ViewSearch.h"
#include "viewer/view/ViewSelection.h"
#include "viewer/view/ViewState.h"
#include "viewer/document/ViewStatus.h"

class CVrViewerDoc;
class CCmdUI;
class VrDvi;
class ViewControls;

// Command and control ids of the view (its page-parts timer's id comes with
// the document).
constexpr UINT ID_VIEW_TOOLBAR_BAND = 59392;
constexpr UINT IDC_VIEW_HSCROLL = 1000;
constexpr UINT IDC_VIEW_VSCROLL = 1001;

class CVrViewerView : public CDocumentView, public ViewCore {
public:
    CVrViewerView();
    ~CVrViewerView() override;

    CVrViewerDoc* GetDocument() const;

    // ---- the object ----
    void SetDocType(int type) override;
    int GetDocType() const { return m_docType; }
    // What the document's kind does its own way (PageSet.h).
    PageSet& Pages() { return *m_pages; }
    void OnInitialUpdate() override;
    void StartLoad(bool fromWeb) override {
        m_isBrowser = fromWeb ? 1 : 0;
        m_status.topOffset = kBandHeight;
    }
    bool IsFromWeb() const override { return m_isBrowser != 0; }
    // The band's height (kBandHeight at a load's start, 0 when hidden).
    void SetTopOffset(int topOffset) { m_status.topOffset = topOffset; }
    int TopOffset() const { return m_status.topOffset; }

    // ---- status and progressive drawing ----
    int GetViewStatus(ViewStatus& vs) override;
    int GetViewStatus(ViewStatus* vs) { return GetViewStatus(*vs); }
    // The only writer of the status: the kind's layout turns the request
    // into it, and the status's listeners hear what changed.
    void SetStatus(const ViewRequest& request) override;
    // Draws the next undrawn part of the current DVI page: 1 when it did
    // some work, 0 when there was nothing to do.
    int DrawNonDrawnPartOfPage();
    void OnTimer(UINT_PTR nIDEvent) override;

    // ---- painting ----
    void OnPaint() override;
    void OnDraw(CDC* pDC) override;

    // ---- page count and initial view ----
    void SetPageCount(int count) override;
    int GetPageCount() const { return m_pageCount; }
    // The page shown (0-based; -1 while none is).
    int GetPage() const { return m_status.page; }
    int GetScrollStepsDivisor() const { return m_scrollSteps; }
    void SetInitialViewStatus(const InitialViewRequest& request) override;
    void RedrawIfAwaitedFile(const String8& address) override;
    // The initial view and links (PageLinks.h).
    PageLinks& Links() { return m_links; }
    void SetLoadingComplete(int complete) override { m_load.loadingComplete = complete; }
    int IsInitialViewEstablished() const { return m_load.initialViewEstablished; }

    // ---- window, controls and scrolling ----
    int SetWindow() override;
    virtual void ShowScrollBar();
    virtual void GetPageAreaRect(RECT* rect);
    // Scroll bar codes of ViewGeometry (kLineUp ...); pos for thumb codes.
    void OnHScroll(UINT nSBCode, UINT nPos);
    void OnVScroll(UINT nSBCode, UINT nPos);
    void OnSize(UINT nType, int cx, int cy) override;
    // Checks whether the document's file changed on disk (and reloads it).
    void OnSetFocus(CWnd* pOldWnd) override;
    // Modeless boxes of the view end before it.
    void OnDestroy() override;
    int DrawerSetting();
    int DrawerClear();
    // The toolbar band (ToolbarBand.h).
    ToolbarBand& Band() { return m_band; }
    // The frame's command states follow a change of this view (page, mode,
    // document), once the current message is done.
    void RequestCommandStates();
    void SetDownloadRange(int total) override;
    void SetDownloadPos(int position) override;
    ViewControls* GetControls() const { return m_controls.get(); }

    // ---- navigation and page history (ViewHistory.h) ----
    void OnNextPage();
    void OnPrevPage();
    void OnFirstPage();
    void OnLastPage();
    void OnUpdateNextPage(CCmdUI* pCmdUI);
    void OnUpdatePrevPage(CCmdUI* pCmdUI);
    void OnUpdateFirstPage(CCmdUI* pCmdUI);
    void OnUpdateLastPage(CCmdUI* pCmdUI);
    void OnGotoPageDialog();
    // Go To Page: the page slider dialog, when there are two pages or more.
    void OnGotoPageSlider();
    void OnUpdateGotoPageSlider(CCmdUI* pCmdUI);
    // Records the place and shows page (0-based; SetStatus clamps it).
    void GotoPage(int page);
    PageHistory& History() { return m_history; }

    // ---- zoom, fit modes and the page and zoom boxes (PageZoom.h) ----
    PageZoom& Zoom() { return m_zoom; }
    // The bottom row's buttons and boxes and the band's boxes show the
    // status (its listener's).
    void UpdateToolbarStatus();
    // The band's page and zoom boxes, and the pages as a whole.
    void OnUpdatePageNumber(CCmdUI* pCmdUI);
    void OnUpdateZoom(CCmdUI* pCmdUI);
    void OnUpdateDocumentLoaded(CCmdUI* pCmdUI);
    // The status bar's position pane: the pointer on the page, or the
    // text selection's range.
    void OnUpdateIndicatorPosition(CCmdUI* pCmdUI);
    // File Open goes to the application; the document saves, the view says
    // whether there are pages to save.
    void OnFileOpen();
    void OnUpdateFileSaveAs(CCmdUI* pCmdUI);
    // File Print: one job at a time, printed by the page set (ViewPrint.cpp).
    void OnFilePrint();
    void OnUpdateFilePrint(CCmdUI* pCmdUI);
    // The margin modes (MarginAdjust.h).
    MarginAdjust& Margin() { return m_margin; }

    // ---- pointer and character input ----
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    // Ctrl+G on the page is the view's: the go-to-page dialog; elsewhere it
    // is the menu's page slider.
    BOOL TakesAcceleratorKey(UINT vk, BOOL ctrl) override { return vk == 'G' && ctrl; }
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    // The pointer state and cursor (PagePointer.h).
    PagePointer& Pointer() { return m_pointer; }

    // ---- keyboard ----
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    // ---- view modes, selection and copying ----
    // The main toolbar's drop-down arrow of a button (screen rectangle).
    void OnToolbarDropDown(UINT nButtonId, const RECT& buttonScreenRect);
    void OnEditCancel();
    void OnEditCopy();
    ViewSelection& Selection() { return m_sel; }

    // ---- search ----
    void OnSearch() { m_search.Run(); }
    PageSearch& Search() { return m_search; }

    // ---- settings, options and document information (ViewPreferences.h) ----
    ViewPreferences& Preferences() { return m_prefs; }

    // ---- for the document, frames and tests ----
    CDC& GetPageDC() { return m_pageSurface.dc; }
    VrDviDrawer& GetPageDrawer() { return m_pageSurface.drawer; }
    const CString& GetStatusText() const { return m_statusText; }
    void SetStatusText(const CString& text) override {
        m_statusText = text;
        Invalidate(FALSE);
    }
    const CString& GetFrameMessage() const { return m_frameMessage; }
    void SetFrameMessage(const CString& text) override;
    int SetRetrievingStatus() override;
    // Boxes and dialogs (ViewMessages.cpp).
    int ShowMessage(const CString& text, const char* caption, UINT type) override;
    bool AskDviSavePath(const std::string& proposed, const std::string& folder, std::string& path,
                        int& copyPictures) override;
    bool AskCopySavePath(const char* defExt, const char* filter, const std::string& proposed,
                         const std::string& folder, std::string& path) override;
    std::string AskDownloadPath() override;
    // Page-part flags, in the order pageTextDone, pagePicturesTried,
    // glassTextDone, glassPicturesTried, pagePicturesDone, glassPicturesDone.
    const int* GetPagePartFlags() const { return m_partFlags; }
    void SetGlassEnabled(int enabled) { m_status.glassEnabled = enabled; }
    // The magnifier (Magnifier.h).
    Magnifier& Glass() { return m_glass; }
    PageTip& Tip() { return m_pageTip; }

    // ---- layout bar and thumbnails (LayoutBar.h, PageThumbnails.h) ----
    LayoutBar& Bar() { return m_layoutBar; }
    PageThumbnails& Thumbnails() { return m_thumbs; }

    // ---- notes (PageNotes.h) ----
    PageNotes& Notes() { return m_notes; }
    NoteList& GetNotes() override { return m_notes.list; }
    void CloseNoteWindow() override { m_notes.CloseWindow(); }
    int GetViewMode() const { return m_viewMode; }

    // ---- for the view's parts ----
    // The go-to-page dialog: shows the page count and the current page
    // (1-based); the entered page (1-based), or -1 when cancelled.
    virtual int RunGotoPageDialog(int pageCount, int currentPage);
    // The Note Properties dialog on the author name; false when cancelled.
    virtual bool RunNotePropertiesDialog(const NoteRecord& note, std::string& user);
    // Opens the modeless margin dialog at value (percent); false when it
    // cannot be shown. The dialog reports through MarginAdjust's SetMarginShift and
    // DialogClosed.
    virtual bool OpenMarginDialog(int value);
    // Starts the program that opens web addresses on address, as its one
    // argument (see LinkLauncher.h); false when it cannot be started.
    virtual bool LaunchBrowser(const String8& address);
    // Offers a link's address to every view of the process, this one
    // included; 1 when one of them took it.
    virtual int OfferHyperlinkToViews(const String8& address);
    // Draws one picture of a page: 1 drawn, 0 not yet (its file may still
    // come), -1 never (the picture cannot be drawn).
    virtual int DrawPicture(VrDviDrawer& drawer, VrDviDrawer::PictInfo& picture);
    // Reports a failure in a system-modal box and appends it to the
    // document's error log.
    void ReportToUserAndLog(const CString& text, const char* caption = nullptr, UINT type = MB_SYSTEMMODAL);
    void AppendErrorLog(const CString& text);

    ViewerDvi* Reader() const;
    // Runs fn on the UI thread later, while the view lives.
    void PostToUi(std::function<void()> fn);
    void SetScrollBars(const ViewStatus& old, bool force);
    // The scroll position asked for, kept on the page (the fit and margin
    // modes place it their own way) in an area of W x H pixels.
    void ApplyScrollPosition(int scrollX, int scrollY, int W, int H);
    // bitmap at a new size (1-bit when mono), selected into dc; its pixels
    // are left for the caller to paint, all of them.
    bool RecreateBitmap(CDC& dc, CBitmap& bitmap, int width, int height, int mono);
    void WriteWaiting(CDC& dc);
    void ForceRedraw();
    void PaintFrame(CDC& dc, const RECT& area, const ViewStatus& vs, bool cornerAlways);
    // DVI: a document whose reader has a file open (the page count is
    // refreshed); other types: true.
    bool CanShowPages();
    int EnableForDvi(CCmdUI* pCmdUI);
    // Input.
    void ShowContextMenu(CPoint client);
    void PaintOverlays(CDC& dc, const RECT& area, const ViewStatus& vs);
    void SwitchMode(int mode);
    // The view's own commands; its parts map theirs.
    void MapViewCommands();
    using CDocumentView::MapCommand;
    using CDocumentView::MapUpdateUI;

private:
    // What follows the status (StatusListeners.h).
    void ListenToStatus();
    StatusListeners m_statusListeners;
    // The view's parts.
    Magnifier m_glass{*this, m_partFlags, kGlassTextDone, kGlassPicturesTried, kGlassPicturesDone, m_status};
    PageNotes m_notes{*this};
    ToolbarBand m_band{*this};
    MarginAdjust m_margin{*this};
    PageTip m_pageTip{*this};
    PageHistory m_history{*this};
    PageZoom m_zoom{*this};
    PageThumbnails m_thumbs{*this};
    PageLinks m_links{*this};
    PagePointer m_pointer{*this};
    ViewSelection m_sel{*this};
    PageSearch m_search{*this};
    ViewPreferences m_prefs{*this};
    LayoutBar m_layoutBar{*this};
};
