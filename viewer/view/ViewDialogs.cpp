// CVrViewerView: the dialogs the view opens itself: the go-to-page box and
// the modeless margin box.
#include <QDialog>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include "viewer/view/GotoPageDlg.h"
#include "viewer/view/MarginDlg.h"
#include "viewer/view/PageIndicatorDlg.h"
#include "viewer/view/ViewControls.h"
#include "viewer/view/VrViewerView.h"

int CVrViewerView::RunGotoPageDialog(int pageCount, int currentPage) {
    GotoPageDlg dlg(this);
    dlg.m_pageCount = pageCount;
    dlg.m_page = currentPage;
    // Returns the page entered on OK, and -1 for any other result.
    return dlg.DoModal() == IDOK ? dlg.m_page : -1;
}

bool CVrViewerView::OpenMarginDialog(int value) {
    // Only one margin box exists at a time; asking again while one is open returns false.
    if (m_margin.dialog) return false;
    auto* dlg = new MarginDlg;
    // On a failed create the dialog is freed and m_margin.dialog stays empty, so a later call can
    // try again.
    if (!dlg->Create(this)) {
        delete dlg;
        return false;
    }
    m_margin.dialog = dlg;
    // Centred over the view.
    QWidget* box = dlg->GetDialog();
    if (QWidget* w = GetWidget(); w && box) {
        box->adjustSize();
        const QPoint centre = w->mapToGlobal(w->rect().center());
        box->move(centre - QPoint(box->width() / 2, box->height() / 2));
    }
    dlg->SetValue(value);
    return true;
}

void CVrViewerView::OnDestroy() {
    // The margin box and page tip are closed before the base class tears down the view they belong
    // to.
    m_margin.CloseDialog();
    m_pageTip.Destroy();
    CView::OnDestroy();
}
