// PostScript to PDF conversion and page counting with the real Ghostscript
// library, and the page-count parser on text split in awkward places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSChildJob.h"
#include "platform/sys/TempFiles.h"
#include "testsupport/TestTools.h"
#include "viewer/document/PdfLinks.h"
#include "viewer/document/PsConversion.h"
#include "viewer/res/ViewerStrings.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

std::string ThreePages() {
    return "%!PS\n0 setgray 10 10 50 50 rectfill showpage\nshowpage\n20 20 30 30 rectfill showpage\n";
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Head(const std::string& path, size_t n) {
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

class PsJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(GetGS()->LoadGSDLL(kGSLibraryName, nullptr), 1);
        AfxRegisterViewerStrings();  // the reasons a conversion failed
    }
    TempDir dir;
};

TEST(PsInfoOutputter, ReadsTheCountFromLinesInAnyPieces) {
    struct Case {
        std::vector<std::string> pieces;
        int count;
    } cases[] = {
        {{"Processing pages 1 through 12.\n"}, 12},
        {{"Processing pages 1 thro", "ugh 12.\n"}, 12},
        {{"Processing pages 1 through ", "1", "2", ".\n"}, 12},
        {{"PROCESSING PAGES 1 THROUGH 3.\n"}, 3},
        {{"Page 1\nthrough\n", "Processing pages 1 through 4.\n"}, 4},  // no digits after the first
        {{"GPL Ghostscript\n", "no range here\n"}, -1},
        {{"last line without its line feed through 7"}, 7},              // taken by Finish
        {{"through 99999999999999.\n"}, 2147483647},
        {{"through 5.\nthrough 6.\n"}, 5},                              // the first one wins
    };
    for (const Case& c : cases) {
        PsInfoOutputter out;
        for (const std::string& p : c.pieces) out.OnText(nullptr, p.data(), int(p.size()));
        out.Finish();
        EXPECT_EQ(out.m_pageCount, c.count) << c.pieces[0];
    }
    // Done once a count is known, or on a stop.
    std::atomic<int> stop{0};
    PsInfoOutputter waiting(&stop);
    EXPECT_EQ(waiting.IsDone(nullptr), 0);
    stop = 1;
    EXPECT_EQ(waiting.IsDone(nullptr), 1);
    EXPECT_TRUE(waiting.Stopped());
}

TEST(PsJobArgs, AreVectorsWithTheLibraryPathAsOneArgument) {
    const std::vector<String8> count = PageCountJobArgs("/opt/gs lib/Resource");
    ASSERT_GE(count.size(), 2u);
    EXPECT_EQ(std::string(count[1].c_str()), "-I/opt/gs lib/Resource");
    const std::vector<String8> convert = PdfWriteJobArgs("/tmp/a b/(x).tmp");
    bool found = false;
    for (const String8& a : convert) found |= std::string(a.c_str()) == "-sOutputFile#/tmp/a b/(x).tmp";
    EXPECT_TRUE(found);
}

TEST_F(PsJobs, ConvertsPostScriptToPdfAndCountsItsPagesInAwkwardFolders) {
    // Blanks, parentheses and a backslash in the temporary folder's name.
    const fs::path folder = dir.Path() / "temp (1) \\ x";
    fs::create_directories(folder);
    const std::string ps = (folder / "htp1A.tmp").string();
    const std::string pdf = (folder / "htp1B.tmp").string();
    Write(ps, ThreePages());
    std::atomic<int> stop{0};
    std::string why;
    ASSERT_EQ(ConvertPostScriptToPdf(ps.c_str(), pdf.c_str(), &stop, &why), PsJobResult::Done) << why;
    EXPECT_EQ(Head(pdf, 5), "%PDF-");
    int count = 0;
    EXPECT_EQ(CountPdfPages(pdf.c_str(), &stop, &count), PsJobResult::Done);
    EXPECT_EQ(count, 3);

    // A PDF whose pages cannot be found counts one page.
    const std::string damaged = (folder / "damaged.tmp").string();
    Write(damaged, "%PDF-1.4\nthis is not a PDF body\n");
    EXPECT_EQ(CountPdfPages(damaged.c_str(), &stop, &count), PsJobResult::Done);
    EXPECT_EQ(count, 1);
}

