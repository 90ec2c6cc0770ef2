// What the command line settles before any window is made: the usage, the
// version, or the refusal of an option the viewer does not know.
#pragma once

#include <cstdio>

namespace viewer_app {

// Writes the usage (--help, -h) or the version (--version) to out and
// returns 0; an unknown option gets one line on err and 2. -1: the viewer
// starts. Options are the framework's ("/Embedding", "-p" ...) and the
// toolkit's ("-display NAME", "-platform NAME" ...).
int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace viewer_app
