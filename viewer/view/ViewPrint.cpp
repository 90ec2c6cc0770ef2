// File > Print of the page view: DVI pages drawn on the printer DC by a drawer
// of the job's own, of the screen's kind; PostScript and PDF pages rendered by
// the gs program into BMP pages on a pipe and printed band by band. Every kind
// shares one print dialog (the printers and a PDF file); copies the
// destination does not make are printed by the job, the range again each time.
// Each Print command is one job with its own progress box and abort flag; a
// second job cannot start while one runs.
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <string>

#include "dvilib/GSFile.h"
#include "dvilib/PrintDIB.h"
#include "dvilib/VrDvi.h"
#include "dvilib/VrDviDrawer.h"
#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSChildJob.h"
#include "platform/ghostscript/GSJobArgs.h"
#include "platform/sys/Process.h"
#include "platform/ui/AfxIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/PageRange.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/PrintProgressDlg.h"
#include "viewer/view/TiffPage.h"
#include "viewer/view/VrViewerView.h"

namespace {

constexpr COLORREF kLinkColour = 0xFF0000;
constexpr const char kNotComplete[] =
    "This document is not yet retrived completely.\nIf you print this document now, parts of the document may "
    "not be printed.\n\nDo you want to print now?";
constexpr const char kUndefinedFormat[] = "\n문서에 정의되지 않은 형식이 포함되었습니다.";
constexpr const char kNotArrived[] =
    "This document has not arrived completely yet. It can be printed once it is shown.";

// One Print command's job: its abort flag, which the progress box's Cancel
// sets (a termination signal cancels the box too), and its progress box.
// The job is the one that runs from its making to its end.
class DocumentPrintJob {
public:
    DocumentPrintJob() {
        s_running = this;
        m_box.m_pAbortFlag = &m_abort;
    }
    ~DocumentPrintJob() { s_running = nullptr; }
    DocumentPrintJob(const DocumentPrintJob&) = delete;
    DocumentPrintJob& operator=(const DocumentPrintJob&) = delete;

    // The job that runs; null when none.
    static DocumentPrintJob* Running() { return s_running; }
    bool Aborted() const { return m_abort != 0; }
    PrintProgressDlg& ProgressBox() { return m_box; }

    // The printer DC's abort procedure: events run while the job prints, and
    // it stops once the job is aborted.
    static BOOL PrintAbortProc(HDC, int) {
        const DocumentPrintJob* job = s_running;
        if (!job) return TRUE;
        if (!job->Aborted()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return job->Aborted() ? FALSE : TRUE;
    }

private:
    // Process-wide: a job at a time runs in the whole program (every view's
    // Print command asks whether one does), and the abort procedure is
    // called without a context of its own.
    static inline DocumentPrintJob* s_running = nullptr;
    int m_abort = 0;
    PrintProgressDlg m_box;
};

// The frame of a job while it prints: the progress box, the disabled
// top-level window, the page texts and the end.
class PrintJobFrame {
public:
    PrintJobFrame(DocumentPrintJob& job, CWnd* view, int first, int last)
        : m_job(job), m_view(view), m_first(first), m_last(last) {
        m_top = view;
        while (m_top->GetParent()) m_top = m_top->GetParent();
        PrintProgressDlg& box = job.ProgressBox();
        box.Create(nullptr);
        if (QDialog* d = box.GetDialog()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect desk = screen->geometry();
                d->move(desk.left() + (desk.width() - d->width()) / 2, desk.top() + (desk.height() - d->height()) / 2);
            }
        }
        box.ShowWindow(SW_SHOW);
        m_top->EnableWindow(FALSE);
        m_errorText = box.GetDlgItemText(PrintProgressDlg::IDC_PRINT_ERROR_TEXT);
        m_pageFormat = box.GetDlgItemText(first == last ? PrintProgressDlg::IDC_PRINT_PAGE_TEXT
                                                        : PrintProgressDlg::IDC_PRINT_RANGE_TEXT);
    }
    ~PrintJobFrame() { End(); }

