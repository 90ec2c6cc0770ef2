// PageSet: what the page view does its own way for each kind of document,
// behind one interface. The view makes one page set when it learns the
// document's kind (CVrViewerView::SetDocType, through MakePageSet) and
// forwards to it: laying out a request into the view's status, painting the page, printing, the
// first page to show, thumbnails, the kind's saved settings and its
// preference sheet. Each kind has its own file pair holding all of its
// behaviour: DviPages draws DVI pages from the document's reader in slices
// under the page-parts timer (DviPages.h); ImagePages shows one image per
// page (ImagePages.h), which TiffPages decodes from TIFF pages (TiffPages.h)
// and PsPages renders from PDF pages (PostScript once converted) with
// Ghostscript (PsPages.h, with RawPsPages); each keeps its own drawing or
// image state. What they share are small services: the print job
// (ViewPrint.h), the settings store (ViewSettings.h) and the thumbnail table
// (PageThumbnails.h). The base class is a document whose kind is not yet
// known or not shown; PackedPages a packed file still arriving.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/String8.h"
#include "dvilib/EpsPictureJobs.h"
#include "platform/core/CString.h"
#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/ViewState.h"

class CDC;
class CVrViewerView;
class InteractionTool;
class PageSurface;
struct StatusChange;
class ViewerDvi;
struct ViewRequest;
struct ViewStatus;

class PageSet {
public:
    explicit PageSet(CVrViewerView& view) : m_view(view) {}
    virtual ~PageSet() = default;
    PageSet(const PageSet&) = delete;
    PageSet& operator=(const PageSet&) = delete;

    // ---- what the kind offers ----
    // Search finds text on the pages.
    virtual bool SearchesText() const { return false; }
    // The pages are set in fonts: Document Information lists them (and the
    // pictures), and the preference sheet has the paper, magnifier and font
    // pages.
    virtual bool UsesFonts() const { return false; }
    // The page is drawn by the view's page drawer into its page surface:
    // copying and the marks over the page read it there.
    virtual bool DrawsOnSurface() const { return false; }
    // The pages can be shown: pages read from the document's DVI reader once
    // it has a file open.
    virtual bool PagesReady() const { return true; }
    // The page count of the document's DVI reader, when the pages are read
    // from it and it has a file open.
    virtual std::optional<int> ReaderPageCount() const { return std::nullopt; }
    // Ghostscript renders the document (its depth is a saved setting).
    virtual bool UsesGhostscript() const { return false; }
    // The pointer over the page shows PDF links.
    virtual bool ShowsPdfLinkCursor() const { return false; }
    // The tool of an interaction mode (ViewCommandIds.h) on the kind's pages
    // (InteractionTool.h): here a click follows a PDF link in every mode,
    // and a drag in image mode marks a rectangle first.
    virtual std::unique_ptr<InteractionTool> MakeTool(int mode);
    // The mode's command is offered: view and image selection on every kind.
    virtual bool OffersMode(int mode) const { return mode == kModeView || mode == kModeImage; }
    // The band's shown state is kept in the settings.
    virtual bool KeepsToolbarSetting() const { return true; }

    // ---- the kind's life ----
    // The set was just made for the view's document.
    virtual void Start() {}
    // The kind's layout: turns a request into the view's status (the view's
    // SetStatus calls it and tells the status's listeners what changed). A
    // kind with no pages to show takes nothing.
    virtual void Layout(const ViewRequest&) {}
    // Shows the first page the request names once it has arrived.
    virtual void FindInitialViewTarget() {}
    // A new request may bring new highlight words: they are found again.
    virtual void ForgetHighlights() {}
    // Pages drawn ahead are forgotten and their memory freed (the reader is
    // about to close, the drawing surfaces go).
    virtual void ReleasePrepared() {}
    // The pages drawn ahead whole for the page's zoom, size and margins.
    virtual std::vector<int> PreparedPages() const { return {}; }
    // A side file the page waits for (DVI pictures); its arrival, reported
    // to RedrawIfAwaited, redraws the page.
    virtual void AwaitFile(const String8&) {}
    virtual void RedrawIfAwaited(const String8&) {}
    // The highlight rectangles (page pixels) of each slot, as last computed.
    virtual const std::vector<std::vector<RECT>>& HighlightRects() const;
    // The page count went from previous to count.
    virtual void PageCountChanged(int previous, int count);
    // Paints the shown page; false when there is none to paint.
    virtual bool Paint(CDC&, const RECT&, const ViewStatus&) { return false; }
    // The File Print command.
    virtual void Print() {}
    // The kind's saved settings.
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    // The kind has a preference sheet.
    virtual bool HasOptions() const { return false; }
    // Thumbnail sizes of count pages (pixels); the image of one (1), none
    // (0), or -1 while its job runs.
    virtual std::vector<std::pair<int, int>> ThumbnailSizes(int count);
    virtual int CreateThumbnail(int) { return 0; }
    // The thumbnail is left in the view's thumbnail DC (else in its DIB).
    virtual bool ThumbnailInDC() const { return false; }
    // The thumbnail strip closed: the jobs of its thumbnails end now.
    virtual void EndThumbnailJobs() {}

    // ---- PDF links (PsPages) ----
    // Sets the link cursor over a PDF link at a client point; true when it did.
    virtual bool SetPdfLinkCursor(POINT) { return false; }
    // Follows the PDF link at a client point: its page, or the browser for
    // an address.
    virtual void FollowPdfLink(CPoint) {}

    // ---- the page's image (TIFF and PDF pages) ----
    virtual bool HasImage() const { return false; }
    // Draws the image stretched over the page, its corner at (x, y).
    virtual void StretchImage(CDC&, int, int) const {}
    // A page is being rendered (thumbnails wait).
    virtual bool Rendering() const { return false; }

    // ---- progressive drawing (DVI pages) ----
    // Draws the next undrawn part of the page: 1 when it did some work.
    virtual int DrawNextPart() { return 0; }
    // Draws the magnifier's page when the shown page changed since.
    virtual void PrepareGlass() {}
    // A tick of the page-parts timer: the next part, then the timer slowed
    // or stopped when nothing is left that a tick can draw.
    void PartsTimer();

    // ---- Ghostscript jobs ----
    // A tick of the job timer: the kind's jobs moved on; the timer stops
    // when none is left.
    void JobTimer();

protected:
    // The request's fields every kind with pages takes as they are: the fit
    // mode, the scroll bars, the toolbar and the band, the home position and
    // the workspace colour.
    void TakeSharedFields(const ViewRequest& r);
    // The page a request asks for (else the one shown) within the
    // document's pages: the one rule of every kind.
    int RequestedPage(const ViewRequest& r) const;
    // Starts the page-parts timer at full speed.
    void StartPartsTimer();
    // Starts the job timer (a tick every kJobPollMs).
    void StartJobTimer();
    static constexpr UINT kJobPollMs = 10;
    // Moves the kind's jobs on without waiting; true while some are left.
    virtual bool StepJobs() { return false; }
    // Every part of the page is drawn.
    virtual void PageSettled() {}
    // What the drawn parts show is repainted when it is due.
    virtual void FlushDrawnPage() {}

    CVrViewerView& m_view;
    // The timer ticks slowly: only pictures that may still come are left.
    int m_slowRetries = 0;
};

// A packed (gzip) document whose content is still to arrive.
class PackedPages : public PageSet {
public:
    using PageSet::PageSet;
    bool KeepsToolbarSetting() const override { return false; }
    void Print() override;
};

// The page set of a document kind (ViewStatus.h).
std::unique_ptr<PageSet> MakePageSet(int kind, CVrViewerView& view);
