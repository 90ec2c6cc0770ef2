/*
 * Installs a built tree into a prefix by running CMake's install step, then records what it put
 * there so that Uninstall can take out just that. The record lists the manifest's files, the
 * record itself, the folders and settings keys the install made, and the prefix when it did not
 * exist before. A folder counts as made when it is a known layout folder that was absent before
 * the install. The settings value naming the base folder links the two calls: Install writes it
 * last, and Uninstall reads the record through it.
 */
#include "setup/Installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/sys/Process.h"
#include "platform/sys/Registry.h"
#include "platform/sys/UserDirs.h"
#include "setup/SetupLauncher.h"

namespace fs = std::filesystem;

namespace {

bool IsDir(const fs::path& p) {
    std::error_code ec;
    // symlink_status reports a symlink to a folder as a symlink, not a folder; on an error the
    // status is not a directory, so the result is false.
    return fs::is_directory(fs::symlink_status(p, ec));
}

// Folders between prefix (excluded) and path (excluded), outermost first.
std::vector<fs::path> FoldersBetween(const fs::path& prefix, const fs::path& path) {
    std::vector<fs::path> out;
    // The walk ends at the prefix, at a root, or on a path with no relative part. For prefix /p
    // and file /p/share/icons/a.png it yields /p/share/icons and /p/share, which the reverse turns
    // outermost first.
    for (fs::path p = path.parent_path(); p != prefix && p.has_relative_path() && p != p.parent_path();
         p = p.parent_path()) {
        out.push_back(p);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Folders the install step may make: bin, lib, share, share/applications and the
// build's share/veloran and share/icons trees (the icon theme's folders),
// mapped into the prefix.
std::set<fs::path> CandidateFolders(const fs::path& buildDir, const fs::path& prefix) {
    std::set<fs::path> dirs{prefix / "bin", prefix / "lib", prefix / "share", prefix / "share" / "applications"};
    for (const char* tree : {"veloran", "icons"}) {
        dirs.insert(prefix / "share" / tree);
        std::error_code ec;
        const fs::path share = buildDir / "share" / tree;
        // A missing build tree sets ec, so only share/<tree> itself is a candidate for that tree.
        for (auto it = fs::recursive_directory_iterator(share, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory()) dirs.insert(prefix / "share" / tree / fs::relative(it->path(), share));
    }
    return dirs;
}

}  // namespace

Installer::Installer(std::string buildDir, sys::Registry& registry)
    : buildDir_(std::move(buildDir)), registry_(registry) {}

std::string Installer::BuildDirOfExecutable() {
    fs::path exe = sys::ExecutablePath();
    return exe.parent_path().parent_path().string();
}

std::string Installer::DefaultPrefix() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local";
}

InstallResult Installer::Install(const std::string& prefixText) {
    InstallResult r;
    fs::path prefix = fs::path(prefixText).lexically_normal();
    if (!prefix.is_absolute()) {
        r.message = "The install folder must be an absolute path: " + prefixText;
        return r;
    }
    while (prefix.has_relative_path() && prefix.filename().empty()) prefix = prefix.parent_path();
    // The build folder is only accepted when it holds cmake_install.cmake.
    if (!fs::exists(fs::path(buildDir_) / "cmake_install.cmake")) {
        r.message = "No build to install in " + buildDir_;
        return r;
    }
    // A recorded installation goes first, so its list stays true.
    if (SetupLauncher::PreviousInstallation(registry_)) {
        // Only a failed uninstall stops the install.
        InstallResult old = Uninstall();
        if (!old.ok) return old;
    }

    // What exists before, to tell afterwards which folders the install made.
    std::set<fs::path> before;
    // Noted so that Uninstall can also remove a prefix the install created.
    bool prefixExisted = IsDir(prefix);
    for (const fs::path& d : CandidateFolders(buildDir_, prefix))
        if (IsDir(d)) before.insert(d);

    sys::Process cmake;
    sys::Process::Options o;
    o.argv = {VELORAN_CMAKE_COMMAND, "--install", buildDir_, "--prefix", prefix.string()};
    o.stdoutMode = sys::Process::Stream::Null;
    std::string error;
    // The process must start, be waited on, and exit with 0; only Start supplies error text.
    if (!cmake.Start(o, &error) || !cmake.Wait() || cmake.ExitCode() != 0) {
        r.message = "The install step failed" + (error.empty() ? std::string() : ": " + error);
        return r;
    }

    std::vector<fs::path> files;
    {
        // Each non-empty line of the manifest is one installed file. A missing manifest gives an
        // empty list.
        std::ifstream manifest(fs::path(buildDir_) / "install_manifest.txt");
        std::string line;
        while (std::getline(manifest, line))
            if (!line.empty()) files.emplace_back(line);
    }
    const std::set<fs::path> candidates = CandidateFolders(buildDir_, prefix);
    std::set<fs::path> made;
    // With /p/share absent before and /p/share/veloran/x installed, /p/share and /p/share/veloran
    // go into made, but /p/share/veloran/x does not, because files are not folders.
    for (const fs::path& f : files)
        for (const fs::path& d : FoldersBetween(prefix, f))
            // A folder outside the known layout is taken as one that was there.
            if (candidates.count(d) && !before.count(d)) made.insert(d);

    fs::path base = prefix / "share" / "veloran";
    fs::path record = base / kRecordName;
    {
        // Each record line is a letter, a space and a path or key: F for a file, D for a folder, K
        // for a key.
        std::ofstream out(record, std::ios::trunc);
        for (const fs::path& f : files) out << "F " << f.string() << '\n';
        // The record lists itself, so Uninstall deletes it along with the rest.
        out << "F " << record.string() << '\n';
        for (const fs::path& d : made) out << "D " << d.string() << '\n';
        if (!prefixExisted) out << "D " << prefix.string() << '\n';
        // The settings keys that are made, outermost first.
        std::string key;
        for (const char* part : {"SOFTWARE", "Veloran", "Viewer"}) {
            // This builds SOFTWARE, SOFTWARE\Veloran and SOFTWARE\Veloran\Viewer in turn. Only the
            // ones still absent are recorded, so Uninstall never deletes keys that were there
            // before.
            key += key.empty() ? part : std::string("\\") + part;
            if (!registry_.KeyExists(sys::RegRoot::LocalMachine, key)) out << "K " << key << '\n';
        }
        // A failed write leaves the stream failed, so one check after all the writes covers every
        // line.
        if (!out) {
            r.message = "Can not write " + record.string();
            return r;
        }
    }
    // The base folder is stored with a trailing '/'.
    if (!registry_.CreateKey(sys::RegRoot::LocalMachine, SetupLauncher::kInstallKey) ||
        !registry_.SetString(sys::RegRoot::LocalMachine, SetupLauncher::kInstallKey, SetupLauncher::kBaseDirValue,
                             base.string() + "/")) {
        r.message = "Can not record the installation in the settings";
        return r;
    }
    r.ok = true;
    r.message = "Installed into " + prefix.string();
    return r;
}

InstallResult Installer::Uninstall() {
    InstallResult r;
    auto baseDir = registry_.GetString(sys::RegRoot::LocalMachine, SetupLauncher::kInstallKey,
                                       SetupLauncher::kBaseDirValue);
    // With no recorded base folder there is nothing to remove, and that counts as success.
    if (!baseDir) {
        r.ok = true;
        r.message = "Nothing is installed";
        return r;
    }
    std::vector<fs::path> files, dirs;
    std::vector<std::string> keys;
    {
        std::ifstream in(fs::path(*baseDir) / kRecordName);
        std::string line;
        while (std::getline(in, line)) {
            // Skips lines shorter than "F x" or with no space after the letter.
            if (line.size() < 3 || line[1] != ' ') continue;
            if (line[0] == 'F') files.emplace_back(line.substr(2));
            else if (line[0] == 'D') dirs.emplace_back(line.substr(2));
            else if (line[0] == 'K') keys.push_back(line.substr(2));
        }
    }
    std::error_code ec;
    // Errors are ignored, so files that are already gone do not stop the removal.
    for (const fs::path& f : files) fs::remove(f, ec);
    // Innermost first, and only when nothing else has come into them.
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
        // A folder's path is longer than its parent's, so ordering by length, longest first,
        // removes children before their parents.
        return a.string().size() > b.string().size();
    });
    for (const fs::path& d : dirs)
        if (IsDir(d) && fs::is_empty(d, ec)) fs::remove(d, ec);
    // The value is deleted before the keys are checked, so the install key can be empty and go
    // too.
    registry_.DeleteValue(sys::RegRoot::LocalMachine, SetupLauncher::kInstallKey, SetupLauncher::kBaseDirValue);
    // Keys it made, innermost first, when nothing else has come into them.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (registry_.ValueNames(sys::RegRoot::LocalMachine, *it).empty() &&
            registry_.SubKeys(sys::RegRoot::LocalMachine, *it).empty())
            registry_.DeleteKey(sys::RegRoot::LocalMachine, *it);
    r.ok = true;
    r.message = "Removed the installation in " + *baseDir;
    return r;
}
