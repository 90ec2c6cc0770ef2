// The toolbar band: its page and zoom combo boxes, the zoom drop-down menu
// that replaces the zoom box's list, and its shown state.
#include "viewer/view/ToolbarBand.h"

#include <QComboBox>
#include <QLineEdit>
#include <mutex>
#include <string>

#include "dvilib/VrDvi.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/LinkScanText.h"
#include "viewer/view/ToolbarControls.h"
#include "viewer/view/ViewControls.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerStrings.h"

namespace {

// Registers the zoom menu once per process, even when several views map their commands. The viewer
// strings are registered before the texts are loaded.
void RegisterZoomMenu() {
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterViewerStrings();
        auto text = [](UINT id) { return std::string(AfxLoadString(id).c_str()); };
        MenuItemTemplate popup{0, "Zoom", {}};
        // One item per zoom preset, labelled with its percent and " %".
        for (const ZoomPreset& p : kZoomPresets) popup.items.push_back({p.command, std::to_string(p.percent) + " %", {}});
        popup.items.push_back({});
        // Each fit mode has a submenu with the basic and the margin-adjusting command.
        popup.items.push_back({0,
                               text(IDS_ZOOMMENU_FIT_WIDTH),
                               {{ID_FIT_WIDTH, text(IDS_ZOOMMENU_BASIC), {}},
                                {ID_FIT_WIDTH_ADJUST_MARGIN, text(IDS_ZOOMMENU_ADJUST_MARGIN), {}}}});
        popup.items.push_back({0,
                               text(IDS_ZOOMMENU_FIT_HEIGHT),
                               {{ID_FIT_PAGE, text(IDS_ZOOMMENU_BASIC), {}},
                                {ID_FIT_PAGE_ADJUST_MARGIN, text(IDS_ZOOMMENU_ADJUST_MARGIN), {}}}});
        AfxRegisterMenu(IDR_ZOOM_MENU, {popup});
    });
}

}  // namespace

void ToolbarBand::MapCommands() {
    // The menu must exist before OnZoomDropDown loads IDR_ZOOM_MENU.
    RegisterZoomMenu();
    m_owner.MapCommand(IDC_ZOOM_BOX, [this] { ZoomBoxCommand(); });
    m_owner.MapCommand(IDC_PAGE_BOX, [this] { PageBoxCommand(); });
    m_owner.MapCommand(ID_VIEW_TOOLBAR_BAND, *this, &ToolbarBand::OnViewToolbar);
    m_owner.MapUpdateUI(ID_VIEW_TOOLBAR_BAND, *this, &ToolbarBand::OnUpdateViewToolbar);
}

void ToolbarBand::Connect() {
    // Does nothing until the controls exist; it must be called again once they do.
    if (!m_owner.m_controls) return;
    m_owner.m_controls->SetDropDownOwner(
        [this](unsigned id, const RECT& r) { m_owner.OnToolbarDropDown(id, r); });
    if (ToolbarComboBox* zoom = m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX)) {
        // The box's command goes through the view's command routing, where MapCommands bound it to
        // ZoomBoxCommand.
        zoom->SetOwner([this](UINT id) { m_owner.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); });
        zoom->SetDropDown([this] { OnZoomDropDown(); });
        // Picking a list entry applies it at once through OnZoomSelChange.
        QObject::connect(zoom, &QComboBox::activated, zoom, [this](int) { OnZoomSelChange(); });
    }
    if (ToolbarComboBox* page = m_owner.m_controls->BandComboBox(IDC_PAGE_BOX))
        page->SetOwner([this](UINT id) { m_owner.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); });
    // The buttons show the states of the menus' commands (checked mode,
    // greyed commands); the boxes keep their own texts (UpdateBoxes).
    if (CFrameWnd* frame = m_owner.GetParentFrame()) {
        for (QAction* a : m_owner.m_controls->CommandActions()) {
            const UINT id = a->data().toUInt();
            // The two boxes are left out: their text is written by UpdateBoxes, not by command
            // states.
            if (id != IDC_PAGE_BOX && id != IDC_ZOOM_BOX) frame->AddUpdateAction(a, id);
        }
        // Asks for the states right away, so the buttons do not wait for the next update.
        m_owner.RequestCommandStates();
    }
}

QString ToolbarBand::PageBoxText() const {
    const CVrViewerView& v = m_owner;
    // page is 0-based: page 2 of 10 reads "3/10".
    return v.m_load.initialViewEstablished ? QString::asprintf("%d/%d", v.m_status.page + 1, v.m_pageCount)
                                      : QString::asprintf("?/%d", v.m_pageCount);
}

