// The frames on a real TeX document on the offscreen platform: every menu
// item and accelerator has a route, the document frame hands the page view's
// commands on while a tab of the layout bar is active, the layout bar docks,
// sizes and switches tabs, a restored child stays a usable window, the main
// frame's menu comes back when the last document closes, and the two
// housekeeping timers.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <tiffio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include "platform/sys/Registry.h"
#include "platform/sys/TempFiles.h"
#include "platform/ui/ControlBars.h"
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
#include "viewer/view/ThumbnailView.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/ViewPendingCommands.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerMenus.h"
#include "viewer/view/tests/ViewTestSupport.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewerStrings.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under GCC the sanitizer macros mark an address or thread sanitizer build; Clang reports the same
// through __has_feature. Either way HeldBytes then reads the sanitizer's count of heap bytes in
// use.
#define VELORAN_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELORAN_SANITIZED_HEAP 1
#endif
#endif
#ifdef VELORAN_SANITIZED_HEAP
// The sanitizer runtime's count of heap bytes still allocated. It is declared only in sanitized
// builds, where that runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The page view with the viewer options command counted, which no view
// handles yet: it shows where that command arrives.
class OptionsView : public CVrViewerView {
public:
    // The handler only counts calls, so a test can tell that the command reached this page view
    // and not another target on the route.
    OptionsView() { MapCommand(ID_VIEWER_OPTIONS, [this] { ++optionsCalls; }); }
    int optionsCalls = 0;
};

// Update-UI that records what the handlers did.
class RecordingCmdUI : public CCmdUI {
public:
    // m_nID is set here because the base constructor is not given the id, and update handlers read
    // the id of the item they decide.
    explicit RecordingCmdUI(UINT id) { m_nID = id; }
    // The base Enable runs first so the usual update state is kept. The flag copies the last
    // decision: it starts true and only an Enable(FALSE) clears it.
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        enabled = on != 0;
    }
    bool enabled = true;
};

// Flattens the menu tree depth first. A submenu action is replaced by its own items, and
// separators and actions whose command id is 0 are dropped, so each entry left is a command item.
std::vector<QAction*> MenuActions(const QList<QAction*>& actions) {
    std::vector<QAction*> out;
    for (QAction* a : actions) {
        if (a->menu()) {
            auto sub = MenuActions(a->menu()->actions());
            out.insert(out.end(), sub.begin(), sub.end());
        } else if (!a->isSeparator() && AfxActionCommandId(a)) {
            out.push_back(a);
        }
    }
    return out;
}

class Frames : public ::testing::Test {
protected:
    // The folder, the documents and the message-box answer are made once and shared by every test
    // of the suite. The per-test setup only resets the configuration and builds a new application.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TestEnvironment;
        // A TeX loop that counts from 1 and ejects a page while the count is below 4. That gives
        // four pages, which the page tests address as 0 to 3.
        const std::string text =
            "\\newcount\\n \\n=0\n\\loop \\advance\\n by 1 \\centerline{Page \\the\\n}\n"
            "\\ifnum\\n<4 \\vfill\\eject \\repeat\n\\bye\n";
        // ASSERT_NO_FATAL_FAILURE stops the suite setup if running TeX failed, before any copy of
        // a missing doc.dvi is tried.
        ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(*dir_, text));
        fs::copy_file(dir_->File("doc.dvi"), dir_->File("second.dvi"));
        // A document named without an extension.
        fs::copy_file(dir_->File("doc.dvi"), dir_->File("paper"));
        // TestApp() is called before any window or answerer is installed.
        TestApp();
        // Every message box is answered OK at once, so no test blocks on one. The Save As test
        // swaps in its own answerer and puts this one back afterwards.
        AfxSetMessageBoxAnswerer([](const MessageBoxRequest&) { return IDOK; });
    }
    static void TearDownTestSuite() {
        AfxSetMessageBoxAnswerer(nullptr);
        delete dir_;
    }

    void SetUp() override {
        // Each test starts from a fresh configuration, so profile values written by one test, such
        // as zoom or the layout bar width, do not reach the next.
        dir_->ResetConfig();
        app_ = NewTestApplication();
        app_->SetRegistryKey(CVrViewerApp::kRegistryKey);
        app_->SetAppProfile();
        AfxRegisterViewerStrings();
        // The factory reads countOptions_ when a view is made, not when the template is added. A
        // test must set the flag before Open to get an OptionsView.
        app_->AddViewerTemplate([]() -> CView* {
            if (countOptions_) return new OptionsView;
            return new CVrViewerView;
        });
        main_ = app_->MakeMainFrame();
        ASSERT_NE(main_, nullptr);
        main_->GetWidget()->resize(1000, 760);
        main_->ShowWindow(SW_SHOW);
        // The guard expires when the main frame is destroyed. The active-document check test
        // relies on that, and TearDown uses it to skip closing a frame that is already gone.
        life_ = main_->GetGuard();
    }

    void TearDown() override {
        // Documents are closed and the frame destroyed only while the frame lives. The queue is
        // then pumped before and after deleting the application, so deferred deletions and queued
        // calls run while their objects still exist.
        if (!life_.expired()) {
            app_->CloseAllDocuments(FALSE);
            main_->DestroyWindow();
        }
        PumpUntilQueuedRan();
        delete app_;
        PumpUntilQueuedRan();
    }

    // Opens a document of the folder and waits until its first page shows.
    CVrViewerDoc* Open(const std::string& name) {
        // Returns null when the opened document is not a viewer document. It also returns null
        // when either wait gives up, so callers check for null instead of timing out on their own.
        auto* doc = dynamic_cast<CVrViewerDoc*>(app_->OpenDocumentFile(dir_->File(name).c_str()));
        if (!doc) return nullptr;
        CVrViewerView* view = ViewOf(doc);
        // The first page counts as shown once the document's worker check passes and the view
        // reports its initial view established.
        if (!PumpUntil([&] { return doc->WaitWorker(0) && view->IsInitialViewEstablished(); })) return nullptr;
        if (!PumpUntilQueuedRan()) return nullptr;
        return doc;
    }
    static CVrViewerView* ViewOf(CDocument* doc) {
        return doc && !doc->GetViews().empty() ? dynamic_cast<CVrViewerView*>(doc->GetViews().front()) : nullptr;
    }
    static CChildFrame* FrameOf(CDocument* doc) {
        CVrViewerView* view = ViewOf(doc);
        return view ? dynamic_cast<CChildFrame*>(view->GetParentFrame()) : nullptr;
    }
    // Sends a command the way a menu item does.
    void Command(UINT id) { main_->OnCommand(id); }

    // Whether a command id reaches a command handler, and whether an update
    // handler decides its item, starting at target.
    static bool HasCommand(CCmdTarget* target, UINT id) {
        // The handler-info block is filled in, so this asks the target for a handler rather than
        // only sending the command. A childless frame that answers a plain send still reports no
        // handler here.
        AFX_CMDHANDLERINFO info;
        return target->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
    }
    static bool HasUpdate(CCmdTarget* target, UINT id) {
        // A throwaway update UI: only the return value, whether some update handler claimed the
        // id, is used.
        RecordingCmdUI ui(id);
        return target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    }

    // Walks the menus shown and the accelerators of resource: every id is
    // routed, a pending id only to its greying (and its item greyed).
    void ExpectEveryItemRouted(CFrameWnd* frame, UINT resource) {
        // Update handlers run first so the enabled state of each action is current before pending
        // items are checked for greying.
        frame->UpdateCmdUI();
        // Menu ids are gathered so each accelerator can be checked against an existing menu item.
        std::set<UINT> ids;
        for (QAction* a : MenuActions(frame->GetBody()->menuBar()->actions())) {
            const UINT id = AfxActionCommandId(a);
            ids.insert(id);
            SCOPED_TRACE("menu item " + std::to_string(id) + " " + a->text().toStdString());
            // A pending id is still listed in the menu. It must not have a command handler yet,
            // and its item must be greyed.
            if (IsPendingCommand(id)) {
                EXPECT_FALSE(HasCommand(frame, id)) << "built: remove it from the pending list";
                EXPECT_FALSE(a->isEnabled());
            } else {
                // An id that is not pending passes if either a command handler or an update
                // handler claims it.
                EXPECT_TRUE(HasCommand(frame, id) || HasUpdate(frame, id)) << "no route";
            }
        }
        ASSERT_NE(AfxFindAccelerators(resource), nullptr);
        // Each accelerator's id must appear in the menu. It must also either be pending or reach a
        // command handler; an update handler alone is not enough here.
        for (const AccelTemplate& acc : *AfxFindAccelerators(resource)) {
            SCOPED_TRACE(std::string("accelerator ") + acc.keys);
            EXPECT_TRUE(ids.count(acc.id)) << "an accelerator without a menu item";
            EXPECT_TRUE(IsPendingCommand(acc.id) || HasCommand(frame, acc.id));
        }
        // More than three distinct ids keeps an empty or missing menu from passing with nothing
        // checked.
        EXPECT_GT(ids.size(), 3u);
    }

    static testsupport::TestEnvironment* dir_;
    // Documents open with an OptionsView.
    static inline bool countOptions_ = false;
    CVrViewerApp* app_ = nullptr;
    CMainFrame* main_ = nullptr;
    WndGuard life_;
};
// The suite's folder is created in SetUpTestSuite and deleted in TearDownTestSuite.
testsupport::TestEnvironment* Frames::dir_ = nullptr;

