// The thumbnail table: each page's thumbnail size and zoom, the thumbnails
// themselves rendered by the document's page set.
#include "viewer/view/PageThumbnails.h"

#include <algorithm>
#include <cstdint>

#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/VrViewerView.h"

void PageThumbnails::BuildPageSizeTable() {
    // The serial advances even when the table ends up empty, so a reader comparing TableSerial
    // also sees a cleared table.
    ++serial;
    table.clear();
    CVrViewerDoc* doc = m_owner.GetDocument();
    if (!doc || m_owner.m_pageCount <= 0) return;
    const int count = m_owner.m_pageCount;
    const std::vector<std::pair<int, int>> sizes = m_owner.m_pages->ThumbnailSizes(count);
    table.resize(size_t(count));
    // The widest thumbnail the column shows whole, its shadow included.
    const int room = columnWidth > 0 ? std::max(1, columnWidth - 2 * kGap - kShadowOffset) : 0;
    int top = kGap;
    for (int i = 0; i < count; ++i) {
        PageSizeEntry& e = table[size_t(i)];
        e.zoom = kDispMag;
        e.page = i;
        e.width = sizes[size_t(i)].first;
        e.height = sizes[size_t(i)].second;
        // Only a thumbnail wider than the room shrinks. Zoom and height scale by room/width in
        // 64-bit arithmetic. For example, width 300, height 400 and room 200 give zoom
        // 1000*200/300 = 666, height 266 and width 200.
        if (room > 0 && e.width > room) {
            e.zoom = std::max(1, int(int64_t(kDispMag) * room / e.width));
            e.height = std::max(1, int(int64_t(e.height) * room / e.width));
            e.width = room;
        }
        e.left = kGap;
        e.top = top;
        e.right = e.left + e.width;
        e.bottom = e.top + e.height;
        // The page number's label lies in the space below the thumbnail.
        top = e.bottom + thumbgeo::kLabelHeight + kGap;
    }
}

void PageThumbnails::SetColumnWidth(int width) {
    // An unchanged width does nothing. With an empty table the new width is only stored, and the
    // next build uses it.
    if (width == columnWidth) return;
    columnWidth = width;
    if (!table.empty()) BuildPageSizeTable();
}

bool PageThumbnails::Ready() const {
    return !table.empty() && m_owner.m_load.windowCreated && !m_owner.m_pages->Rendering() &&
           !m_owner.m_load.drawerReleased;
}

const BITMAPINFO* PageThumbnails::Info() const {
    return info.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(info.data());
}

int PageThumbnails::Create(int page) {
    CVrViewerDoc* doc = m_owner.GetDocument();
    if (!doc || m_owner.m_load.drawerReleased || page < 0 || page >= int(table.size())) return 0;
    const PageSizeEntry e = table[size_t(page)];
    // An entry of zero size gives 0 (no thumbnail) without asking the page set.
    if (e.width <= 0 || e.height <= 0) return 0;
    return m_owner.m_pages->CreateThumbnail(page);
}

void PageThumbnails::SetView(CThumbnailView* tab) {
    view = tab;
    // A non-null tab only replaces the pointer. Setting null clears the thumbnail EPS jobs and
    // tells the page set to end its thumbnail jobs.
    if (tab) return;
    jobs.Clear();
    m_owner.m_pages->EndThumbnailJobs();
}

bool PageThumbnails::InDC() const {
    return m_owner.m_pages->ThumbnailInDC();
}
