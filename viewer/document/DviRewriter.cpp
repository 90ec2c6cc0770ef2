/*
 * Rewrites a DVI file page by page into a new file, through hooks that can change or drop each
 * special and add specials before each page's end. It also renames picture references inside
 * specials. Copy reads the source whole, has CopyDvi write plain DVI, gzips the result for .vrd,
 * .dgz and .gz names, and hands each output to WriteReplacing. WriteReplacing writes into a
 * temporary beside the target, syncs it, and renames it over the target. Temporaries come from
 * OwnTemp and are recorded in a marker folder, so that RemoveStaleTemporaries can clear what a
 * save that never finished left behind.
 */
#include "viewer/document/DviRewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

#include "dvilib/DviOpcodes.h"
#include "dvilib/VrDviWriter.h"
#include "dvilib/DirectiveGrammar.h"
#include "dvilib/DirectiveScan.h"
#include "platform/sys/FileSearch.h"
#include "platform/sys/TempFiles.h"
#include "platform/sys/UserDirs.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/DocStrings.h"

namespace dvicopy {

namespace {

// An empty parent (a bare file name) means the current folder, so temporaries land beside the
// target.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string dir = p.parent_path().string();
    return dir.empty() ? "." : dir;
}

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// A text of the string table in the interface's language, with its %d or %s.
std::string Said(UINT id) { return AfxLoadString(id).str(); }
std::string Said(UINT id, int number) {
    CString text;
    text.Format(AfxLoadString(id), number);
    return text.str();
}
std::string Said(UINT id, const char* insert) {
    CString text;
    text.Format(AfxLoadString(id), insert);
    return text.str();
}
// What failed, said so, and the system's reason (err is read before the text
// is looked up).
std::string ErrnoText(UINT what, int err) { return ErrnoText(Said(what), err); }
std::string ErrnoText(UINT what, const std::string& insert, int err) { return ErrnoText(Said(what, insert.c_str()), err); }

// Flushes a written file to the disk; false when that fails.
bool SyncFile(const std::string& path, int& err) {
    // fsync flushes the file's data whatever handle wrote it, so a fresh read-only descriptor is
    // enough.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err = errno, false;
    const bool ok = ::fsync(fd) == 0;
    if (!ok) err = errno;
    ::close(fd);
    return ok;
}

// Temporary files of saves are recorded while the save runs (sys::RecordedFile)
// in the settings folder's "saving" folder, so that RemoveStaleTemporaries
// finds what a killed save left.
std::string MarkerFolder() { return sys::ConfigDir() + "/saving"; }

// A temporary file name made in dir with the "vrd" prefix and recorded under MarkerFolder; copying
// is deleted so the recording has a single owner.
class OwnTemp {
public:
    explicit OwnTemp(const std::string& dir) : record_(MarkerFolder()) {
        path_ = sys::GetTempFileName(dir, "vrd");
        record_.Record(path_);
    }
    OwnTemp(const OwnTemp&) = delete;
    OwnTemp& operator=(const OwnTemp&) = delete;
    // "" when no file could be made.
    const std::string& Path() const { return path_; }

private:
    sys::RecordedFile record_;
    std::string path_;
};

// Reads the source's bytes in order, within bounds.
struct Source {
    const std::vector<unsigned char>& b;
    size_t pos = 0;
    // Written so that pos + n never overflows: with pos past the end the answer is false,
    // otherwise the room left is compared with n.
    bool Has(size_t n) const { return pos <= b.size() && b.size() - pos >= n; }
    // Reads n bytes big-endian, the DVI byte order, and advances pos; for example 01 2C with n = 2
    // gives 300. The caller checks Has(n) first.
    uint32_t Be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | b[pos++];
        return v;
    }
};

