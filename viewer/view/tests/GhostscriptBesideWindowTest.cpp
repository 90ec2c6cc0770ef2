// Pages whose pictures or images Ghostscript renders, opened through the real
// document and page view on the offscreen platform with jobs that never end:
// the page shows what it can at once, the window answers keys and paints
// while the jobs run, each job ends at its (shortened) deadline with a
// message of its own, a page that failed is not rendered again, and jobs no
// longer wanted end with their child processes. Thumbnails' jobs are the
// strip's own: a thumbnail's failure leaves the page to be rendered, and
// closing the strip ends them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dvilib/EpsPictureJobs.h"
#include "dvilib/VrDviDrawer.h"
#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSChildJob.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/document/ViewStatus.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/view/PostScriptPage.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/VrViewerView.h"
#include "testsupport/QtTestTools.h"
#include "testsupport/TestTools.h"
#include "viewer/view/tests/PdfFiles.h"
#include "viewer/view/tests/ViewFixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDeadlineMs = 3000;

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Five EPS pictures that never end (each its own program: a comment tells
// them apart), side by side above a line of text, and a second page.
std::string EndlessPictures(const fs::path& dir, const std::string& mark) {
    std::string boxes;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = mark + std::to_string(i) + ".eps";
        Write(dir / name, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n% " + name + "\n{ } loop\n");
        boxes += "\\special{psfile=" + name + "}\\kern 1.2in";
    }
    return "\\hbox{" + boxes + "}\\vskip 1.2in Endless pictures above a line of text.\\vfill\\eject Page two.\\bye\n";
}

// A PDF whose first page draws a form that draws the next one four times,
// `depth` forms deep (4^depth squares), and whose second page is a plain
// black square (the square first when bombFirst is false).
std::string FormBombPdf(int depth, bool bombFirst = true) {
    std::vector<std::string> objs;
    auto stream = [](const std::string& dict, const std::string& body) {
        return "<< " + dict + " /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
    };
    const int firstForm = 8;
    objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objs.push_back(std::string("<< /Type /Pages /Kids ") + (bombFirst ? "[3 0 R 5 0 R]" : "[5 0 R 3 0 R]") +
                   " /Count 2 >>");
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << "
                   "/F " + std::to_string(firstForm) + " 0 R >> >> >>");
    objs.push_back(stream("", "/F Do"));
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>");
    objs.push_back(stream("", "0 g 50 50 100 100 re f"));
    objs.push_back("<< >>");  // unused
    for (int k = 0; k < depth; ++k) {
        const bool last = k == depth - 1;
        const std::string res =
            last ? "" : "/Resources << /XObject << /F " + std::to_string(firstForm + k + 1) + " 0 R >> >> ";
        objs.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + res,
                              last ? "0 g 10 10 1 1 re f" : "/F Do /F Do /F Do /F Do"));
    }
    return PdfOf(objs);
}

