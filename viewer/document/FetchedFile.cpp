/*
 * Keeps one temporary copy for each side file, plus the list that finds or makes these entries. A
 * FetchedFile's sink is filled by Write. Close then unpacks a gzip entry into a ".part" file,
 * renames it over the packed copy and publishes the local copy under m_copyLock before marking the
 * entry complete. CompleteWith instead deletes the temporary copy and points at a file already on
 * disk. FetchedFileList::Find keys embedded entries by their normalized name and others by the URL
 * as given. It resolves names against the document's folder or web address, and all list state is
 * shared under m_lock.
 */
#include "viewer/document/FetchedFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "viewer/document/AddressParameters.h"
#include "viewer/document/VrViewerDoc.h"

namespace fs = std::filesystem;

namespace {

// Only the characters of s are folded to lower case, so prefix must already be lower case; an s
// shorter than prefix fails.
bool StartsNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// An empty path is refused before stat, and directories and missing files give false.
bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Unpacks the gzip file src into dst (made anew); false when src is not
// whole gzip data, would unpack to more than `limit` bytes or dst cannot be
// written.
bool Gunzip(const std::string& src, const std::string& dst, uint64_t limit, bool* limitPassed) {
    *limitPassed = false;
    gzFile in = gzopen(src.c_str(), "rb");
    if (!in) return false;
    // dst is truncated even when the source later proves bad, so the caller must delete it on
    // failure.
    std::ofstream out(dst, std::ios::binary | std::ios::trunc);
    bool ok = bool(out);
    char buf[16384];
    bool first = true;
    uint64_t written = 0;
    while (ok) {
        int n = gzread(in, buf, sizeof buf);
        if (n < 0) {
            ok = false;
            break;
        }
        // Data that is not gzip would be copied as it stands.
        if (first && gzdirect(in)) ok = false;
        first = false;
        if (n == 0 || !ok) break;
        // The check compares against the room left rather than adding n to written, so the sum
        // cannot overflow: with limit 10 and written 8, a read of 4 fails 4 > 2 and nothing is
        // written.
        if (uint64_t(n) > limit - written) {
            *limitPassed = true;
            ok = false;
            break;
        }
        written += uint64_t(n);
        out.write(buf, n);
        ok = bool(out);
    }
    // Errors reported at close also fail the unpack, even after every read succeeded.
    if (gzclose_r(in) != Z_OK) ok = false;
    out.close();
    // Checking fail() after close also catches a buffered write that failed only when it was
    // flushed.
    return ok && !out.fail();
}

}  // namespace

// ------------------------------------------------------------ FetchedFile

FetchedFile::FetchedFile(CVrViewerDoc* doc, const String8& url, int compressed, int embedded,
                         const String8& fullAddress)
    : m_pDoc(doc), m_url(url), m_compressed(compressed), m_embedded(embedded), m_fullAddress(fullAddress) {
    // When no temporary file can be made, m_tempFileName stays empty, and Write, Close and Reopen
    // then do nothing while Size returns 0.
    sys::TempFile temp = sys::CreateTempFile(sys::GetTempPath(), "hpp");
    if (temp.path.empty()) return;
    m_sink.open(temp.path, std::ios::binary | std::ios::trunc);
    if (!m_sink) {
        ::unlink(temp.path.c_str());
        return;
    }
    // The lock moves into the entry only once the sink is open; on failure it stays with temp.
    m_lock = std::move(temp.lock);
    m_tempFileName = temp.path.c_str();
}

// The lock is released before unlinking. After CompleteWith the name is empty, so a file beside
// the document is never deleted here.
FetchedFile::~FetchedFile() {
    if (m_sink.is_open()) m_sink.close();
    m_lock.Release();
    if (m_tempFileName.GetLength() > 0) ::unlink(m_tempFileName.c_str());
}

// Each chunk is flushed, so Size, which stats the file, counts every byte written so far.
void FetchedFile::Write(const char* data, int length) {
    if (m_tempFileName.GetLength() == 0 || !m_sink.is_open() || length <= 0) return;
    m_sink.write(data, length);
    m_sink.flush();
}

