/*
 * Tests the PDF link scanner on small PDFs built from numbered object texts, placed either as
 * plain objects or inside FlateDecode object streams. The tests check the link records it fills
 * (page, whole-number rectangle, annotation object, destination page object and target page, with
 * -1 for unresolved and -2 for URI) and its object, name and destination tables. They also cover
 * the token helpers and the point lookup. Truncated, malformed and hostile inputs must end with
 * result 1, and the heaviest cases run in a child process under time and memory limits. A stop
 * flag and files read from disk are tested through ScanPdfLinks.
 */
#include "viewer/document/PdfLinks.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TestTools.h"

namespace {

namespace fs = std::filesystem;

// A PDF body from numbered object texts; the scanner reads no xref table.
std::string Pdf(const std::vector<std::pair<int, std::string>>& objects) {
    // The second line is a binary-marker comment; the body carries no xref table and no offsets.
    std::string s = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // Every object gets generation 0, which is why ExpectLinks demands objGen 0.
    for (const auto& [num, text] : objects) s += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    s += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return s;
}

// Catalog, page tree and three pages (objects 3, 4, 5).
std::vector<std::pair<int, std::string>> ThreePages(const std::string& firstPageAnnots) {
    // The kids list gives the page order: object 3 is page 1, 4 is page 2 and 5 is page 3. Only
    // object 3 takes the extra /Annots text.
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + firstPageAnnots + " >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
        {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    };
}

struct Tables {
    // Stays -1 unless the scan stores a result.
    int result = -1;
    std::vector<LinkRecord> links;
    std::vector<PdfObjectRecord> objects;
    std::vector<PdfNameRecord> names;
    std::vector<PdfDestRecord> dests;
};

Tables Scan(const std::string& text, size_t unpackLimit = kObjectStreamUnpackLimit) {
    Tables t;
    // The sixth argument, the page-tree depth output, is not requested here.
    t.result = ScanPdfLinkText(text, &t.links, &t.objects, &t.names, &t.dests, nullptr, unpackLimit);
    return t;
}

struct Expected {
    // page and target are 1-based page numbers. destNum is the destination's page object, or -1
    // when unresolved. target is -1 when unresolved and -2 for a URI.
    int page, x0, y0, x1, y1, objNum, destNum, target;
    std::string text;
};

void ExpectLinks(const std::vector<LinkRecord>& links, const std::vector<Expected>& want) {
    ASSERT_EQ(links.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const LinkRecord& l = links[i];
        const Expected& w = want[i];
        EXPECT_EQ(l.page, w.page);
        EXPECT_EQ(l.x0, w.x0);
        EXPECT_EQ(l.y0, w.y0);
        EXPECT_EQ(l.x1, w.x1);
        EXPECT_EQ(l.y1, w.y1);
        EXPECT_EQ(l.objNum, w.objNum);
        // Pdf writes every object with generation 0.
        EXPECT_EQ(l.objGen, 0);
        EXPECT_EQ(l.destNum, w.destNum);
        EXPECT_EQ(l.target, w.target);
        EXPECT_EQ(l.text, w.text);
    }
}

TEST(PdfLinks, FirstPageLinksToOtherPages) {
    auto objs = ThreePages(" /Annots [12 0 R 14 0 R]");
    objs.push_back({12, "<< /Type /Annot /Subtype /Link /Rect [10 20 110.9 40] /Dest [5 0 R /Fit] >>"});
    objs.push_back({14, "<< /Type /Annot /Subtype/Link /Rect [-5.5 0 30 8] /Border [0 0 0] /Dest [4 0 R /XYZ 0 792 0] >>"});
    Tables t = Scan(Pdf(objs));
    // The rectangles below are truncated toward zero: 110.9 gives 110 and -5.5 gives -5, not -6.
    ASSERT_EQ(t.result, 1);
    // The /Pages object is not a page: object 5 is the third page.
    ExpectLinks(t.links, {{1, 10, 20, 110, 40, 12, 5, 3, ""}, {1, -5, 0, 30, 8, 14, 4, 2, ""}});
    // Seven dictionary objects in file order: 1, 2, 3, 4, 5, 12 and 14.
    ASSERT_EQ(t.objects.size(), 7u);
    // Each entry is the number of page objects seen up to and including that object: the catalog
    // and page tree 0, objects 3, 4 and 5 give 1, 2 and 3, and the two annotations stay at 3.
    const int pageCounts[] = {0, 0, 1, 2, 3, 3, 3};
    for (size_t i = 0; i < t.objects.size(); ++i) EXPECT_EQ(t.objects[i].pageCount, pageCounts[i]) << i;
    EXPECT_EQ(t.objects[2].objNum, 3);
    EXPECT_TRUE(t.names.empty());
    EXPECT_TRUE(t.dests.empty());
}

TEST(PdfLinks, NamedDestinationThroughNameTreeLeaf) {
    auto objs = ThreePages(" /Annots [12 0 R 13 0 R 15 0 R]");
    objs.push_back({6, "<< /Kids [7 0 R] >>"});
    // The leaf maps chap.1 to destination object 8, direct straight to page object 4, and sec.2 to
    // an inline dictionary, which makes no record.
    objs.push_back({7, "<< /Limits [(chap.1)(sec.2)] /Names [(chap.1) 8 0 R (direct) 4 0 R (sec.2) << /D [3 0 R] >>] >>"});
    objs.push_back({8, "<< /D [5 0 R /XYZ 72 720 null] >>"});
    objs.push_back({12, "<< /Subtype /Link /Rect [0 0 10 10] /Dest (chap.1) >>"});
    objs.push_back({13, "<< /Subtype /Link /Rect [0 20 10 30] /A << /S /GoTo /D (direct) >> >>"});
    objs.push_back({15, "<< /Subtype /Link /Rect [0 40 10 50] /Dest (missing) >>"});
    Tables t = Scan(Pdf(objs));
    ASSERT_EQ(t.result, 1);
    // chap.1 resolves to 8 and then to page object 5, page 3. direct resolves to page object 4,
    // page 2. missing keeps its text with -1 for both destination and target.
    ExpectLinks(t.links, {{1, 0, 0, 10, 10, 12, 5, 3, "chap.1"},
                          {1, 0, 20, 10, 30, 13, 4, 2, "direct"},
                          {1, 0, 40, 10, 50, 15, -1, -1, "missing"}});
    // Only "n g R" values make name records.
    ASSERT_EQ(t.names.size(), 2u);
    EXPECT_EQ(t.names[0].name, "chap.1");
    EXPECT_EQ(t.names[0].refNum, 8);
    EXPECT_EQ(t.names[1].name, "direct");
    // Object 8 is the only object holding /D with a reference, so it gives the only destination
    // record.
    ASSERT_EQ(t.dests.size(), 1u);
    EXPECT_EQ(t.dests[0].objNum, 8);
    EXPECT_EQ(t.dests[0].refNum, 5);
}

TEST(PdfLinks, NamedDestinationThroughDestinationString) {
    // A destination object naming another name: the name tree gives its reference.
    auto objs = ThreePages(" /Annots [12 0 R]");
    objs.push_back({7, "<< /Limits [(a)(a)] /Names [(a) 5 0 R] >>"});
    // Object 9's /D is a string, so reaching page object 5 takes a second lookup through the name
    // tree.
    objs.push_back({9, "<< /S /GoTo /D (a) >>"});
    objs.push_back({12, "<< /Subtype /Link /Rect [0 0 10 10] /Dest [9 0 R] >>"});
    Tables t = Scan(Pdf(objs));
    ExpectLinks(t.links, {{1, 0, 0, 10, 10, 12, 5, 3, ""}});
    ASSERT_EQ(t.dests.size(), 1u);
    EXPECT_EQ(t.dests[0].name, "a");
    EXPECT_EQ(t.dests[0].refNum, 5);
}

TEST(PdfLinks, UriLinks) {
    auto objs = ThreePages("");
    // Index 3 is object 4, the second page, so both links below get page 2.
    objs[3].second = "<< /Type /Page /Annots [12 0 R 13 0 R] >>";
    objs.push_back({7, "<< /Limits [(x)(x)] /Names [(http://a.example/) 5 0 R] >>"});
    objs.push_back({12, "<< /Subtype /Link /Rect [100 100 200 120] /A << /S /URI /URI (http://a.example/) >> >>"});
    // Tokens that touch with no blanks between them, and newlines used as separators, must read
    // the same as spaced ones.
    objs.push_back({13, "<< /Subtype /Link /Rect [0 0 5 5] /A<</S/URI\n/URI(mailto:x@y.example)>> >>"});
    Tables t = Scan(Pdf(objs));
    // A URI that happens to equal a destination name stays a URI.
    ExpectLinks(t.links, {{2, 100, 100, 200, 120, 12, -1, -2, "http://a.example/"},
                          {2, 0, 0, 5, 5, 13, -1, -2, "mailto:x@y.example"}});

    std::string uri = "untouched";
    // A point inside a URI link returns -2 whether or not the caller asks for the text.
    EXPECT_EQ(FindLinkAtPoint(2, 150, 110, int(t.links.size()), t.links.data(), nullptr), -2);
    EXPECT_EQ(FindLinkAtPoint(2, 150, 110, int(t.links.size()), t.links.data(), &uri), -2);
    EXPECT_EQ(uri, "http://a.example/");
    uri = "untouched";
    // y 130 lies outside 100..120: the lookup returns 0 and leaves the output string untouched.
    EXPECT_EQ(FindLinkAtPoint(2, 150, 130, int(t.links.size()), t.links.data(), &uri), 0);
    EXPECT_EQ(uri, "untouched");
}

TEST(PdfLinks, StringsAreReadWithEscapesAndBalancedParentheses) {
    struct Row {
        std::string written, read;
    };
    const Row rows[] = {
        // As pdflatex writes \href{https://en.wikipedia.org/wiki/Set_(mathematics)}.
        {R"((https://en.wikipedia.org/wiki/Set_\(mathematics\)))", "https://en.wikipedia.org/wiki/Set_(mathematics)"},
        {"(https://example.org/a_(b_(c))_d)", "https://example.org/a_(b_(c))_d"},
        {R"((a\\b\)c\(d))", R"(a\b)c(d)"},
        {R"((\101\60\0601\7x))", "A001\x07x"},
        {"(one\\\ntwo\\\r\nthree)", "onetwothree"},
        {R"((tab\there\qnot))", "tab\there" "qnot"},
    };
    // Worked rows: \101 is "A", \60 is "0", \060 is "0" followed by "1", and \7 is a BEL. A
    // backslash before LF or CRLF disappears along with the line break, and an unknown escape such
    // as \q keeps only the "q".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        auto objs = ThreePages(" /Annots [12 0 R 13 0 R]");
        objs.push_back({12, "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /URI /URI " + row.written + " >> >>"});
        // The same string as a destination name, found in the name tree.
        objs.push_back({13, "<< /Subtype /Link /Rect [0 20 9 29] /Dest " + row.written + " >>"});
        // The same written string is the first name-tree key; the link with that /Dest must
        // resolve to object 8 and then page 3.
        objs.push_back({7, "<< /Limits [(a)(z)] /Names [" + row.written + " 8 0 R (after) 9 0 R] >>"});
        objs.push_back({8, "<< /D [5 0 R /Fit] >>"});
        objs.push_back({9, "<< /D [4 0 R /Fit] >>"});
        Tables t = Scan(Pdf(objs));
        ExpectLinks(t.links, {{1, 0, 0, 9, 9, 12, -1, -2, row.read}, {1, 0, 20, 9, 29, 13, 5, 3, row.read}});
        // Finding "after" as the second name shows that the first string ended in the right place.
        ASSERT_EQ(t.names.size(), 2u);
        EXPECT_EQ(t.names[1].name, "after");
        EXPECT_EQ(t.names[1].refNum, 9);
    }
}

