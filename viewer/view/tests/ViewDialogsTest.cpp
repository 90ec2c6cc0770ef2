// The page view's dialogs driven as a person does, on a twelve-page TeX
// document on the offscreen platform: go to page, the margin box and its
// lifetime, the print progress box, document information and the page tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/DocumentInfoDlg.h"
#include "viewer/view/GotoPageDlg.h"
#include "viewer/view/MarginDlg.h"
#include "viewer/view/PageSliderDlg.h"
#include "viewer/view/PrintProgressDlg.h"
#include "viewer/view/ViewControls.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/view/VrViewerView.h"
#include "testsupport/QtTestTools.h"
#include "testsupport/TestTools.h"
#include "viewer/view/tests/ViewFixture.h"
#include "viewer/view/tests/ViewTestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::RunCommand;

const char* kDocument = R"TEX(
\newcount\n \n=0
\loop \advance\n by 1
  \centerline{Page \the\n}
  \ifnum\n<12 \vfill\eject \repeat
\bye
)TEX";

template <class T>
T* Item(CDialog& dlg, UINT id) {
    return qobject_cast<T*>(dlg.GetDlgItemWidget(id));
}

// A picture of a dialog for a person to look at, kept with the build.
void KeepPicture(QWidget* w, const char* name) {
    // Creates the artefacts folder under the build directory if it is not there yet, then saves
    // the widget's rendered image there as a PNG named after the given name, so each dialog
    // picture can be inspected after a run.
    fs::create_directories(VELORAN_BINARY_DIR "/artefacts");
    w->grab().save(QString::fromStdString(std::string(VELORAN_BINARY_DIR "/artefacts/") + name + ".png"));
}

