// File > Print of the page view and the print dialog every kind shares (the
// printers and a PDF file); each kind's page set prints its pages
// (DviPages.cpp, TiffPages.cpp, PsPages.cpp). Copies the destination does not
// make are printed by the job, the range again each time. Each Print command
// is one job with its own progress box and abort flag (ViewPrint.h); a
// second job cannot start while one runs.
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/PrintDialog.h"
#include "viewer/document/PageRange.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/ViewPrint.h"
#include "viewer/view/VrViewerView.h"

namespace {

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
