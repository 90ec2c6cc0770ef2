// Colour as TeX's colour packages write it with latex (color push rgb 1 0 0,
// color pop, color cmyk ..., background Apricot): a LaTeX document with
// color, xcolor, \colorbox, \fcolorbox, a \color over two page breaks,
// \pagecolor and hyperref's coloured links, drawn by the page drawer at 96
// dpi against dvipng. The ink of a colour C is a pixel that of the page's
// colours lies closest to the line from the page's background to C, at
// least half-way to C; of each side's ink of every colour, 0.99 must lie
// within one pixel of the other side's.
// Malformed colour specials leave the page as the reader's own colour
// specials do, and the named colours are those of the colour packages'
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "DirectiveTestSupport.h"
#include "PageImage.h"
#include "TexDocumentSupport.h"
#include "dvilib/ColourModels.h"
#include "dvilib/DirectiveGrammar.h"

using namespace dvitest;

namespace {

const char* kDocument = R"TEX(\documentclass{article}
\usepackage[dvipsnames]{xcolor}
\usepackage[colorlinks]{hyperref}
\pagestyle{empty}
\begin{document}
\textcolor{red}{Red words} \textcolor[rgb]{0,0.5,1}{Azure words} \textcolor[cmyk]{1,0,0,0}{Cyan words}
\textcolor[gray]{0.5}{Gray words} \textcolor{ForestGreen}{Forest words} \textcolor[hsb]{0.75,1,1}{Violet words}

\colorbox{yellow}{Words on yellow} \quad \fcolorbox{red}{white}{Framed words} \quad \href{http://example.org/}{A link}

\color{blue} Blue from here on, over the page break.
\newpage
Page two is blue all through: the colour of page one carries over.
\newpage
Page three starts blue. \normalcolor Black again, on an apricot page.
\pagecolor{Apricot}
\end{document}
)TEX";

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
const COLORREF kAzure = RGB(0, 128, 255), kCyan = RGB(0, 255, 255), kGray = RGB(128, 128, 128);
const COLORREF kForest = RGB(0, 225, 0);    // cmyk 0.91 0 0.88 0.12
const COLORREF kViolet = RGB(128, 0, 255);  // hsb 0.75 1 1
const COLORREF kYellow = RGB(255, 255, 0), kMagenta = RGB(255, 0, 255), kBlue = RGB(0, 0, 255);
const COLORREF kApricot = RGB(255, 174, 122);  // cmyk 0 0.32 0.52 0

struct Rgb {
    double r, g, b;
};
Rgb Of(COLORREF c) { return {double(GetRValue(c)), double(GetGValue(c)), double(GetBValue(c))}; }
Rgb OfPixel(uint32_t rrggbb) { return {double(rrggbb >> 16 & 0xFF), double(rrggbb >> 8 & 0xFF), double(rrggbb & 0xFF)}; }

// How far a pixel lies from background towards colour (a), and the square
// of its distance from that line.
struct Fit {
    double a, off;
};
Fit FitOf(Rgb p, COLORREF colour, COLORREF background) {
    const Rgb c = Of(colour), b = Of(background);
    const double dr = c.r - b.r, dg = c.g - b.g, db = c.b - b.b, len2 = dr * dr + dg * dg + db * db;
    const double a = std::clamp(((p.r - b.r) * dr + (p.g - b.g) * dg + (p.b - b.b) * db) / len2, 0.0, 1.0);
    const double er = p.r - b.r - a * dr, eg = p.g - b.g - a * dg, eb = p.b - b.b - a * db;
    return {a, er * er + eg * eg + eb * eb};
}

// Ink of colour over background: of the page's colours, the pixel is a
// blend of this one with the background best (off the line by at most a
// third of its length), at least half-way.
bool InkOfColour(Rgb p, COLORREF colour, COLORREF background, const std::vector<COLORREF>& palette) {
    const Fit f = FitOf(p, colour, background);
    const Rgb c = Of(colour), b = Of(background);
    const double len2 = (c.r - b.r) * (c.r - b.r) + (c.g - b.g) * (c.g - b.g) + (c.b - b.b) * (c.b - b.b);
    if (f.a < 0.5 || f.off > len2 / 9) return false;
    for (COLORREF other : palette)
        if (other != colour && FitOf(p, other, background).off < f.off) return false;
    return true;
}

// An RGB image: a drawn page or a PNG file.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB
    uint32_t At(int x, int y) const { return px[size_t(y) * width + x]; }
    InkMask Ink(COLORREF colour, COLORREF background, const std::vector<COLORREF>& palette = {}) const {
        return testsupport::InkWhere(width, height, [&](int x, int y) {
            return InkOfColour(OfPixel(At(x, y)), colour, background, palette);
        });
    }
};

