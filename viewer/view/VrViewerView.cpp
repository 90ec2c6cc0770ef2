/*
 * Implements the page view's life, painting, page count, window setup and drawing surfaces. Every
 * change of what is shown goes as a ViewRequest through SetStatus: the page set lays it out, then
 * the status listeners update the scroll bars, thumbnails, toolbar boxes and command states.
 * Methods the fetch thread may call first check for the UI thread and, if not on it, re-post
 * themselves through PostToUi, which skips the call once m_alive is gone. A load runs SetWindow
 * once while setup is pending, SetInitialViewStatus once per load, and SetRetrievingStatus before
 * the next load, which clears the load flags again.
 */
#include "viewer/view/VrViewerView.h"

#include <tiffio.h>

#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <strings.h>

#include <cstring>
#include <exception>

#include "dvilib/VrDvi.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/AfxIds.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WindowDC.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/GotoPageDlg.h"
#include "viewer/view/LinkLauncher.h"
#include "viewer/view/MarginDlg.h"
#include "viewer/view/PageIndicatorDlg.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/GlassWnd.h"
#include "viewer/view/LayoutBarHost.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/TiffPage.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/ViewHyperlink.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/res/ViewerStrings.h"

using namespace viewgeo;

namespace {
// kWhite fills the view around and behind a missing page, kRuleColour draws the band's rule line,
// and kCornerColour fills the square where the two scroll bars meet.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRuleColour = 0x282828;
constexpr COLORREF kCornerColour = 0xC8D0D4;
}  // namespace

CVrViewerView::CVrViewerView() {
    // A view starts as DVI (m_docType's first value) until its document says.
    m_pages = MakePageSet(m_docType, *this);
    // Every paint is whole (page, frame, message): no back buffer needed.
    SetPaintInPlace(true);
    AfxRegisterViewerStrings();
    m_statusText = AfxLoadString(IDS_VIEW_RETRIEVING);
    ListenToStatus();
    MapViewCommands();
    m_pMsgReceiver = std::make_unique<CMsgReceiverWnd>(this);
    PagePointer::RegisterResources();
    m_sel.MapCommands();
    m_search.MapCommands();
    m_notes.MapCommands();
    m_band.MapCommands();
    m_prefs.MapCommands();
    // The settings load only after the page set exists, because LoadViewSettings starts with
    // m_pages->LoadSettings(); it also forces scrollBarFlags to 3.
    m_prefs.LoadViewSettings();
    // DrawerSetting makes the three memory DCs and their bitmaps; if it fails, the view is still
    // built, with only the memory box shown.
    if (!DrawerSetting()) AfxShowMessageBox(nullptr, AfxLoadString(IDS_VIEW_MEMORY_LACKING), nullptr, MB_SYSTEMMODAL);
}

CVrViewerView::~CVrViewerView() {
    // Teardown order: the message window, the modeless margin box and the page tip go first, and
    // settings are saved while the parts still exist. m_alive is then reset so posted calls are
    // skipped, the thumbnail view is detached, the drawing surfaces are freed, and the controls go
    // last.
    m_pMsgReceiver.reset();
    m_margin.CloseDialog();
    m_pageTip.Destroy();
    m_prefs.SaveViewSettingsToRegistry();
    m_alive.reset();
    CloseNoteWindow();
    if (m_thumbs.view) m_thumbs.view->DetachVrView();
    DrawerClear();
    m_statusText.Empty();
    m_controls.reset();
}

// Null both when there is no document and when the document is not a CVrViewerDoc.
CVrViewerDoc* CVrViewerView::GetDocument() const { return dynamic_cast<CVrViewerDoc*>(CView::GetDocument()); }

ViewerDvi* CVrViewerView::Reader() const {
    CVrViewerDoc* doc = GetDocument();
    return doc ? &doc->GetReader() : nullptr;
}

void CVrViewerView::AppendErrorLog(const CString& text) {
    if (CVrViewerDoc* doc = GetDocument()) doc->AppendErrorText(text);
}

void CVrViewerView::ReportToUserAndLog(const CString& text, const char* caption, UINT type) {
    AfxShowMessageBox(this, text, caption, type);
    // The logged copy starts with a newline, so each report begins on a line of its own in the
    // error log.
    CString line("\n");
    line += text;
    AppendErrorLog(line);
}