// Runs the deferred deletions of widgets.
void Settle() {
    // Three rounds run widgets released with deleteLater, and also deletions that are posted while
    // earlier ones are handled; tests check with QPointer that a box is really gone only after
    // this.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Each test gets a fresh 900×700 view with the twelve-page document open. Page numbers from
// GotoPage and Status are zero-based, while the dialogs show them one-based.
class ViewDialogs : public ViewFixture {
protected:
    static void SetUpTestSuite() { SetUpDocuments(kDocument); }
    static void TearDownTestSuite() { TearDownDocuments(); }

    void SetUp() override {
        // The dialogs' labels and messages are compared with English text, and one test switches
        // to Korean, so the language is set here and again in TearDown.
        AfxSetLanguage(UiLanguage::English);
        MakeView(900, 700);
        Open(Dir() / "doc.dvi");
        ASSERT_EQ(view->GetPageCount(), 12);
    }
    void TearDown() override {
        // The view goes first, then its deferred widget deletions run, so no box from this test
        // lingers into the next. The answerer is cleared because its lambda holds references to
        // this test's locals.
        ViewFixture::TearDown();
        Settle();
        AfxSetDialogAnswerer(nullptr);
        AfxSetLanguage(UiLanguage::English);
    }

    // GetViewStatus fills an out-parameter, so this wraps it into a returned copy for comparisons.
    ViewStatus Status() {
        ViewStatus vs;
        view->GetViewStatus(vs);
        return vs;
    }

};

// ParsePage accepts only whole numbers from 1 to the page count, with surrounding spaces allowed.
// Zero, numbers past the count, negatives, empty text, letters on either side, fractions and
// numbers too large for an int all give nullopt.
TEST(GotoPageDlgRules, TheLabelAndTheAcceptedNumbers) {
    TestApp();
    AfxSetLanguage(UiLanguage::English);
    EXPECT_STREQ(GotoPageDlg::LabelText(12).c_str(), "Page number (1-12):");
    const struct {
        const char* text;
        std::optional<int> page;
    } cases[] = {{"12", 12},         {"1", 1},           {" 7 ", 7},           {"0", std::nullopt},
                 {"13", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},   {"5x", std::nullopt},
                 {"x5", std::nullopt}, {"3/12", std::nullopt}, {"99999999999999", std::nullopt}};
    // On failure the offending text is printed in quotes, so a case such as " 7 " is visible.
    for (const auto& c : cases) EXPECT_EQ(GotoPageDlg::ParsePage(c.text, 12), c.page) << '"' << c.text << '"';
    // No page can be entered into a document without pages.
    EXPECT_EQ(GotoPageDlg::ParsePage("1", 0), std::nullopt);
}

TEST_F(ViewDialogs, GoToPageRefusesZeroAndThirteenAndTakesTheLastPage) {
    // Page index 2 is the third page, so the edit must open showing "3".
    view->GotoPage(2);
    // The history length before the dialog lets the test check that exactly one jump is recorded.
    const int history = view->History().List().Count();
    std::string label, shownPage;
    std::vector<std::string> refusedAt;
    AfxSetDialogAnswerer([&](UINT id, QDialog& dialog) {
        EXPECT_EQ(id, UINT(GotoPageDlg::IDD));
        auto* dlg = dynamic_cast<GotoPageDlg*>(CWnd::FromWidget(&dialog));
        // Anything other than a GotoPageDlg is cancelled, so the EXPECT above reports the mistake
        // without crashing on a null pointer.
        if (!dlg) return IDCANCEL;
        // The dialog is shown so that the key and mouse events below reach live widgets.
        dialog.show();
        label = Item<QLabel>(*dlg, GotoPageDlg::IDC_GOTOPAGE_LABEL)->text().toStdString();
        auto* edit = Item<QLineEdit>(*dlg, GotoPageDlg::IDC_GOTOPAGE_EDIT);
        shownPage = edit->text().toStdString();
        KeepPicture(&dialog, "dialog-goto-page");
        auto* ok = Item<QPushButton>(*dlg, IDOK);
        // All three numbers go into one dialog run. "0" and "13" each raise a message and keep the
        // box open; "12" is accepted and ends it. A refusal is detected as growth in the message
        // list during that click.
        for (const char* typed : {"0", "13", "12"}) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            const size_t before = messages.size();
            QTest::mouseClick(ok, Qt::LeftButton);
            if (messages.size() > before) refusedAt.push_back(typed);
        }
        // The OK click has already ended the dialog; the returned value only finishes the
        // answerer.
        return IDOK;
    });
    view->OnGotoPageDialog();
    EXPECT_EQ(label, "Page number (1-12):");
    EXPECT_EQ(shownPage, "3");
    EXPECT_EQ(refusedAt, (std::vector<std::string>{"0", "13"}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Please enter a page number from 1 to 12.");
    // Entering "12" lands on the last page, which is index 11.
    EXPECT_EQ(Status().page, 11);
    // The two refused entries add no history; the one accepted jump adds a single entry.
    EXPECT_EQ(view->History().List().Count(), history + 1);

    // Enter in the edit is the OK button; Cancel goes nowhere.
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        auto* dlg = dynamic_cast<GotoPageDlg*>(CWnd::FromWidget(&dialog));
        dialog.show();
        auto* edit = Item<QLineEdit>(*dlg, GotoPageDlg::IDC_GOTOPAGE_EDIT);
        edit->selectAll();
        QTest::keyClicks(edit, "4");
        // Return in the edit triggers the default OK button, so typing "4" moves the view to index
        // 3.
        QTest::keyClick(edit, Qt::Key_Return);
        return IDCANCEL;  // already ended by the key
    });
    view->OnGotoPageDialog();
    EXPECT_EQ(Status().page, 3);
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        auto* dlg = dynamic_cast<GotoPageDlg*>(CWnd::FromWidget(&dialog));
        dialog.show();
        // The text is not selected first, so "9" is appended to the shown number. Cancel then
        // discards it: the page and the history count stay as they were.
        QTest::keyClicks(Item<QLineEdit>(*dlg, GotoPageDlg::IDC_GOTOPAGE_EDIT), "9");
        QTest::mouseClick(Item<QPushButton>(*dlg, IDCANCEL), Qt::LeftButton);
        return IDCANCEL;
    });
    const int count = view->History().List().Count();
    view->OnGotoPageDialog();
    EXPECT_EQ(Status().page, 3);
    EXPECT_EQ(view->History().List().Count(), count);
}