TEST_F(Frames, EveryMenuItemAndAcceleratorHasARoute) {
    // No document: the main frame's own menu.
    EXPECT_EQ(main_->GetMenuResourceShown(), IDR_MAINFRAME);
    ExpectEveryItemRouted(main_, IDR_MAINFRAME);

    // A document: its frame's menu, routed through the child frame and view.
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(main_->GetMenuResourceShown(), IDR_VRVIEWTYPE);
    ExpectEveryItemRouted(main_, IDR_VRVIEWTYPE);

    // The in-place frame's menu.
    CDocument* hosted = app_->m_pDocTemplate->OpenDocumentInPlace();
    ASSERT_NE(hosted, nullptr);
    auto* inPlace = dynamic_cast<CInPlaceFrame*>(ViewOf(hosted)->GetParentFrame());
    ASSERT_NE(inPlace, nullptr);
    ExpectEveryItemRouted(inPlace, IDR_VRVIEWTYPE_SRVR_IP);
    hosted->OnCloseDocument();
}

TEST_F(Frames, CommandsReachThePageViewWhileATabViewIsActive) {
    // Set before Open so the factory builds an OptionsView for this document. It is cleared again
    // once the counted view exists.
    countOptions_ = true;
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<OptionsView*>(ViewOf(doc));
    CChildFrame* frame = FrameOf(doc);
    ASSERT_TRUE(view && frame);
    // The bar is created 180 wide, and its second tab is then chosen so a thumbnail view is the
    // frame's active view.
    frame->CreateLayoutBar(180, view);
    SizingTabBar* bar = frame->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    bar->SelectTab(1);
    ASSERT_NE(dynamic_cast<CThumbnailView*>(frame->GetActiveView()), nullptr);

    // The command goes through the main frame, and the count proves it reached the page view, not
    // the active thumbnail view.
    Command(ID_VIEWER_OPTIONS);
    EXPECT_EQ(view->optionsCalls, 1);
    // Every item keeps its route.
    countOptions_ = false;
    // With a tab view active, every menu item still needs a route. Pending items must be greyed,
    // as in ExpectEveryItemRouted.
    main_->UpdateCmdUI();
    for (QAction* a : MenuActions(main_->GetBody()->menuBar()->actions())) {
        const UINT id = AfxActionCommandId(a);
        SCOPED_TRACE(id);
        if (IsPendingCommand(id)) EXPECT_FALSE(a->isEnabled());
        else EXPECT_TRUE(HasCommand(main_, id) || HasUpdate(main_, id));
    }
    // A command of the page view is enabled through the forwarding.
    for (QAction* a : main_->FindCommandActions(ID_ZOOM_150)) EXPECT_TRUE(a->isEnabled());

    // DispMag is the magnification times 100, so 200 % is 20000. fitMode 0 is a fixed zoom, 1 fit
    // width and 2 fit page. A dispMag of -1 skips the magnification check for the fit modes.
    const struct {
        UINT id;
        int dispMag, fitMode;
    } zooms[] = {
        {ID_ZOOM_200, 20000, 0}, {ID_ZOOM_150, 15000, 0}, {ID_ZOOM_120, 12000, 0}, {ID_ZOOM_100, 10000, 0},
        {ID_ZOOM_90, 9000, 0},   {ID_ZOOM_80, 8000, 0},   {ID_ZOOM_70, 7000, 0},   {ID_ZOOM_50, 5000, 0},
        {ID_FIT_WIDTH, -1, 1},   {ID_FIT_PAGE, -1, 2},    {ID_ZOOM_100, 10000, 0}, {ID_FIT_WIDTH_BUTTON, -1, 1},
    };
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.id);
        Command(z.id);
        ViewStatus vs;
        view->GetViewStatus(vs);
        EXPECT_EQ(vs.DispMagSpec, z.fitMode);
        if (z.dispMag > 0) {
            EXPECT_EQ(vs.DispMag, z.dispMag);
        }
    }
    // The page commands too, and their items follow the page view.
    Command(ID_PAGE_LAST);
    ViewStatus vs;
    view->GetViewStatus(vs);
    EXPECT_EQ(vs.page, 3);
    RecordingCmdUI next(ID_PAGE_NEXT);
    next.DoUpdate(main_, TRUE);
    EXPECT_FALSE(next.enabled);
    // The title still names the document.
    EXPECT_NE(frame->GetWindowText().str().find("doc.dvi"), std::string::npos);
    // The thumbnail view is active, yet the frame still reports the page view's document as its
    // active one.
    EXPECT_EQ(frame->GetActiveDocument(), doc);
}

