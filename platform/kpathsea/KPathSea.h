// KPathSea: TeX file lookup through the kpathsea library, loaded at run time
// from a configured path. Font generation is off, so a lookup never starts a
// program. Calls are serialised: the library keeps global state.
#pragma once

#include <condition_variable>
#include <mutex>

// The system's kpathsea library; dlopen's search order finds it when no
// folder is given.
inline constexpr const char kKPathSeaLibraryName[] = "libkpathsea.so.6";

class KPathSea {
public:
    KPathSea();
    ~KPathSea();

    KPathSea(const KPathSea&) = delete;
    KPathSea& operator=(const KPathSea&) = delete;

    // Loads the library at dllPath (a file name alone uses the system's search
    // order) and initialises it. programName names the program to kpathsea
    // (its "progname"); null takes the executable's own name. On failure the
    // object stays unloaded. Loading again first unloads.
    void LoadKPathSeaDLLInit(const char* dllPath, const char* programName);
    void UnloadKPathSeaDLL();
    int IsKPathSeaDLLLoaded() const { return m_library != nullptr; }
    // Starts kpathsea's own start-up (its configuration and file lists, read
    // by the first lookup) on a thread of its own, once per loaded library:
    // the first lookup a document makes then finds it done, or waits for it.
    // Unloading waits for that thread; a finished one leaves nothing to join.
    void PrepareLookups();

    // Full path of the TFM file fileName ("cmr10.tfm"), or null when it is not
    // found or nothing is loaded. The text stays valid on the calling thread
    // until its next lookup.
    const char* KPSEFindTfm(const char* fileName);
    // Likewise for a virtual font file ("ptmr8t.vf").
    const char* KPSEFindVf(const char* fileName);

private:
    struct Api;

    const char* Find(const char* fileName, int format);

    void* m_library; // dlopen handle; null when not loaded
    Api* m_api;
    std::mutex m_prepareLock;
    std::condition_variable m_prepareEnded;
    bool m_preparing = false;  // the preparation runs (guarded by m_prepareLock)
    bool m_prepared = false;   // the loaded library was prepared (likewise)
};
