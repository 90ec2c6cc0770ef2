// The layout bar: made and removed through the view's frame.
#include "viewer/view/LayoutBar.h"

#include <QWidget>
#include <algorithm>

#include "viewer/view/LayoutBarHost.h"
#include "viewer/view/VrViewerView.h"

void LayoutBar::OnLayoutBar() {
    LayoutBarHost* frame = LayoutBarHostOf(m_owner.GetParentFrame());
    if (!frame) return;
    if (!status.show || !frame->HasLayoutBar()) {
        RECT area;
        m_owner.GetPageAreaRect(&area);
        // A document opened at start-up is shown before its frame is laid
        // out: the window the view lives in bounds the bar then.
        int room = int(area.right);
        if (QWidget* w = m_owner.GetWidget()) room = std::max(room, w->window()->width());
        const int width = LayoutBarWidth(status.width, room);
        if (status.viewNum > 1) status.viewNum = 0;
        m_owner.Thumbnails().BuildPageSizeTable();
        frame->CreateLayoutBar(width, &m_owner);
        status.show = frame->SelectLayoutBarTab(status.viewNum) ? 1 : 0;
    } else {
        // The frame lays itself out again without the bar.
        frame->DestroyLayoutBar();
        status.show = 0;
    }
    SaveLayoutBarStatusToRegistry();
}

void LayoutBar::ResetLayoutBar() {
    // The bar comes back on the tab it was left on.
    status.show = 0;
    OnLayoutBar();
}
