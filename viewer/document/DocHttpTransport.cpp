// The HTTP transport: the document's address, and its side files, fetched
// chunk by chunk on the worker thread.
#include "viewer/document/VrViewerDoc.h"

#include <memory>

#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WinApp.h"
#include "viewer/document/DocFetch.h"
#include "viewer/document/FetchedFile.h"
#include "viewer/document/DocumentView.h"
#include "viewer/res/DocStrings.h"

namespace {

constexpr const char* kAgent = "Veloran Viewer Internet Agent";
constexpr const char* kCookie = "USRAGENT=VeloranViewer";

}  // namespace

int CVrViewerDoc::ReadLinkedFileHttp(FetchedFile* entry) {
    if (!entry || m_stopRequested.load()) return 0;
    if (entry->IsComplete()) return 1;
    const std::string address = entry->GetFullAddress().c_str();
    // The handles are kept in members, and every exit after this point goes through
    // InternetConnectionClear.
    m_hInternet = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (m_hInternet) {
        InternetSetStopFlag(m_hInternet, &m_stopRequested);
        m_hUrl = InternetOpenUrlA(m_hInternet, address.c_str(), nullptr, DWORD(-1),
                                  INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_HYPERLINK |
                                      INTERNET_FLAG_PRAGMA_NOCACHE,
                                  0x42);
    }
    // A status that cannot be read counts as 200, so only a reported error code refuses the
    // answer.
    DWORD status = 200;
    if (m_hUrl) {
        DWORD size = sizeof status;
        if (!HttpQueryInfoA(m_hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
            status = 200;
    }
    // An error answer is never stored as the file.
    if (!m_hUrl || status >= 400 || m_stopRequested.load()) return InternetConnectionClear(0);
    std::unique_ptr<char[]> buf(new char[docfetch::kChunkSize]);
    bool first = true;
    const uint64_t left = SideBytesLeft();
    uint64_t written = 0;
    for (;;) {
        DWORD n = 0;
        // A failed read, or a first chunk that begins with '<', is refused; either way the entry
        // is reopened before the connection is cleared.
        if (!InternetReadFile(m_hUrl, buf.get(), docfetch::kChunkSize, &n) || (first && n > 0 && buf[0] == '<')) {
            entry->Reopen();
            return InternetConnectionClear(0);
        }
        if (n == 0) break;
        first = false;
        // The same budget rule as the local transport: written stays within left, so left -
        // written cannot wrap around.
        if (uint64_t(n) > left - written) {
            entry->Reopen();
            TellSideFileLimit();
            return InternetConnectionClear(0);
        }
        written += n;
        entry->Write(buf.get(), int(n));
        // The stop flag is checked after each stored chunk, so at most one chunk is written after
        // a stop request.
        if (m_stopRequested.load()) {
            entry->Reopen();
            return InternetConnectionClear(0);
        }
    }
    entry->Close(left - written);
    // 1 is passed only here, after a finished transfer; every failure path passes 0.
    InternetConnectionClear(1);
    if (entry->UnpackLimitPassed()) TellSideFileLimit();
    if (entry->IsComplete()) {
        m_sideBytes += entry->Size();
        TellFileArrived(entry);
    }
    return entry->IsComplete();
}

int CVrViewerDoc::GetHttpData() {
    m_active = 1;
    m_received = 0;
    m_total = 0;
    m_beyondTotal = 0;
    // The temporary file is made before connecting, so a failure here ends the run before any
    // connection is opened.
    if (!MakeTempFile()) return 0;
    // Runs on the UI thread, where it gives the main window the ID_EMPTY_DOCUMENT_CHECK timer at
    // 5000 ms.
    UiDispatcher::Post([] {
        if (CWnd* main = AfxGetMainWnd()) main->SetTimer(ID_EMPTY_DOCUMENT_CHECK, 5000);
    });
    const std::string& address = m_requestAddress;
    m_hInternet = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (m_hInternet) InternetSetStopFlag(m_hInternet, &m_stopRequested);
    // The cookie is set for this address before the request is made.
    InternetSetCookieA(address.c_str(), nullptr, kCookie);
    DWORD openError = 0;
    if (m_hInternet) {
        m_hUrl = InternetOpenUrlA(m_hInternet, address.c_str(), nullptr, DWORD(-1),
                                  INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_HYPERLINK |
                                      INTERNET_FLAG_PRAGMA_NOCACHE,
                                  0x42);
        // The error is taken at once, before later calls can replace it; it chooses the message
        // below.
        if (!m_hUrl) openError = GetLastError();
    }
    // A stop during the open takes the stop path before any status is read.
    if (m_stopRequested.load()) return StopPath();
    // An address that cannot be reached, or an answer that is an error, ends
    // the run with a message.
    DWORD status = 200;
    if (m_hUrl) {
        DWORD size = sizeof status;
        if (!HttpQueryInfoA(m_hUrl, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
            status = 200;
    }
    if (!m_hUrl || status >= 400) {
        CString text;
        // A redirect failure and a timeout get their own messages, any other failed open gets the
        // no-connection message, and an error status names its code.
        if (!m_hUrl && openError == ERROR_HTTP_REDIRECT_FAILED)
            AfxFormatString1(text, IDS_WEB_TOO_MANY_REDIRECTS, address.c_str());
        else if (!m_hUrl && openError == ERROR_INTERNET_TIMEOUT)
            AfxFormatString1(text, IDS_WEB_NO_ANSWER, address.c_str());
        else if (!m_hUrl) AfxFormatString1(text, IDS_WEB_NO_CONNECTION, address.c_str());
        else AfxFormatString2(text, IDS_WEB_ERROR_STATUS, std::to_string(status).c_str(), address.c_str());
        PostView("SetStatusText File Not Found!!", [](CDocumentView* v) {
            v->SetStatusText(AfxLoadString(IDS_STATUS_FILE_NOT_FOUND));
        });
        PostView("InvalidateRect", [](CDocumentView* v) { v->InvalidateRect(nullptr, FALSE); });
        InternetConnectionClear(0);
        return FailRun(text, MB_ICONEXCLAMATION | MB_SYSTEMMODAL, docfetch::kCaption);
    }
    DWORD length = 0, size = sizeof length;
    // Without a Content-Length header m_total is 0, so received >= m_total holds from the first
    // chunk on and m_beyondTotal is set at once.
    if (!HttpQueryInfoA(m_hUrl, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
        length = 0;
    m_total = int64_t(length);

    std::unique_ptr<unsigned char[]> buf(new unsigned char[docfetch::kChunkSize]);
    int64_t received = 0;
    // The first chunk makes the document's kind.
    bool kindKnown = false;
    for (;;) {
        if (m_stopRequested.load()) return StopPath();
        DWORD n = 0;
        if (!InternetReadFile(m_hUrl, buf.get(), docfetch::kChunkSize, &n)) {
            // A read that fails because of a stop request is not reported as a broken transfer.
            if (m_stopRequested.load()) return StopPath();
            // A transfer cut short keeps what arrived, and says so.
            CString text;
            AfxFormatString2(text, IDS_WEB_BROKE_OFF, address.c_str(), std::to_string(received).c_str());
            AppendErrorText("\n");
            AppendErrorText(text);
            // The pages that arrived stay; the status bar tells at once that
            // there are no more.
            PostView("SetStatusText broke off", [text](CDocumentView* v) { v->SetStatusText(text); });
            // Nothing more arrives: the progress bar goes.
            PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
            // The view goes on drawing them: its page-parts timer stays.
            InternetConnectionClear(0);
            if (m_input.GetInflateState() == ProgressiveInput::kInflateOpen) m_input.EndInflate();
            CloseTempStream();
            return 0;
        }
        if (n == 0) break;
        received += n;
        m_received = int(received);
        // Once the announced length is reached, DocKind::TellProgress grows the progress range
        // past it with each chunk.
        if (received >= m_total) m_beyondTotal = 1;
        if (!kindKnown) {
            // true marks the HTTP transport.
            Detect d = DetectType(buf.get(), int(n), true);
            if (d == Detect::Ended) return StopPath();
            if (d == Detect::Rejected) {
                InternetConnectionClear(0);
                CloseTempStream();
                return 0;
            }
            const int type = GetDocType();
            PostView("SetDocType " + std::to_string(type), [type](CDocumentView* v) { v->SetDocType(type); });
            kindKnown = true;
        }
        // A failed chunk after a stop request takes the stop path; otherwise the connection is
        // cleared and the run ends with 0.
        if (!TakeChunk(buf.get(), int(n), true)) {
            if (m_stopRequested.load()) return StopPath();
            InternetConnectionClear(0);
            return 0;
        }
    }
    return EndOfData(true);
}
