/*
 * Decodes the current directory of an open libtiff file into a bottom-up DIB pixel block and fills
 * the matching bitmap header and palette. Plan reads the tags and chooses the output. A bilevel
 * strip image at full size or more stays 1 bit per pixel. A smaller bilevel image is box-averaged
 * to 4-bit grey at the reduced size. Everything else is read as 32-bit pixels at stored size. The
 * block may then be turned by quarter or half turns. TiffPageFailure explains a refused page, and
 * TiffPrintBands splits a decoded page into horizontal bands for printing.
 */
#include "viewer/view/TiffPage.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "platform/core/CString.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewStrings.h"

namespace {

using Block = std::unique_ptr<uint8_t[]>;

template <class T = uint8_t>
std::unique_ptr<T[]> Allocate(uint64_t count) {
    // Zero, sizes whose bytes would pass PTRDIFF_MAX, and failed allocations all give null rather
    // than throwing.
    if (count == 0 || count > uint64_t(PTRDIFF_MAX) / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(count)]);
}

template <class T = uint8_t>
std::unique_ptr<T[]> AllocateZeroed(uint64_t count) {
    std::unique_ptr<T[]> b = Allocate<T>(count);
    if (b) std::memset(b.get(), 0, size_t(count) * sizeof(T));
    return b;
}

RGBQUAD* Colors(BITMAPINFO* info) {
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER));
}

void FillHeader(BITMAPINFO* info, uint32_t width, uint32_t height, int bitCount) {
    // Clears kTiffPageInfoBytes, the header together with the palette that follows it.
    std::memset(info, 0, kTiffPageInfoBytes);
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = LONG(width);
    h.biHeight = LONG(height);
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = 72;
    h.biYPelsPerMeter = 72;
    RGBQUAD* colors = Colors(info);
    // The palette makes a clear bit white and a set bit black, which is how the bilevel readers
    // below leave their bits.
    if (bitCount == 1) {
        colors[0] = RGBQUAD{255, 255, 255, 0};
        colors[1] = RGBQUAD{0, 0, 0, 0};
    } else if (bitCount == 4) {
        for (int g = 0; g < 16; ++g) {
            // Grey 0 maps to 255, white, and 15 to 0, black. For example, level 5 gives 170.
            BYTE v = BYTE((15 - g) * 17);
            colors[g] = RGBQUAD{v, v, v, 0};
        }
    }
}

// Reads the strips of a one-sample bilevel image and hands every one of its
// `height` rows, top first, to `row` as (width + 7) / 8 bytes in which a set
// bit is black and the bits past the width are clear. A strip libtiff cannot
// decode, and rows that no strip supplies, are white. False when memory runs out.
template <class RowFn>
bool ForEachBilevelRow(TIFF* tif, uint32_t width, uint32_t height, bool minIsBlack, RowFn&& row) {
    const size_t lineBytes = (size_t(width) + 7) / 8;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing or oversized rows-per-strip value is treated as a single strip holding the whole
    // image.
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    const tmsize_t stripSize = TIFFStripSize(tif);
    // The buffer holds at least a whole strip of rows, so the row loop below never reads past it
    // even if the strip size libtiff reports is smaller.
    const uint64_t bufBytes = std::max<uint64_t>(stripSize > 0 ? uint64_t(stripSize) : 0,
                                                 uint64_t(lineBytes) * rowsPerStrip);
    Block buf = Allocate(bufBytes);
    Block line = AllocateZeroed(lineBytes);
    if (!buf || !line) return false;

    // The byte value that reads as white in the file's own sense. For MinIsBlack a set bit is
    // white, and inverting it below gives a clear bit.
    const uint8_t white = minIsBlack ? 0xFF : 0x00;
    // Keeps only the bits within the width. For example, width 10 leaves 2 bits in the last byte,
    // giving 0xFF << 6, which is 0xC0.
    const uint8_t lastMask = width % 8 ? uint8_t(0xFF << (8 - width % 8)) : uint8_t(0xFF);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    uint32_t done = 0;
    for (uint32_t s = 0; s < strips && done < height; ++s) {
        const uint32_t rows = std::min(rowsPerStrip, height - done);
        // The prefill leaves rows that a short strip does not supply white.
        std::memset(buf.get(), white, size_t(bufBytes));
        // A failed decode may have written part of the buffer, so the whole strip is reset to
        // white.
        if (TIFFReadEncodedStrip(tif, s, buf.get(), tmsize_t(bufBytes)) < 0)
            std::memset(buf.get(), white, size_t(bufBytes));
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* src = buf.get() + size_t(r) * lineBytes;
            uint8_t* dst = line.get();
            for (size_t i = 0; i < lineBytes; ++i) dst[i] = minIsBlack ? uint8_t(~src[i]) : src[i];
            dst[lineBytes - 1] &= lastMask;
            row(static_cast<const uint8_t*>(dst));
        }
        done += rows;
    }
    // Any rows no strip reached are passed on as an all-clear, white line.
    std::memset(line.get(), 0, lineBytes);
    for (; done < height; ++done) row(static_cast<const uint8_t*>(line.get()));
    return true;
}