TEST(PdfLinks, IndirectAnnotsThroughArrayObject) {
    auto objs = ThreePages("");
    // Object 4, page 2, refers to its /Annots through array object 20.
    objs[3].second = "<< /Type /Page /Annots 20 0 R >>";
    objs.push_back({20, "[12 0 R\n13 0 R]"});
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [3 0 R /Fit] >>"});
    objs.push_back({13, "<< /Subtype /Link /Rect [5 6 7 8] /Dest [5 0 R /Fit] >>"});
    Tables t = Scan(Pdf(objs));
    ExpectLinks(t.links, {{2, 1, 2, 3, 4, 12, 3, 1, ""}, {2, 5, 6, 7, 8, 13, 5, 3, ""}});
    // Array objects are not in the object table.
    for (const PdfObjectRecord& o : t.objects) EXPECT_NE(o.objNum, 20);
}

TEST(PdfLinks, SharedAnnotsArrayGoesToTheLastPageNamingIt) {
    auto objs = ThreePages(" /Annots 20 0 R");
    // Both object 3 and object 4 name array 20; the link takes page 2, the later of the two.
    objs[3].second = "<< /Type /Page /Annots 20 0 R >>";
    objs.push_back({20, "[12 0 R]"});
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [5 0 R] >>"});
    ExpectLinks(Scan(Pdf(objs)).links, {{2, 1, 2, 3, 4, 12, 5, 3, ""}});

    // Many pages sharing one long array: each link still gets the last page.
    std::string many = "%PDF-1.4\n9 0 obj\n[";
    // No catalog and no page tree here: the pages are the /Type /Page objects 100000..103999, all
    // naming array 9.
    const int n = 4000;
    for (int i = 0; i < n; ++i) many += std::to_string(1000 + i) + " 0 R ";
    many += "]\nendobj\n";
    for (int i = 0; i < n; ++i) many += std::to_string(100000 + i) + " 0 obj << /Type /Page /Annots 9 0 R >> endobj\n";
    for (int i = 0; i < n; ++i)
        many += std::to_string(1000 + i) + " 0 obj << /Subtype /Link /Rect [0 0 1 1] /Dest [100000 0 R] >> endobj\n";
    Tables t = Scan(many);
    ASSERT_EQ(t.links.size(), size_t(n));
    for (const LinkRecord& l : t.links) {
        // Each link gets page 4000, the last page in file order. Dest [100000 0 R] is the first
        // page, so the target is 1.
        ASSERT_EQ(l.page, n);
        ASSERT_EQ(l.target, 1);
    }
}