TEST_F(Frames, ACommandBeforeTheViewExistsDoesNothing) {
    // A child frame loaded from the document menu with no view created in it.
    auto* frame = new CChildFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_VRVIEWTYPE, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, main_, nullptr));
    EXPECT_EQ(frame->GetView(), nullptr);
    // A plain send with no view is consumed (TRUE) and does nothing. The update is also claimed
    // and greys the item, yet HasCommand finds no handler.
    EXPECT_TRUE(frame->OnCmdMsg(ID_PAGE_NEXT, CN_COMMAND, nullptr, nullptr));
    RecordingCmdUI ui(ID_PAGE_NEXT);
    EXPECT_TRUE(frame->OnCmdMsg(ID_PAGE_NEXT, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(HasCommand(frame, ID_PAGE_NEXT));
    frame->DestroyWindow();
}

TEST_F(Frames, LayoutBarDocksLeftSizesAndSwitchesTabs) {
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    CVrViewerView* view = ViewOf(doc);
    CChildFrame* frame = FrameOf(doc);
    frame->CreateLayoutBar(200, view);
    SizingTabBar* bar = frame->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    QWidget* barWidget = bar->GetWidget();
    QMainWindow* body = frame->GetBody();
    // 200 wide, or as wide as the tab names need.
    const int opened = std::max<int>(200, bar->GetVertSize().cx);
    // The layout is applied through the event queue. The pump waits until the bar is visible at
    // that width and the page view starts to the right of it.
    ASSERT_TRUE(PumpUntil([&] {
        return barWidget->isVisible() && barWidget->width() == opened &&
               view->GetWidget()->mapTo(body, QPoint(0, 0)).x() >= opened;
    }));
    // The tab control is at least its size hint wide, so no tab name is cut.
    EXPECT_GE(bar->GetTabCtrl()->width(), bar->GetTabCtrl()->sizeHint().width());

    // Docked on the left, the page view beside it.
    EXPECT_EQ(bar->GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    // The bar's widget is hosted in a QDockWidget, and the body's dock area of that widget
    // confirms the left side.
    auto* dock = qobject_cast<QDockWidget*>(barWidget->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(body->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(barWidget->width(), opened);
    EXPECT_GE(view->GetWidget()->mapTo(body, QPoint(0, 0)).x(), opened);
    EXPECT_EQ(bar->GetTabCount(), 2);
    EXPECT_EQ(bar->GetTabCtrl()->tabText(0).toStdString(), "Contents");
    EXPECT_EQ(bar->GetTabCtrl()->tabText(1).toStdString(), "Thumbnails");
    EXPECT_NE(dynamic_cast<CContentsView*>(frame->GetActiveView()), nullptr);
    EXPECT_EQ(bar->GetView<CContentsView>()->GetVrView(), view);
    EXPECT_EQ(bar->GetView<CThumbnailView>()->GetVrView(), view);

    // A label longer than 31 bytes is cut before a whole character.
    const std::string longLabel = "a미리 보기 미리 보기 미리 보기";  // 42 bytes, byte 31 inside a character
    ASSERT_TRUE(bar->AddView(longLabel.c_str(), AfxFactoryAs<CThumbnailView, CView>()));
    EXPECT_EQ(bar->GetTabCtrl()->tabText(2).toStdString(), longLabel.substr(0, 29));
    // A removed tab also leaves the tab control, so both counts go back to two.
    bar->RemoveView(2);
    EXPECT_EQ(bar->GetTabCount(), 2);
    EXPECT_EQ(bar->GetTabCtrl()->count(), 2);

    // Bounds and no-op selections.
    EXPECT_EQ(bar->GetTabView(-1), nullptr);
    EXPECT_EQ(bar->GetTabView(2), nullptr);
    bar->SelectTab(-1);
    bar->SelectTab(0);
    EXPECT_EQ(bar->GetActiveTab(), 0);

    // A click on the second tab shows its view and saves the tab.
    QTabBar* tabs = bar->GetTabCtrl();
    // A real mouse click at the centre of the second tab, to go through the tab control's own
    // selection path.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(bar->GetActiveTab(), 1);
    EXPECT_NE(dynamic_cast<CThumbnailView*>(frame->GetActiveView()), nullptr);
    EXPECT_TRUE(bar->GetTabView(1)->GetWidget()->isVisible());
    EXPECT_FALSE(bar->GetTabView(0)->GetWidget()->isVisible());
    // The chosen tab is written to the view's bar status and saved in the profile under
    // LayoutBar/ViewNum.
    EXPECT_EQ(view->Bar().status.viewNum, 1);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "ViewNum", -1), 1u);

    // File Open, the band's first button, is enabled while a tab view is
    // active; a click on the page makes it the active view again.
    RecordingCmdUI open(ID_FILE_OPEN);
    open.DoUpdate(frame, TRUE);
    EXPECT_TRUE(open.enabled);
    // A click five pixels into the page view, halfway down, makes it the frame's active view
    // again.
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, {}, QPoint(5, view->GetWidget()->height() / 2));
    EXPECT_EQ(frame->GetActiveView(), view);

    // Dragging the edge 50 pixels right widens the bar and saves the width.
    const QPoint edge(barWidget->width() - 3, barWidget->height() / 2);
    QTest::mousePress(barWidget, Qt::LeftButton, {}, edge);
    QTest::mouseMove(barWidget, edge + QPoint(50, 0));
    QTest::mouseRelease(barWidget, Qt::LeftButton, {}, edge + QPoint(50, 0));
    const int widened = opened + 50;
    // The new size is applied through the queue, so both the stored vertical size and the widget
    // width are awaited.
    EXPECT_TRUE(PumpUntil([&] { return bar->GetVertSize().cx == widened && barWidget->width() == widened; }));
    EXPECT_EQ(bar->GetVertSize().cx, widened);
    EXPECT_EQ(barWidget->width(), widened);
    // The widened width is saved in the profile under LayoutBar/Width.
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Width", -1), UINT(widened));

    // Esc in the middle of a drag leaves the size.
    const QPoint edge2(barWidget->width() - 3, barWidget->height() / 2);
    QTest::mousePress(barWidget, Qt::LeftButton, {}, edge2);
    QTest::mouseMove(barWidget, edge2 + QPoint(-100, 0));
    QTest::keyClick(barWidget, Qt::Key_Escape);
    EXPECT_FALSE(bar->IsTracking());
    QTest::mouseRelease(barWidget, Qt::LeftButton, {}, edge2 + QPoint(-100, 0));
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(bar->GetVertSize().cx, widened);

    // Hidden and shown again.
    frame->ShowControlBar(bar, FALSE, FALSE);
    EXPECT_FALSE(barWidget->isVisible());
    frame->ShowControlBar(bar, TRUE, FALSE);
    EXPECT_TRUE(barWidget->isVisible());

    // Removed: the page view is the active view again and takes the room.
    frame->DestroyLayoutBar();
    ASSERT_TRUE(PumpUntilQueuedRan());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->GetLayoutBar(), nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(body->findChildren<QDockWidget*>().isEmpty());
    // With the bar's room freed, the page view starts near the body's left edge.
    EXPECT_LT(view->GetWidget()->mapTo(body, QPoint(0, 0)).x(), 20);
    // From page 0 Next Page gives 1: page commands still reach the view once the bar is gone.
    Command(ID_PAGE_NEXT);
    ViewStatus vs;
    view->GetViewStatus(vs);
    EXPECT_EQ(vs.page, 1);
}

// Preorder and depth first, so comparing two lists checks the order of the ids as well as which
// ids are there.
void CollectIds(const std::vector<MenuItemTemplate>& items, std::vector<UINT>& ids) {
    for (const MenuItemTemplate& i : items) {
        ids.push_back(i.id);
        CollectIds(i.items, ids);
    }
}

TEST(ViewerMenus, KoreanMenusHoldTheSameCommands) {
    for (UINT resource : {IDR_MAINFRAME, IDR_VRVIEWTYPE, IDR_VRVIEWTYPE_SRVR_IP}) {
        SCOPED_TRACE(resource);
        // Each language registers the menus again. The template is copied before the next
        // registration so both copies can be compared.
        AfxSetLanguage(UiLanguage::English);
        AfxRegisterViewerMenus();
        const std::vector<MenuItemTemplate> english = *AfxFindMenu(resource);
        AfxSetLanguage(UiLanguage::Korean);
        AfxRegisterViewerMenus();
        const std::vector<MenuItemTemplate> korean = *AfxFindMenu(resource);
        std::vector<UINT> a, b;
        CollectIds(english, a);
        CollectIds(korean, b);
        EXPECT_EQ(a, b);
        // Only the first top-level item's text is compared: "&File" in English and a translated
        // text keeping the &F mnemonic.
        EXPECT_EQ(english.front().text, "&File");
        EXPECT_EQ(korean.front().text, "파일(&F)");
    }
    // English is restored because menu registration is process-wide, and later tests expect
    // English texts such as "&Window".
    AfxSetLanguage(UiLanguage::English);
    AfxRegisterViewerMenus();
}

TEST(SizingControlBar, DraggedSizeGrowsAwayFromTheDocumentAndIsClamped) {
    const struct {
        int old, delta;
        UINT dock;
        int expected;
    } cases[] = {
        {200, 50, AFX_IDW_DOCKBAR_LEFT, 250},    {200, -50, AFX_IDW_DOCKBAR_LEFT, 150},
        {200, 50, AFX_IDW_DOCKBAR_RIGHT, 150},   {100, 30, AFX_IDW_DOCKBAR_TOP, 130},
        {100, 30, AFX_IDW_DOCKBAR_BOTTOM, 70},   {200, -195, AFX_IDW_DOCKBAR_LEFT, 10},
        {200, 5000, AFX_IDW_DOCKBAR_LEFT, 900},  {200, 50, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.old) + " " + std::to_string(c.delta) + " " + std::to_string(c.dock));
        EXPECT_EQ(SizingControlBar::DraggedSize(c.old, c.delta, c.dock, 10, 900), c.expected);
    }
}

