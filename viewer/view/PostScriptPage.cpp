/*
 * Renders one PDF page through Ghostscript jobs. An optional probe pass notes the page size at 100
 * dpi, FitPostScriptPage turns that size and a box into resolutions, and the render pass copies
 * the device bitmap into a DIB header and rows. PostScriptPageJob runs these passes as a state
 * machine that the caller advances with Step, and RenderPostScriptPage simply loops Step until the
 * job ends. The argument, stride and coordinate helpers are pure functions. The Ghostscript probe
 * hook and the page time limit are shared process-wide state.
 */
#include "viewer/view/PostScriptPage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/ghostscript/GSChildJob.h"
#include "platform/ghostscript/GSJobArgs.h"
#include "platform/ui/AfxIds.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/DocStrings.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;

namespace {

constexpr int kLongestJobLine = 999;
// How long Ghostscript may take over one pass of a page.
std::atomic<int> g_pageTimeLimitMs{60000};

// The arguments, or none when their line is too long.
std::vector<String8> WithinLimit(std::vector<String8> args) {
    // Counts each argument plus one joining space, less one for the last. A line over 999
    // characters clears every argument, and the callers treat that as failure.
    size_t length = 0;
    for (const String8& a : args) length += size_t(a.GetLength()) + 1;
    if (length - 1 > size_t(kLongestJobLine)) args.clear();
    return args;
}

// The page view's job line up to the depth: the program, the library path
// and the bitmap device.
GSCommandLine PageJobLine(const char* libPath) {
    GSCommandLine line("gswin.exe");
    line.Library(libPath).Add("-sDEVICE=mswindll").Safer();
    line.Add("-dNOPLATFONTS").Add("-dQUIET").Add("-dNOPAUSE").Add("-dBATCH");
    return line;
}

}  // namespace

// ------------------------------------------------------------ the outputters

void PageSizeProbe::OnPageSize(GS*, int width, int height) {
    // Keeps only the first size reported. IsDone reports done once a width has arrived.
    if (m_width < 0) {
        m_width = width;
        m_height = height;
    }
}

int PsRowStride(int width, int bitsPerPixel) {
    const int64_t w = std::max(width, 0);
    int64_t stride;
    switch (bitsPerPixel) {
    // Rows are padded to 4 bytes. At 1 bit, width 100 gives (131/32)*4 = 16 bytes; at 24 bits,
    // width 100 gives (303/4)*4 = 300 bytes.
    case 1: stride = (w + 31) / 32 * 4; break;
    case 4: stride = (w + 7) / 8 * 4; break;
    case 8: stride = (w + 3) / 4 * 4; break;
    default: stride = (w * 3 + 3) / 4 * 4; break;
    }
    // The 64-bit arithmetic lets a huge width return -1 instead of wrapping.
    return stride > INT32_MAX ? -1 : int(stride);
}

void PageRowCollector::OnPage(GS* gs, int width, int height) {
    // With owned buffers only the first page is taken. The flag is set before the size checks, so
    // an empty page still uses up that turn.
    if (m_ownsBuffers && m_pageTaken) return;
    m_pageTaken = 1;
    if (width < 1 || height < 1) return;
    m_width = width;
    m_height = height;
    const int stride = PsRowStride(width, m_bitsPerPixel);
    // A page over 512 MiB, or one whose stride does not fit, leaves nothing collected, and Step
    // reads that as failure.
    if (stride < 0 || size_t(stride) * size_t(height) > kPsPageMaxBytes) return;
    const size_t bytes = size_t(stride) * size_t(height);
    m_header.assign(kPsPageInfoBytes, 0);
    // The nothrow allocation makes an out-of-memory case return with an empty header, which is the
    // same failure signal.
    m_bits.reset(new (std::nothrow) uint8_t[bytes]);
    if (!m_bits) {
        m_header.clear();
        return;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_header.data());
    auto* palette = reinterpret_cast<RGBQUAD*>(m_header.data() + sizeof(BITMAPINFOHEADER));
    unsigned char* row = nullptr;
    // The device is locked while its row pointer is read and copied, and unlocked on both
    // outcomes.
    gs->LockGSDevice();
    const int deviceStride = gs->GetBitmapRow(header, palette, &row, 0);
    // The device's rows are contiguous at the DIB stride of the depth asked.
    const bool ok = row && deviceStride == stride && header->biWidth == width && header->biHeight == height &&
                    header->biBitCount == (m_bitsPerPixel == 1 || m_bitsPerPixel == 4 || m_bitsPerPixel == 8
                                               ? m_bitsPerPixel
                                               : 24);
    if (ok) std::memcpy(m_bits.get(), row, bytes);
    gs->UnlockGSDevice();
    if (!ok) {
        m_bits.reset();
        m_header.clear();
    }
}

// ------------------------------------------------------------ pure arithmetic

