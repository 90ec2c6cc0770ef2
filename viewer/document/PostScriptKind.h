// A PostScript or PDF document, gzip-packed or not: shown once the data is
// whole; PostScript is then converted to a PDF, whose links are read and
// pages counted. Save As copies the PostScript, or the PDF.
#pragma once

#include <atomic>

#include "viewer/document/DocKind.h"

class PostScriptKind : public DocKind {
public:
    PostScriptKind(CVrViewerDoc& doc, bool postScript, bool packed)
        : DocKind(doc), m_postScript(postScript), m_packed(packed) {}

    int Code() const override;
    bool Unpacks() const override { return m_packed; }
    int CountPages() const override;
    int EndOfData(bool http, bool viewed) override;
    void SaveAs() override;

    // PostScript still to be converted to PDF.
    bool IsPostScript() const { return m_postScript.load(); }
    // The code of the PDF a conversion makes.
    static int PdfCode();
    // The conversion made the PDF: the document is one from now on.
    void MadePdf() { m_postScript = false; }

private:
    std::atomic<bool> m_postScript;
    const bool m_packed;
};