TEST_F(Frames, InPlaceLayoutBarMovesTheDocumentWindow) {
    CDocument* hosted = app_->m_pDocTemplate->OpenDocumentInPlace();
    ASSERT_NE(hosted, nullptr);
    CVrViewerView* view = ViewOf(hosted);
    auto* frame = dynamic_cast<CInPlaceFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    // The in-place frame gets a fixed size so the bar and the document window have room to move.
    frame->GetWidget()->resize(800, 600);
    frame->CreateLayoutBar(200, view);
    ASSERT_NE(frame->GetLayoutBar(), nullptr);
    // The document window starts where InPlaceDocumentLeft puts it for a 200-pixel bar.
    EXPECT_EQ(frame->GetPositionRect().left, InPlaceDocumentLeft(200));

    // The bar dragged to 150 pixels: the document window follows and the
    // width is saved.
    frame->SetLayoutBarWidth(150);
    // For a 150-pixel bar the document window's left edge is at 145.
    EXPECT_EQ(frame->GetPositionRect().left, 145);
    EXPECT_EQ(view->Bar().status.width, 150);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Width", -1), 150u);
    // Removed: width 0 is kept (not saved) and the document window starts at the edge.
    frame->DestroyLayoutBar();
    // After removal the frame reports width 0, but the view's bar status keeps 150 for the next
    // bar. The central widget's left margin goes to 0, so the document window starts at the edge.
    EXPECT_EQ(frame->GetLayoutBarWidth(), 0);
    EXPECT_EQ(view->Bar().status.width, 150);
    EXPECT_EQ(frame->GetBody()->centralWidget()->contentsMargins().left(), 0);
    hosted->OnCloseDocument();
}

TEST_F(Frames, ARestoredDocumentStaysUsableAndTheLastCloseBringsBackTheMainMenu) {
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    CChildFrame* frame = FrameOf(doc);
    QMdiSubWindow* sub = frame->GetSubWindow();
    // A document's child window opens maximized.
    EXPECT_TRUE(sub->isMaximized());
    QMenuBar* menuBar = main_->GetBody()->menuBar();

    // Restored to normal size, the sub-window keeps the main frame's menu bar showing the document
    // menu. It also keeps a usable size and its toolbar band.
    sub->showNormal();
    EXPECT_TRUE(PumpUntil([&] { return !sub->isMaximized() && menuBar->isVisible(); }));
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_TRUE(menuBar->isVisible());
    EXPECT_EQ(main_->GetMenuResourceShown(), IDR_VRVIEWTYPE);
    EXPECT_GT(sub->width(), 200);
    EXPECT_GT(sub->height(), 200);
    ASSERT_NE(ViewOf(doc)->GetControls(), nullptr);
    EXPECT_TRUE(ViewOf(doc)->GetControls()->BandVisible());
    // Maximize brings it back.
    Command(ID_WINDOW_MAXIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return sub->isMaximized(); }));
    EXPECT_TRUE(sub->isMaximized());

    // The Open button of the view's toolbar band opens the dialog.
    int dialogs = 0;
    // Counts file dialogs and cancels each one, so the button's effect is seen without opening
    // anything.
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        dialogs += qobject_cast<QFileDialog*>(&dialog) != nullptr;
        return IDCANCEL;
    });
    QAction* open = nullptr;
    // The band's toolbar actions carry their command id in data(), and the File Open button is
    // found by that id.
    for (QToolBar* bar : ViewOf(doc)->GetControls()->Band()->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->data().toUInt() == ID_FILE_OPEN) open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    AfxSetDialogAnswerer(nullptr);
    EXPECT_EQ(dialogs, 1);

    // The last document closes: File Open and Exit are there and enabled.
    doc->OnCloseDocument();
    EXPECT_TRUE(PumpUntil([&] { return main_->GetMenuResourceShown() == IDR_MAINFRAME; }));
    main_->UpdateCmdUI();
    for (UINT id : {ID_FILE_OPEN, ID_APP_EXIT}) {
        auto actions = main_->FindCommandActions(id);
        bool shownAndEnabled = false;
        for (QAction* a : actions)
            if (a->isEnabled() && menuBar->actions().size() > 0) shownAndEnabled = true;
        EXPECT_TRUE(shownAndEnabled) << id;
    }
    // File Open opens the chosen file.
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return IDCANCEL;
        files->selectFile(QString::fromStdString(dir_->File("second.dvi")));
        return IDOK;
    });
    Command(ID_FILE_OPEN);
    AfxSetDialogAnswerer(nullptr);
    ASSERT_EQ(app_->GetDocManager()->GetOpenDocumentCount(), 1);
    EXPECT_EQ(main_->GetMenuResourceShown(), IDR_VRVIEWTYPE);
}

