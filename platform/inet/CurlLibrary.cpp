/*
 * Supplies extern "C" definitions for the curl functions the HTTP client calls and forwards each
 * one into a curl shared library loaded at run time. Every shim gets the resolved function table
 * from Api(), which reads the process-wide g_library. When that table is null, the shim skips the
 * library, returns a failure code or null, and clears any out-parameter it was given. The two
 * macro lists produce both the EntryPoints fields and their resolution, so a name added to a list
 * gets a field and a lookup. Load() lets a caller check ahead of time whether the table is
 * available.
 */
#include "platform/inet/CurlLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

#include "platform/sys/SharedLibrary.h"

// The variadic entry points keep the library's signatures, whose last fixed
// parameter is an enum; va_start on it is sound where the enum is passed as
// an int, as on every target this builds for.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

// The entry points with fixed arguments, resolved from the loaded library.
#define CURL_FIXED_ENTRY_POINTS(X)                                                                                     \
    X(curl_global_init)                                                                                                \
    X(curl_free)                                                                                                       \
    X(curl_slist_append)                                                                                               \
    X(curl_slist_free_all)                                                                                             \
    X(curl_easy_init)                                                                                                  \
    X(curl_easy_cleanup)                                                                                               \
    X(curl_easy_pause)                                                                                                 \
    X(curl_multi_init)                                                                                                 \
    X(curl_multi_cleanup)                                                                                              \
    X(curl_multi_add_handle)                                                                                           \
    X(curl_multi_remove_handle)                                                                                        \
    X(curl_multi_perform)                                                                                              \
    X(curl_multi_poll)                                                                                                 \
    X(curl_multi_info_read)                                                                                            \
    X(curl_share_init)                                                                                                 \
    X(curl_url)                                                                                                        \
    X(curl_url_cleanup)                                                                                                \
    X(curl_url_get)                                                                                                    \
    X(curl_url_set)

// The variadic ones: each takes one argument after the option.
#define CURL_VARIADIC_ENTRY_POINTS(X)                                                                                  \
    X(curl_easy_setopt)                                                                                                \
    X(curl_easy_getinfo)                                                                                               \
    X(curl_share_setopt)

// Holds one pointer per listed function, each null until it is resolved.
struct EntryPoints {
// decltype(&::name) takes each pointer's type from curl.h's own declaration, so a call through the
// table is checked against the header's signature.
#define CURL_ENTRY_FIELD(name) decltype(&::name) name = nullptr;
    CURL_FIXED_ENTRY_POINTS(CURL_ENTRY_FIELD)
    CURL_VARIADIC_ENTRY_POINTS(CURL_ENTRY_FIELD)
#undef CURL_ENTRY_FIELD
};

// Resolves every name in both lists into api and returns true only when all of them were found.
bool ResolveAll(void* handle, EntryPoints& api) {
    bool all = true;
// ResolveSymbol is written before "&& all", so one failure does not short-circuit the rest. If
// curl_url is missing, the later names are still filled in and the result is false.
#define RESOLVE_ENTRY(name) all = sys::ResolveSymbol(handle, #name, api.name) && all;
    CURL_FIXED_ENTRY_POINTS(RESOLVE_ENTRY)
    CURL_VARIADIC_ENTRY_POINTS(RESOLVE_ENTRY)
#undef RESOLVE_ENTRY
    return all;
}

// Process-wide: the library is loaded once for the run (handles and callbacks may outlive any owner).
constinit sys::SharedLibrary<EntryPoints> g_library(curllibrary::kCurlLibraryName, ResolveAll);

// Null here means the library is unavailable, and each shim below treats that as its failure case.
const EntryPoints* Api() { return g_library.Get(); }

// A function pointer of any type, passed on as it came.
using AnyFunction = void (*)();

}  // namespace

namespace curllibrary {

// Goes through the same g_library.Get() that the shims use, so true means later calls reach the
// library.
bool Load() {
    return g_library.Get() != nullptr;
}

}  // namespace curllibrary

