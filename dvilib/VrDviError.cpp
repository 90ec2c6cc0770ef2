#include "dvilib/VrDviError.h"

#include <cstdio>
#include <mutex>

#include "dvilib/VrDviMessages.h"

namespace {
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
};
} // namespace

const char* VrDviEnglishText(int message) {
    return message > 0 && message < kDviMessageEnd ? kEnglish[message] : "";
}

VrDviTextHook VrDviSetTextHook(VrDviTextHook hook) {
    std::lock_guard<std::mutex> g(HookLock());
    VrDviTextHook old = std::move(TextHook());
    TextHook() = std::move(hook);
    return old;
}

std::string VrDviText(int message) {
    VrDviTextHook h;
    {
        std::lock_guard<std::mutex> g(HookLock());
        h = TextHook();
    }
    std::string text = h ? h(message) : std::string();
    return text.empty() ? std::string(VrDviEnglishText(message)) : text;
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
    if (h) h(busy);
}
