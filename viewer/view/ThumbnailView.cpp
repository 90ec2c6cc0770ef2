/*
 * Lays out, scrolls and paints a vertical strip of page thumbnails taken from the page view's
 * thumbnail table, and fills in the missing images in the background. The thumbgeo functions are
 * pure strip arithmetic over that table, in strip rows, with m_offset being the strip row at the
 * top of the client. Each entry point calls SyncTable first, so cached images, scroll unit, offset
 * and scroll bar follow the table's serial. OnDraw copies cached images and starts the draw timer,
 * and each tick of that timer makes one missing image. The adjust timer re-centres the current
 * page after a page change.
 */
#include "viewer/view/ThumbnailView.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowDC.h"
#include "viewer/view/ViewGeometry.h"

// ------------------------------------------------------------------ geometry

namespace thumbgeo {

// Only the last entry is read, so this relies on the table being stacked downwards with the last
// entry lowest.
int StripHeight(const std::vector<Entry>& table, int margin) { return table.empty() ? 0 : table.back().bottom + margin; }

Range VisibleRange(const std::vector<Entry>& table, int top, int bottom) {
    Range r;
    // Entries are stacked downwards: the first whose label reaches top, the
    // last whose top lies above bottom.
    auto first = std::lower_bound(table.begin(), table.end(), top,
                                  [](const Entry& e, int y) { return e.bottom + kLabelHeight < y; });
    auto last = std::lower_bound(table.begin(), table.end(), bottom, [](const Entry& e, int y) { return e.top < y; });
    // For example, with entries at tops 0, 120 and 240 and bottoms 100, 220 and 340, rows 150..300
    // give first = 1 (since 220 + 15 is not below 150) and last = end, so the range is 1..2. An
    // empty table or a window between labels returns -1.
    if (first == table.end() || first >= last) return r;
    r.first = int(first - table.begin());
    r.last = int(last - table.begin()) - 1;
    return r;
}

// The max comes last, so a strip shorter than the client gives 0 rather than a negative offset.
int ClampOffset(int offset, int strip, int client) { return std::max(0, std::min(offset, strip - client)); }

int ScrollOffset(int code, int pos, int offset, int unit, int strip, int client) {
    int next = offset;
    switch (code) {
    case viewgeo::kLineUp: next = offset - kLineStep; break;
    case viewgeo::kLineDown: next = offset + kLineStep; break;
    case viewgeo::kPageUp: next = offset - kPageStep; break;
    case viewgeo::kPageDown: next = offset + kPageStep; break;
    case viewgeo::kThumbPosition:
    // Thumb positions are in scroll units. With unit 10, position 35 means strip row 350.
    case viewgeo::kThumbTrack: next = unit * pos; break;
    case viewgeo::kTop: next = 0; break;
    // The strip height overshoots on purpose, and the clamp below brings it back to strip -
    // client, the last full page.
    case viewgeo::kBottom: next = strip; break;
    default: break;
    }
    return ClampOffset(next, strip, client);
}

int HitTest(const std::vector<Entry>& table, int x, int y) {
    // A one-row window at y gives the few entries that can hold the point. The strict comparisons
    // below then leave out edges and the label band under each entry.
    const Range r = VisibleRange(table, y, y + 1);
    for (int i = std::max(0, r.first); r.first >= 0 && i <= r.last; ++i) {
        const Entry& e = table[size_t(i)];
        if (x > e.left && x < e.right && y > e.top && y < e.bottom) return i;
    }
    return -1;
}

int RecenterOffset(const Entry& e, int offset, int client, int strip) {
    // For example, an entry at rows 1000..1100 with a 400-row client gives centred = 1050 - 200 =
    // 850.
    const int centred = (e.top + e.bottom) / 2 - client / 2;
    // The entry reaches below the visible rows, so the centred offset is clamped to both ends of
    // the strip.
    if (e.bottom > offset + client) return std::max(0, std::min(centred, strip - client));
    // The entry starts above the visible rows. Centring upwards can only overshoot towards 0.
    if (e.top < offset) return std::max(0, centred);
    return offset;
}

}  // namespace thumbgeo

// ---------------------------------------------------------------- the view

using thumbgeo::Entry;

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBackground = 0xFFFFFF;
}  // namespace

CThumbnailView::CThumbnailView() = default;

CThumbnailView::~CThumbnailView() {
    // Unregisters from the page view's thumbnails so that they hold no pointer to this view after
    // it is gone.
    if (m_pVrView) m_pVrView->Thumbnails().SetView(nullptr);
}