void CVrViewerView::PostToUi(std::function<void()> fn) {
    // fn usually captures this, so only a weak copy of m_alive travels with the post; if the view
    // dies before the post runs, lock() fails and fn never runs.
    std::weak_ptr<int> alive = m_alive;
    UiDispatcher::Post([alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

// ---------------------------------------------------------------- the object

void CVrViewerView::SetDocType(int type) {
    // Called off the UI thread, the same call is re-posted to run there later, and this one
    // returns at once.
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, type] { SetDocType(type); });
    m_docType = type;
    // The previous page set is replaced outright; the pointer forgets its tool and the frame
    // re-reads its command states under the new kind.
    m_pages = MakePageSet(type, *this);
    m_pointer.ForgetTool();
    RequestCommandStates();
    // The program that opens web links (used by the link commands).
    m_links.browserPath = "xdg-open";
    // Start runs last, after browserPath is set.
    m_pages->Start();
}

void CVrViewerView::OnInitialUpdate() {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this] { OnInitialUpdate(); });
    // Runs once per view, even if the framework repeats the call.
    if (m_load.initialUpdateDone) return;
    CView::OnInitialUpdate();
    m_load.initialUpdateDone = 1;
    // The first-run step belongs to the first document of a run only.
    if (auto* app = CVrViewerAppBase::Get(); app && app->m_firstRun) {
        app->m_firstRun = 0;
        m_prefs.FinishFirstRun();
    }
}

// ------------------------------------------------------------------- status

int CVrViewerView::GetViewStatus(ViewStatus& vs) {
    // Also normalises the status it reads: a hidden toolbar forces the main toolbar off, and
    // topOffset becomes kBandHeight when the main toolbar shows and 0 otherwise. The returned
    // value is that offset.
    if (!m_status.showToolbar) m_status.showMainToolbar = 0;
    m_status.topOffset = m_status.showMainToolbar ? kBandHeight : 0;
    vs = m_status;
    return m_status.topOffset;
}

void CVrViewerView::SetStatus(const ViewRequest& request) {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, request] { SetStatus(request); });
    if (!GetDocument()) return;
    // The snapshot is taken before the change so StatusChange::Of can compare it with the new
    // status, for the listeners.
    ViewStatus old;
    GetViewStatus(old);
    // With its reader about to go there is nothing to lay out.
    if (request.noPage) m_status.page = ViewStatus::kNoPage;
    else m_pages->Layout(request);
    m_statusListeners.Announce(old, StatusChange::Of(old, m_status, request));
}

void CVrViewerView::ListenToStatus() {
    // The scroll bars follow the page's size and place.
    m_statusListeners.Add([this](const ViewStatus& old, const StatusChange&) { SetScrollBars(old, false); });
    // The thumbnails keep the page shown in sight.
    m_statusListeners.Add([this](const ViewStatus&, const StatusChange& c) {
        // Runs only when the page changed and the new page is not negative.
        if (m_thumbs.view && c.page && m_status.page >= 0) m_thumbs.view->AdjustPos(m_status.page);
    });
    // The bottom row's buttons and boxes and the band's boxes; the history
    // may have moved with the page.
    m_statusListeners.Add([this](const ViewStatus&, const StatusChange&) { UpdateToolbarStatus(); });
    // The frame's command states.
    m_statusListeners.Add([this](const ViewStatus&, const StatusChange&) { RequestCommandStates(); });
}

bool CVrViewerView::RecreateBitmap(CDC& dc, CBitmap& bitmap, int width, int height, int mono) {
    // The stock bitmap is selected first so that bitmap is never selected into dc while it is
    // reshaped or deleted. On a negative size it stays selected and the bitmap is deleted.
    dc.SelectObject(&m_stockBitmap);
    if (width < 0 || height < 0) {
        bitmap.DeleteObject();
        return false;
    }
    // The storage is kept across zooms; the caller paints every pixel.
    if (!bitmap.Reshape(std::max(1, width), std::max(1, height), mono ? 1 : 32)) return false;
    dc.SelectObject(&bitmap);
    return true;
}

