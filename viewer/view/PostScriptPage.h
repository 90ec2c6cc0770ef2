// Pages of PDF documents (PostScript is converted to PDF first) rendered by
// Ghostscript in-process into DIBs: a probe pass that only measures the page
// when the page is to fit a box, then the rendering pass. Also the mapping of
// view pixels to PDF user space that the link cursor uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/String8.h"
#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSChildJob.h"

// The 40-byte header, 256 colours and 4 spare bytes.
inline constexpr size_t kPsPageInfoBytes = 1068;
// The largest page bitmap rendered for the view.
inline constexpr size_t kPsPageMaxBytes = size_t(512) << 20;

// Notes the size of the first page output.
class PageSizeProbe : public GS::PageOutputter {
public:
    void OnPageSize(GS* gs, int width, int height) override;
    int IsDone(GS*) override { return m_width > 0; }
    int m_width = -1, m_height = -1;
};

// Copies the first page's bitmap out of the Ghostscript device.
class PageRowCollector : public GS::PageOutputter {
public:
    PageRowCollector(int bitsPerPixel, int ownsBuffers) : m_bitsPerPixel(bitsPerPixel), m_ownsBuffers(ownsBuffers) {}
    void OnPage(GS* gs, int width, int height) override;
    int IsDone(GS*) override { return 0; }

    int m_bitsPerPixel;
    std::vector<uint8_t> m_header;        // kPsPageInfoBytes once a page arrived
    std::unique_ptr<uint8_t[]> m_bits;    // stride x height
    int m_pageTaken = 0;
    int m_width = 0, m_height = 0;
    int m_ownsBuffers;
};

// Bytes of one row of a DIB of that depth (1, 4, 8, else 24 bits).
int PsRowStride(int width, int bitsPerPixel);

// The fit of a page measured at 100 dpi (w100 x h100 pixels) into a box at
// the given resolutions (dots per inch); box sides below 1 are free.
struct PsPageFit {
    int xRes = 0, yRes = 0;       // resolutions to render at
    int boxWidth = 0, boxHeight = 0;
    int fitted = 0;               // 1: render into boxWidth x boxHeight (-g)
    double scale = 1.0;
    int scale10000 = 10000;       // scale x 10000, rounded half away from zero
};
PsPageFit FitPostScriptPage(int w100, int h100, int xRes, int yRes, int boxWidth, int boxHeight);

// The job arguments of the two passes (page 0-based); empty when the joined
// line would exceed 999 characters.
std::vector<String8> PsProbeJobArgs(const char* libPath, int page);
std::vector<String8> PsRenderJobArgs(const char* libPath, int bitsPerPixel, int xRes, int yRes, int page,
                                     const PsPageFit* fit);
// Anti-aliasing asked of the display device at 8 and more bits per pixel.
inline constexpr char kPsAntiAliasCommand[] =
    "mark /GraphicsAlphaBits 4 /TextAlphaBits 4 currentdevice putdeviceprops pop\n";

// A view pixel of the page bitmap (x from the left, y from the top) in PDF
// user space: pageHeight - y counts from the bottom; the page was rendered at
// dpi x DispMag x 0.0001 dots per inch (resolution x 0.0001 = dpi).
void PsPixelToLogical(int x, int y, int pageHeight, int resolutionX, int resolutionY, int dispMag, int* lx, int* ly);

// The rendering of page (0-based) of the PDF file at bitsPerPixel and the
// resolutions (dots per inch), as Ghostscript jobs the caller moves on; with
// a box side above 0 the page is first measured and then fitted into the
// box. Each pass may take the page time limit. Destroying it ends a job
// still running.
class PostScriptPageJob {
public:
    enum class State { Running, Rendered, Failed, TimedOut, Stopped };
    // page: the document's page; pageInFile: where it stands in file (page
    // when not given).
    PostScriptPageJob(const char* file, int page, int bitsPerPixel, int xRes, int yRes, int boxWidth, int boxHeight,
                      int pageInFile = -1);
    ~PostScriptPageJob();
    PostScriptPageJob(const PostScriptPageJob&) = delete;
    PostScriptPageJob& operator=(const PostScriptPageJob&) = delete;
    // Moves the job on, waiting at most waitMs; true once it has ended.
    bool Step(int waitMs);
    State GetState() const { return m_state; }
    int Page() const { return m_page; }
    // Holds what keeps the file (its folder) while the job lives.
    void KeepFile(std::shared_ptr<const void> keeper) { m_fileKeeper = std::move(keeper); }
    // Once Rendered: the header (1068 bytes) and rows, and the scale applied
    // x 10000.
    std::vector<uint8_t> info;
    std::unique_ptr<uint8_t[]> bits;
    int scale10000 = 10000;

private:
    // Starts the rendering pass at fit.
    void StartRender();
    std::string m_file;
    std::shared_ptr<const void> m_fileKeeper;
    int m_page, m_filePage, m_bitsPerPixel;
    PsPageFit m_fit;
    State m_state = State::Running;
    std::unique_ptr<PageSizeProbe> m_probe;
    std::unique_ptr<PageRowCollector> m_collector;
    std::unique_ptr<GSJob> m_job;
};

// How long one pass of a page may take (60 seconds unless set); returns the
// limit set before.
int SetPostScriptPageTimeLimit(int milliseconds);
int PostScriptPageTimeLimit();

// Renders page (0-based) of the PDF file at bitsPerPixel and the
// resolutions (dots per inch); with a box side above 0 the page is
// fitted into the box. 1 with the header (1068 bytes) and rows handed
// out, and *scale (when given) the scale applied x 10000; 0 otherwise.
// Waits for the jobs: for the print path.
int RenderPostScriptPage(const char* file, int page, int bitsPerPixel, int xRes, int yRes, int boxWidth,
                         int boxHeight, std::vector<uint8_t>* info, std::unique_ptr<uint8_t[]>* bits, int* scale);

// Whether the Ghostscript library loads (tests replace it to inject a
// missing library); returns the one installed before.
std::function<bool()> SetGhostscriptProbe(std::function<bool()> probe);
// The Ghostscript library loads.
bool IsGhostscriptInstalled();

// A PostScript or PDF page's thumbnail size at 10 %: the current page's size
// (pageWidth x pageHeight at DispMag) scaled to 10 %.
void PsThumbnailSize(int pageWidth, int pageHeight, int dispMag, int* width, int* height);