Block DecodeBilevel(TIFF* tif, uint32_t width, uint32_t height, bool minIsBlack) {
    const size_t rowBytes = size_t(DibRowBytes(width, 1));
    const size_t lineBytes = (size_t(width) + 7) / 8;
    Block block = AllocateZeroed(uint64_t(rowBytes) * height);
    if (!block) return nullptr;
    uint32_t y = 0;
    bool ok = ForEachBilevelRow(tif, width, height, minIsBlack, [&](const uint8_t* line) {
        // Row y is stored at height - 1 - y because DIB rows run bottom-up. The row padding stays
        // zero from the allocation.
        std::memcpy(block.get() + size_t(height - 1 - y) * rowBytes, line, lineBytes);
        ++y;
    });
    return ok ? std::move(block) : nullptr;
}

// Box-averages a bilevel page down to outW x outH pixels of 16 greys
// (0 white, 15 black). Box edges follow a Bresenham accumulator, so boxes are
// width / outW or one more columns wide, and likewise for rows.
Block DecodeGrey(TIFF* tif, uint32_t width, uint32_t height, bool minIsBlack, uint32_t outW, uint32_t outH) {
    const size_t rowBytes = size_t(DibRowBytes(outW, 4));
    Block block = AllocateZeroed(uint64_t(rowBytes) * outH);
    auto colOf = Allocate<uint32_t>(width);
    auto boxW = Allocate<uint32_t>(outW);
    auto count = AllocateZeroed<uint32_t>(outW);
    if (!block || !colOf || !boxW || !count) return nullptr;

    // For example, width 10 and outW 4 give boxes 3, 2, 3 and 2 columns wide. Since Scaled keeps
    // outW no larger than width, exactly outW boxes close and the last one closes at x = width -
    // 1.
    uint64_t acc = 0;
    uint32_t col = 0, start = 0;
    for (uint32_t x = 0; x < width; ++x) {
        colOf[x] = col;
        acc += outW;
        if (acc >= width) {
            acc -= width;
            boxW[col] = x + 1 - start;
            start = x + 1;
            ++col;
        }
    }

    uint64_t rowAcc = 0;
    uint32_t boxRows = 0, outRow = 0;
    const size_t lineBytes = (size_t(width) + 7) / 8;
    bool ok = ForEachBilevelRow(tif, width, height, minIsBlack, [&](const uint8_t* line) {
        for (size_t i = 0; i < lineBytes; ++i) {
            uint8_t bits = line[i];
            // The loop stops when no set bits remain, so trailing white costs nothing. Bits past
            // the width are clear, so x never reaches width.
            for (uint32_t x = uint32_t(i * 8); bits; bits = uint8_t(bits << 1), ++x)
                if (bits & 0x80) ++count[colOf[x]];
        }
        ++boxRows;
        rowAcc += outH;
        // Rows are collected into the current box until the row accumulator wraps, exactly as the
        // columns were.
        if (rowAcc < height) return;
        rowAcc -= height;
        if (outRow < outH) {
            uint8_t* dst = block.get() + size_t(outH - 1 - outRow) * rowBytes;
            for (uint32_t j = 0; j < outW; ++j) {
                const uint64_t area = uint64_t(boxW[j]) * boxRows;
                // For example, a 3 x 2 box with 4 black pixels gives 15 * 4 / 6 = 10.
                const uint64_t level = count[j] >= area ? 15 : 15 * uint64_t(count[j]) / area;
                // Even columns go in the high nibble and odd ones in the low nibble, as
                // SetPixel<4> does.
                dst[j / 2] |= uint8_t(j % 2 ? level : level << 4);
            }
        }
        ++outRow;
        boxRows = 0;
        std::memset(count.get(), 0, size_t(outW) * sizeof(uint32_t));
    });
    return ok ? std::move(block) : nullptr;
}