TEST_F(Frames, StatusBarHasTheMessagePositionAndPagePanes) {
    CStatusBar& bar = main_->GetStatusBarCtrl();
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(0), ID_SEPARATOR);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_POSITION);
    EXPECT_EQ(bar.GetItemID(2), ID_INDICATOR_PAGE);
    UINT id, style;
    int width = 0;
    bar.GetPaneInfo(2, id, style, width);
    // The page pane is sized to a sample text with four-digit numbers, so such page numbers fit.
    EXPECT_EQ(width, bar.GetTextWidth("0000 [0000] Page (Total 0000 Page)"));
    // The status-bar item hides and shows it.
    Command(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(main_->GetBody()->statusBar()->isVisible());
    Command(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(main_->GetBody()->statusBar()->isVisible());
}

TEST_F(Frames, AFontWithoutAFaceIsNamedInTheStatusBar) {
    ASSERT_NO_FATAL_FAILURE(
        testsupport::RunTex(*dir_, "\\font\\random=random Roman, {\\random 0123}.\n\\bye\n", "substitute"));
    CStatusBar& bar = main_->GetStatusBarCtrl();
    ASSERT_NE(Open("doc.dvi"), nullptr);
    // An ordinary document leaves the message pane without that note. Opening the second document
    // then shows the exact text for it.
    EXPECT_EQ(std::string(bar.GetPaneText(0)).find("No outline face"), std::string::npos);
    ASSERT_NE(Open("substitute.dvi"), nullptr);
    EXPECT_EQ(std::string(bar.GetPaneText(0)), "No outline face for font random: a substitute face draws it.");
}

// The memory the process holds: its resident size; under a sanitizer, whose
// allocator keeps freed blocks in quarantine and its pages for itself, the
// bytes of the heap in use.
size_t HeldBytes() {
#ifdef VELORAN_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // The second field of /proc/self/statm is the resident size in pages, turned into bytes with
    // the page size.
    std::ifstream statm("/proc/self/statm");
    size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
#endif
}

TEST_F(Frames, ClosingAllDocumentsGivesTheirMemoryBack) {
    // Pages full of words in several fonts and sizes.
    const char* text =
        "\\font\\a=cmr10 at 14pt \\font\\b=cmbx12 \\font\\c=cmti10 at 17pt \\font\\d=cmss10 at 20pt\n"
        "\\def\\w{abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 }\n"
        "\\def\\p{\\a\\w\\w\\b\\w\\w\\c\\w\\w\\d\\w\\w\\rm\\w\\par}\n"
        "\\p\\p\\p\\p\\vfill\\eject\\p\\p\\p\\p\\bye\n";
    // Two pages in five fonts and sizes, so each open document holds a fair amount of font and
    // page data.
    ASSERT_NO_FATAL_FAILURE(testsupport::RunTex(*dir_, text, "words"));
    std::vector<std::string> names;
    // Twenty copies under their own names, since each name opens a document of its own. Copies
    // left by an earlier run are overwritten.
    for (int i = 1; i <= 20; ++i) {
        names.push_back("words" + std::to_string(i) + ".dvi");
        fs::copy_file(dir_->File("words.dvi"), dir_->File(names.back()), fs::copy_options::overwrite_existing);
    }
    // One open and close first, so memory kept once for the whole process is already in the
    // baseline.
    CVrViewerDoc* first = Open("words.dvi");
    ASSERT_NE(first, nullptr);
    first->OnCloseDocument();
    ASSERT_TRUE(PumpUntilQueuedRan());
    const size_t afterFirst = HeldBytes();

    for (const std::string& name : names) {
        CVrViewerDoc* doc = Open(name);
        ASSERT_NE(doc, nullptr) << name;
        CVrViewerView* view = ViewOf(doc);
        // Each document is waited for until all six page part flags read 1, so every page part has
        // been made before the closing.
        ASSERT_TRUE(PumpUntil([&] {
            const int* f = view->GetPagePartFlags();
            return std::all_of(f, f + 6, [](int v) { return v == 1; });
        })) << name;
    }
    // Close All goes through the main frame's command route. The queue is then pumped so deferred
    // frees run before the measure.
    Command(ID_WINDOW_CLOSEALL);
    ASSERT_TRUE(PumpUntil([&] { return app_->m_pDocTemplate->GetDocuments().empty(); }));
    ASSERT_TRUE(PumpUntilQueuedRan());
    const size_t afterAll = HeldBytes();
    // The bound allows 20 MiB (20 << 20 bytes) of growth over the baseline. The message shows both
    // values in kB (>> 10).
    EXPECT_LT(afterAll, afterFirst + (size_t(20) << 20))
        << "held after the first close " << (afterFirst >> 10) << " kB, after closing all " << (afterAll >> 10) << " kB";
}

TEST_F(Frames, EmptyFramesCloseAndNamedDocumentsStay) {
    CVrViewerDoc* loaded = Open("doc.dvi");
    CVrViewerDoc* noExtension = Open("paper");
    ASSERT_TRUE(loaded && noExtension);
    // Two documents with no file (a null path), which give empty frames next to the two loaded
    // ones.
    CDocument* empty1 = app_->m_pDocTemplate->OpenDocumentFile(nullptr);
    CDocument* empty2 = app_->m_pDocTemplate->OpenDocumentFile(nullptr);
    ASSERT_TRUE(empty1 && empty2);
    ASSERT_EQ(main_->GetChildFrames().size(), 4u);

    // The empty-document check runs every 5 ms. It must close both empty frames and stop its own
    // timer.
    main_->SetTimer(ID_EMPTY_DOCUMENT_CHECK, 5);
    ASSERT_TRUE(PumpUntil([&] { return main_->GetChildFrames().size() == 2; }, 5000));
    EXPECT_FALSE(main_->HasTimer(ID_EMPTY_DOCUMENT_CHECK));
    const auto& docs = app_->m_pDocTemplate->GetDocuments();
    // The document that was opened without a file extension stays, as the DVI document does.
    EXPECT_EQ(std::set<CDocument*>(docs.begin(), docs.end()), (std::set<CDocument*>{loaded, noExtension}));
}

TEST_F(Frames, TheActiveDocumentCheckQuitsOnlyWithoutDocuments) {
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    // One call of the handler, not a running timer. With a document open the main frame must live
    // on.
    main_->OnTimer(ID_ACTIVE_DOCUMENT_CHECK);
    EXPECT_FALSE(life_.expired());
    EXPECT_EQ(app_->GetDocManager()->GetOpenDocumentCount(), 1);

    // An open document whose fetch is over still keeps the program.
    doc->OnStop();
    main_->OnTimer(ID_ACTIVE_DOCUMENT_CHECK);
    EXPECT_FALSE(life_.expired());

    doc->OnCloseDocument();
    const std::string tmp = sys::GetTempPath();
    ASSERT_FALSE(tmp.empty());
    // A file in the temporary folder that the check must remove when it ends the program.
    std::ofstream(tmp + "htp77.tmp") << "x";
    main_->OnTimer(ID_ACTIVE_DOCUMENT_CHECK);
    // With no document left, the check destroys the main frame, so the guard expires and TearDown
    // skips the close.
    EXPECT_TRUE(life_.expired());
    EXPECT_FALSE(fs::exists(tmp + "htp77.tmp"));
}

// A one-page bilevel TIFF.
bool WriteTiff(const std::string& file) {
    // The file is written only if libtiff could open it for writing; otherwise false comes back at
    // once.
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(64));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(48));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    // With min-is-white, a set bit is a black pixel.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    // All 48 rows in one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(48));
    // 64 one-bit pixels make 8 bytes a row. 0x0F makes each byte four white then four black
    // pixels, so the page shows vertical stripes.
    std::vector<uint8_t> row(8, 0x0F);
    bool ok = true;
    // TIFFWriteScanline returns 1 on success, and the loop stops at the first failure. The file is
    // closed either way, and ok tells whether every row was written.
    for (uint32_t y = 0; y < 48 && ok; ++y) ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    TIFFClose(tif);
    return ok;
}

