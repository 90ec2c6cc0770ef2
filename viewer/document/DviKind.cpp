/*
 * Drives a DVI document through its load. TakeChunk scans each newly arrived range of the
 * temporary file. On the scanner's first report it opens the reader, and on later reports it
 * re-announces the complete pages. The first time pages exist it posts the view's first display.
 * EndOfData runs the reader once more with all data present, and fails the run when the reader is
 * complete but finds no page. The state lives in the shared CVrViewerDoc (m_dvi, m_input, the view
 * queue), plus m_shown, which keeps the first display to a single post.
 */
#include "viewer/document/DviKind.h"

#include <string>

#include "platform/ui/StringTable.h"
#include "viewer/document/DocKinds.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"

namespace {

// A function-local static, so the reference handed to Open stays valid for the program's life when
// the document has no application.
const DList<String8>& EmptyList() {
    static const DList<String8> empty;
    return empty;
}

} // namespace

int DviKind::Code() const {
    return kDocDvi;
}

int DviKind::CountPages() const {
    const ViewerDvi& dvi = m_doc.m_dvi;
    return dvi.GetMode() == ModeInvalid ? 0 : dvi.GetNPage();
}

bool DviKind::ReaderFailed() const {
    return m_doc.m_dvi.GetMode() == ModeInvalid;
}

bool DviKind::OpenReader(int endOfData) {
    CVrViewerDoc& d = m_doc;
    return d.ReaderCall([&] {
        // ReaderCall turns a throw in the reader into a false return. The reader is opened only
        // once; each later call only announces pages, and endOfData 1 tells it that the data is
        // whole.
        if (!d.m_dvi.IsOpened())
            d.m_dvi.Open(d.GetTempFileName(), d.m_pApp ? d.m_pApp->m_tfmPathListExpanded : EmptyList(),
                         d.m_pApp ? d.m_pApp->m_vfPathListExpanded : EmptyList());
        d.m_input.AnnounceDviPages(d.m_dvi, endOfData);
    });
}

bool DviKind::TakeChunk(int64_t before, int64_t after, bool http) {
    CVrViewerDoc& d = m_doc;
    const int total = int(d.m_total);
    const int received = d.m_received.load();
    const int reported = d.m_input.ScanDviStream(before, after - before, ProgressiveInput::kScanDvi);
    if (reported && !d.m_input.IsValidDvi())
        return d.FailRun(AfxLoadString(IDS_NOT_VELORAN_TYPE), MB_SYSTEMMODAL);
    if (reported) {
        if (!m_shown) {
            const std::string a = d.m_address.c_str();
            const size_t slash = a.find_last_of("/\\");
            // The base keeps its trailing separator: "dir/a.dvi" gives "dir/", and an address
            // without a separator gives an empty base.
            d.m_baseDir = slash == std::string::npos ? String8() : String8(a.substr(0, slash + 1).c_str());
            // A reader that threw has already been reported; returning true lets the stream run
            // on.
            if (!OpenReader(0)) return true;
            if (d.m_stopRequested.load()) return false;
            const int pages = CountPages();
            // With no page yet, control falls through to TellProgress, and the next report tries
            // again with the reader already open.
            if (pages > 0) {
                d.PostView("OnInitialUpdate", [](CDocumentView* v) { v->OnInitialUpdate(); });
                TellPageCount(pages);
                d.PostView("SetDownloadRange " + std::to_string(total),
                           [total](CDocumentView* v) { v->SetDownloadRange(total); });
                d.PostView("SetDownloadPos " + std::to_string(received),
                           [received](CDocumentView* v) { v->SetDownloadPos(received); });
                d.PostView("UpdateWindow", [](CDocumentView* v) { v->UpdateWindow(); });
                m_shown = true;
                // Returns before TellProgress, because the range and position just posted already
                // carry this chunk's progress.
                return true;
            }
        } else {
            const int old = CountPages();
            d.ReaderCall([&] { d.m_input.AnnounceDviPages(d.m_dvi, 0); });
            if (d.m_stopRequested.load()) return false;
            const int pages = CountPages();
            // The view hears of the count only when it changed.
            if (pages != old) TellPageCount(pages);
        }
    }
    TellProgress(http);
    return true;
}

int DviKind::FinishStream() {
    // Whether or not the view is still there.
    if (!m_doc.m_input.IsValidDvi())
        return m_doc.FailRun(AfxLoadString(IDS_NOT_VELORAN_TYPE), MB_SYSTEMMODAL);
    return 1;
}

int DviKind::EndOfData(bool http, bool viewed) {
    if (!viewed) return 1;
    CVrViewerDoc& d = m_doc;
    // With endOfData 1 the reader learns every remaining page; the mode read next decides what
    // follows.
    OpenReader(1);
    if (d.m_dvi.GetMode() == ModeInvalid) {
        String8 why = d.m_dvi.GetErrorText();
        d.AppendErrorText("\n");
        d.AppendErrorText(why.IsNull() ? AfxLoadString(IDS_NOT_VELORAN_TYPE).str().c_str() : why.c_str());
    }
    const int pages = CountPages();
    if (pages == 0 && d.m_dvi.GetMode() == ModeComplete) {
        // Preamble and postamble without a page between them (whatever
        // count the postamble claims): nothing will ever show.
        if (http) d.InternetConnectionClear(1);
        return d.FailRun(AfxLoadString(IDS_NOT_VELORAN_TYPE), MB_SYSTEMMODAL);
    }
    // A document whose first page completed only at the end of data gets its first display here.
    if (!m_shown && pages > 0) {
        d.PostView("OnInitialUpdate", [](CDocumentView* v) { v->OnInitialUpdate(); });
        m_shown = true;
    }
    TellPageCount(pages);
    d.PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
    return 1;
}

void DviKind::SaveAs() {
    m_doc.SaveDviAs();
}
