#include "viewer/document/PostScriptKind.h"

#include "viewer/document/DocKinds.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/DocStrings.h"

int PostScriptKind::Code() const {
    return m_postScript.load() ? kDocPsRaw : kDocPs;
}

int PostScriptKind::PdfCode() {
    return kDocPs;
}

int PostScriptKind::CountPages() const {
    return m_doc.m_psPageCount.load();
}

int PostScriptKind::EndOfData(bool http, bool viewed) {
    if (!viewed) return 1;
    m_doc.PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
    m_doc.CloseTempStream();
    const int ran = m_doc.RunPostScriptJobs(*this);
    if (ran < 0 || m_doc.m_stopRequested.load()) return -1;
    if (ran == 0) {
        if (http) m_doc.InternetConnectionClear(1);
        return 0;
    }
    return 1;
}

void PostScriptKind::SaveAs() {
    // Nothing to save before the PostScript became a PDF.
    if (IsPostScript()) return;
    // PostScript converted to PDF keeps its PostScript file beside the PDF,
    // and that is what is saved.
    const String8 psSource = m_doc.GetPsTempFileName();
    if (!psSource.IsNull())
        m_doc.SaveCopyAs("ps", IDS_SAVE_PS_FILTER, psSource);
    else
        m_doc.SaveCopyAs("pdf", IDS_SAVE_PDF_FILTER, m_doc.GetTempFileName());
}
