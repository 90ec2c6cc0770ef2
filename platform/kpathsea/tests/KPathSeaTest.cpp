/*
 * Tests that a KPathSea object finds TeX font metric and virtual font files only while its library
 * is loaded, and returns null for missing fonts, empty or null names, bad library paths and
 * unloaded objects. Each test loads the library with LoadKPathSeaDLLInit, makes lookups through
 * KPSEFindTfm and KPSEFindVf, and may unload and load again. Further tests check that two objects
 * can load and unload independently, that concurrent lookups on one object each get their own
 * path, and that PrepareLookups can be called repeatedly and may still be running when the object
 * is unloaded or destroyed.
 */
#include "platform/kpathsea/KPathSea.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The size check comes first so the offset s.size() - tail.size() cannot wrap below zero. For
// example, "a" against "/cmr10.tfm" returns false without calling compare.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(KPathSea, FindsTheSystemTfmAndVfAndNothingForAMissingFont) {
    KPathSea kpse;
    kpse.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
    ASSERT_TRUE(kpse.IsKPathSeaDLLLoaded());

    const char* found = kpse.KPSEFindTfm("cmr10.tfm");
    ASSERT_NE(found, nullptr);
    std::string path = found;
    // A found path must be absolute, not relative to the working directory.
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(EndsWith(path, "/cmr10.tfm")) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;

    // Font generation is off: a missing font is not made, just not found.
    EXPECT_EQ(kpse.KPSEFindTfm("vlrnosuchfont42.tfm"), nullptr);
    // Both an empty name and a null name must give null.
    EXPECT_EQ(kpse.KPSEFindTfm(""), nullptr);
    EXPECT_EQ(kpse.KPSEFindTfm(nullptr), nullptr);

    // Virtual fonts along TeX's VF path; a font without one has none.
    const char* vf = kpse.KPSEFindVf("ptmr8t.vf");
    ASSERT_NE(vf, nullptr);
    EXPECT_TRUE(EndsWith(vf, "/ptmr8t.vf")) << vf;
    EXPECT_TRUE(std::filesystem::is_regular_file(vf)) << vf;
    // cmr10 has the TFM found above but no VF, so its VF lookup must come back null.
    EXPECT_EQ(kpse.KPSEFindVf("cmr10.vf"), nullptr);
    EXPECT_EQ(kpse.KPSEFindVf(nullptr), nullptr);

    kpse.UnloadKPathSeaDLL();
    EXPECT_FALSE(kpse.IsKPathSeaDLLLoaded());
    // After unloading, every lookup answers null, even for fonts found a moment earlier.
    EXPECT_EQ(kpse.KPSEFindTfm("cmr10.tfm"), nullptr);
    EXPECT_EQ(kpse.KPSEFindVf("ptmr8t.vf"), nullptr);
}

TEST(KPathSea, BadLibraryPathsLeaveItUnloaded) {
    // Each entry must fail to load: a missing file, a real library without the expected symbols, a
    // file that is not a library, an empty name and a null name.
    const char* paths[] = {
        "/nonexistent/folder/libkpathsea.so.6", // no such file
        "libz.so.1",                            // a library, but not kpathsea
        VELORAN_SOURCE_DIR "/CMakeLists.txt",   // not a library at all
        "",
        nullptr,
    };
    for (const char* p : paths) {
        // A fresh object for each path, so one failed attempt cannot affect the next.
        KPathSea kpse;
        kpse.LoadKPathSeaDLLInit(p, nullptr);
        EXPECT_FALSE(kpse.IsKPathSeaDLLLoaded()) << (p ? p : "(null)");
        EXPECT_EQ(kpse.KPSEFindTfm("cmr10.tfm"), nullptr);
    }
    // Never loaded at all.
    KPathSea idle;
    EXPECT_EQ(idle.KPSEFindTfm("cmr10.tfm"), nullptr);
}

TEST(KPathSea, ReloadAndSecondObjectShareTheLibrary) {
    KPathSea a, b;
    a.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
    // b passes "tex" as the second argument where a passes null; both must load.
    b.LoadKPathSeaDLLInit(kKPathSeaLibraryName, "tex");
    ASSERT_TRUE(a.IsKPathSeaDLLLoaded());
    ASSERT_TRUE(b.IsKPathSeaDLLLoaded());
    a.UnloadKPathSeaDLL();
    // Unloading a must not take the library away from b.
    ASSERT_NE(b.KPSEFindTfm("cmbx10.tfm"), nullptr);
    // a can load again after its own unload while b still holds the library.
    a.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
    ASSERT_NE(a.KPSEFindTfm("cmti10.tfm"), nullptr);
}

TEST(KPathSea, ConcurrentLookupsKeepTheirOwnResults) {
    KPathSea kpse;
    kpse.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
    ASSERT_TRUE(kpse.IsKPathSeaDLLLoaded());

    const std::vector<std::string> fonts = {"cmr10", "cmmi10", "cmsy10", "cmbx12"};
    std::vector<int> failures(fonts.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < fonts.size(); ++t) {
        // t is captured by value because the loop variable changes. Each thread writes only
        // failures[t], so the counters need no lock.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The index (t + i) % 4 rotates the fonts, so at any step the threads ask for
                // different fonts. Thread 1 asks for cmmi10 at i = 0 and for cmr10 at i = 3.
                const std::string name = fonts[(t + i) % fonts.size()];
                const char* found = kpse.KPSEFindTfm((name + ".tfm").c_str());
                // The result is read after other threads have made lookups.
                std::this_thread::yield();
                // If the result lived in one buffer shared by all lookups, another thread's lookup
                // during the yield would change it, and the suffix check here would count a
                // failure.
                if (!found || !EndsWith(found, "/" + name + ".tfm")) ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (size_t t = 0; t < fonts.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace

TEST(KPathSea, PreparedLookupsAnswerAndUnloadWaitsForThePreparation) {
    {
        KPathSea kpse;
        kpse.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
        ASSERT_TRUE(kpse.IsKPathSeaDLLLoaded());
        kpse.PrepareLookups();
        // A second call while the first preparation may still be running must not break later
        // lookups.
        kpse.PrepareLookups();  // one preparation at a time
        const char* found = kpse.KPSEFindTfm("cmsy10.tfm");
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(EndsWith(found, "/cmsy10.tfm")) << found;
        // Unloading while the preparation may still run, and loading again.
        kpse.UnloadKPathSeaDLL();
        // Lookups answer null once unloaded, whatever the preparation did.
        EXPECT_EQ(kpse.KPSEFindTfm("cmsy10.tfm"), nullptr);
        kpse.LoadKPathSeaDLLInit(kKPathSeaLibraryName, nullptr);
        kpse.PrepareLookups();
    }  // destroyed while preparing
    KPathSea idle;
    // With nothing loaded, PrepareLookups has nothing to work on and must leave lookups answering
    // null.
    idle.PrepareLookups();  // nothing loaded: nothing to prepare
    EXPECT_EQ(idle.KPSEFindTfm("cmr10.tfm"), nullptr);
}
