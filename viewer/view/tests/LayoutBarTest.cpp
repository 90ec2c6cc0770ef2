// The page view's services in its frame, on TeX documents on the offscreen
// platform: the Layout Bar command opens and removes the bar, the position
// pane gives millimetres on the page, the page slider moves the page once
// its slider rests, the Ghostscript check asks before it opens anything,
// and the first run is recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "platform/sys/Registry.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/MessageBox.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/QtTestTools.h"
#include "testsupport/TestTools.h"
#include "viewer/res/AppStrings.h"
#include "viewer/frames/ChildFrame.h"
#include "viewer/res/FrameIds.h"
#include "viewer/frames/InPlaceFrame.h"
#include "viewer/frames/MainFrame.h"
#include "viewer/frames/SizingTabBar.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/ContentsView.h"
#include "viewer/view/LayoutBarHost.h"
#include "viewer/view/PageSliderDlg.h"
#include "viewer/view/PostScriptPage.h"
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/ViewGeometry.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/view/tests/ViewTestSupport.h"
#include "viewer/res/ViewerStrings.h"

namespace fs = std::filesystem;

namespace {

// Takes the place of a menu or status-bar item in an update-command-UI call and keeps what the
// handler did: enabled is 1 or 0 after Enable, and text is the last SetText. The values -1 and
// "(unset)" mean the handler never called them.
class RecordingCmdUI : public CCmdUI {
public:
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetText(const char* t) override { text = t; }
    int enabled = -1;
    std::string text = "(unset)";
};

// PositionText turns pixels into millimetres at the given resolution, and in these cases 960000
// works as 96 pixels an inch. So 300 px is 300 / 96 = 3.125 in = 79.375 mm, shown with one decimal
// as 79.4mm. Likewise 192 px is 2 in = 50.8 mm.
TEST(PositionPane, MillimetresOnTheShownPage) {
    struct Case {
        int x, y, resolution;
        const char* text;
    } cases[] = {
        {300, 0, 960000, "(79.4mm,0.0mm)"},      // 300 / 96 inch
        {96, 192, 960000, "(25.4mm,50.8mm)"},
        {1, 2, 960000, "(0.3mm,0.5mm)"},
        {-10, 5, 960000, "(-2.5mm,1.3mm)"},      // left of the page: truncated towards 0
        {600, 3000, 3000000, "(50.8mm,254.0mm)"},  // 300 dpi
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(viewgeo::PositionText(c.x, c.y, c.resolution, c.resolution)), c.text) << c.x;
}

// The stored width is kept when it is positive and narrower than the page area, as 250 of 700 is.
// A width as wide as the area or wider, zero, or negative falls back to 200.
TEST(LayoutBarWidth, TheStoredWidthUnlessItDoesNotFit) {
    EXPECT_EQ(LayoutBarWidth(250, 700), 250);
    EXPECT_EQ(LayoutBarWidth(5000, 700), 200);
    EXPECT_EQ(LayoutBarWidth(700, 700), 200);
    EXPECT_EQ(LayoutBarWidth(0, 700), 200);
    EXPECT_EQ(LayoutBarWidth(-5, 700), 200);
}

// The documents are made once for the whole suite. Each test gets a fresh application, main frame
// and profile; message boxes are answered with the answer field, and shell launches are recorded
// in started instead of run.
class Services : public ::testing::Test {
protected:
    // The TeX loop counts \n up to 6 and ejects a page after each line but the last, so doc.dvi
    // has six pages, Page 1 to Page 6. The file one.dvi has a single page.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TestEnvironment;
        const std::string text =
            "\\newcount\\n \\n=0\n\\loop \\advance\\n by 1 \\centerline{Page \\the\\n}\n"
            "\\ifnum\\n<6 \\vfill\\eject \\repeat\n\\bye\n";
        // ASSERT_NO_FATAL_FAILURE in this void function returns at once when the TeX run fails, so
        // no later step works on a missing document.
        ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(*dir_, text));
        ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(*dir_, "\\centerline{Alone}\\bye\n", "one"));
        // The contents file sits beside doc.dvi with the same stem. Its title is what the layout
        // bar's contents tab shows, checked as "Six pages" below.
        std::ofstream(dir_->File("doc.toc")) << "<TOC><META><TI>Six pages</TI></META><CONTENT>"
                                                "1 <PAGE IMGSTART=4><TI>Four</TI></CONTENT>";
        TestApp();
    }
    static void TearDownTestSuite() { delete dir_; }

    // The stored configuration is reset so that a value a test wrote, such as the layout bar's
    // Show flag, does not carry into the next test.
    void SetUp() override {
        dir_->ResetConfig();
        // Every message box records its text in questions and returns answer, which a test sets
        // before the call that asks.
        AfxSetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            questions.push_back(r.text);
            return answer;
        });
        shellBefore = sys::SetShellLauncher([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        });
        app_ = NewTestApplication();
        app_->SetRegistryKey(CVrViewerApp::kRegistryKey);
        app_->SetAppProfile();
        AfxRegisterViewerStrings();
        app_->AddViewerTemplate();
        main_ = app_->MakeMainFrame();
        ASSERT_NE(main_, nullptr);
        main_->GetWidget()->resize(1000, 760);
        main_->ShowWindow(SW_SHOW);
        life_ = main_->GetGuard();
    }
    // The documents are closed and the main window destroyed only while the window still exists.
    // Queued events are pumped before and after the application is deleted, and then every hook
    // set in SetUp or a test is reset.
    void TearDown() override {
        if (!life_.expired()) {
            app_->CloseAllDocuments(FALSE);
            main_->DestroyWindow();
        }
        PumpUntilQueuedRan();
        delete app_;
        PumpUntilQueuedRan();
        sys::SetShellLauncher(shellBefore);
        SetGhostscriptProbe(nullptr);
        AfxSetMessageBoxAnswerer(nullptr);
        AfxSetDialogAnswerer(nullptr);
    }

    // Opens a document through the application and returns its first view once three things hold:
    // the document's worker has finished, the view's initial position is set, and queued work has
    // run. Any failure along the way gives nullptr, which callers assert against.
    CVrViewerView* Open(const std::string& name) {
        auto* doc = dynamic_cast<CVrViewerDoc*>(app_->OpenDocumentFile(dir_->File(name).c_str()));
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* view = dynamic_cast<CVrViewerView*>(doc->GetViews().front());
        if (!PumpUntil([&] { return doc->WaitWorker(0) && view->IsInitialViewEstablished(); })) return nullptr;
        if (!PumpUntilQueuedRan()) return nullptr;
        return view;
    }
    static CChildFrame* FrameOf(CVrViewerView* view) { return dynamic_cast<CChildFrame*>(view->GetParentFrame()); }
    // Page numbers from the view status count from zero, so the slider's page 5 reads back here as
    // 4.
    int Page(CVrViewerView* view) {
        ViewStatus vs;
        view->GetViewStatus(vs);
        return vs.page;
    }

    static inline testsupport::TestEnvironment* dir_ = nullptr;
    CVrViewerApp* app_ = nullptr;
    CMainFrame* main_ = nullptr;
    WndGuard life_;
    sys::ShellLauncher shellBefore;
    std::vector<std::string> questions;
    std::vector<std::vector<std::string>> started;
    int answer = IDOK;
};