// Ctrl+G on the page opens the go-to-page dialog that takes a typed number;
// the Goto Page command's slider box takes typed digits too.
TEST_F(ViewDialogs, BothGoToPageBoxesTakeATypedPageNumber) {
    // Each case holds how the box is opened, the dialog id expected to open, the digits typed, and
    // the zero-based page expected. For example, "7" leads to index 6 and "10" to index 9.
    struct Case {
        std::function<void()> open;
        UINT dialog;
        const char* typed;
        int page;
    } cases[] = {
        {[&] { QTest::keyClick(view->GetWidget(), Qt::Key_G, Qt::ControlModifier); }, UINT(GotoPageDlg::IDD), "7", 6},
        {[&] { view->SendCommand(ID_GOTO_PAGE); }, UINT(PageSliderDlg::IDD), "10", 9},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the dialog id, so the two boxes can be told apart.
        SCOPED_TRACE(c.dialog);
        // Each case starts from the same page, index 1.
        view->GotoPage(1);
        UINT opened = 0;
        AfxSetDialogAnswerer([&](UINT id, QDialog& dialog) {
            opened = id;
            dialog.show();
            // Typed where the focus is, as a person types.
            for (const char* k = c.typed; *k; ++k) QTest::keyClicks(dialog.focusWidget(), QString(QChar(*k)));
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            return IDCANCEL;  // ended by the key
        });
        c.open();
        // The lambda refers to the loop's current case, so it is cleared before the next case
        // replaces it.
        AfxSetDialogAnswerer(nullptr);
        EXPECT_EQ(opened, c.dialog);
        EXPECT_EQ(Status().page, c.page);
    }
}

TEST_F(ViewDialogs, GoToPageSpeaksKoreanWhenTheUserDoes) {
    // Both the label and the refusal message must come from the Korean strings. Typing 13 on a
    // twelve-page document forces exactly one message.
    AfxSetLanguage(UiLanguage::Korean);
    std::string label;
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        auto* dlg = dynamic_cast<GotoPageDlg*>(CWnd::FromWidget(&dialog));
        dialog.show();
        label = Item<QLabel>(*dlg, GotoPageDlg::IDC_GOTOPAGE_LABEL)->text().toStdString();
        auto* edit = Item<QLineEdit>(*dlg, GotoPageDlg::IDC_GOTOPAGE_EDIT);
        edit->selectAll();
        QTest::keyClicks(edit, "13");
        QTest::keyClick(edit, Qt::Key_Return);
        // After the refusal the box is still open; returning IDCANCEL ends it without moving.
        return IDCANCEL;
    });
    view->OnGotoPageDialog();
    EXPECT_EQ(label, "쪽 번호 (1-12):");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "1부터 12까지의 쪽 번호를 입력하십시오.");
}

TEST_F(ViewDialogs, GoToPageIsNotOpenedWithoutPages) {
    // Counts every dialog that reaches the answerer; the two views below must not open one.
    int opened = 0;
    AfxSetDialogAnswerer([&](UINT, QDialog&) {
        ++opened;
        return IDCANCEL;
    });
    // A view with no document, and a picture view that has no page yet.
    CVrViewerView empty;
    empty.OnGotoPageDialog();
    CVrViewerView pictures;
    // A TIFF view that has not loaded a page has no page count to offer.
    pictures.SetDocType(kDocTiff);
    pictures.OnGotoPageDialog();
    EXPECT_EQ(opened, 0);
    // The loaded view opens it.
    view->OnGotoPageDialog();
    // Only the view with the loaded document opens the dialog.
    EXPECT_EQ(opened, 1);
}

