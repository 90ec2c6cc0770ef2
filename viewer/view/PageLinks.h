// PageLinks: where the page view goes when its document opens or a link is
// followed: the initial view the document or a taken link asks for, DVI
// links, and addresses handed to other views or to the browser program.
#pragma once

#include <string>

#include "base/String8.h"
#include "viewer/document/DocumentView.h"
#include "viewer/document/ViewStatus.h"

class CVrViewerView;

class PageLinks {
public:
    explicit PageLinks(CVrViewerView& owner) : m_owner(owner) {}
    PageLinks(const PageLinks&) = delete;
    PageLinks& operator=(const PageLinks&) = delete;

    // Asks the page object for the request's target once the request is
    // applied and while no initial view is established.
    void FindInitialTarget();
    // Shows page (0-based) at the request's position, tag marked.
    void ShowInitialPage(int page, const String8& tag);
    // A link to this view's document, handed over (ViewHyperlink.cpp): its
    // parameters are applied and its target found afresh.
    void Take(const char* url);
    // Follows a link address that no view took: out to the browser program,
    // or after a question (LinkLauncher.h); false when it was not started.
    bool Launch(const std::string& address);
    // A DVI link: a tag of the document, or an address for the views or the
    // browser.
    void FollowDvi(const String8& reference);

    // The request applied last, and whether its tag's page was shown while
    // the tag was not yet found.
    InitialViewRequest request;
    int tagShown = 0;
    // The program that opens web links.
    String8 browserPath;

private:
    void TargetPosition(ViewRequest& to);

    CVrViewerView& m_owner;
};
