/*
 * Supplies the gsapi_* functions as ordinary extern "C" definitions that forward to a Ghostscript
 * shared library loaded at run time, so the wrapper links against these names rather than against
 * the library itself. One X-macro list of entry-point names generates both the EntryPoints table
 * of typed function pointers and ResolveAll, which fills that table. The process-wide g_library
 * keeps the loaded library and its table; Api() returns that table, or null when no usable table
 * is available. Every forwarder asks Api() first. With no table it returns a failure value, or
 * does nothing when the function returns void; otherwise it passes its arguments through
 * unchanged.
 */
#include "platform/ghostscript/GsLibrary.h"


#include <ghostscript/iapi.h>
#include <ghostscript/ierrors.h>

#include "platform/ghostscript/GS.h"
#include "platform/sys/SharedLibrary.h"

namespace {

// The entry points, resolved from the loaded library.
#define GS_ENTRY_POINTS(X)                                                                                             \
    X(gsapi_revision)                                                                                                  \
    X(gsapi_new_instance)                                                                                              \
    X(gsapi_delete_instance)                                                                                           \
    X(gsapi_set_stdio_with_handle)                                                                                     \
    X(gsapi_set_poll_with_handle)                                                                                      \
    X(gsapi_register_callout)                                                                                          \
    X(gsapi_deregister_callout)                                                                                        \
    X(gsapi_set_default_device_list)                                                                                   \
    X(gsapi_set_arg_encoding)                                                                                          \
    X(gsapi_init_with_args)                                                                                            \
    X(gsapi_run_string_begin)                                                                                          \
    X(gsapi_run_string_continue)                                                                                       \
    X(gsapi_run_string_end)                                                                                            \
    X(gsapi_run_string_with_length)                                                                                    \
    X(gsapi_run_string)                                                                                                \
    X(gsapi_run_file)                                                                                                  \
    X(gsapi_exit)                                                                                                      \
    X(gsapi_set_param)                                                                                                 \
    X(gsapi_get_param)                                                                                                 \
    X(gsapi_add_control_path)                                                                                          \
    X(gsapi_remove_control_path)                                                                                       \
    X(gsapi_purge_control_paths)                                                                                       \
    X(gsapi_activate_path_control)                                                                                     \
    X(gsapi_is_path_control_active)

// One pointer per listed name. Each is typed with decltype of the extern "C" function below, which
// has the iapi.h signature, so a call through it takes exactly the forwarder's arguments. Every
// pointer starts null until ResolveAll fills it.
struct EntryPoints {
#define GS_ENTRY_FIELD(name) decltype(&::name) name = nullptr;
    GS_ENTRY_POINTS(GS_ENTRY_FIELD)
#undef GS_ENTRY_FIELD
};

// Looks up every name, even after one has failed: the ResolveSymbol call sits left of `&& all`, so
// it runs before the flag is tested. If gsapi_exit is missing, for example, all becomes false but
// the names after it are still resolved. The function returns true only when every name resolved,
// and #name turns each entry into its symbol string.
bool ResolveAll(void* handle, EntryPoints& api) {
    bool all = true;
#define RESOLVE_ENTRY(name) all = sys::ResolveSymbol(handle, #name, api.name) && all;
    GS_ENTRY_POINTS(RESOLVE_ENTRY)
#undef RESOLVE_ENTRY
    return all;
}

// Process-wide: the library is loaded once for the run (instances and callbacks may outlive any owner).
constinit sys::SharedLibrary<EntryPoints> g_library(kGSLibraryName, ResolveAll);

// Null means no usable library. Each forwarder below tests this before calling through a pointer.
const EntryPoints* Api() { return g_library.Get(); }

}  // namespace

namespace gslibrary {

// Makes the same test the forwarders make, so a caller can learn whether the library is usable
// before starting any instance.
bool Load() {
    return g_library.Get() != nullptr;
}

}  // namespace gslibrary

// The entry points the wrapper links against.
extern "C" {

// Without the library this returns 1 and leaves *pr untouched. Ghostscript's revision call returns
// 0 on success, so any nonzero value tells the caller the structure was not filled.
int gsapi_revision(gsapi_revision_t* pr, int len) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_revision(pr, len) : 1;
}

