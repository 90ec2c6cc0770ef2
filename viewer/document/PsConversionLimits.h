// The time limits of a PostScript document's conversion to PDF. The program
// keeps the defaults; tests shorten them so that they run small.
#pragma once

#include <optional>

// How long one page of a conversion may take.
constexpr int kPsConversionPageTimeLimitMs = 20000;

struct PsConversionLimits {
    int pageMs = kPsConversionPageTimeLimitMs;
    // How long Ghostscript may go on after a page's cut ended its input, to
    // close the pages before it; none: the Ghostscript job's own grace. A
    // stop gives none: the child is ended at once.
    std::optional<int> stopGraceMs;
};
