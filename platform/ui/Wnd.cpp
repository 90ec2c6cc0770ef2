/*
 * Backs each CWnd with a Qt widget and turns Qt events into calls to the window's handlers;
 * SurfaceWidget does this for drawing windows. Invalidation collects marked areas in m_invalid or
 * m_invalidAll. An ordinary window paints them in a posted DeliverPaint, which runs OnPaint into
 * the back buffer m_surface that paintEvent then shows. An in-place window is painted during Qt's
 * own paint, straight into Qt's image, through PaintInPlace. Calls from other threads are posted
 * to the UI thread through UiDispatcher, and DestroyWindow or the parent deleting the widget both
 * end in DetachAndRelease.
 */
#include "platform/ui/Wnd.h"

#include <algorithm>

#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QTransform>
#include <QWheelEvent>

#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"

#include "platform/gdi/DC.h"

namespace {

// Qt property on each attached widget holding its CWnd pointer as a quintptr; FromWidget reads it
// and DetachAndRelease clears it.
const char* const kWndProperty = "afxWnd";

// Alt has no MK_ flag and is dropped; a left press with Ctrl held gives MK_LBUTTON | MK_CONTROL.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Letters and digits map to their character codes (Qt::Key_C gives 'C'), and F1 to F12 map in
// order from VK_F1. Every key not listed gives 0, which callers treat as having no virtual key.
UINT VirtualKeyOf(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return UINT('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return UINT('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
    }
}

// The character codes a key press produces, control codes included.
std::u32string CharsOf(const QKeyEvent* e) {
    // Ctrl with a letter gives its control code: Ctrl+C gives 3 - 1 + 1 = 3. A key without text,
    // such as Shift alone, gives an empty string and so no OnChar.
    int key = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::u32string(1, char32_t(key - Qt::Key_A + 1));
    if (key == Qt::Key_Backspace) return U"\x08";
    if (key == Qt::Key_Tab) return U"\x09";
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return U"\x0D";
    if (key == Qt::Key_Escape) return U"\x1B";
    return e->text().toStdU32String();
}

} // namespace

namespace {
// The modifiers of the key event being handled: key commands see the state
// the event carried, not the keyboard's state when they run.
thread_local const Qt::KeyboardModifiers* t_keyModifiers = nullptr;

// Points t_keyModifiers at one event's modifiers while its handler runs and restores the previous
// pointer afterwards, so a key event handled inside another's handler leaves the outer event's
// state in place when it ends.
class KeyEventScope {
public:
    explicit KeyEventScope(const QKeyEvent* e) : mods_(e->modifiers()), outer_(t_keyModifiers) {
        t_keyModifiers = &mods_;
    }
    ~KeyEventScope() { t_keyModifiers = outer_; }
    KeyEventScope(const KeyEventScope&) = delete;
    KeyEventScope& operator=(const KeyEventScope&) = delete;

private:
    Qt::KeyboardModifiers mods_;
    const Qt::KeyboardModifiers* outer_;
};
} // namespace

// Only the high bit, 0x8000, is ever set, meaning down; toggle state is not reported. Mouse
// buttons always come from the current application state, and any key not listed reads as up.
SHORT GetKeyState(int nVirtKey) {
    Qt::KeyboardModifiers mods = t_keyModifiers ? *t_keyModifiers : QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (nVirtKey == int(VK_SHIFT)) down = mods & Qt::ShiftModifier;
    else if (nVirtKey == int(VK_CONTROL)) down = mods & Qt::ControlModifier;
    else if (nVirtKey == int(VK_MENU)) down = mods & Qt::AltModifier;
    else if (nVirtKey == int(VK_LBUTTON)) down = QGuiApplication::mouseButtons() & Qt::LeftButton;
    else if (nVirtKey == int(VK_RBUTTON)) down = QGuiApplication::mouseButtons() & Qt::RightButton;
    return down ? SHORT(0x8000) : SHORT(0);
}

