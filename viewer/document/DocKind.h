// DocKind: what one kind of document (DVI, TIFF, PostScript or PDF, packed
// data) does while it loads and when it is saved. The document makes one
// when a run's first bytes tell the kind (DetectType, the only place that
// chooses by kind); from then on the kind takes the run's chunks, counts its
// pages, ends the load and saves.
//
// Threads: the worker calls the loading members; SaveAs and Code are called
// on the UI thread too.
#pragma once

#include <cstdint>

class CVrViewerDoc;

class DocKind {
public:
    explicit DocKind(CVrViewerDoc& doc) : m_doc(doc) {}
    virtual ~DocKind() = default;
    DocKind(const DocKind&) = delete;
    DocKind& operator=(const DocKind&) = delete;

    // The kind's code, which the view is told (DocKinds.h).
    virtual int Code() const = 0;
    // The chunks arrive gzip-packed and are unpacked into the temporary file.
    virtual bool Unpacks() const { return false; }
    // A chunk was stored as the temporary file's bytes [before, after): new
    // pages are counted and shown, the progress told. False when the run
    // ended (reported).
    virtual bool TakeChunk(int64_t before, int64_t after, bool http);
    // The pages complete so far.
    virtual int CountPages() const { return 0; }
    // All data is stored: 1 to go on, 0 when the run failed (reported).
    virtual int FinishStream() { return 1; }
    // The end of the load once the data is whole; viewed tells whether the
    // view is still there. 1 to go on, 0 when the run ended (reported), -1
    // when it was stopped.
    virtual int EndOfData(bool http, bool viewed) = 0;
    // Side files the document names are fetched after its data.
    virtual bool HasSideFiles() const { return false; }
    // The reader refused the document.
    virtual bool ReaderFailed() const { return false; }
    // Save As: the person chooses where the document goes.
    virtual void SaveAs() {}

protected:
    // The view's first display of a kind that has no reader to open:
    // OnInitialUpdate and the progress range; once per run.
    void ShowFirst();
    // The progress bar, once the first display was made.
    void TellProgress(bool http);
    void TellPageCount(int pages);

    CVrViewerDoc& m_doc;
    // The first display was made (the kind is new with every run).
    bool m_shown = false;
};
