/*
 * Decides from the arguments whether the program answers and ends, or starts normally. A help or
 * version flag anywhere in the list prints to out and returns 0. That check runs as a pass of its
 * own first, so it wins over any unknown option. The second pass returns 2 after printing to err
 * for the first unknown option. -1 means no answer, and the caller starts the viewer.
 */
#include "viewer/app/CommandLine.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "viewer/app/AboutDlg.h"

namespace viewer_app {

namespace {

const char kUsage[] =
    "Usage: VrViewer [OPTION] [DOCUMENT | URL]\n"
    "Shows DVI, TIFF, PostScript and PDF documents (also gzip-compressed) from a file or an\n"
    "http:// or https:// address. A viewer already running takes the document of a later start.\n"
    "\n"
    "Options:\n"
    "  --help                    show this help and end\n"
    "  --version                 show the version and end\n"
    "  /Embedding, /Automation   start a further viewer for a host program\n"
    "  /p DOCUMENT, /pt DOCUMENT open the document (the print verbs of a desktop's\n"
    "                            file registration; the viewer prints from its File menu)\n"
    "  -display NAME, -platform NAME, -geometry WxH+X+Y and Qt's other options\n"
    "                            go to the toolkit\n";

// The framework's flags, after their '/' or '-'.
constexpr const char* kFrameworkFlags[] = {"Embedding", "Automation", "dde", "p", "pt"};
// The toolkit's options: with a value (as the next argument or after '='),
// and without.
constexpr const char* kToolkitWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                                             "geometry", "title", "name", "style", "stylesheet", "session",
                                             "qmljsdebugger", "font", "fn", "bg", "background", "fg",
                                             "foreground", "btn", "button", "im", "inputstyle"};
constexpr const char* kToolkitPlain[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "visual",
                                         "ncols", "cmap", "graphicssystem"};

// Compares a name against a fixed list of names, either ignoring case or exactly.
template <size_t N>
bool Among(const std::string& name, const char* const (&names)[N], bool ignoreCase) {
    for (const char* n : names)
        if (ignoreCase ? strcasecmp(name.c_str(), n) == 0 : name == n) return true;
    return false;
}

}  // namespace

int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    for (int i = 1; i < argc; ++i) {
        // A null argument is treated as an empty string, which neither pass acts on.
        const std::string a = argv[i] ? argv[i] : "";
        if (a == "--help" || a == "-h" || a == "-help" || a == "/?") {
            std::fputs(kUsage, out);
            return 0;
        }
        if (a == "--version" || a == "-version") {
            std::fprintf(out, "Veloran Viewer %s\n", CAboutDlg::Version());
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        // As the framework reads it: "/x" with no further '/' is a flag, a
        // path with more slashes is a file name; "-x" is a flag.
        const bool slashFlag = a.size() > 1 && a[0] == '/' && a.find('/', 1) == std::string::npos;
        const bool dashFlag = a.size() > 1 && a[0] == '-';
        if (!slashFlag && !dashFlag) continue;
        // Strips "--" or a single '/' or '-', so "--platform=xcb" becomes "platform=xcb".
        std::string name = a.substr(a.compare(0, 2, "--") == 0 ? 2 : 1);
        // Framework flags are accepted with either prefix and in any case, so "/embedding" and
        // "-P" both pass.
        if (Among(name, kFrameworkFlags, true)) continue;
        // Toolkit options are only recognised after a dash. A slash form such as "/display" falls
        // through to the error.
        if (dashFlag) {
            const size_t eq = name.find('=');
            const bool valueJoined = eq != std::string::npos;
            // "-geometry=640x480+0+0" is looked up as "geometry", and its value needs no next
            // argument.
            if (valueJoined) name.resize(eq);
            if (Among(name, kToolkitPlain, false)) continue;
            if (Among(name, kToolkitWithValue, false)) {
                // The next argument is the value and is skipped, so "-display :0" passes ":0"
                // over. Given last, this moves i past argc and the loop ends.
                if (!valueJoined) ++i;
                continue;
            }
        }
        std::fprintf(err, "VrViewer: unknown option %s (VrViewer --help lists the options)\n", a.c_str());
        return 2;
    }
    // -1 means no option asked for an answer.
    return -1;
}

}  // namespace viewer_app