void WriteSpecial(VrDviWriter& w, const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    // Picks the shortest length field that holds the size. A 300-byte special gives 2, so opcode
    // Xxx1+1 is written, then 01 2C, then the text; this relies on Xxx1..Xxx4 being consecutive
    // opcodes.
    const int bytes = n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : n <= 0xFFFFFF ? 3 : 4;
    w.WriteUInt8(dviop::Xxx1 + bytes - 1);
    for (int i = bytes - 1; i >= 0; --i) w.WriteUInt8(int(n >> (8 * i) & 0xFF));
    for (unsigned char c : s) w.WriteUInt8(c);
}

// A font definition at src.pos copied whole; false when it is cut short.
bool CopyFontDef(Source& src, VrDviWriter& w) {
    // A fnt_def's fixed part ends with its a and l bytes, the lengths of area and name, so the
    // whole definition is fixed + a + l bytes. The caller has already checked that the opcode byte
    // exists.
    const uint8_t op = src.b[src.pos];
    const size_t fixed = 1 + size_t(dviop::ParamLength(op));
    if (!src.Has(fixed)) return false;
    const size_t a = src.b[src.pos + fixed - 2], l = src.b[src.pos + fixed - 1];
    if (!src.Has(fixed + a + l)) return false;
    for (size_t i = 0; i < fixed + a + l; ++i) w.WriteUInt8(src.b[src.pos + i]);
    src.pos += fixed + a + l;
    return true;
}

// A special at src.pos; false when its length passes the file's end.
bool ReadSpecial(Source& src, std::string& text) {
    // SizeByte gives how many bytes hold the length. The opcode and those bytes are bounds-checked
    // before Be reads them, and the text is checked after.
    const int bytes = dviop::SizeByte(src.b[src.pos]);
    if (!src.Has(1 + size_t(bytes))) return false;
    ++src.pos;
    const uint32_t n = src.Be(bytes);
    if (!src.Has(n)) return false;
    text.assign(reinterpret_cast<const char*>(src.b.data() + src.pos), n);
    src.pos += n;
    return true;
}

bool Special(Source& src, VrDviWriter& w, const Hooks& hooks, int page, std::string& error) {
    std::string text;
    if (!ReadSpecial(src, text)) return error = Said(IDS_COPY_SPECIAL_PAST_END), false;
    // With no hook, every special is kept. A hook may change text before it is written, or return
    // false to drop the special.
    if (!hooks.special || hooks.special(page, text)) WriteSpecial(w, text);
    return true;
}

