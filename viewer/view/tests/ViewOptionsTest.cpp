// Viewer Options on a DVI view: the sheet's pages show the view's values, OK
// applies what the user typed to the open view and stores it in the
// settings, a value out of range keeps the sheet open and changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "viewer/prefs/PrefPages.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/tests/ViewFixture.h"

namespace {

const char* kDocument = "Page one.\\vfill\\eject Page two.\\vfill\\eject Page three.\\bye\n";

// Each zoom text maps to a stored zoom: "Width" gives -1 and "Height" gives -2, a number with or
// without "%" gives that number, 400 comes back as 300, and "-5" and "abc" both give 0.
TEST(PrefConversions, ZoomBitsAndMillimetres) {
    struct {
        const char* text;
        int zoom;
    } zooms[] = {{"Width", -1}, {"Height", -2}, {"75", 75}, {"75%", 75}, {"400", 300}, {"-5", 0}, {"abc", 0}};
    // The text is streamed after each check so that a failure names the case that broke.
    for (const auto& z : zooms) EXPECT_EQ(PrefZoomFromText(z.text, "Width", "Height"), z.zoom) << z.text;
    // Combo index and bits per pixel convert both ways, with index 0 to 3 paired with 24, 8, 4 and
    // 1 bits.
    const int bits[][2] = {{0, 24}, {1, 8}, {2, 4}, {3, 1}};
    for (const auto& b : bits) {
        EXPECT_EQ(PrefBitsFromIndex(b[0]), b[1]);
        EXPECT_EQ(PrefIndexFromBits(b[1]), b[0]);
    }
    // A depth with no index of its own (16) maps to index 1, and an index out of range (7 or -1)
    // maps to 8 bits.
    EXPECT_EQ(PrefIndexFromBits(16), 1);
    EXPECT_EQ(PrefBitsFromIndex(7), 8);
    EXPECT_EQ(PrefBitsFromIndex(-1), 8);
    // Margins and paper in 1/10000 mm, rounded half away from zero.
    EXPECT_EQ(PrefMmToUnits(25.4), 254000);
    // 210.00005 mm is 2100000.5 units, so rounding gives 2100001.
    EXPECT_EQ(PrefMmToUnits(210.00005), 2100001);
    // -0.00005 mm is -0.5 units, which rounds away from zero to -1 rather than to 0.
    EXPECT_EQ(PrefMmToUnits(-0.00005), -1);
    EXPECT_EQ(PrefMmToUnits(-12.5), -125000);
}

class ViewOptions : public ViewFixture {
protected:
    // The three-page document is built once for the suite, and each test opens it as doc.dvi in
    // Dir().
    static void SetUpTestSuite() { SetUpDocuments(kDocument); }
    static void TearDownTestSuite() { TearDownDocuments(); }
    void SetUp() override {
        // Each test starts from the settings' defaults.
        app_->WriteProfileString(CVrViewerApp::kAppProfile, "Display", nullptr, nullptr);
        app_->WriteProfileString(CVrViewerApp::kAppProfile, "MagGlass", nullptr, nullptr);
        MakeView();
        Open(Dir() / "doc.dvi");
    }

    // The sheet's page with this title.
    static QWidget* Page(QDialog& dialog, const char* title) {
        // Returns the first tab whose title matches, or null when the sheet has no tab widget or
        // no tab has that title.
        auto* tabs = dialog.findChild<QTabWidget*>();
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) return tabs->widget(i);
        return nullptr;
    }
    template <class W>
    static W* Control(QDialog& dialog, const char* page, int id) {
        QWidget* p = Page(dialog, page);
        // A control is found by an object name equal to its decimal id, searched only inside the
        // named page. It is null when the page or the control is missing.
        return p ? p->findChild<W*>(QString::number(id)) : nullptr;
    }
    static void Type(QLineEdit* edit, const char* text) {
        // An ASSERT failure here only returns from Type, so the caller goes on and its own checks
        // report the rest.
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The old text is selected and deleted, then the new text is typed key by key, so the edit
        // sees the same input a user would give.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    int Stored(const char* section, const char* key) {
        // -999 stands for a key that is not in the store.
        return int(app_->GetProfileInt(CVrViewerApp::kAppProfile, section, key, -999));
    }
    // The sheet opens inside this call and goes to whatever answerer is set at that moment.
    void RunOptions() { view->OnCmdMsg(ID_VIEWER_OPTIONS, CN_COMMAND, nullptr, nullptr); }
};

