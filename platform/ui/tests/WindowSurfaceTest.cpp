// Window back buffers, painting, input messages, cursors and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <thread>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/View.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/tests/QtTestApp.h"

#include "platform/ui/WindowDC.h"

namespace {

// Paints a frame of one colour around a rectangle of another, straight into
// the back buffer.
class PaintWnd : public CWnd {
public:
    // Pixel values in the same 0xFFRRGGBB form that a grab converted to RGB32 gives back, so
    // surface and screen can be compared directly.
    uint32_t outer = 0xFF2040C0u, inner = 0xFFE0A010u;
    int paints = 0;
    // Writes every pixel through Row without a device context. The inner block covers x 10 to 19
    // and y 5 to 14, so (12,7) is inner and (9,7) is outer.
    void OnPaint() override {
        ++paints;
        WindowSurface& s = GetSurface();
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                s.Row(y)[x] = (x >= 10 && x < 20 && y >= 5 && y < 15) ? inner : outer;
    }
};

TEST(WindowSurface, PaintLandsInSurfaceAndIsShownByTheWidget) {
    TestApp();
    PaintWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "paint", WS_VISIBLE, CRect(0, 0, 64, 48), nullptr, 0));
    // Lets the queued work that follows creation run before the sizes are checked.
    ASSERT_TRUE(PumpUntilQueuedRan());
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 64, 48));
    ASSERT_EQ(wnd.GetSurface().width, 64);
    ASSERT_EQ(wnd.GetSurface().height, 48);
    wnd.Invalidate();
    // UpdateWindow delivers the pending paint at once, so paints has gone up without any pumping.
    wnd.UpdateWindow();
    EXPECT_GE(wnd.paints, 1);
    EXPECT_EQ(wnd.GetSurface().Row(7)[12], wnd.inner);
    EXPECT_EQ(wnd.GetSurface().Row(30)[40], wnd.outer);

    // A grab renders the widget, which shows the back buffer. Converting to RGB32 makes pixel()
    // return values comparable with the surface.
    QImage shown = wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 64);
    EXPECT_EQ(shown.pixel(12, 7), wnd.inner);
    EXPECT_EQ(shown.pixel(40, 30), wnd.outer);
    EXPECT_EQ(shown.pixel(9, 7), wnd.outer);

    // A resize keeps the surface the size of the client area.
    wnd.MoveWindow(0, 0, 30, 20);
    EXPECT_TRUE(PumpUntil([&] { return wnd.GetSurface().width == 30 && wnd.GetSurface().height == 20; }));
    EXPECT_EQ(wnd.GetSurface().width, 30);
    EXPECT_EQ(wnd.GetSurface().height, 20);
}

// A window nothing draws into holds no pixels, at any size, and shows
// white; the first drawing makes them, white around what it drew, and a
// later resize keeps them.
TEST(WindowSurface, PixelsAreMadeByTheFirstDrawing) {
    TestApp();
    CWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "blank", WS_VISIBLE, CRect(0, 0, 64, 48), nullptr, 0));
    ASSERT_TRUE(PumpUntilQueuedRan());
    wnd.Invalidate();
    // A plain CWnd's OnPaint draws nothing, so after this paint and the resize the surface has the
    // client size but no pixels yet (checked at 640).
    wnd.UpdateWindow();
    wnd.MoveWindow(0, 0, 80, 60);
    ASSERT_TRUE(PumpUntil([&] { return wnd.GetSurface().width == 80 && wnd.GetSurface().height == 60; }));
    EXPECT_FALSE(wnd.GetSurface().Allocated());
    const QImage blank = wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(blank.size(), QSize(80, 60));
    for (QPoint p : {QPoint(0, 0), QPoint(40, 30), QPoint(79, 59)}) EXPECT_EQ(blank.pixel(p), 0xFFFFFFFFu) << p.x();
    {
        // A client DC draws outside a paint. The block ends it before the checks, and this first
        // drawing is what allocates the 80 by 60 pixels, white outside the filled square.
        CClientDC dc(&wnd);
        dc.FillSolidRect(10, 10, 5, 5, RGB(0x10, 0x20, 0x30));
    }
    ASSERT_TRUE(wnd.GetSurface().Allocated());
    EXPECT_EQ(wnd.GetSurface().pixels.size(), size_t(80 * 60));
    EXPECT_EQ(wnd.GetSurface().Row(12)[12], 0xFF102030u);
    EXPECT_EQ(wnd.GetSurface().Row(59)[79], 0xFFFFFFFFu);
    // Shrinking to 40 by 30 keeps the pixels that still fit, such as the square at (12,12).
    wnd.MoveWindow(0, 0, 40, 30);
    ASSERT_TRUE(PumpUntil([&] { return wnd.GetSurface().width == 40; }));
    EXPECT_EQ(wnd.GetSurface().Row(12)[12], 0xFF102030u);
    EXPECT_EQ(wnd.GetSurface().Row(29)[39], 0xFFFFFFFFu);
    const QImage shown = wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(12, 12), 0xFF102030u);
    EXPECT_EQ(shown.pixel(30, 25), 0xFFFFFFFFu);
}

