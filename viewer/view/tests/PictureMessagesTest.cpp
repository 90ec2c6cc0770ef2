// Pictures that cannot be drawn, each on a page of its own in a DVI document
// opened in the page view: a picture whose header claims a size too large to
// draw, and one whose file is cut short, is not drawn, and the message pane
// and the document's error text say so, naming the file, once.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ghostscript/GS.h"
#include "testsupport/QtTestTools.h"
#include "testsupport/TestTools.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/view/tests/PictureFiles.h"
#include "viewer/view/tests/ViewFixture.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

using picturefiles::ClaimedBmp;
using picturefiles::Encoded;
using picturefiles::Half;
const auto Save = picturefiles::SaveBytes;

void Be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

uint32_t Crc32(const unsigned char* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A PNG whose header claims side x side pixels, with no image data to speak of.
Bytes ClaimedPng(uint32_t side) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        Be32(b, uint32_t(data.size()));
        const size_t at = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        Be32(b, Crc32(&b[at], b.size() - at));
    };
    Bytes ihdr;
    Be32(ihdr, side);
    Be32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return b;
}

// A JPEG whose frame header claims side x side pixels.
Bytes ClaimedJpeg(uint16_t side) {
    Bytes b = Encoded("JPG");
    for (size_t at = 2; at + 9 <= b.size() && b[at] == 0xFF;) {
        if (b[at + 1] == 0xC0 || b[at + 1] == 0xC2) {
            b[at + 5] = b[at + 7] = uint8_t(side >> 8);
            b[at + 6] = b[at + 8] = uint8_t(side);
            break;
        }
        at += 2 + size_t(b[at + 2] << 8 | b[at + 3]);
    }
    return b;
}

// A 16 x 16 GIF of four colours whose LZW codes stay 3 bits wide (a clear
// code before every other pixel keeps the table small).
Bytes Gif() {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x81, 0, 0};
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});  // the colour table
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0, 2});
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) data.push_back(uint8_t(acc)), acc >>= 8, bits -= 8;
    };
    for (int i = 0; i < 256; ++i) {
        if (i % 2 == 0) put(4);  // clear
        put(uint32_t(i % 4));
    }
    put(5);  // end
    if (bits) data.push_back(uint8_t(acc));
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

class PictureMessages : public ViewFixture {};

TEST_F(PictureMessages, APictureRefusedForItsSizeOrCutShortIsNamedInTheMessagePane) {
    const fs::path d = Dir();
    struct Case {
        const char* file;
        const char* format;  // in the graphics special
        Bytes bytes;
        const char* said;
    } cases[] = {
        {"huge.png", "PNG", ClaimedPng(40000), "was not drawn: at 40000 x 40000 pixels it is too large."},
        {"huge.bmp", "BMP", ClaimedBmp(60000), "was not drawn: at 60000 x 60000 pixels it is too large."},
        {"huge.jpg", "JPG", ClaimedJpeg(65000), "was not drawn: at 65000 x 65000 pixels it is too large."},
        {"cut.png", "PNG", Half(Encoded("PNG")), "was not drawn: its file is cut short or damaged."},
        {"cut.gif", "GIF", Half(Gif()), "was not drawn: its file is cut short or damaged."},
        {"cut.jpg", "JPG", Half(Encoded("JPG")), "was not drawn: its file is cut short or damaged."},
        {"cut.bmp", "BMP", Half(Encoded("BMP")), "was not drawn: its file is cut short or damaged."},
        {"cut.wmf", "WMF", Half(picturefiles::MakeWmf(1440, 720, 1440, 0x0000FF)),
         "was not drawn: its file is cut short or damaged."},
    };
    // A page for each, and one with an EPS picture scaled beyond any page.
    std::string tex;
    for (const Case& c : cases) {
        Save(d / c.file, c.bytes);
        tex += std::string("\\noindent\\special{graphics: 0pt 0pt 0pt 0pt 0pt 0pt ") + c.format + " " + c.file +
               "}Picture " + c.file + ".\\vfill\\eject\n";
    }
    std::ofstream(d / "box.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n0 0 72 72 rectfill\n";
    tex += "\\noindent\\special{psfile=box.eps hscale=100000 vscale=100000}Huge.\\bye\n";
    ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(d, tex, "pictures"));
    ASSERT_EQ(GetGS()->LoadGSDLL(kGSLibraryName, nullptr), 1);

    MakeView(800, 600);
    Open(d / "pictures.dvi");
    ASSERT_EQ(view->GetPageCount(), int(std::size(cases)) + 1);
    auto expectTold = [&](const std::string& text) {
        EXPECT_TRUE(PumpUntil([&] { return view->GetFrameMessage().str().find(text) != std::string::npos; }, 20000))
            << view->GetFrameMessage().str() << "\nwanted: " << text;
        EXPECT_NE(doc->GetErrorText().str().find(text), std::string::npos) << doc->GetErrorText().str();
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        if (i > 0) {
            view->OnNextPage();
            ASSERT_TRUE(PumpUntil([&] { return Status().page == int(i); }));
            WaitDrawn();
        }
        expectTold(std::string(cases[i].file) + " " + cases[i].said);
    }
    view->OnNextPage();
    ASSERT_TRUE(PumpUntil([&] { return Status().page == int(std::size(cases)); }));
    WaitDrawn();
    expectTold("box.eps was not drawn: at 96");
    EXPECT_NE(view->GetFrameMessage().str().find("pixels it is too large."), std::string::npos);

    // Back on the first page, drawn again: told once.
    view->GotoPage(0);
    WaitDrawn();
    const std::string text = doc->GetErrorText().str();
    const std::string first = std::string(cases[0].file) + " " + cases[0].said;
    EXPECT_EQ(text.find(first), text.rfind(first)) << text;
    EXPECT_TRUE(messages.empty());
}

}  // namespace
