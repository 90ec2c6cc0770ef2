// gzip data that is neither DVI nor PostScript by its name (an archive): it
// shows no page; offered for download, it is kept as it arrives and copied
// to the place the person chose at its end.
#pragma once

#include "base/String8.h"
#include "viewer/document/DocKind.h"

class PackedKind : public DocKind {
public:
    explicit PackedKind(CVrViewerDoc& doc) : DocKind(doc) {}

    int Code() const override;
    int EndOfData(bool http, bool viewed) override;

    // Where the data goes at its end (set before its first chunk).
    void SetDownloadTarget(const String8& target) { m_downloadTarget = target; }

private:
    String8 m_downloadTarget;
};