TEST_F(Frames, ViewSettingsComeBackForEachDocumentType) {
    // A DVI view closed at 150 % with the toolbar band hidden...
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    // Both commands go to the active document. The toolbar command toggles the view's band, here
    // from shown to hidden.
    Command(ID_ZOOM_150);
    Command(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(ViewOf(doc)->GetControls()->BandVisible());
    doc->OnCloseDocument();
    ASSERT_TRUE(PumpUntilQueuedRan());

    // ...gives the next DVI view 150 % and the band hidden.
    doc = Open("second.dvi");
    ASSERT_NE(doc, nullptr);
    ViewStatus vs;
    ViewOf(doc)->GetViewStatus(vs);
    EXPECT_EQ(vs.DispMag, 15000);
    EXPECT_EQ(vs.showMainToolbar, 0);
    EXPECT_FALSE(ViewOf(doc)->GetControls()->BandVisible());
    // The band is toggled back on before closing, so the profile ends with ShowMainToolbar at 1.
    Command(ID_VIEW_TOOLBAR);
    doc->OnCloseDocument();
    ASSERT_TRUE(PumpUntilQueuedRan());

    // A TIFF view keeps to its own values: it takes and leaves the zoom,
    // and leaves the DVI paper and glass alone.
    ASSERT_TRUE(WriteTiff(dir_->File("page.tif")));
    // A paper orientation of 1 is written before the TIFF opens, so a TIFF view that rewrote the
    // paper value would show up.
    app_->WriteProfileInt(CVrViewerApp::kAppProfile, "Display", "PaperOrientation", 1);
    doc = Open("page.tif");
    ASSERT_NE(doc, nullptr);
    // kDocTiff confirms the file was taken as a TIFF document, not as a DVI one.
    ASSERT_EQ(ViewOf(doc)->GetDocType(), kDocTiff);
    ViewOf(doc)->GetViewStatus(vs);
    EXPECT_EQ(vs.DispMag, 15000);
    Command(ID_ZOOM_80);
    // The glass width is removed from the profile (a null value). If the TIFF view left it alone,
    // reading it back gives the -1 default.
    app_->WriteProfileString(CVrViewerApp::kAppProfile, "MagGlass", "GlassWidth", nullptr);
    doc->OnCloseDocument();
    // The profile is written as the view goes away through the queue, so the saved zoom of 8000 is
    // awaited.
    EXPECT_TRUE(PumpUntil([&] { return app_->GetProfileInt(CVrViewerApp::kAppProfile, "Display", "DispMag", -1) == 8000u; }));
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "Display", "DispMag", -1), 8000u);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "Display", "PaperOrientation", -1), 1u);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "MagGlass", "GlassWidth", -1), UINT(-1));
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "Display", "ShowMainToolbar", -1), 1u);
}

TEST(MainFrameGarbage, OnlyTheViewersFreeTemporaryFilesGo) {
    testsupport::TempDir dir;
    const std::string d = dir.Path().string() + "/";
    for (const char* name : {"htp1.tmp", "hpp2.tmp", "htp3A.t_p", "hlp3.tmp", "hxp4.tmp", "other.tmp", "htp5.txt"})
        std::ofstream(d + name) << "x";
    // htp1.tmp is held by another viewer process. The child of this threaded
    // process only makes system calls: its path is formed before the fork.
    const std::string held = d + "htp1.tmp";
    int ready[2];
    // The pipe tells the parent when the child holds its shared lock, so the cleanup runs only
    // while htp1.tmp is locked.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        int fd = open(held.c_str(), O_RDONLY);
        flock(fd, LOCK_SH);
        (void)!write(ready[1], "k", 1);
        for (;;) pause();  // until killed
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Of the seven files only hpp2.tmp and htp3A.t_p go, so the count is 2. The locked htp1.tmp,
    // other prefixes and the .txt file stay.
    EXPECT_EQ(CMainFrame::DeleteViewerTempFiles(d), 2);
    // The child never leaves pause, so it is killed and then reaped with waitpid to leave no
    // zombie.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"htp1.tmp", "hlp3.tmp", "hxp4.tmp", "other.tmp", "htp5.txt"}));
}


// The mnemonic letters of one menu's items (upper case), "&&" being no mnemonic.
std::vector<char> Mnemonics(const std::vector<MenuItemTemplate>& items) {
    // Takes the first single '&' of each item. An item with no mnemonic adds nothing.
    std::vector<char> letters;
    for (const MenuItemTemplate& item : items)
        for (size_t i = 0; i + 1 < item.text.size(); ++i) {
            if (item.text[i] != '&') continue;
            // A doubled '&' is a literal ampersand. Both characters are skipped and the search
            // goes on after them.
            if (item.text[i + 1] == '&') {
                ++i;
                continue;
            }
            // The byte is cast to unsigned char before toupper, since UTF-8 bytes in translated
            // texts would otherwise be negative.
            letters.push_back(char(std::toupper(static_cast<unsigned char>(item.text[i + 1]))));
            break;
        }
    return letters;
}