// The widget of a drawing window: shows the back buffer and turns Qt events
// into the window's message handlers.
class SurfaceWidget : public QWidget {
    static constexpr int kPaintBand = 32;

public:
    // Opaque painting is possible because paintEvent covers its whole rectangle; mouse tracking
    // lets moves without a pressed button reach OnMouseMove, and strong focus lets the widget
    // receive keys.
    SurfaceWidget(CWnd* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Once detached, every handler returns early, so events that arrive before the deferred
    // deletion never reach the CWnd.
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        if (!owner_) return;
        // A window that paints in place shows its back buffer only while
        // what was drawn there outside a paint is the newest.
        if (owner_->m_inPlace && !owner_->m_drawnOutside) {
            // What was marked is painted now.
            owner_->m_paintPending = false;
            owner_->m_invalidAll = false;
            owner_->m_invalid = RECT{0, 0, 0, 0};
            // Counting a change makes GetSurface take a fresh copy the next time something draws
            // outside a paint.
            ++owner_->m_changes;
            if (owner_->PaintInPlace(p, e->region())) return;
            // Another device (a grab): through the back buffer.
            owner_->RunPaint(e->region());
            // OnPaint may destroy the window, which detaches this widget.
            if (!owner_) return;
        }
        WindowSurface& s = owner_->m_surface;
        // Before anything has allocated the surface, the window shows white.
        if (!s.Allocated()) {
            p.fillRect(e->rect(), QColor::fromRgb(WindowSurface::kWhite));
        } else if (s.width > 0 && s.height > 0) {
            // The image wraps the surface without copying; the stride is four bytes per 32-bit
            // pixel.
            QImage img(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height, s.width * 4,
                       QImage::Format_RGB32);
            const QRect r = e->rect() & img.rect();
            // In bands low enough that Qt copies them on this thread: its
            // pool threads would read the surface, which the window's
            // painting writes next, with hand-overs no checker sees.
            for (int y = r.top(); y <= r.bottom(); y += kPaintBand) {
                // For rows 0 to 99 the bands start at 0, 32 and 64 with 32 rows each, and at 96
                // with 100 - 96 = 4 rows.
                const QRect band(r.left(), y, r.width(), std::min(kPaintBand, r.bottom() + 1 - y));
                p.drawImage(band.topLeft(), img, band);
            }
        }
    }
    // The cached client size serves GetClientRect. OnSize may destroy the window, so owner_ is
    // checked again before the full invalidation.
    void resizeEvent(QResizeEvent*) override {
        if (!owner_) return;
        owner_->m_surface.Resize(width(), height());
        ++owner_->m_changes;
        owner_->m_clientWidth = width();
        owner_->m_clientHeight = height();
        owner_->OnSize(isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, width(), height());
        if (owner_) owner_->Invalidate();
    }
    void closeEvent(QCloseEvent* e) override {
        // Qt does not close the widget itself; OnClose decides, and its default destroys the
        // window.
        e->ignore();
        if (owner_) owner_->OnClose();
    }
    void enterEvent(QEnterEvent*) override { SetCursorFor(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        SetCursorFor();
        if (owner_) owner_->OnMouseMove(MouseFlags(e->buttons(), e->modifiers()), Pt(e));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!owner_) return;
        // Activation may destroy the window, so owner_ is checked again. Only the left and right
        // buttons reach handlers.
        owner_->OnMouseActivate();
        if (!owner_) return;
        UINT f = MouseFlags(e->buttons(), e->modifiers());
        if (e->button() == Qt::LeftButton) owner_->OnLButtonDown(f, Pt(e));
        else if (e->button() == Qt::RightButton) owner_->OnRButtonDown(f, Pt(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!owner_) return;
        UINT f = MouseFlags(e->buttons(), e->modifiers());
        if (e->button() == Qt::LeftButton) owner_->OnLButtonUp(f, Pt(e));
        else if (e->button() == Qt::RightButton) owner_->OnRButtonUp(f, Pt(e));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (owner_ && e->button() == Qt::LeftButton)
            owner_->OnLButtonDblClk(MouseFlags(e->buttons(), e->modifiers()), Pt(e));
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!owner_) return;
        QPoint g = e->globalPosition().toPoint();
        // The point is in screen coordinates. When OnMouseWheel returns FALSE the event is
        // ignored, so Qt passes it on to the parent widget.
        if (!owner_->OnMouseWheel(MouseFlags(e->buttons(), e->modifiers()), short(e->angleDelta().y()),
                                  CPoint(g.x(), g.y())))
            e->ignore();
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && owner_) {
            auto* key = static_cast<QKeyEvent*>(e);
            const UINT vk = VirtualKeyOf(key->key());
            // Accepting the override makes Qt deliver the key as a key press to this widget
            // instead of firing a shortcut. TakesAcceleratorKey decides from the virtual key and
            // the Ctrl state.
            if (vk && owner_->TakesAcceleratorKey(vk, (key->modifiers() & Qt::ControlModifier) ? TRUE : FALSE)) {
                e->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!owner_) return;
        KeyEventScope scope(e);
        UINT vk = VirtualKeyOf(e->key());
        // Keys with no virtual key skip OnKeyDown but still produce characters; 0x4000 in the
        // flags marks an auto-repeated press.
        if (vk) owner_->OnKeyDown(vk, 1, e->isAutoRepeat() ? 0x4000 : 0);
        for (char32_t c : CharsOf(e)) {
            // A character handler may destroy the window, which stops the loop.
            if (!owner_) break;
            owner_->OnChar(UINT(c), 1, 0);
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        KeyEventScope scope(e);
        UINT vk = VirtualKeyOf(e->key());
        if (owner_ && vk) owner_->OnKeyUp(vk, 1, 0);
    }
    void focusInEvent(QFocusEvent*) override {
        if (owner_) owner_->OnSetFocus(nullptr);
    }
    void focusOutEvent(QFocusEvent*) override {
        if (owner_) owner_->OnKillFocus(nullptr);
    }

private:
    static CPoint Pt(const QMouseEvent* e) {
        QPoint p = e->position().toPoint();
        return CPoint(p.x(), p.y());
    }
    void SetCursorFor() {
        if (!owner_) return;
        AfxSetCursorWindow(this);
        // When OnSetCursor returns FALSE, the arrow is shown.
        if (!owner_->OnSetCursor(owner_, HTCLIENT, WM_MOUSEMOVE)) setCursor(Qt::ArrowCursor);
    }
    CWnd* owner_;
};

CWnd::CWnd() = default;

// Runs without PostNcDestroy, because the object is already being destroyed.
CWnd::~CWnd() { DetachAndRelease(false); }

CWnd* CWnd::FromWidget(const QWidget* widget) {
    if (!widget) return nullptr;
    // A widget without the property gives 0, that is null.
    return reinterpret_cast<CWnd*>(widget->property(kWndProperty).value<quintptr>());
}

QWidget* CWnd::CreateSurfaceWidget(QWidget* parent) { return new SurfaceWidget(this, parent); }

// Fails when a widget already exists. PreCreateWindow may change cs, and the style and name it
// leaves are the ones used; the class name is ignored. Geometry is applied only when both sizes
// are positive. Visibility and the disabled state are applied after OnCreate, so OnCreate runs on
// a hidden widget.
BOOL CWnd::Create(const char*, const char* lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID) {
    if (m_widget) return FALSE;
    CREATESTRUCT cs;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd;
    if (!PreCreateWindow(cs)) return FALSE;
    m_dwStyle = cs.style;
    m_nID = nID;
    QWidget* parent = pParentWnd ? pParentWnd->GetClientWidget() : nullptr;
    QWidget* w = CreateSurfaceWidget(parent);
    if (cs.lpszName) w->setWindowTitle(QString::fromUtf8(cs.lpszName));
    if (cs.cx > 0 && cs.cy > 0) w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    AttachWidget(w, pParentWnd);
    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (m_dwStyle & WS_DISABLED) w->setEnabled(false);
    if (m_dwStyle & WS_VISIBLE) w->show();
    return TRUE;
}

void CWnd::AttachWidget(QWidget* widget, CWnd* pParent) {
    m_widget = widget;
    m_pParentWnd = pParent;
    // A new life token marks the window alive; DetachAndRelease clears it, and only then does
    // PostNcDestroy run.
    m_life.store(std::make_shared<int>(0));
    widget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_surface.Resize(widget->width(), widget->height());
    m_clientWidth = widget->width();
    m_clientHeight = widget->height();
    // Acts only when the stored widget is this one or already null, so a deleted earlier widget
    // cannot tear down a window that has since attached another.
    QObject::connect(widget, &QObject::destroyed, [this, widget] {
        if (m_widget.isNull() || m_widget.data() == widget) {
            m_widget = nullptr;
            WidgetGone();
        }
    });
}

void CWnd::WidgetGone() {
    // The widget was deleted by its parent: the window is destroyed.
    if (!m_life.load()) return;
    OnDestroy();
    DetachAndRelease(true);
}

// Stops and frees the timers, then unlinks the widget so that no signal, FromWidget lookup or
// SurfaceWidget handler reaches this object again. Exchanging the token means PostNcDestroy runs
// at most once per attach. The widget is deleted later because this can run inside its own
// handler, as in closeEvent to OnClose to DestroyWindow.
void CWnd::DetachAndRelease(bool callPostNcDestroy) {
    for (auto& [id, timer] : m_timers) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.clear();
    bool had = m_life.exchange(nullptr) != nullptr;
    m_destroying = false;
    if (QWidget* w = m_widget.data()) {
        m_widget = nullptr;
        w->disconnect();
        w->setProperty(kWndProperty, QVariant());
        if (auto* sw = dynamic_cast<SurfaceWidget*>(w)) sw->Detach();
        w->hide();
        w->deleteLater();
    }
    m_widget = nullptr;
    if (had && callPostNcDestroy) PostNcDestroy();
}

BOOL CWnd::DestroyWindow() {
    // m_destroying stops re-entry, for example an OnDestroy that calls DestroyWindow.
    if (!m_widget || m_destroying) return FALSE;
    m_destroying = true;
    OnDestroy();
    // Child windows go first, so none outlives its parent's window.
    QList<QPointer<QWidget>> children;
    for (QWidget* c : m_widget->findChildren<QWidget*>())
        if (FromWidget(c)) children.append(c);
    for (auto& c : children)
        if (CWnd* child = c ? FromWidget(c) : nullptr) child->DestroyWindow();
    DetachAndRelease(true);
    return TRUE;
}

CWnd* CWnd::GetParent() const { return m_pParentWnd; }

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!lpRect) return;
    *lpRect = CRect(0, 0, m_clientWidth.load(), m_clientHeight.load());
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (!lpRect) return;
    if (!m_widget) {
        *lpRect = CRect();
        return;
    }
    QRect g = m_widget->frameGeometry();
    // A top-level widget's frame geometry is already in screen coordinates; a child's origin is
    // mapped to the screen.
    QPoint tl = m_widget->isWindow() ? g.topLeft() : m_widget->mapToGlobal(QPoint(0, 0));
    *lpRect = CRect(tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height());
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
    // From another thread the call is posted and TRUE is returned before anything moves. The
    // z-order argument is never used, and negative sizes clamp to 0.
    if (!UiDispatcher::IsUiThread()) {
        UiDispatcher::Post(GetGuard(), [=, this] { SetWindowPos(nullptr, x, y, cx, cy, nFlags); });
        return TRUE;
    }
    if (!m_widget) return FALSE;
    if (!(nFlags & SWP_NOMOVE)) m_widget->move(x, y);
    if (!(nFlags & SWP_NOSIZE)) m_widget->resize(cx < 0 ? 0 : cx, cy < 0 ? 0 : cy);
    if (nFlags & SWP_SHOWWINDOW) m_widget->show();
    if (nFlags & SWP_HIDEWINDOW) m_widget->hide();
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL) {
    // bRepaint is not used; the resulting resizeEvent invalidates the whole window anyway.
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

// Returns whether the widget was visible before. From another thread it returns TRUE at once.
BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!UiDispatcher::IsUiThread()) {
        UiDispatcher::Post(GetGuard(), [=, this] { ShowWindow(nCmdShow); });
        return TRUE;
    }
    if (!m_widget) return FALSE;
    BOOL wasVisible = m_widget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE: m_widget->hide(); break;
    case SW_SHOWMAXIMIZED: m_widget->showMaximized(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: m_widget->showMinimized(); break;
    case SW_RESTORE: m_widget->showNormal(); break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating);
        m_widget->show();
        break;
    default: m_widget->show(); break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_widget) return FALSE;
    BOOL wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(bEnable != 0);
    // Nonzero when the window was disabled before.
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_widget && m_widget->isEnabled(); }