TEST_F(ViewDialogs, TheMarginSliderWidensThePageAndResetAndCloseEndIt) {
    // This command fits the page to the width and opens the margin box modelessly; the view keeps
    // the box through Margin().Dialog().
    view->SendCommand(ID_FIT_WIDTH_ADJUST_MARGIN);
    MarginDlg* dlg = view->Margin().Dialog();
    ASSERT_NE(dlg, nullptr);
    // The QPointer turns null once the Qt dialog is deleted, which is how the test sees the box
    // go.
    QPointer<QDialog> box = dlg->GetDialog();
    ASSERT_TRUE(box && box->isVisible());
    // The fitted status is the baseline that each margin step is measured against.
    const ViewStatus fitted = Status();
    KeepPicture(box, "dialog-margin");
    auto* slider = Item<QSlider>(*dlg, MarginDlg::IDC_MARGIN_SLIDER);
    auto* value = Item<QLabel>(*dlg, MarginDlg::IDC_MARGIN_VALUE);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 0);

    // Moved with the keys to 25.
    slider->setFocus();
    // Each Right key moves the slider one step, so 25 presses give 25, as shown in the label and
    // by Value().
    for (int i = 0; i < 25; ++i) QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(value->text().toStdString(), " 25");
    EXPECT_EQ(view->Margin().Value(), 25);
    EXPECT_EQ(Status().DispMagSpec, 3);
    // Each slider step adds 100 to DispMag, so 25 steps add 2500. The zoom box shows DispMag in
    // percent rounded to nearest: a DispMag of 11250 shows as (11250+50)/100 = "113%".
    EXPECT_EQ(Status().DispMag, fitted.DispMag + 2500);
    // The zoom boxes follow.
    EXPECT_EQ(view->GetControls()->ZoomBox()->text().toStdString(),
              std::to_string((fitted.DispMag + 2500 + 50) / 100) + "%");
    // Back by five: the page shrinks by the difference.
    for (int i = 0; i < 5; ++i) QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(value->text().toStdString(), " 20");
    // Five steps back leave 20, so DispMag is the fitted value plus 2000.
    EXPECT_EQ(Status().DispMag, fitted.DispMag + 2000);

    // A second Adjust Margin keeps the one box.
    view->Margin().OnAdjustMargin();
    // Asking for the margin box again must return the same dialog object, not a second box.
    EXPECT_EQ(view->Margin().Dialog(), dlg);

    // Reset puts the slider back to 0 and the zoom back to the fitted value. After Reset the label
    // reads "0", not the padded form.
    QTest::mouseClick(Item<QPushButton>(*dlg, MarginDlg::IDC_MARGIN_RESET), Qt::LeftButton);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(value->text().toStdString(), "0");
    EXPECT_EQ(Status().DispMag, fitted.DispMag);

    // Close ends the box: the view forgets it and the box goes.
    QTest::mouseClick(Item<QPushButton>(*dlg, MarginDlg::IDC_MARGIN_CLOSE), Qt::LeftButton);
    // The view forgets the box at once; the Qt dialog itself is deleted later, hence Settle before
    // checking the QPointer.
    EXPECT_EQ(view->Margin().Dialog(), nullptr);
    Settle();
    EXPECT_TRUE(box.isNull());

    // It opens again; a margin set meanwhile is first taken out of the zoom.
    view->Margin().SetMarginShift(3);
    view->Margin().OnAdjustMargin();
    ASSERT_NE(view->Margin().Dialog(), nullptr);
    EXPECT_EQ(Item<QSlider>(*view->Margin().Dialog(), MarginDlg::IDC_MARGIN_SLIDER)->value(), 0);
    EXPECT_EQ(Item<QLabel>(*view->Margin().Dialog(), MarginDlg::IDC_MARGIN_VALUE)->text().toStdString(),
              "  0");
    EXPECT_EQ(Status().DispMag, fitted.DispMag);
    // Closed by its window's close button (Escape) as well; the margin it
    // ends with is saved with the view's settings.
    auto* again = Item<QSlider>(*view->Margin().Dialog(), MarginDlg::IDC_MARGIN_SLIDER);
    // Seven steps, then Escape: the box closes and 7 is written to the profile. The default of -1
    // means a missing entry fails the check.
    for (int i = 0; i < 7; ++i) QTest::keyClick(again, Qt::Key_Right);
    QTest::keyClick(view->Margin().Dialog()->GetDialog(), Qt::Key_Escape);
    EXPECT_EQ(view->Margin().Dialog(), nullptr);
    EXPECT_EQ(app_->GetProfileInt(CVrViewerApp::kAppProfile, "Display", "MarginDispMag", -1), 7u);
}

TEST_F(ViewDialogs, AViewThatGoesFirstTakesItsMarginBoxWithIt) {
    // The margin box is opened from fit-page mode here. Destroying the view must delete the box
    // too, which Settle then makes visible through the QPointer.
    view->SendCommand(ID_FIT_PAGE_ADJUST_MARGIN);
    ASSERT_NE(view->Margin().Dialog(), nullptr);
    QPointer<QDialog> box = view->Margin().Dialog()->GetDialog();
    view->DestroyWindow();
    view = nullptr;
    Settle();
    EXPECT_TRUE(box.isNull());
}

