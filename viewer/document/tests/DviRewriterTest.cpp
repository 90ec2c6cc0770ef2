// The DVI copier on documents made by TeX: dvitype accepts what it writes,
// specials take their shortest form, the hooks drop, change and add
// specials, ".vrd"/".dgz" names are gzip copies of the same bytes, and every
// failure leaves the target as it was with no temporary file behind.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dvilib/VrDvi.h"
#include "dvilib/VrDviWriter.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/TestTools.h"
#include "viewer/document/DviRewriter.h"
#include "viewer/res/ViewerStrings.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::RunDviType;
using testsupport::TempDir;

namespace {

// Copies the file's bytes into a string so that tests can search it with find, including patterns
// that hold NULs, and compare it with ==.
std::string Bytes(const std::string& path) {
    const auto b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// The suite typesets one three-page document once and shares it, while each test gets its own
// TempDir `out`, so a Files(out.Path()) check sees only that test's targets and any temporaries
// they left.
class Rewriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Fixing the zone keeps the stamp stable on every machine: the first test expects
        // Stamp(1709820300), which is 14:05 UTC on the seventh of March, to read 2024.03.07:1405.
        setenv("TZ", "UTC", 1);
        tzset();
        AfxRegisterViewerStrings();  // the copier's reasons
        dir_ = new testsupport::TestEnvironment;  // saves record their temporary files in its config
        // With the five bytes of "keep:", these runs make specials of 255, 256 and 293 bytes: 255
        // is the most a one-byte length holds, 256 is the first that needs two.
        const std::string s255(255 - 5, 'a'), s256(256 - 5, 'b'), s293(293 - 5, 'c');
        // Page one gets a lower-case note and the three long specials. Page two's note is upper
        // case, so the hook that drops notes must ignore case.
        const std::string tex = "\\special{note:00100010" "0" "                   old one}\n"
                                "\\special{keep:" + s255 + "}\\special{keep:" + s256 + "}\\special{keep:" + s293 +
                                "}\nPage one.\\vfill\\eject\n"
                                "\\special{NOTE:00200020" "0" "                   old two}Page two.\\vfill\\eject\n"
                                "\\special{note:00300030" "0" "                   old three}Page three.\\bye\n";
        // A failed TeX run stops the suite here, before any test reads doc.dvi.
        ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(*dir_, tex, "doc"));
    }
    static void TearDownTestSuite() { delete dir_; }

    // The document's page starts as the reader records them.
    static std::vector<long> Starts(const std::string& file) {
        // Collects page starts the same way the viewer does, so Copy receives real offsets rather
        // than ones computed by the test.
        VrDvi reader;
        reader.Open(file.c_str(), DList<String8>(), DList<String8>());
        reader.NewPageWritten(0);
        std::vector<long> s;
        for (int i = 0; i < reader.GetNPage(); ++i) s.push_back(reader.GetPageStartOffset(i));
        return s;
    }
    // Names of the files in a folder.
    static std::vector<std::string> Files(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Sorted, so each result can be compared with an alphabetical vector; folders are counted
        // too.
        std::sort(names.begin(), names.end());
        return names;
    }
    // dvitype's listing without byte offsets and without specials.
    static std::string Listing(const std::string& file) {
        std::string out;
        std::istringstream in(RunDviType(file, 2));
        for (std::string line; std::getline(in, line);) {
            // Specials are left out because the copy rewrites them. A line starting with a quote
            // carries a special's text.
            if (line.find("xxx") != std::string::npos || line.rfind("'", 0) == 0) continue;
            // The options line and the preamble comments differ between TeX's file and the copy,
            // whose comment is the stamp.
            if (line.rfind("Options", 0) == 0 || line.find("VRD3V") != std::string::npos ||
                line.find("TeX output") != std::string::npos)
                continue;
            // Strips a leading byte offset such as "42: " from a line, since rewritten specials
            // move every later command. A line counts only if digits alone come before a colon
            // within its first ten characters.
            const size_t colon = line.find(": ");
            if (colon != std::string::npos && colon < 10 && line.find_first_not_of("0123456789") == colon)
                line = line.substr(colon + 2);
            // A bop line keeps what comes before "beginning"; its offset tail is dropped.
            if (line.find("beginning of page") != std::string::npos) line = line.substr(0, line.find("beginning"));
            // Postamble lines that carry positions or page-size values are skipped, so the two
            // listings are compared on page contents only.
            if (line.find("Postamble starts at") != std::string::npos || line.find("maxv=") != std::string::npos ||
                line.find("prev=") != std::string::npos)
                continue;
            out += line + "\n";
        }
        return out;
    }

    static inline testsupport::TestEnvironment* dir_ = nullptr;
    TempDir out;
};

