// CVrViewerDoc: one open document (DVI, TIFF, PostScript or PDF), from a
// local file or from a web address. A worker thread copies the data into a
// temporary file chunk by chunk, recognises the type from the first bytes,
// unpacks gzip data, lets the reader scan pages as they complete and tells
// the view through the UI dispatcher.
//
// Threads: the document owns at most one worker. Stop, Refresh, Unload,
// a reload and closing set the stop flag, wait at most 1000 ms for the
// worker's done event and then join it; every blocking point of the worker
// (HTTP reads, local reads, waiting calls on the UI thread) gives up on the
// flag, so the join follows promptly. The worker owns its Internet handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Mutex.h"
#include "base/String8.h"
#include "dvilib/VrDvi.h"
#include "platform/inet/WinInet.h"
#include "platform/sys/Event.h"
#include "platform/sys/TempFiles.h"
#include "platform/ui/Document.h"
#include "platform/ui/Wnd.h"
#include "viewer/document/AddressParameters.h"
#include "viewer/document/DocKind.h"
#include "viewer/document/DocKinds.h"
#include "viewer/document/PdfLinks.h"
#include "viewer/document/FetchedFile.h"
#include "viewer/document/ProgressiveInput.h"
#include "viewer/document/PsConversionLimits.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/res/DocCommandIds.h"
#include "viewer/res/DocStrings.h"

class CFrameWnd;
class CVrViewerAppBase;
class CDocumentView;
class GSJobFolder;
class PostScriptKind;

// Timers of the main window armed by documents.
constexpr UINT ID_ACTIVE_DOCUMENT_CHECK = 122;
constexpr UINT ID_EMPTY_DOCUMENT_CHECK = 125;
// The view's progressive drawing timer, killed when a fetch stops.
constexpr UINT ID_PAGE_PARTS_TIMER = 126;
// Moves the page view's Ghostscript jobs on.
constexpr UINT ID_GS_JOB_TIMER = 128;


class CVrViewerDoc : public CDocument {
public:
    // The browser's commands and the viewer commands they stand for.
    struct HostCommand {
        DWORD hostId;
        UINT command;
    };
    static const HostCommand kHostCommands[7];
    // The bound on a document's temporary files when no setting gives one.
    static constexpr int kDefaultTempLimitMb = 2048;
    // The command for a host command id; 0 when it has none.
    static UINT MapHostCommand(DWORD hostId);
    // Runs a host command through the view (then the document); FALSE when
    // it has no command or nobody handles it.
    BOOL ExecHostCommand(DWORD hostId);

    CVrViewerDoc();
    ~CVrViewerDoc() override;

    // Opens a local document: starts the file worker. Always TRUE.
    BOOL OnOpenDocument(const char* lpszPathName) override;
    // A document given by a web address (the browser's moniker): starts the
    // HTTP worker. kLoadFailed (E_FAIL) for a null address, else kLoadOk.
    static constexpr long kLoadOk = 0;
    static constexpr long kLoadFailed = long(0x80004005u);
    long LoadFromAddress(const char* address);
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    // Stops the worker before the in-place frame goes.
    void DestroyInPlaceFrame(CFrameWnd* pFrame);

    // Sends a local file to the document's address with HTTP PUT; 1 when the
    // server took it (a 2xx answer), 0 after a message box saying why not.
    int UploadFile(const char* localPath);

    void OnStop();
    void OnRefresh();
    BOOL OnUnload();
    void OnCloseAll();
    virtual void OnWindowCloseall();

    // Reopens a local DVI document whose file changed on disk, at the same
    // page and scroll position. 1 when it looked at the file, 0 otherwise.
    int CheckReloadFile();

