// VrViewer: the one application object and the framework's main function.
#include "viewer/app/CommandLine.h"
#include "viewer/app/VrViewerApp.h"

CVrViewerApp theApp;

int main(int argc, char** argv) {
    // --help, --version and unknown options end here, before any window.
    const int answered = viewer_app::AnswerCommandLine(argc, argv, stdout, stderr);
    if (answered >= 0) return answered;
    return AfxWinMain(argc, argv);
}