void CVrViewerView::WriteWaiting(CDC& dc) {
    CFont font;
    font.CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    // The text sits 10 pixels in from the left and 10 below the toolbar band.
    dc.TextOut(10, m_status.topOffset + 10, AfxLoadString(IDS_VIEW_WAITING_FOR_PAGE));
    dc.SelectObject(old);
}

void CVrViewerView::ApplyScrollPosition(int scrollX, int scrollY, int W, int H) {
    // Without a fit mode, any margin shift is dropped before the position is worked out.
    if (m_status.DispMagSpec == kFitNone) m_margin.shift = 0;
    const Scroll s =
        ScrollPosition(m_status.DispMagSpec, scrollX, scrollY, m_status.pageWidth, m_status.pageHeight,
                       W, H, m_margin.fitWidth, m_margin.fitHeight, m_margin.adjust, m_margin.dispMag);
    m_status.scrollX = s.x;
    m_status.scrollY = s.y;
}

void CVrViewerView::SetScrollBars(const ViewStatus& old, bool force) {
    if (!m_load.windowCreated || !m_controls || !m_status.scrollBarFlags) return;
    RECT area;
    GetPageAreaRect(&area);
    // Each bar is set only when its own inputs changed, or when forced. The vertical bar also
    // depends on the page, because it spans all pages in m_scrollSteps steps; a page of -1 is
    // passed as 0.
    if (force || m_status.pageWidth != old.pageWidth || m_status.scrollX != old.scrollX ||
        m_status.scrollBarFlags != old.scrollBarFlags) {
        const BarValues h = HorizontalBar(m_status.pageWidth, area.right - area.left, m_status.scrollX);
        m_controls->SetBar(false, h.max, h.page, h.pos);
    }
    if (force || m_status.pageHeight != old.pageHeight || m_status.scrollY != old.scrollY ||
        m_status.scrollBarFlags != old.scrollBarFlags || m_status.page != old.page) {
        const BarValues v = VerticalBar(m_status.pageHeight, m_pageCount, area.bottom - area.top,
                                        std::max(0, m_status.page), m_status.scrollY, m_scrollSteps);
        m_controls->SetBar(true, v.max, v.page, v.pos);
    }
}

// ----------------------------------------------------------------- painting

void CVrViewerView::OnDraw(CDC*) {}

void CVrViewerView::PaintFrame(CDC& dc, const RECT& area, const ViewStatus& vs, bool cornerAlways) {
    CBrush brush(vs.workspaceColor);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CGdiObject* oldPen = dc.SelectStockObject(NULL_PEN);
    // Worked example: pageWidth 800 scrolled by 100 ends at 700; with area.right 900, columns 700
    // to 900 get the workspace colour.
    const int pageRight = vs.pageWidth - vs.scrollX;
    const int pageBottom = vs.topOffset - vs.scrollY + vs.pageHeight;
    // With NULL_PEN, Rectangle leaves off its right and bottom edge, hence the +1.
    if (pageRight < area.right) dc.Rectangle(pageRight, vs.topOffset, area.right + 1, area.bottom + 1);
    if (pageBottom < area.bottom) dc.Rectangle(area.left, pageBottom, area.right + 1, area.bottom + 1);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    // With cornerAlways the corner is filled only when both bars show (flags 3); otherwise bit 1
    // of the flags is enough.
    if ((cornerAlways && vs.scrollBarFlags == 3) || (!cornerAlways && (vs.scrollBarFlags & 1)))
        dc.FillSolidRect(area.right, area.bottom, 17, 17, kCornerColour);
    // The 2-pixel rule runs just above the page, past the vertical bar, and only while the band
    // takes room.
    if (vs.showToolbar && vs.topOffset > 0) {
        CPen pen(PS_SOLID, 2, kRuleColour);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(-1, vs.topOffset - 1);
        dc.LineTo(area.right + 17, vs.topOffset - 1);
        dc.SelectObject(old);
    }
}

