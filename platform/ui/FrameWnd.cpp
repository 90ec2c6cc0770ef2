/*
 * Runs frame windows on Qt main windows. CFrameWnd wraps a QMainWindow body whose central widget
 * holds the views, builds menus and accelerators from resources, and routes commands to the active
 * view, then its own table, then (top-level frames only) the application; after each command it
 * queues a refresh of item states on the top-level frame. CMDIFrameWnd replaces the central widget
 * with a QMdiArea, caches one menu set per resource id and swaps sets as the active child changes;
 * CMDIChildWnd wraps its own body in a QMdiSubWindow inside that area. Closing always goes through
 * OnClose, which may cancel before DestroyWindow, and window guards taken before calls that can
 * destroy a frame stop later steps from touching it. COleDocIPFrameWnd offsets its client area by
 * a given position.
 */
#include "platform/ui/FrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDockWidget>
#include <QDropEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/ControlBars.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

namespace {

// True while owner is the window of w or of one of its parents; a frame
// widget outliving its CWnd (deleted later) then sends it nothing.
bool OwnerAlive(const QWidget* w, const CWnd* owner) {
    // Stops at the first widget in the parent chain that maps to owner; a null owner gives false
    // even if it matches.
    for (; w; w = w->parentWidget())
        if (CWnd::FromWidget(w) == owner) return owner != nullptr;
    return false;
}

// The body of every frame: routes closing and dropped files to the frame.
class FrameBody : public QMainWindow {
public:
    // The central widget gets a zero-margin vertical layout; CreateView adds each view's widget to
    // it, so views fill the client area.
    FrameBody(CFrameWnd* owner, QWidget* parent) : QMainWindow(parent), owner_(owner) {
        auto* client = new QWidget(this);
        auto* layout = new QVBoxLayout(client);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        setCentralWidget(client);
    }
protected:
    void closeEvent(QCloseEvent* e) override {
        // The event is always ignored so Qt never closes the window itself; OnClose decides and,
        // if it agrees, destroys the frame.
        e->ignore();
        if (OwnerAlive(this, owner_)) owner_->OnClose();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Only drags carrying URLs are accepted, so only those can be dropped here.
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        CWinApp* app = AfxGetApp();
        if (!app || !OwnerAlive(this, owner_)) return;
        // Each local-file URL is opened through the application in turn; other URLs are skipped.
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) app->OpenDocumentFile(url.toLocalFile().toStdString().c_str());
        e->acceptProposedAction();
    }

private:
    CFrameWnd* owner_;
};

class ChildSubWindow : public QMdiSubWindow {
public:
    // Closing must not delete the sub-window; it goes away with the frame's destruction instead.
    explicit ChildSubWindow(CFrameWnd* owner) : owner_(owner) { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (OwnerAlive(this, owner_)) owner_->OnClose();
    }

private:
    CFrameWnd* owner_;
};

} // namespace

