// The Korean interface (the program runs with LANG=ko_KR, so fontconfig's
// default faces are Korean). Latin text: a document in LaTeX's Times is
// drawn on screen in its own Latin shapes, the first line against dvipng's
// at the view's resolution, and a font without any face is drawn by a Latin
// substitute face, its symbol-range codes as the letters they stand for,
// not the Korean faces' private-use jamo. Messages: what the viewer and the
// DVI library say of bad font files, pictures they refuse, compressed
// documents that are cut short or damaged and PostScript documents that
// Ghostscript cannot convert is said in Korean.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QString>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dvilib/VrDviError.h"
#include "dvilib/VrDviSearch.h"
#include "dvilib/tests/PageImage.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ghostscript/GS.h"
#include "viewer/view/tests/PictureFiles.h"
#include "viewer/view/tests/ViewFixture.h"

namespace {

using dvitest::InkMask;
using dvitest::InkNear;

// ptmr8t: TeX's T1 virtual font over the 8r raw font ptmr8r.
const char* kTimes = R"TEX(\font\times=ptmr8t \nopagenumbers \parindent=0pt \times
Times Roman text in the first line: ``quotes'' -- dashes --- and office.\par
A second line.
\bye
)TEX";

constexpr double kSpPerInch = 72.27 * 65536;

InkMask InkOfImage(const QImage& img, const QRect& r) {
    return testsupport::InkWhere(r.width(), r.height(), [&](int x, int y) {
        const QPoint p(r.left() + x, r.top() + y);
        return img.rect().contains(p) && qGray(img.pixel(p)) < 128;
    });
}

// The mask moved so that its leftmost and topmost ink sit at (0, 0).
InkMask AtInkCorner(const InkMask& m) {
    int left = m.width, top = m.height;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.At(x, y)) left = std::min(left, x), top = std::min(top, y);
    InkMask out{m.width, m.height, std::vector<uint8_t>(m.ink.size())};
    for (int y = top; y < m.height; ++y)
        for (int x = left; x < m.width; ++x) out.ink[size_t(y - top) * size_t(m.width) + size_t(x - left)] = m.At(x, y);
    return out;
}

long Count(const InkMask& m) {
    long n = 0;
    for (uint8_t v : m.ink) n += v;
    return n;
}

class KoreanInterfaceView : public ViewFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::string(std::getenv("LANG") ? std::getenv("LANG") : ""), "ko_KR.UTF-8");
        SetUpDocuments(kTimes);
    }
    static void TearDownTestSuite() { TearDownDocuments(); }
};

TEST_F(KoreanInterfaceView, TimesFirstLineIsDrawnInItsLatinShapes) {
    MakeView(1000, 700);
    ASSERT_NO_FATAL_FAILURE(Open(Dir() / "doc.dvi"));
    view->Zoom().SetZoomPercent(100);
    ASSERT_NO_FATAL_FAILURE(WaitDrawn());

    VrDviSearch search;
    search.FindString("Times", &doc->GetReader(), 1, 0, 0);
    auto hit = search.GetResultList().Begin();
    ASSERT_TRUE(hit);
    const VrDviSearch::Rect line = hit.Value().rectangles.Begin().Value();

    // The band of the first line, 6 inches wide, in the view and in dvipng's
    // page at the view's resolution.
    VrDviDrawer& d = view->GetPageDrawer();
    const ViewStatus vs = Status();
    const int dpi = int(std::lround(vs.resolutionX / 10000.0 * vs.DispMag / 10000.0));
    ASSERT_GT(dpi, 50);
    const int width = 6 * dpi, pad = 4;
    const int lineHeight = int(std::lround(double(line.height) * dpi / kSpPerInch));
    const QRect onScreen(d.hDot(0) - vs.scrollX - pad, d.vDot(line.y) - vs.scrollY + vs.topOffset - pad, width,
                         lineHeight + 2 * pad);
    const std::string out = testsupport::RunIn(Dir(), "dvipng -q -D " + std::to_string(dpi) +
                                                          " -T 8.5in,11in -O 1in,1in -bg 'rgb 1 1 1' -o ref.png doc.dvi");
    ASSERT_EQ(out.rfind("FAILED", 0), std::string::npos) << out;
    const QImage ref((Dir() / "ref.png").c_str());
    ASSERT_FALSE(ref.isNull());
    const QRect inRef(dpi - pad, dpi + int(std::lround(double(line.y) * dpi / kSpPerInch)) - pad, width,
                      lineHeight + 2 * pad);

    const QImage shown = view->GetWidget()->grab().toImage();
    shown.copy(onScreen).save(VELORAN_BINARY_DIR "/artefacts/korean-interface-times-line.png");
    const InkMask got = AtInkCorner(InkOfImage(shown, onScreen)), want = AtInkCorner(InkOfImage(ref, inRef));
    ASSERT_GT(Count(want), 200);
    const double ours = InkNear(got, want, 1), theirs = InkNear(want, got, 1);
    std::printf("first line at %d dpi: %.4f of the view's ink and %.4f of dvipng's within one pixel\n", dpi, ours,
                theirs);
    EXPECT_GE(ours, 0.98);
    EXPECT_GE(theirs, 0.98);
}