bool CopyDvi(const std::vector<unsigned char>& bytes, const std::vector<long>& pageStarts, const std::string& temp,
             const std::string& comment, const Hooks& hooks, std::string& error) {
    Source src{bytes};
    // The 15 fixed preamble bytes are pre, id, num, den and mag (4 bytes each), then k, the
    // comment length. The old comment is skipped, and the given comment is written instead.
    if (!src.Has(15) || bytes[0] != dviop::Pre || bytes[1] != dviop::kDviId)
        return error = Said(IDS_COPY_NOT_DVI), false;
    src.pos = 2;
    const uint32_t num = src.Be(4), den = src.Be(4), mag = src.Be(4);
    const size_t k = bytes[14];
    if (!src.Has(1 + k)) return error = Said(IDS_COPY_PREAMBLE_CUT), false;
    src.pos = 15 + k;

    VrDviWriter w;
    w.open(temp.c_str());
    if (!w.WritePreamble(den, num, mag, reinterpret_cast<const unsigned char*>(comment.c_str())))
        return error = Said(IDS_COPY_COMMENT_TOO_LONG), false;

    for (size_t page = 0; page < pageStarts.size(); ++page) {
        const int p = int(page);
        // Each page is copied from its recorded start; an offset outside the data fails with the
        // page's 1-based number.
        if (pageStarts[page] < 0 || size_t(pageStarts[page]) >= bytes.size())
            return error = Said(IDS_COPY_PAGE_OUTSIDE, p + 1), false;
        src.pos = size_t(pageStarts[page]);
        // Between the pages: nops go, font definitions and specials stay.
        for (;;) {
            if (!src.Has(1)) return error = Said(IDS_COPY_PAGE_NO_BEGINNING, p + 1), false;
            const uint8_t op = bytes[src.pos];
            if (op == dviop::Bop) break;
            if (op == dviop::Nop) {
                ++src.pos;
            } else if (op >= dviop::FntDef1 && op <= dviop::FntDef4) {
                if (!CopyFontDef(src, w)) return error = Said(IDS_COPY_FONT_DEF_CUT), false;
            } else if (op >= dviop::Xxx1 && op <= dviop::Xxx4) {
                if (!Special(src, w, hooks, p, error)) return false;
            } else {
                return error = Said(IDS_COPY_PAGE_NO_BOP, p + 1), false;
            }
        }
        // A bop is 45 bytes: the opcode, ten 4-byte counts and a 4-byte back pointer. The counts
        // are kept, and WriteBop, which takes no pointer, supplies the new one.
        if (!src.Has(45)) return error = Said(IDS_COPY_PAGE_CUT, p + 1), false;
        ++src.pos;
        int counts[10];
        for (int& c : counts) c = int32_t(src.Be(4));
        src.pos += 4;  // the old back pointer
        w.WriteBop(counts);
        for (;;) {
            if (!src.Has(1)) return error = Said(IDS_COPY_PAGE_CUT, p + 1), false;
            const uint8_t op = bytes[src.pos];
            if (op == dviop::Eop) {
                ++src.pos;
                // The hook's specials go after the page's own content and before its eop, in the
                // order returned. WritePackedDocument uses this to put the view's notes back in
                // place of the dropped note specials.
                if (hooks.beforeEop)
                    for (const std::string& s : hooks.beforeEop(p)) WriteSpecial(w, s);
                w.WriteEop();
                break;
            }
            // A bop, or any opcode from pre upward (pre, post, post_post and the undefined ones),
            // cannot lie inside a page.
            if (op == dviop::Bop || op >= dviop::Pre)
                return error = Said(IDS_COPY_PAGE_STRAY, p + 1), false;
            if (op >= dviop::Xxx1 && op <= dviop::Xxx4) {
                if (!Special(src, w, hooks, p, error)) return false;
            } else if (op >= dviop::FntDef1 && op <= dviop::FntDef4) {
                if (!CopyFontDef(src, w)) return error = Said(IDS_COPY_FONT_DEF_CUT), false;
            } else {
                // Any other opcode is copied verbatim with the parameter bytes that ParamLength
                // gives it.
                const size_t n = 1 + size_t(dviop::ParamLength(op));
                if (!src.Has(n)) return error = Said(IDS_COPY_PAGE_CUT, p + 1), false;
                for (size_t i = 0; i < n; ++i) w.WriteUInt8(bytes[src.pos + i]);
                src.pos += n;
            }
        }
    }
    // The postamble, after the last page's eop.
    while (src.Has(1) && bytes[src.pos] == dviop::Nop) ++src.pos;
    // The post block is 29 bytes: opcode, back pointer, num, den, mag, l and u (4 bytes each),
    // then s and t (2 bytes each). With no pages listed, the postamble must follow the preamble
    // directly.
    if (!src.Has(29) || bytes[src.pos] != dviop::Post) return error = Said(IDS_COPY_NO_POSTAMBLE), false;
    src.pos += 1 + 16;  // p, num, den, mag
    // Only l, u and s are carried over; the writer supplies the back pointer itself.
    const int l = int32_t(src.Be(4)), u = int32_t(src.Be(4));
    const int s = int(src.Be(2));
    src.pos += 2;  // the page count, which the writer counts itself
    w.WritePostamble(s, l, u);
    // Font definitions in the postamble are copied up to post_post, and nops are dropped.
    for (;;) {
        if (!src.Has(1)) return error = Said(IDS_COPY_POSTAMBLE_CUT), false;
        const uint8_t op = bytes[src.pos];
        if (op == dviop::PostPost) break;
        if (op == dviop::Nop) {
            ++src.pos;
        } else if (op >= dviop::FntDef1 && op <= dviop::FntDef4) {
            if (!CopyFontDef(src, w)) return error = Said(IDS_COPY_FONT_DEF_CUT), false;
        } else {
            return error = Said(IDS_COPY_POSTAMBLE_STRAY), false;
        }
    }
    // The writer is checked after flush and again after close, so a failure at either point
    // surfaces. An errno of 0 is reported as EIO.
    w.WritePostPostamble();
    w.flush();
    if (!w.WriteGood()) return error = ErrnoText(IDS_COPY_CANNOT_WRITE, errno ? errno : EIO), false;
    w.close();
    if (w.fail()) return error = ErrnoText(IDS_COPY_CANNOT_WRITE, errno ? errno : EIO), false;
    return true;
}