Image ImageOf(const CDC& dc) {
    const PixelBuffer& p = *dc.Surface();
    Image m{p.Width(), p.Height(), std::vector<uint32_t>(size_t(p.Width()) * p.Height())};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) m.px[size_t(y) * m.width + x] = p.Get(x, y) & 0xFFFFFF;
    return m;
}

Image ImageOfPng(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image m;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return m;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return m;
    m.width = int(image.width), m.height = int(image.height);
    m.px.resize(size_t(m.width) * m.height);
    for (size_t i = 0; i < m.px.size(); ++i) m.px[i] = uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return m;
}

// The ink of a mask inside a box.
InkMask Inside(const InkMask& m, const InkBox& box) {
    return testsupport::InkWhere(m.width, m.height, [&](int x, int y) {
        return x >= box.left && x < box.right && y >= box.top && y < box.bottom && m.At(x, y);
    });
}

InkBox BoxOf(const InkMask& m) {
    InkBox b;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.At(x, y)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

// A document of pages without fonts.
void WritePages(const std::string& path, const std::vector<Bytes>& pages) {
    DviBuilder d(path);
    for (size_t i = 0; i < pages.size(); ++i) {
        d.Bop(int(i) + 1);
        for (unsigned char c : pages[i].b) d.Byte(c);
        d.Eop();
    }
    d.w.WritePostamble(100, 1000000, 1000000);
    d.w.WritePostPostamble();
    d.Close();
}

// A 10 x 10 pixel rule x pixels right of the origin, its foot 20 below.
Bytes& RuleAt(Bytes& b, int x) {
    b.Op(dviop::Push);
    MoveTo(b, x, 20).Rule(Px(10), Px(10));
    return b.Op(dviop::Pop);
}

bool Near(uint32_t rrggbb, COLORREF c, int tolerance) {
    const Rgb p = OfPixel(rrggbb), q = Of(c);
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

class LatexColour : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        doc = new TexDocument;
        ASSERT_NO_FATAL_FAILURE(doc->Typeset(kDocument, "latex"));
        ASSERT_EQ(doc->dvi.GetNPage(), 3);
        const std::string out = RunIn(doc->dir, "dvipng -q -D 96 -T 8.5in,11in -O 1in,1in -bg 'rgb 1 1 1' -o ref-%d.png doc.dvi");
        ASSERT_EQ(out.rfind("FAILED", 0), std::string::npos) << out;
    }
    static void TearDownTestSuite() {
        delete doc;
        doc = nullptr;
    }

    // dvipng's page (from 0).
    static Image DviPng(int page) { return ImageOfPng(doc->dir.File("ref-" + std::to_string(page + 1) + ".png")); }

    // The drawer's page on letter paper, origin one inch in and one row down
    // to meet dvipng's baseline row (VrDviDrawerTexTest), by a drawer that
    // opens no other page first.
    static Image Drawn(int page) {
        auto dc = CreateMemoryDC(96 * 17 / 2, 96 * 11, 32, 96);
        VrDviDrawer d;
        EXPECT_EQ(d.Open(*dc, doc->dvi, page, fpreal4(10000), 96, 97, 0, String8()), 1);
        EXPECT_EQ(d.Draw(-1), 1);
        d.Close();
        if (const char* keep = std::getenv("VELORAN_KEEP_PAGES"))
            WritePng(*dc, std::string(keep) + "/latex-colour-" + std::to_string(page + 1) + ".png");
        return ImageOf(*dc);
    }

    // Every colour's ink of the two images within one pixel of the other's.
    static void ExpectColoursMatch(const Image& ours, const Image& theirs, COLORREF background,
                                   std::initializer_list<std::pair<const char*, COLORREF>> colours) {
        std::vector<COLORREF> palette{kBlack};
        for (const auto& named : colours) palette.push_back(named.second);
        for (const auto& [name, colour] : colours) {
            long inked = 0;
            const double matched = testsupport::InkMatched(ours.Ink(colour, background, palette),
                                                           theirs.Ink(colour, background, palette), 1, &inked);
            std::printf("%s: %.4f of %ld ink pixels within one pixel of the other's\n", name, matched, inked);
            EXPECT_GE(matched, 0.99) << name;
            EXPECT_GT(inked, 100) << name;
        }
    }

    static TexDocument* doc;
};

