/*
 * Renders PDF pages through Ghostscript jobs that run beside the window, and prints PostScript by
 * piping Ghostscript's monochrome BMP pages into the printer's device context. SizePage decides
 * whether the shown page needs a new PostScriptPageJob. StepJobs polls that job and moves a
 * finished image into m_imageInfo and m_imageBits, from which TakeImageSize reads the page's size.
 * Failures are kept per page in m_pageFailures, so a failed page is not rendered again and
 * NoImageText shows its reason. Thumbnails have their own job and failure set, and CreateThumbnail
 * is called again until its job ends.
 */
#include "viewer/view/PsPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dvilib/GSFile.h"
#include "dvilib/PrintDIB.h"
#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSChildJob.h"
#include "platform/ghostscript/GSJobArgs.h"
#include "platform/sys/Process.h"
#include "platform/ui/AfxIds.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/PageRange.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/DocStrings.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/StatusChange.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/ViewPrint.h"
#include "viewer/view/ViewSettings.h"
#include "viewer/view/VrViewerView.h"

using namespace viewgeo;
using namespace viewsettings;

namespace {

constexpr UINT kLinkCursor = 123;

// Prints only while a DocumentPrintJob is running. Its Aborted flag is checked before each copy,
// before each page, and after each page's StartPage, so a cancel takes effect at the next of those
// points and the document is aborted rather than ended.
void PrintPostScriptDocument(CVrViewerView& v) {
    DocumentPrintJob* job = DocumentPrintJob::Running();
    if (!job) return;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc->GetTempFileName();
    if (file.GetLength() == 0) return;
    // An unknown page count (0 or less) offers the print dialog a range of up to 65535 pages.
    const int count = v.GetPageCount() > 0 ? v.GetPageCount() : 65535;
    PrintChoice choice;
    if (!ChoosePrint(&v, PD_NOSELECTION, count, v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    // first and last are the 1-based numbers of the front and back entries of the chosen 0-based
    // pages.
    const int first = pages.front() + 1, last = pages.back() + 1;

    CVrViewerAppBase* app = CVrViewerAppBase::Get();
    // The console program is looked for under the Ghostscript DLL path; with no app object only
    // its bare name is used.
    std::string program = app ? app->m_gsDllPath.c_str() : "";
    program += kGSConsoleProgram;
    GSCommandLine line(program);
    // Ghostscript renders each page at the printer's full sheet size and resolution into 1-bit BMP
    // images, and LastPage stops it after the last chosen page.
    line.Add("-q").Safer().Add("-dBATCH").Add("-dNOPAUSE").Add("-sDEVICE=bmpmono");
    const int sheetW = dc->GetDeviceCaps(PHYSICALWIDTH), sheetH = dc->GetDeviceCaps(PHYSICALHEIGHT);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    line.PageSize(sheetW, sheetH);
    line.Resolution(dc->GetDeviceCaps(LOGPIXELSX), dpiY).Define("LastPage", last);
    // BMP pages on standard output; PostScript's own output goes elsewhere.
    line.DefineString("stdout", "%stderr").DefineString("OutputFile", "-");
    // Worked example: a sheet 3300 by 2550 pixels at 300 dpi gives -72 * 750 = -54000, and "-54000
    // 300 div" is -180 points, 2.5 inches down.
    if (sheetW > sheetH && dpiY > 0) {
        // A landscape sheet: the page, taken as the sheet turned, is moved
        // down so that its top lies on the sheet's top, as DVI pages do, and
        // what lies below the sheet is left out. The shift in points is a
        // quotient of integers, whatever the locale's decimal sign.
        const std::string begin = "<< /BeginPage { pop 0 " + std::to_string(-72LL * (sheetW - sheetH)) + " " +
                                  std::to_string(dpiY) + " div translate } bind >> setpagedevice";
        // FIXEDMEDIA keeps the sheet's size whatever size the document asks for; the -c code runs
        // before -f reads the file.
        line.Add("-dFIXEDMEDIA").Add("-c").Add(begin);
    }
    line.Add("-f").Add(file.c_str());
    sys::Process::Options options;
    options.argv = line.Argv();
    options.stdoutMode = sys::Process::Stream::Pipe;
    options.stderrMode = sys::Process::Stream::Null;
    // The document's PostScript may write only in a temporary folder of its own.
    GSJobFolder scratch;
    options.environment = scratch.Environment();
    // A failed StartDoc ends the print before Ghostscript is ever started.
    if (dc->StartDoc("Pdf print") <= 0) {
        AfxShowMessageBox(&v, AfxLoadString(IDS_PRINTING_ERROR), AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                          MB_ICONHAND | MB_SYSTEMMODAL);
        return;
    }
    std::unique_ptr<PrintJobFrame> frame;
    bool failed = false;
    // Each copy the destination does not make reads the pages from gs again.
    for (int copy = 0; copy < choice.copies && !job->Aborted() && !failed; ++copy) {
        sys::Process gs;
        std::string why;
        // A start failure reports Ghostscript's reason, and ends the frame if an earlier copy made
        // one.
        if (!gs.Start(options, &why)) {
            dc->AbortDoc();
            if (frame) frame->End();
            AfxShowMessageBox(&v, AfxLoadString(IDS_PRINTING_ERROR) + "\n" + why.c_str(),
                              AfxLoadString(IDS_VIEW_APP_TITLE).c_str(), MB_ICONHAND | MB_SYSTEMMODAL);
            return;
        }
        // The progress frame and the abort procedure are set up once, on the first copy whose
        // Ghostscript started.
        if (!frame) {
            frame = std::make_unique<PrintJobFrame>(*job, &v, first, last);
            SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
        }
        CGSFile pipe(gs.TakeStdout());
        CPrintDIB dib;
        // Pages are numbered from 1 in the order Ghostscript sends them. Each header read starts a
        // page, and the loop ends when no header arrives, the job is aborted, or the last chosen
        // page is done.
        for (int page = 1; !job->Aborted() && dib.ReadHeader(&pipe); ++page) {
            const bool print = IsPageInList(page - 1, int(pages.size()), pages.data());
            if (print) {
                frame->ShowPage(page);
                // A StartPage that fails because the job was aborted is not counted as a failure,
                // so a cancel shows no failure.
                if (job->Aborted() || dc->StartPage() <= 0) {
                    failed = !job->Aborted();
                    break;
                }
            }
            // Pages not in the list are still read, with a 0 flag, so the pipe advances to the
            // next header without drawing on the printer; whole is 0 when the page's rows could
            // not all be read.
            const int whole = dib.ReadPageRows(&pipe, dc->GetSafeHdc(), print ? 1 : 0);
            if (print && dc->EndPage() <= 0) {
                failed = !job->Aborted();
                break;
            }
            if (!whole) {
                failed = true;
                break;
            }
            if (page >= last) break;
        }
        // An error left in the DIB reader fails the job even when every page read returned whole.
        if (!job->Aborted() && !failed && dib.GetError() != GSPageError::None) failed = true;
        // Ghostscript gets EPIPE once the read end is gone; then it is reaped.
        pipe.Close();
        // Ghostscript gets two seconds to exit after the pipe closes; past that it is killed and
        // waited for, so no process is left running.
        if (!gs.Wait(2000)) {
            gs.Kill();
            gs.Wait();
        }
    }
    std::fflush(stdout);
    // An aborted or failed job aborts the document; only a failure that is not a cancel shows the
    // frame's failure.
    if (job->Aborted() || failed) {
        dc->AbortDoc();
        if (failed && !job->Aborted()) frame->Fail();
        return;
    }
    // A failing EndDoc also shows the frame's failure.
    if (dc->EndDoc() <= 0) frame->Fail();
}

}  // namespace

// ----------------------------------------------------------------- the page

void PsPages::Start() {
    // Start also checks that Ghostscript is installed.
    ImagePages::Start();
    m_view.Preferences().CheckGhostscriptInstalled();
}

// A new render happens only when zoom, depth, page or fitted box changed, or a redraw was asked
// for. It also requires that the first view is established, the page is within the count and it
// has a file; otherwise the page keeps its image and takes its size.
void PsPages::SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) {
    CVrViewerView& v = m_view;
    v.m_status.DispMag = ClampDispMag(r.zoom.value_or(old.DispMag));
    v.m_status.page = RequestedPage(r);
    if (r.screenDepth) v.m_status.GSScreenBitsPerPixel = *r.screenDepth;

    const bool fitMode = v.m_status.DispMagSpec == kFitWidth || v.m_status.DispMagSpec == kFitPage;
    // -1 marks a side that is not fitted: fit-width sets only the width to W, fit-page both W and
    // H.
    const int fitWidth = fitMode ? W : -1;
    const int fitHeight = v.m_status.DispMagSpec == kFitPage ? H : -1;
    // A fitted page follows the page area's size as well.
    const bool boxChanged = fitMode && (fitWidth != m_fitWidth || fitHeight != m_fitHeight);
    CVrViewerDoc* doc = v.GetDocument();
    int pageInFile = 0;
    std::shared_ptr<const void> keeper;
    // keeper holds whatever keeps the page's file in place; it is handed to the job, so the file
    // lasts as long as the job does.
    const String8 file = doc ? doc->GetPdfPageFile(v.m_status.page, &pageInFile, &keeper) : String8();
    if (!(v.m_status.DispMagSpec != old.DispMagSpec || v.m_status.DispMag != old.DispMag ||
          v.m_status.GSScreenBitsPerPixel != old.GSScreenBitsPerPixel || v.m_status.page != old.page ||
          r.redraw || boxChanged) ||
        !v.m_load.initialViewEstablished || v.m_status.page < 0 || v.m_status.page >= v.m_pageCount ||
        file.GetLength() == 0)
        return TakeImageSize();
    // The page shows "Waiting..." while its job runs beside the window; a
    // job no longer wanted ends.
    m_job.reset();
    // The old image goes too, so while the new job runs the page has no image and shows
    // NoImageText.
    m_imageInfo.clear();
    m_imageBits.reset();
    m_imageZoom = 0;
    m_fitWidth = fitWidth;
    m_fitHeight = fitHeight;
    m_fitted = fitMode;
    m_busy = 0;
    m_renderState = 0;
    // A page that failed once fails again: it says why at once.
    if (m_pageFailures.count(v.m_status.page)) return;
    // Resolutions and DispMag are kept in ten-thousandths: resolutionX 960000 with DispMag 15000
    // gives 96 * 1.5 = 144 dpi. A fitted page renders at magnification 1, with the box passed to
    // the job.
    const double dpiX = v.m_status.resolutionX * 0.0001, dpiY = v.m_status.resolutionY * 0.0001;
    const double mag = fitMode ? 1.0 : v.m_status.DispMag * 0.0001;
    m_job = std::make_unique<PostScriptPageJob>(file.c_str(), v.m_status.page, v.m_status.GSScreenBitsPerPixel,
                                                int(dpiX * mag + 0.5), int(dpiY * mag + 0.5), fitWidth, fitHeight,
                                                pageInFile);
    m_job->KeepFile(std::move(keeper));
    m_busy = 1;
    // m_renderState -1 makes NoImageText show the waiting text; the timer that polls the job
    // starts only once the window exists.
    m_renderState = -1;
    if (v.m_load.windowCreated) StartJobTimer();
}

// Without an image the status is left untouched. biHeight is negative for a top-down DIB, hence
// abs. A nonzero m_imageZoom, set only for fitted images, replaces DispMag with the zoom the job
// chose.
void PsPages::TakeImageSize() {
    if (!HasImage()) return;
    ViewStatus& s = m_view.m_status;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(m_imageInfo.data());
    s.pageWidth = h->biWidth;
    s.pageHeight = std::abs(h->biHeight);
    if (m_imageZoom) s.DispMag = m_imageZoom;
}

// Returns true while the job still runs, and false when there is none or it has just ended. The
// job is moved out first, so m_job is already empty when SetStatus runs; the job is destroyed when
// this returns.
bool PsPages::StepJobs() {
    if (!m_job) return false;
    if (!m_job->Step(0)) return true;
    const std::unique_ptr<PostScriptPageJob> job = std::move(m_job);
    m_busy = 0;
    m_renderState = 0;
    if (job->GetState() == PostScriptPageJob::State::Rendered) {
        m_imageInfo = std::move(job->info);
        m_imageBits = std::move(job->bits);
        // scale10000 goes straight into DispMag through TakeImageSize, so it is in DispMag's
        // units.
        m_imageZoom = m_fitted ? job->scale10000 : 0;
    } else if (job->GetState() != PostScriptPageJob::State::Stopped) {
        // A Stopped job is neither shown nor recorded as a failure.
        NoteFailure(*job);
    }
    // The page's size and, fitted, its zoom come with its image.
    m_view.SetStatus(ViewRequest());
    m_view.Invalidate(FALSE);
    return false;
}

void PsPages::PageCountChanged(int previous, int count) {
    // A job for a page at or past the new count is ended, and the page stops showing as busy; the
    // thumbnail job is treated the same way.
    if (m_job && m_job->Page() >= count) {
        m_job.reset();
        m_busy = 0;
        m_renderState = 0;
    }
    if (m_thumbJob && m_thumbJob->Page() >= count) m_thumbJob.reset();
    ImagePages::PageCountChanged(previous, count);
}

namespace {

// What a page whose job failed says.
CString FailureText(const PostScriptPageJob& job) {
    // Page numbers are shown 1-based; the limit rounds up to whole seconds, so 2500 gives (2500 +
    // 999) / 1000 = 3.
    CString text;
    if (job.GetState() == PostScriptPageJob::State::TimedOut)
        text.Format(AfxLoadString(IDS_PS_PAGE_TIMED_OUT), job.Page() + 1, (PostScriptPageTimeLimit() + 999) / 1000);
    else
        text.Format(AfxLoadString(IDS_PS_PAGE_NOT_RENDERED), job.Page() + 1);
    return text;
}

}  // namespace

void PsPages::NoteFailure(const PostScriptPageJob& job) {
    const CString text = FailureText(job);
    // Remembered for the document, and told once.
    if (!m_pageFailures.emplace(job.Page(), text.c_str()).second) return;
    if (CVrViewerDoc* doc = m_view.GetDocument()) doc->ReportPageProblem(text.c_str());
}

void PsPages::NoteThumbnailFailure(const PostScriptPageJob& job) {
    // The page is recorded before the state test, so a timed-out thumbnail is not retried either,
    // though only a Failed state is reported.
    if (!m_thumbFailures.insert(job.Page()).second) return;
    if (job.GetState() != PostScriptPageJob::State::Failed) return;
    if (CVrViewerDoc* doc = m_view.GetDocument()) doc->ReportPageProblem(FailureText(job).c_str());
}

bool PsPages::Repaints(const StatusChange& c) const {
    return c.zoom || c.page || c.workspace || c.scroll || c.bars || c.size;
}

CString PsPages::NoImageText() const {
    // While busy, renderState -1 shows the waiting text and any other value the done text.
    // Otherwise a recorded failure's reason is shown, else the text for a page that cannot be
    // shown.
    if (m_busy) return AfxLoadString(m_renderState == -1 ? IDS_STATUS_WAITING : IDS_VIEW_PAGE_DONE);
    const auto failed = m_pageFailures.find(m_view.m_status.page);
    if (failed != m_pageFailures.end()) return CString(failed->second.c_str());
    return AfxLoadString(IDS_VIEW_FORMAT_NOT_SHOWN);
}

int PsPages::PageToLogical(POINT* point) const {
    ViewStatus vs;
    m_view.GetViewStatus(vs);
    // Client to page pixels: the scroll offsets are added and the top offset above the page
    // removed. PsPixelToLogical then maps the pixel at the status's resolution and zoom into PDF
    // user space.
    const int x = vs.scrollX + point->x;
    const int y = point->y - vs.topOffset + vs.scrollY;
    int lx = 0, ly = 0;
    PsPixelToLogical(x, y, vs.pageHeight, vs.resolutionX, vs.resolutionY, vs.DispMag, &lx, &ly);
    point->x = lx;
    point->y = ly;
    return vs.page + 1;
}

int PsPages::PdfLinkAt(POINT point, std::string* uri) const {
    CVrViewerDoc* doc = m_view.GetDocument();
    // A point above the page's top offset, a page without an image, or a document without links
    // hits no link.
    if (!doc || !HasImage() || point.y < m_view.m_status.topOffset) return 0;
    const auto links = doc->GetPdfLinks();
    if (links->empty()) return 0;
    const int page = PageToLogical(&point);
    return FindLinkAtPoint(page, point.x, point.y, int(links->size()), links->data(), uri);
}

bool PsPages::SetPdfLinkCursor(POINT point) {
    if (!PdfLinkAt(point, nullptr)) return false;
    HCURSOR cursor = AfxLoadCursor(kLinkCursor);
    // Falls back to the system hand cursor when the resource cursor cannot be loaded.
    SetCursor(cursor ? cursor : AfxLoadStandardCursor(IDC_HAND));
    return true;
}

void PsPages::FollowPdfLink(CPoint client) {
    std::string uri;
    // A positive result is a 1-based target page, so the view goes to target - 1; -2 with a filled
    // uri is launched as an external link.
    const int target = PdfLinkAt(client, &uri);
    if (target > 0) m_view.GotoPage(target - 1);
    else if (target == -2 && !uri.empty()) m_view.Links().Launch(uri);
}

// ----------------------------------------------------------------- printing

void PsPages::Print() {
    // Both page sets print the same way, from the document's temporary file.
    PrintPostScriptDocument(m_view);
}

void RawPsPages::Print() {
    PrintPostScriptDocument(m_view);
}

// ----------------------------------------------------------------- settings

// PostScript and PDF keep the Ghostscript depth of the screen.
void RawPsPages::LoadSettings() {
    // The depth defaults to 8 bits per pixel; both page sets read and write the same key, so they
    // share the setting.
    m_view.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
}

void RawPsPages::SaveSettings() {
    WriteInt(kDisplay, "GSScreenBitsPerPixel", m_view.m_status.GSScreenBitsPerPixel);
}

void PsPages::LoadSettings() {
    m_view.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
}

void PsPages::SaveSettings() {
    WriteInt(kDisplay, "GSScreenBitsPerPixel", m_view.m_status.GSScreenBitsPerPixel);
}

// --------------------------------------------------------------- thumbnails

std::vector<std::pair<int, int>> PsPages::ThumbnailSizes(int count) {
    CVrViewerView& v = m_view;
    std::vector<std::pair<int, int>> sizes;
    // Every page at the current page's size, at 10 % of the current zoom.
    const int percent = std::max(1, (v.m_status.DispMag + 50) / 100);
    const int w = int(100.0 / percent * v.m_status.pageWidth * 0.1);
    const int h = int(100.0 / percent * v.m_status.pageHeight * 0.1);
    sizes.assign(size_t(count), {w, h});
    return sizes;
}

// Returns 1 with the image in Thumbnails(), or -1 while its job still runs. It returns 0 when the
// page has no file, has failed before, or its job ended without an image. The strip's old bits and
// info are cleared first, so a 0 or -1 leaves no stale image behind.
int PsPages::CreateThumbnail(int page) {
    CVrViewerView& v = m_view;
    CVrViewerDoc* doc = v.GetDocument();
    const PageSizeEntry e = v.Thumbnails().table[size_t(page)];
    v.Thumbnails().bits.reset();
    v.Thumbnails().info.clear();
    int pageInFile = 0;
    std::shared_ptr<const void> keeper;
    const String8 file = doc->GetPdfPageFile(page, &pageInFile, &keeper);
    if (file.GetLength() == 0 || m_pageFailures.count(page) || m_thumbFailures.count(page)) return 0;
    // Always fitted to the entry's width and height, by a job of its own
    // that the strip comes back to.
    if (m_thumbJob && (m_thumbJob->Page() != page || m_thumbSize != std::pair(e.width, e.height))) m_thumbJob.reset();
    if (!m_thumbJob) {
        m_thumbJob = std::make_unique<PostScriptPageJob>(
            file.c_str(), page, v.m_status.GSScreenBitsPerPixel, int(v.m_status.resolutionX * 0.0001 + 0.5),
            int(v.m_status.resolutionY * 0.0001 + 0.5), e.width, e.height, pageInFile);
        m_thumbJob->KeepFile(std::move(keeper));
        m_thumbSize = {e.width, e.height};
    }
    if (!m_thumbJob->Step(0)) return -1;
    const std::unique_ptr<PostScriptPageJob> job = std::move(m_thumbJob);
    if (job->GetState() != PostScriptPageJob::State::Rendered) {
        // A Stopped thumbnail job is not recorded as a failure.
        if (job->GetState() != PostScriptPageJob::State::Stopped) NoteThumbnailFailure(*job);
        return 0;
    }
    v.Thumbnails().info = std::move(job->info);
    v.Thumbnails().bits = std::move(job->bits);
    return 1;
}
