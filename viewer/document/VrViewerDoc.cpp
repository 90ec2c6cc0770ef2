/*
 * Loads a DVI document on a worker thread, from a local file or a web address, into a temporary
 * file, and drives its view. BeginLoad clears the previous run, then StartWorker runs the reader;
 * TakeChunk and EndOfData store each arriving chunk and hand it to the document kind; FinishRun
 * reports the outcome. Anything the worker changes in the view goes through PostView, which queues
 * it to the UI thread together with the view's guard. The temporary file names, error text, end
 * text and page problems are shared with the UI thread under m_nameLock. StopWorker must finish
 * before the temporary files are deleted or the reader is closed, and callers keep that order.
 */
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewerStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"
#include "platform/sys/FreedMemory.h"
#include "platform/ui/AfxIds.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WinApp.h"
#include "viewer/document/DocFetch.h"
#include "viewer/document/DviKind.h"
#include "viewer/document/FetchedFile.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/DocumentView.h"
#include "viewer/res/DocStrings.h"
#include "viewer/res/ViewStrings.h"

namespace {

// Returns the text after the last of any separator characters, or the whole string when none
// occurs: "a/b\\c" with "/\\" gives "c".
std::string AfterLast(const std::string& s, const char* separators) {
    size_t at = s.find_last_of(separators);
    return at == std::string::npos ? s : s.substr(at + 1);
}

bool StatFile(const char* path, int64_t& timeNs, int64_t& size) {
    struct stat st;
    if (::stat(path, &st) != 0) return false;
    // Seconds and nanoseconds combine into one nanosecond count so that two changes within the
    // same second still differ.
    timeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Zero is kept to mean "not known": CheckReloadFile treats a recorded time of 0 as never
    // reloading, so a real zero time becomes 1.
    if (timeNs == 0) timeNs = 1;
    size = int64_t(st.st_size);
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& s) {
    size_t colon = s.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = (unsigned char)s[i];
        bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}


// Pairs each host command number with the viewer's own command ID. MapHostCommand searches these
// seven entries in order.
const CVrViewerDoc::HostCommand CVrViewerDoc::kHostCommands[7] = {
    {8, ID_FILE_PAGE_SETUP},     // page setup
    {6, ID_FILE_PRINT},          // print
    {4, ID_FILE_SAVE_AS},        // save as
    {5, ID_FILE_SAVE_COPY_AS},   // save copy as
    {23, ID_VIEWER_STOP},        // stop
    {22, ID_VIEWER_REFRESH},     // refresh
    {37, ID_VIEWER_UNLOAD},      // on unload
};

UINT CVrViewerDoc::MapHostCommand(DWORD hostId) {
    for (const HostCommand& c : kHostCommands)
        if (c.hostId == hostId) return c.command;
    // Zero means the host number has no command.
    return 0;
}

BOOL CVrViewerDoc::ExecHostCommand(DWORD hostId) {
    UINT id = MapHostCommand(hostId);
    if (!id) return FALSE;
    // The first view gets the command when there is one, so view handlers run before the
    // document's own.
    if (!m_viewList.empty()) return m_viewList.front()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

// The document kind starts as a DviKind; TakeChunk and EndOfData read it through m_kind.load() on
// the worker.
CVrViewerDoc::CVrViewerDoc() : m_kind(std::make_shared<DviKind>(*this, false)) {
    AfxRegisterViewerStrings();
    m_pApp = CVrViewerAppBase::Get();
    m_dvi.SetDocument(this);
    MapCommand(ID_WINDOW_CLOSEALL, [this] { OnCloseAll(); });
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_VIEWER_STOP, [this] { OnStop(); });
    MapCommand(ID_VIEWER_REFRESH, [this] { OnRefresh(); });
    MapCommand(ID_VIEWER_UNLOAD, [this] { OnUnload(); });
}

CVrViewerDoc::~CVrViewerDoc() {
    // The worker is stopped first so that no reader call touches members while the rest of
    // teardown runs.
    StopWorker();
    // The collected errors are shown once the close has finished.
    CString errors = GetErrorText();
    if (!errors.IsEmpty()) {
        CString text = AfxLoadString(IDS_DVI_ERROR_INFORMATION);
        text += "\n";
        text += m_address.c_str();
        text += errors;
        Tell(text, nullptr, MB_SYSTEMMODAL);
    }
    // Connections go before the fetched files, the reader and the temporary files.
    InternetConnectionClear(1);
    m_fetchedFiles.Clear();
    m_dvi.Close();
    DeleteTempFiles();
    if (m_servedInBrowser) {
        // Sets a 15000 ms timer on the main window only for documents served in a browser.
        if (CWnd* main = AfxGetMainWnd()) main->SetTimer(ID_ACTIVE_DOCUMENT_CHECK, 15000);
    }
    // What the document and its views held goes back to the system once the
    // closes of the moment (a Close All closes many) are done.
    static std::atomic<bool> returnPending{false};
    // Only the first destructor in a burst posts the return; the flag clears when the posted call
    // runs, so the next burst posts again.
    if (!returnPending.exchange(true))
        UiDispatcher::Post([] {
            returnPending = false;
            sys::ReturnFreedMemory();
        });
}

void CVrViewerDoc::SetViewCallTrace(ViewCallTrace trace) {
    // Kept in a shared_ptr so that each posted view call holds its own reference; an empty trace
    // stores null.
    m_trace = trace ? std::make_shared<ViewCallTrace>(std::move(trace)) : nullptr;
}

String8 CVrViewerDoc::GetTempFileName() const {
    // Returns a copy under the lock, because the worker sets and clears the name.
    MutexLock lock(m_nameLock);
    return m_tempFileName;
}

CString CVrViewerDoc::GetErrorText() const {
    MutexLock lock(m_nameLock);
    return m_errorText;
}

void CVrViewerDoc::AppendErrorText(const char* text) {
    MutexLock lock(m_nameLock);
    // The person's file name replaces the temporary copy's name before the text is stored.
    std::string t = PersonsText(text ? text : "");
    m_errorText += t.c_str();
    size_t start = t.find_first_not_of('\n');
    // The end text becomes the latest appended message with its leading newlines dropped; text
    // made only of newlines leaves it as it was.
    if (start != std::string::npos) m_endText = t.substr(start);
}

void CVrViewerDoc::ReportPageProblem(const std::string& text) {
    std::string shown;
    {
        MutexLock lock(m_nameLock);
        // Each problem is told once, however often its page is drawn.
        if (!m_pageProblems.insert(text).second) return;
        shown = PersonsText(text);
    }
    // The lock is released before this call, because AppendErrorText takes it again.
    AppendErrorText(("\n" + text).c_str());
    PostView("SetFrameMessage " + shown, [shown](CDocumentView* v) { v->SetFrameMessage(shown.c_str()); });
}

std::string CVrViewerDoc::PersonsText(const std::string& text) const {
    // Messages name the person's file, never the temporary copy.
    std::string out = text;
    // Callers hold m_nameLock while reading the temporary name here.
    const std::string temp = m_tempFileName.IsNull() ? std::string() : m_tempFileName.c_str();
    if (temp.empty() || m_displayName.empty()) return out;
    // The search resumes after the inserted name, so a display name that contains the temporary
    // name is not replaced again.
    for (size_t at = out.find(temp); at != std::string::npos; at = out.find(temp, at + m_displayName.size()))
        out.replace(at, temp.size(), m_displayName);
    return out;
}

void CVrViewerDoc::SetEndText(const char* text) {
    MutexLock lock(m_nameLock);
    m_endText = PersonsText(text);
}

void CVrViewerDoc::FinishRun(int result) {
    // A stopped run reports nothing.
    if (m_stopRequested.load()) return;
    const bool readerFailed = m_kind.load()->ReaderFailed();
    PostView("SetLoadingComplete", [](CDocumentView* v) { v->SetLoadingComplete(1); });
    // A nonzero result means the pages loaded; only a zero result or a failed reader goes on to
    // the status message.
    if (result != 0 && !readerFailed) return;
    std::string text;
    {
        MutexLock lock(m_nameLock);
        // Without a recorded message the status falls back to the file-not-found text.
        text = m_endText.empty() ? AfxLoadString(IDS_STATUS_FILE_NOT_FOUND).str() : m_endText;
    }
    if (text.find(m_displayName) == std::string::npos) text = m_displayName + ": " + text;
    // The status is one line: the lines of a message join with blanks.
    for (size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at)) {
        const size_t end = text.find_first_not_of("\r\n", at);
        // The search restarts at the replaced position, which now holds a blank or the end of
        // text, so it moves on.
        text.replace(at, (end == std::string::npos ? text.size() : end) - at, end == std::string::npos ? "" : " ");
    }
    // Pages that arrived stay on show; the status says why the rest did not.
    CString status(text.c_str());
    PostView("SetStatusText " + text, [status](CDocumentView* v) {
        v->SetStatusText(status);
        v->Invalidate(FALSE);
        v->SetFrameMessage(status);
    });
}