// What the page drawer draws for an OT1 font without a face: a face asked
// for by no name, and the symbol-range code of each letter.
TEST_F(KoreanInterfaceView, AFontWithoutAFaceIsDrawnInLatinLetters) {
    auto ink = [](const WCHAR* text, int n) {
        auto dc = CreateMemoryDC(400, 80, 32, 96);
        LOGFONT lf;
        lf.lfHeight = -40;
        CFont font;
        EXPECT_TRUE(font.CreateFontIndirect(&lf));
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->ExtTextOutW(10, 20, 0, nullptr, text, n, nullptr);
        return dvitest::InkOf(*dc);
    };
    const WCHAR latin[] = {'T', 'i', 'm', 'e', 's', ' ', 'R', 'o', 'm', 'a', 'n'};
    WCHAR symbols[std::size(latin)];
    for (size_t i = 0; i < std::size(latin); ++i) symbols[i] = WCHAR(0xF000 + latin[i]);
    const InkMask a = ink(latin, int(std::size(latin))), b = ink(symbols, int(std::size(symbols)));
    EXPECT_GT(Count(a), 200);
    EXPECT_EQ(a.ink, b.ink);
}

// ---------------------------------------------------------------- messages

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using picturefiles::ClaimedBmp;
using picturefiles::Encoded;
using picturefiles::Half;
const auto Save = picturefiles::SaveBytes;

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Korean: Hangul in it, and no three English words in a row (a name of a
// file, a program or a format may stand among the Korean words).
::testing::AssertionResult SpeaksKorean(const std::string& text) {
    const QString q = QString::fromUtf8(text.c_str());
    bool hangul = false;
    for (QChar c : q) hangul = hangul || (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3);
    if (!hangul) return ::testing::AssertionFailure() << "no Hangul in: " << text;
    std::istringstream words(text);
    int run = 0;
    for (std::string w; words >> w;) {
        while (!w.empty() && std::ispunct(static_cast<unsigned char>(w.back()))) w.pop_back();
        bool english = w.size() >= 2;
        for (unsigned char c : w) english = english && (std::isalpha(c) || c == '\'');
        run = english ? run + 1 : 0;
        if (run >= 3) return ::testing::AssertionFailure() << "English words in: " << text;
    }
    return ::testing::AssertionSuccess();
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class KoreanMessages : public ViewFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::string(std::getenv("LANG") ? std::getenv("LANG") : ""), "ko_KR.UTF-8");
        SetUpDocuments(nullptr);
        ASSERT_EQ(GetGS()->LoadGSDLL(kGSLibraryName, nullptr), 1);
    }
    static void TearDownTestSuite() { TearDownDocuments(); }
};

