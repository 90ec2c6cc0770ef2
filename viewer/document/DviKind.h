// A DVI document, gzip-packed or not: the reader is opened on the temporary
// file once its first page is whole and told of every page that completes;
// its side files are fetched after the data.
#pragma once

#include "viewer/document/DocKind.h"

class DviKind : public DocKind {
public:
    DviKind(CVrViewerDoc& doc, bool packed) : DocKind(doc), m_packed(packed) {}

    int Code() const override;
    bool Unpacks() const override { return m_packed; }
    bool TakeChunk(int64_t before, int64_t after, bool http) override;
    int CountPages() const override;
    int FinishStream() override;
    int EndOfData(bool http, bool viewed) override;
    bool HasSideFiles() const override { return true; }
    bool ReaderFailed() const override;
    void SaveAs() override;

private:
    // Opens the reader when it is not yet open and tells it the complete
    // pages (all at the end of data); false when it threw (reported).
    bool OpenReader(int endOfData);

    const bool m_packed;
};