PsPageFit FitPostScriptPage(int w100, int h100, int xRes, int yRes, int boxWidth, int boxHeight) {
    PsPageFit fit;
    fit.xRes = xRes;
    fit.yRes = yRes;
    fit.boxWidth = boxWidth;
    fit.boxHeight = boxHeight;
    if (w100 > 0 && h100 > 0 && xRes > 0 && yRes > 0 && (boxWidth > 0 || boxHeight >= 1)) {
        // A side left free gets scale 10000, so the constrained side always wins the comparison.
        const double scaleX = boxWidth > 0 ? boxWidth / (w100 * xRes * 0.01) : 10000.0;
        const double scaleY = boxHeight > 0 ? boxHeight / (h100 * yRes * 0.01) : 10000.0;
        // The tighter side sets the scale, and the other box side is derived from the page's
        // proportions. For example, a page of 850x1100 at resolution 100 in a 425x1000 box gives
        // scaleX 0.5 and scaleY about 0.909. The result is scale 0.5, boxHeight 550 and
        // resolutions 50.
        if (scaleX < scaleY) {
            fit.scale = scaleX;
            fit.boxHeight = int(double(h100) * boxWidth / w100 + 0.5);
        } else {
            fit.scale = scaleY;
            fit.boxWidth = int(double(w100) * boxHeight / h100 + 0.5);
        }
        fit.xRes = std::max(1, int(xRes * fit.scale + 0.5));
        fit.yRes = std::max(1, int(yRes * fit.scale + 0.5));
        fit.fitted = 1;
    }
    // Unfitted input keeps scale 1.0 and so 10000. The constructor relies on this, passing w100 0
    // to record only the resolutions and the box.
    fit.scale10000 = int(std::lround(fit.scale * 10000.0));
    return fit;
}

std::vector<String8> PsProbeJobArgs(const char* libPath, int page) {
    GSCommandLine line = PageJobLine(libPath);
    // The probe renders 1 bit at 100 dpi, matching the w100/h100 units of FitPostScriptPage.
    // Ghostscript numbers pages from 1.
    line.Define("BitsPerPixel", 1).Resolution(100, 100).Add("-dNOFONTMAP");
    line.Define("FirstPage", page + 1).Define("LastPage", page + 1);
    return WithinLimit(line.Args());
}

std::vector<String8> PsRenderJobArgs(const char* libPath, int bitsPerPixel, int xRes, int yRes, int page,
                                     const PsPageFit* fit) {
    GSCommandLine line = PageJobLine(libPath);
    line.Define("BitsPerPixel", bitsPerPixel).Resolution(xRes, yRes);
    line.Define("FirstPage", page + 1).Define("LastPage", page + 1);
    // Only a fitted result passes the box as the page size.
    if (fit && fit->fitted) line.PageSize(fit->boxWidth, fit->boxHeight);
    return WithinLimit(line.Args());
}

void PsPixelToLogical(int x, int y, int pageHeight, int resolutionX, int resolutionY, int dispMag, int* lx, int* ly) {
    // dispMag and the resolutions are in units of 0.0001, and y is flipped to count from the
    // bottom. For example, resolution 720000 (72 dpi) and dispMag 10000 map pixel (10, 0) on a
    // 792-high page to (10, 792).
    const double s = dispMag * 0.0001;
    const double dpiX = resolutionX * 0.0001, dpiY = resolutionY * 0.0001;
    if (s <= 0 || dpiX <= 0 || dpiY <= 0) {
        *lx = *ly = 0;
        return;
    }
    *lx = int(x * (72.0 / dpiX) / s);
    *ly = int((pageHeight - y) * (72.0 / dpiY) / s);
}

void PsThumbnailSize(int pageWidth, int pageHeight, int dispMag, int* width, int* height) {
    // For example, dispMag 5000 rounds to 50 percent, so a 1000-pixel page gives 100/50*1000*0.1 =
    // 200 pixels.
    const int percent = std::max(1, int(std::lround(dispMag / 100.0)));
    *width = int(100.0 / percent * pageWidth * 0.1);
    *height = int(100.0 / percent * pageHeight * 0.1);
}

// --------------------------------------------------------- Ghostscript

namespace {

std::function<bool()>& GhostscriptProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool GhostscriptLoads() {
    // An installed probe replaces the real check entirely. Otherwise the library is loaded on
    // first need with the app's library path, or an empty path when there is no app.
    if (const auto& probe = GhostscriptProbe()) return probe();
    GS* gs = GetGS();
    if (!gs) return false;
    if (gs->IsGSDLLLoaded()) return true;
    auto* app = CVrViewerAppBase::Get();
    return gs->LoadGSDLL(kGSLibraryName, app ? app->m_ghostscriptLibPath.c_str() : "") != 0;
}

}  // namespace

bool IsGhostscriptInstalled() { return GhostscriptLoads(); }

std::function<bool()> SetGhostscriptProbe(std::function<bool()> probe) {
    // Returns the previous probe so a caller can restore it. Installing an empty function brings
    // back the real library check.
    std::function<bool()> old = std::move(GhostscriptProbe());
    GhostscriptProbe() = std::move(probe);
    return old;
}

