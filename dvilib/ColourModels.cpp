/*
 * Converts colour values of the cmyk and hsb models, and names of the table kNamed, to a COLORREF
 * by way of ColorFromReals. NamedColour sends a table entry's CMYK values through CmykColour, so
 * table colours get the same clamping and subtraction as a cmyk special.
 */
#include "dvilib/ColourModels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dvilib/DirectiveScan.h"

namespace vrspecial {

namespace {

// Limits a value to 0..1; a NaN fails the test v > 0 and so becomes 0.
double Clamp(double v) { return v > 0 ? std::min(v, 1.0) : 0.0; }

// The 68 names and their CMYK values.
const struct {
    const char* name;
    double c, m, y, k;
} kNamed[] = {
    {"GreenYellow", 0.15, 0, 0.69, 0},
    {"Yellow", 0, 0, 1, 0},
    {"Goldenrod", 0, 0.10, 0.84, 0},
    {"Dandelion", 0, 0.29, 0.84, 0},
    {"Apricot", 0, 0.32, 0.52, 0},
    {"Peach", 0, 0.50, 0.70, 0},
    {"Melon", 0, 0.46, 0.50, 0},
    {"YellowOrange", 0, 0.42, 1, 0},
    {"Orange", 0, 0.61, 0.87, 0},
    {"BurntOrange", 0, 0.51, 1, 0},
    {"Bittersweet", 0, 0.75, 1, 0.24},
    {"RedOrange", 0, 0.77, 0.87, 0},
    {"Mahogany", 0, 0.85, 0.87, 0.35},
    {"Maroon", 0, 0.87, 0.68, 0.32},
    {"BrickRed", 0, 0.89, 0.94, 0.28},
    {"Red", 0, 1, 1, 0},
    {"OrangeRed", 0, 1, 0.50, 0},
    {"RubineRed", 0, 1, 0.13, 0},
    {"WildStrawberry", 0, 0.96, 0.39, 0},
    {"Salmon", 0, 0.53, 0.38, 0},
    {"CarnationPink", 0, 0.63, 0, 0},
    {"Magenta", 0, 1, 0, 0},
    {"VioletRed", 0, 0.81, 0, 0},
    {"Rhodamine", 0, 0.82, 0, 0},
    {"Mulberry", 0.34, 0.90, 0, 0.02},
    {"RedViolet", 0.07, 0.90, 0, 0.34},
    {"Fuchsia", 0.47, 0.91, 0, 0.08},
    {"Lavender", 0, 0.48, 0, 0},
    {"Thistle", 0.12, 0.59, 0, 0},
    {"Orchid", 0.32, 0.64, 0, 0},
    {"DarkOrchid", 0.40, 0.80, 0.20, 0},
    {"Purple", 0.45, 0.86, 0, 0},
    {"Plum", 0.50, 1, 0, 0},
    {"Violet", 0.79, 0.88, 0, 0},
    {"RoyalPurple", 0.75, 0.90, 0, 0},
    {"BlueViolet", 0.86, 0.91, 0, 0.04},
    {"Periwinkle", 0.57, 0.55, 0, 0},
    {"CadetBlue", 0.62, 0.57, 0.23, 0},
    {"CornflowerBlue", 0.65, 0.13, 0, 0},
    {"MidnightBlue", 0.98, 0.13, 0, 0.43},
    {"NavyBlue", 0.94, 0.54, 0, 0},
    {"RoyalBlue", 1, 0.50, 0, 0},
    {"Blue", 1, 1, 0, 0},
    {"Cerulean", 0.94, 0.11, 0, 0},
    {"Cyan", 1, 0, 0, 0},
    {"ProcessBlue", 0.96, 0, 0, 0},
    {"SkyBlue", 0.62, 0, 0.12, 0},
    {"Turquoise", 0.85, 0, 0.20, 0},
    {"TealBlue", 0.86, 0, 0.34, 0.02},
    {"Aquamarine", 0.82, 0, 0.30, 0},
    {"BlueGreen", 0.85, 0, 0.33, 0},
    {"Emerald", 1, 0, 0.50, 0},
    {"JungleGreen", 0.99, 0, 0.52, 0},
    {"SeaGreen", 0.69, 0, 0.50, 0},
    {"Green", 1, 0, 1, 0},
    {"ForestGreen", 0.91, 0, 0.88, 0.12},
    {"PineGreen", 0.92, 0, 0.59, 0.25},
    {"LimeGreen", 0.50, 0, 1, 0},
    {"YellowGreen", 0.44, 0, 0.74, 0},
    {"SpringGreen", 0.26, 0, 0.76, 0},
    {"OliveGreen", 0.64, 0, 0.95, 0.40},
    {"RawSienna", 0, 0.72, 1, 0.45},
    {"Sepia", 0, 0.83, 1, 0.70},
    {"Brown", 0, 0.81, 1, 0.60},
    {"Tan", 0.14, 0.42, 0.56, 0},
    {"Gray", 0, 0, 0, 0.50},
    {"Black", 0, 0, 0, 1},
    {"White", 0, 0, 0, 0},
};

} // namespace

// Each of c, m and y is added to the clamped k, and the sum is capped at 1 before it is subtracted
// from 1. For example, c = 0.5 and k = 0.3 give red 1 - 0.8 = 0.2, while c = 0.9 and k = 0.3 give
// red 0.
COLORREF CmykColour(double c, double m, double y, double k) {
    k = Clamp(k);
    return ColorFromReals(1 - std::min(1.0, Clamp(c) + k), 1 - std::min(1.0, Clamp(m) + k),
                          1 - std::min(1.0, Clamp(y) + k));
}

COLORREF HsbColour(double h, double s, double b) {
    h = Clamp(h), s = Clamp(s), b = Clamp(b);
    // The hue picks one of six sectors and f is the position within it. For h = 0.5, s = 1, b = 1
    // the sector is 3, f = 0, p = 0 and q = 1, so case 3 yields red 0, green 1, blue 1.
    const double sector = h * 6;
    const int i = int(std::floor(sector)) % 6;  // a hue of 1 is red again
    const double f = sector - std::floor(sector);
    const double p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
    switch (i) {
    case 0: return ColorFromReals(b, t, p);
    case 1: return ColorFromReals(q, b, p);
    case 2: return ColorFromReals(p, b, t);
    case 3: return ColorFromReals(p, q, b);
    case 4: return ColorFromReals(t, p, b);
    default: return ColorFromReals(b, p, q);
    }
}

bool NamedColour(const char* name, size_t n, COLORREF* colour) {
    // A linear search. The length is compared first, so a table name that is only a prefix of name
    // is not taken, and name need not end with a NUL. colour may be null to ask only whether the
    // name exists.
    for (const auto& c : kNamed)
        if (std::strlen(c.name) == n && std::memcmp(c.name, name, n) == 0) {
            if (colour) *colour = CmykColour(c.c, c.m, c.y, c.k);
            return true;
        }
    return false;
}

} // namespace vrspecial
