// Picture files for the viewer's tests: a placeable metafile of one filled
// rectangle, PNG and BMP files of one colour written by Qt, an encoded
// picture of any format Qt writes, and a BMP that claims a size.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace picturefiles {

// boxWidth x boxHeight units at unitsPerInch, all filled with the colour
// 0x00BBGGRR.
inline std::vector<unsigned char> MakeWmf(int boxWidth, int boxHeight, int unitsPerInch, uint32_t fill) {
    std::vector<unsigned char> records, f;
    auto le16 = [](std::vector<unsigned char>& b, int v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto le32 = [&](std::vector<unsigned char>& b, uint32_t v) { le16(b, int(v & 0xFFFF)), le16(b, int(v >> 16)); };
    auto record = [&](int function, std::vector<int> params) {
        le32(records, uint32_t(3 + params.size()));
        le16(records, function);
        for (int p : params) le16(records, p);
    };
    record(0x020B, {0, 0});                                        // SETWINDOWORG
    record(0x020C, {boxHeight, boxWidth});                         // SETWINDOWEXT
    record(0x02FC, {0, int(fill & 0xFFFF), int(fill >> 16), 0});   // CREATEBRUSHINDIRECT
    record(0x012D, {0});                                           // SELECTOBJECT
    record(0x041B, {boxHeight, boxWidth, 0, 0});                   // RECTANGLE
    record(0x0000, {});                                            // EOF
    const uint32_t words = 9 + uint32_t(records.size() / 2);
    le32(f, 0x9AC6CDD7);
    for (int v : {0, 0, 0, boxWidth, boxHeight, unitsPerInch}) le16(f, v);
    le32(f, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(f[i] | f[i + 1] << 8);
    le16(f, sum);
    for (int v : {1, 9, 0x300}) le16(f, v);
    le32(f, words);
    le16(f, 1);
    le32(f, 7);
    le16(f, 0);
    f.insert(f.end(), records.begin(), records.end());
    return f;
}

inline void SaveWmf(const std::string& path, int boxWidth, int boxHeight, int unitsPerInch, uint32_t fill) {
    const auto b = MakeWmf(boxWidth, boxHeight, unitsPerInch, fill);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A width x height image of one colour (0xRRGGBB) at 96 dpi; the format
// follows the name's extension.
inline bool SaveImage(const std::string& path, int width, int height, uint32_t rgb) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image.save(QString::fromStdString(path));
}

// The bytes written to path as they are.
inline void SaveBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 120 x 80 picture of changing colours encoded in format ("PNG", "JPEG", ...).
inline std::vector<unsigned char> Encoded(const char* format) {
    QImage image(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<unsigned char>(data.begin(), data.end());
}

// The first half of the bytes: a file cut short.
inline std::vector<unsigned char> Half(std::vector<unsigned char> bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A 24-bit BMP whose header claims side x side pixels, with a few bytes of bits.
inline std::vector<unsigned char> ClaimedBmp(uint32_t side) {
    std::vector<unsigned char> b = {'B', 'M'};
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    le(14 + 40 + 64, 4);
    le(0, 4);
    le(14 + 40, 4);
    for (uint32_t v : {40u, side, side}) le(v, 4);
    le(1, 2);
    le(24, 2);
    for (int i = 0; i < 6; ++i) le(0, 4);
    b.resize(b.size() + 64, 0x80);
    return b;
}

}  // namespace picturefiles