    // ---- saving (DocSave.cpp) ----
    // Writes the document with its notes over target; 0 on failure.
    virtual int RewriteDviWithNotes(const String8& target);
    // Writes the DVI document to path: pictures that copyPictures copies
    // beside it are renamed "<prefix><n><ext>"; with notes set the view's
    // notes replace the file's. 1 on success; 0 with m_saveError set.
    int WritePackedDocument(const String8& path, const String8& picturePrefix, int copyPictures, int notes = 0);
    // Save As, the way the document's kind saves.
    void OnFileSaveAs();
    void OnFileOpen();
    // Save As of a DVI document: written anew with its notes, its pictures
    // beside it when the person asks.
    void SaveDviAs();
    // Save As of a document saved as it arrived: source copied where the
    // person chooses (default extension and filter string given).
    void SaveCopyAs(const char* ext, UINT filterId, const String8& source);
    // Why the last save failed.
    const std::string& GetSaveError() const { return m_saveError; }
    // The time stamped into saved files (tests fix it).
    std::function<std::time_t()> m_saveClock = [] { return std::time(nullptr); };
    // The time limits of a PostScript document's conversion (tests shorten
    // them before a load).
    PsConversionLimits m_psLimits;

    // Worker bodies; 1 when they ran to their end, 0 when they stopped early.
    int GetHttpData();
    int GetFileData();
    int ThreadClear();
    int InternetConnectionClear(int result);

    // Takes the address's parameters into m_params and cuts them off it.
    void ParseParameters(const String8& address);
    // A link to this document handed over by a view: its parameters are
    // taken and the view goes to the place they name.
    void TakeHyperlink(const String8& url);
    // 1 once an address was recorded (a load started).
    int IsAddressRecorded() const { return m_paramsParsed; }

    // ---- side files ----
    static String8 NormalizeUrl(const String8& url) { return FetchedFileList::NormalizeUrl(url); }
    void AddEmbeddedUrl(const String8& url) { m_fetchedFiles.AddEmbeddedUrl(url); }
    int IsEmbeddedUrl(const String8& url) const { return m_fetchedFiles.IsEmbeddedUrl(url); }
    // The side file of that name, made when missing (names that travel inside
    // the document only with create set); null for a refused name.
    FetchedFile* FindFetchedFile(const String8& url, int create);
    int AreFetchedFilesComplete() const { return m_fetchedFiles.AreComplete(); }
    // Fill one entry from the web server or the disk; the entry's complete
    // flag afterwards.
    int ReadLinkedFileHttp(FetchedFile* entry);
    int ReadLinkedFileLocal(FetchedFile* entry);
    void SetAllFilesEmbedded(int all) { m_allFilesEmbedded = all; }
    int GetAllFilesEmbedded() const { return m_allFilesEmbedded; }
    const FetchedFileList& GetFetchedFiles() const { return m_fetchedFiles; }

    // State (read by the frames, the view and tests).
    ViewerDvi& GetReader() { return m_dvi; }
    // The kind's code (DocKinds.h).
    int GetDocType() const { return m_kind.load()->Code(); }
    int IsActive() const { return m_active.load(); }
    int IsServedInBrowser() const { return m_servedInBrowser; }
    int IsReloadable() const { return m_reloadable.load(); }
    const String8& GetAddress() const { return m_address; }
    const std::string& GetFileTitle() const { return m_fileTitle; }
    String8 GetTempFileName() const;
    CString GetErrorText() const;
    void AppendErrorText(const char* text);
    // A problem with a part of a page (a picture that was stopped, refused
    // or cut short): added to the error text and shown in the frame's
    // message pane, once; any thread.
    void ReportPageProblem(const std::string& text);
    // True while a worker runs (it has not yet ended).
    bool IsWorkerRunning() const { return m_worker.joinable() && !m_hThreadDone.IsSet(); }
    // Waits for the worker's end; true when it ended within the time.
    bool WaitWorker(uint32_t timeoutMs) { return m_hThreadDone.Wait(timeoutMs); }
    int GetReceivedBytes() const { return m_received.load(); }
    // PostScript and PDF: the page count once known (0 before), the name of
    // the PostScript file a PDF was made from (empty when none), and the
    // links of the PDF (never null).
    int GetPsPageCount() const { return m_psPageCount.load(); }
    String8 GetPsTempFileName() const;
    std::shared_ptr<const std::vector<LinkRecord>> GetPdfLinks() const;
    // The file that holds a page (from 0) of a PDF, or of PostScript made
    // into PDF, and the page's index in that file: while the PostScript is
    // converted, the page's own one-page file, which *keep (when given) keeps
    // for the caller while it reads it (the files of a conversion go once it
    // has ended and none is held).
    String8 GetPdfPageFile(int page, int* pageInFile, std::shared_ptr<const void>* keep = nullptr) const;