// ValueText right-aligns the value in three characters, from "  0" up to "100".
TEST(MarginDlgRules, TheValueTextIsThreeWide) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "  0"}, {5, "  5"}, {25, " 25"}, {100, "100"}};
    for (const auto& c : cases) EXPECT_STREQ(MarginDlg::ValueText(c.value).c_str(), c.text);
}

TEST(PrintProgressDlgBox, ShowsThePageLineAndCancelEndsItAndRaisesTheFlag) {
    TestApp();
    AfxSetLanguage(UiLanguage::English);
    // One dialog object serves two jobs in a row, showing that Create works again after Cancel has
    // ended the box.
    PrintProgressDlg dlg;
    int abortFlag = 0;
    // Cancel writes 1 through this pointer, which is how the print job learns to stop.
    dlg.m_pAbortFlag = &abortFlag;
    for (int job = 0; job < 2; ++job) {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(dlg.GetDialog() && dlg.GetDialog()->isVisible());
        EXPECT_EQ(dlg.m_cancelled, 0);
        // The templates the job reads.
        EXPECT_STREQ(dlg.GetDlgItemText(PrintProgressDlg::IDC_PRINT_ERROR_TEXT), "Cannot continue print process.");
        EXPECT_STREQ(dlg.GetDlgItemText(PrintProgressDlg::IDC_PRINT_PAGE_TEXT), "Page %1!d! is being printed.");
        const CString range = dlg.GetDlgItemText(PrintProgressDlg::IDC_PRINT_RANGE_TEXT);
        // PageText fills the numbered %1!d! slots of a template. The range template uses all three
        // numbers (2, 5, 3); the single-page template uses only the first.
        EXPECT_STREQ(PrintProgressDlg::PageText(range, 2, 5, 3), "Among page 2 - 5, page 3 is being printed.");
        EXPECT_STREQ(PrintProgressDlg::PageText("Page %1!d! is being printed.", 4, 4, 4), "Page 4 is being printed.");
        dlg.ShowPageText(PrintProgressDlg::PageText(range, 2, 5, 3));
        EXPECT_TRUE(dlg.GetDlgItemWidget(PrintProgressDlg::IDC_PRINT_RANGE_TEXT)->isVisible());
        if (job == 0) KeepPicture(dlg.GetDialog(), "dialog-print-progress");

        QPointer<QDialog> box = dlg.GetDialog();
        // The Cancel click sets both m_cancelled and the abort flag and ends the window, so
        // IsWindow is false.
        QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDCANCEL)), Qt::LeftButton);
        EXPECT_EQ(dlg.m_cancelled, 1);
        EXPECT_EQ(abortFlag, 1);
        EXPECT_FALSE(dlg.IsWindow());
        // The job's next page finds the box gone and touches nothing.
        dlg.ShowPageText("Page 4 is being printed.");
        Settle();
        EXPECT_TRUE(box.isNull());
        // The flag is cleared so the second job starts out not aborted.
        abortFlag = 0;
    }
}

