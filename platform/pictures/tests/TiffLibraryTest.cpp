// libtiff comes into the process with the first TIFF call, not with the
// program; the calls the viewer makes reach it with their arguments intact.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/TiffLibrary.h"

namespace {

bool TiffInProcess() {
    void* h = dlopen(tifflibrary::kTiffLibraryName, RTLD_LAZY | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// A 2 x 2 RGB image in one uncompressed strip: red, green / blue, white.
const uint8_t kPixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

std::string WriteTiff() {
    std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](unsigned v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    const struct {
        unsigned tag, type, count, value;
    } entries[] = {{256, 3, 1, 2},   {257, 3, 1, 2}, {258, 3, 3, 134}, {259, 3, 1, 1}, {262, 3, 1, 2},
                   {273, 4, 1, 140}, {277, 3, 1, 3}, {278, 3, 1, 2},   {279, 4, 1, 12}, {284, 3, 1, 1}};
    u16(std::size(entries));
    for (const auto& e : entries) {
        u16(e.tag), u16(e.type), u32(e.count);
        if (e.type == 3 && e.count == 1) u16(e.value), u16(0);
        else u32(e.value);
    }
    u32(0);  // no further directory
    u16(8), u16(8), u16(8);  // bits per sample, at 134
    f.insert(f.end(), std::begin(kPixels), std::end(kPixels));  // at 140
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tifflibrary-" + std::to_string(getpid()) + ".tif")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return path;
}

}  // namespace

TEST(TiffLibrary, LoadedByTheFirstCallAndForwardsTheViewersCalls) {
    ASSERT_FALSE(TiffInProcess()) << "linked with the program";
    const std::string path = WriteTiff();
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_TRUE(TiffInProcess());
    EXPECT_TRUE(tifflibrary::Load());

    uint32_t width = 0, height = 0;
    uint16_t bits = 0, orientation = 0;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width), 1);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height), 1);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits), 1);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation), 0);  // not in the file
    EXPECT_EQ(TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation), 1);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);

    EXPECT_EQ(TIFFIsTiled(tif), 0);
    EXPECT_EQ(TIFFNumberOfStrips(tif), 1u);
    ASSERT_EQ(TIFFStripSize(tif), 12);
    uint8_t strip[12] = {};
    EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, strip, sizeof strip), 12);
    EXPECT_EQ(std::vector<uint8_t>(strip, strip + 12), std::vector<uint8_t>(kPixels, kPixels + 12));

    // Rows bottom-up: blue, white over red, green.
    uint32_t raster[4] = {};
    ASSERT_EQ(TIFFReadRGBAImage(tif, 2, 2, raster, 0), 1);
    EXPECT_EQ(TIFFGetB(raster[0]), 255u);
    EXPECT_EQ(TIFFGetR(raster[0]), 0u);
    EXPECT_EQ(TIFFGetG(raster[1]), 255u);
    EXPECT_EQ(TIFFGetR(raster[2]), 255u);
    EXPECT_EQ(TIFFGetG(raster[3]), 255u);

    EXPECT_EQ(TIFFSetDirectory(tif, 0), 1);
    EXPECT_EQ(TIFFReadDirectory(tif), 0);  // the only one
    TIFFClose(tif);
    TIFFClose(nullptr);

    // What libtiff refuses, the forwarding refuses too.
    std::ofstream(path, std::ios::binary) << "not a TIFF";
    EXPECT_EQ(TIFFOpen(path.c_str(), "r"), nullptr);
    std::filesystem::remove(path);
}
