/*
 * Decides how a page link's address is opened. linklaunch::RouteOf sorts the address by its
 * scheme. PageLinks::Launch then either hands it straight to the view's LaunchBrowser or first
 * asks with the yes/no question built by Question. Web and mail schemes go out unasked. Local
 * paths and file addresses go out unasked only when the document did not itself come from a web
 * address.
 */
#include "viewer/view/LinkLauncher.h"

#include <strings.h>

#include <cctype>

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/view/VrViewerView.h"

namespace linklaunch {

namespace {

// The scheme of an address (RFC 3986: a letter, then letters, digits, '+',
// '-', '.'), lower case; empty when there is none. A drive letter ("C:\")
// is a path.
std::string SchemeOf(const std::string& a) {
    // A colon at position 0 means no scheme, and a colon at position 1 followed by nothing or a
    // slash is a drive letter, so both "C:" and "C:\dir" give empty.
    const size_t colon = a.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (colon == 1 && (a.size() == 2 || a[2] == '\\' || a[2] == '/')) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = (unsigned char)a[i];
        const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        // A bad character gives "?", which matches no known scheme, so RouteOf asks: "1ab:x"
        // starts with a digit and gives "?".
        if (!ok) return "?";
        scheme += char(std::tolower(c));
    }
    return scheme;
}

}  // namespace

Route RouteOf(const std::string& address, bool webDocument) {
    const std::string scheme = SchemeOf(address);
    for (const char* s : {"http", "https", "ftp", "mailto"})
        if (scheme == s) return Route::Out;
    if (scheme.empty() || scheme == "file") return webDocument ? Route::Ask : Route::Out;
    return Route::Ask;
}

// An address starting with '-' is prefixed with "./" so the program does not read it as an option.
std::vector<std::string> LaunchArgv(const std::string& program, const std::string& address) {
    return {program, !address.empty() && address[0] == '-' ? "./" + address : address};
}

std::string Question(const std::string& address) {
    CString text;
    AfxFormatString1(text, IDS_LINK_OPEN_QUESTION, address.c_str());
    return text.str();
}

}  // namespace linklaunch

bool PageLinks::Launch(const std::string& address) {
    if (address.empty()) return false;
    const CVrViewerDoc* doc = m_owner.GetDocument();
    const bool web = doc && !doc->GetAddress().IsNull() && IsWebAddress(doc->GetAddress().c_str());
    if (linklaunch::RouteOf(address, web) == linklaunch::Route::Ask &&
        AfxShowMessageBox(&m_owner, linklaunch::Question(address).c_str(), nullptr,
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    return m_owner.LaunchBrowser(String8(address.c_str()));
}