void CWnd::SetWindowText(const char* lpszString) {
    if (m_widget) m_widget->setWindowTitle(QString::fromUtf8(lpszString ? lpszString : ""));
}

CString CWnd::GetWindowText() const {
    if (!m_widget) return CString();
    // toStdString gives UTF-8, matching the fromUtf8 in SetWindowText.
    return CString(m_widget->windowTitle().toStdString());
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_widget) m_widget->setFocus();
    return old;
}

CWnd* CWnd::GetFocus() {
    // Walks up from Qt's focus widget, so focus on a plain Qt child counts as focus on the window
    // that owns it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w)) return wnd;
    return nullptr;
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    if (!lpPoint || !m_widget) return;
    QPoint g = m_widget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    lpPoint->x = g.x();
    lpPoint->y = g.y();
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    if (!lpPoint || !m_widget) return;
    QPoint c = m_widget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    lpPoint->x = c.x();
    lpPoint->y = c.y();
}

void CWnd::SetCapture() {
    if (m_widget) m_widget->grabMouse();
}

void CWnd::ReleaseCapture() {
    // Releases whichever widget holds the mouse, even if it belongs to another window.
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
}

namespace {
// The part of a window's rectangle that its shown opaque child windows leave
// uncovered: as on the designed platform, painting a window does not repaint
// its children (scroll bars, toolbar bands), which paint themselves when they
// change. A child that lets the window show through is repainted with it.
QRegion OutsideChildren(QWidget* widget, const QRect& rect) {
    QRegion region(rect);
    for (QObject* o : widget->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        // Sliders count as opaque even without these attributes. For a 200×100 rectangle with a
        // visible opaque scroll bar covering x 184 to 199, the region left is 184×100.
        if (child->autoFillBackground() || child->testAttribute(Qt::WA_OpaquePaintEvent) ||
            qobject_cast<QAbstractSlider*>(child))
            region -= child->geometry();
    }
    return region;
}
}  // namespace

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* lpRect, BOOL bErase) {
    // From another thread the rectangle is copied by value, because the caller's pointer does not
    // outlive the post.
    if (!UiDispatcher::IsUiThread()) {
        const bool all = !lpRect;
        const RECT r = lpRect ? *lpRect : RECT{0, 0, 0, 0};
        UiDispatcher::Post(GetGuard(), [this, all, r, bErase] { InvalidateRect(all ? nullptr : &r, bErase); });
        return;
    }
    if (!m_widget) return;
    if (!lpRect) {
        m_invalidAll = true;
    } else {
        // Empty or inverted rectangles mark nothing.
        if (lpRect->left >= lpRect->right || lpRect->top >= lpRect->bottom) return;
        if (m_invalid.left >= m_invalid.right || m_invalid.top >= m_invalid.bottom) {
            // Rectangles join into their bounding box: (0,0,10,10) and then (20,5,30,15) give
            // (0,0,30,15). A zero m_invalid counts as empty.
            m_invalid = *lpRect;
        } else {
            m_invalid.left = std::min(m_invalid.left, lpRect->left);
            m_invalid.top = std::min(m_invalid.top, lpRect->top);
            m_invalid.right = std::max(m_invalid.right, lpRect->right);
            m_invalid.bottom = std::max(m_invalid.bottom, lpRect->bottom);
        }
    }
    m_paintPending = true;
    ++m_changes;
    if (m_inPlace) {
        // Clearing this makes paintEvent repaint in place instead of showing a copy drawn outside
        // a paint.
        m_drawnOutside = false;
        // Qt gathers what is marked and paints it with the window.
        m_widget->update(OutsideChildren(m_widget, lpRect ? QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                                                  lpRect->bottom - lpRect->top)
                                                           : m_widget->rect()));
        return;
    }
    // One posted DeliverPaint serves every invalidation made before it runs.
    if (m_paintQueued) return;
    m_paintQueued = true;
    UiDispatcher::Post(GetGuard(), [this] {
        m_paintQueued = false;
        DeliverPaint();
    });
}

