/*
 * Creates temporary files under random names, holds flock() locks on them through FileShareLock,
 * and deletes files nobody holds. CreateTempFile Shared-locks the very descriptor that created the
 * file, before the name is returned. DeleteUnusedFiles and RemoveStaleRecordedFiles unlink only
 * after taking an Exclusive lock. RecordedFile keeps such a locked marker, holding another file's
 * device, inode and absolute path, so a later run can remove that file once the marker's owner is
 * gone.
 */
#include "platform/sys/TempFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/sys/FileSearch.h"
#include "platform/sys/UserDirs.h"

namespace sys {

namespace {

// The prefix is cut to three characters, and a separator is added unless dir already ends in one.
// For example, ("/tmp", "report", "1A") gives "/tmp/rep1A.tmp", while an empty dir gives a
// relative name.
std::string FormName(std::string_view dir, std::string_view prefix, std::string_view number) {
    std::string name(dir);
    if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
    name += prefix.substr(0, 3);
    name += number;
    name += ".tmp";
    return name;
}

// Makes a new file of the temporary shape with an unguessable number (64
// random bits), so that nothing can plant or take a name before it is made;
// its descriptor in *fd.
std::string MakeUniqueFile(std::string_view dir, std::string_view prefix, int* fd) {
    *fd = -1;
    // Only a name collision (EEXIST) retries, up to 100 times. Any other open error, or a short or
    // failed getrandom, returns "".
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) return std::string();
        char hex[24];
        // The format always gives 16 upper-case digits, with leading zeros.
        std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(random));
        const std::string name = FormName(dir, prefix, hex);
        // O_EXCL fails when anything already exists at the name, a symlink included, so a success
        // is always a new file, created with mode 0600.
        int f = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (f >= 0) {
            *fd = f;
            return name;
        }
        if (errno != EEXIST) break;
    }
    return std::string();
}

}  // namespace

FileShareLock::FileShareLock(FileShareLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileShareLock& FileShareLock::operator=(FileShareLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// The lock is taken on the function's own descriptor, so each FileShareLock conflicts with the
// others even inside one process. A call interrupted by a signal is retried, while a conflicting
// lock gives an invalid lock at once.
FileShareLock FileShareLock::TryAcquire(const std::string& path, Mode mode) {
    FileShareLock lock;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lock;
    int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    while ((rc = flock(fd, op)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

void FileShareLock::Release() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

std::string GetTempPath() {
    std::string dir = PrivateTempDir();
    if (!EnsurePrivateDir(dir)) return std::string();
    return dir + '/';
}

std::string GetTempFileName(std::string_view dir, std::string_view prefix, unsigned unique) {
    // Only the low 16 bits are used and no file is made, e.g. 0x12345 gives "2345". With 0 the
    // file is created and its descriptor is closed, but the file stays on disk.
    if (unique != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
        return FormName(dir, prefix, hex);
    }
    int fd;
    std::string name = MakeUniqueFile(dir, prefix, &fd);
    if (fd >= 0) close(fd);
    return name;
}

TempFile CreateTempFile(const std::string& dir, std::string_view prefix) {
    TempFile tf;
    int fd;
    std::string name = MakeUniqueFile(dir, prefix, &fd);
    if (fd < 0) return tf;
    // If the lock cannot be taken, the new file is unlinked so that no unlocked file is left.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        unlink(name.c_str());
        return tf;
    }
    tf.path = std::move(name);
    tf.lock.fd_ = fd;
    return tf;
}

int DeleteUnusedFiles(const std::string& dir, std::string_view pattern) {
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    int deleted = 0;
    for (const FoundFile& f : FindFiles(prefix + std::string(pattern))) {
        if (f.isDirectory) continue;
        // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW skips symlinks.
        int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, named;
        // Delete only a regular file that we hold exclusively and that the
        // name still refers to.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            lstat(f.path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            unlink(f.path.c_str()) == 0)
            ++deleted;
        // Closing also drops the exclusive lock taken above.
        close(fd);
    }
    return deleted;
}

RecordedFile::RecordedFile(const std::string& markerDir) {
    // When the folder cannot be made private, marker_.path stays empty and Record does nothing.
    if (EnsurePrivateDir(markerDir)) marker_ = CreateTempFile(markerDir + "/", "rec");
}

RecordedFile::RecordedFile(RecordedFile&& other) noexcept : marker_(std::move(other.marker_)) {
    // Clearing the path stops the moved-from object's Drop from unlinking the marker this object
    // now owns.
    other.marker_.path.clear();
}

RecordedFile& RecordedFile::operator=(RecordedFile&& other) noexcept {
    if (this != &other) {
        Drop();
        marker_ = std::move(other.marker_);
        other.marker_.path.clear();
    }
    return *this;
}

// Each call truncates the marker, so only the latest file is recorded. The absolute path lets a
// run started from another folder find the file.
void RecordedFile::Record(const std::string& path) {
    struct stat st;
    if (marker_.path.empty() || path.empty() || ::stat(path.c_str(), &st) != 0) return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return;
    std::ofstream out(marker_.path, std::ios::trunc);
    out << st.st_dev << ' ' << st.st_ino << '\n' << absolute.string() << '\n';
}

void RecordedFile::Drop() {
    // The marker is unlinked before its lock is released, so it is never seen on disk unlocked
    // while its owner still runs.
    if (!marker_.path.empty()) ::unlink(marker_.path.c_str());
    marker_.path.clear();
    marker_.lock.Release();
}

int RemoveStaleRecordedFiles(const std::string& markerDir, const std::function<bool(std::string_view name)>& nameFits) {
    int removed = 0;
    for (const FoundFile& f : FindFiles(markerDir + "/*.tmp")) {
        if (f.isDirectory) continue;
        // A marker still locked belongs to a process that runs.
        const FileShareLock lock = FileShareLock::TryAcquire(f.path, FileShareLock::Mode::Exclusive);
        if (!lock) continue;
        std::ifstream in(f.path);
        unsigned long long dev = 0, ino = 0;
        std::string path;
        // The marker holds "dev ino" and then the path on the next line. If it cannot be read,
        // nothing is removed, but the marker is still deleted below.
        if (in >> dev >> ino && std::getline(in >> std::ws, path)) {
            struct stat st;
            // Only the very file recorded, under the name it was given.
            if (nameFits(std::filesystem::path(path).filename().string()) && ::lstat(path.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino && ::unlink(path.c_str()) == 0)
                ++removed;
        }
        ::unlink(f.path.c_str());
    }
    return removed;
}

}  // namespace sys
