// PsPages: PDF pages (PostScript once converted) rendered by Ghostscript beside
// the window, one job per page and per thumbnail, with their PDF links and
// printing; RawPsPages: PostScript before its conversion, which has no pages
// to show yet but prints and keeps the same settings.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"
#include "viewer/view/ImagePages.h"
#include "viewer/view/PageSet.h"
#include "viewer/view/PostScriptPage.h"

struct StatusChange;
struct ViewRequest;
struct ViewStatus;

// PostScript before its conversion to PDF: no pages to show yet.
class RawPsPages : public PageSet {
public:
    using PageSet::PageSet;
    bool UsesGhostscript() const override { return true; }
    bool ShowsPdfLinkCursor() const override { return true; }
    void Print() override;
    void LoadSettings() override;
    void SaveSettings() override;
};

// PDF pages (PostScript once converted) rendered by Ghostscript.
class PsPages : public ImagePages {
public:
    using ImagePages::ImagePages;
    bool UsesGhostscript() const override { return true; }
    bool ShowsPdfLinkCursor() const override { return true; }
    void Start() override;
    void Print() override;
    void LoadSettings() override;
    void SaveSettings() override;
    // Pages taken back (a stopped conversion) end their jobs.
    void PageCountChanged(int previous, int count) override;
    std::vector<std::pair<int, int>> ThumbnailSizes(int count) override;
    int CreateThumbnail(int page) override;
    void EndThumbnailJobs() override { m_thumbJob.reset(); }
    bool Rendering() const override { return m_busy != 0; }
    bool SetPdfLinkCursor(POINT point) override;
    void FollowPdfLink(CPoint client) override;
    // A client point into PDF user space of the shown page; the 1-based page.
    int PageToLogical(POINT* point) const;

protected:
    // Renders the page when its zoom, depth, page or fitted box changed;
    // else the page takes its image's size.
    void SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) override;
    bool Repaints(const StatusChange& c) const override;
    CString NoImageText() const override;
    // The page's image when its job has ended.
    bool StepJobs() override;

private:
    // The PDF link's target at a client point (FindLinkAtPoint's result).
    int PdfLinkAt(POINT point, std::string* uri) const;

    int m_busy = 0;
    int m_renderState = 0;
    int m_fitWidth = 0, m_fitHeight = 0;  // the box the page was fitted to
    bool m_fitted = false;                // the page is fitted to it
    int m_imageZoom = 0;                  // the zoom of a fitted page's image (0: not fitted)
    // The page's size (and, fitted, its zoom) from its image.
    void TakeImageSize();
    // The rendering of the page shown, while it runs.
    std::unique_ptr<PostScriptPageJob> m_job;
    // Pages whose rendering failed or was stopped, and why (the document's);
    // a new one is told. The thumbnail of such a page is not tried either.
    std::map<int, std::string> m_pageFailures;
    void NoteFailure(const PostScriptPageJob& job);
    // Pages whose thumbnail failed: the strip does not try them again, and
    // the page itself is still tried at its own size and time (a thumbnail
    // that timed out is not told; one Ghostscript failed on is, as the page's
    // own problem).
    std::set<int> m_thumbFailures;
    void NoteThumbnailFailure(const PostScriptPageJob& job);
    // The thumbnail being rendered, and its size.
    std::unique_ptr<PostScriptPageJob> m_thumbJob;
    std::pair<int, int> m_thumbSize;
};
