// A LaTeX document in colour for the tests of printing and thumbnails: on
// its first page a red rule, red words and words on a yellow box; its second
// page cyan.
#pragma once

#include <filesystem>
#include <fstream>

#include "testsupport/TestTools.h"

// Typesets the document as colour.dvi in dir; call under
// ASSERT_NO_FATAL_FAILURE.
inline void TypesetColourDocument(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "colour.tex") << R"(\documentclass{article}
\usepackage{xcolor}
\pagestyle{empty}
\begin{document}
\Huge \textcolor{red}{\rule{4cm}{1cm} Red words} \colorbox{yellow}{Words on yellow}
\newpage
\pagecolor{cyan} A cyan page.
\end{document}
)";
    testsupport::RunTexProgram(dir, "latex", "colour");
}
