// PageTip: the page view's page indicator beside the vertical scroll bar,
// shown while the bar's thumb is dragged.
#pragma once

#include <memory>

class CVrViewerView;
class PageIndicatorDlg;

class PageTip {
public:
    explicit PageTip(CVrViewerView& owner);
    ~PageTip();
    PageTip(const PageTip&) = delete;
    PageTip& operator=(const PageTip&) = delete;

    // Shows page (0-based) beside the bar.
    void Show(int page);
    void Hide();
    // The box goes (before the view).
    void Destroy();

private:
    CVrViewerView& m_owner;
    std::unique_ptr<PageIndicatorDlg> m_dialog;
    // The tip's height on the bar, found once per drag (-1: not yet).
    int m_top = -1;
};
