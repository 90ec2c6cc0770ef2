// The page view's settings in the viewer's own profile: "Display" (paper,
// margins, zoom, colour depths, the toolbar band), "MagGlass" (the magnifier
// glass) and "LayoutBar". DVI views read and write them all; TIFF and
// PostScript views only the values that concern them, so the DVI values stay
// as the last DVI view left them. The profile is named in every call.
#include "viewer/view/ViewSettings.h"

#include "viewer/document/VrViewerAppBase.h"
#include "viewer/view/VrViewerView.h"

using namespace viewsettings;

namespace {
constexpr const char* kLayoutBar = "LayoutBar";
}  // namespace

int viewsettings::ReadInt(const char* section, const char* key, int def) {
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt(CVrViewerAppBase::kAppProfile, section, key, def)) : def;
}

void viewsettings::WriteInt(const char* section, const char* key, int value) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(CVrViewerAppBase::kAppProfile, section, key, value);
}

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
