// ImagePages: the pages of TIFF and PDF documents, one image per page
// stretched over the page; the kinds differ in how a page's image is made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"
#include "viewer/view/PageSet.h"

struct StatusChange;
struct ViewRequest;
struct ViewStatus;

// TIFF and PDF pages: one image per page, stretched over the page.
class ImagePages : public PageSet {
public:
    using PageSet::PageSet;
    void Start() override;
    // The fit mode, the bars, the scroll position and the repaint are the
    // same for both kinds; the hooks below do the rest.
    void Layout(const ViewRequest& r) final;
    void FindInitialViewTarget() override;
    void PageCountChanged(int previous, int count) override;
    bool Paint(CDC& dc, const RECT& area, const ViewStatus& vs) override;
    bool HasOptions() const override { return true; }
    bool HasImage() const override { return m_imageBits && !m_imageInfo.empty(); }
    void StretchImage(CDC& dc, int x, int y) const override;

protected:
    // The text shown where the page has no image.
    virtual CString NoImageText() const = 0;
    // Before the zoom: the page and what the kind reads of it.
    virtual void TakePage(const ViewRequest&) {}
    // The zoom and the page's size in an area of W x H pixels (0 x 0 before
    // the window exists).
    virtual void SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) = 0;
    // After the scroll position: the page's image when the change calls for it.
    virtual void LoadImage(const StatusChange&) {}
    // The change alters what the page area shows.
    virtual bool Repaints(const StatusChange& c) const = 0;

    // The page's image: a DIB header with colours, and rows.
    std::vector<uint8_t> m_imageInfo;
    std::unique_ptr<uint8_t[]> m_imageBits;
};