    // The page being printed, 1-based.
    void ShowPage(int page) {
        if (m_job.Aborted()) return;
        const CString text = PrintProgressDlg::PageText(m_pageFormat.c_str(), m_first, m_last, page);
        m_job.ProgressBox().ShowPageText(text.c_str());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void Fail() {
        End();
        AfxShowMessageBox(nullptr, m_errorText.IsEmpty() ? CString("Cannot continue print process.") : m_errorText,
                          AfxLoadString(IDS_VIEW_APP_TITLE).c_str(), MB_ICONHAND | MB_SYSTEMMODAL);
    }
    void End() {
        if (m_ended) return;
        m_ended = true;
        if (!m_job.Aborted()) m_job.ProgressBox().DestroyWindow();
        m_top->EnableWindow(TRUE);
        m_view->SetFocus();
    }

private:
    DocumentPrintJob& m_job;
    CWnd* m_view;
    CWnd* m_top;
    int m_first, m_last;
    CString m_errorText, m_pageFormat;
    bool m_ended = false;
};

// The 0-based pages the dialog asks for, within [0, count).
std::vector<int> ChosenPages(CPrintDialog& dlg, int current, int count) {
    std::vector<int> pages;
    if (dlg.PrintSelection()) {
        if (current >= 0 && current < count) pages.push_back(current);
        return pages;
    }
    int from = 1, to = count;
    if (dlg.PrintRange()) from = dlg.GetFromPage(), to = dlg.GetToPage();
    // Page-range list of the dialog's range, clamped to the document.
    const std::string text = std::to_string(from) + "to" + std::to_string(to);
    int n = 0;
    int* list = nullptr;
    if (ParsePageRange(text.c_str(), &n, &list, count)) {
        for (int i = 0; i < n; ++i)
            if (list[i] >= 1 && list[i] <= count) pages.push_back(list[i] - 1);
    }
    std::free(list);
    return pages;
}

// What the print dialog chose: the pages of one copy (0-based), the copies
// the job prints itself and the printer DC, owned by the dialog.
struct PrintChoice {
    std::unique_ptr<CPrintDialog> dialog;
    std::vector<int> pages;
    int copies = 1;
    CDC* dc = nullptr;