bool Gzip(const std::string& from, const std::string& to, std::string& error) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return error = ErrnoText(IDS_COPY_CANNOT_REREAD, errno), false;
    // "wb9" writes at zlib's highest compression level.
    gzFile out = gzopen(to.c_str(), "wb9");
    if (!out) return error = ErrnoText(IDS_COPY_GZIP_NOT_OPENED, errno), false;
    std::vector<char> buf(65536);
    bool ok = true;
    // A short last read still yields gcount bytes, which are written before the loop ends at end
    // of file.
    while (ok && in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        const std::streamsize n = in.gcount();
        if (n > 0 && gzwrite(out, buf.data(), unsigned(n)) != int(n)) ok = false;
    }
    if (in.bad()) ok = false;
    // errno is captured before gzclose can change it.
    const int err = errno;
    if (gzclose(out) != Z_OK) ok = false;
    if (!ok) error = ErrnoText(IDS_COPY_GZIP_NOT_WRITTEN, err ? err : EIO);
    return ok;
}

// The new name of a picture, or null.
const std::string* NewName(const NameMap& renamed, const std::string& name) {
    auto it = renamed.find(name);
    return it == renamed.end() ? nullptr : &it->second;
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A picture name as a psfile value: quoted when it holds a blank.
std::string PsfileValue(const std::string& name) {
    // Any byte up to 32, not only space and tab, makes the name quoted.
    const bool blank = std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) <= 32; });
    return blank ? "\"" + name + "\"" : name;
}

// The rest of s from pos to its end (or NUL) names the picture, as the
// drawer reads it; with trailing blanks cut when only that form is known.
// A renamed special ends with the new name: what lay behind a NUL was never
// read.
void RenameRest(std::string& s, size_t pos, const NameMap& renamed) {
    // For example, if "pic.eps " is not in the map but "pic.eps" maps to "doc-pic-1.eps", the
    // trimmed form matches. Everything from pos to the end of s, trailing blanks and any bytes
    // after a NUL included, then becomes the new name.
    const size_t nul = s.find('\0', pos);
    const size_t end = nul == std::string::npos ? s.size() : nul;
    if (pos >= end) return;
    const std::string rest = s.substr(pos, end - pos);
    const std::string* name = NewName(renamed, rest);
    if (!name) {
        const size_t last = rest.find_last_not_of(" \t\r\n");
        // If the rest is all blank, or has no trailing blank to cut, the exact lookup was the only
        // one to try.
        if (last == std::string::npos || last + 1 == rest.size()) return;
        name = NewName(renamed, rest.substr(0, last + 1));
    }
    if (name) s.replace(pos, s.size() - pos, *name);
}

// "graphics:" (or the watermark's) arguments from `at`: six dimensions and a
// picture type, then the name. The position of the name, or npos.
size_t GraphicsName(const std::string& s, size_t at, bool watermark) {
    // ParseGraphics takes a writable buffer, so it gets a copy; nameAt counts from at.
    std::string buf = s.substr(at);
    const auto graphics = vrspecial::ParseGraphics(reinterpret_cast<unsigned char*>(buf.data()), watermark);
    return graphics ? at + graphics->nameAt : std::string::npos;
}