TexDocument* LatexColour::doc = nullptr;

TEST_F(LatexColour, ColoursLieWhereDviPngPutsThem) {
    // Page two first: the colour page one opened is in force.
    const Image second = Drawn(1), secondRef = DviPng(1);
    ExpectColoursMatch(second, secondRef, kWhite, {{"blue on page 2", kBlue}});
    long black = 0;
    testsupport::InkMatched(second.Ink(kBlack, kWhite, {kBlue}), secondRef.Ink(kBlack, kWhite, {kBlue}), 1, &black);
    EXPECT_EQ(black, 0) << "no black ink on page 2";

    const Image first = Drawn(0), firstRef = DviPng(0);
    ExpectColoursMatch(first, firstRef, kWhite,
                       {{"red", kRed}, {"rgb", kAzure}, {"cmyk", kCyan}, {"gray", kGray}, {"named", kForest},
                        {"hsb", kViolet}, {"colorbox", kYellow}, {"link", kMagenta}, {"blue", kBlue}});

    // The words on the yellow box: dark ink inside the box, as dvipng has it.
    const InkBox box = BoxOf(firstRef.Ink(kYellow, kWhite));
    ASSERT_FALSE(box.Empty());
    const InkMask words = Inside(first.Ink(kBlack, kYellow), box), wordsRef = Inside(firstRef.Ink(kBlack, kYellow), box);
    long inked = 0;
    const double matched = testsupport::InkMatched(words, wordsRef, 1, &inked);
    std::printf("words on yellow: %.4f of %ld ink pixels\n", matched, inked);
    EXPECT_GE(matched, 0.99);
    EXPECT_GT(inked, 200);

    // Page three: the background fills the page; blue, then black.
    const Image third = Drawn(2), thirdRef = DviPng(2);
    EXPECT_TRUE(Near(thirdRef.At(5, 5), kApricot, 2));
    EXPECT_TRUE(Near(third.At(5, 5), kApricot, 0));
    EXPECT_TRUE(Near(third.At(third.width - 1, third.height - 1), kApricot, 0));
    ExpectColoursMatch(third, thirdRef, kApricot, {{"blue on page 3", kBlue}, {"black on page 3", kBlack}});
}

// Pages of rules, one after each colour special: the same page when the
// specials are written in the form of TeX's colour packages as when they are
// written in the reader's own form, in the scan's page records and drawn.
TEST(LatexColourSpecials, ActAsTheReadersOwnColourSpecials) {
    struct Case {
        std::vector<std::string> latex, own;
    };
    std::vector<Case> cases = {
        {{"color push rgb 1 0 0", "color pop"}, {"colorpush: 1 0 0", "colorpop:"}},
        {{"color push  cmyk 0 1 1 0", "color push cmyk 1 1 0 0.5"}, {"colorpush: 1 0 0", "colorpush: 0 0 0.5"}},
        {{"color push gray 0.5", "color push hsb 0.5 1 1"}, {"colorpush: 0.5 0.5 0.5", "colorpush: 0 1 1"}},
        {{"color push Red", "color push\tForestGreen "}, {"colorpush: 1 0 0", "colorpush: 0 0.88 0"}},
        {{"color push rgb 1 0 0", "color rgb 0 0 1", "color pop"}, {"colorpush: 1 0 0", "color: 0 0 1", "colorpop:"}},
        {{"background rgb 0 0 0.5", "background Yellow"}, {"backgroundcolor: 0 0 0.5", "backgroundcolor: 1 1 0"}},
        // A pop of the base entry does nothing.
        {{"color pop", "color pop"}, {"colorpop:", "colorpop:"}},
        // Malformed: missing values, an unknown model or name, words behind
        // the values. Ignored whole, as "colorpush: 1 0" is.
        {{"color push rgb 1 0", "color push lab 1 0 0", "color push red", "color push Reddish"},
         {"colorpush: 1 0", "colorpush:", "colorpush: x", "colorpush: 1"}},
        {{"color push rgb 1 0 0 0", "color push gray", "color pop now", "color", "background"},
         {"colorpush: 1", "colorpush: 1", "colorpush: 1", "colorpush: 1", "backgroundcolor: 1"}},
    };
    // 201 pushes: the stack the next page starts with holds 200 entries.
    cases.push_back({std::vector<std::string>(201, "color push rgb 0 0 1"), std::vector<std::string>(201, "colorpush: 0 0 1")});
    for (const Case& c : cases) {
        const std::string trace = c.latex.front() + " ...";
        SCOPED_TRACE(trace);
        // Two pages: what the first leaves is what the second starts with.
        auto page = [](const std::vector<std::string>& specials) {
            Bytes b;
            for (size_t i = 0; i < specials.size(); ++i) RuleAt(b.Special(specials[i]), int(20 * i));
            return b;
        };
        TempDir dir;
        FontFolder fonts;
        std::vector<unsigned char> images[2];
        int stack[2] = {0, 0};
        COLORREF background[2] = {0, 0}, top[2] = {0, 0};
        for (int form = 0; form < 2; ++form) {
            const auto& specials = form == 0 ? c.latex : c.own;
            const std::string file = dir.File("doc" + std::to_string(form) + ".dvi");
            Bytes second;
            WritePages(file, {page(specials), RuleAt(second, 0)});
            VrDvi dvi;
            fonts.Attach(dvi, file);
            ASSERT_EQ(dvi.GetNPage(), 2);
            stack[form] = dvi.GetPageColorStackSize(1);
            top[form] = dvi.GetPageColorStack(1)[stack[form] - 1];
            background[form] = dvi.GetPageBackgroundColor(0);
            for (int p = 0; p < 2; ++p) {
                auto dc = CreateMemoryDC(200, 60, 32, 96);
                VrDviDrawer d;
                ASSERT_EQ(d.Open(*dc, dvi, p, fpreal4(10000), 10, 10, 0, String8()), 1);
                ASSERT_EQ(d.Draw(-1), 1);
                d.Close();
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 200; ++x) images[form].push_back(uint8_t(dc->Surface()->Get(x, y)));
            }
        }
        EXPECT_EQ(stack[0], stack[1]);
        EXPECT_LE(stack[0], VrDvi::kColorStackSize);
        EXPECT_EQ(top[0], top[1]);
        EXPECT_EQ(background[0], background[1]);
        EXPECT_TRUE(images[0] == images[1]);
    }
}