    // Every view call the worker makes is also told here, on the UI thread,
    // as text ("SetPageCount 3").
    using ViewCallTrace = std::function<void(const std::string&)>;
    void SetViewCallTrace(ViewCallTrace trace);

    // The address's parameters; a reload restores page and origin from here.
    AddressParameters m_params;

    // The path a picture's bytes are read from: the complete local copy of
    // its side file ("" while there is none).
    std::string PictureSourcePath(const String8& name);
    // The folder of a local document (with its '/'), "" for a web document.
    std::string LocalFolder() const { return FetchedFileList::LocalFolder(m_place); }

    // ---- notes (DocNotes.cpp) ----
    // One "note:" special of page (0-based) becomes a note of the view;
    // a special that does not parse is ignored.
    void ReadNoteSpecial(const char* text, int length, int page);

private:
    friend class ViewerDvi;
    friend class DocKind;
    friend class DviKind;
    friend class TiffKind;
    friend class PostScriptKind;
    friend class PackedKind;
    void ClearFetchedFiles() {
        m_fetchedFiles.Clear();
        m_allFilesEmbedded = 0;
    }

    // Stops the worker: flag, a wait of at most 1000 ms, then join.
    void StopWorker();
    void StartWorker(bool http);
    void BeginLoad(bool http);
    // Hands m_params to the view for its first display.
    void ApplyInitialView();
    void DeleteTempFiles();

    // Worker helpers.
    enum class Detect { Ok, Rejected, Ended };
    bool MakeTempFile();
    // The kind factory: the first bytes of a run make the document's kind
    // (DocTypeDetection.cpp).
    Detect DetectType(const unsigned char* b, int n, bool http);
    // Stores a chunk and hands it to the kind; false when the run ends.
    bool TakeChunk(const unsigned char* chunk, int n, bool http);
    // End of data, ended by the kind; 1 at the normal end, 0 when the run
    // ended early.
    int EndOfData(bool http);
    int StopPath();
    // The end of a failed run: "\n" and text appended to the error text, the
    // run inactive, the temporary stream closed; with box the text is also
    // shown in a box of that type. Returns 0.
    int FailRun(const CString& text, std::optional<UINT> box = std::nullopt, const char* caption = nullptr);
    // The temporary file cannot be written (a full disk): the run fails and
    // the file goes. Returns 0.
    int FailWrite();
    // The document would put more than m_tempLimit bytes into the temporary
    // folder: the run fails with a message naming it and the bound. Returns 0.
    int FailTempLimit();
    // What side files may still put into the temporary folder.
    uint64_t SideBytesLeft() const;
    // A side file would pass the bound: it stays missing, and the message is
    // shown once per run.
    void TellSideFileLimit();
    void CloseTempStream();
    bool ReaderCall(const std::function<void()>& fn);
    // Fetches every side file still to be filled; false when stopped.
    bool FetchSideFiles(bool http);
    // Tells the view that a side file arrived.
    void TellFileArrived(const FetchedFile* entry);
    // The run's end text, and a box the worker does not wait for.
    void ShowBox(const CString& text, const char* caption, UINT type);

    // ---- what the person is told and asked (DocMessages.cpp) ----
    // Through the view, else (no view) the application's own box. Ask waits
    // for the button pressed (0 when the worker was stopped first); Tell
    // queues the box to the UI thread and goes on.
    int Ask(const CString& text, const char* caption, UINT type);
    void Tell(const CString& text, const char* caption, UINT type);
    // The view's save dialogs (UI thread); false without a view.
    bool AskDviSavePath(const std::string& proposed, const std::string& folder, std::string& path,
                        int& copyPictures);
    bool AskCopySavePath(const char* defExt, const char* filter, const std::string& proposed,
                         const std::string& folder, std::string& path);
    // Where downloaded data goes; "" when cancelled, stopped or without a view.
    std::string AskDownloadPath();
    // End of a PostScript or PDF document: conversion, links and page count.
    // 1 done, 0 failed (reported), -1 stopped.
    int RunPostScriptJobs(PostScriptKind& kind);
    void ReportPostScriptFailure(const std::string& text);
    // text with the temporary copy's name replaced by the person's file.
    std::string PersonsText(const std::string& text) const REQUIRES(m_nameLock);
    // How the run ended, for the view's status when it shows no page.
    void SetEndText(const char* text);
    // After a run: the view tells how a load that failed ended.
    void FinishRun(int result);