void CVrViewerDoc::ParseParameters(const String8& address) {
    ParseAddressParameters(address.c_str(), m_params);
    m_address = m_params.address.c_str();
    m_windowName = m_params.windowName.c_str();
    // Marks that m_params holds this address's parameters.
    m_paramsParsed = 1;
}

void CVrViewerDoc::TakeHyperlink(const String8& url) {
    // The file's recorded time stays: a change on disk since the load is
    // still noticed.
    ParseParameters(url);
    ApplyInitialView();
}

void CVrViewerDoc::ApplyInitialView() {
    if (!m_pView) return;
    const AddressParameters& p = m_params;
    // The parser marks a parameter the address did not give with a value of none.
    auto given = [](int v, int none) { return v == none ? std::nullopt : std::optional<int>(v); };
    InitialViewRequest r;
    r.targetTag = p.targetTag.c_str();
    r.firstPage = p.page;
    r.targetX = given(p.originX, kParamNone);
    r.targetY = given(p.originY, kParamNone);
    r.targetXsp = given(p.originXsp, kParamNone);
    r.targetYsp = given(p.originYsp, kParamNone);
    r.dispMag = given(p.magnification, kMagNone);
    // Only a value within 24 bits is taken as a colour; a negative one means none was given.
    if (p.workspaceColor >= 0 && p.workspaceColor < 0x1000000) r.workspaceColor = COLORREF(p.workspaceColor);
    // For the scroll bar choice 4 means not given, and for the toolbar choices 2 does.
    r.scrollBarFlags = given(p.scrollBarChoice, 4);
    r.showToolbar = given(p.toolbarChoice, 2);
    r.showMainToolbar = given(p.mainToolbarChoice, 2);
    m_pView->SetInitialViewStatus(r);
}

