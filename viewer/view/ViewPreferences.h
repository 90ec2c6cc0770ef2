// ViewPreferences: the page view's settings in the viewer's profile, its
// Viewer Options and Document Information commands, the status bar's note
// of a substituted font, the Ghostscript check and the first run.
#pragma once

class CCmdUI;
class CVrViewerView;
class VrDvi;

class ViewPreferences {
public:
    explicit ViewPreferences(CVrViewerView& owner) : m_owner(owner) {}
    ViewPreferences(const ViewPreferences&) = delete;
    ViewPreferences& operator=(const ViewPreferences&) = delete;

    // ID_VIEWER_OPTIONS and ID_DOCUMENT_INFO.
    void MapCommands();

    // The display, glass and zoom values of the settings for the DocType
    // (at construction, and again when the type becomes TIFF or PostScript).
    void LoadViewSettings();
    void SaveViewSettingsToRegistry();
    // ID_VIEWER_OPTIONS: the preference sheet for this view's document type.
    void OnViewerOptions();
    void OnUpdateViewerOptions(CCmdUI* pCmdUI);
    // ID_DOCUMENT_INFO: the document's address, fonts and pictures.
    void OnDocumentInformation();
    // Names in the status bar, once per document, the first font that the
    // page drawer drew without an installed face.
    void NameFallbackFont(VrDvi& reader);
    // For a PostScript or PDF document: offers the Ghostscript download when
    // the library does not load (ViewLayout.cpp).
    void CheckGhostscriptInstalled();
    // Records in the installation's key that the first run is over.
    void FinishFirstRun();

private:
    CVrViewerView& m_owner;
};