void CVrViewerView::OnPaint() {
    CPaintDC dc(this);
    // Without a document, the whole client area is plain white.
    if (!GetDocument()) {
        RECT all;
        GetClientRect(&all);
        dc.FillSolidRect(&all, kWhite);
        return;
    }
    RECT area, all;
    GetPageAreaRect(&area);
    GetClientRect(&all);
    // The bands beside the page area, where the bars and boxes leave gaps.
    dc.FillSolidRect(0, area.bottom, all.right, all.bottom - area.bottom, kWhite);
    dc.FillSolidRect(area.right, 0, all.right - area.right, area.bottom, kWhite);
    ViewStatus vs;
    GetViewStatus(vs);
    // Paint returns true when the page set drew a page; otherwise a white area carries
    // m_statusText.
    if (m_pages->Paint(dc, area, vs)) return;
    // No page to show.
    CBrush white(kWhite);
    CBrush* oldBrush = dc.SelectObject(&white);
    dc.Rectangle(area.left, vs.topOffset, area.right, area.bottom);
    dc.SelectObject(oldBrush);
    CFont font;
    font.CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, vs.topOffset + 10, m_statusText);
    dc.SelectObject(old);
}

// ------------------------------------------------ page count, initial view

void CVrViewerView::SetPageCount(int count) {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, count] { SetPageCount(count); });
    const int previous = m_pageCount;
    m_pageCount = count;
    // The divisor is recomputed from the new count and the old divisor.
    m_scrollSteps = ScrollStepsDivisor(count, m_scrollSteps);
    // The bar is set directly, because SetScrollBars compares only status fields, and a new count
    // alone would not pass its change test.
    if (m_load.windowCreated && m_status.scrollBarFlags && m_controls) {
        RECT area;
        GetPageAreaRect(&area);
        const BarValues v = VerticalBar(m_status.pageHeight, count, area.bottom - area.top,
                                        std::max(0, m_status.page), m_status.scrollY, m_scrollSteps);
        m_controls->SetBar(true, v.max, v.page, v.pos);
    }
    m_pages->PageCountChanged(previous, count);
    // The size table is rebuilt only when thumbnails or the layout bar need it and its length
    // differs from the count.
    if ((m_thumbs.view || m_layoutBar.status.show) && int(m_thumbs.table.size()) != count)
        m_thumbs.BuildPageSizeTable();
    StatusChange pages;
    pages.pages = true;
    // Only the pages flag is set; the old and new status passed are the same.
    m_statusListeners.Announce(m_status, pages);
    // Paints at once instead of waiting for the next paint message.
    UpdateWindow();
}

void CVrViewerView::ForceRedraw() {
    ViewRequest r;
    r.redraw = true;
    SetStatus(r);
}

void CVrViewerView::SetInitialViewStatus(const InitialViewRequest& request) {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, request] { SetInitialViewStatus(request); });
    // Once per load: SetRetrievingStatus clears initialStatusApplied for the next one.
    if (!GetDocument() || m_load.initialStatusApplied) return;
    m_load.initialStatusApplied = 1;
    m_links.request = request;
    m_pages->ForgetHighlights();  // the words may be new
    ViewRequest r;
    // A positive zoom means that exact zoom with no fit. Any other value goes through
    // FitModeOfAddressZoom; no value, or one that maps to kFitNone, leaves the request's fit
    // untouched.
    if (request.dispMag && *request.dispMag > 0) {
        r.fit = kFitNone;
        r.zoom = *request.dispMag;
    } else if (const int fit = request.dispMag ? FitModeOfAddressZoom(*request.dispMag) : kFitNone; fit != kFitNone) {
        r.fit = fit;
    }
    r.workspaceColor = request.workspaceColor;
    r.scrollBarFlags = request.scrollBarFlags;
    r.showToolbar = request.showToolbar;
    r.showMainToolbar = request.showMainToolbar;
    SetStatus(r);
    ShowScrollBar();
    m_links.FindInitialTarget();
    // Outside a browser the layout bar comes back as it was left.
    if (LayoutBarHost* frame = LayoutBarHostOf(GetParentFrame()); !frame || !frame->IsInPlaceFrame()) {
        m_layoutBar.LoadLayoutBarStatusFromRegistry();
        if (m_layoutBar.status.show) m_layoutBar.ResetLayoutBar();
    }
}

void CVrViewerView::RedrawIfAwaitedFile(const String8& address) { m_pages->RedrawIfAwaited(address); }

// ------------------------------------------------------ window and controls