// The Ghostscript processes that are children of this one.
std::set<long> GhostscriptPids() {
    std::set<long> pids;
    DIR* d = opendir("/proc");
    if (!d) return pids;
    while (dirent* e = readdir(d)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string comm, state;
        long pid = 0, ppid = 0;
        if (stat >> pid >> comm >> state >> ppid && ppid == getpid() && comm == "(gs)") pids.insert(pid);
    }
    closedir(d);
    return pids;
}
int GhostscriptChildren() { return int(GhostscriptPids().size()); }
// None of pids is a process any more (killed and reaped).
bool AllGone(const std::set<long>& pids) {
    for (long pid : pids)
        if (fs::exists("/proc/" + std::to_string(pid))) return false;
    return true;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class GhostscriptBesideWindow : public ViewFixture {
protected:
    static void SetUpTestSuite() {
        SetUpDocuments(nullptr);
        ASSERT_EQ(GetGS()->LoadGSDLL(kGSLibraryName, nullptr), 1);
        VrDviDrawer::SetPictureTimeLimit(kDeadlineMs);
        s_pageLimit = SetPostScriptPageTimeLimit(kDeadlineMs);
    }
    static void TearDownTestSuite() {
        VrDviDrawer::SetPictureTimeLimit(20000);
        SetPostScriptPageTimeLimit(s_pageLimit);
        TearDownDocuments();
    }

    // While running() holds: every 100 ms a key (line down, then up again)
    // posted as a person's and a repaint asked for, each of which the
    // window handles within a second.
    void ExpectAnswering(const std::function<bool()>& running) {
        PaintCounter counter;
        view->GetWidget()->installEventFilter(&counter);
        int turns = 0;
        const auto start = Clock::now();
        while (running()) {
            const int y = Status().scrollY, paints = counter.paints;
            const Qt::Key key = turns % 2 ? Qt::Key_Up : Qt::Key_Down;
            const auto t = Clock::now();
            QCoreApplication::postEvent(view->GetWidget(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(view->GetWidget(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
            view->Invalidate(FALSE);
            ASSERT_TRUE(PumpUntil([&] { return Status().scrollY != y && counter.paints > paints; }, 5000)) << turns;
            EXPECT_LT(Clock::now() - t, std::chrono::seconds(1)) << "turn " << turns;
            ++turns;
            PumpUntil([] { return false; }, 100);
            ASSERT_LT(Clock::now() - start, std::chrono::seconds(60)) << "the jobs never end";
        }
        view->GetWidget()->removeEventFilter(&counter);
        EXPECT_GT(turns, 5);
    }

    EpsPictureJobs& PageJobs() { return *view->GetPageDrawer().GetPictureJobs(); }
    // A thumbnail strip beside the view, as the layout bar holds it.
    CThumbnailView* MakeStrip() {
        auto* strip = new CThumbnailView;
        EXPECT_TRUE(strip->Create(nullptr, "thumbnails", WS_VISIBLE, RECT{0, 0, 200, 600}, nullptr, 3));
        strip->GetWidget()->resize(200, 600);
        strip->GetWidget()->show();
        EXPECT_TRUE(PumpUntilQueuedRan());
        view->Thumbnails().BuildPageSizeTable();
        strip->SetVrView(view);
        return strip;
    }
    std::string Told() { return doc->GetErrorText().str() + "\n" + view->GetFrameMessage().str(); }

    static inline int s_pageLimit = 0;
};

TEST_F(GhostscriptBesideWindow, APageOfEndlessPicturesShowsItsTextAtOnceAndAnswersUntilEachIsStopped) {
    const std::string tex = EndlessPictures(Dir(), "loop");
    ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(Dir(), tex, "loops"));
    MakeView(800, 600);
    ASSERT_TRUE(doc->OnOpenDocument((Dir() / "loops.dvi").c_str()));
    // The text is drawn while all five pictures' jobs run.
    ASSERT_TRUE(PumpUntil([&] {
        return view->IsInitialViewEstablished() && view->GetPagePartFlags()[0] && view->GetPagePartFlags()[1];
    }));
    EXPECT_EQ(PageJobs().Running(), 5u);
    EXPECT_EQ(GhostscriptChildren(), 5);
    int ink = 0;
    const ViewStatus vs = Status();
    for (int y = 0; y < vs.pageHeight; ++y)
        for (int x = 0; x < vs.pageWidth; ++x) ink += (view->GetPageDC().GetPixel(x, y) & 0xFF) < 0x40;
    EXPECT_GT(ink, 50) << "the line of text";

    ExpectAnswering([&] { return !PageDrawn(*view); });
    // Each picture said it was stopped, once, naming itself.
    const std::string told = doc->GetErrorText().str();
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Count(told, "loop" + std::to_string(i) + ".eps was stopped: it did not finish within 3 seconds"),
                  1u)
            << told;
    EXPECT_EQ(GhostscriptChildren(), 0);
    // Back on the page later: nothing runs again, nothing is told again.
    const unsigned long long started = GSChildJob::Started();
    view->SendCommand(ID_PAGE_NEXT);
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 1 && PageDrawn(*view); }));
    view->OnPrevPage();
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 0 && PageDrawn(*view); }));
    EXPECT_EQ(GSChildJob::Started(), started);
    EXPECT_EQ(doc->GetErrorText().str(), told);
}

