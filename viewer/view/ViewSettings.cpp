// The page view's settings in the viewer's own profile: "Display" (paper,
// margins, zoom, colour depths, the toolbar band), "MagGlass" (the magnifier
// glass) and "LayoutBar". DVI views read and write them all; TIFF and
// PostScript views only the values that concern them, so the DVI values stay
// as the last DVI view left them. The profile is named in every call.
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/view/VrViewerView.h"

namespace {

constexpr const char* kDisplay = "Display";
constexpr const char* kGlass = "MagGlass";
constexpr const char* kLayoutBar = "LayoutBar";

int ReadInt(const char* section, const char* key, int def) {
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(CVrViewerAppBase::kAppProfile, section, key, def)) : def;
}

void WriteInt(const char* section, const char* key, int value) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(CVrViewerAppBase::kAppProfile, section, key, value);
}

}  // namespace

void ViewPreferences::LoadViewSettings() {
    CVrViewerView& v = m_owner;
    v.m_pages->LoadSettings();
    v.m_status.DispMag = ReadInt(kDisplay, "DispMag", 10000);
    v.m_status.DispMagSpec = ReadInt(kDisplay, "DispMagSpec", 0);
    v.Margin().dispMag = ReadInt(kDisplay, "MarginDispMag", 0);
    v.m_status.showMainToolbar = v.Band().setting = ReadInt(kDisplay, "ShowMainToolbar", 1) ? 1 : 0;
    v.m_status.scrollBarFlags = 3;
}

void ViewPreferences::SaveViewSettingsToRegistry() {
    CVrViewerView& v = m_owner;
    v.m_pages->SaveSettings();
    WriteInt(kDisplay, "DispMag", v.m_status.DispMag);
    WriteInt(kDisplay, "DispMagSpec", v.m_status.DispMagSpec);
    WriteInt(kDisplay, "MarginDispMag", v.Margin().dispMag);
    if (v.m_pages->KeepsToolbarSetting()) WriteInt(kDisplay, "ShowMainToolbar", v.Band().setting ? 1 : 0);
}

void DviPages::LoadSettings() {
    CVrViewerView& v = m_view;
    const int width = ReadInt(kDisplay, "PaperWidth", 2100000);
    const int height = ReadInt(kDisplay, "PaperHeight", 2970000);
    const int orientation = ReadInt(kDisplay, "PaperOrientation", 0) > 0 ? 1 : 0;
    // The stored size is the shown one (swapped for landscape).
    v.m_status.paper = PaperSize::FromShownSize(width, height, orientation);
    v.m_status.hMargin = ReadInt(kDisplay, "hMargin", 254000);
    v.m_status.vMargin = ReadInt(kDisplay, "vMargin", 254000);
    v.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
    v.m_GSPrintBitsPerPixel = ReadInt(kDisplay, "GSPrintBitsPerPixel", 1);
    v.m_status.EnableColor = ReadInt(kGlass, "EnableColor", 0) > 0 ? 1 : 0;
    v.m_status.GlassDispMag = ReadInt(kGlass, "GlassDispMag", 25000);
    v.Glass().width = ReadInt(kGlass, "GlassWidth", 200);
    v.Glass().height = ReadInt(kGlass, "GlassHeight", 200);
    v.m_status.GlassGSBitsPerPixel = ReadInt(kGlass, "GlassGSBitsPerPixel", 1);
}

void DviPages::SaveSettings() {
    CVrViewerView& v = m_view;
    int width = 0, height = 0;
    v.m_status.paper.GetWidth(&width);
    v.m_status.paper.GetHeight(&height);
    WriteInt(kDisplay, "PaperWidth", width);
    WriteInt(kDisplay, "PaperHeight", height);
    WriteInt(kDisplay, "PaperOrientation", v.m_status.paper.GetOrientation() ? 1 : 0);
    WriteInt(kDisplay, "hMargin", v.m_status.hMargin);
    WriteInt(kDisplay, "vMargin", v.m_status.vMargin);
    WriteInt(kDisplay, "GSScreenBitsPerPixel", v.m_status.GSScreenBitsPerPixel);
    WriteInt(kDisplay, "GSPrintBitsPerPixel", v.m_GSPrintBitsPerPixel);
    WriteInt(kGlass, "EnableColor", v.m_status.EnableColor ? 1 : 0);
    WriteInt(kGlass, "GlassDispMag", v.m_status.GlassDispMag);
    WriteInt(kGlass, "GlassWidth", v.Glass().width);
    WriteInt(kGlass, "GlassHeight", v.Glass().height);
    WriteInt(kGlass, "GlassGSBitsPerPixel", v.m_status.GlassGSBitsPerPixel);
}

// PostScript and PDF keep the Ghostscript depth of the screen.
void RawPsPages::LoadSettings() {
    m_view.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
}
void RawPsPages::SaveSettings() {
    WriteInt(kDisplay, "GSScreenBitsPerPixel", m_view.m_status.GSScreenBitsPerPixel);
}
void PsPages::LoadSettings() {
    m_view.m_status.GSScreenBitsPerPixel = ReadInt(kDisplay, "GSScreenBitsPerPixel", 8);
}
void PsPages::SaveSettings() {
    WriteInt(kDisplay, "GSScreenBitsPerPixel", m_view.m_status.GSScreenBitsPerPixel);
}

void LayoutBar::LoadLayoutBarStatusFromRegistry() {
    status.show = ReadInt(kLayoutBar, "Show", 0);
    status.viewNum = ReadInt(kLayoutBar, "ViewNum", 0);
    status.width = ReadInt(kLayoutBar, "Width", 200);
}

void LayoutBar::SaveLayoutBarStatusToRegistry() {
    WriteInt(kLayoutBar, "Show", status.show);
    WriteInt(kLayoutBar, "ViewNum", status.viewNum);
    WriteInt(kLayoutBar, "Width", status.width);
}