void CThumbnailView::OnDestroy() {
    if (m_pVrView) m_pVrView->Thumbnails().SetView(nullptr);
    // Clearing the pointer here keeps the destructor from unregistering a second time.
    m_pVrView = nullptr;
    // The bar was created with the view's widget as its Qt parent, so it is not deleted here.
    m_bar = nullptr;
    CView::OnDestroy();
}

int CThumbnailView::OnCreate(LPCREATESTRUCT) {
    m_bar = new QScrollBar(Qt::Vertical, GetWidget());
    m_bar->setSingleStep(1);
    m_bar->hide();
    // Turns Qt slider actions into the viewgeo scroll codes that OnVScroll and ScrollOffset
    // understand. Actions without a code are ignored.
    QObject::connect(m_bar, &QAbstractSlider::actionTriggered, m_bar, [this](int action) {
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = viewgeo::kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = viewgeo::kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = viewgeo::kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = viewgeo::kPageDown; break;
        case QAbstractSlider::SliderMove: code = viewgeo::kThumbTrack; break;
        case QAbstractSlider::SliderToMinimum: code = viewgeo::kTop; break;
        case QAbstractSlider::SliderToMaximum: code = viewgeo::kBottom; break;
        default: break;
        }
        // Only for a drag does the slider's own position matter: it is taken as the thumb position
        // in scroll units.
        if (code >= 0) OnVScroll(UINT(code), UINT(std::max(0, m_bar->sliderPosition())));
        // The bar shows the view's position, not its own step.
        if (action != QAbstractSlider::SliderMove) m_bar->setSliderPosition(m_offset / m_unit);
    });
    return 0;
}

void CThumbnailView::SetVrView(CVrViewerView* view) {
    // A view replaced by another is told to forget this one before the new one is registered.
    if (m_pVrView && m_pVrView != view) m_pVrView->Thumbnails().SetView(nullptr);
    m_pVrView = view;
    if (view) view->Thumbnails().SetView(this);
    RECT client;
    GetClientRect(&client);
    // Thumbnails are sized to the client width less the scroll bar, and only once the client is
    // wider than the bar.
    if (view && client.right > kBarWidth) view->Thumbnails().SetColumnWidth(client.right - kBarWidth);
    // Forces the next SyncTable to redo its work even if the table's serial is unchanged. Without
    // a view the serial reads -2, which also differs from -1.
    m_tableSerial = -1;
    Invalidate(FALSE);
}

const std::vector<Entry>* CThumbnailView::Table() const {
    return m_pVrView ? &m_pVrView->Thumbnails().Table() : nullptr;
}

int CThumbnailView::GetStripHeight() const {
    const auto* t = Table();
    return t ? thumbgeo::StripHeight(*t, PageThumbnails::kGap) : 0;
}

int CThumbnailView::GetClientHeight() const {
    RECT client;
    GetClientRect(&client);
    return client.bottom;
}

int CThumbnailView::CurrentPage() const {
    if (!m_pVrView) return -1;
    ViewStatus vs;
    m_pVrView->GetViewStatus(vs);
    return vs.page;
}

void CThumbnailView::SyncTable() {
    const auto* t = Table();
    // -2 stands for "no view" and never equals the -1 left by SetVrView, so detaching also
    // resynchronises.
    const int serial = m_pVrView ? m_pVrView->Thumbnails().TableSerial() : -2;
    if (serial == m_tableSerial) return;
    m_tableSerial = serial;
    // Pages that gave no image are asked again under the new table.
    m_noImage.clear();
    // Images of pages that keep their size stay.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // The cached page number is used as an index into the table. An image survives only if
        // that entry still has the same width and height.
        const bool keep = t && it->page < int(t->size()) && (*t)[size_t(it->page)].width == it->width &&
                          (*t)[size_t(it->page)].height == it->height;
        if (keep) {
            ++it;
            continue;
        }
        // Every cached image is counted as 4 bytes per pixel, matching the 32-bit memory DCs made
        // in OnTimer.
        m_cacheBytes -= size_t(it->width) * size_t(it->height) * 4;
        m_index.erase(it->page);
        it = m_cache.erase(it);
    }
    m_unit = thumbgeo::ScrollUnit(t ? int(t->size()) : 0);
    // A selection past the end of a shrunken table is dropped.
    if (t && m_selected >= int(t->size())) m_selected = -1;
    // Strip height and unit changed with the table, so the offset is clamped again before the
    // scroll bar is set from it.
    m_offset = thumbgeo::ClampOffset(m_offset, GetStripHeight(), GetClientHeight());
    SetScrollBar();
}