// 201 pushes: the stack holds 200 entries; a push on the full stack changes
// the colour without recording it, as the reader's own pushes do.
TEST(LatexColourSpecials, TheStackHoldsTwoHundredEntries) {
    std::vector<unsigned char> images[2];
    for (int form = 0; form < 2; ++form) {
        Bytes b;
        for (int i = 0; i < 199; ++i) b.Special(form == 0 ? "color push rgb 0 0 1" : "colorpush: 0 0 1");
        b.Special(form == 0 ? "color push rgb 1 0 0" : "colorpush: 1 0 0");  // the 201st entry
        RuleAt(b, 0);
        b.Special(form == 0 ? "color pop" : "colorpop:");  // back to the 199th push
        RuleAt(b, 20);
        SpecialPage page(b);
        ASSERT_EQ(page.Draw(), 1);
        EXPECT_EQ(PixelAt(page.Dc(), SpecialPage::kOriginX + 5, SpecialPage::kOriginY + 15), RGB(255, 0, 0));
        EXPECT_EQ(PixelAt(page.Dc(), SpecialPage::kOriginX + 25, SpecialPage::kOriginY + 15), RGB(0, 0, 255));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) images[form].push_back(uint8_t(page.Dc().Surface()->Get(x, y)));
    }
    EXPECT_TRUE(images[0] == images[1]);
}

// The names of the colour packages' table (dvipsnam.def of the TeX
// installation) give the colours of their CMYK values; other spellings are
// not names.
TEST(LatexColourSpecials, NamedColoursAreThoseOfTheColourPackages) {
    const std::string path = RunCommand("kpsewhich dvipsnam.def");
    std::ifstream in(path.substr(0, path.find('\n')));
    ASSERT_TRUE(in) << path;
    int names = 0;
    for (std::string s; std::getline(in, s);) {
        char name[64];
        double c, m, y, k;
        if (std::sscanf(s.c_str(), "\\DefineNamedColor{named}{%63[A-Za-z]} {cmyk}{%lf,%lf,%lf,%lf}", name, &c, &m, &y,
                        &k) != 5)
            continue;
        ++names;
        COLORREF got = 0;
        ASSERT_TRUE(vrspecial::NamedColour(name, std::strlen(name), &got)) << name;
        EXPECT_EQ(got, vrspecial::CmykColour(c, m, y, k)) << name;
    }
    EXPECT_EQ(names, 68);
    for (const char* other : {"red", "RED", "Re", "Redd", ""})
        EXPECT_FALSE(vrspecial::NamedColour(other, std::strlen(other), nullptr)) << other;
}

} // namespace