TEST_F(ViewOptions, PagesShowTheViewAndOkAppliesAndStores) {
    // Kept so the page width after a 150% zoom can be compared with the width at 100%.
    const ViewStatus before = Status();
    int sheets = 0;
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        ++sheets;
        auto* tabs = dialog.findChild<QTabWidget*>();
        // The sheet has nine pages and no Apply button, so OK is the only way to apply changes.
        EXPECT_EQ(tabs->count(), 9);
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) EXPECT_NE(b->text().remove('&'), "Apply");
        // Filled from the view.
        EXPECT_EQ(Control<QComboBox>(dialog, "Display", 1002)->currentText(), "100%");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Display", 1007)->text(), "1");
        // A margin of 254000 units (1/10000 mm) shows as 25.4 mm.
        EXPECT_EQ(Control<QLineEdit>(dialog, "Display", 1006)->text(), "25.4");
        // Without a paper special the paper is the pages' extent: a custom size.
        EXPECT_EQ(Control<QComboBox>(dialog, "Display", 1003)->currentText(), "User Def.");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Magnification Glass", 1001)->text(), "200");
        // A GlassDispMag of 25000 shows as "250".
        EXPECT_EQ(Control<QComboBox>(dialog, "Magnification Glass", 1000)->currentText(), "250");
        // Index 1 is 8 bits, the default screen depth. Index 3 on the next line is 1 bit, the
        // default print depth.
        EXPECT_EQ(Control<QComboBox>(dialog, "GhostScript", 1014)->currentIndex(), 1);
        EXPECT_EQ(Control<QComboBox>(dialog, "GhostScript", 1015)->currentIndex(), 3);

        dialog.resize(460, 420);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // A picture of the sheet is saved in the working directory.
        EXPECT_TRUE(dialog.grab().save("ViewOptionsSheet.png"));

        QComboBox* zoom = Control<QComboBox>(dialog, "Display", 1002);
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), "150%");
        Type(Control<QLineEdit>(dialog, "Display", 1007), "2");
        Type(Control<QLineEdit>(dialog, "Display", 1006), "10");
        Type(Control<QLineEdit>(dialog, "Magnification Glass", 1001), "321");
        Type(Control<QLineEdit>(dialog, "Magnification Glass", 1002), "123");
        QComboBox* mag = Control<QComboBox>(dialog, "Magnification Glass", 1000);
        mag->lineEdit()->selectAll();
        QTest::keyClicks(mag->lineEdit(), "300");
        Control<QComboBox>(dialog, "GhostScript", 1014)->setCurrentIndex(2);  // 16 colours
        Control<QComboBox>(dialog, "GhostScript", 1015)->setCurrentIndex(1);  // 256 colours
        QPushButton* ok = nullptr;
        // OK is found as the sheet's default button. Clicking it closes the sheet before the
        // answerer returns IDOK.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->isDefault()) ok = b;
        EXPECT_NE(ok, nullptr);
        if (ok) QTest::mouseClick(ok, Qt::LeftButton);
        return IDOK;
    });
    RunOptions();
    AfxSetDialogAnswerer(nullptr);
    // Exactly one sheet must have been shown.
    ASSERT_EQ(sheets, 1);
    WaitDrawn();

    const ViewStatus vs = Status();
    // A typed percentage is a fixed zoom, so there is no fit mode.
    EXPECT_EQ(vs.DispMagSpec, kFitNone);
    EXPECT_EQ(vs.DispMag, 15000);
    EXPECT_GT(vs.pageWidth, before.pageWidth);
    // Typing "2" into field 1007 gives page index 1 in the view and "2/N" in both page boxes.
    EXPECT_EQ(vs.page, 1);
    // The "10" typed into 1006 becomes 100000 units, and the vertical margin keeps its 254000.
    EXPECT_EQ(vs.hMargin, 100000);
    EXPECT_EQ(vs.vMargin, 254000);
    EXPECT_EQ(vs.GlassDispMag, 30000);
    // Screen index 2 gives 4 bits, and print index 1 gives 8 bits (the stored value below).
    EXPECT_EQ(vs.GSScreenBitsPerPixel, 4);
    EXPECT_EQ(view->Glass().Width(), 321);
    EXPECT_EQ(view->Glass().Height(), 123);
    EXPECT_TRUE(messages.empty());
    // The bottom row's and the band's boxes show the new zoom and page.
    ViewControls& controls = *view->GetControls();
    EXPECT_EQ(controls.ZoomBox()->text().toStdString(), "150%");
    EXPECT_EQ(controls.BandComboBox(IDC_ZOOM_BOX)->currentText().toStdString(), "150%");
    EXPECT_EQ(controls.PageBox()->text().toStdString(), "2/" + std::to_string(view->GetPageCount()));
    EXPECT_EQ(controls.BandComboBox(IDC_PAGE_BOX)->currentText().toStdString(),
              "2/" + std::to_string(view->GetPageCount()));

    EXPECT_EQ(Stored("Display", "DispMag"), 15000);
    EXPECT_EQ(Stored("Display", "hMargin"), 100000);
    EXPECT_EQ(Stored("Display", "GSScreenBitsPerPixel"), 4);
    EXPECT_EQ(Stored("Display", "GSPrintBitsPerPixel"), 8);
    EXPECT_EQ(Stored("MagGlass", "GlassWidth"), 321);
    EXPECT_EQ(Stored("MagGlass", "GlassHeight"), 123);
    EXPECT_EQ(Stored("MagGlass", "GlassDispMag"), 30000);

    // A second sheet shows the stored values again.
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, "Display", 1002)->currentText(), "150%");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Display", 1006)->text(), "10");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Magnification Glass", 1001)->text(), "321");
        EXPECT_EQ(Control<QComboBox>(dialog, "GhostScript", 1014)->currentIndex(), 2);
        EXPECT_EQ(Control<QComboBox>(dialog, "GhostScript", 1015)->currentIndex(), 1);
        // Cancel applies nothing, so the values shown here are only the stored ones.
        return IDCANCEL;
    });
    RunOptions();
    AfxSetDialogAnswerer(nullptr);
}