// On failure *pinstance is set to null, so a caller that reads the handle without checking the
// code sees no instance rather than a stale value.
int gsapi_new_instance(void** pinstance, void* caller_handle) {
    const EntryPoints* a = Api();
    if (!a) {
        if (pinstance) *pinstance = nullptr;
        return gs_error_Fatal;
    }
    return a->gsapi_new_instance(pinstance, caller_handle);
}

// The void entry points (this one, deregister_callout, purge and activate) simply do nothing
// without the library. There is no code to return.
void gsapi_delete_instance(void* instance) {
    if (const EntryPoints* a = Api()) a->gsapi_delete_instance(instance);
}

int gsapi_set_stdio_with_handle(void* instance, int (*stdin_fn)(void*, char*, int),
                                int (*stdout_fn)(void*, const char*, int), int (*stderr_fn)(void*, const char*, int),
                                void* caller_handle) {
    // gs_error_Fatal is negative, and Ghostscript callers take negative codes as errors. Each int
    // forwarder with no library fails this way, except gsapi_revision and
    // gsapi_is_path_control_active.
    const EntryPoints* a = Api();
    return a ? a->gsapi_set_stdio_with_handle(instance, stdin_fn, stdout_fn, stderr_fn, caller_handle)
             : gs_error_Fatal;
}

int gsapi_set_poll_with_handle(void* instance, int (*poll_fn)(void*), void* caller_handle) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_set_poll_with_handle(instance, poll_fn, caller_handle) : gs_error_Fatal;
}

int gsapi_register_callout(void* instance, gs_callout callout, void* callout_handle) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_register_callout(instance, callout, callout_handle) : gs_error_Fatal;
}

void gsapi_deregister_callout(void* instance, gs_callout callout, void* callout_handle) {
    if (const EntryPoints* a = Api()) a->gsapi_deregister_callout(instance, callout, callout_handle);
}

int gsapi_set_default_device_list(void* instance, const char* list, int listlen) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_set_default_device_list(instance, list, listlen) : gs_error_Fatal;
}

int gsapi_set_arg_encoding(void* instance, int encoding) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_set_arg_encoding(instance, encoding) : gs_error_Fatal;
}

// The argument vector passes straight through. The process-wide library is the only Ghostscript
// that runs a job in this process.
int gsapi_init_with_args(void* instance, int argc, char** argv) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_init_with_args(instance, argc, argv) : gs_error_Fatal;
}

int gsapi_run_string_begin(void* instance, int user_errors, int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_string_begin(instance, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_run_string_continue(void* instance, const char* str, unsigned int length, int user_errors,
                              int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_string_continue(instance, str, length, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_run_string_end(void* instance, int user_errors, int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_string_end(instance, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_run_string_with_length(void* instance, const char* str, unsigned int length, int user_errors,
                                 int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_string_with_length(instance, str, length, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_run_string(void* instance, const char* str, int user_errors, int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_string(instance, str, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_run_file(void* instance, const char* file_name, int user_errors, int* pexit_code) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_run_file(instance, file_name, user_errors, pexit_code) : gs_error_Fatal;
}

int gsapi_exit(void* instance) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_exit(instance) : gs_error_Fatal;
}

int gsapi_set_param(void* instance, const char* param, const void* value, gs_set_param_type type) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_set_param(instance, param, value, type) : gs_error_Fatal;
}

int gsapi_get_param(void* instance, const char* param, void* value, gs_set_param_type type) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_get_param(instance, param, value, type) : gs_error_Fatal;
}

int gsapi_add_control_path(void* instance, int type, const char* path) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_add_control_path(instance, type, path) : gs_error_Fatal;
}

int gsapi_remove_control_path(void* instance, int type, const char* path) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_remove_control_path(instance, type, path) : gs_error_Fatal;
}

void gsapi_purge_control_paths(void* instance, int type) {
    if (const EntryPoints* a = Api()) a->gsapi_purge_control_paths(instance, type);
}

void gsapi_activate_path_control(void* instance, int enable) {
    if (const EntryPoints* a = Api()) a->gsapi_activate_path_control(instance, enable);
}

// Without a library this reports 0, the same answer as "path control is not active".
int gsapi_is_path_control_active(void* instance) {
    const EntryPoints* a = Api();
    return a ? a->gsapi_is_path_control_active(instance) : 0;
}

}  // extern "C"
