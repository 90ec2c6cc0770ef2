/*
 * Keeps the three registry roots as trees of keys. In a file-backed store each tree is mirrored in
 * its own file; an in-memory store has no files. Reads take the object's mutex and call Refresh,
 * which reads the root's file again only when its stat stamp has changed. Writes go through
 * Modify: take the mutex, take an exclusive flock on the root's lock file, refresh, apply the
 * change to a copy, then write the copy to a temporary file and rename it over the root's file.
 * ProfileStore maps profile, section and entry calls onto keys under the current-user root.
 */
#include "platform/sys/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys/FileSearch.h"
#include "platform/sys/UserDirs.h"

namespace sys {

namespace {

// Indexed by int(RegRoot): CurrentUser 0 gives "hkcu", LocalMachine 1 "hklm", ClassesRoot 2
// "hkcr".
const char* const kRootFiles[3] = {"hkcu", "hklm", "hkcr"};

Mutex g_defaultMutex;
// Created lazily by Default() unless SetDefault installed one first.
std::unique_ptr<Registry> g_default GUARDED_BY(g_defaultMutex);
Mutex g_hookMutex;
std::function<void(size_t)> g_writeHook GUARDED_BY(g_hookMutex);

// Identifies one version of a file. Device and inode change when a rename replaces the file, so a
// replacement is noticed even when its size and mtime match the old one.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// A file that cannot be stat'ed keeps every default, so two stamps of a missing file compare
// equal.
FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
}

// Reads in 64 KiB chunks and retries reads interrupted by EINTR. Returns true only on a clean end
// of file; on a read error the descriptor is still closed and false is returned.
bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        out.append(buf, size_t(n));
    }
}

// Loops over short writes. A write that returns 0 counts as failure, so the loop cannot spin
// forever.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes the text to a new file beside `path` and renames it over `path`, so
// a reader sees either the old or the new file, whole.
bool WriteFileAtomically(const std::string& dir, const std::string& path, const std::string& text) {
    // For example "dir/hkcu.reg.1234.tmp". The pid keeps concurrent writers apart, and the suffix
    // matches the "*.tmp" pattern that Modify deletes.
    std::string temp = path + "." + std::to_string(long(getpid())) + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The split exists only to give the fault hook a point in mid-file. A 10-byte text writes 5
    // bytes, calls hook(5), then writes the other 5.
    size_t half = text.size() / 2;
    bool ok = WriteAll(fd, text.data(), half);
    if (ok) {
        std::function<void(size_t)> hook;
        {
            MutexLock lock(g_hookMutex);
            // The hook is copied under g_hookMutex and called after the lock is released, so it
            // runs without that mutex held.
            hook = g_writeHook;
        }
        if (hook) hook(half);
        ok = WriteAll(fd, text.data() + half, text.size() - half);
    }
    // Syncing before the rename means the name never points at a file whose data has not reached
    // disk.
    ok = ok && fsync(fd) == 0;
    // close is evaluated first so the descriptor is closed even when an earlier step failed.
    ok = (close(fd) == 0) && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // On any failure the temporary file is removed and the file at path is left as it was.
        unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. A failure here is ignored, because the
    // new file is already in place.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

// Holds an exclusive flock on a file for the object's lifetime; closing the descriptor in the
// destructor releases it. Held() is false when the file could not be opened or locked. Waits
// interrupted by EINTR are retried.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        // A separate lock file is needed because the data file is replaced by rename, and a lock
        // on the old inode would not exclude writers of the new one.
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    close(fd_);
                    fd_ = -1;
                    break;
                }
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

// The cached tree of one root and its files. stamp describes the file as it was last read or
// written. loaded stays false until the first Refresh, so a missing file is still turned into an
// empty tree once.
struct Registry::Root {
    RegKey tree;
    std::string file;
    std::string lockFile;
    FileStamp stamp;
    bool loaded = false;
};