// Paints before returning. An in-place window is repainted through paintEvent at once; otherwise
// DeliverPaint runs now and repaint shows the buffer, and the still-queued DeliverPaint then finds
// nothing pending.
void CWnd::UpdateWindow() {
    if (!UiDispatcher::IsUiThread()) {
        UiDispatcher::Post(GetGuard(), [this] { UpdateWindow(); });
        return;
    }
    if (!m_widget || !m_paintPending) return;
    if (m_inPlace) {
        const QRect marked = m_invalidAll ? m_widget->rect()
                                          : QRect(m_invalid.left, m_invalid.top, m_invalid.right - m_invalid.left,
                                                  m_invalid.bottom - m_invalid.top);
        m_widget->repaint(OutsideChildren(m_widget, marked));
        return;
    }
    const QRect painted = DeliverPaint();
    if (m_widget && !painted.isEmpty()) m_widget->repaint(OutsideChildren(m_widget, painted));
}

bool CWnd::GetPaintRect(RECT* rect) const {
    // Valid only while OnPaint runs from DeliverPaint or RunPaint.
    if (!m_painting) return false;
    *rect = m_paintRect;
    return true;
}

QRect CWnd::DeliverPaint() {
    if (!m_widget || !m_paintPending) return QRect();
    m_paintPending = false;
    RECT r{0, 0, m_surface.width, m_surface.height};
    const bool all = m_invalidAll;
    // Clips the marked box to the surface: a 100×50 surface with (80,40,150,90) marked gives
    // (80,40,100,50). If nothing is left, the marks are still cleared and OnPaint is skipped.
    if (!all) {
        r.left = std::max(r.left, m_invalid.left);
        r.top = std::max(r.top, m_invalid.top);
        r.right = std::min(r.right, m_invalid.right);
        r.bottom = std::min(r.bottom, m_invalid.bottom);
    }
    m_invalidAll = false;
    m_invalid = RECT{0, 0, 0, 0};
    if (!all && (r.left >= r.right || r.top >= r.bottom)) return QRect();
    m_paintRect = r;
    // m_painting lets CPaintDC clip to m_paintRect and keeps GetDrawTarget off its outside-paint
    // path. m_paintRects is not filled here, so the clip is this one rectangle.
    m_painting = true;
    OnPaint();
    m_painting = false;
    // OnPaint may have destroyed the window.
    if (!m_widget) return QRect();
    const QRect painted = all ? m_widget->rect() : QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_widget->update(OutsideChildren(m_widget, painted));
    return painted;
}