TEST_F(ViewOptions, WidthItemFitsTheWidthAndResetGivesTheSettingsDefaults) {
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        Control<QComboBox>(dialog, "Display", 1002)->setCurrentIndex(8);  // "Width"
        Type(Control<QLineEdit>(dialog, "Magnification Glass", 1001), "999");
        Control<QCheckBox>(dialog, "Magnification Glass", 1039)->setChecked(false);
        // The glass page's reset button undoes the typed 999 and the cleared check box, bringing
        // back 200 by 200 at 250.
        QTest::mouseClick(Control<QPushButton>(dialog, "Magnification Glass", 1003), Qt::LeftButton);
        EXPECT_EQ(Control<QLineEdit>(dialog, "Magnification Glass", 1001)->text(), "200");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Magnification Glass", 1002)->text(), "200");
        EXPECT_EQ(Control<QComboBox>(dialog, "Magnification Glass", 1000)->currentText(), "250");
        EXPECT_TRUE(Control<QCheckBox>(dialog, "Magnification Glass", 1039)->isChecked());
        // Display reset: A4 portrait, 25.4 mm margins; the zoom choice stays.
        dialog.show();
        // The Display page is made current on the shown sheet before its controls are used.
        dialog.findChild<QTabWidget*>()->setCurrentWidget(Page(dialog, "Display"));
        Control<QComboBox>(dialog, "Display", 1003)->setCurrentIndex(3);
        Type(Control<QLineEdit>(dialog, "Display", 1009), "3");
        // The Display reset button replaces paper index 3 and the typed margin of 3 mm.
        QTest::mouseClick(Control<QPushButton>(dialog, "Display", 1018), Qt::LeftButton);
        EXPECT_EQ(Control<QComboBox>(dialog, "Display", 1003)->currentText(), "A4");
        EXPECT_EQ(Control<QLineEdit>(dialog, "Display", 1009)->text(), "25.4");
        EXPECT_EQ(Control<QComboBox>(dialog, "Display", 1002)->currentText(), "Width");
        return IDOK;
    });
    RunOptions();
    AfxSetDialogAnswerer(nullptr);
    WaitDrawn();
    // The Width item gives kFitWidth, both in the view and in the stored DispMagSpec.
    EXPECT_EQ(Status().DispMagSpec, kFitWidth);
    EXPECT_EQ(Status().EnableColor, 0);
    EXPECT_EQ(Stored("Display", "DispMagSpec"), kFitWidth);
}