TEST(WindowSurface, InvalidateFromWorkerPaintsOnUiThread) {
    TestApp();
    struct Wnd : PaintWnd {
        bool onUi = true;
        void OnPaint() override {
            // onUi starts true and is only ever ANDed, so one paint off the UI thread leaves it
            // false for good.
            onUi = onUi && UiDispatcher::IsUiThread();
            PaintWnd::OnPaint();
        }
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "paint", WS_VISIBLE, CRect(0, 0, 32, 32), nullptr, 0));
    ASSERT_TRUE(PumpUntilQueuedRan());
    int before = wnd.paints;
    std::thread worker([&] {
        // Neither call paints on the worker; the paint is carried to the UI thread, which is why
        // the test pumps for it.
        wnd.Invalidate();
        wnd.UpdateWindow();
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > before; }));
    EXPECT_TRUE(wnd.onUi);
    // Invalidations before the paint runs are delivered as one paint.
    before = wnd.paints;
    wnd.Invalidate();
    wnd.Invalidate();
    wnd.Invalidate();
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > before; }));
    // Drains the queue after the first paint, so a second paint queued by the repeated Invalidate
    // calls would raise the count above before + 1.
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(wnd.paints, before + 1);
}

// A view draws through OnDraw with a device context on its back buffer,
// in a paint and outside one.
TEST(WindowSurface, ViewDrawsThroughDeviceContext) {
    TestApp();
    // OnDraw is called with a device context on the back buffer. Its first fill covers the whole
    // 40 by 30 client area and the second covers (5,5) to (14,14).
    struct DrawView : CView {
        int draws = 0;
        void OnDraw(CDC* pDC) override {
            ++draws;
            pDC->FillSolidRect(0, 0, 40, 30, RGB(0x10, 0x20, 0x30));
            pDC->FillSolidRect(5, 5, 10, 10, RGB(0xF0, 0x80, 0x00));
        }
    };
    // On the heap because DestroyWindow at 723 deletes the view.
    auto* view = new DrawView;
    ASSERT_TRUE(view->Create(nullptr, "v", WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    ASSERT_TRUE(PumpUntilQueuedRan());
    view->Invalidate();
    view->UpdateWindow();
    EXPECT_GE(view->draws, 1);
    EXPECT_EQ(view->GetSurface().Row(20)[30], 0xFF102030u);
    EXPECT_EQ(view->GetSurface().Row(7)[7], 0xFFF08000u);
    QImage shown = view->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(7, 7), 0xFFF08000u);
    std::unique_ptr<CDC> dc = view->GetSurfaceDC();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(0, 0, 2, 2, RGB(0xFF, 0, 0));
    // The device context is released before the pixel it drew is read back from the surface.
    dc.reset();
    EXPECT_EQ(view->GetSurface().Row(1)[1], 0xFFFF0000u);
    {
        CClientDC client(view);
        client.FillSolidRect(38, 28, 2, 2, RGB(0, 0xFF, 0));
    }
    // Drawing outside a paint reaches the widget only after the queued work has run, hence the
    // pump before the grab.
    ASSERT_TRUE(PumpUntilQueuedRan());
    EXPECT_EQ(view->GetWidget()->grab().toImage().pixel(39, 29), 0xFF00FF00u);
    view->DestroyWindow(); // deletes the view
}

// The paint handler the system's views use: a CPaintDC on the window.
TEST(WindowSurface, PaintHandlerWithPaintDC) {
    TestApp();
    struct PaintDCWnd : CWnd {
        void OnPaint() override {
            CPaintDC dc(this);
            // A CPaintDC draws only within the paint's rectangle. The 4 by 4 fill ends at (3,3);
            // (5,5) keeps the white that a new surface starts with.
            dc.FillSolidRect(0, 0, 4, 4, RGB(1, 2, 3));
        }
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "p", WS_VISIBLE, CRect(0, 0, 8, 8), nullptr, 0));
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.GetSurface().Row(3)[3], 0xFF010203u);
    EXPECT_EQ(wnd.GetSurface().Row(5)[5], 0xFFFFFFFFu);
}