// A failed unpack returns before the local copy is set, so the entry stays incomplete with an
// empty sink reopened by Unpack.
void FetchedFile::Close(uint64_t unpackLimit) {
    if (m_tempFileName.GetLength() == 0) return;
    if (m_sink.is_open()) m_sink.close();
    if (m_compressed) {
        if (!Unpack(unpackLimit)) return;
    }
    {
        MutexLock lock(m_copyLock);
        // The path is set before SetComplete's release store, so a reader that sees the entry
        // complete also finds its local copy.
        m_localCopy = m_tempFileName;
    }
    SetComplete(1);
}

void FetchedFile::Reopen() {
    if (m_tempFileName.GetLength() == 0) return;
    if (m_sink.is_open()) m_sink.close();
    // The same temporary name is truncated and partial data is lost; completeness is not reset
    // here.
    m_sink.open(m_tempFileName.c_str(), std::ios::binary | std::ios::trunc);
}

void FetchedFile::CompleteWith(const String8& path) {
    // The file itself serves: no copy is needed.
    if (m_sink.is_open()) m_sink.close();
    // Releasing, deleting and clearing the temporary name makes later Write, Close and Size do
    // nothing, and keeps the destructor away from path.
    m_lock.Release();
    if (m_tempFileName.GetLength() > 0) ::unlink(m_tempFileName.c_str());
    m_tempFileName = String8();
    {
        MutexLock lock(m_copyLock);
        m_localCopy = path;
    }
    SetComplete(1);
}

String8 FetchedFile::GetLocalCopy() const {
    MutexLock lock(m_copyLock);
    return m_localCopy;
}