// Every menu and submenu of the list, the list itself first.
void WalkMenus(const std::vector<MenuItemTemplate>& items, const std::string& where,
               const std::function<void(const std::vector<MenuItemTemplate>&, const std::string&)>& visit) {
    // Each list is visited before its submenus, with where naming the path joined by " > ".
    visit(items, where);
    for (const MenuItemTemplate& item : items)
        if (!item.items.empty()) WalkMenus(item.items, where + " > " + item.text, visit);
}

TEST(ViewerMenus, EveryItemOfAMenuHasItsOwnMnemonicInBothLanguages) {
    // TestApp() is called before the menus are registered in either language.
    TestApp();
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
        AfxSetLanguage(language);
        AfxRegisterViewerMenus();
        for (UINT resource : {IDR_MAINFRAME, IDR_VRVIEWTYPE, IDR_VRVIEWTYPE_SRVR_IP}) {
            const auto* menu = AfxFindMenu(resource);
            ASSERT_NE(menu, nullptr) << resource;
            int menus = 0;
            WalkMenus(*menu, std::to_string(resource), [&](const std::vector<MenuItemTemplate>& items,
                                                           const std::string& where) {
                ++menus;
                // After sorting, a mnemonic used twice in one menu sits next to itself, and
                // adjacent_find points at the first such letter.
                std::vector<char> letters = Mnemonics(items);
                std::sort(letters.begin(), letters.end());
                const auto twice = std::adjacent_find(letters.begin(), letters.end());
                EXPECT_EQ(twice, letters.end()) << where << ": '" << (twice == letters.end() ? ' ' : *twice)
                                                << "' twice (language " << int(language) << ")";
            });
            // More than three menus visited shows the walk reached submenus, not only the top
            // level.
            EXPECT_GT(menus, 3);
        }
    }
    // English is restored for the tests that follow.
    AfxSetLanguage(UiLanguage::English);
    AfxRegisterViewerMenus();
}

TEST_F(Frames, TheWindowMenuListsTheDocumentsAndActivatesTheChosenOne) {
    CVrViewerDoc* first = Open("doc.dvi");
    CVrViewerDoc* second = Open("second.dvi");
    ASSERT_TRUE(first && second);
    // The title names the active document from the first one on.
    EXPECT_EQ(main_->GetWidget()->windowTitle().toStdString(), "Veloran Viewer - [second.dvi]");

    QMenu* window = main_->GetWindowMenuPopup();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title().toStdString(), "&Window");
    window->popup(main_->GetWidget()->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));
    std::vector<QAction*> listed;
    // Document entries carry ids from AFX_IDM_FIRST_MDICHILD on, which tells them from the menu's
    // fixed commands.
    for (QAction* a : window->actions())
        if (a->data().toUInt() >= CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD) listed.push_back(a);
    ASSERT_EQ(listed.size(), 2u);
    // Entries are numbered with a mnemonic in the order the documents opened. Only the active one
    // is checked.
    EXPECT_EQ(listed[0]->text().toStdString(), "&1 doc.dvi");
    EXPECT_EQ(listed[1]->text().toStdString(), "&2 second.dvi");
    EXPECT_FALSE(listed[0]->isChecked());
    EXPECT_TRUE(listed[1]->isChecked());
    // Choosing the first by its number activates it.
    QTest::keyClick(window, Qt::Key_1);
    EXPECT_TRUE(PumpUntil([&] { return main_->MDIGetActive() == FrameOf(first); }));
    EXPECT_EQ(main_->MDIGetActive(), FrameOf(first));
    EXPECT_EQ(main_->GetWidget()->windowTitle().toStdString(), "Veloran Viewer - [doc.dvi]");
    // The list is made anew each time: still two items, the other one checked.
    window->popup(main_->GetWidget()->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));
    listed.clear();
    for (QAction* a : window->actions())
        if (a->data().toUInt() >= CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD) listed.push_back(a);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0]->isChecked());
    window->hide();
}

TEST_F(Frames, TheLayoutBarOfTheStartsDocumentComesBackWithItsWidthAndTab) {
    // The profile is set as a previous run would leave it: bar shown, thumbnail tab, width 260.
    app_->WriteProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Show", 1);
    app_->WriteProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "ViewNum", 1);
    app_->WriteProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Width", 260);
    // As at a start: the document opens before the main window is shown.
    main_->ShowWindow(SW_HIDE);
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    main_->ShowWindow(SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] {
        SizingTabBar* shown = FrameOf(doc)->GetLayoutBar();
        return shown && shown->GetWidget()->isVisible() && shown->GetVertSize().cx == 260;
    }));
    SizingTabBar* bar = FrameOf(doc)->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetActiveTab(), 1);
    EXPECT_EQ(bar->GetVertSize().cx, 260);
    // Restoring the bar must not write different values back to the profile.
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "ViewNum", -1), 1u);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "LayoutBar", "Width", -1), 260u);
}

TEST_F(Frames, TheMessagePaneShowsTheActiveDocumentsFailureOnly) {
    // Nothing listens on port 1 of the loopback.
    auto* failed = dynamic_cast<CVrViewerDoc*>(app_->OpenDocumentFile("http://127.0.0.1:1/gone.dvi"));
    ASSERT_NE(failed, nullptr);
    QStatusBar* status = main_->GetBody()->statusBar();
    auto messagePane = [&] { return main_->GetStatusBarCtrl().GetPaneText(0).str(); };
    // The failure may take a while to come through, so this wait allows up to 10 seconds.
    ASSERT_TRUE(PumpUntil([&] { return messagePane().find("Can not connect") != std::string::npos; }, 10000))
        << messagePane();
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    // While the good document is active, the pane shows the idle message instead of the other
    // document's failure.
    EXPECT_TRUE(PumpUntil([&] { return messagePane() == AfxLoadString(AFX_IDS_IDLEMESSAGE).str(); }));
    // Back on the failed document, its message is back.
    main_->MDIActivate(FrameOf(failed));
    EXPECT_TRUE(PumpUntil([&] { return messagePane().find("Can not connect") != std::string::npos; }));
    EXPECT_NE(messagePane().find("Can not connect"), std::string::npos);
    EXPECT_TRUE(status->isVisible());
}