TEST(DocumentInfoDlgBox, ShowsTheLastPartOfTheNameThePathAndTheLists) {
    TestApp();
    AfxSetLanguage(UiLanguage::English);
    const struct {
        const char* name;
        const char* shown;
    } names[] = {{"http://h/x/b.dvi", "b.dvi"}, {"b.dvi", "b.dvi"}, {"/home/u/c.dvi", "c.dvi"}, {"dir/", ""}};
    // LastComponent keeps the text after the last slash, for both URLs and file paths. A name with
    // no slash is kept whole, and a trailing slash leaves nothing.
    for (const auto& n : names) EXPECT_STREQ(DocumentInfoDlg::LastComponent(n.name).c_str(), n.shown) << n.name;

    // The box runs once with m_listsFilled set and once without. Without it, the font and picture
    // lists must stay empty, while the name and path are still shown.
    for (int filled : {1, 0}) {
        DocumentInfoDlg dlg;
        dlg.m_name = "http://h/x/b.dvi";
        dlg.m_path = "http://h/x/b.dvi";
        dlg.m_fonts.AddTail("cmr10 (Computer Modern) at 10.0000pt");
        dlg.m_fonts.AddTail("cmbx12 (Computer Modern Bold) at 12.0000pt");
        dlg.m_pictures.AddTail("figure.eps *");
        // A 300-character picture name is wider than the list, so a horizontal scroll range must
        // appear.
        dlg.m_pictures.AddTail(String8((std::string(300, 'p') + ".eps").c_str()));
        dlg.m_listsFilled = filled;
        int sideways = 0;
        std::string name, path;
        std::vector<std::string> fonts, pictures;
        AfxSetDialogAnswerer([&](UINT id, QDialog& dialog) {
            EXPECT_EQ(id, UINT(DocumentInfoDlg::IDD));
            if (filled) {
                dialog.show();
                // Events are pumped until the box is visible and queued work has run, before the
                // picture and the scroll range are read.
                EXPECT_TRUE(PumpUntil([&] { return dialog.isVisible(); }));
                EXPECT_TRUE(PumpUntilQueuedRan());
                KeepPicture(&dialog, "dialog-document-info");
                // The long line can be scrolled to.
                sideways = qobject_cast<QListWidget*>(dlg.GetDlgItemWidget(DocumentInfoDlg::IDC_DOCINFO_PICTURES))
                               ->horizontalScrollBar()
                               ->maximum();
            }
            name = dlg.GetDlgItemText(DocumentInfoDlg::IDC_DOCINFO_NAME).str();
            path = dlg.GetDlgItemText(DocumentInfoDlg::IDC_DOCINFO_PATH).str();
            // Both lists are read item by item into fonts or pictures; a missing list widget
            // simply yields nothing.
            for (UINT list : {DocumentInfoDlg::IDC_DOCINFO_FONTS, DocumentInfoDlg::IDC_DOCINFO_PICTURES}) {
                auto* w = qobject_cast<QListWidget*>(dlg.GetDlgItemWidget(list));
                for (int i = 0; w && i < w->count(); ++i)
                    (list == DocumentInfoDlg::IDC_DOCINFO_FONTS ? fonts : pictures)
                        .push_back(w->item(i)->text().toStdString());
            }
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(name, "b.dvi");
        EXPECT_EQ(path, "http://h/x/b.dvi");
        if (filled) {
            EXPECT_EQ(fonts, (std::vector<std::string>{"cmr10 (Computer Modern) at 10.0000pt",
                                                        "cmbx12 (Computer Modern Bold) at 12.0000pt"}));
            EXPECT_EQ(pictures, (std::vector<std::string>{"figure.eps *", std::string(300, 'p') + ".eps"}));
            EXPECT_GT(sideways, 0);
        } else {
            EXPECT_TRUE(fonts.empty());
            EXPECT_TRUE(pictures.empty());
        }
    }
    AfxSetDialogAnswerer(nullptr);
}

TEST_F(ViewDialogs, DraggingTheVerticalThumbShowsThePageTipUntilRelease) {
    QScrollBar* bar = view->GetControls()->Bar(true);
    ASSERT_TRUE(bar && bar->isVisible());
    // The thumb: a press on it, a drag two thirds down, and the release.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    opt.singleStep = bar->singleStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(handle.isEmpty());
    QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
    // The move is built by hand so that it carries the held left button, dragging the thumb to two
    // thirds of the bar's height.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle.center().x(), bar->height() * 2 / 3),
                     bar->mapToGlobal(QPointF(handle.center().x(), bar->height() * 2 / 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    const int page = Status().page;
    // Dragging the thumb moves the view while the button is still down, so the page must already
    // be past index 3.
    EXPECT_GT(page, 3);
    // The tip: a window of its own showing "page/count".
    QWidget* tip = nullptr;
    // The tip is the visible label whose text is the one-based page over the count; for index 7
    // that is "8/12".
    for (QWidget* w : QApplication::allWidgets())
        if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() &&
                                                   label->text() == QString::asprintf("%d/12", page + 1))
            tip = label->window();
    ASSERT_NE(tip, nullptr) << "no page tip for page " << page + 1;
    // The tip must be a window of its own, not part of the view's window.
    ASSERT_NE(tip, view->GetWidget()->window());
    // Left of the bar.
    EXPECT_LT(tip->geometry().right(), bar->mapToGlobal(QPoint(0, 0)).x());
    // Releasing the thumb hides the tip.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(handle.center().x(), bar->height() * 2 / 3));
    EXPECT_FALSE(tip->isVisible());
}

}  // namespace
