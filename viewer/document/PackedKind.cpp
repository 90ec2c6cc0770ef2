/*
 * Finishes an archive that arrived over HTTP for download. It resets the view's status and
 * progress, copies the arrived data to the chosen target, and reports the outcome in a box.
 */
#include "viewer/document/PackedKind.h"

#include <cstring>

#include "platform/ui/StringTable.h"
#include "viewer/document/DocFetch.h"
#include "viewer/document/DocKinds.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/DocStrings.h"

int PackedKind::Code() const {
    return kDocGzip;
}

int PackedKind::EndOfData(bool http, bool) {
    // Without HTTP or a chosen target there is nothing to copy.
    if (!http || m_downloadTarget.IsNull()) return 1;
    CVrViewerDoc& d = m_doc;
    d.PostView("SetStatusText Download Completed!!",
               [](CDocumentView* v) { v->SetStatusText(AfxLoadString(IDS_STATUS_DOWNLOAD_COMPLETED)); });
    d.PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
    d.m_tempStream.flush();
    // A nonzero result is an errno-style code, shown through strerror next to the target path.
    const int err = d.m_input.WriteArrivedCopy(m_downloadTarget);
    if (err != 0) {
        CString text;
        text.Format("%s\n%s", m_downloadTarget.c_str(), std::strerror(err));
        d.AppendErrorText("\n");
        d.AppendErrorText(text);
        d.ShowBox(text, docfetch::kCaption, MB_ICONERROR | MB_SYSTEMMODAL);
    } else {
        d.ShowBox(AfxLoadString(IDS_DOWNLOAD_DONE), docfetch::kCaption, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    }
    // Returns 1 either way; a failed copy is reported only in the box and the error text.
    return 1;
}