TEST_F(GhostscriptBesideWindow, LeavingThePageZoomingOrClosingEndsTheJobsNoLongerWanted) {
    ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(Dir(), EndlessPictures(Dir(), "wanted"), "wanted"));
    VrDviDrawer::SetPictureTimeLimit(600000);
    MakeView(800, 600);
    ASSERT_TRUE(doc->OnOpenDocument((Dir() / "wanted.dvi").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return view->IsInitialViewEstablished() && GhostscriptChildren() == 5; }));
    // The next page has no pictures: the jobs end with their children at
    // once (the page left may be prepared again later, as a neighbour).
    const std::set<long> first = GhostscriptPids();
    view->SendCommand(ID_PAGE_NEXT);
    EXPECT_TRUE(AllGone(first));
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 1 && PageDrawn(*view); }));
    // Back, and zoomed: the jobs at the old size end, those at the new run.
    view->OnPrevPage();
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 0 && PageJobs().Running() == 5; }));
    const std::set<long> unzoomed = GhostscriptPids();
    EXPECT_EQ(unzoomed.size(), 5u);
    view->SendCommand(ID_ZOOM_150);
    EXPECT_TRUE(AllGone(unzoomed));
    ASSERT_TRUE(PumpUntil([&] { return PageJobs().Running() == 5; }));
    EXPECT_EQ(GhostscriptChildren(), 5);
    // Closed: none is left.
    CloseDocument();
    EXPECT_EQ(GhostscriptChildren(), 0);
    VrDviDrawer::SetPictureTimeLimit(kDeadlineMs);
}

TEST_F(GhostscriptBesideWindow, AFormBombPdfPageWaitsBesideTheWindowAndIsStoppedOnceForTheDocument) {
    Write(Dir() / "bomb.pdf", FormBombPdf(25));
    MakeView(800, 600);
    ASSERT_TRUE(doc->OnOpenDocument((Dir() / "bomb.pdf").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return doc->WaitWorker(0) && view->IsInitialViewEstablished(); }));
    ASSERT_EQ(view->GetPageCount(), 2);
    // "Waiting..." while the page renders; the window answers meanwhile.
    EXPECT_TRUE(view->Pages().Rendering());
    ExpectAnswering([&] { return view->Pages().Rendering(); });
    const std::string message = "Page 1 was stopped: it did not finish within 3 seconds.";
    EXPECT_EQ(Count(doc->GetErrorText().str(), message), 1u) << doc->GetErrorText().str();
    ASSERT_TRUE(PumpUntil([&] { return Count(view->GetFrameMessage().str(), message) == 1; }))
        << view->GetFrameMessage().str();
    EXPECT_EQ(Told().find("not supported"), std::string::npos) << Told();
    EXPECT_EQ(GhostscriptChildren(), 0);

    // The second page renders; the first, visited again, says why at once.
    view->SendCommand(ID_PAGE_NEXT);
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 1 && PageDrawn(*view); }));
    EXPECT_TRUE(view->Pages().HasImage());
    const unsigned long long started = GSChildJob::Started();
    view->OnPrevPage();
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(Status().page, 0);
    EXPECT_FALSE(view->Pages().Rendering());
    EXPECT_FALSE(view->Pages().HasImage());
    EXPECT_EQ(GSChildJob::Started(), started);
    EXPECT_EQ(Count(doc->GetErrorText().str(), "Page 1 was stopped"), 1u);
    // Its message is what the page area shows.
    view->Invalidate(FALSE);
    view->UpdateWindow();
    int ink = 0;
    for (int y = Status().topOffset + 8; y < Status().topOffset + 30; ++y)
        for (int x = 8; x < 400; ++x) ink += (Window(x, y) & 0xFF) < 0x80;
    EXPECT_GT(ink, 100);
}

