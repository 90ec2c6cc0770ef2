/*
 * Feeds a TIFF download, chunk by chunk, to the document's stream scanner. Whenever scanning a
 * chunk returns true, the first page is shown and the page count is reported. Progress is reported
 * after every chunk. When the data ends with no complete page, the run fails. Save As copies the
 * temporary file.
 */
#include "viewer/document/TiffKind.h"

#include "viewer/document/DocKinds.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/DocStrings.h"
#include "platform/ui/StringTable.h"

int TiffKind::Code() const {
    return kDocTiff;
}

int TiffKind::CountPages() const {
    return m_doc.m_input.GetTiffPages();
}

bool TiffKind::TakeChunk(int64_t before, int64_t after, bool http) {
    // The chunk is the byte range from before to after: for example, before 4096 and after 8192
    // scans 4096 bytes.
    if (m_doc.m_input.ScanTiffStream(before, after - before)) {
        const int pages = CountPages();
        ShowFirst();
        TellPageCount(pages);
    }
    TellProgress(http);
    return true;
}

int TiffKind::FinishStream() {
    m_doc.m_input.FinishTiffStream();
    return 1;
}

int TiffKind::EndOfData(bool http, bool viewed) {
    if (!viewed) return 1;
    m_doc.PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
    if (CountPages() == 0) {
        // The file ended before its first page was whole: the run fails
        // and the view says so instead of waiting.
        if (http) m_doc.InternetConnectionClear(1);
        return m_doc.FailRun(AfxLoadString(http ? IDS_DATA_ERROR_WEB : IDS_DATA_ERROR_FILE));
    }
    return 1;
}

void TiffKind::SaveAs() {
    m_doc.SaveCopyAs("tif", IDS_SAVE_TIFF_FILTER, m_doc.GetTempFileName());
}