int CVrViewerView::SetWindow() {
    // Does its work only once per pending setup; the return value is 1 when it ran.
    if (!m_load.setupPending) return 0;
    m_load.setupPending = 0;
    m_glass.shown = 0;
    ViewRequest r;
    r.redraw = true;
    SetStatus(r);
    if (QWidget* w = GetWidget()) {
        m_controls = std::make_unique<ViewControls>(
            w, m_isBrowser,
            [this](bool vertical, int code, int pos) {
                // The controls report their bars here; the code and position go to the same
                // handlers as the view's own scrolling.
                if (vertical) OnVScroll(UINT(code), UINT(pos));
                else OnHScroll(UINT(code), UINT(pos));
            },
            [this](unsigned id) {
                // A command may destroy the view, so command states are requested only while the
                // guard shows it still exists.
                WndGuard life = GetGuard();
                OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
                if (!life.expired()) RequestCommandStates();
            });
        m_zoom.ConnectControls();
        m_band.Connect();
        // windowCreated is set only when a widget exists, and SetScrollBars and OnSize wait for
        // it.
        m_load.windowCreated = 1;
        // The magnifier window is made once and kept across setups.
        if (!m_glass.wnd) {
            m_glass.wnd = std::make_unique<CGlassWnd>(this);
            m_glass.wnd->CreateGlass(this);
        }
    }
    // When the reader has no count yet, the progress bar is reset to 0.
    if (const std::optional<int> count = m_pages->ReaderPageCount()) m_pageCount = *count;
    else SetDownloadPos(0);
    if (m_load.windowCreated) SetFocus();
    return 1;
}

void CVrViewerView::GetPageAreaRect(RECT* rect) {
    RECT client{0, 0, 0, 0};
    // Before the window exists, the page area is computed from an empty client rectangle.
    if (IsWindow()) GetClientRect(&client);
    *rect = PageAreaRect(client, m_status.scrollBarFlags, m_status.showMainToolbar, m_status.topOffset);
}

void CVrViewerView::ShowScrollBar() {
    // Does nothing before a document, its initial status and the controls exist, nor in a browser
    // while setup is pending.
    if (!GetDocument() || (m_isBrowser && m_load.setupPending) || !m_load.initialStatusApplied || !m_controls) return;
    RECT area;
    GetPageAreaRect(&area);
    if (area.bottom - area.top <= 0) return;
    m_controls->Layout(area, m_status.scrollBarFlags, m_status.showToolbar, m_status.showMainToolbar,
                       m_status.topOffset, m_load.downloading);
    ViewStatus none;
    // Widths of -1 in the old status, together with force, make SetScrollBars set both bars.
    none.pageWidth = none.pageHeight = -1;
    SetScrollBars(none, true);
    Invalidate(TRUE);
}

void CVrViewerView::OnHScroll(UINT nSBCode, UINT nPos) {
    ViewRequest r;
    r.scrollX = HScroll(int(nSBCode), int(nPos), m_status.scrollX);
    SetStatus(r);
    SetFocus();
}

void CVrViewerView::OnVScroll(UINT nSBCode, UINT nPos) {
    ViewStatus vs;
    GetViewStatus(vs);
    RECT area;
    GetPageAreaRect(&area);
    // VScroll may move across pages: the page and offset come back together, using the visible
    // height below the band.
    const PageScroll s = VScroll(int(nSBCode), int(nPos), vs.page, vs.scrollY, vs.pageHeight, m_pageCount,
                                 area.bottom - vs.topOffset, vs.originY, m_scrollSteps);
    // While the thumb is dragged the page tip shows the page it would land on.
    if (nSBCode == kThumbTrack || nSBCode == kThumbPosition) m_pageTip.Show(s.page);
    else m_pageTip.Hide();
    ViewRequest r;
    r.page = s.page;
    r.scrollY = s.scrollY;
    SetStatus(r);
    SetFocus();
}