CFrameWnd::CFrameWnd() {
    // The bar toggle commands use their own id as the bar's control id: OnBarCheck and
    // OnUpdateControlBarMenu look up the bar by that id.
    MapCommand(ID_VIEW_STATUS_BAR, [this] { OnBarCheck(ID_VIEW_STATUS_BAR); });
    MapCommand(ID_VIEW_TOOLBAR, [this] { OnBarCheck(ID_VIEW_TOOLBAR); });
    MapUpdateUI(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
    MapUpdateUI(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
}

CFrameWnd::~CFrameWnd() = default;

QWidget* CFrameWnd::CreateFrameWidget(QWidget* parent, const CREATESTRUCT&) {
    auto* body = new FrameBody(this, parent);
    m_body = body;
    return body;
}

QWidget* CFrameWnd::GetClientWidget() const { return m_body ? m_body->centralWidget() : nullptr; }

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    // A frame that already has a window cannot be loaded again.
    if (IsWindow()) return FALSE;
    CREATESTRUCT cs;
    cs.style = dwDefaultStyle;
    cs.hwndParent = pParentWnd;
    if (!PreCreateWindow(cs)) return FALSE;
    m_dwStyle = cs.style;
    std::string title = AfxLoadString(nIDResource).str();
    // The resource string may hold several fields separated by '\n'; only the first becomes the
    // title, e.g. "Editor\nDoc" gives "Editor".
    m_strTitle = CString(title.substr(0, title.find('\n')));
    QWidget* w = CreateFrameWidget(pParentWnd ? pParentWnd->GetWidget() : nullptr, cs);
    AttachWidget(w, pParentWnd);
    m_nIDHelp = nIDResource;
    BuildMenuAndAccelerators(nIDResource);
    // What is enabled can depend on where the focus is (the active view).
    if (!pParentWnd && qApp && m_body)
        QObject::connect(qApp, &QApplication::focusChanged, m_body, [this, life = GetGuard()] {
            if (!life.expired()) DelayUpdateCmdUI();
        });
    // If either creation hook fails, the half-built window is destroyed and loading reports
    // failure.
    if (OnCreate(&cs) == -1 || !OnCreateClient(&cs, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    OnUpdateFrameTitle(TRUE);
    if (m_dwStyle & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

namespace {

// Update-UI that only records whether the item came out enabled.
class ProbeCmdUI : public CCmdUI {
public:
    // enabled starts true, so it stays true unless some Enable call, from a handler or from
    // DoUpdate finding no handler, turns it off.
    explicit ProbeCmdUI(UINT nID) { m_nID = nID; }
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        enabled = bOn != 0;
    }
    bool enabled = true;
};

// Fills a menu bar with popup menus made from resource items.
std::vector<QPointer<QMenu>> MakeMenus(CFrameWnd* frame, QWidget* owner, const std::vector<MenuItemTemplate>& items) {
    std::vector<QPointer<QMenu>> menus;
    for (const MenuItemTemplate& item : items) {
        // Top-level resource items without sub-items are skipped, so they never make a popup.
        if (item.items.empty()) continue;
        auto* menu = new QMenu(QString::fromUtf8(item.text.c_str()), owner);
        AfxBuildMenu(menu, item.items, [frame](QAction* a) { frame->AddCommandAction(a, AfxActionCommandId(a)); });
        // Before a popup opens, the whole top-level frame refreshes item states, so it shows
        // current enable and check marks.
        QObject::connect(menu, &QMenu::aboutToShow, [frame] {
            if (CFrameWnd* top = frame->GetTopLevelFrame()) top->UpdateCmdUI();
        });
        menus.emplace_back(menu);
    }
    return menus;
}

} // namespace

void CFrameWnd::BuildMenuAndAccelerators(UINT nIDResource) {
    if (!m_body) return;
    if (const auto* items = AfxFindMenu(nIDResource)) {
        QMenuBar* bar = m_body->menuBar();
        for (const QPointer<QMenu>& menu : MakeMenus(this, m_body, *items)) bar->addMenu(menu);
    }
    if (const auto* accels = AfxFindAccelerators(nIDResource))
        for (const AccelTemplate& a : *accels) AddAccelerator(a);
}

QAction* CFrameWnd::AddAccelerator(const AccelTemplate& accel) {
    if (!m_body) return nullptr;
    auto* action = new QAction(m_body);
    // WindowShortcut makes the key fire only while focus is inside this frame's window.
    action->setShortcut(QKeySequence(QString::fromUtf8(accel.keys)));
    action->setShortcutContext(Qt::WindowShortcut);
    m_body->addAction(action);
    AfxSetActionCommandId(action, accel.id);
    WndGuard life = GetGuard();
    QObject::connect(action, &QAction::triggered, [this, life, id = accel.id] {
        if (life.expired()) return;
        // The shortcut's action is not in m_actions, so UpdateCmdUI never disables it; instead it
        // asks the update route first and does nothing when the command comes out disabled. The
        // guard is checked again because an update handler may destroy the frame.
        ProbeCmdUI probe(id);
        probe.DoUpdate(this, m_bAutoMenuEnable);
        if (!life.expired() && probe.enabled) OnCommand(id);
    });
    return action;
}

void CFrameWnd::AddCommandAction(QAction* action, UINT nID) {
    AfxSetActionCommandId(action, nID);
    m_actions.emplace_back(action);
    WndGuard life = GetGuard();
    // The id is read from the action when it fires, so a later id change on the action changes the
    // command sent.
    QObject::connect(action, &QAction::triggered, [this, life, action] {
        if (!life.expired()) OnCommand(AfxActionCommandId(action));
    });
}

// Nothing is connected to triggered: the frame only keeps the action's enable and check state
// current.
void CFrameWnd::AddUpdateAction(QAction* action, UINT nID) {
    AfxSetActionCommandId(action, nID);
    m_actions.emplace_back(action);
}

// Deleted actions are skipped; one id can match several actions, such as a menu item and a button.
std::vector<QAction*> CFrameWnd::FindCommandActions(UINT nID) const {
    std::vector<QAction*> out;
    for (const auto& a : m_actions)
        if (a && AfxActionCommandId(a) == nID) out.push_back(a);
    return out;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // Only a context naming a view class creates a view; without one the client stays empty and
    // creation still succeeds.
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
    return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CView* view = pContext->m_pNewViewClass();
    if (!view) return nullptr;
    // A view whose window fails to create is deleted here and the caller gets null.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID)) {
        delete view;
        return nullptr;
    }
    // The view's widget joins the client layout so it fills the client area.
    if (QWidget* client = GetClientWidget())
        if (client->layout()) client->layout()->addWidget(view->GetWidget());
    if (pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(view);
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive;
    // Re-selecting the active view is a no-op and sends no activation notices.
    if (old == pViewNew) return;
    m_pViewActive = pViewNew;
    if (bNotify) {
        // The old view hears of its deactivation before the new view hears of its activation.
        if (old) old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

CFrameWnd* CFrameWnd::GetParentFrame() const {
    // Walks all ancestors, skipping non-frame windows between this frame and its parent frame.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p)) return f;
    return nullptr;
}

CFrameWnd* CFrameWnd::GetTopLevelFrame() {
    CFrameWnd* f = this;
    while (CFrameWnd* p = f->GetParentFrame()) f = p;
    return f;
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_body) return;
    for (CControlBar* bar : m_bars) {
        // Only bars with a dock id whose widget sits inside a QDockWidget are sized; others, such
        // as toolbars, are skipped.
        if (!bar->m_nDockBarID || !bar->GetWidget()) continue;
        auto* dock = qobject_cast<QDockWidget*>(bar->GetWidget()->parentWidget());
        if (!dock) continue;
        bool horz = bar->IsHorzDocked();
        CSize size = bar->CalcFixedLayout(FALSE, horz);
        // A horizontally docked bar sets the dock's height (cy), a vertical one its width (cx);
        // negative sizes become 0.
        int extent = std::max(0, horz ? size.cy : size.cx);
        m_body->resizeDocks({dock}, {extent}, horz ? Qt::Vertical : Qt::Horizontal);
    }
    if (m_body->centralWidget() && m_body->centralWidget()->layout()) m_body->centralWidget()->layout()->activate();
}

void CFrameWnd::DelayRecalcLayout(BOOL bNotify) {
    // Requests merge: while one is queued further calls do nothing, and the first call's bNotify
    // is used. The flag clears before RecalcLayout runs so it can queue again.
    if (m_recalcQueued) return;
    m_recalcQueued = true;
    UiDispatcher::Post(GetGuard(), [this, bNotify] {
        m_recalcQueued = false;
        RecalcLayout(bNotify);
    });
}

void CFrameWnd::DelayUpdateCmdUI() {
    // Every request lands on the top-level frame, so requests from its children and itself merge
    // into one pass run after the pending paint; the guard drops it if that frame dies first.
    CFrameWnd* top = GetTopLevelFrame();
    if (!top || top->m_updateQueued) return;
    top->m_updateQueued = true;
    UiDispatcher::PostAfterPaint(top->GetGuard(), [top] {
        top->m_updateQueued = false;
        if (top->IsWindow()) top->UpdateCmdUI();
    });
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    std::vector<CView*> views;
    // Only views of pDoc that live in this frame are set up; its views in other frames are left
    // alone.
    if (pDoc)
        for (CView* v : pDoc->GetViews())
            if (v->GetParentFrame() == this) views.push_back(v);
    // The first such view becomes active only if no view is active yet.
    if (!m_pViewActive && !views.empty()) SetActiveView(views.front());
    for (CView* v : views) v->OnInitialUpdate();
    if (bMakeVisible) {
        if (m_dwStyle & WS_MAXIMIZE) ShowWindow(SW_SHOWMAXIMIZED);
        else ShowWindow(SW_SHOW);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!IsWindow()) return;
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    // With FWS_ADDTOTITLE and an active document the title is the document's, then " - " and the
    // frame's, e.g. "Report1 - Editor"; an empty frame title gives "Report1" alone.
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) {
        title = doc->GetTitle();
        if (!m_strTitle.IsEmpty()) title += " - " + m_strTitle;
    }
    SetWindowText(title);
}

void CFrameWnd::SetMessageText(const char* lpszText) {
    // Text goes to pane 0 of the status bar; without a status bar it is dropped.
    if (m_pStatusBar) m_pStatusBar->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) { SetMessageText(AfxLoadString(nID)); }

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    // Any nonzero dock style turns nested docking on; zero turns it off.
    if (m_body) m_body->setDockNestingEnabled(dwDockStyle != 0);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID) {
    if (!m_body || !pBar || !pBar->GetWidget()) return;
    // A zero dock id means the top.
    if (!nDockBarID) nDockBarID = AFX_IDW_DOCKBAR_TOP;
    if (auto* tb = qobject_cast<QToolBar*>(pBar->GetWidget())) {
        Qt::ToolBarArea area = Qt::TopToolBarArea;
        if (nDockBarID == AFX_IDW_DOCKBAR_LEFT) area = Qt::LeftToolBarArea;
        else if (nDockBarID == AFX_IDW_DOCKBAR_RIGHT) area = Qt::RightToolBarArea;
        else if (nDockBarID == AFX_IDW_DOCKBAR_BOTTOM) area = Qt::BottomToolBarArea;
        // Toolbars return right after joining their toolbar area, before the dock-widget code, the
        // bar list and RecalcLayout below.
        m_body->addToolBar(area, tb);
        pBar->m_nDockBarID = nDockBarID;
        return;
    }
    Qt::DockWidgetArea area = Qt::TopDockWidgetArea;
    if (nDockBarID == AFX_IDW_DOCKBAR_LEFT) area = Qt::LeftDockWidgetArea;
    else if (nDockBarID == AFX_IDW_DOCKBAR_RIGHT) area = Qt::RightDockWidgetArea;
    else if (nDockBarID == AFX_IDW_DOCKBAR_BOTTOM) area = Qt::BottomDockWidgetArea;
    auto* dock = qobject_cast<QDockWidget*>(pBar->GetWidget()->parentWidget());
    // Other bars get a QDockWidget with no features and an empty title widget, so it cannot be
    // moved, closed or floated and shows no title bar; a bar already in a dock keeps it.
    if (!dock) {
        dock = new QDockWidget(m_body);
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        dock->setTitleBarWidget(new QWidget(dock));
        // The bar's widget leaves the client layout first so it is not laid out twice.
        if (QWidget* client = GetClientWidget(); client && client->layout())
            client->layout()->removeWidget(pBar->GetWidget());
        dock->setWidget(pBar->GetWidget());
    }
    m_body->addDockWidget(area, dock);
    dock->show();
    // A bar made with CWnd::Create on this frame joins its bars here.
    if (std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end()) {
        m_bars.push_back(pBar);
        pBar->m_pDockSite = this;
    }
    pBar->m_nDockBarID = nDockBarID;
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    // The delay flag is ignored; visibility changes at once.
    if (pBar && pBar->GetWidget()) pBar->GetWidget()->setVisible(bShow != 0);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
    for (CControlBar* b : m_bars)
        if (b->GetDlgCtrlID() == nID) return b;
    return nullptr;
}

void CFrameWnd::DragAcceptFiles(BOOL bAccept) {
    if (m_body) m_body->setAcceptDrops(bAccept != 0);
}

void CFrameWnd::OnBarCheck(UINT nID) {
    // Flips the bar's visibility; with no bar of that id nothing happens.
    if (CControlBar* bar = GetControlBar(nID)) ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        // Without a bar of that id the update goes on along the route so another target can
        // answer.
        pCmdUI->ContinueRouting();
        return;
    }
    // isHidden reflects only the bar's own hide state, so a bar inside a frame not yet shown still
    // shows as checked.
    pCmdUI->SetCheck(bar->GetWidget() && !bar->GetWidget()->isHidden());
}

BOOL CFrameWnd::OnCommand(UINT nID) {
    // The guard is taken before dispatch because the handler may destroy this frame; afterwards
    // members are touched only if it is still alive.
    WndGuard life = GetGuard();
    BOOL handled = OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    // A child frame's own route stops short of the application, so an unhandled command is offered
    // to its parent frame.
    if (!handled && !life.expired())
        if (CFrameWnd* parent = GetParentFrame()) handled = parent->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    // The command may have changed what the items show: they follow once
    // what the command painted is on the screen.
    if (CWinApp* app = AfxGetApp())
        if (auto* main = dynamic_cast<CFrameWnd*>(app->m_pMainWnd); main && main->IsWindow())
            main->DelayUpdateCmdUI();
    // When this frame is a child of the main frame, both requests land on the same top-level frame
    // and merge.
    if (!life.expired() && IsWindow()) DelayUpdateCmdUI();
    return handled;
}

void CFrameWnd::UpdateCmdUI() {
    // A copy is iterated because update handlers may add or remove actions; deleted actions are
    // pruned from the member list first.
    std::vector<QPointer<QAction>> actions = m_actions;
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(), [](const QPointer<QAction>& a) { return !a; }),
                    m_actions.end());
    WndGuard life = GetGuard();
    for (auto& a : actions) {
        // Deleted actions are skipped, and once the frame is destroyed the rest of the loop does
        // nothing.
        if (!a || life.expired()) continue;
        CActionCmdUI ui(a);
        ui.DoUpdate(this, m_bAutoMenuEnable);
    }
    // Bars are also walked over a copy, and the pass stops if a bar's update destroys the frame.
    for (CControlBar* bar : std::vector<CControlBar*>(m_bars)) {
        if (life.expired()) return;
        bar->OnUpdateCmdUI(this, FALSE);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Route order: active view, then this frame's table, then the application only for a frame
    // with no parent frame; a child frame returns FALSE for what it cannot handle.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (DispatchOwn(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (!GetParentFrame())
        if (CWinApp* app = AfxGetApp()) return app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return FALSE;
}

void CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    CDocument* doc = GetActiveDocument();
    // The active document may veto closing this frame.
    if (doc && !doc->CanCloseFrame(this)) return;
    if (app && app->m_pMainWnd == this) {
        // The main frame first asks to save every modified document; a refusal cancels the close.
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
    } else if (doc && doc->m_bAutoDelete) {
        // The last frame of the document: closing the document closes it.
        bool other = false;
        // other becomes true if any view of the document sits in another frame; then only this
        // frame is destroyed and the document stays open.
        for (CView* v : doc->GetViews())
            if (v->GetParentFrame() != this) other = true;
        if (!other) {
            // The close goes through the document and returns at once; this frame is not destroyed
            // here.
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // Bars forget this frame as dock site so none refers to it after destruction.
    for (CControlBar* b : m_bars) b->m_pDockSite = nullptr;
    m_bars.clear();
    m_pStatusBar = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // The application's pointer is cleared before the loop ends so nothing routes to a dead
        // main frame.
        app->m_pMainWnd = nullptr;
        // As the end of the message loop: no window gets a say.
        QCoreApplication::exit(0);
    }
}

// The frame deletes itself once its window is gone, so frames must be heap-allocated and nothing
// else may delete them.
void CFrameWnd::PostNcDestroy() { delete this; }

// MDI main frame.

CMDIFrameWnd::CMDIFrameWnd() = default;

QWidget* CMDIFrameWnd::CreateFrameWidget(QWidget* parent, const CREATESTRUCT& cs) {
    QWidget* w = CFrameWnd::CreateFrameWidget(parent, cs);
    // The MDI area replaces the central widget made by the base body; history order makes
    // activation fall back to the last-active child.
    m_mdiArea = new QMdiArea();
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    GetBody()->setCentralWidget(m_mdiArea);
    // Each activation change swaps in the matching menu set, retitles the frame and queues an
    // update pass; it is ignored once the frame's window is gone.
    QObject::connect(m_mdiArea, &QMdiArea::subWindowActivated, [this](QMdiSubWindow*) {
        if (!IsWindow()) return;
        OnUpdateFrameMenu();
        OnUpdateFrameTitle(TRUE);
        DelayUpdateCmdUI();
    });
    return w;
}

void CMDIFrameWnd::BuildMenuAndAccelerators(UINT nIDResource) {
    // The frame's own resource id is the fallback menu when the active child has no menu of its
    // own.
    m_nIDMenuDefault = nIDResource;
    ShowMenuSet(nIDResource);
}

void CMDIFrameWnd::ShowMenuSet(UINT nIDResource) {
    QMainWindow* body = GetBody();
    // Asking for the set already shown does nothing; each set is built once and cached in
    // m_menuSets.
    if (!body || (nIDResource == m_nIDMenuShown && m_nIDMenuShown != 0)) return;
    auto it = m_menuSets.find(nIDResource);
    if (it == m_menuSets.end()) {
        MenuSet set;
        if (const auto* items = AfxFindMenu(nIDResource)) set.menus = MakeMenus(this, body, *items);
        if (const auto* accels = AfxFindAccelerators(nIDResource))
            for (const AccelTemplate& a : *accels) set.accelerators.emplace_back(AddAccelerator(a));
        for (const QPointer<QMenu>& menu : set.menus) {
            std::vector<UINT> ids;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && !a->menu()) ids.push_back(AfxActionCommandId(a));
            // A popup counts as the Window menu when its last command item lies in the window
            // command range; it is marked for GetWindowMenuPopup and refills its window list each
            // time it opens.
            if (!IsWindowMenuPopup(ids)) continue;
            menu->setProperty("afxWindowMenu", true);
            QPointer<QMenu> popup = menu;
            QObject::connect(menu, &QMenu::aboutToShow, menu, [this, popup] {
                if (popup) FillWindowList(popup);
            });
        }
        it = m_menuSets.emplace(nIDResource, std::move(set)).first;
    }
    QMenuBar* bar = body->menuBar();
    // The bar is emptied and refilled from the cached set; removing actions leaves the cached
    // menus alive.
    for (QAction* a : bar->actions()) bar->removeAction(a);
    for (const QPointer<QMenu>& menu : it->second.menus)
        if (menu) bar->addAction(menu->menuAction());
    // Accelerators of every other set are disabled, so only the shown menu's shortcuts fire.
    for (auto& [id, set] : m_menuSets)
        for (const QPointer<QAction>& a : set.accelerators)
            if (a) a->setEnabled(id == nIDResource);
    m_nIDMenuShown = nIDResource;
}