Registry::Registry(std::string dir) : dir_(std::move(dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    for (int i = 0; i < 3; ++i) {
        roots_[i] = std::make_unique<Root>();
        // An empty dir leaves file names empty, and Refresh and Modify treat that as a store in
        // memory only.
        if (!dir_.empty()) {
            roots_[i]->file = dir_ + "/" + kRootFiles[i] + ".reg";
            roots_[i]->lockFile = dir_ + "/" + kRootFiles[i] + ".lock";
        }
    }
}

Registry::~Registry() = default;

std::unique_ptr<Registry> Registry::OpenDirectory(std::string dir) {
    // An empty path becomes ".", so OpenDirectory never yields a store in memory only.
    if (dir.empty()) dir = ".";
    return std::unique_ptr<Registry>(new Registry(std::move(dir)));
}

std::unique_ptr<Registry> Registry::CreateInMemory() { return std::unique_ptr<Registry>(new Registry(std::string())); }

Registry& Registry::Default() {
    MutexLock lock(g_defaultMutex);
    if (!g_default) g_default = OpenDirectory(ConfigDir());
    return *g_default;
}

void Registry::SetDefault(std::unique_ptr<Registry> registry) {
    MutexLock lock(g_defaultMutex);
    g_default = std::move(registry);
}

void Registry::SetWriteFaultHook(std::function<void(size_t)> hook) {
    MutexLock lock(g_hookMutex);
    g_writeHook = std::move(hook);
}

std::string Registry::FileOf(RegRoot root) const {
    MutexLock lock(mutex_);
    return RootOf(root).file;
}

Registry::Root& Registry::RootOf(RegRoot root) const { return *roots_[int(root)]; }

// The tree is read again only on the first call or when the stamp differs. A missing or unreadable
// file gives an empty tree, and the new stamp is recorded either way.
void Registry::Refresh(Root& r) const {
    if (r.file.empty()) return;
    FileStamp now = StampOf(r.file);
    if (r.loaded && now == r.stamp) return;
    std::string text;
    if (now.exists && ReadWholeFile(r.file, text))
        r.tree = ParseRegistry(text);
    else
        r.tree = RegKey();
    r.stamp = now;
    r.loaded = true;
}

bool Registry::Modify(RegRoot root, const std::function<bool(RegKey&)>& change) {
    MutexLock lock(mutex_);
    Root& r = RootOf(root);
    // In memory there is no file, so change edits the tree in place and its result is returned.
    if (r.file.empty()) return change(r.tree);
    // The folder must exist before the lock file can be created in it.
    if (!EnsureDir(dir_)) return false;
    FileLock fileLock(r.lockFile);
    if (!fileLock.Held()) return false;
    // Refreshing after taking the file lock means the change applies to the latest file, including
    // writes by other processes.
    Refresh(r);
    // The change runs on a copy, so a false return or a failed write leaves the cached tree
    // untouched.
    RegKey updated = r.tree;
    if (!change(updated)) return false;
    // Writing a value as it stands changes nothing: the file stays.
    if (updated == r.tree) return true;
    // The cache is updated only after the file is written, so memory never holds changes the file
    // lacks.
    if (!WriteFileAtomically(dir_, r.file, FormatRegistry(updated))) return false;
    r.tree = std::move(updated);
    // The stamp is taken from this process's own write, so the next Refresh does not read the file
    // back.
    r.stamp = StampOf(r.file);
    // New files are only written under the lock file, so any other one left
    // now was left by a writer that died.
    for (const FoundFile& f : FindFiles(r.file + ".*.tmp"))
        if (!f.isDirectory) unlink(f.path.c_str());
    return true;
}

bool Registry::KeyExists(RegRoot root, std::string_view key) const {
    bool found = false;
    // For a bad path Read never calls look, so found stays false.
    Read(root, key, [&](const RegKey* k) { found = k != nullptr; });
    return found;
}

bool Registry::CreateKey(RegRoot root, std::string_view key) {
    std::vector<std::string> path;
    // An existing key returns early without taking the file lock.
    if (!SplitKeyPath(key, path)) return false;
    if (KeyExists(root, key)) return true;
    return Modify(root, [&](RegKey& tree) {
        RegKey* k = &tree;
        // k follows each CreateChild result down the path, one level per name.
        for (const std::string& name : path) k = &k->CreateChild(name);
        return true;
    });
}

bool Registry::DeleteKey(RegRoot root, std::string_view key) {
    std::vector<std::string> path;
    // An empty path would name the root itself, which cannot be deleted.
    if (!SplitKeyPath(key, path) || path.empty()) return false;
    std::string last = path.back();
    path.pop_back();
    return Modify(root, [&](RegKey& tree) {
        RegKey* parent = tree.Find(path);
        RegKey* k = parent ? parent->Child(last) : nullptr;
        // Returning false for a missing key or one with subkeys makes Modify write nothing.
        if (!k || k->HasChildren()) return false;
        return parent->RemoveChild(last);
    });
}

bool Registry::Read(RegRoot root, std::string_view key,
                    const std::function<void(const RegKey*)>& look) const {
    std::vector<std::string> path;
    if (!SplitKeyPath(key, path)) return false;
    // The path is split before the mutex is taken; look then runs with mutex_ held.
    MutexLock lock(mutex_);
    Root& r = RootOf(root);
    Refresh(r);
    look(r.tree.Find(path));
    return true;
}

std::vector<std::string> Registry::SubKeys(RegRoot root, std::string_view key) const {
    std::vector<std::string> names;
    Read(root, key, [&](const RegKey* k) {
        // A missing key gives an empty list, the same as a key without subkeys.
        if (k) names = k->ChildNames();
    });
    return names;
}

std::vector<std::string> Registry::ValueNames(RegRoot root, std::string_view key) const {
    std::vector<std::string> names;
    Read(root, key, [&](const RegKey* k) {
        if (k) names = k->ValueNames();
    });
    return names;
}

std::optional<RegValue> Registry::GetValue(RegRoot root, std::string_view key, std::string_view name) const {
    std::optional<RegValue> value;
    Read(root, key, [&](const RegKey* k) {
        // The value is copied inside look because k points into the cached tree, which a later
        // Refresh may replace.
        if (const RegValue* v = k ? k->Value(name) : nullptr) value = *v;
    });
    return value;
}

std::optional<std::string> Registry::GetString(RegRoot root, std::string_view key, std::string_view name) const {
    auto v = GetValue(root, key, name);
    if (!v || v->type != RegValue::Type::String) return std::nullopt;
    return std::move(v->text);
}

std::optional<uint32_t> Registry::GetDword(RegRoot root, std::string_view key, std::string_view name) const {
    auto v = GetValue(root, key, name);
    if (!v || v->type != RegValue::Type::Dword) return std::nullopt;
    return v->dword;
}

bool Registry::SetValue(RegRoot root, std::string_view key, std::string_view name, RegValue value) {
    std::vector<std::string> path;
    // Both the key path and the value name are checked before any lock is taken.
    if (!SplitKeyPath(key, path) || !IsValidValueName(name)) return false;
    return Modify(root, [&](RegKey& tree) {
        RegKey* k = tree.Find(path);
        // SetValue never creates keys; a missing key fails and nothing is written.
        if (!k) return false;
        k->SetValue(name, value);
        return true;
    });
}

bool Registry::SetString(RegRoot root, std::string_view key, std::string_view name, std::string_view value) {
    return SetValue(root, key, name, RegValue::String(std::string(value)));
}

bool Registry::SetDword(RegRoot root, std::string_view key, std::string_view name, uint32_t value) {
    return SetValue(root, key, name, RegValue::Dword(value));
}

bool Registry::DeleteValue(RegRoot root, std::string_view key, std::string_view name) {
    std::vector<std::string> path;
    if (!SplitKeyPath(key, path)) return false;
    return Modify(root, [&](RegKey& tree) {
        RegKey* k = tree.Find(path);
        // False when either the key or the value is missing, so nothing is written.
        return k && k->RemoveValue(name);
    });
}

ProfileStore::ProfileStore(Registry& registry, std::string registryKey)
    : registry_(registry), registryKey_(std::move(registryKey)) {}

std::string ProfileStore::KeyPath(std::string_view profile, std::string_view section) const {
    // With registryKey "App", profile "Main" and section "Window" this gives
    // "Software\App\Main\Window".
    std::string path = "Software\\";
    path += registryKey_;
    path += '\\';
    path += profile;
    path += '\\';
    path += section;
    return path;
}

std::string ProfileStore::GetString(std::string_view profile, std::string_view section, std::string_view entry,
                                    std::string_view def) const {
    auto v = registry_.GetString(RegRoot::CurrentUser, KeyPath(profile, section), entry);
    return v ? *v : std::string(def);
}

int ProfileStore::GetInt(std::string_view profile, std::string_view section, std::string_view entry, int def) const {
    auto v = registry_.GetDword(RegRoot::CurrentUser, KeyPath(profile, section), entry);
    // The stored 32-bit value is converted back to int. WriteInt(-1) stores 4294967295, which
    // reads back here as -1.
    return v ? int(*v) : def;
}

bool ProfileStore::WriteString(std::string_view profile, std::string_view section, std::string_view entry,
                               std::string_view value) {
    std::string key = KeyPath(profile, section);
    // The key must exist before SetString can write, since SetValue never creates keys. The two
    // steps run as separate Modify calls, each under the lock file.
    return registry_.CreateKey(RegRoot::CurrentUser, key) &&
           registry_.SetString(RegRoot::CurrentUser, key, entry, value);
}

bool ProfileStore::WriteInt(std::string_view profile, std::string_view section, std::string_view entry, int value) {
    std::string key = KeyPath(profile, section);
    return registry_.CreateKey(RegRoot::CurrentUser, key) &&
           registry_.SetDword(RegRoot::CurrentUser, key, entry, uint32_t(value));
}

bool ProfileStore::DeleteEntry(std::string_view profile, std::string_view section, std::string_view entry) {
    return registry_.DeleteValue(RegRoot::CurrentUser, KeyPath(profile, section), entry);
}

bool ProfileStore::HasEntry(std::string_view profile, std::string_view section, std::string_view entry) const {
    // True for an entry of either type.
    return registry_.GetValue(RegRoot::CurrentUser, KeyPath(profile, section), entry).has_value();
}

}  // namespace sys