void CWnd::OnPaint() {}

std::unique_ptr<CDC> CWnd::GetSurfaceDC() { return CreateSurfaceDC(m_surface); }

void CWnd::RunPaint(const QRegion& region) {
    const QRect bounds = region.boundingRect();
    if (bounds.isEmpty()) return;
    // QRect's right() and bottom() are inclusive, so adding 1 gives exclusive edges:
    // QRect(10,10,5,5) becomes (10,10,15,15).
    m_paintRect = RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    m_paintRects.clear();
    for (const QRect& r : region) m_paintRects.push_back(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    m_painting = true;
    OnPaint();
    m_painting = false;
    m_paintRects.clear();
}

bool CWnd::PaintInPlace(QPainter& painter, const QRegion& region) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // Draws in place only when Qt paints into a QImage with a translation-only transform, a pixel
    // ratio of 1, a 32-bit format and room for the whole widget; otherwise it returns false.
    if (!device || device->devType() != QInternal::Image || !m_widget) return false;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || image->devicePixelRatio() != 1.0 ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    const int dx = qRound(t.dx()), dy = qRound(t.dy());
    const int w = m_widget->width(), h = m_widget->height();
    if (dx < 0 || dy < 0 || dx + w > image->width() || dy + h > image->height()) return false;
    // The painter made the image its own already: bits() does not copy it.
    m_inPlaceTarget = DrawTarget{image->bits() + ptrdiff_t(dy) * image->bytesPerLine() + ptrdiff_t(dx) * 4, w, h,
                                 int(image->bytesPerLine())};
    RunPaint(region);
    // Cleared afterwards, so later draws fall back to the surface.
    m_inPlaceTarget = DrawTarget{};
    return true;
}

