/*
 * Reads the viewer's own DVI specials as the directive grammar reports them. Each keyword's
 * handler checks its arguments and turns them into recorded state or a request posted to the
 * document's view. Paper sizes per page, the paper in effect and the watermark are kept under
 * m_lock, so the view's thread can read them while the scan writes. Origin and workspace colour
 * changes run later on the view, through PostView. The drawer side opens picture files through the
 * document and draws the recorded watermark instruction before the page's own pictures.
 */
#include "viewer/document/ViewerDvi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <strings.h>

#include "dvilib/DirectiveGrammar.h"
#include "platform/sys/RegularFile.h"
#include "viewer/document/FetchedFile.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/document/DocumentView.h"

namespace {

// A size or an origin beyond 10 metres is no paper.
constexpr double kMaxMillimetres = 10000.0;

// NUL is not a blank, so every loop that skips blanks stops at the text's terminator.
bool IsBlank(unsigned char c) { return c != 0 && c <= 0x20; }

const unsigned char* Blanks(const unsigned char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Only blanks from `from` to the end of the text (or its NUL).
bool OnlyBlanks(const unsigned char* text, int length, int from) {
    // The scan stops at length or at the first NUL. A from at or past the end gives true.
    for (int i = from; i < length && text[i]; ++i)
        if (!IsBlank(text[i])) return false;
    return true;
}

// A number of digits and points (the C locale's form, whatever the
// process's locale); p moves behind it. 0 when there is none.
double Number(const unsigned char*& p) {
    // Only digits and points are taken, so a sign or an exponent is left where it is. A lone '.'
    // fails from_chars and gives 0, which every caller refuses because it needs a value above 0.
    const unsigned char* q = p;
    while ((*q >= '0' && *q <= '9') || *q == '.') ++q;
    double v = 0;
    if (q > p) {
        const auto r = std::from_chars(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(q), v);
        if (r.ec != std::errc()) v = 0;
    }
    p = q;
    return v;
}

// A decimal integer after blanks, with an optional sign; false without digits.
bool Integer(const unsigned char*& p, long& v) {
    p = Blanks(p);
    const unsigned char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    const unsigned char* digits = q;
    while (*q >= '0' && *q <= '9') ++q;
    // At most nine digits keep the value below 10^9, so it fits a long and from_chars cannot
    // overflow. For example, '1234567890' is refused.
    if (q == digits || q - digits > 9) return false;
    long value = 0;
    std::from_chars(reinterpret_cast<const char*>(digits), reinterpret_cast<const char*>(q), value);
    v = negative ? -value : value;
    p = q;
    return true;
}

// "papersize" value: a number above 0 with its unit, in 1/10000 mm.
bool PaperValue(const unsigned char*& p, int& out) {
    const double v = Number(p);
    if (!(v > 0)) return false;
    // The unit is the two characters directly behind the number. A NUL in the first one keeps the
    // second from being read past the end.
    char unit[3] = {char(p[0]), p[0] ? char(p[1]) : '\0', 0};
    double mm = 0;
    if (!ViewerDvi::UnitToMillimetres(unit, mm)) return false;
    p += 2;
    // For example, '21cm' gives 21 x 10.0 = 210 mm, stored as 2100000.
    const double value = v * mm;
    if (!(value <= kMaxMillimetres)) return false;
    out = int(std::lround(value * 10000));
    return out > 0;
}

// "defaultorg:" value: a number above 0 with its unit directly behind, in inches.
bool OriginValue(const unsigned char*& p, double& inches) {
    const double v = Number(p);
    if (!(v > 0)) return false;
    char unit[3] = {char(p[0]), p[0] ? char(p[1]) : '\0', 0};
    double f = 0;
    if (!ViewerDvi::UnitToInches(unit, f)) return false;
    p += 2;
    inches = v * f;
    // For example, '1in' gives 1 inch; the 10 m limit is tested in millimetres, so this is 25.4
    // mm.
    return inches * 25.4 <= kMaxMillimetres;
}

}  // namespace

// ----------------------------------------------------------------- reader

ViewerDvi::ViewerDvi() : m_paper(PaperSize::kA4, 0) {
    SetDirectives(m_directives);
    Reset();
}

ViewerDvi::ViewerDvi(const String8& file, const DList<String8>& tfmPaths, const DList<String8>& vfPaths)
    : VrDvi(file, tfmPaths, vfPaths), m_paper(PaperSize::kCustom, 0) {
    SetDirectives(m_directives);
    Reset();
}

ViewerDvi::~ViewerDvi() = default;

// Only the special flag is cleared; the per-page papers, the paper and the watermark stay as
// recorded.
void ViewerDvi::Reset() {
    MutexLock lock(m_lock);
    m_paperBySpecial = 0;
}

// Everything the specials recorded is cleared, so a new scan starts from A4 with no per-page
// entries and no watermark.
void ViewerDvi::ResetForScan() {
    MutexLock lock(m_lock);
    m_paperBySpecial = 0;
    m_pagePapers.clear();
    m_paper = PaperSize(PaperSize::kA4, 0);
    m_watermarkInstruction.clear();
    m_watermarkFile.clear();
}

// Only the first two characters are compared, ignoring case, so 'IN' and 'inch' both match 'in'.
// pt, sp and bp are TeX's units, given here in millimetres.
bool ViewerDvi::UnitToMillimetres(const char* unit, double& factor) {
    static const struct {
        const char* name;
        double mm;
    } kUnits[] = {{"in", 25.4},
                  {"cm", 10.0},
                  {"mm", 1.0},
                  {"pt", 0.35145980351459805},
                  {"sp", 5.362851005776948e-06},
                  {"bp", 0.35277777777777775}};
    for (const auto& u : kUnits)
        if (strncasecmp(unit, u.name, 2) == 0) {
            factor = u.mm;
            return true;
        }
    return false;
}

// This is the same matching as UnitToMillimetres, with the factors given in inches.
bool ViewerDvi::UnitToInches(const char* unit, double& factor) {
    static const struct {
        const char* name;
        double inches;
    } kUnits[] = {{"in", 1.0},         {"cm", 1.0 / 2.54},           {"mm", 1.0 / 25.4},
                  {"pt", 1.0 / 72.27}, {"sp", 1.0 / (72.27 * 65536)}, {"bp", 1.0 / 72.0}};
    for (const auto& u : kUnits)
        if (strncasecmp(unit, u.name, 2) == 0) {
            factor = u.inches;
            return true;
        }
    return false;
}

int ViewerDvi::GetPagePaperCount() const {
    MutexLock lock(m_lock);
    return int(m_pagePapers.size());
}

// A page past the last entry takes the last entry's paper: with 3 entries, page 7 gets entry 2.
bool ViewerDvi::GetPagePaper(int page, PaperSize& paper) const {
    MutexLock lock(m_lock);
    if (m_pagePapers.empty() || page < 0) return false;
    paper = m_pagePapers[std::min<size_t>(size_t(page), m_pagePapers.size() - 1)];
    return true;
}

PaperSize ViewerDvi::GetPaper() const {
    MutexLock lock(m_lock);
    return m_paper;
}

int ViewerDvi::IsPaperBySpecial() const {
    MutexLock lock(m_lock);
    return m_paperBySpecial;
}

void ViewerDvi::SetAllPapers(const PaperSize& paper) {
    MutexLock lock(m_lock);
    // Without entries the view derives the paper from the pages' extent; the
    // chosen paper becomes the single entry so that it holds for every page.
    if (m_pagePapers.empty()) m_pagePapers.push_back(paper);
    for (PaperSize& p : m_pagePapers) p = paper;
    m_paper = paper;
}

std::vector<unsigned char> ViewerDvi::GetWatermarkInstruction() const {
    MutexLock lock(m_lock);
    return m_watermarkInstruction;
}

std::string ViewerDvi::GetWatermarkFile() const {
    MutexLock lock(m_lock);
    return m_watermarkFile;
}

bool ViewerDvi::HasView() const { return m_pDoc && m_pDoc->HasView(); }

void ViewerDvi::AppendPictFile(const String8& file) {
    if (m_pDoc) m_pDoc->FindFetchedFile(file, 0);
}

namespace {

// The viewer's keywords, compared without regard to case, and their places
// in the list.
enum OwnKeyword {
    // The order must match kOwnKeywords, because Scan casts a directive's prefix index to this
    // enum. The static_assert checks only that the counts agree.
    kLandscape, kPortrait, kPaperSize, kDefaultOrg, kWorkspaceColor, kAllFilesEmbedded, kEmbeddedFile, kWatermark, kNote,
};
constexpr const char* kOwnKeywords[] = {
    "landscape",        "portrait",          "papersize",          "defaultorg:", "workspacecolor:",
    "allfilesembedded:", "embeddedfilename:", "watermarkgraphics:", "note:",
};
static_assert(std::size(kOwnKeywords) == kNote + 1);

} // namespace

std::span<const char* const> ViewerDvi::OwnDirectives::Prefixes() const { return kOwnKeywords; }

// Each handler checks its arguments and conditions.
void ViewerDvi::OwnDirectives::Scan(VrDvi&, const vrspecial::Directive& d) const {
    // at is the offset of the arguments within the directive's n bytes of text.
    ViewerDvi& r = m_reader;
    unsigned char* const t = d.text;
    const int n = d.length, at = int(d.args - d.text);
    switch (OwnKeyword(d.prefix)) {
    case kLandscape:
    case kPortrait:
        // The special counts only with a view and with nothing but blanks behind the keyword.
        // Landscape passes 1 and portrait passes 0.
        if (r.HasView() && OnlyBlanks(t, n, at)) r.PaperSpecial(d.prefix == kLandscape ? 1 : 0, nullptr);
        return;
    case kPaperSize: {
        int w = 0, h = 0;
        if (!r.HasView() || !ParsePaperSizeArgs(t + at, w, h)) return;
        const PaperSize size(w, h, 0);
        r.PaperSpecial(-1, &size);
        return;
    }
    case kDefaultOrg: {
        double x = 0, y = 0;
        // The origin and workspace colour are taken only while GetNPage is below 1, so such
        // specials met later are ignored.
        if (r.GetNPage() < 1 && r.HasView() && ParseDefaultOrgArgs(t + at, x, y)) r.DefaultOrgSpecial(x, y);
        return;
    }
    case kWorkspaceColor: {
        COLORREF colour = 0;
        if (r.GetNPage() < 1 && r.HasView() && ParseWorkspaceColorArgs(t + at, colour)) r.WorkspaceColorSpecial(colour);
        return;
    }
    case kAllFilesEmbedded:
        if (r.m_pDoc) r.m_pDoc->SetAllFilesEmbedded(1);
        return;
    case kEmbeddedFile:
        return r.EmbeddedFileSpecial(t, n);
    case kWatermark:
        return r.WatermarkSpecial(t, n);
    case kNote:
        // The note is passed with its length and the current page number.
        if (r.m_pDoc) r.m_pDoc->ReadNoteSpecial(reinterpret_cast<const char*>(t), n, r.GetNPage());
        return;
    }
}

// Records the paper of the current page k. Missing entries up to k are filled with the paper in
// effect, so pages without a special of their own inherit it.
void ViewerDvi::PaperSpecial(int orientation, const PaperSize* size) {
    MutexLock lock(m_lock);
    const int k = GetNPage();
    // A k outside 0 to kMaxPages - 1 records nothing and leaves m_paperBySpecial as it was.
    if (k < 0 || k >= kMaxPages) return;
    const bool first = m_pagePapers.empty();
    // For example, with 2 entries and k = 4, entries 2 to 4 are added as copies of m_paper.
    if (int(m_pagePapers.size()) <= k) m_pagePapers.resize(size_t(k) + 1, m_paper);
    PaperSize& entry = m_pagePapers[size_t(k)];
    if (size) {
        int w = 0, h = 0;
        // The size is taken in its portrait form; orientation is kept apart from it.
        size->GetPortraitSize(&w, &h);
        // The first size special changes only the size of the entry and of m_paper. Any later one
        // replaces both with a new paper of that size in m_paper's orientation.
        if (first) {
            entry.SetSize(w, h);
            m_paper.SetSize(w, h);
        } else {
            entry = PaperSize(w, h, m_paper.GetOrientation());
            m_paper = entry;
        }
    } else {
        entry.SetOrientation(orientation);
        m_paper.SetOrientation(orientation);
    }
    m_paperBySpecial = 1;
}

// Accepts '= W , H' with blanks allowed around each part. For example, '=210mm,297mm' gives w
// 2100000 and h 2970000. Text behind the height is not looked at.
bool ViewerDvi::ParsePaperSizeArgs(const unsigned char* args, int& w, int& h) {
    const unsigned char* p = Blanks(args);
    if (*p++ != '=') return false;
    p = Blanks(p);
    if (!PaperValue(p, w)) return false;
    p = Blanks(p);
    if (*p++ != ',') return false;
    p = Blanks(p);
    return PaperValue(p, h);
}

// Takes two values separated by blanks only, with nothing but blanks behind them, for example '1in
// 1in'. '1in,1in' fails, because Number finds no digits at the comma.
bool ViewerDvi::ParseDefaultOrgArgs(const unsigned char* args, double& x, double& y) {
    const unsigned char* p = Blanks(args);
    if (!OriginValue(p, x)) return false;
    p = Blanks(p);
    if (!OriginValue(p, y)) return false;
    return *Blanks(p) == 0;
}

// Takes three integers from 0 to 255. For example, '255 128 0' packs as 0x000080FF, with the first
// value in the low byte.
bool ViewerDvi::ParseWorkspaceColorArgs(const unsigned char* args, COLORREF& colour) {
    const unsigned char* p = args;
    long c[3];
    for (long& v : c) {
        if (!Integer(p, v) || v < 0 || v > 255) return false;
        // A number with another character directly behind it, such as '12a', is refused.
        if (*p && !IsBlank(*p)) return false;
    }
    if (*Blanks(p)) return false;
    colour = COLORREF(c[0] | c[1] << 8 | c[2] << 16);
    return true;
}

void ViewerDvi::DefaultOrgSpecial(double xi, double yi) {
    m_pDoc->PostView("DefaultOrigin", [xi, yi](CDocumentView* v) {
        ViewStatus vs;
        v->GetViewStatus(vs);
        // An origin already set on the view is kept.
        if (vs.originX != 0) return;
        auto pixels = [&](double inches, int resolution) {
            // Resolution is dpi x 10000 and DispMag is percent x 100, hence the factor 1e-8. For
            // example, 1 inch at 72 dpi (720000) and 100% (10000) gives 72 pixels. The value is
            // rounded to four decimals, then truncated below.
            const double d = inches * resolution * vs.DispMag * 1e-8;
            return std::round(d * 10000) / 10000;
        };
        const double x = pixels(xi, vs.resolutionX), y = pixels(yi, vs.resolutionY);
        // On the page bitmap at the current zoom.
        if (!(x >= 0 && x < vs.pageWidth && y >= 0 && y < vs.pageHeight)) return;
        ViewRequest r;
        // Scroll and home both move to the origin, so the view starts there.
        r.scrollX = r.originX = int(std::trunc(x));
        r.scrollY = r.originY = int(std::trunc(y));
        v->SetStatus(r);
    });
}

void ViewerDvi::WorkspaceColorSpecial(COLORREF colour) {
    m_pDoc->PostView("WorkspaceColor", [colour](CDocumentView* v) {
        ViewRequest r;
        r.workspaceColor = colour;
        v->SetStatus(r);
    });
}

void ViewerDvi::EmbeddedFileSpecial(unsigned char* text, int length) {
    if (!m_pDoc) return;
    // 17 is the length of 'embeddedfilename:', so the name begins after the keyword and any
    // blanks.
    int at = 17;
    while (at < length && IsBlank(text[at])) ++at;
    const int nameStart = at;
    while (at < length && text[at] > 0x20) ++at;
    if (at == nameStart) return;
    const String8 name(std::string(reinterpret_cast<const char*>(text + nameStart), size_t(at - nameStart)).c_str());
    m_pDoc->AddEmbeddedUrl(name);
    // A name with nothing behind it is only registered.
    if (at >= length) return;
    ++at;  // the byte behind the name
    while (at < length && IsBlank(text[at])) ++at;
    // Only a 'binary=' part, in any case, carries the file's bytes. Everything from behind it to
    // the end of the special is written, so 'a.eps binary=XYZ' writes 3 bytes.
    if (length - at < 7 || strncasecmp(reinterpret_cast<const char*>(text + at), "binary=", 7) != 0) return;
    at += 7;
    FetchedFile* file = m_pDoc->FindFetchedFile(name, 1);
    // A file that is already complete is not written again, so repeating the special changes
    // nothing.
    if (!file || file->IsComplete()) return;
    file->Write(reinterpret_cast<const char*>(text + at), length - at);
    file->Close();
    // Only when this write completes the file are the view's pages that wait for that address
    // redrawn.
    if (!file->IsComplete()) return;
    const String8 address = file->GetFullAddress();
    m_pDoc->PostView("RedrawIfAwaitedFile", [address](CDocumentView* v) { v->RedrawIfAwaitedFile(address); });
}

bool ViewerDvi::BuildWatermarkInstruction(const unsigned char* text, int length, std::vector<unsigned char>& out,
                                          std::string& file) {
    // 18 is the length of 'watermarkgraphics:'. n counts the argument bytes up to the first NUL
    // within length.
    const int n = int(::strnlen(reinterpret_cast<const char*>(text), size_t(length))) - 18;
    if (n <= 0) return false;
    // The arguments of a "graphics:" special: six dimensions, WMF or EPS, a name.
    std::vector<unsigned char> args(text + 18, text + 18 + n);
    // The arguments are parsed from a copy ending in an added NUL, because the special's text need
    // not end in one.
    args.push_back(0);
    const auto graphics = vrspecial::ParseGraphics(args.data(), true);
    if (!graphics) return false;
    file = graphics->name.c_str();
    // The layout is byte 242, then the length n + 10 in big-endian order, then 'graphics: ' and
    // the n argument bytes. For example, n = 30 gives a length of 40 and a 50-byte buffer whose
    // last five bytes stay zero.
    out.assign(size_t(n) + 20, 0);
    const uint32_t len = uint32_t(n) + 10;
    out[0] = 242;
    out[1] = uint8_t(len >> 24);
    out[2] = uint8_t(len >> 16);
    out[3] = uint8_t(len >> 8);
    out[4] = uint8_t(len);
    std::memcpy(out.data() + 5, "graphics: ", 10);
    std::memcpy(out.data() + 15, text + 18, size_t(n));
    return true;
}

// Only the first watermark special is recorded. The check and the store each hold the lock, while
// building the instruction runs without it.
void ViewerDvi::WatermarkSpecial(const unsigned char* text, int length) {
    {
        MutexLock lock(m_lock);
        if (!m_watermarkInstruction.empty()) return;
    }
    std::vector<unsigned char> instruction;
    std::string file;
    if (!BuildWatermarkInstruction(text, length, instruction, file)) return;
    {
        MutexLock lock(m_lock);
        m_watermarkInstruction = std::move(instruction);
        m_watermarkFile = file;
    }
    AppendPictFile(String8(file.c_str()));
    SetWaterMarkWMFFileName(CString(file));
}

// ----------------------------------------------------------------- drawer

void ViewerDviDrawer::OnPictureMessage(const PictInfo*, const std::string& text) {
    if (m_pDoc) m_pDoc->ReportPageProblem(text);
}

// The file is opened at the path the document maps the picture's name to. An empty name, an empty
// path or a file over INT32_MAX bytes gives no stream, because the size is passed back as an int.
std::unique_ptr<std::istream> ViewerDviDrawer::OpenPictFileStream(PictInfo* p, int* size) {
    if (!m_pDoc || !p || p->fileName.GetLength() == 0) return nullptr;
    const std::string path = m_pDoc->PictureSourcePath(p->fileName);
    if (path.empty()) return nullptr;
    int64_t length = 0;
    auto s = sys::OpenRegularFileStream(path, &length);
    if (!s || length > INT32_MAX) return nullptr;
    if (size) *size = int(length);
    return s;
}

// The stream is released when the unique_ptr argument goes out of scope.
void ViewerDviDrawer::ClosePictFileStream(PictInfo*, std::unique_ptr<std::istream>) {}

void ViewerDviDrawer::DrawWatermark(const std::vector<unsigned char>& instruction) {
    if (instruction.empty() || !IsWorking()) return;
    // It lies under the page: an EPS watermark waits for its job.
    EpsPictureJobs* const jobs = GetPictureJobs();
    // The jobs are restored after ClearPictList, so the page's own pictures use them again.
    SetPictureJobs(nullptr);
    ProcessInstruction(instruction.data(), instruction.size());
    DrawAllPictures();
    ClearPictList();
    SetPictureJobs(jobs);
}