// ---- loading ----

void CVrViewerDoc::BeginLoad(bool http) {
    // A document loads one run at a time: the old worker ends first, then
    // its temporary file goes.
    StopWorker();
    // The temporary file is deleted only after the worker has stopped, because the worker writes
    // to it.
    DeleteTempFiles();
    m_dvi.Close();
    // The new scan brings the papers, watermark, side files and notes anew.
    m_dvi.ResetForScan();
    ClearFetchedFiles();
    if (m_pApp) {
        m_dvi.SetKPathSea(&m_pApp->m_kpathsea);
        // kpathsea's own start-up, beside the window's.
        m_pApp->m_kpathsea.PrepareLookups();
        m_dvi.SetDviTTFMap(&m_pApp->m_ttfMap);
    }
    m_pView = nullptr;
    m_viewGuard.reset();
    // Only the first view is driven, and only when it is a CDocumentView; the guard lets later
    // calls tell when it has gone.
    if (!m_viewList.empty()) m_pView = dynamic_cast<CDocumentView*>(m_viewList.front());
    if (m_pView) {
        m_viewGuard = m_pView->GetGuard();
        m_pView->StartLoad(http);
        m_pView->SetLoadingComplete(0);
        m_pView->GetNotes().Clear();
        m_pView->SetWindow();
        if (http) m_pView->SetRetrievingStatus();
    }
}