TEST(PdfLinks, FilesWithoutAnnotationsGiveEmptyTables) {
    auto objs = ThreePages("");
    objs.push_back({7, "<< /Limits [(a)(a)] /Names [(a) 5 0 R] >>"});
    objs.push_back({8, "<< /D [4 0 R] >>"});
    objs.push_back({12, "<< /Subtype /Link /Rect [0 0 10 10] /Dest [5 0 R] >>"}); // listed by no page
    Tables t;
    // Stale entries show that the scan empties the output vectors before filling them.
    t.links.resize(3);
    t.result = ScanPdfLinkText(Pdf(objs), &t.links, &t.objects, &t.names, &t.dests);
    EXPECT_EQ(t.result, 1);
    // Object 12 is a link that no page lists, so it makes no record.
    EXPECT_TRUE(t.links.empty());
    // With no link found, the object, name and destination tables also come back empty, although
    // the file holds a name tree and a destination.
    EXPECT_TRUE(t.objects.empty());
    EXPECT_TRUE(t.names.empty());
    EXPECT_TRUE(t.dests.empty());
}

TEST(PdfLinks, PointLookup) {
    std::vector<LinkRecord> links(4);
    auto set = [](LinkRecord& l, int page, int x0, int y0, int x1, int y1, int target) {
        l.page = page, l.x0 = x0, l.y0 = y0, l.x1 = x1, l.y1 = y1, l.target = target;
    };
    set(links[0], 1, 10, 10, 20, 20, 3);
    set(links[1], 1, 15, 15, 30, 30, -1); // unresolved, overlaps the first
    set(links[2], 1, 50, 0, 40, 10, 2);   // x0 > x1: never hit
    set(links[3], 2, 10, 10, 20, 20, 5);
    // Cases: edges count as inside (10,10 and 20,20), one past an edge misses, and where links 0
    // and 1 overlap link 0's 3 comes back. A point covered only by unresolved link 1 gives 0, the
    // reversed rectangle gives 0, and pages 3 and 0 have no links.
    struct Case {
        int page, x, y, result;
    } cases[] = {
        {1, 10, 10, 3}, {1, 20, 20, 3}, {1, 15, 18, 3}, {1, 9, 15, 0},   {1, 21, 15, 0},
        {1, 25, 25, 0}, {1, 45, 5, 0},  {2, 10, 20, 5}, {3, 15, 15, 0}, {0, 15, 15, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLinkAtPoint(c.page, c.x, c.y, 4, links.data(), nullptr), c.result) << c.page << " " << c.x << "," << c.y;
    // A count of zero or below, or a null array, finds nothing.
    EXPECT_EQ(FindLinkAtPoint(1, 15, 15, 0, links.data(), nullptr), 0);
    EXPECT_EQ(FindLinkAtPoint(1, 15, 15, -1, links.data(), nullptr), 0);
    EXPECT_EQ(FindLinkAtPoint(1, 15, 15, 1, nullptr, nullptr), 0);
}

TEST(PdfLinks, KeywordRules) {
    const std::string delimiters = "`-=~!@#$%^&*()_+[]\\;',./{}|:\"<>?";
    ASSERT_EQ(delimiters.size(), 32u);
    // Each of the 32 printable delimiters ends the keyword; the result 5 is just the keyword's own
    // length.
    for (char d : delimiters) EXPECT_EQ(MatchKeyword(std::string("/Page") + d, "/Page"), 5u) << d;
    // A letter, a digit or a control byte right after the keyword means no match.
    for (char c : std::string("sAz09\x01\x7f")) EXPECT_EQ(MatchKeyword(std::string("/Page") + c, "/Page"), 0u) << int(c);
    // Whitespace after a match is consumed too: 5 + 4 blanks = 9.
    EXPECT_EQ(MatchKeyword("/Page \t\r\n/X", "/Page"), 9u);
    // A keyword at the very end of the text, with nothing after it, does not match.
    EXPECT_EQ(MatchKeyword("/Page", "/Page"), 0u); // nothing behind it
    EXPECT_EQ(MatchKeyword("/Pag", "/Page"), 0u);

    size_t found = 99;
    // The return value counts the keyword plus the following blank ("obj " is 4), and `found` gets
    // the match position.
    EXPECT_EQ(FindKeyword("obj <<", 0, "obj", &found), 4u);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(FindKeyword("1 0 obj\n<<", 0, "obj", &found), 4u);
    EXPECT_EQ(found, 4u);
    // Only the first occurrence is tested: the "obj" inside "endobj" at 3 fails its boundary test
    // and the search stops there.
    EXPECT_EQ(FindKeyword("endobj 2 0 obj x", 0, "obj", &found), 0u); // rejected, no retry
    EXPECT_EQ(found, 3u);
    // Starting at 4 skips past "endobj", so the search finds the real "obj" at 11.
    EXPECT_EQ(FindKeyword("endobj 2 0 obj x", 4, "obj", &found), 4u);
    EXPECT_EQ(found, 11u);
    // Found at 2, but rejected because nothing follows it.
    EXPECT_EQ(FindKeyword("a obj", 0, "obj", &found), 0u); // at the end of the buffer
    EXPECT_EQ(found, 2u);
    // "/DA" begins with "/D" but continues with a letter, so it is rejected.
    EXPECT_EQ(FindKeyword("<</DA (x) /D [1 0 R]>>", 0, "/D", &found), 0u);
    EXPECT_EQ(found, 2u);
    // A name starts at its "/": the letter before it belongs to the name before.
    EXPECT_EQ(FindKeyword("/S/URI (a)", 0, "/URI", &found), 5u);
    EXPECT_EQ(found, 2u);
    // "(" ends the name with no blank to consume, giving 4. The "x" before it does not matter,
    // since a name begins at its "/".
    EXPECT_EQ(FindKeyword("x/URI(a)", 0, "/URI", &found), 4u);
    // A keyword that does not start with "/" also needs a non-letter before it.
    EXPECT_EQ(FindKeyword("xobj 1", 0, "obj", &found), 0u);  // a word still needs its boundary
    EXPECT_EQ(FindKeyword("abc", 0, "x", &found), 0u);
    // A keyword not found, or a start past the end, returns 0 and sets `found` to npos.
    EXPECT_EQ(found, std::string_view::npos);
    EXPECT_EQ(FindKeyword("abc", 7, "a", &found), 0u);
    EXPECT_EQ(found, std::string_view::npos);
}

TEST(PdfLinks, NumberTokens) {
    struct Case {
        const char* text;
        double value;
        size_t consumed;
    } cases[] = {
        {"12 0 R", 12, 3},    {"  12  ", 12, 5},    {"12", 12, 2},        {"720]", 720, 4},
        {"-5.5 x", -5.5, 5},  {"+3", 3, 2},         {".5", 0.5, 2},       {"1e3", 1000, 3},
        {"abc 4", 0, 4},      {"", 0, 0},           {"   ", 0, 3},        {"--1", 0, 3},
        {"7\n8", 7, 2},       {"3.9(", 3.9, 4},     {"1e999", HUGE_VAL, 5}, {"-1e999", -HUGE_VAL, 6}, {"1e-999", 0, 6},
    };
    // consumed counts leading blanks, the run of non-blank bytes and one blank after it. "  12  "
    // gives 2 + 2 + 1 = 5, and "720]" and "3.9(" take their last byte with the digits. The value
    // is read from the start of the run: 0 when no number is there, ±HUGE_VAL on overflow and 0 on
    // underflow.
    for (const Case& c : cases) {
        size_t consumed = 99;
        EXPECT_DOUBLE_EQ(ReadNumberToken(c.text, &consumed), c.value) << '"' << c.text << '"';
        EXPECT_EQ(consumed, c.consumed) << '"' << c.text << '"';
    }
    // Long tokens are cut at 1023 characters.
    std::string longToken(1100, '1');
    size_t consumed = 0;
    // The value of 1100 ones still overflows past 1e300, although only the first part of the token
    // is read.
    EXPECT_GT(ReadNumberToken(longToken, &consumed), 1e300);
    EXPECT_EQ(consumed, 1024u);
}

TEST(PdfLinks, MalformedAndTruncatedInputReturnCleanly) {
    auto objs = ThreePages(" /Annots [12 0 R 13 0 R 14 0 R]");
    objs.push_back({6, "<< /Limits [(a)(b)] /Names [(a) 8 0 R (b) 9 0 R] >>"});
    objs.push_back({8, "<< /D [5 0 R /Fit] >>"});
    objs.push_back({9, "<< /D (a) >>"});
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest (a) >>"});
    objs.push_back({13, "<< /Subtype /Link /Rect [1 2 3 4] /A << /S /URI /URI (http://x.example/) >> >>"});
    objs.push_back({14, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [9 0 R] >>"});
    const std::string good = Pdf(objs);
    // Link 12's (a) resolves to object 8 and then page object 5. Link 14 reaches object 9, whose
    // /D (a) leads to the same page, so both targets are 3.
    Tables whole = Scan(good);
    ASSERT_EQ(whole.links.size(), 3u);
    EXPECT_EQ(whole.links[0].target, 3);
    EXPECT_EQ(whole.links[2].target, 3);
    // Every prefix of the file, down to an empty one, must scan with result 1 and give no more
    // links than the whole file.
    for (size_t n = 0; n <= good.size(); ++n) {
        Tables t = Scan(good.substr(0, n));
        ASSERT_EQ(t.result, 1) << n;
        ASSERT_LE(t.links.size(), 3u) << n;
    }

    // Unfinished objects, arrays, strings and dictionaries, numbers far out of range, non-numeric
    // values in a Rect, and embedded NULs.
    const std::string hostile[] = {
        "",
        "obj",
        "obj endobj",
        " obj endobj",
        "0 obj endobj",
        "1 0 obj",
        "1 0 obj [",
        "1 0 obj [1 0 R endobj",
        "1 0 obj [1 0 R 2",
        "99999999999999999999 -99999999999999 obj << /Type /Page /Annots [2 0 R] >> endobj",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj 2 0 obj << /Subtype /Link /Rect [1 2 >> endobj",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj 2 0 obj << /Subtype /Link /Rect [1e999 nan -inf 4] /Dest [",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj 2 0 obj << /Subtype /Link /Rect [1 2 3 4] /Dest (x endobj",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj 2 0 obj << /Subtype /Link /Rect [1 2 3 4] /URI /URI (",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj 2 0 obj << /Subtype /Link /Rect [ endobj",
        "1 0 obj << /Type /Page /Annots 2 endobj",
        "1 0 obj << /Type /Page /Annots",
        "1 0 obj << /Type /Page /Annots endobj",
        "1 0 obj << /Limits [] /Names [(a) 1 0 R (b endobj",
        "1 0 obj << /Limits [] /Names [(a) 1 0 endobj",
        "1 0 obj << /Limits [] /Names [(a endobj",
        "1 0 obj << /Limits [] /Names endobj",
        "1 0 obj << /D endobj",
        "1 0 obj << /D",
        "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj" + std::string(3, '\0') + " 2 0 obj" + std::string(1, '\0') +
            "<< /Subtype /Link /Rect [1 2 3 4] >>",
    };
    for (const std::string& text : hostile) {
        Tables t = Scan(text);
        EXPECT_EQ(t.result, 1) << text;
    }
}

TEST(PdfLinks, NulBytesDoNotEndTheScan) {
    auto objs = ThreePages(" /Annots [12 0 R]");
    const std::string nul(1, '\0');
    // Placed first, so the NUL bytes come before every object the scan has to find.
    objs.insert(objs.begin(), {30, "<< /Length 4 >>\nstream\n" + nul + nul + "\x01" + nul + "\nendstream"});
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [4 0 R] >>"});
    Tables t = Scan(Pdf(objs));
    // The link after the NULs is still found, so the scan does not stop at the first NUL the way a
    // C-string reader would.
    ExpectLinks(t.links, {{1, 1, 2, 3, 4, 12, 4, 2, ""}});
}

// An object stream holding the objects, FlateDecode-compressed unless plain.
std::pair<int, std::string> ObjectStream(int num, const std::vector<std::pair<int, std::string>>& objects,
                                         bool plain = false) {
    // The header holds "number offset" pairs, with offsets counted from /First; /First is the
    // header's length.
    std::string head, body;
    for (const auto& [n, text] : objects) {
        head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    // compress writes zlib format (header and Adler-32 check), which is what FlateDecode expects.
    std::string data = head + body;
    if (!plain) {
        // compressBound gives the worst-case output size; packed is then shrunk to the bytes
        // actually written.
        uLongf size = compressBound(uLong(data.size()));
        std::string packed(size, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 uLong(data.size()));
        packed.resize(size);
        data = packed;
    }
    return {num, "<< /Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(head.size()) +
                     " /Length " + std::to_string(data.size()) + (plain ? "" : " /Filter /FlateDecode") +
                     " >>\nstream\n" + data + "\nendstream"};
}

TEST(PdfLinks, ObjectsOfObjectStreamsAndPagesInTreeOrder) {
    // As pdflatex writes them: names directly after names, every dictionary
    // in an object stream, and the tree's second page is the file's third.
    std::vector<std::pair<int, std::string>> inside = {
        {1, "<</Type/Catalog/Pages 2 0 R/Names 6 0 R>>"},
        {2, "<</Type/Pages/Kids[3 0 R 5 0 R 4 0 R]/Count 3>>"},
        {3, "<</Type/Page/Parent 2 0 R/Annots[12 0 R 13 0 R]>>"},
        {4, "<</Type/Page/Parent 2 0 R>>"},
        {5, "<</Type/Page/Parent 2 0 R/Annots[14 0 R]>>"},
        {6, "<</Limits[(page.2)(page.3)]/Names[(page.2) 8 0 R(page.3) 9 0 R]>>"},
        {8, "<</D[5 0 R/XYZ 133 720 null]>>"},
        {9, "<</D[4 0 R/XYZ 133 720 null]>>"},
        {12, "<</Type/Annot/Subtype/Link/Border[0 0 0]/Rect[10 20 30 40]/A<</S/GoTo/D(page.3)>>>>"},
        {13, "<</Type/Annot/Subtype/Link/Rect[50 20 90 40]/A<</Type/Action/S/URI/URI(http://example.org/a?b=c)>>>>"},
        {14, "<</Type/Annot/Subtype/Link/Rect[1 2 3 4]/A<</S/GoTo/D(page.2)>>>>"},
    };
    // The page tree's kids are [3 5 4], so object 5 is page 2 and object 4 is page 3. page.3
    // resolves to object 9 and then page object 4, which gives target 3.
    Tables t = Scan(Pdf({ObjectStream(20, inside)}));
    ASSERT_EQ(t.result, 1);
    ExpectLinks(t.links, {{1, 10, 20, 30, 40, 12, 4, 3, "page.3"},
                          {1, 50, 20, 90, 40, 13, -1, -2, "http://example.org/a?b=c"},
                          {2, 1, 2, 3, 4, 14, 5, 2, "page.2"}});

    // The same objects unpacked, and a damaged stream (its check sum) beside
    // a sound one, give the same links.
    Tables unpacked = Scan(Pdf(inside));
    auto damaged = ObjectStream(21, {{30, "<</Type/Annot/Subtype/Link/Rect[0 0 1 1]/Dest[3 0 R]>>"}});
    // The last compressed byte before "\nendstream" belongs to the zlib check value.
    damaged.second[damaged.second.find("\nendstream") - 1] ^= 0x55;
    Tables withDamage = Scan(Pdf({damaged, ObjectStream(20, inside)}));
    // The damaged stream's link to object 3 must not appear: equal counts mean the stream is
    // dropped whole, while the sound stream beside it is read.
    for (const Tables* other : {&unpacked, &withDamage}) {
        ASSERT_EQ(other->links.size(), t.links.size());
        for (size_t i = 0; i < t.links.size(); ++i) {
            EXPECT_EQ(other->links[i].page, t.links[i].page) << i;
            EXPECT_EQ(other->links[i].target, t.links[i].target) << i;
            EXPECT_EQ(other->links[i].text, t.links[i].text) << i;
        }
    }

    // Streams that lie about themselves are skipped or cut, never read past.
    for (const std::string& text : {ObjectStream(1, {{2, "<</Type/Page>>"}}, true).second,
                                    std::string("<< /Type /ObjStm /N 5 /First 900 /Length 3 >>\nstream\n1 0\nendstream"),
                                    std::string("<< /Type /ObjStm /N 2 /First 4 >>\nstream\n1 99 2 1 <<>>"),
                                    std::string("<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode >>\nstream\nxx"),
                                    std::string("<< /Type /ObjStm /N 1 /First 2 /Length 99999 >>\nstream\n1 0")}) {
        // Cases: a stream with no filter, a /First past the data, no /Length and no endstream,
        // flate data that does not inflate, and a /Length past the end of the file.
        SCOPED_TRACE(text);
        // Each case must end with result 1 and nothing more.
        EXPECT_EQ(Scan(Pdf({{1, text}})).result, 1);
    }
}

// A FlateDecode object stream of one object: "1 0 " and `zeros` NUL bytes,
// packed without holding them.
std::string ZeroBomb(size_t zeros) {
    // A zero-initialized z_stream means zlib uses its default allocator.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string packed;
    const std::string head = "1 0 ";
    // Zeros are fed in 1 MiB blocks, so a bomb of tens of megabytes never exists in memory
    // unpacked.
    const std::vector<unsigned char> block(1 << 20, 0);
    unsigned char out[1 << 16];
    auto pump = [&](const unsigned char* in, size_t size, int flush) {
        z.next_in = const_cast<unsigned char*>(in);
        z.avail_in = uInt(size);
        // Repeats until deflate leaves room in the 64 KiB buffer, meaning it has written all
        // output for this input.
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(reinterpret_cast<const unsigned char*>(head.data()), head.size(), Z_NO_FLUSH);
    for (size_t left = zeros; left > 0;) {
        const size_t n = std::min(left, block.size());
        left -= n;
        // Z_FINISH goes with the last block only, so the stream ends with its check value.
        pump(block.data(), n, left ? Z_NO_FLUSH : Z_FINISH);
    }
    deflateEnd(&z);
    // "1 0 " with /First 4 declares object 1 at offset 0, so its body is all zeros.
    return "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(packed.size()) +
           " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream";
}

std::string Repeat(const std::string& piece, size_t count) {
    std::string s;
    s.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) s += piece;
    return s;
}

// Hostile files, each scanned in a child process of its own: the scan ends,
// and its memory stays within a bound far below what copies of the unpacked
// data beside the cap would take. The cap is made small here so that the
// bombs stay quick to build; they are sized against it as against the
// viewer's own.
TEST(PdfLinks, HostileFilesEndWithinAMemoryBound) {
    // 16 MiB is 16,777,216 bytes, so kCap / 256 is 65,536.
    constexpr size_t kCap = size_t(16) << 20;
    const std::string page = "1 0 obj << /Type /Page /Annots [2 0 R] >> endobj\n";
    const std::string link = "2 0 obj << /Subtype /Link /Rect [0 0 1 1] ";
    // 65,536 × 250 = 16,384,000 zeros, just under the cap.
    std::string damaged = ZeroBomb(kCap / 256 * 250);
    damaged[damaged.find("\nendstream") - 1] ^= 0x55;  // its check sum
    struct Row {
        const char* name;
        std::string text;
        // Default time limit per row in milliseconds; a row may set a tighter one.
        int limitMs = 120000;
    };
    // The bombs beyond the cap hold 65,536 × 200 = 13,107,200 zeros each. Each fits alone, but
    // together they pass the cap, so the cap must count across streams. The sixteen damaged bombs
    // unpack about 262 MB before their checks fail.
    const Row rows[] = {
        {"object-stream keywords repeated", Repeat("/ObjStm stream\n", 300000)},
        // 9 MB without an "obj": the search for the dictionary's start must
        // not run to the end of the file for every keyword.
        {"object-stream keywords repeated without objects", Repeat("/ObjStm stream\n", 600000), 3000},
        {"object-stream keywords far from any stream", Repeat("/ObjStm ", 600000) + "stream"},
        {"object-stream dictionaries repeated", Repeat("9 0 obj << /Type /ObjStm /N 1 /First 0 >> stream\n", 90000)},
        {"object-stream bomb", page + "3 0 obj\n" + ZeroBomb(kCap / 256 * 250) + "\nendobj\n"},
        {"object-stream bombs beyond the cap", page + "3 0 obj\n" + ZeroBomb(kCap / 256 * 200) + "\nendobj\n4 0 obj\n" +
                                                   ZeroBomb(kCap / 256 * 200) + "\nendobj\n"},
        {"damaged object-stream bombs", Repeat("5 0 obj\n" + damaged + "\nendobj\n", 16)},
        {"strings that do not end", page + link + Repeat("/URI (", 400000) + " >> endobj"},
        {"parentheses nested deep", page + link + "/URI " + Repeat("(", 1000000) + Repeat(")", 1000000) + " >> endobj"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Returns whether the child ended, its exit code and its memory growth in kB.
        const testsupport::ChildRun run = testsupport::RunInChild(
            [&] {
                Tables t = Scan(row.text, kCap);
                // Exit code 0 means the scan reported result 1.
                return t.result == 1 ? 0 : 1;
            },
            row.limitMs);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0);
        // 400 << 10 kB is 400 MiB.
        EXPECT_LT(run.growthKb, 400L << 10);
    }
}

TEST(PdfLinks, StopEndsTheScan) {
    std::string tmpl = (fs::temp_directory_path() / "pdflinks.XXXXXX").string();
    const std::string dir = mkdtemp(tmpl.data());
    auto objs = ThreePages(" /Annots [12 0 R]");
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [4 0 R] >>"});
    objs.push_back(ObjectStream(20, {{13, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [5 0 R] >>"}}));
    const std::string path = dir + "/a.pdf";
    // The temporary stream is flushed and closed when this statement ends, before the scan opens
    // the file.
    std::ofstream(path, std::ios::binary) << Pdf(objs);

    std::vector<LinkRecord> links;
    std::vector<PdfObjectRecord> objects;
    std::vector<PdfNameRecord> names;
    std::vector<PdfDestRecord> dests;
    std::atomic<int> stop{0};
    // Both links are found when the flag is clear, including the one inside the object stream.
    EXPECT_EQ(ScanPdfLinks(path.c_str(), &links, &objects, &names, &dests, &stop), 1);
    EXPECT_EQ(links.size(), 2u);
    // Once the flag is set before the call, the scan returns 0 and leaves the tables empty.
    stop = 1;
    EXPECT_EQ(ScanPdfLinks(path.c_str(), &links, &objects, &names, &dests, &stop), 0);
    EXPECT_TRUE(links.empty());
    fs::remove_all(dir);
}

// A page tree whose nodes 2 .. levels + 1 each hold the next; the page last.
std::vector<std::pair<int, std::string>> ChainedTree(int levels) {
    // ChainedTree(3) gives catalog 1, page-tree nodes 2, 3 and 4, and page 5 with parent 4.
    std::vector<std::pair<int, std::string>> objs = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    for (int n = 2; n < levels + 2; ++n)
        objs.push_back({n, "<< /Type /Pages " + (n > 2 ? "/Parent " + std::to_string(n - 1) + " 0 R " : std::string()) +
                               "/Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>"});
    // The page's parent is the deepest node, number levels + 1.
    objs.push_back({levels + 2, "<< /Type /Page /Parent " + std::to_string(levels + 1) + " 0 R >>"});
    return objs;
}

TEST(PdfLinks, MeasuresThePageTreeDepthWithoutRecursion) {
    std::vector<std::pair<int, std::string>> cycle = ChainedTree(3);
    // Index 3 is object 4, whose kids now include root 2. The measured depth must stay 3 rather
    // than loop.
    cycle[3].second = "<< /Type /Pages /Parent 3 0 R /Kids [5 0 R 2 0 R] /Count 1 >>";  // back to the root
    const struct {
        const char* what;
        std::string pdf;
        int depth;
    } cases[] = {
        {"no page tree", Pdf({{1, "<< /Type /Page >>"}}), 0},
        {"one node", Pdf(ThreePages("")), 1},
        {"balanced", Pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                          {3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>"},
                          {4, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 >>"},
                          {5, "<< /Type /Page /Parent 3 0 R >>"},
                          {6, "<< /Type /Page /Parent 4 0 R >>"}}),
         2},
        {"a cycle", Pdf(cycle), 3},
        {"at the limit", Pdf(ChainedTree(kPdfPageTreeDepthLimit)), kPdfPageTreeDepthLimit},
        {"inside an object stream", Pdf({ObjectStream(900, ChainedTree(300))}), 300},
        // Deep enough to overflow the stack of a recursive walk.
        {"100000 levels", Pdf(ChainedTree(100000)), 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int depth = -1;
        std::vector<LinkRecord> links;
        // Only the links table is passed and the other tables are null. The sixth argument
        // receives the page-tree depth.
        EXPECT_EQ(ScanPdfLinkText(c.pdf, &links, nullptr, nullptr, nullptr, &depth), 1);
        // A file with no /Pages node measures 0 and a single node measures 1. A 100000-level chain
        // reports its full depth.
        EXPECT_EQ(depth, c.depth);
    }
}

TEST(PdfLinks, ReadsFilesWhole) {
    std::string tmpl = (fs::temp_directory_path() / "pdflinks.XXXXXX").string();
    const std::string dir = mkdtemp(tmpl.data());
    auto objs = ThreePages(" /Annots [12 0 R]");
    objs.push_back({12, "<< /Subtype /Link /Rect [1 2 3 4] /Dest [4 0 R] >>"});
    const std::string path = dir + "/a.pdf";
    std::ofstream(path, std::ios::binary) << Pdf(objs);

    std::vector<LinkRecord> links;
    std::vector<PdfObjectRecord> objects;
    std::vector<PdfNameRecord> names;
    std::vector<PdfDestRecord> dests;
    // Unlike ScanPdfLinkText, this call reads the file from disk itself.
    EXPECT_EQ(ScanPdfLinks(path.c_str(), &links, &objects, &names, &dests), 1);
    ExpectLinks(links, {{1, 1, 2, 3, 4, 12, 4, 2, ""}});
    // A missing file returns 0 and clears the tables that the previous call filled.
    EXPECT_EQ(ScanPdfLinks((dir + "/missing.pdf").c_str(), &links, &objects, &names, &dests), 0);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(objects.empty());
    // A folder passed as the path also fails with 0.
    EXPECT_EQ(ScanPdfLinks(dir.c_str(), &links, &objects, &names, &dests), 0);
    // A null path fails with 0 and is not read.
    EXPECT_EQ(ScanPdfLinks(nullptr, &links, &objects, &names, &dests), 0);
    fs::remove_all(dir);
}

} // namespace
