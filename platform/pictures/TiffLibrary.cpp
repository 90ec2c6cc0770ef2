/*
 * Defines libtiff's own C entry points and forwards each one to a copy of libtiff that is loaded
 * on first use and kept for the whole process. One list of names, TIFF_ENTRY_POINTS, generates
 * both the table of function pointers and the code that resolves them. Each forwarder asks Api()
 * for that table, which loads the library on the first call. When the table is null, a forwarder
 * returns the value libtiff itself gives for a failed call. The variadic getters pass their
 * arguments on through libtiff's va_list variants.
 */
#include "platform/pictures/TiffLibrary.h"

#include <tiffio.h>

#include <cstdarg>

#include "platform/sys/SharedLibrary.h"

namespace {

// One list drives both the pointer fields and their resolution. Forwarding a new function means
// adding its name here and writing a forwarder below.
#define TIFF_ENTRY_POINTS(X)                                                                                           \
    X(TIFFOpen)                                                                                                        \
    X(TIFFClose)                                                                                                       \
    X(TIFFVGetField)                                                                                                   \
    X(TIFFVGetFieldDefaulted)                                                                                          \
    X(TIFFSetDirectory)                                                                                                \
    X(TIFFReadDirectory)                                                                                               \
    X(TIFFIsTiled)                                                                                                     \
    X(TIFFNumberOfStrips)                                                                                              \
    X(TIFFStripSize)                                                                                                   \
    X(TIFFReadEncodedStrip)                                                                                            \
    X(TIFFReadRGBAImage)

struct EntryPoints {
// decltype(&::name) gives each pointer exactly the signature tiffio.h declares, so a forwarder
// that calls it with the wrong arguments does not compile.
#define TIFF_ENTRY_FIELD(name) decltype(&::name) name = nullptr;
    TIFF_ENTRY_POINTS(TIFF_ENTRY_FIELD)
#undef TIFF_ENTRY_FIELD
};

bool ResolveAll(void* handle, EntryPoints& api) {
    bool all = true;
// The resolve call is written before && all so every symbol is still tried after one fails. With
// all && first, short-circuiting would skip the rest. The result is true only when every name
// resolved.
#define RESOLVE_ENTRY(name) all = sys::ResolveSymbol(handle, #name, api.name) && all;
    TIFF_ENTRY_POINTS(RESOLVE_ENTRY)
#undef RESOLVE_ENTRY
    return all;
}

// Process-wide: the library is loaded once for the run (an open TIFF* may outlive any owner).
constinit sys::SharedLibrary<EntryPoints> g_library(tifflibrary::kTiffLibraryName, ResolveAll);

// Every forwarder treats a null table as "library unavailable".
const EntryPoints* Api() { return g_library.Get(); }

}  // namespace

namespace tifflibrary {

bool Load() {
    // Loading and caching happen inside g_library.Get(); this only reports whether the table is
    // there.
    return g_library.Get() != nullptr;
}

}  // namespace tifflibrary

// The entry points the viewer links against; the variadic ones pass their
// arguments on as a va_list.
extern "C" {

TIFF* TIFFOpen(const char* name, const char* mode) {
    const EntryPoints* a = Api();
    return a ? a->TIFFOpen(name, mode) : nullptr;
}

void TIFFClose(TIFF* tif) {
    // A null handle returns before Api() is called, so TIFFClose(nullptr) never loads the library.
    if (!tif) return;
    if (const EntryPoints* a = Api()) a->TIFFClose(tif);
}

// A C variadic function cannot pass on its "..." directly, so the arguments after tag go to
// TIFFVGetField as a va_list. va_end runs before returning.
int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
    const EntryPoints* a = Api();
    if (!a) return 0;
    va_list args;
    va_start(args, tag);
    const int r = a->TIFFVGetField(tif, tag, args);
    va_end(args);
    return r;
}

int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...) {
    const EntryPoints* a = Api();
    if (!a) return 0;
    va_list args;
    va_start(args, tag);
    const int r = a->TIFFVGetFieldDefaulted(tif, tag, args);
    va_end(args);
    return r;
}

int TIFFSetDirectory(TIFF* tif, tdir_t dir) {
    const EntryPoints* a = Api();
    return a ? a->TIFFSetDirectory(tif, dir) : 0;
}

int TIFFReadDirectory(TIFF* tif) {
    const EntryPoints* a = Api();
    return a ? a->TIFFReadDirectory(tif) : 0;
}

int TIFFIsTiled(TIFF* tif) {
    const EntryPoints* a = Api();
    return a ? a->TIFFIsTiled(tif) : 0;
}

uint32_t TIFFNumberOfStrips(TIFF* tif) {
    const EntryPoints* a = Api();
    return a ? a->TIFFNumberOfStrips(tif) : 0;
}

tmsize_t TIFFStripSize(TIFF* tif) {
    const EntryPoints* a = Api();
    return a ? a->TIFFStripSize(tif) : 0;
}

tmsize_t TIFFReadEncodedStrip(TIFF* tif, uint32_t strip, void* buf, tmsize_t size) {
    const EntryPoints* a = Api();
    // Strip reads report failure as -1, where the other calls use 0.
    return a ? a->TIFFReadEncodedStrip(tif, strip, buf, size) : tmsize_t(-1);
}

int TIFFReadRGBAImage(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int stop) {
    const EntryPoints* a = Api();
    return a ? a->TIFFReadRGBAImage(tif, width, height, raster, stop) : 0;
}

}  // extern "C"