TEST_F(Services, TheLayoutBarCommandOpensTheBarAndTwoTogglesRestoreTheFrame) {
    CVrViewerView* view = Open("doc.dvi");
    ASSERT_NE(view, nullptr);
    CChildFrame* frame = FrameOf(view);
    ASSERT_NE(frame, nullptr);
    // The view's geometry without the bar, compared after the bar is removed to show that the
    // frame is restored exactly.
    const QRect before = view->GetWidget()->geometry();
    // A stored width wider than the page area opens the bar 200 wide (or as
    // wide as its tab names need).
    view->Bar().status.width = 5000;
    view->Bar().status.viewNum = 3;
    main_->OnCommand(ID_LAYOUT_BAR);
    // The expected open width is 200, or more when the bar's vertical size asks for it because its
    // tab names need the room.
    const auto opened = [&] { return std::max<int>(200, frame->GetLayoutBar()->GetVertSize().cx); };
    // The bar is laid out through queued events, so the test pumps until the bar exists at that
    // width.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetLayoutBar() && frame->GetLayoutBar()->GetWidget()->width() == opened(); }));
    SizingTabBar* bar = frame->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWidget()->width(), opened());
    EXPECT_EQ(bar->GetActiveTab(), 0);
    EXPECT_EQ(view->Bar().status.show, 1);
    // The Show flag is written to the profile too. The default -1 tells an absent value apart from
    // a stored 0.
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Show", -1), 1u);
    // Its tabs know the page view: the contents file beside the document is
    // read, and the page-size table is there for the thumbnails.
    EXPECT_EQ(std::string(bar->GetView<CContentsView>()->GetTitle()), "Six pages");
    EXPECT_EQ(bar->GetView<CThumbnailView>()->GetVrView(), view);
    EXPECT_EQ(view->Thumbnails().Table().size(), 6u);
    EXPECT_LT(view->GetWidget()->width(), before.width());
    // Kept for a look: the frame with the thumbnails tab.
    bar->SelectTab(1);
    // Waits until the thumbnails' draw timer has stopped, so the saved picture shows the
    // thumbnails drawn.
    PumpUntil([&] { return !bar->GetView<CThumbnailView>()->HasTimer(CThumbnailView::ID_THUMBNAIL_DRAW_TIMER); });
    PumpUntilQueuedRan();
    fs::create_directories(VELORAN_BINARY_DIR "/artefacts");
    main_->GetWidget()->grab().save(VELORAN_BINARY_DIR "/artefacts/layout-bar.png");
    // Goes back to the contents tab before the bar is removed; the bar that comes back with the
    // second document is expected on tab 0.
    bar->SelectTab(0);

    // The command again (from the page view's frame) removes the bar.
    main_->OnCommand(ID_LAYOUT_BAR);
    // Removing the bar also goes through queued events. The pump ends once the bar is gone and the
    // view has its old geometry back.
    EXPECT_TRUE(PumpUntil([&] { return !frame->GetLayoutBar() && view->GetWidget()->geometry() == before; }));
    EXPECT_EQ(frame->GetLayoutBar(), nullptr);
    EXPECT_EQ(view->Bar().status.show, 0);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Show", -1), 0u);
    EXPECT_EQ(view->GetWidget()->geometry(), before);

    // A stored width that fits is used; the bar comes back with a new document
    // when it was left shown.
    view->Bar().status.width = 260;
    main_->OnCommand(ID_LAYOUT_BAR);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetLayoutBar() && frame->GetLayoutBar()->GetWidget()->width() == 260; }));
    ASSERT_NE(frame->GetLayoutBar(), nullptr);
    EXPECT_EQ(frame->GetLayoutBar()->GetWidget()->width(), 260);
    // The Show flag is 1 again from the command above, so the new document's frame opens with the
    // bar.
    CVrViewerView* second = Open("one.dvi");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(FrameOf(second)->GetLayoutBar(), nullptr);
    EXPECT_EQ(FrameOf(second)->GetLayoutBar()->GetActiveTab(), 0);
}