bool CMDIFrameWnd::IsWindowMenuPopup(const std::vector<UINT>& itemIds) const {
    // An empty id list never counts as the Window menu.
    return !itemIds.empty() && itemIds.back() >= AFX_IDM_WINDOW_FIRST && itemIds.back() <= AFX_IDM_WINDOW_LAST;
}

QMenu* CMDIFrameWnd::GetWindowMenuPopup() const {
    auto it = m_menuSets.find(m_nIDMenuShown);
    if (it == m_menuSets.end()) return nullptr;
    for (const QPointer<QMenu>& menu : it->second.menus)
        if (menu && menu->property("afxWindowMenu").toBool()) return menu;
    return nullptr;
}

void CMDIFrameWnd::FillWindowList(QMenu* popup) {
    // Entries from the previous fill carry the afxWindowList mark and are removed first, so
    // entries do not pile up.
    for (QAction* a : popup->actions())
        if (a->property("afxWindowList").toBool()) {
            popup->removeAction(a);
            a->deleteLater();
        }
    if (!m_mdiArea) return;
    // With no children no separator or entries are added.
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty()) return;
    QAction* separator = popup->addSeparator();
    separator->setProperty("afxWindowList", true);
    QMdiSubWindow* active = m_mdiArea->currentSubWindow();
    // When no sub-window is current, the active one is checked instead.
    if (!active && !children.isEmpty()) active = m_mdiArea->activeSubWindow();
    for (int i = 0; i < int(children.size()); ++i) {
        QMdiSubWindow* sub = children[i];
        QString title = sub->windowTitle();
        title.replace("&", "&&");
        // The first nine get their number as mnemonic.
        const QString text = i < 9 ? QString("&%1 %2").arg(i + 1).arg(title) : QString("%1 %2").arg(i + 1).arg(title);
        QAction* a = popup->addAction(text);
        a->setProperty("afxWindowList", true);
        // Triggering an entry activates its sub-window directly; the QPointer keeps a closed child
        // from being used.
        a->setData(AFX_IDM_FIRST_MDICHILD + UINT(i));
        a->setCheckable(true);
        a->setChecked(sub == active);
        QPointer<QMdiSubWindow> target = sub;
        QObject::connect(a, &QAction::triggered, a, [this, target] {
            if (target && m_mdiArea) m_mdiArea->setActiveSubWindow(target);
        });
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu() {
    // The active child's resource menu is shown when that menu exists; otherwise the frame's
    // default set.
    UINT id = m_nIDMenuDefault;
    if (CMDIChildWnd* child = MDIGetActive())
        if (AfxFindMenu(child->GetResourceID())) id = child->GetResourceID();
    ShowMenuSet(id);
}

// Client creation succeeds exactly when CreateFrameWidget made the MDI area.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) { return m_mdiArea != nullptr; }

QWidget* CMDIFrameWnd::GetClientWidget() const { return m_mdiArea; }

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
    std::vector<CMDIChildWnd*> out;
    if (!m_mdiArea) return out;
    // Only sub-windows that map to a CMDIChildWnd are listed, in stacking order.
    for (QMdiSubWindow* s : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (auto* c = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(s))) out.push_back(c);
    return out;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (pbMaximized) *pbMaximized = FALSE;
    if (!m_mdiArea) return nullptr;
    QMdiSubWindow* s = m_mdiArea->currentSubWindow();
    if (!s) {
        auto list = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        // With no current sub-window, the last entry in activation history order is taken;
        // pbMaximized is set only when a child is found.
        if (!list.isEmpty()) s = list.last();
    }
    auto* c = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(s));
    if (c && pbMaximized) *pbMaximized = s->isMaximized();
    return c;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    if (auto* c = dynamic_cast<CMDIChildWnd*>(pWndActivate)) c->MDIActivate();
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    if (auto* c = dynamic_cast<CMDIChildWnd*>(pWnd)) c->MDIMaximize();
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* c = MDIGetActive();
    // Without an active child the main frame itself is the active frame.
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child, with its view and own table, gets the command first; otherwise the frame's
    // own route, which ends at the application.
    if (CMDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::UpdateCmdUI() {
    WndGuard life = GetGuard();
    CFrameWnd::UpdateCmdUI();
    if (life.expired()) return;
    // Children update after the frame's own pass, and only if that pass left the frame alive.
    for (CMDIChildWnd* c : GetChildFrames()) c->UpdateCmdUI();
}

CString CMDIFrameWnd::ComposeTitle(BOOL bAddToTitle) {
    CString title = m_strTitle;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    // A maximised child shows as " - [its title]", as the MDI client does.
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc)
        title += maximized ? " - [" + doc->GetTitle() + "]" : " - " + doc->GetTitle();
    return title;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!IsWindow()) return;
    SetWindowText(ComposeTitle(bAddToTitle));
    // The MDI area writes a title of its own when a child is maximised or
    // renamed, after this call: the frame's comes back once that is done.
    if (m_titleQueued) return;
    // A call while the re-check is queued sets the title now but queues nothing more; the queued
    // check recomputes the title when it runs and writes only if it differs.
    m_titleQueued = true;
    UiDispatcher::Post(GetGuard(), [this, bAddToTitle] {
        m_titleQueued = false;
        const CString title = ComposeTitle(bAddToTitle);
        if (GetWidget() && GetWidget()->windowTitle() != QString::fromUtf8(title.c_str())) SetWindowText(title);
    });
}