// Rectangles invalidated before a paint make one: the paint covers it and
// leaves the rest of the back buffer, and the widget shows the new pixels.
TEST(WindowSurface, APaintAfterInvalidateRectCoversTheRectanglesOnly) {
    TestApp();
    struct FillWnd : CWnd {
        // Changing the colour between paints shows which pixels a later paint touched.
        // RGB(10,20,30) reads back as 0xFF0A141E.
        COLORREF colour = RGB(10, 20, 30);
        void OnPaint() override {
            CPaintDC dc(this);
            // Always fills the whole client area. The CPaintDC limits the fill to the paint's
            // rectangle, so only the invalidated part changes.
            dc.FillSolidRect(0, 0, 40, 30, colour);
        }
    } wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "p", WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
    wnd.Invalidate();
    wnd.UpdateWindow();
    ASSERT_EQ(wnd.GetSurface().Row(20)[30], 0xFF0A141Eu);
    wnd.colour = RGB(200, 100, 50);
    // a spans x 2 to 5 and y 3 to 4, and b spans x 10 to 11 on row 8. Their bounding rectangle is
    // x 2 to 11 and y 3 to 8, as tested at 766. empty has zero width, and had it counted it would
    // have stretched the paint out to (20,25).
    const RECT a{2, 3, 6, 5}, b{10, 8, 12, 9}, empty{20, 20, 20, 25};
    wnd.InvalidateRect(&a, FALSE);
    wnd.InvalidateRect(&b, FALSE);
    wnd.InvalidateRect(&empty, FALSE);
    wnd.UpdateWindow();
    const QImage shown = wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 2 && x < 12 && y >= 3 && y < 9;
            // 0xFFC86432 is RGB(200,100,50): 200 is 0xC8, 100 is 0x64 and 50 is 0x32.
            const uint32_t want = inside ? 0xFFC86432u : 0xFF0A141Eu;
            ASSERT_EQ(wnd.GetSurface().Row(y)[x], want) << x << "," << y;
            ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
        }
    // Invalidate after a rectangle: the whole window.
    wnd.colour = RGB(0, 0, 255);
    wnd.InvalidateRect(&a, FALSE);
    // A whole-window invalidation after a rectangle covers everything, so even the far corner
    // (39,29) turns blue.
    wnd.Invalidate(FALSE);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.GetSurface().Row(29)[39], 0xFF0000FFu);
}

