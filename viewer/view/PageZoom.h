// PageZoom: the page view's zoom: the presets, the fit modes (with and
// without a margin) and the bottom row's page and zoom boxes.
#pragma once

#include <string>

class CVrViewerView;

class PageZoom {
public:
    explicit PageZoom(CVrViewerView& owner) : m_owner(owner) {}
    PageZoom(const PageZoom&) = delete;
    PageZoom& operator=(const PageZoom&) = delete;

    // The bottom row's box edits and zoom spin buttons report here.
    void ConnectControls();
    // Enter in the page or zoom box.
    void OnToolbarEditEnter();
    // Applies the texts of the page and zoom boxes.
    void ApplyToolbarEdits();
    // The zoom box's spin button: the next preset up or down.
    void OnZoomStepUp();
    void OnZoomStepDown();
    // An entry chosen from the zoom list: 1..300 percent.
    void Choose(const char* entry);
    void SetZoomPercent(int percent);
    // The preset zoom commands.
    void OnZoom200();
    void OnZoom150();
    void OnZoom120();
    void OnZoom100();
    void OnZoom90();
    void OnZoom80();
    void OnZoom70();
    void OnZoom50();
    // Fit width, fit page.
    void OnFitToWidth();
    void OnFitToHeight();
    // The fit mode, then the margin dialog.
    void OnFitToWidthAdjustMargin();
    void OnFitToHeightAdjustMargin();

    // The zoom box's text as the view last wrote it.
    std::string boxText;

private:
    // Shows a zoom in the boxes and applies it.
    void Apply(int percent);
    // A fit mode through the zoom box's text (else straight).
    void Fit(int mode, const char* text);

    CVrViewerView& m_owner;
};