void ToolbarBand::UpdateBoxes() {
    if (!m_owner.m_controls) return;
    // A box whose line edit has the focus counts as focused, so text being typed is never
    // overwritten.
    auto focused = [](QComboBox* box) { return box->hasFocus() || (box->lineEdit() && box->lineEdit()->hasFocus()); };
    // A box is written only when its text changes: each write repaints it.
    if (QComboBox* page = m_owner.m_controls->BandComboBox(IDC_PAGE_BOX); page && !focused(page)) {
        if (const QString text = PageBoxText(); page->currentText() != text) {
            page->setEditText(text);
            // Puts the cursor at the start, so the text's beginning is what shows.
            if (page->lineEdit()) page->lineEdit()->setCursorPosition(0);
        }
    }
    if (QComboBox* zoom = m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX); zoom && !focused(zoom)) {
        // DispMag is rounded to whole percent: 12550 becomes 126 and 12549 becomes 125.
        if (const QString text = QString::asprintf("%d%%", (m_owner.m_status.DispMag + 50) / 100);
            zoom->currentText() != text)
            zoom->setEditText(text);
    }
}

// A fit mode maps straight to its command. With no fit mode, the percent parsed from the zoom text
// must equal a preset for its item to be checked; otherwise 0 is returned and nothing is checked.
UINT DropDownCheckedId(int fitMode, const char* zoomText) {
    switch (fitMode) {
    case kFitWidth: return ID_FIT_WIDTH;
    case kFitPage: return ID_FIT_PAGE;
    case kFitWidthMargin: return ID_FIT_WIDTH_ADJUST_MARGIN;
    case kFitPageMargin: return ID_FIT_PAGE_ADJUST_MARGIN;
    case kFitNone: {
        const int percent = linkscan::ParseInt(zoomText ? zoomText : "");
        for (const ZoomPreset& p : kZoomPresets)
            if (p.percent == percent) return p.command;
        return 0;
    }
    default: return 0;
    }
}

void ToolbarBand::OnZoomDropDown() {
    ToolbarComboBox* zoom = m_owner.m_controls ? m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX) : nullptr;
    if (!zoom) return;
    // The combo box's own list is closed; the menu below takes its place.
    zoom->hidePopup();
    zoom->update();
    CMenu menu;
    if (!menu.LoadMenu(IDR_ZOOM_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    if (const UINT checked =
            DropDownCheckedId(m_owner.m_status.DispMagSpec, zoom->currentText().toStdString().c_str()))
        popup->CheckMenuItem(checked, MF_BYCOMMAND | MF_CHECKED);
    const QPoint at = zoom->mapToGlobal(zoom->rect().bottomLeft());
    // The menu opens under the box's bottom-left corner; its commands go to the view.
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, at.x(), at.y(), &m_owner);
}

void ToolbarBand::OnZoomSelChange() {
    ToolbarComboBox* zoom = m_owner.m_controls ? m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX) : nullptr;
    // With no entry selected there is nothing to apply.
    if (!zoom || zoom->currentIndex() < 0) return;
    const std::string entry = zoom->itemText(zoom->currentIndex()).toStdString();
    // The box shows the entry before the zoom changes.
    zoom->setEditText(QString::fromStdString(entry));
    m_owner.Zoom().Choose(entry.c_str());
}

void ToolbarBand::ZoomBoxCommand() {
    ToolbarComboBox* zoom = m_owner.m_controls ? m_owner.m_controls->BandComboBox(IDC_ZOOM_BOX) : nullptr;
    if (!zoom) return;
    // As an entry of the list: 1 to 300 percent.
    m_owner.Zoom().Choose(zoom->currentText().toStdString().c_str());
    // Rewrites only the boxes that do not have the focus.
    UpdateBoxes();
}

void ToolbarBand::PageBoxCommand() {
    ToolbarComboBox* page = m_owner.m_controls ? m_owner.m_controls->BandComboBox(IDC_PAGE_BOX) : nullptr;
    if (!page || !m_owner.GetDocument() || !m_owner.CanShowPages()) return;
    // The number at the start of the text, such as 3 from "3/10".
    const int n = linkscan::ParseInt(page->currentText().toStdString());
    // The box gives up the focus first, so that it shows the page shown
    // (the entered one, or the same again for a number out of range).
    m_owner.SetFocus();
    if (n >= 1 && n <= m_owner.m_pageCount) m_owner.GotoPage(n - 1);
    else m_owner.SetStatus(ViewRequest());
}

void ToolbarBand::OnViewToolbar() {
    ViewRequest r;
    // setting keeps the person's choice, toggled from what the status shows now.
    r.showMainToolbar = setting = !m_owner.m_status.showMainToolbar;
    r.redraw = true;
    m_owner.SetStatus(r);
}

void ToolbarBand::OnUpdateViewToolbar(CCmdUI* pCmdUI) {
    // 2 while the band's controls exist and are visible, otherwise 0.
    pCmdUI->SetCheck(m_owner.m_controls && m_owner.m_controls->BandVisible() ? 2 : 0);
}