TEST_F(Rewriter, CopiesPagesWithShortestSpecialsAndNotesFromTheHooks) {
    const std::string src = dir_->File("doc.dvi");
    const std::string target = out.File("saved.dvi");
    dvicopy::Hooks hooks;
    // Drops every special that starts with "note:" in any case, so all three old notes go,
    // including page two's "NOTE:". Every other special is kept unchanged.
    hooks.special = [](int, std::string& s) { return !(s.size() >= 5 && strncasecmp(s.c_str(), "note:", 5) == 0); };
    // Only page 0 gains a special; the other pages get an empty list.
    hooks.beforeEop = [](int page) {
        return page == 0 ? std::vector<std::string>{"note:0064003200                   new"} : std::vector<std::string>{};
    };
    std::string error;
    ASSERT_TRUE(dvicopy::Copy(src, Starts(src), target, dvicopy::Stamp(1709820300), hooks, error)) << error;

    // dvitype at level 4 begins its output with "FAILED" when it rejects a file, so rfind at
    // position 0 detects that case.
    const std::string listing = RunDviType(target, 4);
    ASSERT_EQ(listing.rfind("FAILED", 0), std::string::npos) << listing;
    EXPECT_NE(listing.find("'VRD3V 2024.03.07:1405'"), std::string::npos);
    // dvitype sees the same pages apart from the specials.
    EXPECT_GT(Listing(src).size(), 500u);
    EXPECT_EQ(Listing(target), Listing(src));

    const std::string b = Bytes(target);
    // 255 bytes: xxx1; 256: xxx2; 293: xxx2 as well (TeX wrote xxx1..4 as it liked).
    EXPECT_NE(b.find(std::string("\xEF\xFFkeep:") + std::string(250, 'a')), std::string::npos);
    // 0xF0 is xxx2 with the big-endian length 0x0100 = 256. The explicit length of 8 keeps the NUL
    // inside the pattern.
    EXPECT_NE(b.find(std::string("\xF0\x01\x00keep:", 8) + std::string(251, 'b')), std::string::npos);
    // 0x0125 = 293 still fits xxx2, so the copier writes xxx2 even when TeX used a longer form.
    EXPECT_NE(b.find(std::string("\xF0\x01\x25keep:", 8) + std::string(288, 'c')), std::string::npos);
    // The old notes are gone, whatever their case; one new note lies just
    // before page one's eop.
    EXPECT_EQ(b.find("old "), std::string::npos);
    const std::string written = "note:0064003200                   new";
    // 0xEF is xxx1 with a one-byte length. 0x8C is eop, so the new note must be the last command
    // of page one.
    const std::string note = std::string("\xEF") + char(written.size()) + written + "\x8C";
    EXPECT_NE(b.find(note), std::string::npos);
    // The copy leaves no temporary file beside the target.
    EXPECT_EQ(Files(out.Path()), (std::vector<std::string>{"saved.dvi"}));
}