void CMDIFrameWnd::OnClose() { CFrameWnd::OnClose(); }

// MDI child frame.

CMDIChildWnd::CMDIChildWnd() = default;

QWidget* CMDIChildWnd::CreateFrameWidget(QWidget* parent, const CREATESTRUCT& cs) {
    // The body is built without a parent and turned into a plain widget inside the sub-window,
    // which becomes the child's window widget.
    auto* sub = new ChildSubWindow(this);
    m_subWindow = sub;
    QWidget* body = CFrameWnd::CreateFrameWidget(nullptr, cs);
    body->setWindowFlags(Qt::Widget);
    sub->setWidget(body);
    // The sub-window joins an MDI area only when parent is the widget of an MDI main frame with an
    // area.
    auto* main = dynamic_cast<CMDIFrameWnd*>(CWnd::FromWidget(parent));
    if (main && main->GetMdiArea()) {
        main->GetMdiArea()->addSubWindow(sub);
        // A child that opens maximised still needs a size of its own for
        // when it is restored: three quarters of the client area, cascaded.
        const QSize area = main->GetMdiArea()->viewport()->size();
        const int step = 24 * ((int(main->GetMdiArea()->subWindowList().size()) - 1) % 8);
        // The offset steps 24 pixels per child and wraps every 8: children one to eight get 0 to
        // 168, the ninth 0 again. E.g. a 1000×800 viewport gives the second child (24,24) and
        // 750×600; the size is at least 320×240.
        sub->setGeometry(std::max(0, step), std::max(0, step), std::max(320, area.width() * 3 / 4),
                         std::max(240, area.height() * 3 / 4));
        // Activating the sub-window retitles the child, which in turn retitles the main frame.
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, [this] { OnUpdateFrameTitle(TRUE); });
    }
    return sub;
}