void CThumbnailView::SetScrollBar() {
    if (!m_bar) return;
    RECT client;
    GetClientRect(&client);
    const int strip = GetStripHeight();
    // Both the range and the page are counted in scroll units, with offsets divided by m_unit.
    const int range = strip / m_unit, page = client.bottom / m_unit;
    // The window system's range 0..range with a page: the last position is range - page + 1.
    const QSignalBlocker quiet(m_bar);
    // For example, a 3000-row strip and a 400-row client with unit 1 give a maximum of 2601 and a
    // page step of 400.
    m_bar->setRange(0, std::max(0, range - page + 1));
    m_bar->setPageStep(std::max(1, page));
    // The signal blocker above keeps these programmatic updates from emitting the bar's signals.
    m_bar->setValue(m_offset / m_unit);
    m_bar->setGeometry(client.right - kBarWidth, 0, kBarWidth, client.bottom);
    // The bar is shown only when the strip is taller than the client.
    m_bar->setVisible(strip > client.bottom);
}

void CThumbnailView::ScrollTo(int offset) {
    // An unchanged offset neither resets the bar nor repaints.
    if (offset == m_offset) return;
    m_offset = offset;
    SetScrollBar();
    Invalidate(FALSE);
}

void CThumbnailView::OnVScroll(UINT nSBCode, UINT nPos) {
    // Syncs first so that the unit and strip height used for the new offset are current.
    SyncTable();
    ScrollTo(thumbgeo::ScrollOffset(int(nSBCode), int(nPos), m_offset, m_unit, GetStripHeight(), GetClientHeight()));
}

BOOL CThumbnailView::OnMouseWheel(UINT, short zDelta, CPoint) {
    SyncTable();
    // A zero or negative delta counts as a page down and a positive one as a page up. The wheel is
    // always reported handled, even when nothing scrolls.
    if (GetStripHeight() > GetClientHeight()) OnVScroll(zDelta < 1 ? viewgeo::kPageDown : viewgeo::kPageUp, 0);
    return TRUE;
}

void CThumbnailView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (!m_pVrView) return;
    // Only these four keys go to the page view. Every other key is ignored here.
    if (nChar == VK_PRIOR || nChar == VK_NEXT || nChar == VK_HOME || nChar == VK_END)
        m_pVrView->OnKeyDown(nChar, nRepCnt, nFlags);
}

void CThumbnailView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // Thumbnails as wide as the column beside the scroll bar at most.
    if (m_pVrView && cx > kBarWidth) m_pVrView->Thumbnails().SetColumnWidth(cx - kBarWidth);
    // The new height cy is used directly, since the client rectangle may not yet reflect it.
    m_offset = thumbgeo::ClampOffset(m_offset, GetStripHeight(), cy);
    SetScrollBar();
}

void CThumbnailView::OnDraw(CDC* pDC) {
    RECT client;
    GetClientRect(&client);
    pDC->FillSolidRect(0, 0, client.right, client.bottom, kBackground);
    SyncTable();
    const auto* t = Table();
    if (!t) return;
    // The visible range is saved for NextMissing and the draw timer. It is recomputed only here,
    // at paint time.
    m_visible = thumbgeo::VisibleRange(*t, m_offset, m_offset + client.bottom);
    if (m_visible.first < 0) return;
    for (int i = m_visible.first; i <= m_visible.last; ++i) DrawThumbPage(*pDC, i);
    // A 1 ms timer starts making missing images as soon as the paint is done.
    if (NextMissing() >= 0) SetTimer(ID_THUMBNAIL_DRAW_TIMER, 1);
}

int CThumbnailView::NextMissing() const {
    const auto* t = Table();
    if (!t || m_visible.first < 0) return -1;
    // The size check covers a table that has shrunk since m_visible was computed. The result is an
    // entry index, not a page number.
    for (int i = m_visible.first; i <= m_visible.last && i < int(t->size()); ++i) {
        const int page = (*t)[size_t(i)].page;
        if (!m_index.count(page) && !m_noImage.count(page)) return i;
    }
    return -1;
}