// ------------------------------------------------------------ the page view

int SetPostScriptPageTimeLimit(int milliseconds) { return g_pageTimeLimitMs.exchange(std::max(milliseconds, 1)); }

int PostScriptPageTimeLimit() { return g_pageTimeLimitMs.load(); }

// Both passes run in a child process, so that a file that makes Ghostscript
// crash or run on for ever costs only that child.
PostScriptPageJob::PostScriptPageJob(const char* file, int page, int bitsPerPixel, int xRes, int yRes,
                                     int boxWidth, int boxHeight, int pageInFile)
    : m_file(file ? file : ""), m_page(page), m_filePage(pageInFile < 0 ? page : pageInFile),
      m_bitsPerPixel(bitsPerPixel),
      m_fit(FitPostScriptPage(0, 0, xRes, yRes, boxWidth, boxHeight)) {
    // Invalid input fails at once. Step then returns true straight away because the state is not
    // Running.
    if (m_file.empty() || m_filePage < 0 || xRes < 1 || yRes < 1) {
        m_state = State::Failed;
        return;
    }
    // A box side above 0 asks for the probe pass first. Otherwise rendering starts unfitted at the
    // given resolutions.
    if (boxWidth > 0 || boxHeight >= 1) {
        const std::vector<String8> args = PsProbeJobArgs(GetGS()->GetRastinPath(), m_filePage);
        if (args.empty()) {
            m_state = State::Failed;
            return;
        }
        m_probe = std::make_unique<PageSizeProbe>();
        m_job = std::make_unique<GSJob>(GetGS(), args, std::string_view(), m_file.c_str(), false, m_probe.get(),
                                        PostScriptPageTimeLimit());
    } else {
        StartRender();
    }
}

PostScriptPageJob::~PostScriptPageJob() = default;

void PostScriptPageJob::StartRender() {
    // Takes the scale of the current fit, which is 10000 when no probe resized it.
    scale10000 = m_fit.scale10000;
    std::vector<String8> args =
        PsRenderJobArgs(GetGS()->GetRastinPath(), m_bitsPerPixel, m_fit.xRes, m_fit.yRes, m_filePage, &m_fit);
    if (args.empty()) {
        m_state = State::Failed;
        m_job.reset();
        return;
    }
    // Anti-aliasing, as the device properties kPsAntiAliasCommand sets.
    if (m_bitsPerPixel >= 8) {
        args.push_back("-dGraphicsAlphaBits=4");
        args.push_back("-dTextAlphaBits=4");
    }
    // Passing 1 for ownsBuffers makes the collector ignore every page after the first.
    m_collector = std::make_unique<PageRowCollector>(m_bitsPerPixel, 1);
    m_job = std::make_unique<GSJob>(GetGS(), args, std::string_view(), m_file.c_str(), false, m_collector.get(),
                                    PostScriptPageTimeLimit());
}

bool PostScriptPageJob::Step(int waitMs) {
    if (m_state != State::Running) return true;
    // Returns false while the child still runs. The end result is read only once it has finished.
    if (!m_job->Step(waitMs)) return false;
    const GSChildJob::End end = m_job->Result().end;
    if (end == GSChildJob::End::TimedOut || end == GSChildJob::End::Stopped) {
        m_state = end == GSChildJob::End::TimedOut ? State::TimedOut : State::Stopped;
        m_job.reset();
        return true;
    }
    if (m_probe) {
        // Measured: now the page itself.
        if (m_probe->m_width > 0 && m_probe->m_height > 0)
            m_fit = FitPostScriptPage(m_probe->m_width, m_probe->m_height, m_fit.xRes, m_fit.yRes, m_fit.boxWidth,
                                      m_fit.boxHeight);
        m_probe.reset();
        StartRender();
        // If the render could not start, the state is Failed and true reports the end.
        return m_state != State::Running;
    }
    m_job.reset();
    // The job fails if it ended without a collected page: none produced, too large, or a
    // mismatched device.
    if (m_collector->m_header.empty() || !m_collector->m_bits) {
        m_state = State::Failed;
        return true;
    }
    info = std::move(m_collector->m_header);
    bits = std::move(m_collector->m_bits);
    m_state = State::Rendered;
    return true;
}

int RenderPostScriptPage(const char* file, int page, int bitsPerPixel, int xRes, int yRes, int boxWidth,
                         int boxHeight, std::vector<uint8_t>* info, std::unique_ptr<uint8_t[]>* bits, int* scale) {
    PostScriptPageJob job(file, page, bitsPerPixel, xRes, yRes, boxWidth, boxHeight);
    // Polls in 50 ms steps. Any terminal state ends the loop, including a timeout of either pass.
    while (!job.Step(50)) {
    }
    if (job.GetState() != PostScriptPageJob::State::Rendered) return 0;
    // Reached only for a rendered page, so a failure leaves *scale and the outputs untouched.
    if (scale) *scale = job.scale10000;
    *info = std::move(job.info);
    *bits = std::move(job.bits);
    return 1;
}