// Null when the parent frame is not an MDI main frame.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return dynamic_cast<CMDIFrameWnd*>(GetParentFrame()); }

void CMDIChildWnd::MDIActivate() {
    CMDIFrameWnd* main = GetMDIFrame();
    if (main && main->GetMdiArea() && m_subWindow) main->GetMdiArea()->setActiveSubWindow(m_subWindow);
}

void CMDIChildWnd::MDIMaximize() {
    if (m_subWindow) m_subWindow->showMaximized();
}

BOOL CMDIChildWnd::DestroyWindow() {
    CMDIFrameWnd* main = GetMDIFrame();
    // The sub-window may be deleted during destruction, so it is held as QPointer and its
    // maximised state read first.
    QPointer<QMdiSubWindow> sub = m_subWindow;
    const bool wasMaximized = sub && sub->isMaximized();
    // The sub-window leaves the area before the base destruction runs.
    if (main && main->GetMdiArea() && sub) main->GetMdiArea()->removeSubWindow(sub);
    BOOL r = CFrameWnd::DestroyWindow();
    if (main && main->IsWindow()) {
        // The child that takes over shows maximised as the closed one did.
        if (CMDIChildWnd* next = wasMaximized ? main->MDIGetActive() : nullptr) next->MDIMaximize();
        // The main frame's menu and title then follow whichever child is active now.
        main->OnUpdateFrameMenu();
        main->OnUpdateFrameTitle(TRUE);
    }
    return r;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!IsWindow()) return;
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    // A child's title is the document's title alone, without the frame name.
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) title = doc->GetTitle();
    SetWindowText(title);
    // Every child retitle also retitles the main frame.
    if (CMDIFrameWnd* main = GetMDIFrame()) main->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CFrameWnd::InitialUpdateFrame(pDoc, bMakeVisible);
    // A shown child is activated, and the main frame switches to its menu set.
    if (bMakeVisible) MDIActivate();
    if (CMDIFrameWnd* main = GetMDIFrame()) main->OnUpdateFrameMenu();
}

// In-place frame.

COleDocIPFrameWnd::COleDocIPFrameWnd() = default;

// Makes no bars and reports success.
BOOL COleDocIPFrameWnd::OnCreateControlBars(CFrameWnd*, CFrameWnd*) { return TRUE; }

void COleDocIPFrameWnd::RepositionFrame(LPCRECT lpPosRect, LPCRECT) {
    if (!lpPosRect || !GetBody()) return;
    // Only left and top of the position are used, clamped to 0; the clip rectangle is ignored.
    m_rectPos = CRect(*lpPosRect);
    // The client area starts at the given position inside the frame.
    QWidget* client = GetBody()->centralWidget();
    if (client) client->setContentsMargins(std::max(0, m_rectPos.left), std::max(0, m_rectPos.top), 0, 0);
}

void COleDocIPFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    // Bars are set up before the views get their initial update.
    OnCreateControlBars(this, this);
    CFrameWnd::InitialUpdateFrame(pDoc, bMakeVisible);
}