// Save As onto the document's own file while a note window is open: the
// saved document stays the one in front, with its note. The file dialog
// shows and takes the keyboard as on a desktop, so the main window is not
// yet active again when the save closes the note window.
TEST_F(Frames, SaveAsOntoTheOpenFileWithANoteOpenKeepsTheDocumentInFront) {
    fs::copy_file(dir_->File("doc.dvi"), dir_->File("own.dvi"), fs::copy_options::overwrite_existing);
    // A second document is open first, so keeping the saved document in front is not trivial.
    ASSERT_NE(Open("second.dvi"), nullptr);
    CVrViewerDoc* own = Open("own.dvi");
    ASSERT_NE(own, nullptr);
    CVrViewerView* view = ViewOf(own);
    ASSERT_EQ(main_->MDIGetActive(), FrameOf(own));
    // The note command, then a click on the page, opens a note window. The typed word must end up
    // in the saved file.
    Command(ID_NOTE);
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, {}, QPoint(300, 250));
    ASSERT_NE(view->Notes().window, nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "Kept");
    std::vector<std::string> asked;
    // Every message box text is recorded. Yes/no boxes, such as the replace question, are answered
    // Yes and the rest OK.
    AfxSetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        asked.push_back(r.text);
        return (r.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return IDCANCEL;
        // The dialog is shown and made active as on a desktop, so the main window is not active
        // when the save closes the note window.
        files->show();
        files->activateWindow();
        EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == files; }));
        files->selectFile(QString::fromStdString(dir_->File("own.dvi")));
        static_cast<QDialog*>(files)->accept();
        return IDOK;
    });
    Command(ID_FILE_SAVE_AS);
    AfxSetDialogAnswerer(nullptr);
    // The desktop gives the main window the keyboard back.
    main_->GetWidget()->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == main_->GetWidget(); }));
    // This wait never succeeds. It only lets queued work run for 500 ms before the checks.
    PumpUntil([] { return false; }, 500);
    // The suite's answer-OK answerer is put back, replacing the one that captures the local list.
    AfxSetMessageBoxAnswerer([](const MessageBoxRequest&) { return IDOK; });
    // Exactly one question, the replace prompt for own.dvi, was asked.
    EXPECT_EQ(asked, std::vector<std::string>{"own.dvi already exists.\nDo you want to replace it?"});
    EXPECT_EQ(view->Notes().window, nullptr);
    EXPECT_EQ(main_->MDIGetActive(), FrameOf(own));
    EXPECT_TRUE(main_->GetWidget()->windowTitle().contains("[own.dvi]"))
        << main_->GetWidget()->windowTitle().toStdString();
    const std::vector<unsigned char> saved = testsupport::ReadFile(dir_->File("own.dvi"));
    EXPECT_NE(std::string(saved.begin(), saved.end()).find("Kept"), std::string::npos);
}

// With the thumbnail list in hand, the page keys still turn the pages.
TEST_F(Frames, PageKeysInTheThumbnailListTurnThePages) {
    CVrViewerDoc* doc = Open("doc.dvi");
    ASSERT_NE(doc, nullptr);
    CVrViewerView* view = ViewOf(doc);
    CChildFrame* frame = FrameOf(doc);
    Command(ID_LAYOUT_BAR);
    SizingTabBar* bar = frame->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    QTabBar* tabs = bar->GetTabCtrl();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* thumbs = bar->GetView<CThumbnailView>();
    ASSERT_NE(thumbs, nullptr);
    QWidget* list = thumbs->GetWidget();
    ASSERT_TRUE(PumpUntil([&] { return list->isVisible() && !view->Thumbnails().Table().empty(); }));
    // A click on the first thumbnail gives the list the keyboard.
    const PageSizeEntry first = view->Thumbnails().Table().front();
    // The click lands at the middle of the first thumbnail's rectangle, moved by the list's scroll
    // offset into widget coordinates.
    QTest::mouseClick(list, Qt::LeftButton, {},
                      QPoint((first.left + first.right) / 2, (first.top + first.bottom) / 2 - thumbs->GetOffset()));
    const auto page = [&] {
        ViewStatus vs;
        view->GetViewStatus(vs);
        return vs.page;
    };
    // The document opens on page 0, and the click on the first thumbnail keeps it there.
    ASSERT_EQ(page(), 0);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {{Qt::Key_PageDown, Qt::ControlModifier, 1}, {Qt::Key_PageDown, Qt::ControlModifier, 2},
                 {Qt::Key_PageUp, Qt::ControlModifier, 1},   {Qt::Key_End, Qt::NoModifier, 1},
                 {Qt::Key_End, Qt::NoModifier, 3},           {Qt::Key_Home, Qt::NoModifier, 3},
                 {Qt::Key_Home, Qt::NoModifier, 0}};
    for (const Step& s : steps) {
        QTest::keyClick(list, s.key, s.modifiers);
        EXPECT_EQ(page(), s.page) << s.key;
    }
}

// A wide page's thumbnail fits the column of the layout bar as it opens, and
// the bar opens wide enough for its tab names, also in a bigger face.
TEST_F(Frames, ThumbnailsFitTheColumnAndTheLayoutBarShowsWholeTabNames) {
    // A landscape paper of 420 by 297 mm, so the only page is wider than tall.
    testsupport::RunTex(*dir_, "\\special{papersize=420mm,297mm}\\hsize=380mm \\nopagenumbers Wide page\\bye\n", "wide");
    ASSERT_TRUE(fs::exists(dir_->File("wide.dvi")));
    CVrViewerDoc* doc = Open("wide.dvi");
    ASSERT_NE(doc, nullptr);
    CVrViewerView* view = ViewOf(doc);
    Command(ID_LAYOUT_BAR);
    SizingTabBar* bar = FrameOf(doc)->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    QTabBar* tabs = bar->GetTabCtrl();
    ASSERT_TRUE(PumpUntil([&] { return tabs->isVisible(); }));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* thumbs = bar->GetView<CThumbnailView>();
    ASSERT_NE(thumbs, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return thumbs->GetWidget()->isVisible() && !view->Thumbnails().Table().empty(); }));
    // Queued layout runs before the thumbnail table is read.
    PumpUntilQueuedRan();
    const PageSizeEntry e = view->Thumbnails().Table().front();
    EXPECT_GT(e.width, e.height);
    // The thumbnail, shadow included, fits inside the list's width less CThumbnailView::kBarWidth.
    EXPECT_LE(e.right + PageThumbnails::kShadowOffset, thumbs->GetWidget()->width() - CThumbnailView::kBarWidth);
    // The same command toggles the bar off, so it can be opened again under the bigger font.
    Command(ID_LAYOUT_BAR);
    ASSERT_EQ(FrameOf(doc)->GetLayoutBar(), nullptr);

    // As on a screen of more dots per inch.
    const QFont before = QApplication::font();
    QFont big = before;
    // The font is made 1.8 times larger: in points when it has a point size, otherwise in pixels
    // by 9/5.
    if (before.pointSizeF() > 0) big.setPointSizeF(before.pointSizeF() * 1.8);
    else big.setPixelSize(before.pixelSize() * 9 / 5);
    QApplication::setFont(big);
    Command(ID_LAYOUT_BAR);
    bar = FrameOf(doc)->GetLayoutBar();
    ASSERT_NE(bar, nullptr);
    tabs = bar->GetTabCtrl();
    ASSERT_TRUE(PumpUntil([&] { return tabs->isVisible(); }));
    // Under the bigger face the tab control is again at least as wide as its size hint, so the
    // names stay whole.
    EXPECT_GE(tabs->width(), tabs->sizeHint().width());
    // The application font is restored for the tests that follow.
    QApplication::setFont(before);
}

}  // namespace