// The word at pos (quoted or not) names the picture ("ps: plotfile").
void RenameWordAt(std::string& s, size_t pos, const NameMap& renamed) {
    while (pos < s.size() && IsBlankChar(s[pos])) ++pos;
    if (pos >= s.size()) return;
    size_t begin = pos, end = pos;
    // Inside quotes, only the text between them is replaced and the quotes stay. An unclosed quote
    // runs to the end of s.
    if (s[pos] == '"') {
        begin = pos + 1;
        end = s.find('"', begin);
        if (end == std::string::npos) end = s.size();
    } else {
        while (end < s.size() && !IsBlankChar(s[end])) ++end;
    }
    if (const std::string* name = NewName(renamed, s.substr(begin, end - begin))) s.replace(begin, end - begin, *name);
}

// key=value pairs as the drawer reads them: the value of every psfile key
// (in any case), quoted or not.
void RenamePsfileValues(std::string& s, const NameMap& renamed) {
    auto above32 = [&](size_t i) { return i < s.size() && uint8_t(s[i]) > 32; };
    // skip stops at a NUL as well, so a NUL yields an empty key and the scan returns.
    auto skip = [&](size_t i) {
        while (i < s.size() && s[i] != '\0' && uint8_t(s[i]) <= 32) ++i;
        return i;
    };
    size_t p = 0;
    for (;;) {
        p = skip(p);
        const size_t key = p;
        while (above32(p) && s[p] != '=') ++p;
        if (p == key) return;
        // Keys match psfile in any case; the values of other keys are passed over.
        const bool psfile = p - key == 6 && strncasecmp(s.c_str() + key, "psfile", 6) == 0;
        p = skip(p);
        if (p >= s.size() || s[p] != '=') return;
        p = skip(p + 1);
        const size_t value = p;
        // A quoted value ends after its closing quote when that comes before a NUL, else at the
        // NUL or at the end of s.
        if (p < s.size() && s[p] == '"') {
            const size_t close = s.find('"', p + 1);
            const size_t nul = s.find('\0', p + 1);
            p = close != std::string::npos && close < nul ? close + 1 : std::min(s.size(), nul);
        } else {
            while (above32(p)) ++p;
        }
        if (!psfile) continue;
        const std::string word = s.substr(value, p - value);
        // For example, psfile="a b.eps" hscale=50, with "a b.eps" mapped to "doc-pic-1.eps",
        // becomes psfile="doc-pic-1.eps" hscale=50. An unquoted value gains quotes only when the
        // new name holds a byte up to 32.
        const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
        const std::string* name = NewName(renamed, quoted ? word.substr(1, word.size() - 2) : word);
        // A name with a quote cannot be written so that the drawer reads it
        // back: the value stays as it was.
        if (!name || name->find('"') != std::string::npos) continue;
        const std::string text = quoted ? "\"" + *name + "\"" : PsfileValue(*name);
        s.replace(value, p - value, text);
        // Scanning resumes after the text just written, so the new name is never read as a key.
        p = value + text.size();
    }
}

}  // namespace

