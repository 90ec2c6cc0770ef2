// libtiff, loaded when the first TIFF page is opened rather than with the
// program: it brings its codecs' libraries (WebP, LERC, JBIG, libdeflate)
// that a DVI document never uses. The TIFF* functions the viewer calls are
// defined in TiffLibrary.cpp and forward to the loaded library; each call
// loads it first, and a call while it cannot be loaded fails as libtiff does
// with a file it cannot read (a null handle, 0, -1).
#pragma once

namespace tifflibrary {

inline constexpr const char kTiffLibraryName[] = "libtiff.so.6";

// Loads the library once (later calls return the first result). Safe from
// any thread; a call made while another thread loads waits for it.
bool Load();

}  // namespace tifflibrary
