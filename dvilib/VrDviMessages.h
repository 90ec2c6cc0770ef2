// Numbered messages of the DVI library: what it says when it refuses a
// damaged document, a font's metric or virtual font file, or a picture. The
// library keeps their English texts; an application that speaks other
// languages gives the texts of the same numbers through VrDviSetTextHook
// (VrDviError.h). "%1" to "%9" in a text stand for its inserts (VrDviText).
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
    // A font refused; %1 is its name.
    kFontSizeOutOfRange,
    kFontVfNestsTooDeeply,
    kFontVfRefersToItself,
    kFontNoMetricFile,
    // Why a metric file (TFM or OFM) is refused, after its path.
    kTfmCannotOpen,
    kTfmTooShort,
    kTfmCharRangeInvalid,
    kTfmWidthTableTooLong,
    kTfmLengthMismatch,
    kTfmCutShort,
    kTfmCannotRead,
    kTfmUnknownOfmLevel,
    kTfmCharTableInvalid,
    kTfmCharTablePastLast,
    kTfmHeaderTooShort,
    kTfmDesignSizeOutOfRange,
    kTfmTableEmpty,
    kTfmTableNotFromZero,
    kTfmValueOutOfRange,
    kTfmMetricIndexOutOfRange,
    kTfmLigKernIndexOutOfRange,
    kTfmSuccessorMissing,
    kTfmExtensibleIndexOutOfRange,
    kTfmLigKernRestartOutOfRange,
    kTfmKernIndexOutOfRange,
    kTfmLigKernSkipOutOfRange,
    kTfmExtensiblePieceMissing,
    // Why a virtual font file is refused, after its path.
    kVfCannotOpen,
    kVfTooLarge,
    kVfCannotRead,
    kVfNotVirtualFont,
    kVfCutShort,
    kVfChecksumDiffers,
    kVfUndefinedCommand,
    kVfCharsDiffer,
    // A picture not drawn; %1 is its file, %2 x %3 its size in pixels, %2
    // of kPictureStopped the time limit in seconds.
    kPictureTooLarge,
    kPictureDamaged,
    kPictureStopped,
    // The application's shared block is missing.
    kNoSharedBlock,
    kDviMessageEnd  // one past the last
};

// The English text of a message; empty for a number that is none.
VRDVI_API const char* VrDviEnglishText(int message);
