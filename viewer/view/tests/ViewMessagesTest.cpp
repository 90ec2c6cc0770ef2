// The boxes a document shows go through its view while it has one, from the
// UI thread and from the worker alike; once the view has gone they come in
// the application's own box.
#include <fstream>
#include <string>
#include <vector>

#include "viewer/view/tests/ViewFixture.h"

namespace fs = std::filesystem;

namespace {

// A view that keeps the boxes its document asks it for and answers them.
class AskedView : public CVrViewerView {
public:
    int ShowMessage(const CString& text, const char*, UINT) override {
        asked.push_back(text.str());
        return IDNO;
    }
    std::vector<std::string> asked;
};

class DocumentBoxes : public ViewFixture {
protected:
    static void SetUpTestSuite() { SetUpDocuments("One page.\\bye\n"); }
};

TEST_F(DocumentBoxes, GoThroughTheViewAndWithoutItToTheApplicationsBox) {
    AskedView* asked = MakeView<AskedView>();
    answer = IDNO;

    // From the worker: a file of no known kind.
    const fs::path junk = Dir() / "junk.bin";
    std::ofstream(junk) << "no document here";
    ASSERT_TRUE(doc->OnOpenDocument(junk.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return doc->WaitWorker(0); }));
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(asked->asked, std::vector<std::string>{"This document file is not supported."});

    // From the UI thread: the question before a modified document closes.
    ASSERT_NO_FATAL_FAILURE(Open(Dir() / "doc.dvi"));
    asked->asked.clear();
    doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc->SaveModified());
    const std::string question = "Do you want to save changes to doc.dvi before closing?";
    EXPECT_EQ(asked->asked, std::vector<std::string>{question});
    EXPECT_TRUE(messages.empty());

    // The view has gone: the document still asks, in the application's box.
    view->DestroyWindow();
    view = nullptr;
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(messages, std::vector<std::string>{question});
    doc->SetModifiedFlag(FALSE);
}

}  // namespace