// A thumbnail's failure is the strip's own: a thumbnail whose pass outlived
// a limit (here cut short for it) leaves the page itself to be rendered at
// its own size and time, and is not tried again by the strip. A page that
// failed itself is not tried as a thumbnail either.
TEST_F(GhostscriptBesideWindow, AThumbnailThatFailedLeavesThePageToBeRenderedAtItsOwnSize) {
    Write(Dir() / "square-first.pdf", FormBombPdf(25, false));
    MakeView(800, 600);
    ASSERT_TRUE(doc->OnOpenDocument((Dir() / "square-first.pdf").c_str()));
    ASSERT_TRUE(PumpUntil([&] {
        return doc->WaitWorker(0) && view->IsInitialViewEstablished() && !view->Pages().Rendering();
    }));
    ASSERT_TRUE(view->Pages().HasImage());
    view->Thumbnails().BuildPageSizeTable();
    const int limit = SetPostScriptPageTimeLimit(1);
    int made = -1;
    ASSERT_TRUE(PumpUntil([&] { return (made = view->Thumbnails().Create(0)) >= 0; }));
    SetPostScriptPageTimeLimit(limit);
    EXPECT_EQ(made, 0);
    // Zoomed, the page is rendered anew: its thumbnail's end is not its own.
    view->SendCommand(ID_ZOOM_150);
    ASSERT_TRUE(PumpUntil([&] { return !view->Pages().Rendering(); }));
    EXPECT_TRUE(view->Pages().HasImage());
    EXPECT_EQ(Told().find("Page 1"), std::string::npos) << Told();
    unsigned long long started = GSChildJob::Started();
    EXPECT_EQ(view->Thumbnails().Create(0), 0);
    EXPECT_EQ(GSChildJob::Started(), started);

    // Page 2 never ends: it fails at its deadline, and its thumbnail is not tried.
    view->SendCommand(ID_PAGE_NEXT);
    ASSERT_TRUE(PumpUntil([&] { return Status().page == 1 && !view->Pages().Rendering(); }));
    EXPECT_FALSE(view->Pages().HasImage());
    EXPECT_EQ(Count(doc->GetErrorText().str(), "Page 2 was stopped"), 1u) << Told();
    started = GSChildJob::Started();
    EXPECT_EQ(view->Thumbnails().Create(1), 0);
    EXPECT_EQ(GSChildJob::Started(), started);
}

// Closing the thumbnail strip ends the jobs of its thumbnails at once, their
// children killed and reaped: a PDF page's rendering, a DVI page's EPS
// pictures. The page shown keeps its own.
TEST_F(GhostscriptBesideWindow, ClosingTheThumbnailStripEndsTheJobsOfItsThumbnails) {
    std::string pictures;
    for (int i = 1; i <= 2; ++i) {
        const std::string name = "strip" + std::to_string(i) + ".eps";
        Write(Dir() / name, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n% " + name + "\n{ } loop\n");
        pictures += "\\special{psfile=" + name + "}\\kern 1.2in";
    }
    ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(
        Dir(), "Page one.\\vfill\\eject Page two.\\vfill\\eject\\hbox{" + pictures +
                   "}\\vskip 1.2in Endless pictures.\\bye\n",
        "strip"));
    Write(Dir() / "strip.pdf", FormBombPdf(25, false));
    VrDviDrawer::SetPictureTimeLimit(600000);
    const int limit = SetPostScriptPageTimeLimit(600000);
    // The last page's thumbnail waits for its jobs (the page shown and its
    // neighbour have none); the others are shown.
    struct Case {
        const char* file;
        size_t shown;
        int children;
    } cases[] = {{"strip.pdf", 1, 1}, {"strip.dvi", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MakeView(800, 600);
        ASSERT_TRUE(doc->OnOpenDocument((Dir() / c.file).c_str()));
        ASSERT_TRUE(PumpUntil([&] {
            return doc->WaitWorker(0) && view->IsInitialViewEstablished() && PageDrawn(*view) &&
                   !view->Pages().Rendering();
        }));
        ASSERT_EQ(GhostscriptChildren(), 0);
        CThumbnailView* strip = MakeStrip();
        ASSERT_TRUE(PumpUntil([&] { return strip->GetCachedCount() == c.shown && GhostscriptChildren() == c.children; }));
        const std::set<long> jobs = GhostscriptPids();
        strip->DestroyWindow();
        EXPECT_TRUE(AllGone(jobs));
        EXPECT_EQ(view->Thumbnails().jobs.Count(), 0u);
        EXPECT_TRUE(view->Pages().HasImage() || PageDrawn(*view));
        ASSERT_TRUE(PumpUntilQueuedRan());
        EXPECT_EQ(GhostscriptChildren(), 0);
        CloseDocument();
    }
    SetPostScriptPageTimeLimit(limit);
    VrDviDrawer::SetPictureTimeLimit(kDeadlineMs);
}

}  // namespace
