// Error reports of the DVI library. The library shows no message: it hands
// the text to a hook that the application connects (the viewer logs it and
// shows it on the UI thread). Without a hook the text goes to stderr.
// The hook may be called on any thread that uses the library.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "dvilib/VrDviApi.h"

using VrDviErrorHook = std::function<void(const char* text)>;

// Connects the hook and returns the one before; an empty hook restores the
// default.
VRDVI_API VrDviErrorHook VrDviSetErrorHook(VrDviErrorHook hook);
VRDVI_API void VrDviReportError(const char* text);

// Texts of the numbered messages (VrDviMessages.h): the hook gives a
// message's text in the person's language; the English text stands when
// there is no hook or it answers nothing. May be called on any thread.
using VrDviTextHook = std::function<std::string(int message)>;

VRDVI_API VrDviTextHook VrDviSetTextHook(VrDviTextHook hook);
VRDVI_API std::string VrDviText(int message);
// The text with "%1" to "%9" replaced by the inserts in order (an insert
// number without an insert stays as it stands).
VRDVI_API std::string VrDviText(int message, std::initializer_list<std::string> inserts);

// Long waits of the library (a picture that Ghostscript converts): the hook
// is called with true before and false after, on the drawing thread; the
// viewer shows the wait cursor meanwhile. Without a hook nothing happens.
using VrDviBusyHook = std::function<void(bool busy)>;

VRDVI_API VrDviBusyHook VrDviSetBusyHook(VrDviBusyHook hook);
VRDVI_API void VrDviReportBusy(bool busy);