// The pointer is put 300 px right of and 96 px below the page area's corner. At 96 pixels an inch
// that is 79.4 mm across and 25.4 mm down.
TEST_F(Services, ThePositionPaneGivesMillimetresUnderThePointer) {
    CVrViewerView* view = Open("doc.dvi");
    ASSERT_NE(view, nullptr);
    RECT area;
    view->GetPageAreaRect(&area);
    QCursor::setPos(view->GetWidget()->mapToGlobal(QPoint(area.left + 300, area.top + 96)));
    RecordingCmdUI ui(ID_INDICATOR_POSITION);
    // A true return shows that the view handled the position pane's update itself.
    ASSERT_TRUE(view->OnCmdMsg(ID_INDICATOR_POSITION, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, 1);
    EXPECT_EQ(ui.text, "(79.4mm,25.4mm)");
    // Scrolled right and down, the pane measures on the page.
    ViewRequest r;
    // With the view scrolled 192 px down, the same pointer lies 96 + 192 = 288 px = 3 in down the
    // page, which gives 76.2 mm. The x value is unchanged.
    r.scrollY = 192;
    view->SetStatus(r);
    RecordingCmdUI scrolled(ID_INDICATOR_POSITION);
    view->OnCmdMsg(ID_INDICATOR_POSITION, CN_UPDATE_COMMAND_UI, &scrolled, nullptr);
    EXPECT_EQ(scrolled.text, "(79.4mm,76.2mm)");
}

TEST_F(Services, ThePageSliderMovesThePageOnceItRestsAndNotWhileHeld) {
    CVrViewerView* one = Open("one.dvi");
    ASSERT_NE(one, nullptr);
    // one.dvi has a single page, so the go-to-page command is disabled for it.
    RecordingCmdUI disabled(ID_GOTO_PAGE);
    one->OnCmdMsg(ID_GOTO_PAGE, CN_UPDATE_COMMAND_UI, &disabled, nullptr);
    EXPECT_EQ(disabled.enabled, 0);

    CVrViewerView* view = Open("doc.dvi");
    ASSERT_NE(view, nullptr);
    RecordingCmdUI enabled(ID_GOTO_PAGE);
    view->OnCmdMsg(ID_GOTO_PAGE, CN_UPDATE_COMMAND_UI, &enabled, nullptr);
    EXPECT_EQ(enabled.enabled, 1);

    int pageWhileHeld = -1, pageAfterRest = -1, historyAfterRest = -1, historyLater = -1;
    std::string shownMax;
    // The answerer runs while the go-to-page dialog is open, and its return value is taken as the
    // dialog's result. Every check inside it therefore happens before OnCommand returns.
    AfxSetDialogAnswerer([&](UINT id, QDialog& dialog) {
        EXPECT_EQ(id, 198u);
        auto* slider = dialog.findChild<QSlider*>();
        if (!slider) return IDCANCEL;
        // The slider spans the six pages, from 1 to 6, and starts at the page shown, which is the
        // first.
        EXPECT_EQ(slider->minimum(), 1);
        EXPECT_EQ(slider->maximum(), 6);
        EXPECT_EQ(slider->value(), 1);
        for (auto* e : dialog.findChildren<QLineEdit*>())
            if (e->text() == "6") shownMax = "6";
        // The person drags the handle to page 5 and holds it there.
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
        QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
        EXPECT_TRUE(slider->isSliderDown());
        slider->setSliderPosition(5);
        QTest::qWait(900);  // past the settle timer (500 ms): a held handle must not move the page
        pageWhileHeld = Page(view);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, handle.center());
        slider->setSliderDown(false);
        // Slider page 5 is zero-based page 4; the pump gives the settle timer up to 3000 ms to
        // move the page.
        PumpUntil([&] { return Page(view) == 4; }, 3000);
        pageAfterRest = Page(view);
        // The history length right after the move. It must not grow while the slider rests.
        historyAfterRest = int(view->History().List().Count());
        // No further moves while the slider rests.
        QTest::qWait(1200);  // two settle times more: a resting slider must not move it again
        historyLater = int(view->History().List().Count());
        // The keyboard: End, then OK.
        QTest::keyClick(slider, Qt::Key_End);
        EXPECT_EQ(slider->value(), 6);
        return IDOK;
    });
    main_->OnCommand(ID_GOTO_PAGE);
    EXPECT_EQ(shownMax, "6");
    // 0 means the first page was still shown while the handle was held past the settle time.
    EXPECT_EQ(pageWhileHeld, 0);
    EXPECT_EQ(pageAfterRest, 4);
    EXPECT_EQ(historyLater, historyAfterRest);
    // OK shows the slider's page.
    EXPECT_EQ(Page(view), 5);
}

