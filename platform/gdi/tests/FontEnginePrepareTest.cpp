// Faces listed on a thread of their own while the program goes on: what the
// program asks meanwhile waits for the listing and sees every face. As in the
// program's start, the system's font configuration is being read on another
// thread meanwhile: the listing waits for that reading.
#include <thread>

#include "platform/gdi/tests/FontTestSupport.h"

using namespace fonttest;

TEST(FontEnginePrepare, LookupsDuringTheListingSeeEveryFace) {
    ASSERT_FALSE(Kpsewhich("cmr10.pfb").empty()) << "texlive-base is needed";
    FontEngine::PrepareConfiguration();
    FontEngine::PrepareFaces();
    FontEngine::PrepareFaces();  // one listing per process
    // A worker and this thread ask at once, while the listing may still run.
    size_t workerFaces = 0;
    std::thread worker([&] { workerFaces = Enumerate("CMMI10").size(); });
    EXPECT_EQ(Enumerate("CMR10").size(), 1u);
    EXPECT_GE(Enumerate("DejaVu Sans").size(), 4u);
    worker.join();
    FontEngine::WaitForConfiguration();
    EXPECT_EQ(workerFaces, 1u);
    EXPECT_TRUE(InkOf(Draw(Font("CMR10", -20), u"Tex").mask).any);
}
