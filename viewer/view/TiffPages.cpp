/*
 * Binds the view's TIFF pages to libtiff. TakePage reads the requested page's width and height,
 * limited to kTiffMaxSide and swapped for quarter turns. SizePage turns them into the zoomed page
 * size. LoadImage decodes the page into m_imageBits and m_imageInfo through DecodeTiffPage, and on
 * failure puts the reason in the view, the document and the frame's status bar. Each of these
 * calls opens the document's temporary file afresh and closes it before returning. Printing
 * decodes each chosen page at full resolution and no rotation and sends it to the printer in
 * bands; thumbnails read all sizes in one pass and decode a single page at its table zoom.
 */
#include "viewer/view/TiffPages.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui/FrameWnd.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/InteractionTool.h"
#include "viewer/view/PageThumbnails.h"
#include "viewer/view/SelectionTools.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/TiffPage.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/ViewPrint.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

namespace {

// Thumbnail sizes of a TIFF file's first `count` pages, read in one pass.
std::vector<std::pair<int, int>> TiffThumbnailSizes(const char* file, int count, int rotation) {
    // Pages that are never reached (no file, unreadable size, fewer directories than count) keep 0
    // x 0.
    std::vector<std::pair<int, int>> sizes(size_t(count), {0, 0});
    TIFF* tif = file ? TIFFOpen(file, "r") : nullptr;
    if (!tif) return sizes;
    for (int i = 0; i < count; ++i) {
        uint32_t w = 0, h = 0;
        if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
            const auto side = [](uint32_t v) {
                v = std::min<uint32_t>(v, kTiffMaxSide);
                // The side is scaled by the thumbnail zoom (percent x 100) and rounded. A non-zero
                // side never drops below 1: at a zoom of 1000, 2480 gives 248 and 3 gives 0.8,
                // truncated to 0 and raised to 1.
                return v ? std::max(1, int(std::trunc(v * double(PageThumbnails::kDispMag) * 0.0001 + 0.5)))
                         : 0;
            };
            int tw = side(w), th = side(h);
            if (rotation == 1 || rotation == 3) std::swap(tw, th);
            sizes[size_t(i)] = {tw, th};
        }
        // Moves on to the next directory; once there is none, the remaining entries stay 0 x 0.
        if (!TIFFReadDirectory(tif)) break;
    }
    TIFFClose(tif);
    return sizes;
}

}  // namespace

// ----------------------------------------------------------------- the page

std::unique_ptr<InteractionTool> TiffPages::MakeTool(int mode) {
    if (mode == kModeImage) return std::make_unique<ImageSelectTool>(m_view);
    return std::make_unique<InteractionTool>(m_view);
}

void TiffPages::TakePage(const ViewRequest& r) {
    CVrViewerView& v = m_view;
    // The rotation is kept unless the request names one.
    v.m_status.page = RequestedPage(r);
    if (r.rotation) v.m_status.rotation = *r.rotation;
    // Cleared first, so a page whose size cannot be read ends up 0 x 0.
    v.m_status.tiffWidth = v.m_status.tiffHeight = 0;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc ? doc->GetTempFileName() : String8();
    if (!v.m_load.initialViewEstablished || v.m_status.page >= v.m_pageCount || file.IsNull()) return;
    if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
        uint32_t w = 0, h = 0;
        // Directories are 0-based, like m_status.page.
        if (TIFFSetDirectory(tif, tdir_t(v.m_status.page)) && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
            v.m_status.tiffWidth = int(std::min<uint32_t>(w, kTiffMaxSide));
            v.m_status.tiffHeight = int(std::min<uint32_t>(h, kTiffMaxSide));
            if (v.m_status.rotation == 1 || v.m_status.rotation == 3)
                std::swap(v.m_status.tiffWidth, v.m_status.tiffHeight);
        }
        TIFFClose(tif);
    }
}

void TiffPages::SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) {
    ViewStatus& s = m_view.m_status;
    const int zoom = r.zoom.value_or(old.DispMag);
    // Once the window exists, the zoom comes from the fit mode in DispMagSpec, the requested zoom,
    // the page size and the W x H area; before that the requested zoom is only clamped.
    s.DispMag = m_view.m_load.windowCreated ? FitDispMagTiff(s.DispMagSpec, zoom, s.tiffWidth, s.tiffHeight, W, H)
                                            : ClampDispMag(zoom);
    // DispMag is percent x 100: at 5000, a width of 2480 gives 1240.
    s.pageWidth = int(s.DispMag * double(s.tiffWidth) * 0.0001 + 0.5);
    s.pageHeight = int(s.DispMag * double(s.tiffHeight) * 0.0001 + 0.5);
}

