// MarginAdjust: the page view's margin modes (fit width or page with a
// margin): the margin dialog's value, the zoom it widens and the dialog.
#pragma once

class CCmdUI;
class CVrViewerView;
class MarginDlg;

class MarginAdjust {
public:
    explicit MarginAdjust(CVrViewerView& owner) : m_owner(owner) {}
    MarginAdjust(const MarginAdjust&) = delete;
    MarginAdjust& operator=(const MarginAdjust&) = delete;

    // The Adjust Margin command: opens the margin dialog in a fit mode;
    // disabled in no fit mode.
    void OnAdjustMargin();
    void OnUpdateAdjustMargin(CCmdUI* pCmdUI);
    // A margin value (percent) from the margin dialog.
    void SetMarginShift(int percent);
    // The margin dialog ended: the view settings are saved and the view
    // forgets the box.
    void DialogClosed(MarginDlg* closed = nullptr);
    // Ends the dialog, which forgets the view first.
    void CloseDialog();
    MarginDlg* Dialog() const { return dialog; }
    int Value() const { return value; }
    int DispMag() const { return dispMag; }
    void SetDispMag(int v) { dispMag = v; }

    // The remembered fit sizes and the margin-adjust state.
    int dispMag = 0;
    int fitWidth = 0, fitHeight = 0;
    int adjust = 0, shift = 0;
    int value = 0, lastFitMode = 0, dialogOpen = 0;
    MarginDlg* dialog = nullptr;

private:
    CVrViewerView& m_owner;
};