TEST_F(PsJobs, FailuresAreReportedAndAStopIsNotAFailure) {
    const std::string pdf = dir.File("out.tmp");
    std::string why;
    // PostScript that raises an error.
    const std::string bad = dir.File("bad.tmp");
    Write(bad, "%!PS\n10 10 moveto nosuchoperator showpage\n");
    EXPECT_EQ(ConvertPostScriptToPdf(bad.c_str(), pdf.c_str(), nullptr, &why), PsJobResult::Failed);
    EXPECT_NE(why.find("undefined"), std::string::npos) << why;
    // A file that is not there.
    EXPECT_EQ(ConvertPostScriptToPdf(dir.File("missing.tmp").c_str(), pdf.c_str(), nullptr, &why),
              PsJobResult::Failed);
    // A stop before anything ran.
    std::atomic<int> stop{1};
    const std::string good = dir.File("good.tmp");
    Write(good, ThreePages());
    EXPECT_EQ(ConvertPostScriptToPdf(good.c_str(), pdf.c_str(), &stop, &why), PsJobResult::Stopped);
    int count = 0;
    EXPECT_EQ(CountPdfPages(good.c_str(), &stop, &count), PsJobResult::Stopped);
}

TEST_F(PsJobs, AStopDuringALongConversionEndsItBetweenPages) {
    // Every page prints its number, so the pages converted can be told from
    // the stop; the conversion of all of them takes many seconds.
    const std::string ps = dir.File("long.tmp");
    {
        std::ofstream out(ps);
        out << "%!PS\n/Times-Roman findfont 10 scalefont setfont\n";
        for (int p = 1; p <= 20000; ++p)
            out << "72 700 moveto (Page " << p << " of a long document) show showpage\n";
    }
    const std::string pdf = dir.File("long-out.tmp");
    std::atomic<int> stop{0};
    // Once pages are converted, the conversion is under way.
    std::atomic<int> converted{0};
    std::thread stopper([&] {
        testsupport::WaitUntil([&] { return converted.load() >= 20; }, 10000);
        stop = 1;
    });
    std::string why;
    GSJobFolder pages;
    // Ghostscript still has much of the file in its input when the stop
    // comes: it is ended at once, whatever grace a page cut would get.
    PsConversionLimits limits;
    limits.stopGraceMs = 500;
    const PsJobResult r = ConvertPostScriptToPdf(ps.c_str(), pdf.c_str(), &stop, &why, &pages,
                                                 [&](const std::vector<std::string>& files) {
                                                     converted = int(files.size());
                                                 },
                                                 limits);
    stopper.join();
    EXPECT_EQ(r, PsJobResult::Stopped) << why;
    EXPECT_GE(converted.load(), 20);
    EXPECT_LT(converted.load(), 20000);
    std::atomic<int> go{0};
    int count = 0;
    ASSERT_EQ(CountPdfPages(pdf.c_str(), &go, &count), PsJobResult::Done);
    EXPECT_LT(count, 20000);
    // The job has ended: another one runs at once.
    const std::string small = dir.File("small.tmp");
    Write(small, ThreePages());
    EXPECT_EQ(ConvertPostScriptToPdf(small.c_str(), dir.File("small-out.tmp").c_str(), &go, &why),
              PsJobResult::Done);
}

// Every page is handed over as soon as it is converted, as a PDF of its own;
// a page that Ghostscript fails on ends the conversion with the pages before
// it joined into the document.
TEST_F(PsJobs, PagesArriveOneByOneAndAFailingPageEndsTheConversionAfterThePagesBeforeIt) {
    struct Case {
        const char* name;
        std::string ps;
        PsJobResult result;
        int pages;
        const char* said;
    } cases[] = {
        {"three pages", ThreePages(), PsJobResult::Done, 3, ""},
        {"error on page 3",
         "%!PS\n10 10 50 50 rectfill showpage\n20 20 50 50 rectfill showpage\n30 30 moveto nosuchoperator showpage\n",
         PsJobResult::Cut, 2, "could not convert page 3 of the PostScript document"},
        {"error on page 1", "%!PS\n10 10 moveto nosuchoperator showpage\n", PsJobResult::Failed, 0,
         "could not convert the PostScript document"},
        {"no page", "%!PS\n1 2 add pop\n", PsJobResult::Failed, 0, "has no pages"},
    };
    for (const Case& c : cases) {
        const std::string ps = dir.File("pages.tmp"), pdf = dir.File("pages-out.tmp");
        Write(ps, c.ps);
        fs::remove(pdf);
        std::vector<size_t> counts;
        std::vector<std::string> last;
        std::string why;
        GSJobFolder folder;
        const PsJobResult r = ConvertPostScriptToPdf(ps.c_str(), pdf.c_str(), nullptr, &why, &folder,
                                                     [&](const std::vector<std::string>& files) {
                                                         counts.push_back(files.size());
                                                         last = files;
                                                     });
        EXPECT_EQ(r, c.result) << c.name << ": " << why;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(int(last.size()), c.pages) << c.name;
        // Counts only grow; each file is a PDF of one page in the folder.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << c.name;
        for (const std::string& f : last) {
            EXPECT_EQ(fs::path(f).parent_path(), fs::path(folder.Path())) << c.name;
            EXPECT_EQ(Head(f, 5), "%PDF-") << c.name;
            int count = 0;
            EXPECT_EQ(CountPdfPages(f.c_str(), nullptr, &count), PsJobResult::Done);
            EXPECT_EQ(count, 1) << c.name << " " << f;
        }
        if (c.pages == 0) continue;
        int count = 0;
        EXPECT_EQ(CountPdfPages(pdf.c_str(), nullptr, &count), PsJobResult::Done);
        EXPECT_EQ(count, c.pages) << c.name;
    }
}