void RenamePicture(std::string& s, const NameMap& renamed) {
    if (renamed.empty()) return;
    // text is read only before s changes; every branch that changes s returns at once.
    const unsigned char* text = reinterpret_cast<const unsigned char*>(s.c_str());
    // graphics: is tried before watermarkgraphics:. A matching keyword ends the search even when
    // no name position is found.
    for (const bool watermark : {false, true}) {
        const char* keyword = watermark ? "watermarkgraphics:" : "graphics:";
        const size_t k = std::strlen(keyword);
        if (s.size() < k || !vrspecial::IsKeyword(text, keyword)) continue;
        const size_t at = GraphicsName(s, k, watermark);
        if (at != std::string::npos) RenameRest(s, at, renamed);
        return;
    }
    if (s.size() >= 3 && vrspecial::IsKeyword(text, "ps:")) {
        const size_t at = s.find_first_not_of(" \t\r\n", 3);
        // Only ps: specials whose first word is plotfile name a picture here; other ps: specials
        // fall through to the later forms.
        if (at != std::string::npos && strncasecmp(s.c_str() + at, "plotfile", 8) == 0) {
            RenameWordAt(s, at + 8, renamed);
            return;
        }
    }
    if (s.size() >= 3 && s[0] == '#') {
        const auto picture = vrspecial::ParseBinaryPicture(text, s.size());
        if (!picture) return;
        // A one-byte length at lengthAt precedes the name. The name is replaced and the byte
        // rewritten, so a new name over 255 bytes leaves the special unchanged.
        const size_t at = picture->lengthAt, n = uint8_t(s[at]);
        const std::string* name = NewName(renamed, s.substr(at + 1, n));
        if (!name || name->size() > 255) return;
        s.replace(at + 1, n, *name);
        s[at] = char(uint8_t(name->size()));
        return;
    }
    // Any other special is read as key=value pairs.
    RenamePsfileValues(s, renamed);
}

