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
#include "viewer/view/ViewPrint.h"
#include "viewer/view/VrViewerView.h"

namespace {

constexpr const char kNotArrived[] =
    "This document has not arrived completely yet. It can be printed once it is shown.";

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

}  // namespace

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