CWnd::DrawTarget CWnd::GetDrawTarget() {
    // Checked in order: during PaintInPlace, Qt's image; otherwise the back buffer, which is empty
    // when the surface has no size, leaving CClientDC without pixels.
    if (m_inPlaceTarget.bits) return m_inPlaceTarget;
    if (m_inPlace && !m_painting) {
        // Drawing outside a paint: on a copy of what the window shows, which
        // the window then shows until it is next invalidated.
        GetSurface();
        m_drawnOutside = true;
    }
    m_surface.Allocate();
    if (m_surface.width <= 0 || m_surface.height <= 0) return DrawTarget{};
    return DrawTarget{reinterpret_cast<uint8_t*>(m_surface.pixels.data()), m_surface.width, m_surface.height,
                      m_surface.width * 4};
}

WindowSurface& CWnd::GetSurface() {
    // Takes a new copy only when m_changes has moved since the last one; resizes, invalidations
    // and in-place paints all raise it. RunPaint sets m_painting, so drawing during the copy does
    // not come back here.
    if (m_inPlace && m_widget && !m_painting && m_copied != m_changes) {
        // A copy of what the window shows now.
        m_surface.Resize(m_widget->width(), m_widget->height());
        RunPaint(QRegion(m_widget->rect()));
        m_copied = m_changes;
    }
    return m_surface;
}

