// The page indicator beside the vertical bar while its thumb is dragged.
#include "viewer/view/PageTip.h"

#include <QDialog>
#include <QScrollBar>

#include "viewer/view/PageIndicatorDlg.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/VrViewerView.h"

PageTip::PageTip(CVrViewerView& owner) : m_owner(owner) {}

PageTip::~PageTip() = default;

void PageTip::Destroy() { m_dialog.reset(); }

void PageTip::Show(int page) {
    QScrollBar* bar = m_owner.m_controls ? m_owner.m_controls->Bar(true) : nullptr;
    if (!bar || m_owner.m_pageCount < 1) return;
    if (!m_dialog) {
        m_dialog = std::make_unique<PageIndicatorDlg>();
        if (!m_dialog->Create(&m_owner)) {
            m_dialog.reset();
            return;
        }
    }
    // The tip's height on the bar is found once per drag.
    if (m_top < 0) m_top = bar->height() / m_owner.m_pageCount * page + (page == 0 ? 10 : 0);
    m_dialog->SetText(PageIndicatorDlg::PageText(page + 1, m_owner.m_pageCount));
    QDialog* tip = m_dialog->GetDialog();
    if (!tip) return;
    tip->setEnabled(true);
    tip->show();
    // Its size is known once it is shown with the text.
    tip->adjustSize();
    const QPoint barTopLeft = bar->mapToGlobal(QPoint(0, 0));
    tip->move(barTopLeft.x() - int(tip->width() * 1.3), barTopLeft.y() + m_top);
    tip->raise();
}

void PageTip::Hide() {
    m_top = -1;
    if (m_dialog) m_dialog->ShowWindow(SW_HIDE);
}
