/*
 * Keeps three process-wide hooks (error text, busy state, message text) behind one mutex and
 * routes the library's messages through them. Each setter swaps in the new hook under the lock and
 * hands back the previous one. Each reporter copies the current hook under the lock and calls the
 * copy after releasing it. A hook may therefore set hooks itself without deadlocking. Message
 * texts come from the text hook, falling back to a built-in English table, and then get their
 * %1–%9 inserts.
 */
#include "dvilib/VrDviError.h"

#include <cstdio>
#include <mutex>

#include "dvilib/VrDviMessages.h"

namespace {
// Function-local statics are built on first use, so the hooks and their lock exist even when
// another translation unit reports during static initialisation.
std::mutex& HookLock() {
    static std::mutex m;  // guards the hooks
    return m;
}
VrDviErrorHook& Hook() {
    static VrDviErrorHook h;
    return h;
}
VrDviBusyHook& BusyHook() {
    static VrDviBusyHook h;
    return h;
}
VrDviTextHook& TextHook() {
    static VrDviTextHook h;
    return h;
}

// Indexed by message number, so its order must match the numbering in VrDviMessages.h; entry 0 is
// never handed out.
const char* const kEnglish[kDviMessageEnd] = {
    "",
    "the file is too short to hold a DVI preamble",
    "the file does not begin with a DVI preamble",
    "unknown DVI identification byte",
    "the DVI unit (numerator or denominator) is out of range",
    "the magnification is out of range",
    "the document has more pages than the viewer can hold",
    "the file ends inside a page",
    "the file ends inside a special",
    "a special is longer than the rest of the file",
    "the file ends inside a font definition",
    "the postamble is cut short",
    "an unexpected DVI instruction",
    "an undefined DVI instruction",
    "a page without beginning (bop)",
    "a page is too long",
    "font %1: the size is out of range",
    "font %1: virtual fonts nest too deeply",
    "font %1: a virtual font refers to itself",
    "font %1: no metric file found",
    "the metric file cannot be opened",
    "the metric file is too short",
    "the character range is invalid",
    "the width table is too long",
    "the file length does not match the table sizes",
    "the metric file is cut short",
    "the metric file cannot be read",
    "unknown OFM level",
    "the character table is invalid",
    "the character table runs past the last character",
    "the header is too short",
    "the design size is out of range",
    "a metric table is empty",
    "a metric table does not begin with 0",
    "a metric value is out of range",
    "a character's metric index is out of range",
    "a character's lig/kern index is out of range",
    "a character's successor does not exist",
    "a character's extensible index is out of range",
    "a lig/kern restart is out of range",
    "a kern index is out of range",
    "a lig/kern skip is out of range",
    "an extensible piece does not exist",
    "the virtual font cannot be opened",
    "the virtual font is too large",
    "the virtual font cannot be read",
    "not a virtual font file",
    "the virtual font is cut short",
    "the virtual font's checksum differs from its metrics'",
    "an undefined command in the virtual font",
    "the virtual font's characters differ from its metrics'",
    "The picture %1 was not drawn: at %2 x %3 pixels it is too large.",
    "The picture %1 was not drawn: its file is cut short or damaged.",
    "The picture %1 was stopped: it did not finish within %2 seconds.",
    "Can't open Memorymapfile",
};
} // namespace

const char* VrDviEnglishText(int message) {
    // Zero, negative and too-large numbers give "" instead of reading outside the table.
    return message > 0 && message < kDviMessageEnd ? kEnglish[message] : "";
}

VrDviTextHook VrDviSetTextHook(VrDviTextHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    // The old hook is moved out before the new one is stored; passing an empty hook leaves none
    // set, so the reporters fall back to their defaults.
    VrDviTextHook old = std::move(TextHook());
    TextHook() = std::move(hook);
    return old;
}

std::string VrDviText(int message) {
    VrDviTextHook h;
    {
        std::lock_guard<std::mutex> g(HookLock());
        // Calling a copy outside the lock keeps a slow hook from blocking other threads, and a
        // hook replaced meanwhile stays alive for this call.
        h = TextHook();
    }
    std::string text = h ? h(message) : std::string();
    // An empty answer from the hook counts as no answer, so the English text is used.
    return text.empty() ? std::string(VrDviEnglishText(message)) : text;
}

std::string VrDviText(int message, std::initializer_list<std::string> inserts) {
    const std::string format = VrDviText(message);
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        // Example: "font %1: x" with inserts {"cmr10"} gives "font cmr10: x"; "%2" with one insert
        // fails the size test and is copied as it stands, as are "%0" and a trailing '%'.
        if (format[i] == '%' && next >= '1' && next <= '9' && size_t(next - '1') < inserts.size()) {
            out += inserts.begin()[next - '1'];
            // Skips the digit that was just replaced.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

VrDviErrorHook VrDviSetErrorHook(VrDviErrorHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    VrDviErrorHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void VrDviReportError(const char* text) {
    VrDviErrorHook h;
    {
        std::lock_guard<std::mutex> g(HookLock());
        h = Hook();
    }
    // A null text is passed on as "", so neither the hook nor fprintf receives null.
    if (h) h(text ? text : "");
    else std::fprintf(stderr, "VrDviLib: %s\n", text ? text : "");
}

VrDviBusyHook VrDviSetBusyHook(VrDviBusyHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    VrDviBusyHook old = std::move(BusyHook());
    BusyHook() = std::move(hook);
    return old;
}

void VrDviReportBusy(bool busy) {
    VrDviBusyHook h;
    {
        std::lock_guard<std::mutex> g(HookLock());
        h = BusyHook();
    }
    // Unlike errors, busy reports have no default: without a hook they are dropped.
    if (h) h(busy);
}