void CWnd::OnSize(UINT, int, int) {}

void CWnd::OnClose() { DestroyWindow(); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    if (!UiDispatcher::IsUiThread()) {
        // From another thread the id is returned before the timer exists. On the UI thread it
        // returns 0 when there is no widget.
        UiDispatcher::Post(GetGuard(), [=, this] { StartTimerOnUi(nIDEvent, nElapse); });
        return nIDEvent;
    }
    if (!m_widget) return 0;
    StartTimerOnUi(nIDEvent, nElapse);
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    if (!UiDispatcher::IsUiThread()) {
        // From another thread it returns TRUE whether or not the timer exists.
        UiDispatcher::Post(GetGuard(), [=, this] { StopTimerOnUi(nIDEvent); });
        return TRUE;
    }
    bool had = m_timers.count(nIDEvent) > 0;
    StopTimerOnUi(nIDEvent);
    return had;
}

bool CWnd::HasTimer(UINT_PTR nIDEvent) const { return m_timers.count(nIDEvent) > 0; }

void CWnd::StartTimerOnUi(UINT_PTR id, UINT ms) {
    if (!m_widget) return;
    // Setting an id again restarts the same timer with the new interval. Timers have no Qt parent;
    // StopTimerOnUi and DetachAndRelease free them.
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer();
        QObject::connect(t, &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    t->start(int(ms));
}

void CWnd::StopTimerOnUi(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    QTimer* t = it->second;
    m_timers.erase(it);
    // The timer may be the sender of the running OnTimer.
    t->stop();
    t->deleteLater();
}

void CWnd::OnTimer(UINT_PTR) {}

int CWnd::MessageBox(const char* lpszText, const char* lpszCaption, UINT nType) {
    return AfxShowMessageBox(this, lpszText, lpszCaption, nType);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Only the window's own handlers are tried.
    return DispatchOwn(nID, nCode, pExtra, pHandlerInfo);
}