void TiffPages::LoadImage(const StatusChange& c) {
    CVrViewerView& v = m_view;
    // Full-resolution blocks serve every zoom they are decoded for: a zoom
    // change alone decodes again only where the reduced grey block is due.
    bool sameImage = false;
    // The block is kept only when neither page nor rotation changed. A 32-bit block suits every
    // zoom; a 1-bit block suits only zooms of 100 % and above. A 1-bit block at 150 % is kept for
    // 120 % but decoded again as 4-bit grey for 80 %, and a 4-bit block is always decoded again.
    if (m_imageBits && m_imageInfo.size() >= sizeof(BITMAPINFOHEADER) && !c.page && !c.rotation) {
        const int bits = reinterpret_cast<const BITMAPINFOHEADER*>(m_imageInfo.data())->biBitCount;
        sameImage = bits == 32 || (bits == 1 && v.m_status.DispMag >= 10000);
    }
    const bool pageValid = v.m_load.initialViewEstablished && v.m_status.page < v.m_pageCount;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc ? doc->GetTempFileName() : String8();
    if (!(c.zoom || c.rotation || c.page) || sameImage || !pageValid || file.IsNull()) return;
    // The old block goes first, so a failed decode leaves no image behind.
    m_imageBits.reset();
    m_imageInfo.assign(kTiffPageInfoBytes, 0);
    std::string failure;
    if (TIFF* tif = TIFFOpen(file.c_str(), "r")) {
        if (TIFFSetDirectory(tif, tdir_t(v.m_status.page))) {
            m_imageBits = DecodeTiffPage(tif, reinterpret_cast<BITMAPINFO*>(m_imageInfo.data()),
                                         &v.m_status.rotation, &v.m_status.DispMag);
            // A failure reason is set only when the decode itself fails. If the file cannot be
            // opened or the directory cannot be set, failure stays empty: there is no image and no
            // message.
            if (!m_imageBits) failure = TiffPageFailure(tif, v.m_status.page, v.m_status.DispMag);
        }
        TIFFClose(tif);
    }
    m_pageImageFailed = !failure.empty();
    // Like a failed load: the view and the status bar say why.
    if (m_pageImageFailed) {
        v.SetStatusText(failure.c_str());
        if (doc) doc->AppendErrorText(("\n" + failure).c_str());
        if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText(failure.c_str());
    }
}

bool TiffPages::Repaints(const StatusChange& c) const {
    // Scrolling repaints only once the window exists; every page, zoom, rotation, workspace or bar
    // change does.
    return c.zoom || c.rotation || c.page || c.workspace || c.bars || (m_view.m_load.windowCreated && c.scroll);
}

CString TiffPages::NoImageText() const {
    // The status text set by LoadImage on a failed decode.
    return m_pageImageFailed ? m_view.m_statusText : CString();
}

// ----------------------------------------------------------------- printing

