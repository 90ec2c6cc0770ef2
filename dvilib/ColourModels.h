// The colour models of TeX's colour packages, mapped to RGB as PostScript's
// colour operators map them, and the named colours of the standard
// PostScript colour table that those packages name with usenames.
#pragma once

#include <cstddef>

#include "dvilib/VrDviApi.h"
#include "platform/core/WinTypes.h"

namespace vrspecial {

// setcmykcolor: red = 1 - min(1, c + k), and so on. Components are clamped
// to 0..1.
VRDVI_API COLORREF CmykColour(double c, double m, double y, double k);
// sethsbcolor: hue, saturation and brightness from 0 to 1.
VRDVI_API COLORREF HsbColour(double h, double s, double b);
// The colour of a name of the table (n bytes, case-sensitive); false for
// any other name.
VRDVI_API bool NamedColour(const char* name, size_t n, COLORREF* colour);

} // namespace vrspecial
