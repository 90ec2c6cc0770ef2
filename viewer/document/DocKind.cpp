/*
 * Gives DocKind its default loading steps: for each chunk, the view's first display is posted once
 * per run, and then the progress bar is moved, all through PostView. The progress range starts at
 * the document's total; once an HTTP run reaches or passes that total, the range is moved
 * kRangeStep beyond what has arrived.
 */
#include "viewer/document/DocKind.h"

#include <string>

#include "viewer/document/DocumentView.h"
#include "viewer/document/VrViewerDoc.h"

namespace {

// The progress range grows by this much past a length the server did not give.
constexpr int kRangeStep = 409600;

} // namespace

bool DocKind::TakeChunk(int64_t, int64_t, bool http) {
    ShowFirst();
    TellProgress(http);
    return true;
}

void DocKind::ShowFirst() {
    if (m_shown) return;
    // m_total is 0 for an HTTP answer without a length, so the range then starts at 0.
    const int total = int(m_doc.m_total);
    m_doc.PostView("OnInitialUpdate", [](CDocumentView* v) { v->OnInitialUpdate(); });
    m_doc.PostView("SetDownloadRange " + std::to_string(total),
                   [total](CDocumentView* v) { v->SetDownloadRange(total); });
    m_shown = true;
}

void DocKind::TellProgress(bool http) {
    if (!m_shown) return;
    const int received = m_doc.m_received.load();
    // For example, with 1000000 bytes received past the total, the range becomes 1409600.
    if (http && m_doc.m_beyondTotal) {
        const int range = received + kRangeStep;
        m_doc.PostView("SetDownloadRange " + std::to_string(range),
                       [range](CDocumentView* v) { v->SetDownloadRange(range); });
    }
    m_doc.PostView("SetDownloadPos " + std::to_string(received),
                   [received](CDocumentView* v) { v->SetDownloadPos(received); });
}

void DocKind::TellPageCount(int pages) {
    m_doc.PostView("SetPageCount " + std::to_string(pages),
                   [pages](CDocumentView* v) { v->SetPageCount(pages); });
}