BOOL CVrViewerDoc::OnOpenDocument(const char* lpszPathName) {
    m_servedInBrowser = 0;
    BeginLoad(false);
    std::string path = lpszPathName ? lpszPathName : "";
    // A file whose name holds '?' or '#' is taken as it stands.
    struct stat st;
    // A path that names an existing file is taken whole; otherwise its '?' and '#' parts are
    // parsed as parameters.
    if (::stat(path.c_str(), &st) == 0) {
        m_address = path.c_str();
        m_paramsParsed = 1;
    } else {
        ParseParameters(String8(path.c_str()));
    }
    m_localPath = LocalPathOfAddress(m_address.c_str()).c_str();
    m_fileTitle = AfterLast(m_localPath.c_str(), "/\\");
    // When the file cannot be stat'ed, time 0 and size -1 record that nothing is known, and
    // CheckReloadFile then never reloads.
    if (!StatFile(m_localPath.c_str(), m_fileTimeNs, m_fileSize)) {
        m_fileTimeNs = 0;
        m_fileSize = -1;
    }
    ApplyInitialView();
    StartWorker(false);
    return TRUE;
}

long CVrViewerDoc::LoadFromAddress(const char* address) {
    if (!address) return kLoadFailed;
    m_requestAddress = address;
    // The name after the last '/' of the requested address.
    m_urlFileName = AfterLast(m_requestAddress, "/");
    // Parameters are parsed before BeginLoad; BeginLoad does not touch m_params, so
    // ApplyInitialView still sees them.
    ParseParameters(String8(address));
    m_servedInBrowser = 1;
    BeginLoad(true);
    ApplyInitialView();
    StartWorker(true);
    return kLoadOk;
}

void CVrViewerDoc::StartWorker(bool http) {
    m_place.servedInBrowser = m_servedInBrowser;
    m_place.address = m_address.c_str();
    // File loads name the local path in messages; web loads, or an empty local path, name the
    // address.
    m_displayName = !http && !m_localPath.IsNull() && m_localPath.GetLength() > 0 ? m_localPath.c_str()
                                                                                 : m_address.c_str();
    m_dvi.SetDisplayName(String8(m_displayName.c_str()));
    {
        MutexLock lock(m_nameLock);
        m_endText.clear();
        // Each run starts with no end text and no reported page problems.
        m_pageProblems.clear();
    }
    DropPsPageFiles();
    m_stopRequested.store(0);
    {
        CWinApp* app = AfxGetApp();
        const int mb = app ? int(app->GetProfileInt(CVrViewerAppBase::kAppProfile, "Settings", "TempLimitMB",
                                                    kDefaultTempLimitMb))
                           : kDefaultTempLimitMb;
        // The limit is set in megabytes and stored in bytes: 64 becomes 64 << 20 = 67108864; zero
        // or a negative setting falls back to the default.
        m_tempLimit = uint64_t(mb > 0 ? mb : kDefaultTempLimitMb) << 20;
    }
    m_input.SetStoreLimit(m_tempLimit);
    m_sideBytes = 0;
    // The side-file limit message is shown at most once per run.
    m_sideLimitTold = false;
    // The done event is reset before the thread starts, so StopWorker cannot see the previous
    // run's signal.
    m_hThreadDone.Reset();
    m_worker = std::thread([this, http] {
        // The done event tells that the run has ended, on every way out.
        struct Done {
            sys::Event& e;
            // Set in a destructor, so the event is set whether the run returns or unwinds.
            ~Done() { e.Set(); }
        } done{m_hThreadDone};
        FinishRun(http ? GetHttpData() : GetFileData());
    });
}

