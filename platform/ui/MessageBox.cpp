/*
 * Shows message boxes and runs modal dialogs, giving an optional process-wide script function the
 * first chance to answer before any Qt widget is built. AfxShowMessageBox assembles a request and,
 * when called off the UI thread, sends it there through UiDispatcher. ShowOnUi then passes it
 * either to the installed answerer or to RunRealBox, which builds a QMessageBox from the
 * Win32-style type bits. Both answerers share one mutex and are copied out before they are called.
 * On headless platforms no widget is shown: a box answers with its type's default button, and a
 * dialog with Cancel.
 */
#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/ui/StringTable.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

namespace {

// Process-wide: a script answers every box and dialog of the program.
std::mutex g_answerMutex;  // guards g_boxAnswerer and g_dialogAnswerer
MessageBoxAnswerer g_boxAnswerer;
DialogAnswerer g_dialogAnswerer;

// Maps the MB_TYPEMASK bits to the result ids of the box's buttons, left to right. MB_OK and any
// unknown type give a single OK button. AfxDefaultMessageBoxResult indexes into this order.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Picks the string-table id of a button's label; any id not listed, IDOK included, gets the OK
// label.
UINT ButtonTextId(int result) {
    switch (result) {
    case IDCANCEL: return AFX_IDS_BUTTON_CANCEL;
    case IDABORT: return AFX_IDS_BUTTON_ABORT;
    case IDRETRY: return AFX_IDS_BUTTON_RETRY;
    case IDIGNORE: return AFX_IDS_BUTTON_IGNORE;
    case IDYES: return AFX_IDS_BUTTON_YES;
    case IDNO: return AFX_IDS_BUTTON_NO;
    default: return AFX_IDS_BUTTON_OK;
    }
}

// Cancel rejects, Yes and No get their own roles, and every other button accepts.
QMessageBox::ButtonRole RoleOf(int result) {
    switch (result) {
    case IDCANCEL: return QMessageBox::RejectRole;
    case IDYES: return QMessageBox::YesRole;
    case IDNO: return QMessageBox::NoRole;
    default: return QMessageBox::AcceptRole;
    }
}

QString Qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

int RunRealBox(CWnd* owner, const MessageBoxRequest& r) {
    // With nothing to draw on, the box is only logged and the type's default button is the answer,
    // so unattended runs never block in exec.
    if (AfxIsHeadless()) {
        std::fprintf(stderr, "message box (headless, default answer): %s\n", r.text.c_str());
        return AfxDefaultMessageBoxResult(r.type);
    }
    QWidget* parent = AfxMessageBoxParent(owner);
    QMessageBox box(parent);
    box.setWindowTitle(Qs(r.caption));
    box.setText(Qs(r.text));
    switch (r.type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if (r.type & (MB_SYSTEMMODAL | MB_TASKMODAL)) box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    // The default button follows MB_DEFBUTTONn. The same value is returned when the box closes
    // without a click and has no Cancel button.
    int def = AfxDefaultMessageBoxResult(r.type);
    for (int id : ButtonsOf(r.type)) {
        QPushButton* b = box.addButton(QString::fromUtf8(AfxLoadString(ButtonTextId(id)).c_str()), RoleOf(id));
        if (id == def) box.setDefaultButton(b);
        // Escape maps to Cancel when there is one. A lone button, as in an OK box, also takes
        // Escape, so closing the box with that key still picks it.
        if (id == IDCANCEL || (ButtonsOf(r.type).size() == 1)) box.setEscapeButton(b);
        buttons.emplace_back(b, id);
    }
    // The box grows to show its whole caption (a message box sets its own
    // size, but keeps to its layout's minimum).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(AfxCaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // AfxMessageBoxParent returns null unless a shown window exists, so this branch covers
    // start-up and windowless runs.
    if (!parent) {
        // No shown window to sit on: the middle of the screen.
        box.adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            box.move(screen->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    // The pairs map the clicked Qt button back to its IDOK, IDYES, ... id.
    for (auto& [b, id] : buttons)
        if (box.clickedButton() == b) return id;
    // Closed without a button: Cancel where there is one, else the default.
    for (auto& [b, id] : buttons)
        if (id == IDCANCEL) return id;
    return def;
}

int ShowOnUi(CWnd* owner, const MessageBoxRequest& r) {
    // The answerer is copied under the lock and called after the lock is released. A script can
    // therefore install answerers or show further boxes without blocking on the non-recursive
    // mutex.
    MessageBoxAnswerer answerer;
    {
        std::lock_guard<std::mutex> lock(g_answerMutex);
        answerer = g_boxAnswerer;
    }
    if (answerer) return answerer(r);
    return RunRealBox(owner, r);
}

} // namespace

void AfxSetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    g_boxAnswerer = std::move(answerer);
}

void AfxSetDialogAnswerer(DialogAnswerer answerer) {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    g_dialogAnswerer = std::move(answerer);
}

// Tries the owner first, then the main window; a null window or one without a widget is skipped.
QWidget* AfxMessageBoxParent(CWnd* owner) {
    for (CWnd* w : {owner, AfxGetMainWnd()}) {
        QWidget* widget = w ? w->GetWidget() : nullptr;
        // A window not yet shown has no place on the screen to centre on.
        if (widget && widget->window()->isVisible()) return widget;
    }
    return nullptr;
}

bool AfxIsHeadless() {
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Example: MB_YESNOCANCEL | MB_DEFBUTTON3 gives index 2 and IDCANCEL. MB_YESNO | MB_DEFBUTTON3 has
// no third button, so index 2 falls back to 0 and the answer is IDYES.
int AfxDefaultMessageBoxResult(UINT nType) {
    std::vector<int> b = ButtonsOf(nType);
    size_t index = (nType & MB_DEFMASK) >> 8;
    return b[index < b.size() ? index : 0];
}

int AfxShowMessageBox(CWnd* pOwner, const char* lpszText, const char* lpszCaption, UINT nType,
                      const std::atomic<int>* stop) {
    MessageBoxRequest r;
    r.text = lpszText ? lpszText : "";
    r.caption = lpszCaption ? lpszCaption : AfxGetAppName();
    r.type = nType;
    // On the UI thread the box runs at once. Elsewhere the call is dispatched to the UI thread,
    // guarded by the owner when there is one, and the lambda writes result by reference.
    if (UiDispatcher::IsUiThread()) return ShowOnUi(pOwner, r);
    int result = 0;
    bool ran = pOwner ? UiDispatcher::Call(pOwner->GetGuard(), [&] { result = ShowOnUi(pOwner, r); }, stop)
                      : UiDispatcher::Call([&] { result = ShowOnUi(nullptr, r); }, stop);
    // 0 matches none of the IDOK... ids, so callers can tell the box was never shown.
    return ran ? result : 0;
}

int AfxShowMessageBox(CWnd* pOwner, const char* lpszText, const char* lpszCaption, UINT nType) {
    return AfxShowMessageBox(pOwner, lpszText, lpszCaption, nType, nullptr);
}

int AfxMessageBox(const char* lpszText, UINT nType, UINT) {
    return AfxShowMessageBox(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    CString text = AfxLoadString(nIDPrompt);
    return AfxShowMessageBox(nullptr, text, nullptr, nType);
}

int MessageBox(CWnd* pOwner, const char* lpszText, const char* lpszCaption, UINT nType) {
    // A null caption here becomes "Error", not the application name that AfxShowMessageBox would
    // use.
    return AfxShowMessageBox(pOwner, lpszText, lpszCaption ? lpszCaption : "Error", nType);
}

int AfxCaptionWidth(const QWidget& window) {
    // Title bars draw the caption in a bold face of about the program's size.
    QFont font = window.font();
    font.setBold(true);
    // The window's icon and the three buttons of a title bar, with margins.
    constexpr int kTitleBarRoom = 160;
    // Example: a caption 240 pixels wide in the bold font needs 400 pixels.
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarRoom;
}

int AfxRunModalDialog(QDialog& dialog, UINT nIDTemplate) {
    DialogAnswerer answerer;
    {
        std::lock_guard<std::mutex> lock(g_answerMutex);
        answerer = g_dialogAnswerer;
    }
    // The minimum width is set before the answerer runs, so a script receives the dialog with the
    // same minimum width a real run would have.
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), AfxCaptionWidth(dialog)));
    if (answerer) return answerer(nIDTemplate, dialog);
    if (AfxIsHeadless()) {
        std::fprintf(stderr, "modal dialog %u (headless): cancelled\n", nIDTemplate);
        // Headless and without a script, the dialog counts as cancelled.
        return IDCANCEL;
    }
    // Any result other than Accepted, including closing from the title bar, is reported as
    // IDCANCEL.
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
