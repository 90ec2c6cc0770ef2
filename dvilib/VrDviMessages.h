// Numbered messages of the DVI library: what it says when it refuses a
// damaged document. The library keeps their English texts; an application
// that speaks other languages gives the texts of the same numbers through
// VrDviSetTextHook (VrDviError.h).
#pragma once

#include "dvilib/VrDviApi.h"

enum VrDviMessage : int {
    kDviTooShortForPreamble = 1,
    kDviNoPreamble,
    kDviUnknownId,
    kDviUnitOutOfRange,
    kDviMagnificationOutOfRange,
    kDviTooManyPages,
    kDviEndsInsidePage,
    kDviEndsInsideSpecial,
    kDviSpecialTooLong,
    kDviEndsInsideFontDef,
    kDviPostambleCutShort,
    kDviUnexpectedInstruction,
    kDviUndefinedInstruction,
    kDviPageWithoutBop,
    kDviPageTooLong,
    kDviMessageEnd  // one past the last
};

// The English text of a message; empty for a number that is none.
VRDVI_API const char* VrDviEnglishText(int message);