// Each check's question goes to questions and each launch to started through the hooks from SetUp.
// The probe decides whether the library counts as loadable.
TEST_F(Services, TheGhostscriptCheckAsksAndOpensTheDownloadPageOnlyOnYes) {
    CVrViewerView* view = Open("doc.dvi");
    ASSERT_NE(view, nullptr);
    bool loads = false;
    SetGhostscriptProbe([&] { return loads; });
    // A DVI document needs no Ghostscript.
    view->Preferences().CheckGhostscriptInstalled();
    EXPECT_TRUE(questions.empty());

    // Switching the view to PostScript runs the check by itself. The default answer IDOK lets it
    // ask once and open nothing.
    view->SetDocType(kDocPs);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Ghostscript library was not installed to system."), std::string::npos);
    EXPECT_TRUE(started.empty());

    answer = IDNO;
    view->Preferences().CheckGhostscriptInstalled();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(started.empty());

    answer = IDYES;
    view->Preferences().CheckGhostscriptInstalled();
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].size(), 2u);
    EXPECT_EQ(started[0][0], "xdg-open");
    EXPECT_EQ(started[0][1].rfind("https://", 0), 0u);

    // With the library there, nothing is asked.
    loads = true;
    view->Preferences().CheckGhostscriptInstalled();
    EXPECT_EQ(questions.size(), 3u);
    // The real library of this machine loads.
    SetGhostscriptProbe(nullptr);
    view->Preferences().CheckGhostscriptInstalled();
    EXPECT_EQ(questions.size(), 3u);
    view->SetDocType(kDocDvi);
}

// The first-run flag lives under the installation key of the LocalMachine root. With m_firstRun
// set, opening a document turns its TRUE into FALSE.
TEST_F(Services, TheFirstRunIsRecordedInTheUsersStore) {
    sys::Registry& reg = sys::Registry::Default();
    ASSERT_TRUE(reg.CreateKey(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey));
    ASSERT_TRUE(reg.SetString(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey, "FirstRunning", "TRUE"));
    app_->m_firstRun = 1;
    CVrViewerView* view = Open("doc.dvi");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        return reg.GetString(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey, "FirstRunning") == "FALSE";
    }));
    EXPECT_EQ(reg.GetString(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey, "FirstRunning"), "FALSE");
    // Written to the file of the user's own store.
    const std::vector<unsigned char> file = testsupport::ReadFile(reg.FileOf(sys::RegRoot::LocalMachine));
    EXPECT_NE(std::string(file.begin(), file.end()).find("FALSE"), std::string::npos);

    // Without the installation's key nothing is made.
    ASSERT_TRUE(reg.DeleteValue(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey, "FirstRunning"));
    ASSERT_TRUE(reg.DeleteKey(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey));
    view->Preferences().FinishFirstRun();
    EXPECT_FALSE(reg.KeyExists(sys::RegRoot::LocalMachine, CVrViewerApp::kInstallKey));
}

}  // namespace
