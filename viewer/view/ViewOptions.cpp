// Viewer Options: the preference sheet with the pages that fit the view's
// document type, preset from the view and the application; OK applies the
// values to the view and stores them in the settings.
#include <initializer_list>

#include "viewer/prefs/AppPreferences.h"
#include "platform/sys/Registry.h"
#include "platform/sys/UserDirs.h"
#include "viewer/prefs/FileAssoc.h"
#include "viewer/prefs/PrefSheet.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/ViewerDvi.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewCommandIds.h"
#include "viewer/view/PostScriptPage.h"
#include "viewer/view/VrViewerView.h"

namespace {

// A fit mode maps to a nonzero settings value; otherwise the hundredths of DispMag are dropped:
// 12050 gives 120.
int ZoomOfStatus(const ViewStatus& vs) {
    if (const int fit = SettingsZoomOfFitMode(vs.DispMagSpec)) return fit;
    return vs.DispMag / 100;
}

// A settings value that stands for a fit mode sets that fit; any other value clears the fit and
// becomes hundredths, so 120 gives 12000.
void ApplyZoom(ViewRequest& r, int zoom) {
    if (const int fit = FitModeOfSettingsZoom(zoom); fit != kFitNone) {
        r.fit = fit;
    } else {
        r.fit = kFitNone;
        r.zoom = zoom * 100;
    }
}

}  // namespace