// The entry points the HTTP client links against. The names are in
// parentheses: curl.h defines the variadic ones as macros too.
extern "C" {

// Without the library this reports CURLE_FAILED_INIT, the same code that curl_easy_pause and
// curl_easy_setopt return in that case.
CURLcode(curl_global_init)(long flags) {
    const EntryPoints* a = Api();
    return a ? a->curl_global_init(flags) : CURLE_FAILED_INIT;
}

// A null pointer or a missing library makes this a no-op, so freeing is harmless either way.
void(curl_free)(void* p) {
    if (!p) return;
    if (const EntryPoints* a = Api()) a->curl_free(p);
}

curl_slist*(curl_slist_append)(curl_slist* list, const char* data) {
    const EntryPoints* a = Api();
    return a ? a->curl_slist_append(list, data) : nullptr;
}

void(curl_slist_free_all)(curl_slist* list) {
    if (!list) return;
    if (const EntryPoints* a = Api()) a->curl_slist_free_all(list);
}

CURL*(curl_easy_init)() {
    const EntryPoints* a = Api();
    return a ? a->curl_easy_init() : nullptr;
}

void(curl_easy_cleanup)(CURL* curl) {
    if (!curl) return;
    if (const EntryPoints* a = Api()) a->curl_easy_cleanup(curl);
}

CURLcode(curl_easy_pause)(CURL* handle, int bitmask) {
    const EntryPoints* a = Api();
    return a ? a->curl_easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    const EntryPoints* a = Api();
    if (!a) return CURLE_FAILED_INIT;
    // The argument's type follows from the option's range.
    va_list args;
    // The extra argument must be read with exactly its promoted type; reading a curl_off_t as long
    // would be wrong where long is 32 bits.
    va_start(args, option);
    CURLcode rc;
    // curl numbers each option from a base that marks its argument type. An option below
    // CURLOPTTYPE_OBJECTPOINT takes a long. An option at CURLOPTTYPE_OBJECTPOINT + 2 falls into
    // the second branch and is read as void*, and string and list options share that base.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = a->curl_easy_setopt(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        rc = a->curl_easy_setopt(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        // Callbacks are read and forwarded as AnyFunction without a conversion to their own type.
        rc = a->curl_easy_setopt(curl, option, va_arg(args, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        rc = a->curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
    } else {
        // From CURLOPTTYPE_BLOB upward, the argument is a curl_blob pointer.
        rc = a->curl_easy_setopt(curl, option, va_arg(args, curl_blob*));
    }
    va_end(args);
    return rc;
}

CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    const EntryPoints* a = Api();
    if (!a) return CURLE_FAILED_INIT;
    // Every kind of information is written through a pointer.
    va_list args;
    va_start(args, info);
    // Every info kind takes a single pointer argument, so one void* read covers long*, char** and
    // the rest, whatever they point to.
    void* out = va_arg(args, void*);
    va_end(args);
    return a->curl_easy_getinfo(curl, info, out);
}

CURLM*(curl_multi_init)() {
    const EntryPoints* a = Api();
    return a ? a->curl_multi_init() : nullptr;
}

// Each multi shim reports CURLM_BAD_HANDLE when the library is unavailable.
CURLMcode(curl_multi_cleanup)(CURLM* multi) {
    const EntryPoints* a = Api();
    return a ? a->curl_multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_add_handle)(CURLM* multi, CURL* easy) {
    const EntryPoints* a = Api();
    return a ? a->curl_multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_remove_handle)(CURLM* multi, CURL* easy) {
    const EntryPoints* a = Api();
    return a ? a->curl_multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode(curl_multi_perform)(CURLM* multi, int* running) {
    const EntryPoints* a = Api();
    if (!a) {
        // A zero count of running transfers lets a caller's loop that runs while transfers remain
        // come to an end.
        if (running) *running = 0;
        return CURLM_BAD_HANDLE;
    }
    return a->curl_multi_perform(multi, running);
}

CURLMcode(curl_multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* ret) {
    const EntryPoints* a = Api();
    if (!a) {
        // ret is zeroed, which reads as no descriptors ready after the wait.
        if (ret) *ret = 0;
        return CURLM_BAD_HANDLE;
    }
    return a->curl_multi_poll(multi, extra, count, timeoutMs, ret);
}

CURLMsg*(curl_multi_info_read)(CURLM* multi, int* queued) {
    const EntryPoints* a = Api();
    if (!a) {
        // Reports an empty queue, with no message and a count of zero.
        if (queued) *queued = 0;
        return nullptr;
    }
    return a->curl_multi_info_read(multi, queued);
}

CURLSH*(curl_share_init)() {
    const EntryPoints* a = Api();
    return a ? a->curl_share_init() : nullptr;
}

CURLSHcode(curl_share_setopt)(CURLSH* share, CURLSHoption option, ...) {
    const EntryPoints* a = Api();
    if (!a) return CURLSHE_INVALID;
    va_list args;
    va_start(args, option);
    CURLSHcode rc;
    // Share options differ in their argument type, so each is read with its own type.
    switch (option) {
        case CURLSHOPT_SHARE:
        case CURLSHOPT_UNSHARE:
            // curl_lock_data is an enum and is passed as int through the ellipsis, so it is read
            // as int.
            rc = a->curl_share_setopt(share, option, va_arg(args, int));  // a curl_lock_data
            break;
        case CURLSHOPT_LOCKFUNC:
        case CURLSHOPT_UNLOCKFUNC:
            rc = a->curl_share_setopt(share, option, va_arg(args, AnyFunction));
            break;
        default:
            // The other options, such as the user data pointer, take a pointer.
            rc = a->curl_share_setopt(share, option, va_arg(args, void*));
            break;
    }
    va_end(args);
    return rc;
}

CURLU*(curl_url)() {
    const EntryPoints* a = Api();
    return a ? a->curl_url() : nullptr;
}

// Null handles and a missing library are both no-ops.
void(curl_url_cleanup)(CURLU* handle) {
    if (!handle) return;
    if (const EntryPoints* a = Api()) a->curl_url_cleanup(handle);
}

CURLUcode(curl_url_get)(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    const EntryPoints* a = Api();
    if (!a) {
        // part is cleared so the caller never reads or frees an unset pointer after the error.
        if (part) *part = nullptr;
        return CURLUE_OUT_OF_MEMORY;
    }
    return a->curl_url_get(handle, what, part, flags);
}

CURLUcode(curl_url_set)(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    const EntryPoints* a = Api();
    // Without the library this returns the same CURLUE_OUT_OF_MEMORY code that curl_url_get uses.
    return a ? a->curl_url_set(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