// A link from page 1 to page 2 (pdfmark) still leads there in the PDF.
TEST_F(PsJobs, LinksBetweenPagesAreKept) {
    const std::string ps = dir.File("link.tmp"), pdf = dir.File("link-out.tmp");
    Write(ps, "%!PS\n/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse\n"
              "[ /Rect [72 700 200 720] /Border [0 0 0] /Page 2 /View [/Fit] /Subtype /Link /ANN pdfmark\n"
              "72 700 128 20 rectfill showpage\n72 500 128 20 rectfill showpage\n");
    std::string why;
    ASSERT_EQ(ConvertPostScriptToPdf(ps.c_str(), pdf.c_str(), nullptr, &why), PsJobResult::Done) << why;
    std::vector<LinkRecord> links;
    std::vector<PdfObjectRecord> objects;
    std::vector<PdfNameRecord> names;
    std::vector<PdfDestRecord> dests;
    ASSERT_EQ(ScanPdfLinks(pdf.c_str(), &links, &objects, &names, &dests), 1);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].page, 1);
    EXPECT_EQ(links[0].target, 2);
    int count = 0;
    EXPECT_EQ(CountPdfPages(pdf.c_str(), nullptr, &count), PsJobResult::Done);
    EXPECT_EQ(count, 2);
}

TEST_F(PsJobs, AnEndlessDocumentEndsOnAStop) {
    // PostScript that never ends, in a loop that reads no more input: the
    // pages after it stay unread.
    const std::string ps = dir.File("endless.tmp");
    {
        std::ofstream out(ps);
        out << "%!PS\n{ } loop\n";
        for (int p = 2; p <= 40000; ++p) out << "72 700 moveto (Page " << p << " after it) show showpage\n";
    }
    const std::string pdf = dir.File("endless-out.tmp");
    std::atomic<int> stop{0};
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stoppedAt = std::chrono::steady_clock::now();
        stop = 1;  // as closing the document does
    });
    std::string why;
    EXPECT_EQ(ConvertPostScriptToPdf(ps.c_str(), pdf.c_str(), &stop, &why), PsJobResult::Stopped) << why;
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    stopper.join();
    // The child is ended at once, not after the grace a cut page gets
    // (the UI thread waits for the worker on a stop).
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST_F(PsJobs, AHostileDocumentChangesNothingInTheTemporaryFolders) {
    // Canaries where documents' temporary copies are kept.
    const char* env = std::getenv("TMPDIR");
    const fs::path tmp = env && *env ? env : "/tmp";
    const fs::path ours = sys::GetTempPath();
    ASSERT_FALSE(ours.empty());
    const std::string tag = std::to_string(getpid());
    const std::vector<fs::path> canaries = {tmp / ("htp" + tag + ".tmp"), ours / ("htp" + tag + ".tmp")};
    std::string ps = "%!PS\n/try { stopped pop } bind def\n";
    for (const fs::path& c : canaries) {
        Write(c.string(), "a document");
        const std::string name = "(" + c.string() + ")";
        ps += "{ " + name + " (w) file dup (PWNED) writestring closefile } try\n{ " + name + " (" + c.string() +
              ".x) renamefile } try\n{ " + name + " deletefile } try\n";
    }
    ps += "0 setgray 10 10 50 50 rectfill showpage\n";
    const std::string source = dir.File("hostile.tmp"), pdf = dir.File("hostile-out.tmp");
    Write(source, ps);
    std::string why;
    EXPECT_EQ(ConvertPostScriptToPdf(source.c_str(), pdf.c_str(), nullptr, &why), PsJobResult::Done) << why;
    EXPECT_EQ(Head(pdf, 5), "%PDF-");
    for (const fs::path& c : canaries) {
        const auto bytes = ReadFile(c.string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a document") << c;
        EXPECT_FALSE(fs::exists(c.string() + ".x"));
        fs::remove(c);
    }
}

}  // namespace