    // The pages of every copy, in the order they print (collated).
    std::vector<int> JobPages() const {
        std::vector<int> all;
        for (int copy = 0; copy < copies; ++copy) all.insert(all.end(), pages.begin(), pages.end());
        return all;
    }
};

// The print dialog of every document kind: pages 1 to count offered, every
// destination (the printers and a PDF file) and the copies. False when the
// person cancels or nothing is to be printed.
bool ChoosePrint(CWnd* view, DWORD flags, int count, int current, PrintChoice& choice) {
    choice.dialog = std::make_unique<CPrintDialog>(FALSE, flags | PD_USEDEVMODECOPIES, view);
    CPrintDialog& dlg = *choice.dialog;
    dlg.m_pd.nMinPage = dlg.m_pd.nFromPage = 1;
    dlg.m_pd.nMaxPage = dlg.m_pd.nToPage = WORD(std::min(count, 65535));
    // The file the last job of the run printed into is offered again, unless
    // a printer is to be used.
    static QString lastFile;
    QPrinter& printer = dlg.GetPrinter();
    if (!lastFile.isEmpty() && (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty()))
        printer.setOutputFileName(lastFile);
    if (dlg.DoModal() != IDOK) return false;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        lastFile = printer.outputFileName();
    choice.pages = ChosenPages(dlg, current, count);
    choice.copies = dlg.GetJobCopies();
    choice.dc = dlg.GetPrinterDC();
    return choice.dc && !choice.pages.empty();
}

}  // namespace

void CVrViewerView::OnFilePrint() {
    if (DocumentPrintJob::Running() || !GetDocument()) return;
    DocumentPrintJob job;
    m_pages->Print();
}

void CVrViewerView::OnUpdateFilePrint(CCmdUI* pCmdUI) {
    pCmdUI->Enable(GetDocument() && m_status.page < m_pageCount && !DocumentPrintJob::Running());
}

void PackedPages::Print() {
    AfxShowMessageBox(&m_view, kNotArrived, AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                      MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

void DviPages::PrintDviDocument() {
    CVrViewerView& v = m_view;
    DocumentPrintJob* job = DocumentPrintJob::Running();
    if (!job) return;
    ViewerDvi* reader = v.Reader();
    if (!reader || !reader->IsOpened()) return;
    CVrViewerDoc* doc = v.GetDocument();
    if (reader->GetMode() == ModeScanning || reader->GetNPage() == 0 || !doc->AreFetchedFilesComplete()) {
        if (AfxShowMessageBox(&v, kNotComplete, AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    const int count = reader->GetNPage();
    if (count < 1) return;
    PrintChoice choice;
    if (!ChoosePrint(&v, 0, count, v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    const int originX = dpiX - dc->GetDeviceCaps(PHYSICALOFFSETX);
    const int originY = dpiY - dc->GetDeviceCaps(PHYSICALOFFSETY);

    PrintJobFrame frame(*job, &v, pages.front() + 1, pages.back() + 1);
    SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
    if (dc->StartDoc(doc->GetAddress().c_str()) <= 0) return frame.Fail();
    // The drawer keeps the reader's devices for the screen: the job leaves
    // them as they were.
    VrDvi::DeviceSlot savedDevices[VrDvi::kDeviceSlots];
    for (int i = 0; i < VrDvi::kDeviceSlots; ++i) savedDevices[i] = reader->GetDeviceSlot(i);
    struct RestoreDevices {
        VrDvi* reader;
        VrDvi::DeviceSlot* saved;
        ~RestoreDevices() {
            for (int i = 0; i < VrDvi::kDeviceSlots; ++i) reader->SetDeviceSlot(i, saved[i]);
        }
    } restore{reader, savedDevices};
    bool errorShown = false;
    for (int page : choice.JobPages()) {
        if (job->Aborted()) break;
        frame.ShowPage(page + 1);
        if (job->Aborted()) break;
        if (dc->StartPage() <= 0) {
            if (job->Aborted()) break;
            dc->AbortDoc();
            return frame.Fail();
        }
        // A drawer of the job's own, of the screen's kind: pictures come from
        // the document's side files and folder, the watermark lies under the
        // page and the pictures over its text.
        ViewerDviDrawer drawer;
        drawer.SetDocument(doc);
        if (drawer.Open(*dc, *reader, page, fpreal4(10000), originX, originY, kLinkColour, String8())) {
            drawer.SetGSBitsPerPixel(v.m_GSPrintBitsPerPixel);
            try {
                drawer.DrawWatermark(reader->GetWatermarkInstruction());
                drawer.Draw(-1);
            } catch (const std::exception& e) {
                // Once a job: the same fault fails every copy of the page.
                if (!errorShown)
                    v.ReportToUserAndLog(CString("SetStatus Error\n") + CString(e.what()).Left(255), nullptr,
                                         MB_SYSTEMMODAL);
                errorShown = true;
            } catch (...) {
                v.AppendErrorLog(kUndefinedFormat);
            }
            // What the page drew so far keeps its pictures.
            try {
                drawer.DrawAllPictures();
            } catch (...) {
            }
            drawer.Close();
        }
        if (dc->EndPage() <= 0) {
            if (job->Aborted()) break;
            dc->AbortDoc();
            return frame.Fail();
        }
    }
    if (job->Aborted()) {
        dc->AbortDoc();
        return;
    }
    if (dc->EndDoc() <= 0) return frame.Fail();
}

void TiffPages::PrintTiffDocument() {
    CVrViewerView& v = m_view;
    DocumentPrintJob* job = DocumentPrintJob::Running();
    if (!job) return;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc->GetTempFileName();
    if (file.GetLength() == 0 || v.GetPageCount() < 1) return;
    PrintChoice choice;
    if (!ChoosePrint(&v, 0, v.GetPageCount(), v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX), dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    const int physW = dc->GetDeviceCaps(PHYSICALWIDTH), physH = dc->GetDeviceCaps(PHYSICALHEIGHT);
    const int offX = dc->GetDeviceCaps(PHYSICALOFFSETX), offY = dc->GetDeviceCaps(PHYSICALOFFSETY);

    PrintJobFrame frame(*job, &v, pages.front() + 1, pages.back() + 1);
    SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
    if (dc->StartDoc(doc->GetAddress().c_str()) <= 0) return frame.Fail();
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) {
        dc->AbortDoc();
        return frame.Fail();
    }
    auto fail = [&] {
        TIFFClose(tif);
        dc->AbortDoc();
        if (!job->Aborted()) frame.Fail();
    };
    for (int page : choice.JobPages()) {
        if (job->Aborted()) break;
        frame.ShowPage(page + 1);
        if (job->Aborted()) break;
        if (dc->StartPage() <= 0 || !TIFFSetDirectory(tif, tdir_t(page))) return fail();
        uint16_t unit = RESUNIT_INCH;
        float xRes = 0, yRes = 0;
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) || !(xRes > 0)) xRes = 72;
        if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) || !(yRes > 0)) yRes = xRes;
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        const double scaleX = dpiX / (xRes * f), scaleY = dpiY / (yRes * f);
        std::vector<uint8_t> info(kTiffPageInfoBytes, 0);
        const int rotation = 0, zoom = 10000;
        std::unique_ptr<uint8_t[]> bits =
            DecodeTiffPage(tif, reinterpret_cast<BITMAPINFO*>(info.data()), &rotation, &zoom);
        if (!bits) return fail();
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
        for (const TiffPrintBand& b : TiffPrintBands(h->biWidth, std::abs(h->biHeight), h->biBitCount, scaleX, scaleY,
                                                     offX, offY, physW, physH)) {
            dc->StretchDIBits(b.x, b.y, b.width, b.height, 0, b.sourceY, h->biWidth, b.sourceHeight, bits.get(),
                              reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
            if (!DocumentPrintJob::PrintAbortProc(nullptr, 0)) break;
        }
        if (job->Aborted()) break;
        if (dc->EndPage() <= 0) return fail();
    }
    TIFFClose(tif);
    if (job->Aborted()) {
        dc->AbortDoc();
        return;
    }
    if (dc->EndDoc() <= 0) frame.Fail();
}

namespace {

void PrintPostScriptDocument(CVrViewerView& v) {
    DocumentPrintJob* job = DocumentPrintJob::Running();
    if (!job) return;
    CVrViewerDoc* doc = v.GetDocument();
    const String8 file = doc->GetTempFileName();
    if (file.GetLength() == 0) return;
    const int count = v.GetPageCount() > 0 ? v.GetPageCount() : 65535;
    PrintChoice choice;
    if (!ChoosePrint(&v, PD_NOSELECTION, count, v.GetPage(), choice)) return;
    const std::vector<int>& pages = choice.pages;
    CDC* dc = choice.dc;
    const int first = pages.front() + 1, last = pages.back() + 1;

    CVrViewerAppBase* app = CVrViewerAppBase::Get();
    std::string program = app ? app->m_gsDllPath.c_str() : "";
    program += kGSConsoleProgram;
    GSCommandLine line(program);
    line.Add("-q").Safer().Add("-dBATCH").Add("-dNOPAUSE").Add("-sDEVICE=bmpmono");
    const int sheetW = dc->GetDeviceCaps(PHYSICALWIDTH), sheetH = dc->GetDeviceCaps(PHYSICALHEIGHT);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    line.PageSize(sheetW, sheetH);
    line.Resolution(dc->GetDeviceCaps(LOGPIXELSX), dpiY).Define("LastPage", last);
    // BMP pages on standard output; PostScript's own output goes elsewhere.
    line.DefineString("stdout", "%stderr").DefineString("OutputFile", "-");
    if (sheetW > sheetH && dpiY > 0) {
        // A landscape sheet: the page, taken as the sheet turned, is moved
        // down so that its top lies on the sheet's top, as DVI pages do, and
        // what lies below the sheet is left out. The shift in points is a
        // quotient of integers, whatever the locale's decimal sign.
        const std::string begin = "<< /BeginPage { pop 0 " + std::to_string(-72LL * (sheetW - sheetH)) + " " +
                                  std::to_string(dpiY) + " div translate } bind >> setpagedevice";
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
    if (dc->StartDoc("Pdf print") <= 0) {
        AfxShowMessageBox(&v, "Cannot continue print process.", AfxLoadString(IDS_VIEW_APP_TITLE).c_str(),
                          MB_ICONHAND | MB_SYSTEMMODAL);
        return;
    }
    std::unique_ptr<PrintJobFrame> frame;
    bool failed = false;
    // Each copy the destination does not make reads the pages from gs again.
    for (int copy = 0; copy < choice.copies && !job->Aborted() && !failed; ++copy) {
        sys::Process gs;
        std::string why;
        if (!gs.Start(options, &why)) {
            dc->AbortDoc();
            if (frame) frame->End();
            AfxShowMessageBox(&v, CString("Cannot continue print process.\n") + why.c_str(),
                              AfxLoadString(IDS_VIEW_APP_TITLE).c_str(), MB_ICONHAND | MB_SYSTEMMODAL);
            return;
        }
        if (!frame) {
            frame = std::make_unique<PrintJobFrame>(*job, &v, first, last);
            SetAbortProc(dc->GetSafeHdc(), DocumentPrintJob::PrintAbortProc);
        }
        CGSFile pipe(gs.TakeStdout());
        CPrintDIB dib;
        for (int page = 1; !job->Aborted() && dib.ReadHeader(&pipe); ++page) {
            const bool print = IsPageInList(page - 1, int(pages.size()), pages.data());
            if (print) {
                frame->ShowPage(page);
                if (job->Aborted() || dc->StartPage() <= 0) {
                    failed = !job->Aborted();
                    break;
                }
            }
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
        if (!job->Aborted() && !failed && dib.GetError() != GSPageError::None) failed = true;
        // Ghostscript gets EPIPE once the read end is gone; then it is reaped.
        pipe.Close();
        if (!gs.Wait(2000)) {
            gs.Kill();
            gs.Wait();
        }
    }
    std::fflush(stdout);
    if (job->Aborted() || failed) {
        dc->AbortDoc();
        if (failed && !job->Aborted()) frame->Fail();
        return;
    }
    if (dc->EndDoc() <= 0) frame->Fail();
}

}  // namespace

void PsPages::Print() {
    PrintPostScriptDocument(m_view);
}

void RawPsPages::Print() {
    PrintPostScriptDocument(m_view);
}