void TiffPages::PrintTiffDocument() {
    CVrViewerView& v = m_view;
    DocumentPrintJob* job = DocumentPrintJob::Running();
    if (!job) return;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc->GetTempFileName();
    if (file.GetLength() == 0 || v.GetPageCount() < 1) return;
    PrintChoice choice;
    // The chosen pages and the printer DC come from the print dialog; a cancelled dialog prints
    // nothing.
    if (!ChoosePrint(&v, 0, v.GetPageCount(), v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    const int physW = dc->GetDeviceCaps(PHYSICALWIDTH), physH = dc->GetDeviceCaps(PHYSICALHEIGHT);
    const int offX = dc->GetDeviceCaps(PHYSICALOFFSETX), offY = dc->GetDeviceCaps(PHYSICALOFFSETY);

    // The progress frame shows 1-based page numbers from the first to the last chosen page.
    PrintJobFrame frame(*job, &v, pages.front() + 1, pages.back() + 1);
    SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
    if (dc->StartDoc(doc->GetAddress().c_str()) <= 0) return frame.Fail();
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) {
        dc->AbortDoc();
        return frame.Fail();
    }
    // Every failure after the file is open closes it and aborts the document. A failure is not
    // reported when the person aborted the job.
    auto fail = [&] {
        TIFFClose(tif);
        dc->AbortDoc();
        if (!job->Aborted()) frame.Fail();
    };
    // The abort check runs both before and after ShowPage, because showing the page can let the
    // person cancel.
    for (int page : choice.JobPages()) {
        if (job->Aborted()) break;
        frame.ShowPage(page + 1);
        if (job->Aborted()) break;
        if (dc->StartPage() <= 0 || !TIFFSetDirectory(tif, tdir_t(page))) return fail();
        uint16_t unit = RESUNIT_INCH;
        float xRes = 0, yRes = 0;
        // When the tag is absent, the unit stays inches.
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        // A missing or non-positive x resolution becomes 72; a bad y resolution takes the x value.
        if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) || !(xRes > 0)) xRes = 72;
        if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) || !(yRes > 0)) yRes = xRes;
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        // Printer dots per page pixel. A 600 dpi printer and a page at 200 pixels per inch give 3.
        // At 80 pixels per centimetre the page has 203.2 pixels per inch, which gives about 2.95.
        const double scaleX = dpiX / (xRes * f), scaleY = dpiY / (yRes * f);
        std::vector<uint8_t> info(kTiffPageInfoBytes, 0);
        // Printing ignores the view's rotation and zoom: full resolution, no turn.
        const int rotation = 0, zoom = 10000;
        std::unique_ptr<uint8_t[]> bits =
            DecodeTiffPage(tif, reinterpret_cast<BITMAPINFO*>(info.data()), &rotation, &zoom);
        if (!bits) return fail();
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
        // biHeight is taken as an absolute value, so a negative height still gives positive rows.
        for (const TiffPrintBand& b : TiffPrintBands(h->biWidth, std::abs(h->biHeight), h->biBitCount, scaleX, scaleY,
                                                     offX, offY, physW, physH)) {
            dc->StretchDIBits(b.x, b.y, b.width, b.height, 0, b.sourceY, h->biWidth, b.sourceHeight, bits.get(),
                              reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
            // When the abort procedure returns false, the remaining bands of this page are
            // skipped.
            if (!DocumentPrintJob::PrintAbortProc(nullptr, 0)) break;
        }
        if (job->Aborted()) break;
        if (dc->EndPage() <= 0) return fail();
    }
    TIFFClose(tif);
    // The file is already closed here; an aborted job only aborts the document.
    if (job->Aborted()) {
        dc->AbortDoc();
        return;
    }
    if (dc->EndDoc() <= 0) frame.Fail();
}

// --------------------------------------------------------------- thumbnails

std::vector<std::pair<int, int>> TiffPages::ThumbnailSizes(int count) {
    CVrViewerView& v = m_view;
    const String8 file = v.GetDocument()->GetTempFileName();
    // A null file name gives all-zero sizes.
    return TiffThumbnailSizes(file.IsNull() ? nullptr : file.c_str(), count, v.m_status.rotation);
}

int TiffPages::CreateThumbnail(int page) {
    CVrViewerView& v = m_view;
    CVrViewerDoc* doc = v.GetDocument();
    // The page must index the thumbnail table; its entry supplies the zoom.
    const PageSizeEntry e = v.Thumbnails().table[size_t(page)];
    // The previous thumbnail is dropped first, so a failure leaves none.
    v.Thumbnails().bits.reset();
    v.Thumbnails().info.assign(kTiffPageInfoBytes, 0);
    const String8 file = doc->GetTempFileName();
    if (TIFF* tif = file.IsNull() ? nullptr : TIFFOpen(file.c_str(), "r")) {
        // Copied into a local because DecodeTiffPage takes a pointer. The view's current rotation
        // is used as well.
        const int zoom = e.zoom;
        if (TIFFSetDirectory(tif, tdir_t(page)))
            v.Thumbnails().bits = DecodeTiffPage(tif, reinterpret_cast<BITMAPINFO*>(v.Thumbnails().info.data()),
                                             &v.m_status.rotation, &zoom);
        TIFFClose(tif);
    }
    // An empty info tells callers that there is no thumbnail, not a zeroed header.
    if (!v.Thumbnails().bits) v.Thumbnails().info.clear();
    return v.Thumbnails().bits ? 1 : 0;
}
