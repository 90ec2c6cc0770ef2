// The end of a PostScript or PDF document's arrival, on the worker thread:
// PostScript is converted to a PDF of its own temporary name, the PDF's links
// are scanned and its pages counted.
#include <unistd.h>

#include <string>

#include "platform/ghostscript/GSChildJob.h"
#include "platform/sys/TempFiles.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/PostScriptKind.h"
#include "viewer/document/PsConversion.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/document/DocumentView.h"
#include "viewer/res/DocStrings.h"

String8 CVrViewerDoc::GetPsTempFileName() const {
    MutexLock lock(m_nameLock);
    return m_psTempFileName;
}

String8 CVrViewerDoc::GetPdfPageFile(int page, int* pageInFile, std::shared_ptr<const void>* keep) const {
    MutexLock lock(m_nameLock);
    if (keep) keep->reset();
    if (page >= 0 && size_t(page) < m_psPageFiles.size()) {
        *pageInFile = 0;
        if (keep) *keep = m_psPageFolder;
        return String8(m_psPageFiles[size_t(page)].c_str());
    }
    *pageInFile = page;
    return m_tempFileName;
}

void CVrViewerDoc::DropPsPageFiles() {
    std::shared_ptr<GSJobFolder> folder;
    {
        MutexLock lock(m_nameLock);
        m_psPageFiles.clear();
        folder = std::move(m_psPageFolder);
    }
    // Removed here unless a page being drawn still holds it.
    folder.reset();
}

std::shared_ptr<const std::vector<LinkRecord>> CVrViewerDoc::GetPdfLinks() const {
    static const auto kNone = std::make_shared<const std::vector<LinkRecord>>();
    MutexLock lock(m_nameLock);
    return m_pdfLinks ? m_pdfLinks : kNone;
}

void CVrViewerDoc::ReportPostScriptFailure(const std::string& text) {
    AppendErrorText("\n");
    AppendErrorText(text.c_str());
    m_active = 0;
    const CString shortText = AfxLoadString(IDS_STATUS_DOCUMENT_ERROR);
    PostView("SetStatusText Document Error!!", [shortText](CDocumentView* v) { v->SetStatusText(shortText); });
    PostView("InvalidateRect", [](CDocumentView* v) { v->InvalidateRect(nullptr, FALSE); });
    ShowBox(CString(text.c_str()), "Veloran Viewer", MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    // The status keeps the short text; the box and the error log have the details.
    SetEndText(shortText);
}

int CVrViewerDoc::RunPostScriptJobs(PostScriptKind& kind) {
    if (!GetGS()->IsGSDLLLoaded()) {
        ReportPostScriptFailure(AfxLoadString(IDS_PS_NO_GHOSTSCRIPT).str());
        return 0;
    }
    auto status = [this](const char* text) {
        const std::string t = text;
        PostView("SetStatusText " + t, [t](CDocumentView* v) { v->SetStatusText(t.c_str()); });
        PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
        PostView("InvalidateRect", [](CDocumentView* v) { v->InvalidateRect(nullptr, FALSE); });
    };

    // A conversion that ended at a page: said once the pages before it are shown.
    std::string cut;
    if (kind.IsPostScript()) {
        status(AfxLoadString(IDS_STATUS_PS_CONVERTING));
        sys::TempFile pdf = sys::CreateTempFile(sys::GetTempPath(), "htp");
        if (pdf.path.empty()) {
            ReportPostScriptFailure(AfxLoadString(IDS_PS_NO_TEMP_FILE).str());
            return 0;
        }
        // Each page is shown as soon as it is converted, from a file of its own,
        // as a page of the PDF.
        const int pdfCode = PostScriptKind::PdfCode();
        auto pageFolder = std::make_shared<GSJobFolder>();
        int shown = 0;
        auto converted = [&](const std::vector<std::string>& files) {
            {
                MutexLock lock(m_nameLock);
                m_psPageFiles = files;
                m_psPageFolder = pageFolder;
            }
            const int count = int(files.size());
            if (shown == 0) {
                PostView("SetDocType " + std::to_string(pdfCode),
                         [pdfCode](CDocumentView* v) { v->SetDocType(pdfCode); });
                PostView("OnInitialUpdate", [](CDocumentView* v) { v->OnInitialUpdate(); });
            }
            shown = count;
            PostView("SetPageCount " + std::to_string(count), [count](CDocumentView* v) { v->SetPageCount(count); });
        };
        std::string why;
        const PsJobResult r = ConvertPostScriptToPdf(GetTempFileName().c_str(), pdf.path.c_str(), &m_stopRequested,
                                                     &why, pageFolder.get(), converted, m_psLimits);
        if (r != PsJobResult::Done && r != PsJobResult::Cut) {
            ::unlink(pdf.path.c_str());
            if (r == PsJobResult::Stopped) {
                // A stopped conversion leaves nothing: the pages shown go too.
                if (shown) {
                    DropPsPageFiles();
                    PostView("SetPageCount 0", [](CDocumentView* v) { v->SetPageCount(0); });
                }
                return -1;
            }
            ReportPostScriptFailure(why);
            return 0;
        }
        if (r == PsJobResult::Cut) cut = why;
        // The PDF is the document's file from now on; both are deleted with it.
        {
            MutexLock lock(m_nameLock);
            m_psTempFileName = m_tempFileName;
            m_tempFileName = pdf.path.c_str();
        }
        // The pages are read from the PDF from now on.
        DropPsPageFiles();
        pageFolder.reset();
        m_psTempLock = std::move(m_tempLock);
        m_tempLock = std::move(pdf.lock);
        kind.MadePdf();
        if (!shown)
            PostView("SetDocType " + std::to_string(pdfCode),
                     [pdfCode](CDocumentView* v) { v->SetDocType(pdfCode); });
    }
    if (m_stopRequested.load()) return -1;

    status(AfxLoadString(IDS_STATUS_WAITING));
    const String8 file = GetTempFileName();
    auto links = std::make_shared<std::vector<LinkRecord>>();
    std::vector<PdfObjectRecord> objects;
    std::vector<PdfNameRecord> names;
    std::vector<PdfDestRecord> dests;
    int treeDepth = 0;
    ScanPdfLinks(file.c_str(), links.get(), &objects, &names, &dests, &m_stopRequested, &treeDepth);
    if (m_stopRequested.load()) return -1;
    if (treeDepth > kPdfPageTreeDepthLimit) {
        // Ghostscript would exhaust the stack walking it and end the program.
        CString text;
        text.Format(AfxLoadString(IDS_PDF_TREE_TOO_DEEP), treeDepth, kPdfPageTreeDepthLimit);
        ReportPostScriptFailure(text.str());
        return 0;
    }
    {
        MutexLock lock(m_nameLock);
        m_pdfLinks = std::move(links);
    }

    int count = 1;
    const PsJobResult r = CountPdfPages(file.c_str(), &m_stopRequested, &count);
    if (r == PsJobResult::Stopped) return -1;
    if (r == PsJobResult::Failed) {
        ReportPostScriptFailure(AfxLoadString(IDS_PDF_UNREADABLE).str());
        return 0;
    }
    m_psPageCount = count;
    PostView("OnInitialUpdate", [](CDocumentView* v) { v->OnInitialUpdate(); });
    PostView("SetPageCount " + std::to_string(count), [count](CDocumentView* v) { v->SetPageCount(count); });
    if (!cut.empty()) ReportPageProblem(cut);
    return 1;
}
