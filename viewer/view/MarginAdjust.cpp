// The margin modes: the margin dialog's value widens the fit zoom.
#include "viewer/view/MarginAdjust.h"

#include "viewer/view/MarginDlg.h"
#include "viewer/view/VrViewerView.h"

void MarginAdjust::OnAdjustMargin() {
    if (m_owner.m_status.DispMagSpec == kFitNone || dialogOpen) return;
    int start = value;
    // A change of fit mode since the last margin value drops that value and the remembered fit
    // size.
    if (lastFitMode != m_owner.m_status.DispMagSpec) {
        value = start = 0;
        fitWidth = fitHeight = 0;
    }
    if (!adjust && dispMag > 0) {
        // The remembered margin is taken back out of the zoom; the dialog starts from none.
        ViewRequest r;
        // Each margin percent is 100 zoom units, so a remembered margin of 10 takes 1000 off
        // DispMag.
        r.zoom = m_owner.m_status.DispMag - dispMag * 100;
        m_owner.SetStatus(r);
        dispMag = 0;
        value = start = 0;
        adjust = 1;
    }
    if (fitWidth == 0 && fitHeight == 0) {
        fitWidth = m_owner.m_status.pageWidth;
        fitHeight = m_owner.m_status.pageHeight;
    }
    // dialogOpen is set only when the dialog really opens, so a failed open leaves the command
    // usable.
    if (m_owner.OpenMarginDialog(start)) dialogOpen = 1;
}

void MarginAdjust::OnUpdateAdjustMargin(CCmdUI* pCmdUI) {
    if (m_owner.m_status.DispMagSpec == kFitNone) pCmdUI->Enable(FALSE);
}

void MarginAdjust::SetMarginShift(int percent) {
    if (percent != value) {
        const int d = (percent - value) * 100;
        const ViewStatus& s = m_owner.m_status;
        int fit = s.DispMagSpec;
        // Plain fit modes switch to their margin forms and other modes are kept. Example: going
        // from value 0 to 15 adds 1500 to DispMag.
        if (fit == kFitWidth || fit == kFitWidthMargin) fit = kFitWidthMargin;
        else if (fit == kFitPage || fit == kFitPageMargin) fit = kFitPageMargin;
        value = dispMag = percent;
        shift = d;
        if (fit != kFitNone) {
            ViewRequest r;
            r.fit = fit;
            r.zoom = s.DispMag + d;
            m_owner.SetStatus(r);
        }
    }
    lastFitMode = m_owner.m_status.DispMagSpec;
}

void MarginAdjust::DialogClosed(MarginDlg* closed) {
    // The closing of a dialog other than the current one is ignored.
    if (closed && closed != dialog) return;
    dialog = nullptr;
    dialogOpen = 0;
    m_owner.Preferences().SaveViewSettingsToRegistry();
}

void MarginAdjust::CloseDialog() {
    // The fields are cleared and the view forgotten first, so the dialog's own ending does not
    // call back into DialogClosed.
    MarginDlg* dlg = dialog;
    dialog = nullptr;
    dialogOpen = 0;
    if (!dlg) return;
    dlg->ForgetView();
    // Its end deletes it.
    if (!dlg->DestroyWindow()) delete dlg;
}
