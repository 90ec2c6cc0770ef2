// LayoutBar: the page view's side of its frame's layout bar (the contents
// and thumbnail tabs): whether it is shown, its tab and width as the
// settings keep them, and the Layout Bar command.
#pragma once

class CVrViewerView;

// The layout bar as the frames and the Layout Bar command keep it.
struct LayoutBarStatus {
    int show = 0;     // 1 shown
    int viewNum = 0;  // the tab shown
    int width = 200;  // pixels
};

class LayoutBar {
public:
    explicit LayoutBar(CVrViewerView& owner) : m_owner(owner) {}
    LayoutBar(const LayoutBar&) = delete;
    LayoutBar& operator=(const LayoutBar&) = delete;

    // Shows or removes the frame's layout bar; ResetLayoutBar shows it on
    // the tab it was left on.
    void OnLayoutBar();
    void ResetLayoutBar();
    // The status in the settings (ViewSettings.cpp).
    void LoadLayoutBarStatusFromRegistry();
    void SaveLayoutBarStatusToRegistry();

    LayoutBarStatus status;
    // The layout bar of an in-place view is set up at its first size.
    int pending = 1;

private:
    CVrViewerView& m_owner;
};