std::string Stamp(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // The preamble comment: "VRD3V ", then the local year with four digits, followed by
    // zero-padded month and day separated by dots, a colon, and zero-padded hour and minute.
    std::snprintf(buf, sizeof buf, "VRD3V %02d.%02d.%02d:%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
    return buf;
}

bool IsCompressedName(const std::string& path) {
    auto endsIn = [&](const char* ext) {
        const size_t n = std::strlen(ext);
        // The match is case-insensitive and the path must be longer than the extension:
        // "paper.DGZ" counts, a bare ".gz" does not.
        return path.size() > n && strcasecmp(path.c_str() + path.size() - n, ext) == 0;
    };
    return endsIn(".vrd") || endsIn(".dgz") || endsIn(".gz");
}

bool WriteReplacing(const std::string& target,
                    const std::function<bool(const std::string& temp, std::string& error)>& write, std::string& error) {
    const std::string dir = FolderOf(target);
    // A file that may not be written is not replaced either.
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) {
        // errno is set as well, so CopyReplacing reports the same reason.
        if (S_ISDIR(old.st_mode)) return error = ErrnoText(target, EISDIR), errno = EISDIR, false;
        // A file with no write bit for anyone counts as read-only.
        if (!(old.st_mode & 0222)) return error = ErrnoText(target, EACCES), errno = EACCES, false;
    }
    // The temporary lies in the target's folder, so the rename stays within one file system, where
    // POSIX rename replaces the target in a single step.
    const OwnTemp own(dir);
    const std::string& temp = own.Path();
    if (temp.empty()) return error = ErrnoText(IDS_COPY_NO_TEMP_IN, dir, errno ? errno : EIO), false;
    bool ok = false;
    // A throw from write counts as a failure, and its message becomes the error.
    try {
        ok = write(temp, error);
    } catch (const std::exception& e) {
        error = e.what();
        ok = false;
    } catch (...) {
        error = Said(IDS_COPY_CANNOT_WRITE);
        ok = false;
    }
    int err = 0;
    // The new file keeps the mode of the one it replaces, else the usual one.
    if (ok) {
        struct stat st;
        mode_t mode = 0666;
        // An existing target passes on its permission bits; otherwise the mode is 0666 less the
        // umask. umask can be read only by setting it, so it is set and then put back.
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(022);
            ::umask(mask);
            mode &= ~mask;
        }
        ::chmod(temp.c_str(), mode);
    }
    // The file is synced before the rename, so the data behind the new name has reached the disk.
    if (ok && !SyncFile(temp, err)) ok = false, error = ErrnoText(IDS_COPY_CANNOT_WRITE, err);
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0)
        ok = false, error = ErrnoText(IDS_COPY_CANNOT_RENAME, target, errno);
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool Copy(const std::string& source, const std::vector<long>& pageStarts, const std::string& target,
          const std::string& comment, const Hooks& hooks, std::string& error) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(source, std::ios::binary);
        if (!in) return error = ErrnoText(IDS_COPY_DATA_UNREADABLE, errno), false;
        // The source is read whole, and CopyDvi works on those bytes in memory.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return error = Said(IDS_COPY_DATA_UNREADABLE), false;
    }
    if (!IsCompressedName(target))
        return WriteReplacing(
            target, [&](const std::string& temp, std::string& e) { return CopyDvi(bytes, pageStarts, temp, comment, hooks, e); },
            error);
    // The DVI bytes first, then their gzip copy.
    const OwnTemp own(FolderOf(target));
    const std::string& plain = own.Path();
    if (plain.empty()) return error = ErrnoText(IDS_COPY_NO_TEMP, errno ? errno : EIO), false;
    bool ok = false;
    try {
        ok = CopyDvi(bytes, pageStarts, plain, comment, hooks, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The gzip copy is made only from a complete plain copy. The plain temporary is unlinked
    // whatever the outcome, while WriteReplacing removes its own temporary on failure.
    if (ok)
        ok = WriteReplacing(target, [&](const std::string& temp, std::string& e) { return Gzip(plain, temp, e); },
                            error);
    ::unlink(plain.c_str());
    return ok;
}

// Writes the picture decompressed; zlib's gzread passes data that is not gzip through as it is.
bool CopyUnpackedReplacing(const std::string& source, const std::string& target, std::string& error) {
    return WriteReplacing(
        target,
        [&](const std::string& temp, std::string& e) {
            gzFile in = gzopen(source.c_str(), "rb");
            if (!in) return e = ErrnoText(IDS_COPY_PICTURE_UNREADABLE, errno ? errno : EIO), false;
            FILE* out = std::fopen(temp.c_str(), "wb");
            if (!out) {
                const int err = errno;
                gzclose(in);
                return e = ErrnoText(IDS_COPY_PICTURE_NOT_WRITTEN, err), false;
            }
            std::vector<char> buf(65536);
            bool ok = true;
            int n = 0;
            while (ok && (n = gzread(in, buf.data(), unsigned(buf.size()))) > 0)
                if (std::fwrite(buf.data(), 1, size_t(n), out) != size_t(n)) ok = false;
            // errno is read after the loop. A negative gzread result is reported as EIO, and a
            // failing fclose replaces both.
            int err = errno;
            if (n < 0) ok = false, err = EIO;
            if (std::fclose(out) != 0) ok = false, err = errno;
            gzclose(in);
            if (!ok) e = ErrnoText(IDS_COPY_PICTURE_NOT_COPIED, err ? err : EIO);
            return ok;
        },
        error);
}

bool CopyReplacing(const std::string& source, const std::string& target, std::string& error, int* errnoOut) {
    // lastErr holds the copy's own error code. A failure outside the copy (the checks, the
    // temporary, the sync or the rename) leaves it 0, and errno is used instead. SaveCopyAs picks
    // its message from *errnoOut, which is 0 on success.
    int lastErr = 0;
    const bool ok = WriteReplacing(
        target,
        [&](const std::string& temp, std::string& e) {
            std::error_code ec;
            std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                lastErr = ec.value();
                e = ec.message();
                return false;
            }
            return true;
        },
        error);
    if (!ok && !lastErr) lastErr = errno ? errno : EIO;
    if (errnoOut) *errnoOut = ok ? 0 : lastErr;
    return ok;
}

int RemoveStaleTemporaries() {
    return sys::RemoveStaleRecordedFiles(MarkerFolder(), [](std::string_view name) {
        // Accepts names starting "vrd" and ending ".tmp" with at least one character between them,
        // since "vrd" plus ".tmp" is 7 characters.
        return name.size() > 7 && name.compare(0, 3, "vrd") == 0 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    });
}

}  // namespace dvicopy