// Stat failure gives 0, and so does an entry completed by CompleteWith, since its temporary name
// is empty.
uint64_t FetchedFile::Size() const {
    struct stat st;
    return m_tempFileName.GetLength() > 0 && ::stat(m_tempFileName.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool FetchedFile::Unpack(uint64_t limit) {
    // The unpacked data is made under a name the temporary clean-up does not
    // match, locked, and then put in place of the packed data.
    const std::string packed = m_tempFileName.c_str();
    const std::string part = packed + ".part";
    // Gunzip resets m_unpackLimitPassed first, so it reflects only this attempt.
    bool ok = Gunzip(packed, part, limit, &m_unpackLimitPassed);
    sys::FileShareLock lock;
    if (ok) {
        // The ".part" file is locked before the rename, so it is already locked when it appears
        // under the temporary name.
        lock = sys::FileShareLock::TryAcquire(part, sys::FileShareLock::Mode::Shared);
        ok = lock && std::rename(part.c_str(), packed.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(part.c_str());
        // An empty copy for whoever writes the entry again.
        m_sink.open(packed, std::ios::binary | std::ios::trunc);
        return false;
    }
    // The new lock replaces the one held on the packed file, which the rename has replaced.
    m_lock = std::move(lock);
    return true;
}

// -------------------------------------------------------- FetchedFileList

String8 FetchedFileList::NormalizeUrl(const String8& url) {
    const int n = url.GetLength();
    // Requiring n > 3 leaves a bare ".gz" unchanged, while "a.gz" becomes "a".
    if (n > 3) {
        const char* s = url.c_str();
        if (s[n - 3] == '.' && (s[n - 2] == 'g' || s[n - 2] == 'G') && (s[n - 1] == 'z' || s[n - 1] == 'Z'))
            return String8(std::string(s, size_t(n - 3)).c_str());
    }
    return url;
}

std::string FetchedFileList::LocalFolder(const Place& place) {
    std::string path;
    if (StartsNoCase(place.address, "file://")) path = LocalPathOfAddress(place.address);
    else if (!place.servedInBrowser) path = place.address;
    if (path.empty()) return std::string();
    std::error_code ec;
    // For "/docs/a.dvi" the parent is "/docs", which becomes "/docs/" below.
    fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    if (ec) return std::string();
    std::string out = folder.lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string FetchedFileList::ResolveName(const Place& place, const std::string& name) {
    if (name.empty()) return std::string();
    if (IsWebAddress(name)) return name;
    const std::string folder = LocalFolder(place);
    if (!folder.empty()) {
        // An absolute path stands as given; only relative names are kept inside the folder.
        if (name[0] == '/') return name;
        // Normalizing folds inner "..": "pics/../../x" becomes "../x", which the next check
        // refuses.
        const fs::path rel = fs::path(name).lexically_normal();
        // Nothing outside the document's own folder.
        if (rel.empty() || *rel.begin() == "..") return std::string();
        return folder + rel.string();
    }
    // A web document: its folder is the address up to its last '/'.
    const std::string& a = place.address;
    const size_t scheme = a.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = a.find('/', hostStart);
    if (name[0] == '/') return (pathStart == std::string::npos ? a : a.substr(0, pathStart)) + name;
    if (pathStart == std::string::npos) return a + "/" + name;
    return a.substr(0, a.rfind('/') + 1) + name;
}

void FetchedFileList::AddEmbeddedUrl(const String8& url) {
    // Names are stored normalized, so "x.gz" and "x" count as one name, and duplicates are
    // skipped.
    const String8 key = NormalizeUrl(url);
    MutexLock lock(m_lock);
    for (const String8& e : m_embedded)
        if (e == key) return;
    m_embedded.push_back(key);
}

int FetchedFileList::IsEmbeddedUrl(const String8& url) const {
    const String8 key = NormalizeUrl(url);
    MutexLock lock(m_lock);
    for (const String8& e : m_embedded)
        if (e == key) return 1;
    return 0;
}

FetchedFile* FetchedFileList::Find(CVrViewerDoc* doc, const Place& place, const String8& url, int create) {
    if (url.GetLength() == 0) return nullptr;
    String8 key = NormalizeUrl(url);
    // An entry is compressed exactly when NormalizeUrl removed ".gz".
    const int compressed = key.GetLength() < url.GetLength() ? 1 : 0;
    const int embedded = place.allEmbedded || IsEmbeddedUrl(key) ? 1 : 0;
    // A name that is not embedded keeps its full spelling as key: "pic.png.gz" stays "pic.png.gz".
    if (!embedded) key = url;
    MutexLock lock(m_lock);
    // An existing entry is returned whatever create says.
    for (const auto& e : m_entries)
        if (e->GetUrl() == key) return e.get();
    std::string full = ResolveName(place, key.c_str());
    bool beside = false;
    if (!embedded) {
        if (full.empty()) return nullptr;  // refused
        // Only a local document's existing regular file counts as lying beside it.
        beside = !LocalFolder(place).empty() && IsRegularFile(full);
    } else if (!create) {
        return nullptr;
    } else if (full.empty()) {
        // An embedded name that cannot be resolved keeps its key as its full address.
        full = key.c_str();
    }
    auto entry = std::make_unique<FetchedFile>(doc, key, compressed, embedded, String8(full.c_str()));
    // m_count gives indexes in creation order; Clear starts them at 0 again.
    entry->m_index = m_count++;
    // A packed file beside the document is read and unpacked like a fetched one.
    if (beside && !compressed) entry->CompleteWith(String8(full.c_str()));
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

int FetchedFileList::AreComplete() const {
    MutexLock lock(m_lock);
    for (const auto& e : m_entries)
        if (!e->IsComplete()) return 0;
    return 1;
}

// The pointers outlive the lock and stay valid only until Clear.
std::vector<FetchedFile*> FetchedFileList::Entries() const {
    MutexLock lock(m_lock);
    std::vector<FetchedFile*> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.get());
    return out;
}

int FetchedFileList::GetCount() const {
    MutexLock lock(m_lock);
    return m_count;
}

void FetchedFileList::Clear() {
    MutexLock lock(m_lock);
    // Destroying each entry closes and deletes its temporary copy.
    m_entries.clear();
    m_embedded.clear();
    m_count = 0;
}