void CVrViewerView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // In an in-place frame the layout bar's saved state is loaded on the first resize only, when
    // pending is still set.
    if (LayoutBarHost* frame = LayoutBarHostOf(GetParentFrame());
        m_layoutBar.pending && frame && frame->IsInPlaceFrame()) {
        m_layoutBar.pending = 0;
        m_layoutBar.LoadLayoutBarStatusFromRegistry();
        if (m_layoutBar.status.show) m_layoutBar.ResetLayoutBar();
    }
    // Before SetWindow has run there are no controls to lay out.
    if (!m_load.windowCreated || m_load.setupPending) return;
    // The bars and boxes laid out in the new size, the page drawn afresh.
    ShowScrollBar();
    ViewRequest r;
    r.redraw = true;
    SetStatus(r);
}

void CVrViewerView::OnSetFocus(CWnd* pOldWnd) {
    CView::OnSetFocus(pOldWnd);
    // Only reloadable documents check their file when the view regains focus.
    if (CVrViewerDoc* doc = GetDocument(); doc && doc->IsReloadable()) doc->CheckReloadFile();
}

int CVrViewerView::SetRetrievingStatus() {
    // No glass over a page that goes.
    if (m_glass.wnd && m_glass.wnd->IsWindow()) m_glass.wnd->ShowWindow(SW_HIDE);
    m_glass.shown = 0;
    // The reader is about to be closed: nothing may draw from it.
    KillTimer(ID_PAGE_PARTS_TIMER);
    m_pageSurface.drawer.Close();
    m_glass.surface.drawer.Close();
    m_pages->ReleasePrepared();
    // All part flags set to 1 mean no part is waiting to be drawn.
    std::fill(m_partFlags, m_partFlags + kPartFlagCount, 1);
    // Clearing these lets the next load apply its initial status and view again.
    m_load.initialStatusApplied = 0;
    m_load.initialViewEstablished = 0;
    m_links.tagShown = 0;
    ViewRequest none;
    none.noPage = true;
    SetStatus(none);
    if (!m_frameMessage.IsEmpty()) SetFrameMessage(CString());
    SetStatusText(AfxLoadString(IDS_VIEW_RETRIEVING));
    return 1;
}

int CVrViewerView::DrawerSetting() {
    m_load.drawerReleased = 0;
    // The 1x1 stock bitmap lets each DC drop its own bitmap before that bitmap is resized or
    // deleted.
    m_stockBitmap.CreateBitmap(1, 1, 1, 1, nullptr);
    for (CDC* dc : {&m_pageSurface.dc, &m_glass.surface.dc, &m_thumbs.dc}) {
        // On the first DC that cannot be made, the box names all three and drawerReleased is set,
        // so DrawerClear then does nothing.
        if (!dc->CreateCompatibleDC(nullptr)) {
            CString text;
            AfxFormatString1(text, IDS_VIEW_NO_MEMORY_FOR, "'PageDC or GlassPageDC or ThumbnailDC'");
            AfxShowMessageBox(nullptr, text, nullptr, MB_SYSTEMMODAL);
            m_load.drawerReleased = 1;
            return 0;
        }
    }
    // Starting sizes are 1x1: the page and thumbnail bitmaps match the screen, and the magnifier's
    // is 1-bit.
    const bool made = m_pageSurface.bitmap.CreateCompatibleBitmap(nullptr, 1, 1) &&
                      m_glass.surface.bitmap.CreateBitmap(1, 1, 1, 1, nullptr) &&
                      m_thumbs.bitmap.CreateCompatibleBitmap(nullptr, 1, 1);
    if (!made) {
        CString text;
        AfxFormatString1(text, IDS_VIEW_NO_MEMORY_FOR, "'hPageBitmap or hGlassPageBitmap or ThumbnailBitmap'");
        AfxShowMessageBox(nullptr, text, nullptr, MB_SYSTEMMODAL);
        DrawerClear();
        return 0;
    }
    m_pageSurface.dc.SelectObject(&m_pageSurface.bitmap);
    m_glass.surface.dc.SelectObject(&m_glass.surface.bitmap);
    m_thumbs.dc.SelectObject(&m_thumbs.bitmap);
    // Resolution is stored times 10000, e.g. 96 dpi gives 960000.
    m_status.resolutionX = m_pageSurface.dc.GetDeviceCaps(LOGPIXELSX) * 10000;
    m_status.resolutionY = m_pageSurface.dc.GetDeviceCaps(LOGPIXELSY) * 10000;
    return 1;
}