TEST_F(ViewOptions, OutOfRangeKeepsTheSheetAndChangesNothing) {
    const ViewStatus before = Status();
    const int storedWidth = Stored("MagGlass", "GlassWidth");
    struct {
        const char* page;
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {"Display", 1007, "20001", "Please enter an integer between 0 and 20000."},
        {"Display", 1006, "1000.5", "Please enter a number between -1000 and 1000."},
        {"Magnification Glass", 1001, "0", "Please enter an integer between 1 and 5000."},
        {"Magnification Glass", 1002, "x", "Please enter an integer between 1 and 5000."},
    };
    for (const auto& c : cases) {
        messages.clear();
        bool stillOpen = false;
        AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
            dialog.show();
            Type(Control<QLineEdit>(dialog, c.page, c.id), c.text);
            // A valid 444 also goes into the other glass field: 1002 when the case tests 1001, and
            // 1001 otherwise. It must not reach the view, because the bad field blocks OK.
            Type(Control<QLineEdit>(dialog, "Magnification Glass", 1001 + (c.id == 1001)), "444");
            QPushButton* ok = nullptr;
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->isDefault()) ok = b;
            QTest::mouseClick(ok, Qt::LeftButton);
            // The sheet stays open after OK when a field is out of range.
            stillOpen = dialog.isVisible();
            auto* tabs = dialog.findChild<QTabWidget*>();
            // The sheet comes back on the page of the bad field.
            EXPECT_EQ(tabs->tabText(tabs->currentIndex()), c.page) << c.text;
            // Cancel then closes the sheet, so the 444 is thrown away too.
            return IDCANCEL;
        });
        RunOptions();
        AfxSetDialogAnswerer(nullptr);
        EXPECT_TRUE(stillOpen) << c.text;
        ASSERT_EQ(messages.size(), 1u) << c.text;
        EXPECT_EQ(messages[0], c.message);
    }
    const ViewStatus after = Status();
    EXPECT_EQ(after.page, before.page);
    EXPECT_EQ(after.hMargin, before.hMargin);
    // Both glass sizes are still the defaults, so no case applied anything.
    EXPECT_EQ(view->Glass().Width(), 200);
    EXPECT_EQ(view->Glass().Height(), 200);
    EXPECT_EQ(Stored("MagGlass", "GlassWidth"), storedWidth);
}

TEST_F(ViewOptions, CustomPaperAboveLimitWarnsOnceAndKeepsTheSize) {
    AfxSetDialogAnswerer([&](UINT, QDialog& dialog) {
        Control<QComboBox>(dialog, "Display", 1003)->setCurrentIndex(5);  // "User Def."
        // The custom paper item enables width field 1004 and disables control 1037.
        EXPECT_TRUE(Control<QLineEdit>(dialog, "Display", 1004)->isEnabled());
        EXPECT_FALSE(Control<QWidget>(dialog, "Display", 1037)->isEnabled());
        Type(Control<QLineEdit>(dialog, "Display", 1004), "2000");
        // 2000 mm becomes 20000000 units, and 297.00005 mm becomes 2970000.5, which rounds to
        // 2970001.
        Type(Control<QLineEdit>(dialog, "Display", 1005), "297.00005");
        return IDOK;
    });
    RunOptions();
    AfxSetDialogAnswerer(nullptr);
    WaitDrawn();
    // Going over the limit gives a single warning, yet the width is kept rather than cut down.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Case screen that page value is big can be unexpressed normally.\n");
    int w = 0, h = 0;
    Status().paper.GetWidth(&w);
    Status().paper.GetHeight(&h);
    EXPECT_EQ(w, 20000000);
    EXPECT_EQ(h, 2970001);
}

}  // namespace