// A window that paints in place draws into the image Qt shows, without a
// back buffer: only where the paint was asked for, never over the child
// windows that cover it, and GetSurface gives a copy of what it shows.
TEST(WindowSurface, AWindowThatPaintsInPlaceDrawsWhatQtShows) {
    TestApp();
    struct InPlaceWnd : CWnd {
        COLORREF colour = RGB(10, 20, 30);
        int paints = 0;
        void OnPaint() override {
            ++paints;
            CPaintDC dc(this);
            dc.FillSolidRect(0, 0, 60, 40, colour);
        }
    } wnd;
    wnd.SetPaintInPlace(true);
    ASSERT_TRUE(wnd.Create(nullptr, "p", WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    QWidget* w = wnd.GetWidget();
    // The green child covers (40,5) to (49,14). The in-place paint must leave these pixels alone
    // although OnPaint fills the whole window.
    auto* child = new QWidget(w);
    child->setGeometry(40, 5, 10, 10);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, QColor(0, 200, 0));
    child->setPalette(palette);
    child->show();
    w->show();
    const auto shown = [&] {
        // Reads what the screen shows rather than calling widget->grab, which paints through the
        // copy that GetSurface makes (see 861).
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    wnd.Invalidate();
    wnd.UpdateWindow();
    // The first paint after show may take several turns of the event loop, so the test waits until
    // the colour is shown.
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0 && shown().pixel(5, 5) == 0xFF0A141Eu; }));

    // The whole window again, around the child: the paint's rectangles are
    // several and the child keeps its pixels.
    wnd.colour = RGB(200, 100, 50);
    wnd.Invalidate();
    wnd.UpdateWindow();
    QImage image = shown();
    ASSERT_EQ(image.width(), 60);
    // (45,10) lies inside the child and keeps its green; (45,30) and (10,10) lie outside it and
    // take the new colour.
    EXPECT_EQ(image.pixel(45, 10), 0xFF00C800u);
    EXPECT_EQ(image.pixel(45, 30), 0xFFC86432u);
    EXPECT_EQ(image.pixel(10, 10), 0xFFC86432u);

    // A part: the rest keeps what it showed.
    wnd.colour = RGB(0, 0, 255);
    const RECT part{2, 3, 6, 5};
    wnd.InvalidateRect(&part, FALSE);
    wnd.UpdateWindow();
    image = shown();
    EXPECT_EQ(image.pixel(3, 4), 0xFF0000FFu);
    // (7,4) lies just right of the part (x 2 to 5), so it keeps the colour of the earlier paint.
    EXPECT_EQ(image.pixel(7, 4), 0xFFC86432u);
    EXPECT_EQ(image.pixel(45, 10), 0xFF00C800u);

    // Drawing outside a paint shows, on what the window showed (its paint
    // again); the next paint of a part leaves the rest of it.
    wnd.colour = RGB(200, 100, 50);
    wnd.Invalidate();
    wnd.UpdateWindow();
    {
        // Drawing outside a paint gives the in-place window a back buffer. The window then shows
        // that drawing on top of what it last painted.
        CClientDC dc(&wnd);
        dc.FillSolidRect(20, 20, 4, 4, RGB(255, 0, 0));
    }
    ASSERT_TRUE(PumpUntil([&] { return shown().pixel(21, 21) == 0xFFFF0000u; }));
    image = shown();
    EXPECT_EQ(image.pixel(30, 30), 0xFFC86432u);
    EXPECT_EQ(image.pixel(45, 10), 0xFF00C800u);
    wnd.colour = RGB(0, 0, 255);
    wnd.InvalidateRect(&part, FALSE);
    wnd.UpdateWindow();
    image = shown();
    EXPECT_EQ(image.pixel(3, 4), 0xFF0000FFu);
    // A paint of a part leaves the outside drawing at (21,21) in place.
    EXPECT_EQ(image.pixel(21, 21), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(30, 30), 0xFFC86432u);
    wnd.Invalidate();
    wnd.UpdateWindow();
    // A whole-window paint paints over the drawing done outside a paint.
    EXPECT_EQ(shown().pixel(21, 21), 0xFF0000FFu);

    // The copy: what the window would show painted whole now.
    const WindowSurface& copy = wnd.GetSurface();
    ASSERT_EQ(copy.width, 60);
    EXPECT_EQ(copy.pixels[size_t(20) * 60 + 20], 0xFF0000FFu);
    // A grab of the widget paints through that copy.
    const QImage grabbed = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(grabbed.pixel(45, 10), 0xFF00C800u);
}

// Logs each button press with its position and flags, each key as its virtual-key code and each
// character as its code. OnSetCursor sets the cursor for cursorId when it is nonzero and returns
// FALSE otherwise, which leaves the class cursor in use.
class InputWnd : public CWnd {
public:
    std::vector<std::string> log;
    UINT cursorId = 0;
    void OnLButtonDown(UINT flags, CPoint p) override {
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) +
                      ((flags & MK_SHIFT) ? " shift" : "") + ((flags & MK_LBUTTON) ? " L" : ""));
    }
    void OnKeyDown(UINT vk, UINT, UINT) override { log.push_back("key " + std::to_string(vk)); }
    void OnChar(UINT c, UINT, UINT) override { log.push_back("char " + std::to_string(c)); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) override {
        if (!cursorId) return FALSE;
        SetCursor(AfxLoadCursor(cursorId));
        return TRUE;
    }
};

TEST(WindowInput, MouseAndKeysBecomeMessages) {
    TestApp();
    InputWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "in", WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    QWidget* w = wnd.GetWidget();
    // A left press at (7,9) with Shift held. The flags carry MK_SHIFT from the modifier and
    // MK_LBUTTON from the pressed buttons, giving "down 7,9 shift L".
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), w->mapToGlobal(QPointF(7, 9)), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(w, &press);
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        std::vector<std::string> expected;
    } keys[] = {
        {Qt::Key_F, Qt::ControlModifier, "\x06", {"key 70", "char 6"}},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", {"key 8", "char 8"}},
        {Qt::Key_PageDown, Qt::NoModifier, "", {"key 34"}},
        {Qt::Key_A, Qt::NoModifier, "a", {"key 65", "char 97"}},
    };
    ASSERT_EQ(wnd.log, std::vector<std::string>{"down 7,9 shift L"});
    for (const Key& k : keys) {
        wnd.log.clear();
        QKeyEvent e(QEvent::KeyPress, k.key, k.mods, QString::fromLatin1(k.text));
        // sendEvent delivers the event at once, so the log can be checked without pumping.
        QApplication::sendEvent(w, &e);
        EXPECT_EQ(wnd.log, k.expected) << k.key;
    }
}