int CVrViewerView::DrawerClear() {
    // Runs once per DrawerSetting; drawerReleased makes repeat calls return 0.
    if (m_load.drawerReleased) return 0;
    m_load.drawerReleased = 1;
    m_pages->ReleasePrepared();
    m_pageSurface.drawer.Close();
    m_glass.surface.drawer.Close();
    m_thumbs.drawer.Close();
    // Their pictures' jobs end with them.
    m_pageSurface.jobs.Clear();
    m_glass.surface.jobs.Clear();
    m_thumbs.jobs.Clear();
    // Each DC gets the stock bitmap back before its own bitmap is deleted.
    for (CDC* dc : {&m_pageSurface.dc, &m_glass.surface.dc, &m_thumbs.dc})
        dc->SelectObject(&m_stockBitmap);
    m_pageSurface.bitmap.DeleteObject();
    m_glass.surface.bitmap.DeleteObject();
    m_thumbs.bitmap.DeleteObject();
    return 1;
}

void CVrViewerView::SetDownloadRange(int total) {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, total] { SetDownloadRange(total); });
    if (!m_controls) return;
    // The controls are laid out again only when a download starts, i.e. a non-zero range while
    // none runs; further ranges just set the bar.
    if (total != 0 && !m_load.downloading) {
        m_load.downloading = 1;
        ShowScrollBar();
    }
    m_controls->SetProgressRange(total);
}

void CVrViewerView::SetDownloadPos(int position) {
    if (!UiDispatcher::IsUiThread()) return PostToUi([this, position] { SetDownloadPos(position); });
    if (!m_controls) return;
    m_controls->SetProgressPos(position);
    // A position of 0 during a download ends it and lays the controls out without the progress
    // bar.
    if (position == 0 && m_load.downloading) {
        m_load.downloading = 0;
        ShowScrollBar();
    }
}

// ------------------------------------ dialogs, the frame's message, browser

void CVrViewerView::SetFrameMessage(const CString& text) {
    // The text is always stored, but it reaches the main window only while this view's frame is
    // the active MDI child; empty text shows the idle message.
    m_frameMessage = text;
    CFrameWnd* frame = GetParentFrame();
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!main || !frame || main->MDIGetActive() != frame) return;
    main->SetMessageText(text.IsEmpty() ? AfxLoadString(AFX_IDS_IDLEMESSAGE) : text);
}

void CVrViewerView::RequestCommandStates() {
    if (CFrameWnd* frame = GetParentFrame()) frame->DelayUpdateCmdUI();
}

int CVrViewerView::RunGotoPageDialog(int pageCount, int currentPage) {
    GotoPageDlg dlg(this);
    dlg.m_pageCount = pageCount;
    dlg.m_page = currentPage;
    // The dialog's page is returned only on OK; cancelling gives -1.
    return dlg.DoModal() == IDOK ? dlg.m_page : -1;
}

bool CVrViewerView::OpenMarginDialog(int value) {
    // Only one margin box at a time: while one is open the call fails.
    if (m_margin.dialog) return false;
    auto* dlg = new MarginDlg;
    if (!dlg->Create(this)) {
        // A dialog that could not be created is deleted here; once created, its pointer is kept in
        // m_margin.dialog.
        delete dlg;
        return false;
    }
    m_margin.dialog = dlg;
    // Centred over the view.
    QWidget* box = dlg->GetDialog();
    if (QWidget* w = GetWidget(); w && box) {
        box->adjustSize();
        const QPoint centre = w->mapToGlobal(w->rect().center());
        box->move(centre - QPoint(box->width() / 2, box->height() / 2));
    }
    dlg->SetValue(value);
    return true;
}

void CVrViewerView::OnDestroy() {
    // Modeless boxes close before the window goes; the destructor makes the same calls again.
    m_margin.CloseDialog();
    m_pageTip.Destroy();
    CView::OnDestroy();
}

bool CVrViewerView::LaunchBrowser(const String8& address) {
    const String8& path = m_links.browserPath;
    // A null or empty browserPath falls back to xdg-open; the address is passed as the one
    // argument.
    const std::string program = path.IsNull() || path.GetLength() == 0 ? "xdg-open" : path.c_str();
    return sys::LaunchProgram(linklaunch::LaunchArgv(program, address.c_str()));
}