    // View calls from the worker: queued to the UI thread, dropped when the
    // view has gone.
    bool HasView() const { return !m_viewGuard.expired(); }
    void PostView(const std::string& what, std::function<void(CDocumentView*)> fn);

    CVrViewerAppBase* m_pApp = nullptr;

    int m_servedInBrowser = 0;
    int m_paramsParsed = 0;
    std::atomic<int> m_active{0};
    ViewerDvi m_dvi;
    CDocumentView* m_pView = nullptr;
    WndGuard m_viewGuard;
    int64_t m_fileTimeNs = 0;  // modification time of the local file; 0: not known
    int64_t m_fileSize = -1;

    String8 m_tempFileName GUARDED_BY(m_nameLock);
    mutable Mutex m_nameLock;
    std::string m_endText GUARDED_BY(m_nameLock);  // the last failure of the run
    std::set<std::string> m_pageProblems GUARDED_BY(m_nameLock);  // told by ReportPageProblem
    std::string m_displayName;      // the person's file or address, set before a run
    std::ofstream m_tempStream;
    sys::FileShareLock m_tempLock;
    String8 m_baseDir;
    FetchedFileList m_fetchedFiles;
    FetchedFileList::Place m_place;  // set before a worker starts
    std::atomic<int> m_allFilesEmbedded{0};

    String8 m_address;
    std::string m_fileTitle;
    std::string m_urlFileName;
    std::string m_requestAddress;  // the web address as given, parameters and all
    String8 m_localPath;
    String8 m_windowName;
    // The document's kind, made anew by each run's first bytes; a DVI
    // document before the first run.
    std::atomic<std::shared_ptr<DocKind>> m_kind;
    std::atomic<int> m_reloadable{0};
    std::atomic<int> m_psPageCount{0};
    String8 m_psTempFileName GUARDED_BY(m_nameLock);
    sys::FileShareLock m_psTempLock;
    std::shared_ptr<const std::vector<LinkRecord>> m_pdfLinks GUARDED_BY(m_nameLock);
    // The pages converted so far (page n in m_psPageFiles[n - 1]) while a
    // conversion runs, and their folder: it goes when the conversion has
    // ended and no page still being drawn from it holds it.
    std::vector<std::string> m_psPageFiles GUARDED_BY(m_nameLock);
    std::shared_ptr<GSJobFolder> m_psPageFolder GUARDED_BY(m_nameLock);
    // Lets go of the pages' files (taken back or joined into the document).
    void DropPsPageFiles();

    HINTERNET m_hInternet = nullptr;
    HINTERNET m_hUrl = nullptr;

    std::thread m_worker;
    sys::Event m_hThreadDone{sys::Event::Mode::ManualReset, false};
    std::atomic<int> m_stopRequested{0};
    CString m_errorText GUARDED_BY(m_nameLock);

    ProgressiveInput m_input;
    // Run state of the worker.
    int64_t m_total = 0;
    std::atomic<int> m_received{0};
    int m_beyondTotal = 0;
    // What one run may put into the temporary folder (the setting
    // "Settings" "TempLimitMB", read when the run starts).
    uint64_t m_tempLimit = uint64_t(kDefaultTempLimitMb) << 20;
    uint64_t m_sideBytes = 0;  // side files of the run in the temporary folder
    bool m_sideLimitTold = false;

    std::shared_ptr<ViewCallTrace> m_trace;

    std::string m_saveError;
};

// "scheme://..." (http, https, file).
bool IsWebAddress(const std::string& text);