void CVrViewerDoc::StopWorker() {
    if (!m_worker.joinable()) return;
    m_stopRequested.store(1);
    // The worker is given up to one second to notice the flag before joining.
    m_hThreadDone.Wait(1000);
    // Every wait of the worker gives up on the flag, so this is short.
    m_worker.join();
}

void CVrViewerDoc::DeleteTempFiles() {
    std::string name;
    {
        MutexLock lock(m_nameLock);
        // The name is taken and cleared under the lock; the file itself is removed outside it.
        name = m_tempFileName.c_str();
        m_tempFileName = String8();
    }
    if (m_tempStream.is_open()) m_tempStream.close();
    // The stream is closed and the lock released before the file is unlinked.
    m_tempLock.Release();
    if (!name.empty()) ::unlink(name.c_str());
    String8 psName;
    {
        MutexLock lock(m_nameLock);
        psName = m_psTempFileName;
        m_psTempFileName = String8();
        // The PDF links go together with the PostScript copy they belong to.
        m_pdfLinks.reset();
    }
    m_psTempLock.Release();
    if (psName.GetLength() > 0) ::unlink(psName.c_str());
}

// ---- commands ----

void CVrViewerDoc::OnCloseDocument() {
    StopWorker();
    m_active.store(0);
    CDocument::OnCloseDocument();
}

void CVrViewerDoc::DestroyInPlaceFrame(CFrameWnd* pFrame) {
    StopWorker();
    if (pFrame) pFrame->DestroyWindow();
}

void CVrViewerDoc::OnStop() {
    StopWorker();
    InternetConnectionClear(1);
    MutexLock lock(m_nameLock);
    m_errorText.Empty();
}

void CVrViewerDoc::OnRefresh() { OnStop(); }

BOOL CVrViewerDoc::OnUnload() {
    OnStop();
    // The note window is closed only while the view is still alive.
    if (m_pView && !m_viewGuard.expired()) m_pView->CloseNoteWindow();
    // The document may be gone after this.
    OnCloseDocument();
    return TRUE;
}

void CVrViewerDoc::OnCloseAll() { OnWindowCloseall(); }

void CVrViewerDoc::OnWindowCloseall() {
    CWinApp* app = AfxGetApp();
    if (app && app->SaveAllModified()) app->CloseAllDocuments(TRUE);
}

