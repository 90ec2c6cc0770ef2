// The local-file transport: the document's file, and its side files, read
// chunk by chunk on the worker thread.
#include "viewer/document/VrViewerDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/sys/RegularFile.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/DocFetch.h"
#include "viewer/document/FetchedFile.h"
#include "viewer/document/DocumentView.h"
#include "viewer/res/DocStrings.h"

namespace {

// The string of a file error, by errno.
UINT FileErrorString(int err) {
    // A missing file or directory, a permission error and a busy executable each map to their own
    // string; any other errno gets the general one.
    switch (err) {
    case ENOENT:
    case ENOTDIR: return IDS_FILE_NOT_EXIST;
    case EACCES:
    case EPERM: return IDS_FILE_ACCESS_DENIED;
    case ETXTBSY: return IDS_FILE_SHARING_VIOLATION;
    default: return IDS_FILE_UNKNOWN_ERROR;
    }
}

// Reads until n bytes or the end of the file; -1 on an error.
ssize_t ReadFull(int fd, unsigned char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        // Interrupted reads are retried, and a short count comes back only at the end of the file,
        // so every chunk except the last is full.
        ssize_t r = ::read(fd, buf + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += size_t(r);
    }
    return ssize_t(done);
}

}  // namespace

int CVrViewerDoc::ReadLinkedFileLocal(FetchedFile* entry) {
    // Returns 1 only for a complete entry; a stop request ends the call with 0 before anything is
    // read.
    if (!entry || m_stopRequested.load()) return 0;
    if (entry->IsComplete()) return 1;
    const std::string path = LocalPathOfAddress(entry->GetFullAddress().c_str());
    // An address that does not decode gives an empty path and fails like a file that cannot be
    // opened.
    if (path.empty()) return 0;
    int64_t size = 0;
    int fd = sys::OpenRegularFile(path, &size);
    if (fd < 0) return 0;
    // Closes fd on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // An empty file stores nothing and counts as not arrived.
    if (size == 0) return 0;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[docfetch::kChunkSize]);
    // left is the side-file budget for this fetch; written never exceeds it, so left - written
    // cannot wrap around.
    const uint64_t left = SideBytesLeft();
    uint64_t written = 0;
    for (;;) {
        if (m_stopRequested.load()) {
            entry->Reopen();
            return 0;
        }
        ssize_t n = ReadFull(fd, buf.get(), docfetch::kChunkSize);
        if (n < 0) {
            entry->Reopen();
            return 0;
        }
        if (n == 0) break;
        // A chunk that would pass the budget is not stored at all; the entry is reopened and the
        // limit is reported instead.
        if (uint64_t(n) > left - written) {
            entry->Reopen();
            TellSideFileLimit();
            return 0;
        }
        written += uint64_t(n);
        entry->Write(reinterpret_cast<const char*>(buf.get()), int(n));
    }
    // Close receives the budget that remains, and UnpackLimitPassed then tells whether unpacking
    // went past it.
    entry->Close(left - written);
    if (entry->UnpackLimitPassed()) TellSideFileLimit();
    if (entry->IsComplete()) {
        // Only a complete entry adds its size to m_sideBytes and is announced.
        m_sideBytes += entry->Size();
        TellFileArrived(entry);
    }
    return entry->IsComplete();
}

int CVrViewerDoc::GetFileData() {
    m_active = 1;
    m_received = 0;
    m_total = 0;
    m_beyondTotal = 0;
    // Without waiting: a FIFO or device is refused below instead of blocking.
    int fd = ::open(m_localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is read at once, before any other call can change it.
        UINT id = FileErrorString(errno);
        return FailRun(AfxLoadString(id), MB_SYSTEMMODAL);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (m_stopRequested.load()) return StopPath();
    struct stat st;
    // A failed fstat, or anything other than a regular file, is refused with the general error.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return FailRun(AfxLoadString(IDS_FILE_UNKNOWN_ERROR), MB_SYSTEMMODAL);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_total = int64_t(st.st_size);
    // An empty file is reported in a box and ends the run before a temporary file is made.
    if (m_total == 0) {
        m_active = 0;
        ShowBox(AfxLoadString(IDS_FILE_ERROR), nullptr, MB_SYSTEMMODAL);
        return 0;
    }
    if (!MakeTempFile()) {
        m_active = 0;
        return 0;
    }
    std::unique_ptr<unsigned char[]> buf(new unsigned char[docfetch::kChunkSize]);
    int64_t received = 0;
    // The first chunk makes the document's kind.
    bool kindKnown = false;
    // Reading stops once m_total or more bytes have arrived (more if the file grew), or earlier at
    // the file's end.
    while (received < m_total) {
        if (m_stopRequested.load()) return StopPath();
        ssize_t n = ReadFull(fd, buf.get(), docfetch::kChunkSize);
        if (n < 0) {
            UINT id = FileErrorString(errno);
            return FailRun(AfxLoadString(id), MB_SYSTEMMODAL);
        }
        // The file became shorter while it was read: its end is here.
        if (n == 0) break;
        received += n;
        m_received = int(received);
        if (!kindKnown) {
            // false marks the local transport; the HTTP transport passes true.
            Detect d = DetectType(buf.get(), int(n), false);
            if (d == Detect::Ended) return StopPath();
            if (d == Detect::Rejected) {
                CloseTempStream();
                return 0;
            }
            const int type = GetDocType();
            PostView("SetDocType " + std::to_string(type), [type](CDocumentView* v) { v->SetDocType(type); });
            kindKnown = true;
        }
        // A refused chunk after a stop request takes the stop path; otherwise the run ends with 0.
        if (!TakeChunk(buf.get(), int(n), false)) return m_stopRequested.load() ? StopPath() : 0;
    }
    return EndOfData(false);
}