TEST_F(Rewriter, CompressedNamesHoldTheSameDvi) {
    const std::string src = dir_->File("doc.dvi");
    std::string error;
    // The upper-case "report.DGZ" shows that the extension is matched regardless of case.
    for (const char* name : {"a.dvi", "a.vrd", "report.DGZ"})
        ASSERT_TRUE(dvicopy::Copy(src, Starts(src), out.File(name), dvicopy::Stamp(0), {}, error)) << error;
    const std::string plain = Bytes(out.File("a.dvi"));
    // 247 is pre and 2 is the DVI id, so the plain copy is an uncompressed DVI.
    EXPECT_EQ(plain.substr(0, 2), "\xF7\x02");
    for (const char* name : {"a.vrd", "report.DGZ"}) {
        const std::string gz = Bytes(out.File(name));
        EXPECT_EQ(gz.substr(0, 2), "\x1F\x8B") << name;
        // The gzip magic at the start, plus a decompressed body equal to the plain copy, show that
        // only the file container differs.
        EXPECT_EQ(RunCommand("gzip -dc '" + out.File(name) + "'"), plain) << name;
    }
    EXPECT_EQ(Files(out.Path()), (std::vector<std::string>{"a.dvi", "a.vrd", "report.DGZ"}));
}

TEST_F(Rewriter, AFailureLeavesTheTargetAsItWas) {
    const std::string src = dir_->File("doc.dvi");
    const std::vector<unsigned char> good = ReadFile(src);
    const std::vector<long> starts = Starts(src);
    auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    // Inside page one: the byte after its bop header.
    const size_t inPage = size_t(starts[0]) + 45;
    // Counts the trailing 223 bytes as n. Back from the last non-223 byte (the id) are four
    // pointer bytes, then post_post, hence size − 1 − n − 5.
    const size_t post = good.size() - 1 - [&] {
        size_t n = 0;
        while (good[good.size() - 1 - n] == 223) ++n;
        return n;
    }() - 5;  // the post_post byte
    // Each case damages one thing: the id, a page's bop, a stray bop, post_post or an undefined
    // opcode inside a page, a 0x7FFFFFFF-byte xxx4, a postamble cut three bytes before post_post,
    // or a page start past the end of the file.
    struct {
        const char* what;
        std::vector<unsigned char> bytes;
        std::vector<long> starts;
    } cases[] = {
        {"preamble id 3", patched(1, {3}), starts},
        {"a page without bop", patched(size_t(starts[1]), {0}), starts},
        {"bop inside a page", patched(inPage, {139}), starts},
        {"post_post inside a page", patched(inPage, {249}), starts},
        {"an undefined opcode inside a page", patched(inPage, {250}), starts},
        {"a special longer than the file", patched(inPage, {242, 0x7F, 0xFF, 0xFF, 0xFF}), starts},
        {"a cut postamble", std::vector<unsigned char>(good.begin(), good.begin() + long(post) - 3), starts},
        {"a page start beyond the file", good, {starts[0], long(good.size()) + 10}},
    };
    // An existing target with known contents, so a failure that touches it shows up as a change.
    const std::string target = out.File("keep.dvi");
    testsupport::WriteFile(target, {'o', 'l', 'd'});
    for (const auto& c : cases) {
        const std::string bad = out.File("bad.src");
        testsupport::WriteFile(bad, c.bytes);
        // Each bad source is tried against both a plain and a compressed target, since the two
        // write paths differ.
        for (const std::string& t : {target, out.File("keep.vrd")}) {
            std::string error;
            EXPECT_FALSE(dvicopy::Copy(bad, c.starts, t, "x", {}, error)) << c.what;
            EXPECT_FALSE(error.empty()) << c.what;
        }
        EXPECT_EQ(Bytes(target), "old") << c.what;
        // Once the bad source is removed, anything besides keep.dvi must be a temporary left by a
        // failed copy.
        fs::remove(bad);
        EXPECT_EQ(Files(out.Path()), (std::vector<std::string>{"keep.dvi"})) << c.what;
    }
    // A target that may not be written is refused, even for root.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    std::string error;
    // The target is now read-only, and the copy must still fail without changing it.
    EXPECT_FALSE(dvicopy::Copy(src, starts, target, "x", {}, error));
    EXPECT_EQ(Bytes(target), "old");
    // Write rights are restored before the next step.
    fs::permissions(target, fs::perms::owner_all);
    // A folder that does not exist.
    EXPECT_FALSE(dvicopy::Copy(src, starts, out.File("none/x.dvi"), "x", {}, error));
    // The missing-folder attempt must leave nothing behind either.
    EXPECT_EQ(Files(out.Path()), (std::vector<std::string>{"keep.dvi"}));
}