BOOL CVrViewerDoc::SaveModified() {
    // Nothing to save without an address.
    if (m_address.IsNull()) return TRUE;
    if (!IsModified()) return TRUE;
    CDocumentView* view = m_viewGuard.expired() ? nullptr : m_pView;
    if (view) view->CloseNoteWindow();
    // Views of web documents are closed without asking to save.
    if (view && view->IsFromWeb()) return TRUE;
    CString name = AfterLast(m_address.c_str(), "/\\").c_str();
    CString prompt;
    AfxFormatString1(prompt, IDS_SAVE_CHANGES, name);
    int answer = Ask(prompt, nullptr, MB_YESNOCANCEL);
    // No lets the close go on; Cancel or any other answer stops it.
    if (answer == IDNO) return TRUE;
    if (answer != IDYES) return FALSE;
    // Notes cannot be written while the file is still being scanned or has no pages.
    if (m_dvi.GetMode() == ModeScanning || m_dvi.GetNPage() == 0) {
        Ask(AfxLoadString(IDS_PICTURES_NOT_RETRIEVED), AfxLoadString(IDS_VIEWER_CAPTION), MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!RewriteDviWithNotes(m_address)) {
        Ask(AfxLoadString(IDS_CANNOT_SAVE), nullptr, MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

int CVrViewerDoc::CheckReloadFile() {
    // Returns 0 when the document is not reloadable or its file cannot be stat'ed, and 1 when it
    // is unchanged or has been reloaded.
    if (m_address.IsNull() || !m_reloadable.load()) return 0;
    int64_t timeNs = 0, size = -1;
    if (!StatFile(m_localPath.c_str(), timeNs, size)) return 0;
    if (m_fileTimeNs == 0 || (timeNs == m_fileTimeNs && size == m_fileSize)) return 1;
    // The old run ends before its temporary file goes.
    StopWorker();
    DeleteTempFiles();
    CDocumentView* view = m_viewGuard.expired() ? nullptr : m_pView;
    if (view) {
        ViewStatus status;
        view->GetViewStatus(status);
        // The current page and scroll go into the parameters, so the reopen's ApplyInitialView
        // restores them.
        m_params.page = status.page;
        m_params.originX = status.scrollX;
        m_params.originY = status.scrollY;
        view->SetRetrievingStatus();
    }
    // A copy is passed because OnOpenDocument reassigns m_localPath while it runs.
    String8 path = m_localPath;
    OnOpenDocument(path.c_str());
    return 1;
}

// ---- worker ----

void CVrViewerDoc::PostView(const std::string& what, std::function<void(CDocumentView*)> fn) {
    if (!HasView()) return;
    CDocumentView* view = m_pView;
    std::shared_ptr<ViewCallTrace> trace = m_trace;
    // The raw view pointer goes with the view's guard; the trace is told the label after the call
    // has run.
    UiDispatcher::Post(m_viewGuard, [view, fn = std::move(fn), trace, what] {
        fn(view);
        if (trace) (*trace)(what);
    });
}

void CVrViewerDoc::ShowBox(const CString& text, const char* caption, UINT type) {
    // The box's text also becomes the end text that FinishRun shows in the status.
    SetEndText(text);
    Tell(text, caption, type);
}

bool CVrViewerDoc::MakeTempFile() {
    sys::TempFile temp = sys::CreateTempFile(sys::GetTempPath(), "htp");
    if (temp.path.empty()) return false;
    m_tempStream.open(temp.path, std::ios::binary | std::ios::trunc);
    if (!m_tempStream) {
        ::unlink(temp.path.c_str());
        return false;
    }
    m_tempLock = std::move(temp.lock);
    MutexLock lock(m_nameLock);
    // Both the document and the progressive input learn the name only after the stream has opened.
    m_tempFileName = temp.path.c_str();
    m_input.SetTempFileName(m_tempFileName);
    return true;
}

void CVrViewerDoc::CloseTempStream() {
    if (m_tempStream.is_open()) m_tempStream.close();
}

bool CVrViewerDoc::ReaderCall(const std::function<void()>& fn) {
    // Exceptions of the three listed kinds become error text and false; any other exception passes
    // on.
    try {
        fn();
        return true;
    } catch (const FileIOError& e) {
        AppendErrorText("\n");
        AppendErrorText(AfxLoadString(IDS_FILE_UNKNOWN_ERROR));
        AppendErrorText(" ");
        AppendErrorText(e.Path());
    } catch (const std::bad_alloc&) {
        AppendErrorText("\n");
        AppendErrorText(AfxLoadString(IDS_VIEW_MEMORY_LACKING));
    } catch (const uError&) {
        AppendErrorText("\n");
        AppendErrorText(AfxLoadString(IDS_FILE_UNKNOWN_ERROR));
    }
    return false;
}

// Returns its argument, so callers can end with "return InternetConnectionClear(x)". The URL
// handle is closed before the session handle.
int CVrViewerDoc::InternetConnectionClear(int result) {
    if (m_hUrl) {
        InternetCloseHandle(m_hUrl);
        m_hUrl = nullptr;
    }
    if (m_hInternet) {
        InternetCloseHandle(m_hInternet);
        m_hInternet = nullptr;
    }
    return result;
}

int CVrViewerDoc::ThreadClear() {
    PostView("KillTimer 126", [](CDocumentView* v) { v->KillTimer(ID_PAGE_PARTS_TIMER); });
    if (m_servedInBrowser) InternetConnectionClear(1);
    // An unfinished decompression is ended so that nothing is left open.
    if (m_input.GetInflateState() == ProgressiveInput::kInflateOpen) m_input.EndInflate();
    return 1;
}

// Records the error, stops the run, resets the download position and shows a box only when a box
// type is given. Returns 0 so callers can return it as the run's result.
int CVrViewerDoc::FailRun(const CString& text, std::optional<UINT> box, const char* caption) {
    AppendErrorText("\n");
    AppendErrorText(text);
    m_active = 0;
    PostView("SetDownloadPos 0", [](CDocumentView* v) { v->SetDownloadPos(0); });
    if (box) ShowBox(text, caption, *box);
    CloseTempStream();
    return 0;
}

namespace {

CString TempLimitText(const std::string& document, uint64_t limit) {
    CString text;
    // The limit is shown in megabytes: 67108864 >> 20 = 64.
    text.Format(AfxLoadString(IDS_TEMP_LIMIT_PASSED), document.c_str(), static_cast<unsigned long long>(limit >> 20));
    return text;
}

}  // namespace

int CVrViewerDoc::FailTempLimit() {
    return FailRun(TempLimitText(m_displayName, m_tempLimit), MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

uint64_t CVrViewerDoc::SideBytesLeft() const {
    struct stat st;
    const String8 main = GetTempFileName();
    // Used space is the side files plus the main temporary file's current size: with a 64 MiB
    // limit, 10 MiB of side files and a 50 MiB main file, 4 MiB is left; when used reaches the
    // limit, 0.
    const uint64_t used =
        m_sideBytes + (main.GetLength() > 0 && ::stat(main.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0);
    return used < m_tempLimit ? m_tempLimit - used : 0;
}

void CVrViewerDoc::TellSideFileLimit() {
    if (m_sideLimitTold) return;
    m_sideLimitTold = true;
    const CString text = TempLimitText(m_displayName, m_tempLimit);
    AppendErrorText("\n");
    AppendErrorText(text);
    ShowBox(text, nullptr, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

int CVrViewerDoc::FailWrite() {
    FailRun(AfxLoadString(IDS_FILE_ERROR));
    // The reader and the view read pages from the file by name: they let go
    // of it, on the UI thread, before it goes.
    if (!HasView()) {
        m_dvi.Close();
        DeleteTempFiles();
        return 0;
    }
    PostView("DropTempFile", [this](CDocumentView* v) {
        v->SetRetrievingStatus();
        m_dvi.Close();
        DeleteTempFiles();
        v->SetPageCount(0);
    });
    return 0;
}

int CVrViewerDoc::StopPath() {
    ThreadClear();
    CloseTempStream();
    return 0;
}

bool CVrViewerDoc::TakeChunk(const unsigned char* chunk, int n, bool http) {
    // The byte position before this chunk, so the kind gets the range [before, after) of newly
    // stored bytes.
    int64_t before = int64_t(m_tempStream.tellp());
    const std::shared_ptr<DocKind> kind = m_kind.load();
    // Compressed documents are inflated while being stored; m_input enforces the limit set in
    // StartWorker.
    if (kind->Unpacks()) {
        if (!m_input.StoreCompressedChunk(chunk, n, m_tempStream)) {
            // Failures return 0 from the Fail functions, which reads as false here.
            if (m_input.StoreLimitPassed()) return FailTempLimit();
            return m_tempStream ? FailRun(m_input.GetInflateError().c_str()) : FailWrite();
        }
    } else {
        // For stored bytes, 100 bytes below the limit plus a 200-byte chunk fails; a failed
        // stream's negative position skips this check, and the flush check below catches it.
        if (before >= 0 && uint64_t(before) + uint64_t(n) > m_tempLimit) return FailTempLimit();
        m_tempStream.write(reinterpret_cast<const char*>(chunk), n);
    }
    m_tempStream.flush();
    if (!m_tempStream) return FailWrite();
    if (m_stopRequested.load()) return false;
    return kind->TakeChunk(before, int64_t(m_tempStream.tellp()), http);
}

int CVrViewerDoc::EndOfData(bool http) {
    if (m_stopRequested.load()) return StopPath();
    if (m_input.GetInflateState() == ProgressiveInput::kInflateOpen) {
        // The rest of a compressed stream is inflated before the end-of-data checks.
        if (!m_input.FinishInflate(m_tempStream)) {
            if (m_input.StoreLimitPassed()) return FailTempLimit();
            return m_tempStream ? FailRun(m_input.GetInflateError().c_str()) : FailWrite();
        }
    }
    m_tempStream.flush();
    if (!m_tempStream) return FailWrite();
    // A run that received no bytes ends as file not found.
    if (m_received.load() == 0) {
        AppendErrorText(AfxLoadString(IDS_NO_DOCUMENT));
        SetEndText(AfxLoadString(IDS_STATUS_FILE_NOT_FOUND));
        m_active = 0;
        PostView("SetStatusText File Not Found!!", [](CDocumentView* v) {
            v->SetStatusText(AfxLoadString(IDS_STATUS_FILE_NOT_FOUND));
        });
        PostView("InvalidateRect", [](CDocumentView* v) { v->InvalidateRect(nullptr, FALSE); });
        CloseTempStream();
        return 0;
    }
    // Checked again because finishing the inflation can take time.
    if (m_stopRequested.load()) return StopPath();
    const std::shared_ptr<DocKind> kind = m_kind.load();
    if (!kind->FinishStream()) return 0;
    const bool viewed = HasView();
    if (!viewed) {
        m_active = 0;
        // Without a view the data-error box is shown instead.
        ShowBox(AfxLoadString(http ? IDS_DATA_ERROR_WEB : IDS_DATA_ERROR_FILE), nullptr, MB_SYSTEMMODAL);
    }
    // A negative result takes the stop path, zero ends the run without it, and a positive one goes
    // on.
    const int ended = kind->EndOfData(http, viewed);
    if (ended < 0) return StopPath();
    if (ended == 0) return 0;
    // The connection for the document itself closes before side files are fetched.
    if (http) InternetConnectionClear(1);
    if (m_stopRequested.load()) return StopPath();
    CloseTempStream();
    // Side files are fetched only after the main temporary stream is closed.
    if (kind->HasSideFiles() && !FetchSideFiles(http)) return StopPath();
    return 1;
}

// ---- side files ----

FetchedFile* CVrViewerDoc::FindFetchedFile(const String8& url, int create) {
    FetchedFileList::Place place = m_place;
    // A copy of the place, with the current all-embedded flag, goes to the list's lookup.
    place.allEmbedded = m_allFilesEmbedded.load();
    return m_fetchedFiles.Find(this, place, url, create);
}

std::string CVrViewerDoc::PictureSourcePath(const String8& name) {
    FetchedFile* file = FindFetchedFile(name, 0);
    // Empty until the side file has fully arrived.
    return file && file->IsComplete() ? std::string(file->GetLocalCopy().c_str()) : std::string();
}

void CVrViewerDoc::TellFileArrived(const FetchedFile* entry) {
    String8 address = entry->GetFullAddress();
    PostView("RedrawIfAwaitedFile " + std::string(address.c_str()),
             [address](CDocumentView* v) { v->RedrawIfAwaitedFile(address); });
}

bool CVrViewerDoc::FetchSideFiles(bool http) {
    for (FetchedFile* entry : m_fetchedFiles.Entries()) {
        if (m_stopRequested.load()) return false;
        // Side files carried in the document that are already complete are not read again.
        if (entry->IsEmbedded() && entry->IsComplete()) continue;
        int complete = http ? ReadLinkedFileHttp(entry) : ReadLinkedFileLocal(entry);
        entry->SetComplete(complete);
    }
    // A stop during the last entry still reports failure.
    return !m_stopRequested.load();
}