TEST(WindowInput, CursorByResourceIdFollowsOnSetCursor) {
    TestApp();
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::black);
    // 222 is a bitmap cursor with hot spot (3,4) and 205 is Qt's cross. An id that was never
    // registered, such as 999, loads as null.
    AfxRegisterCursor(222, img, 3, 4);
    AfxRegisterCursor(205, Qt::CrossCursor);
    EXPECT_EQ(AfxLoadCursor(999), nullptr);
    ASSERT_NE(AfxLoadCursor(205), nullptr);
    InputWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, "cur", WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    QWidget* w = wnd.GetWidget();
    // Each move calls OnSetCursor before any move handler, so the cursor follows whatever cursorId
    // is at that moment.
    auto move = [&] {
        QMouseEvent m(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &m);
    };
    wnd.cursorId = 205;
    move();
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    wnd.cursorId = 222;
    move();
    EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w->cursor().hotSpot(), QPoint(3, 4));
    // GetCursor gives the same pointer that AfxLoadCursor(222) returns, so loading an id twice
    // yields one object.
    EXPECT_EQ(GetCursor(), AfxLoadCursor(222));
    wnd.cursorId = 0; // not handled: the class cursor
    move();
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(AfxLoadStandardCursor(IDC_IBEAM)->cursor.shape(), Qt::IBeamCursor);
}

TEST(Clipboard, TextGetsLineFeedLineEnds) {
    TestApp();
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a\r\nb", "a\nb"}, {"a\rb\r", "a\nb\n"}, {"a\n\r\nb", "a\n\nb"}, {"plain", "plain"}, {"", ""}};
    for (const Case& c : cases) {
        ASSERT_TRUE(AfxSetClipboardText(c.in));
        EXPECT_EQ(AfxGetClipboardText().str(), c.out);
    }
}

TEST(Clipboard, ImagesFromSurfaceAndDib) {
    TestApp();
    WindowSurface s;
    // A new surface is white, as (0,0) shows after the round trip. Only (2,1) is changed before
    // copying.
    s.Resize(3, 2);
    s.Row(1)[2] = 0xFF112233u;
    ASSERT_TRUE(AfxSetClipboardImage(s));
    WindowSurface back;
    ASSERT_TRUE(AfxGetClipboardImage(back));
    ASSERT_EQ(back.width, 3);
    EXPECT_EQ(back.Row(1)[2], 0xFF112233u);
    EXPECT_EQ(back.Row(0)[0], 0xFFFFFFFFu);

    // A bottom-up 4-bit DIB, 3 x 2, with a two-entry palette.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    // A positive biHeight means the rows are stored bottom-up, and biClrUsed gives the palette two
    // entries.
    info.h.biSize = 40;
    info.h.biWidth = 3;
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 4;
    info.h.biClrUsed = 2;
    info.colours[0] = {0, 0, 0, 0};
    // An RGBQUAD holds blue, green, red and reserved in that order, so this entry reads back as
    // 0xFF102030.
    info.colours[1] = {0x30, 0x20, 0x10, 0};
    const uint8_t bits[8] = {0x10, 0x10, 0, 0, /* top row */ 0x01, 0x00, 0, 0};
    ASSERT_TRUE(AfxSetClipboardDib(reinterpret_cast<const BITMAPINFO*>(&info), bits));
    ASSERT_TRUE(AfxGetClipboardImage(back));
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(back.Row(0)[1], 0xFF102030u);
    EXPECT_EQ(back.Row(0)[0], 0xFF000000u);
    EXPECT_EQ(back.Row(1)[0], 0xFF102030u);
    EXPECT_EQ(back.Row(1)[2], 0xFF102030u);
    // Unsupported forms are refused.
    info.h.biCompression = BI_RLE8;
    EXPECT_FALSE(AfxSetClipboardDib(reinterpret_cast<const BITMAPINFO*>(&info), bits));
    info.h.biCompression = BI_RGB;
    // A 4-bit pixel can index only 16 palette entries, so a palette of 300 is refused.
    info.h.biClrUsed = 300;
    EXPECT_FALSE(AfxSetClipboardDib(reinterpret_cast<const BITMAPINFO*>(&info), bits));
}

} // namespace