void CThumbnailView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == ID_THUMBNAIL_ADJUST_TIMER) {
        // The adjust timer is one-shot: it is killed before anything else.
        KillTimer(ID_THUMBNAIL_ADJUST_TIMER);
        SyncTable();
        const auto* t = Table();
        // The re-centre is skipped if the page requested by AdjustPos is no longer the view's
        // current page.
        if (!t || m_adjustPage < 0 || m_adjustPage >= int(t->size()) || m_adjustPage != CurrentPage()) return;
        ScrollTo(thumbgeo::RecenterOffset((*t)[size_t(m_adjustPage)], m_offset, GetClientHeight(), GetStripHeight()));
        // Repaints even when the offset stays, so that the current-page frame moves.
        Invalidate(FALSE);
        return;
    }
    if (nIDEvent != ID_THUMBNAIL_DRAW_TIMER) return CView::OnTimer(nIDEvent);
    SyncTable();
    // Without a view the timer stops for good.
    if (!m_pVrView) return (void)KillTimer(ID_THUMBNAIL_DRAW_TIMER);
    // A page whose picture jobs ended is made again, with its pictures.
    EpsPictureJobs& jobs = m_pVrView->Thumbnails().jobs;
    // Forgetting a page invalidates the view. The repaint then finds the page missing, and a later
    // tick makes it again.
    for (int page : jobs.Step()) Forget(page);
    // Not ready yet: the same entry is tried again on the next tick.
    if (!m_pVrView->Thumbnails().Ready()) return;
    // Entries are made in strip order, one per tick, so that painting is never held up for long.
    const int i = NextMissing();
    if (i < 0) {
        // Only jobs are left: they are looked at less often.
        if (jobs.Running()) SetTimer(ID_THUMBNAIL_DRAW_TIMER, kJobPollMs);
        else KillTimer(ID_THUMBNAIL_DRAW_TIMER);
        return;
    }
    // The entry is copied by value before Create is called.
    const Entry e = m_pVrView->Thumbnails().Table()[size_t(i)];
    std::unique_ptr<CDC> image;
    // Create's sign chooses the case: negative means a job is still running, positive means an
    // image is available, and zero means none, recorded in m_noImage.
    const int made = m_pVrView->Thumbnails().Create(e.page);
    // Its job runs: looked at again later.
    if (made < 0) return (void)SetTimer(ID_THUMBNAIL_DRAW_TIMER, kJobPollMs);
    if (made > 0) image = CreateMemoryDC(e.width, e.height, 32);
    if (image) {
        // White first, so whatever the copy below leaves uncovered stays white.
        image->FillSolidRect(0, 0, e.width, e.height, kWhite);
        if (m_pVrView->Thumbnails().InDC()) {
            image->BitBlt(0, 0, e.width, e.height, &m_pVrView->Thumbnails().DC(), 0, 0, SRCCOPY);
        } else if (const BITMAPINFO* info = m_pVrView->Thumbnails().Info(); info && m_pVrView->Thumbnails().Bits()) {
            image->SetStretchBltMode(COLORONCOLOR);
            // The absolute value covers bitmaps stored top-down with a negative height.
            image->StretchDIBits(0, 0, e.width, e.height, 0, 0, info->bmiHeader.biWidth,
                                 std::abs(info->bmiHeader.biHeight), m_pVrView->Thumbnails().Bits(), info,
                                 DIB_RGB_COLORS, SRCCOPY);
        }
        Store(e.page, e.width, e.height, std::move(image));
    } else {
        m_noImage.insert(e.page);
    }
    // Only this entry is drawn, straight to the window, instead of invalidating the whole view.
    CClientDC dc(this);
    DrawThumbPage(dc, i);
}

void CThumbnailView::Forget(int page) {
    const auto it = m_index.find(page);
    if (it == m_index.end()) return;
    // Uses the same 4-bytes-per-pixel accounting as Store and SyncTable.
    m_cacheBytes -= size_t(it->second->width) * size_t(it->second->height) * 4;
    m_cache.erase(it->second);
    m_index.erase(it);
    // Repaints so the forgotten slot shows blank until the image is remade.
    Invalidate(FALSE);
}

CThumbnailView::Cached* CThumbnailView::Find(int page) {
    auto it = m_index.find(page);
    if (it == m_index.end()) return nullptr;
    // Moving the node to the front marks it most recently used. List nodes do not move, so the
    // iterators in m_index stay valid.
    m_cache.splice(m_cache.begin(), m_cache, it->second);
    return &*it->second;
}