TEST_F(KoreanMessages, BadFilesAndFailedConversionsAreToldInKorean) {
    const fs::path d = Dir();
    // Fonts: a metric file cut short, and a virtual font that is none, each
    // found in a folder of the TFM and VF paths.
    const std::string cmr10 = testsupport::RunCommand("kpsewhich cmr10.tfm");
    const fs::path metrics = cmr10.substr(0, cmr10.find_last_not_of("\r\n") + 1);
    ASSERT_TRUE(fs::exists(metrics)) << cmr10;
    fs::create_directories(d / "tfm");
    fs::create_directories(d / "vf");
    for (const char* name : {"vkbad.tfm", "vkvf.tfm"}) fs::copy_file(metrics, d / name);
    const std::string badFont = Tex("\\font\\f=vkbad \\f Words.\\bye\n", "badfont");
    const std::string virtualFont = Tex("\\font\\f=vkvf \\f Words.\\bye\n", "virtualfont");
    Save(d / "tfm" / "vkbad.tfm", Bytes(12, 0));
    fs::copy_file(metrics, d / "tfm" / "vkvf.tfm");
    Save(d / "vf" / "vkvf.vf", BytesOf("no virtual font at all"));
    for (const char* name : {"vkbad.tfm", "vkvf.tfm"}) fs::remove(d / name);
    app_->m_tfmPathListExpanded.AddTail(String8((d / "tfm/").c_str()));
    app_->m_vfPathListExpanded.AddTail(String8((d / "vf/").c_str()));

    // Pictures refused for their size or cut short, a document each.
    auto picture = [&](const char* file, const char* format, const Bytes& bytes) {
        Save(d / file, bytes);
        return Tex(std::string("\\noindent\\special{graphics: 0pt 0pt 0pt 0pt 0pt 0pt ") + format + " " + file +
                       "}Picture.\\bye\n",
                   fs::path(file).stem().string() + "-" + format);
    };
    std::ofstream(d / "box.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n0 0 72 72 rectfill\n";
    const std::string hugeEps = Tex("\\noindent\\special{psfile=box.eps hscale=100000 vscale=100000}Huge.\\bye\n",
                                    "hugeeps");

    // Compressed documents cut short and damaged.
    const std::string plain = Tex("Some words on a page.\\bye\n", "plain");
    ASSERT_EQ(testsupport::RunCommand("gzip -9 -n -c '" + plain + "' > '" + (d / "whole.dvi.gz").string() + "'"), "");
    const std::vector<unsigned char> gz = testsupport::ReadFile((d / "whole.dvi.gz").string());
    ASSERT_GT(gz.size(), 60u);
    Save(d / "cut.dvi.gz", Half(gz));
    Bytes damaged = gz;
    for (size_t i = 20; i + 8 < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    Save(d / "damaged.dvi.gz", damaged);

    // PostScript that Ghostscript cannot convert, that has no page, and that
    // fails on its second page.
    std::ofstream(d / "broken.ps") << "%!PS-Adobe-3.0\nnosuchoperator\n";
    std::ofstream(d / "empty.ps") << "%!PS-Adobe-3.0\n%%EOF\n";
    std::ofstream(d / "second.ps") << "%!PS-Adobe-3.0\n%%Pages: 2\n%%Page: 1 1\n/Times-Roman findfont 20 scalefont "
                                      "setfont 72 700 moveto (Page) show showpage\n%%Page: 2 2\nnosuchoperator\n%%EOF\n";

    // Where a person reads it: the box the library's report comes in, the
    // message pane, a message box, or the box of what the document
    // collected, shown when it closes.
    enum class Where { Library, Pane, Box, Closing };
    struct Case {
        std::string document;
        Where where;
        const char* names;     // a part of the text that names what it is about
        const char* english;   // what it said in English
        bool ghostscriptSays;  // Ghostscript's own lines follow the first
    } cases[] = {
        {badFont, Where::Library, "vkbad.tfm", "the metric file is too short", false},
        {virtualFont, Where::Library, "vkvf.vf", "not a virtual font file", false},
        {picture("huge.bmp", "BMP", ClaimedBmp(60000)), Where::Pane, "huge.bmp", "pixels it is too large", false},
        {picture("cut.png", "PNG", Half(Encoded("PNG"))), Where::Pane, "cut.png", "cut short or damaged", false},
        {picture("cut.jpg", "JPG", Half(Encoded("JPG"))), Where::Pane, "cut.jpg", "cut short or damaged", false},
        {picture("cut.bmp", "BMP", Half(Encoded("BMP"))), Where::Pane, "cut.bmp", "cut short or damaged", false},
        {picture("cut.wmf", "WMF", Half(picturefiles::MakeWmf(1440, 720, 1440, 0x0000FF))), Where::Pane, "cut.wmf",
         "cut short or damaged", false},
        {hugeEps, Where::Pane, "box.eps", "pixels it is too large", false},
        {(d / "cut.dvi.gz").string(), Where::Closing, "", "The compressed data ends early.", false},
        {(d / "damaged.dvi.gz").string(), Where::Closing, "", "The compressed data is damaged.", false},
        {(d / "broken.ps").string(), Where::Box, "", "could not convert the PostScript document", true},
        {(d / "empty.ps").string(), Where::Box, "", "The PostScript document has no pages.", true},
        {(d / "second.ps").string(), Where::Pane, "", "could not convert page 2", true},
    };

    std::mutex lock;
    std::vector<std::string> reports;  // guarded by lock
    const VrDviErrorHook before = VrDviSetErrorHook([&](const char* text) {
        std::lock_guard<std::mutex> g(lock);
        reports.emplace_back(text);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        MakeView(800, 600);
        // The status before the document says anything.
        EXPECT_TRUE(SpeaksKorean(view->GetStatusText().str()));
        ASSERT_TRUE(doc->OnOpenDocument(c.document.c_str()));
        ASSERT_TRUE(PumpUntil([&] { return doc->WaitWorker(0); }));
        ASSERT_TRUE(PumpUntilQueuedRan());
        const std::string status = view->GetStatusText().str();
        if (!status.empty()) {
            EXPECT_TRUE(SpeaksKorean(status));
        }
        // The text that names the case's file, once it is there.
        auto said = [&]() -> std::string {
            if (c.where == Where::Library) {
                std::lock_guard<std::mutex> g(lock);
                for (const std::string& r : reports)
                    if (r.find(c.names) != std::string::npos) return r;
                return "";
            }
            if (c.where == Where::Pane) {
                const std::string pane = view ? view->GetFrameMessage().str() : "";
                return pane.find(c.names) != std::string::npos ? pane : "";
            }
            for (const std::string& m : messages)
                if (m.find(c.names) != std::string::npos) return m;
            return "";
        };
        if (c.where != Where::Closing) {
            EXPECT_TRUE(PumpUntil([&] { return !said().empty(); }, 30000)) << view->GetFrameMessage().str();
        }
        std::string text = said();

        // What the document collected is shown when it closes, line by line
        // (its address stands alone on a line).
        messages.clear();
        CloseDocument();
        ASSERT_TRUE(PumpUntilQueuedRan());
        if (c.where == Where::Closing) text = said();
        for (const std::string& m : messages) {
            std::istringstream lines(m);
            for (std::string line; std::getline(lines, line);) {
                if (line.empty() || line == c.document) continue;
                EXPECT_TRUE(SpeaksKorean(line)) << m;
                if (c.ghostscriptSays) break;
            }
        }
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(SpeaksKorean(c.ghostscriptSays ? FirstLine(text) : text));
        EXPECT_EQ(text.find(c.english), std::string::npos) << text;
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& r : reports) EXPECT_TRUE(SpeaksKorean(r));
        reports.clear();
    }
    VrDviSetErrorHook(before);
}

}  // namespace

