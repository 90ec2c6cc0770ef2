// A shared library opened on first use and kept for the rest of the run, with
// its entry points resolved into a struct of function pointers.
#pragma once

#include <dlfcn.h>

#include <mutex>

namespace sys {

// Resolves the symbol name of the open library handle into fn (a function
// pointer of any type); false when the library has no such symbol.
template <class Fn>
bool ResolveSymbol(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

// The entry points Api of the library name. resolve fills an Api from the
// open library (with ResolveSymbol) and says whether every entry was found.
// The library is never unloaded: what it hands out may outlive any owner.
template <class Api>
class SharedLibrary {
public:
    using Resolver = bool (*)(void* handle, Api& api);

    constexpr SharedLibrary(const char* name, Resolver resolve) : m_name(name), m_resolve(resolve) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The entry points; null when the library or one of them is missing.
    // The first call opens the library, once for the run and every thread.
    const Api* Get() {
        std::call_once(m_once, [this] { Open(); });
        return m_loaded ? &m_api : nullptr;
    }

private:
    void Open() {
        void* handle = dlopen(m_name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return;
        Api api;
        if (!m_resolve(handle, api)) return;
        m_api = api;
        m_loaded = true;
    }

    const char* m_name;
    Resolver m_resolve;
    std::once_flag m_once;
    bool m_loaded = false;
    Api m_api{};
};

}  // namespace sys