TEST_F(Rewriter, ADiskThatFillsUpLeavesTheTargetAsItWas) {
    const std::string src = dir_->File("doc.dvi");
    const std::string target = out.File("keep.dgz");
    testsupport::WriteFile(target, {'o', 'l', 'd'});
    // Writes beyond 200 bytes fail, as on a full disk.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops to 200 bytes, so setrlimit with `old` can raise it back.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error1, error2;
    const bool gz = dvicopy::Copy(src, Starts(src), target, "x", {}, error1);
    const bool plain = dvicopy::Copy(src, Starts(src), out.File("keep.dvi"), "x", {}, error2);
    // Both the limit and the handler are restored before any expectation, so failure output and
    // later tests write normally.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(gz);
    EXPECT_FALSE(plain);
    // Only the compressed copy's reason is checked for its wording; the plain copy only has to
    // fail.
    EXPECT_NE(error1.find("cannot be written"), std::string::npos) << error1;
    EXPECT_EQ(Bytes(target), "old");
    // keep.dvi did not exist before, and a failed copy must not create it.
    EXPECT_EQ(Files(out.Path()), (std::vector<std::string>{"keep.dgz"}));
}

TEST_F(Rewriter, ADocumentWithoutPagesStaysOne) {
    // Pre with a comment, then the postamble at once.
    const std::string src = out.File("empty.src");
    {
        VrDviWriter w;
        w.open(src.c_str());
        // Returns 1 on success; "no pages" becomes the preamble comment that the copy replaces
        // with the stamp.
        ASSERT_EQ(w.WritePreamble(473628672, 25400000, 1000, reinterpret_cast<const unsigned char*>("no pages")), 1);
        w.WritePostamble(0, 0, 0);
        w.WritePostPostamble();
        w.close();
    }
    const std::string target = out.File("empty.dvi");
    std::string error;
    // An empty list of starts is the page list of a document with no pages.
    ASSERT_TRUE(dvicopy::Copy(src, {}, target, "VRD3V 2024.03.07:1405", {}, error)) << error;
    const std::string listing = RunDviType(target, 1);
    EXPECT_NE(listing.find("'VRD3V 2024.03.07:1405'"), std::string::npos) << listing;
    // dvitype must read a postamble that counts no pages and no stack use.
    EXPECT_NE(listing.find("maxstackdepth=0, totalpages=0"), std::string::npos) << listing;
}

TEST(PictureRename, EveryPictureSpecialTheDrawerReadsNamesTheCopy) {
    // Two mappings cover hard cases: "blank.eps" maps to a name containing a blank, which needs
    // quotes, and "odd.eps" maps to a name containing a quote, which cannot be written.
    const dvicopy::NameMap renamed = {{"pic.eps", "art-pic-1.eps"},
                                      {"my pic.png", "art-pic-2.png"},
                                      {"mark.wmf", "art-pic-3.wmf"},
                                      {"blank.eps", "my art-pic-4.eps"},
                                      {"odd.eps", "od\"d.eps"}};
    // The six dimensions that come before the type and name in a graphics special.
    const std::string dims = "0pt 0pt 10pt 10pt 20pt 20pt ";
    struct {
        std::string special, expected;
    } cases[] = {
        // graphicx with the dvips driver, and psfile pairs in any order and case.
        {"PSfile=\"pic.eps\" llx=0 lly=0 urx=36 ury=36 rwi=360 ", "PSfile=\"art-pic-1.eps\" llx=0 lly=0 urx=36 ury=36 rwi=360 "},
        {"psfile=pic.eps hscale=50", "psfile=art-pic-1.eps hscale=50"},
        {"hscale=50 psfile = \"pic.eps\"", "hscale=50 psfile = \"art-pic-1.eps\""},
        {"psfile=blank.eps", "psfile=\"my art-pic-4.eps\""},
        // No way to write a quote that the drawer reads back: kept whole.
        {"psfile=odd.eps", "psfile=odd.eps"},
        {"graphics: " + dims + "EPS pic.eps", "graphics: " + dims + "EPS art-pic-1.eps"},
        {"graphics: " + dims + "PNG my pic.png", "graphics: " + dims + "PNG art-pic-2.png"},
        {"graphics: " + dims + "EPS pic.eps  ", "graphics: " + dims + "EPS art-pic-1.eps"},
        // The drawer reads the name up to a NUL; what follows goes with it.
        {"graphics: " + dims + std::string("EPS pic.eps \0\0junk", 18), "graphics: " + dims + "EPS art-pic-1.eps"},
        {"watermarkgraphics: " + dims + "WMF mark.wmf", "watermarkgraphics: " + dims + "WMF art-pic-3.wmf"},
        {"ps: plotfile pic.eps", "ps: plotfile art-pic-1.eps"},
        // Pictures not copied, and names that are no picture's, stay.
        {"psfile=other.eps", "psfile=other.eps"},
        {"PSfile=\"other.eps\" llx=0", "PSfile=\"other.eps\" llx=0"},
        {"header=pic.eps", "header=pic.eps"},
        {"mypsfile=pic.eps", "mypsfile=pic.eps"},
        {"color push pic.eps", "color push pic.eps"},
        {"graphics: " + dims + "TXT pic.eps", "graphics: " + dims + "TXT pic.eps"},
        {"watermarkgraphics: " + dims + "PNG my pic.png", "watermarkgraphics: " + dims + "PNG my pic.png"},
    };
    // Each special is renamed in place and must equal its expected text exactly.
    for (const auto& c : cases) {
        std::string s = c.special;
        dvicopy::RenamePicture(s, renamed);
        EXPECT_EQ(s, c.expected) << c.special;
    }
}