void CThumbnailView::Store(int page, int width, int height, std::unique_ptr<CDC> dc) {
    // A page stored twice replaces its old image and its old byte count.
    if (auto it = m_index.find(page); it != m_index.end()) {
        m_cacheBytes -= size_t(it->second->width) * size_t(it->second->height) * 4;
        m_cache.erase(it->second);
        m_index.erase(it);
    }
    m_cache.push_front(Cached{page, width, height, std::move(dc)});
    m_index[page] = m_cache.begin();
    // With the 16 MiB default budget, 200 x 280 images of 224000 bytes each allow 74 to stay. The
    // 75th added evicts the oldest.
    m_cacheBytes += size_t(width) * size_t(height) * 4;
    // The least recently used go first; the newest always stays.
    while (m_cacheBytes > m_cacheBudget && m_cache.size() > 1) {
        const Cached& old = m_cache.back();
        m_cacheBytes -= size_t(old.width) * size_t(old.height) * 4;
        m_index.erase(old.page);
        m_cache.pop_back();
    }
}

void CThumbnailView::FrameEntry(CDC& dc, const Entry& e, COLORREF colour) {
    CPen pen(PS_SOLID, 1, colour);
    CPen* oldPen = dc.SelectObject(&pen);
    // The null brush outlines the entry without painting over its image.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    const int top = e.top - m_offset, bottom = e.bottom - m_offset;
    // The frame lies one pixel outside the entry on every side.
    dc.Rectangle(e.left - 1, top - 1, e.right + 1, bottom + 1);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CThumbnailView::DrawThumbPage(CDC& dc, int entry) {
    const auto* t = Table();
    if (!t || entry < 0 || entry >= int(t->size())) return;
    const Entry& e = (*t)[size_t(entry)];
    const int top = e.top - m_offset;
    // The shadow is drawn first and offset, so the image drawn over it leaves only an edge
    // showing.
    dc.FillSolidRect(e.left + PageThumbnails::kShadowOffset, top + PageThumbnails::kShadowOffset, e.width, e.height,
                     PageThumbnails::kShadow);
    // Find also moves the image to the front of the cache, so every paint refreshes its recency.
    if (Cached* c = Find(e.page)) dc.BitBlt(e.left, top, e.width, e.height, c->dc.get(), 0, 0, SRCCOPY);
    else dc.FillSolidRect(e.left, top, e.width, e.height, kWhite);
    const bool current = e.page == CurrentPage();
    // Pages other than the current one get a frame of colour 0.
    FrameEntry(dc, e, current ? kCurrentFrame : 0);
    DrawLabel(dc, e);
}

void CThumbnailView::DrawLabel(CDC& dc, const Entry& e) {
    // The page number in its box below the thumbnail.
    const int bottom = e.bottom - m_offset;
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    const int mid = e.right / 2;
    // The box spans mid - 4 to mid + 26. Its centre, mid + 11, is where the centred text is
    // anchored, and its 14 rows fit inside kLabelHeight.
    dc.Rectangle(mid - 4, bottom + 1, mid + 26, bottom + 15);
    CFont font;
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc.SetTextAlign(TA_CENTER | TA_TOP);
    const COLORREF oldColour = dc.SetTextColor(0);
    char label[16];
    std::snprintf(label, sizeof label, "%d", e.page + 1);
    dc.TextOut(mid + 11, bottom + 1, label);
    dc.SetTextColor(oldColour);
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CThumbnailView::DrawSelectionRect(int page) {
    const auto* t = Table();
    if (!t || page < 0 || page >= int(t->size())) return;
    CClientDC dc(this);
    // The old selection's frame is redrawn in colour 0 before the new page is framed.
    if (m_selected >= 0 && m_selected < int(t->size()) && m_selected != page)
        FrameEntry(dc, (*t)[size_t(m_selected)], 0);
    FrameEntry(dc, (*t)[size_t(page)], kCurrentFrame);
    m_selected = page;
}

void CThumbnailView::OnLButtonUp(UINT, CPoint point) {
    SyncTable();
    const auto* t = Table();
    if (!t) return;
    // Window coordinates become strip rows by adding the offset.
    const int i = thumbgeo::HitTest(*t, point.x, point.y + m_offset);
    if (i < 0) return;
    const int page = (*t)[size_t(i)].page;
    // The selection is framed at once, before the page view is asked to change page.
    DrawSelectionRect(page);
    m_pVrView->GotoPage(page);
}

void CThumbnailView::AdjustPos(int page) {
    m_adjustPage = page;
    // Calling again within the second restarts the timer, and only the last page given is
    // re-centred.
    SetTimer(ID_THUMBNAIL_ADJUST_TIMER, 1000);
}