Block DecodeRgba(TIFF* tif, uint32_t width, uint32_t height) {
    const uint64_t bytes = uint64_t(width) * height * 4;
    Block block = Allocate(bytes);
    if (!block) return nullptr;
    // Pixels that libtiff does not write stay white.
    std::memset(block.get(), 0xFF, size_t(bytes));
    // The raster that libtiff fills starts at the bottom row, which already matches the bottom-up
    // DIB order.
    if (!TIFFReadRGBAImage(tif, width, height, reinterpret_cast<uint32_t*>(block.get()), 0)) return nullptr;
    // Each packed value is rewritten as blue, green, red and a zero byte, the byte order of a
    // 32-bit DIB pixel.
    for (uint8_t *p = block.get(), *end = p + bytes; p != end; p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p[0] = uint8_t(TIFFGetB(v));
        p[1] = uint8_t(TIFFGetG(v));
        p[2] = uint8_t(TIFFGetR(v));
        p[3] = 0;
    }
    return block;
}

template <int Bits>
uint32_t GetPixel(const uint8_t* row, uint32_t x) {
    // The leftmost pixel is the highest bit of its byte, and for 4 bits it is the high nibble.
    if constexpr (Bits == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
    else if constexpr (Bits == 4) return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    else {
        uint32_t v;
        std::memcpy(&v, row + size_t(x) * 4, 4);
        return v;
    }
}

// The destination row starts zeroed.
template <int Bits>
void SetPixel(uint8_t* row, uint32_t x, uint32_t v) {
    if constexpr (Bits == 1) row[x / 8] |= uint8_t(v << (7 - x % 8));
    else if constexpr (Bits == 4) row[x / 2] |= uint8_t(x % 2 ? v : v << 4);
    else std::memcpy(row + size_t(x) * 4, &v, 4);
}

// Turns a width x height block (rows bottom-up). Code 1: output row r, entry c
// is source row height - 1 - c, column r; code 3 is the inverse quarter turn;
// code 2 reverses the order of all pixels.
template <int Bits>
Block RotateBlock(const uint8_t* src, uint32_t width, uint32_t height, int code) {
    const bool quarter = code == 1 || code == 3;
    const uint32_t outW = quarter ? height : width, outH = quarter ? width : height;
    // Strides come from DibRowBytes, so padded rows are walked by whole rows on both sides.
    const size_t srcStride = size_t(DibRowBytes(width, Bits));
    const size_t dstStride = size_t(DibRowBytes(outW, Bits));
    Block out = AllocateZeroed(uint64_t(dstStride) * outH);
    if (!out) return nullptr;
    for (uint32_t r = 0; r < outH; ++r) {
        uint8_t* dst = out.get() + size_t(r) * dstStride;
        for (uint32_t c = 0; c < outW; ++c) {
            uint32_t sy, sx;
            if (code == 1) sy = height - 1 - c, sx = r;
            else if (code == 3) sy = c, sx = width - 1 - r;
            else sy = height - 1 - r, sx = width - 1 - c;
            SetPixel<Bits>(dst, c, GetPixel<Bits>(src + size_t(sy) * srcStride, sx));
        }
    }
    return out;
}

Block Rotate(const uint8_t* src, uint32_t width, uint32_t height, int bits, int code) {
    switch (bits) {
    case 1: return RotateBlock<1>(src, width, height, code);
    case 4: return RotateBlock<4>(src, width, height, code);
    default: return RotateBlock<32>(src, width, height, code);
    }
}

uint32_t Scaled(uint32_t size, int dispMag) {
    // dispMag is read in ten-thousandths of full size, rounded and kept within 1..size. For
    // example, 2480 at 2500 gives 620.
    const double v = std::trunc(double(size) * dispMag * 0.0001 + 0.5);
    return uint32_t(std::clamp(v, 1.0, double(size)));
}

} // namespace

