// PageThumbnails: the page view's thumbnails. The table lays out the
// thumbnail strip, one entry per page; a page's thumbnail is rendered by the
// view's page set into the DC (DVI pages) or the DIB (the others) kept here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dvilib/EpsPictureJobs.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"
#include "viewer/document/ViewerDvi.h"

class CThumbnailView;
class CVrViewerView;

// One entry per page, all 32-bit: the thumbnail's zoom (DispMag units), the
// page index and its rectangle in the thumbnail strip.
struct PageSizeEntry {
    int32_t zoom, page, width, height, left, top, right, bottom;
};

class PageThumbnails {
public:
    static constexpr int kGap = 8;
    static constexpr int kDispMag = 1000;
    static constexpr COLORREF kShadow = 0x808080;
    static constexpr int kShadowOffset = 3;

    explicit PageThumbnails(CVrViewerView& owner) : m_owner(owner) {}
    PageThumbnails(const PageThumbnails&) = delete;
    PageThumbnails& operator=(const PageThumbnails&) = delete;

    void BuildPageSizeTable();
    // The width of the thumbnail view's column: a page wider than the column
    // gets a smaller thumbnail. 0: no limit. A change rebuilds the table.
    void SetColumnWidth(int width);
    const std::vector<PageSizeEntry>& Table() const { return table; }
    // Changes whenever the table is rebuilt.
    int TableSerial() const { return serial; }
    // Renders a page's thumbnail at its entry's size: DVI pages into the
    // thumbnail DC, TIFF pages into the thumbnail DIB. 1 when there is an image,
    // -1 while its job runs (asked again later).
    int Create(int page);
    // The thumbnails can be made now (a table, a window, no page rendering).
    bool Ready() const;
    CDC& DC() { return dc; }
    // The thumbnail is left in the thumbnail DC (else in its DIB).
    bool InDC() const;
    const BITMAPINFO* Info() const;
    const uint8_t* Bits() const { return bits.get(); }
    // The thumbnail tab, told of page changes (null: none, the strip closed:
    // the jobs of its thumbnails end with their children).
    void SetView(CThumbnailView* tab);

    // The DC, bitmap and drawer DVI thumbnails are drawn with, the DIB of
    // the others, the table of the strip and the tab told of page changes.
    CDC dc;
    CBitmap bitmap;
    ViewerDviDrawer drawer;
    // The jobs of DVI thumbnails' EPS pictures (tagged with their page): a
    // thumbnail is shown without a picture still running, and made again
    // when its jobs have ended.
    EpsPictureJobs jobs;
    std::vector<PageSizeEntry> table;
    int columnWidth = 0;
    int serial = 0;  // changes whenever the table is rebuilt
    std::vector<uint8_t> info;
    std::unique_ptr<uint8_t[]> bits;
    CThumbnailView* view = nullptr;
    int memoryReported = 0;

private:
    CVrViewerView& m_owner;
};