TEST_F(Rewriter, ASaveKilledOnTheWayLeavesATemporaryFileThatTheNextCleanUpRemoves) {
    const std::string src = dir_->File("doc.dvi");
    const std::vector<long> starts = Starts(src);
    const fs::path docs = out.Path() / "docs";
    fs::create_directories(docs);
    // A file of the person's own with a name of the same shape.
    testsupport::WriteFile((docs / "vrd1234.tmp").string(), {'m', 'i', 'n', 'e'});
    for (const char* target : {"saved.dvi", "saved.vrd"}) {
        SCOPED_TRACE(target);
        // The child starts the copy and kills itself from inside the first special hook. By then
        // the temporary file exists, and the child can neither remove it nor clear its record.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dvicopy::Hooks hooks;
            hooks.special = [](int, std::string&) {
                raise(SIGKILL);
                return true;
            };
            std::string error;
            dvicopy::Copy(src, starts, (docs / target).string(), "x", hooks, error);
            // Reached only if Copy returns without calling the hook, which the WTERMSIG check
            // below then rejects.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The two files are the person's own "vrd1234.tmp" and the killed save's temporary.
        ASSERT_EQ(Files(docs).size(), 2u);

        // Only the recorded temporary is removed; the lookalike file stays. A second pass finds
        // nothing left to remove.
        EXPECT_EQ(dvicopy::RemoveStaleTemporaries(), 1);
        EXPECT_EQ(Files(docs), (std::vector<std::string>{"vrd1234.tmp"}));
        EXPECT_EQ(dvicopy::RemoveStaleTemporaries(), 0);
    }
    // Cleaning up also empties the records folder under the environment's config.
    EXPECT_TRUE(Files(dir_->File("config/saving")).empty());

    // A save that runs keeps its files while a clean-up looks.
    int removedMeanwhile = -1;
    dvicopy::Hooks hooks;
    // Calls the clean-up in the middle of a live copy, once only. It must treat that copy's
    // temporary as in use and remove nothing.
    hooks.special = [&](int, std::string&) {
        if (removedMeanwhile < 0) removedMeanwhile = dvicopy::RemoveStaleTemporaries();
        return true;
    };
    std::string error;
    ASSERT_TRUE(dvicopy::Copy(src, starts, (docs / "saved.vrd").string(), "x", hooks, error)) << error;
    // The live save finishes normally; its record is cleared and its temporary has become
    // saved.vrd.
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(Files(docs), (std::vector<std::string>{"saved.vrd", "vrd1234.tmp"}));
    EXPECT_TRUE(Files(dir_->File("config/saving")).empty());
}

}  // namespace
