// A TIFF document: the stream scanner counts its pages as they complete and
// keeps the temporary file a TIFF of complete pages; Save As copies it.
#pragma once

#include "viewer/document/DocKind.h"

class TiffKind : public DocKind {
public:
    explicit TiffKind(CVrViewerDoc& doc) : DocKind(doc) {}

    int Code() const override;
    bool TakeChunk(int64_t before, int64_t after, bool http) override;
    int CountPages() const override;
    int FinishStream() override;
    int EndOfData(bool http, bool viewed) override;
    void SaveAs() override;
};