namespace {

// What DecodeTiffPage reads of the current directory and the block it makes.
struct PagePlan {
    uint32_t width = 0, height = 0;  // as stored
    uint32_t w = 0, h = 0;           // of the block, before rotation
    int bits = 0;                    // 0: the size is not accepted
    bool bilevel = false, minIsBlack = false;
    uint64_t bytes = 0;
};

PagePlan Plan(TIFF* tif, int mag) {
    PagePlan p;
    uint16_t photometric = 0, bitsPerSample = 1, samplesPerPixel = 1;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height))
        return p;
    // A missing, zero or oversized side leaves bits at 0, which DecodeTiffPage refuses.
    if (p.width == 0 || p.height == 0 || p.width > kTiffMaxSide || p.height > kTiffMaxSide) return p;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    // Only one-sample, one-bit, strip-organised grey images take the bilevel paths.
    p.bilevel = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
                bitsPerSample == 1 && samplesPerPixel == 1 && !TIFFIsTiled(tif);
    p.minIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
    p.w = p.width, p.h = p.height;
    // Bilevel pages shown at full size or larger keep every pixel at 1 bit.
    if (p.bilevel && mag >= 10000) {
        p.bits = 1;
    } else if (p.bilevel) {
        p.bits = 4;
        p.w = Scaled(p.width, mag);
        p.h = Scaled(p.height, mag);
    } else {
        // Other images are decoded at stored size whatever the zoom.
        p.bits = 32;
    }
    // The block size is computed before decoding so that the limit can be checked first.
    p.bytes = uint64_t(DibRowBytes(p.w, p.bits)) * p.h;
    return p;
}

}  // namespace

std::unique_ptr<uint8_t[]> DecodeTiffPage(TIFF* tif, BITMAPINFO* info, const int* rotation, const int* dispMag) {
    if (!tif || !info) return nullptr;
    // Codes other than 1, 2 and 3 leave the block unturned. A null zoom means full size.
    const int code = rotation ? *rotation : 0;
    const PagePlan p = Plan(tif, dispMag ? *dispMag : 10000);
    // Refused sizes return null before anything is allocated.
    if (!p.bits || p.bytes > kTiffMaxBlockBytes) return nullptr;

    Block block;
    if (p.bits == 1) block = DecodeBilevel(tif, p.width, p.height, p.minIsBlack);
    else if (p.bits == 4) block = DecodeGrey(tif, p.width, p.height, p.minIsBlack, p.w, p.h);
    else block = DecodeRgba(tif, p.width, p.height);
    if (!block) return nullptr;

    uint32_t w = p.w, h = p.h;
    if (code == 1 || code == 2 || code == 3) {
        block = Rotate(block.get(), w, h, p.bits, code);
        if (!block) return nullptr;
        // A half turn keeps the dimensions, while quarter turns swap them.
        if (code != 2) std::swap(w, h);
    }
    // The header is written only on success, so a failed decode leaves info untouched.
    FillHeader(info, w, h, p.bits);
    return block;
}

std::string TiffPageFailure(TIFF* tif, int page, int dispMag) {
    uint32_t width = 0, height = 0;
    if (tif) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    }
    // Either an oversized side or a block over the byte limit counts as too large. Any other
    // failure is reported as not decoded.
    const bool tooLarge =
        width > kTiffMaxSide || height > kTiffMaxSide || (tif && Plan(tif, dispMag).bytes > kTiffMaxBlockBytes);
    CString text;
    text.Format(AfxLoadString(tooLarge ? IDS_VIEW_TIFF_TOO_LARGE : IDS_VIEW_TIFF_NOT_DECODED), page + 1, width, height);
    return text.str();
}

// The bands of a TIFF page on the sheet, centred at the file's resolution.
std::vector<TiffPrintBand> TiffPrintBands(int width, int height, int bitCount, double scaleX, double scaleY,
                                          int offsetX, int offsetY, int physicalWidth, int physicalHeight) {
    std::vector<TiffPrintBand> bands;
    if (width < 1 || height < 1) return bands;
    // For example, a 2480-pixel 1-bit page gives (2480 + 31) / 8 = 313 bytes per row and so 52
    // rows per band.
    const int64_t rowBytes = (int64_t(bitCount) * width + 31) / 8;
    const int rowsPerBand = int(std::max<int64_t>(1, 16384 / std::max<int64_t>(1, rowBytes)));
    const int destWidth = int(width * scaleX + 0.5);
    // The page is centred on the physical sheet: a page narrower than the sheet gives a negative
    // left, and so a positive band x.
    const int left = offsetX + (destWidth - physicalWidth) / 2;
    const int top = offsetY + (int(height * scaleY + 0.5) - physicalHeight) / 2;
    int done = 0, yPrev = 0;
    while (done < height) {
        const int band = std::min(rowsPerBand, height - done);
        done += band;
        // Band edges come from the cumulative row count, so rounding never leaves gaps or overlaps
        // between bands.
        const int yEnd = int(done * scaleY + 0.5);
        const int h = yEnd - yPrev;
        // The fifth field is the band's first source row counted from the bottom. A band that
        // rounds to no height is skipped.
        if (h > 0) bands.push_back({-left, yPrev - top, destWidth, h, height - done, band});
        yPrev += std::max(h, 0);
    }
    return bands;
}
