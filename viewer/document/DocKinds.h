// The kinds of document, known from a document's first bytes; the document
// records its kind and tells it to its view.
#pragma once

// kDocPsRaw: PostScript before its conversion to PDF; kDocGzip: gzip data
// whose content is not yet known.
enum { kDocDvi = 0, kDocTiff = 1, kDocPsRaw = 2, kDocPs = 3, kDocGzip = 4 };
