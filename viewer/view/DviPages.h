// DviPages: DVI pages drawn from the document's reader in slices under the
// page-parts timer, with their highlight words, pages drawn ahead into spare
// surfaces, printing, settings and thumbnails.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "base/String8.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/DC.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/SpareSurfaces.h"
#include "viewer/view/ViewState.h"

class InteractionTool;
class PageSurface;
struct ViewRequest;
struct ViewStatus;

class DviPages : public PageSet {
public:
    using PageSet::PageSet;
    bool SearchesText() const override { return true; }
    bool UsesFonts() const override { return true; }
    bool DrawsOnSurface() const override { return true; }
    bool PagesReady() const override { return ReaderPageCount().has_value(); }
    std::optional<int> ReaderPageCount() const override;
    // Every mode, each under the note icons (DviPageTool).
    std::unique_ptr<InteractionTool> MakeTool(int mode) override;
    bool OffersMode(int) const override { return true; }
    void Layout(const ViewRequest& r) override;
    void FindInitialViewTarget() override;
    void ForgetHighlights() override { m_highlights.page = -1; }
    void ReleasePrepared() override { ForgetPrepared(true); }
    std::vector<int> PreparedPages() const override;
    void AwaitFile(const String8& address) override { m_awaitedFile = address; }
    void RedrawIfAwaited(const String8& address) override;
    const std::vector<std::vector<RECT>>& HighlightRects() const override { return m_highlights.rects; }
    void PageCountChanged(int previous, int count) override;
    bool Paint(CDC& dc, const RECT& area, const ViewStatus& vs) override;
    void Print() override { PrintDviDocument(); }
    void PrintDviDocument();
    void LoadSettings() override;
    void SaveSettings() override;
    bool HasOptions() const override { return true; }
    int CreateThumbnail(int page) override;
    bool ThumbnailInDC() const override { return true; }
    int DrawNextPart() override;
    void PrepareGlass() override;

protected:
    void FlushDrawnPage() override;
    bool StepJobs() override;
    void PageSettled() override;

private:
    using Clock = std::chrono::steady_clock;
    // A page is first shown when its text is drawn or after a frame, and
    // repainted at most once per frame while it is drawn.
    static constexpr Clock::duration kFrame = std::chrono::milliseconds(16);
    // Text drawn per timer tick: the window answers input between ticks.
    static constexpr Clock::duration kTick = std::chrono::milliseconds(8);

    // The page area's size (0 x 0 before the window exists) and a page
    // bitmap too large to make.
    struct Area {
        int width = 0, height = 0;
        bool tooLarge = false;
    };
    // The paper of a page: its own, or else the document's; paper when
    // neither says.
    PaperSize ChoosePaper(ViewerDvi& reader, int page, const PaperSize& paper, const ViewStatus& old) const;
    // The request's fields only DVI pages have, taken as they are, and the
    // page's paper.
    void TakeDviFields(const ViewRequest& r, const PaperSize& paper);
    // The zoom, the surfaces' sizes and the scroll position.
    Area SizeSurfaces(const ViewRequest& r, const ViewStatus& old);
    // The page bitmap at its new size; false (reported, nothing to draw)
    // when it cannot be made.
    bool MakePageBitmap(bool tooLarge);
    // The magnifier's bitmap, monochrome when colour fails.
    void MakeGlassBitmap();
    // Opens the page drawer on the shown page and draws its first text;
    // true when parts are left for the timer.
    bool DrawPage(ViewerDvi& reader, const String8& target, bool hasTarget);
    // Scrolls to the tag the drawer found.
    void ScrollToTarget(const Area& area);
    // A new page at the same zoom and place: its visible part is invalidated,
    // or the page area (band and bars kept) while overlays were or are shown.
    void InvalidateNewPage(bool overlaysBefore);
    // Note icons, search or selection marks or highlight words are shown:
    // they may reach past the page's edge.
    bool OverlaysShown() const;

    // The document's highlight words on the shown page, in their slots'
    // colours (found by ViewHighlights.h); on the glass's page bitmap.
    void DrawTextHighlights(CDC& dc, const ViewStatus& vs);
    void DrawGlassHighlights();
    HighlightState m_highlights;
    // The side file the page waits for (empty: none).
    String8 m_awaitedFile;

    // The surface's drawer closed and its bitmap made afresh at its size.
    bool RecreateSurfaceBitmap(PageSurface& surface, int mono);
    // Closes the surface's drawer and opens it on page (reader null: none);
    // true when it opened and the page's parts are to draw.
    bool StartSurface(PageSurface& surface, ViewerDvi* reader, const String8& target, int page);
    // Text slices of a surface until its text is drawn or the budget has
    // passed (at least one).
    int DrawTextSlice(PageSurface& surface, Clock::duration budget);
    // The page's visible part repainted with what was drawn: now, or when a
    // frame has passed since the last repaint (else it waits for a later
    // call or the flush).
    void RepaintDrawnPage(bool now);
    void FlushPageRepaint();
    // A surface's next picture; see DrawNextPart.
    void DrawPictures(PageSurface& surface, int& pictureDrawn, int& reachedEnd);
    // Ends the drawing of a surface that threw; reports once per page.
    void DrawFailed(PageSurface& surface, const char* message);

    int m_pageRepaintPending = 0;
    Clock::time_point m_lastPageRepaint;
    // A page that failed to draw reports once.
    int m_failedPage = -1;

    // The neighbour pages drawn ahead, once the shown page has settled and
    // the window has been idle, into the spares: the next page, then the
    // previous one, a tick's worth at a time; pages a spare holds already
    // are not drawn again. True while some is left.
    bool PrepareNeighbours();
    // A spare opened on page for key; false when it cannot be.
    bool StartSpare(SpareSurface& spare, ViewerDvi& reader, int page, const SurfaceKey& key);
    // The key a surface's drawing of reader's page is made for now.
    SurfaceKey KeyOf(const PageSurface& surface, const ViewerDvi* reader) const;
    // The shown page taken from the spare that holds it for the page
    // surface's key, whose page goes into that spare when it is complete;
    // false when none holds it (or the page surface has no open page).
    bool TakePreparedPage(ViewerDvi& reader);
    // The spares forget their pages, and with release free their memory.
    void ForgetPrepared(bool release);
    // The neighbours' pictures whose jobs ended are drawn on their spares.
    void StepPreparedJobs();
    SpareSurfaces m_spares;
    // False: no page is drawn ahead (VELORAN_PREPARE_PAGES=0, for the
    // benchmark's turns that draw).
    const bool m_prepareEnabled = PreparingEnabled();
    static bool PreparingEnabled();
    // The page settled then; its neighbours are due (a zero time: not due).
    Clock::time_point m_settledAt;
    // The neighbours are being drawn ahead.
    bool m_preparing = false;
    static constexpr Clock::duration kIdleBeforePreparing = std::chrono::milliseconds(30);
};