// Nothing opens when the page set has no options or there is no application. The sheet's pages
// live on the stack, and only those for this document's kind are added.
void ViewPreferences::OnViewerOptions() {
    CVrViewerView& v = m_owner;
    if (!v.m_pages->HasOptions()) return;
    // The DVI sheet, or the sheet of an image kind: TIFF pages turn, PDF
    // pages have a Ghostscript depth.
    const bool dvi = v.m_pages->UsesFonts(), pdf = v.m_pages->UsesGhostscript();
    auto* app = CVrViewerAppBase::Get();
    if (!app) return;
    ViewStatus vs;
    v.GetViewStatus(vs);

    AppPrefPages shared;
    shared.Preset(*app, IsGhostscriptInstalled());
    // The view's present depths replace the preset values.
    shared.ghostscript.m_screenBits = vs.GSScreenBitsPerPixel;
    shared.ghostscript.m_printBits = v.m_GSPrintBitsPerPixel;
    PrefDispPPage disp;
    PrefMagGlassPPage glass;
    PrefDispPPageTiff tiff;
    PrefDispPPagePs ps;
    PrefSheet sheet(&v);
    if (dvi) {
        disp.m_zoom = ZoomOfStatus(vs);
        disp.m_page = vs.page + 1;
        disp.m_pageCount = v.m_pageCount;
        disp.m_paper = vs.paper;
        // The view keeps 1/10000 mm, so 250000 becomes 25 mm.
        disp.m_leftMargin = vs.hMargin * 0.0001;
        disp.m_topMargin = vs.vMargin * 0.0001;
        // The low two bits of scrollBarFlags index the scroll bar choice.
        disp.m_scrollBarIndex = vs.scrollBarFlags & 3;
        glass.m_width = v.Glass().width;
        glass.m_height = v.Glass().height;
        glass.m_magnification = vs.GlassDispMag / 100;
        glass.m_monochrome = vs.EnableColor ? 0 : 1;
        for (CPrefPage* p : std::initializer_list<CPrefPage*>{&disp, &glass, &shared.tfm, &shared.vf, &shared.kpathsea,
                                                              &shared.ttf, &shared.ghostscript, &shared.fileAssoc,
                                                              &shared.contents})
            sheet.AddPage(p);
    } else {
        // One page object serves PDF and TIFF; its m_color carries the Ghostscript screen depth
        // for PDF and the rotation for TIFF.
        PrefDispPPageOther& page = pdf ? static_cast<PrefDispPPageOther&>(ps) : tiff;
        page.m_zoom = ZoomOfStatus(vs);
        page.m_page = vs.page + 1;
        page.m_pageCount = v.m_pageCount;
        page.m_scrollBarIndex = vs.scrollBarFlags & 3;
        page.m_color = pdf ? vs.GSScreenBitsPerPixel : vs.rotation;
        for (CPrefPage* p : std::initializer_list<CPrefPage*>{&page, &shared.fileAssoc, &shared.contents})
            sheet.AddPage(p);
    }

    if (sheet.DoModal() == IDOK) {
        if (dvi) {
            ViewRequest r;
            ApplyZoom(r, disp.m_zoom);
            // A page number outside 1 to the page count leaves r.page unset, so the page does not
            // change.
            if (disp.m_page > 0 && disp.m_page <= v.m_pageCount) r.page = disp.m_page - 1;
            r.paper = disp.m_paper;
            // Besides the request, the reader sets the chosen paper on all of its pages.
            if (ViewerDvi* reader = v.Reader()) reader->SetAllPapers(disp.m_paper);
            // The page gives millimetres; the view keeps 1/10000 mm.
            r.hMargin = PrefMmToUnits(disp.m_leftMargin);
            r.vMargin = PrefMmToUnits(disp.m_topMargin);
            r.scrollBarFlags = disp.m_scrollBarIndex & 3;
            v.Glass().width = glass.m_width;
            v.Glass().height = glass.m_height;
            // The glass magnification goes back to hundredths, the inverse of the division used
            // when presetting.
            r.glassZoom = glass.m_magnification * 100;
            r.glassColour = glass.m_monochrome ? 0 : 1;
            r.screenDepth = shared.ghostscript.m_screenBits;
            // A monochrome glass draws with depth 1; otherwise it uses the screen depth.
            r.glassDepth = glass.m_monochrome ? 1 : shared.ghostscript.m_screenBits;
            v.m_GSPrintBitsPerPixel = shared.ghostscript.m_printBits;
            v.SetStatus(r);
            shared.Apply(*app);
        } else {
            PrefDispPPageOther& page = pdf ? static_cast<PrefDispPPageOther&>(ps) : tiff;
            ViewRequest r;
            ApplyZoom(r, page.m_zoom);
            if (page.m_page > 0 && page.m_page <= v.m_pageCount) r.page = page.m_page - 1;
            // A negative index leaves the scroll bar flags as they are.
            if (page.m_scrollBarIndex >= 0) r.scrollBarFlags = page.m_scrollBarIndex & 3;
            if (pdf) r.screenDepth = page.m_color;
            else r.rotation = page.m_color;
            v.SetStatus(r);
            // Only the associations and the contents folder are on this sheet.
            if (shared.fileAssoc.m_changed == 1) {
                const std::vector<int> states = shared.fileAssoc.GetStates();
                file_assoc::ApplyFileAssociations(int(states.size()), states.data(), sys::ExecutablePath(), sys::Registry::Default());
            }
            app->SetContentsPath(shared.contents.m_folder.c_str());
            app->SaveSharedSettings();
        }
        // Runs after either branch, only when OK was pressed.
        SaveViewSettingsToRegistry();
    }
    // Focus returns to the view whether or not the sheet was accepted.
    v.SetFocus();
    // PostScript or PDF now opened by the viewer: Ghostscript must be there.
    int states[4] = {};
    file_assoc::ReadFileAssociations(states);
    // The check is skipped only for a PDF view whose Ghostscript library path is set and not
    // empty.
    if ((states[2] || states[3]) && !(pdf && !app->m_gsDllPath.IsNull() && *app->m_gsDllPath.c_str()))
        CheckGhostscriptInstalled();
}

// Document Information gets no update handler here.
void ViewPreferences::MapCommands() {
    m_owner.MapCommand(ID_VIEWER_OPTIONS, *this, &ViewPreferences::OnViewerOptions);
    m_owner.MapUpdateUI(ID_VIEWER_OPTIONS, *this, &ViewPreferences::OnUpdateViewerOptions);
    m_owner.MapCommand(ID_DOCUMENT_INFO, *this, &ViewPreferences::OnDocumentInformation);
}

// Always offered (enabled).
void ViewPreferences::OnUpdateViewerOptions(CCmdUI*) {}
