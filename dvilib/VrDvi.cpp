/*
 * Reads a DVI file incrementally and answers questions about what it has read. A private buffered
 * stream reads the preamble once, then walks each page opcode by opcode in NewPageWritten. Each
 * finished page gets a record in a chunked table: its file offsets, TeX page number and the
 * background and colour stack it starts with. The page count is published only after the record is
 * filled. Font definitions are kept, specials go to DoSpecial, and the postamble gives the page
 * size and completes the scan. Page bytes are read later through a new stream each time;
 * SharePageContents lets drawers share one copy through a weak cache.
 */
#include "dvilib/VrDvi.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <new>
#include <string>

#include "base/BinStream.h"
#include "base/Errors.h"
#include "dvilib/DviOpcodes.h"
#include "dvilib/SharedBlock.h"
#include "dvilib/VrDviError.h"
#include "dvilib/VrDviFont.h"
#include "dvilib/VrDviMessages.h"
#include "platform/sys/NamedBlock.h"

// The reader's file stream: a read-only binary stream over the file that
// reads it in large blocks and keeps its own position, so that offsets stay
// right after a read met the end of the file. It knows how many bytes the
// file held when it was opened.
class VrDvi::DviStream : public BinInFileStream {
public:
    // Measures the file by seeking to its end and back. A failed tellg (-1) is clamped to 0, so
    // Left then reports nothing left.
    explicit DviStream(const String8& path) : buf_(new unsigned char[kBlock]) {
        open(path.c_str());
        if (!is_open()) throw FileOpenError(path.c_str());
        seekg(0, std::ios::end);
        size_ = long(tellg());
        if (size_ < 0) size_ = 0;
        seekg(0, std::ios::beg);
    }

    // The offset of the next byte: the block's file offset plus the index into the block.
    long Pos() const { return base_ + long(cur_); }
    // Counted against the size at open, never negative: with size_ 100 and Pos 120 it gives 0.
    long Left() const { return size_ > Pos() ? size_ - Pos() : 0; }
    bool Good() const override { return !atEnd_; }
    int ReadUInt8() override { return Byte(); }

    // A target inside the loaded block, or at its end, only moves cur_. Any other target empties
    // the block and moves the underlying stream, so the next Fill reads from there. clear() lifts
    // the end-of-file state an earlier read left, which would otherwise make seekg fail.
    void Seek(long at) {
        if (at >= base_ && at <= base_ + long(end_)) {
            cur_ = size_t(at - base_);
            return;
        }
        clear();
        seekg(at);
        base_ = at;
        cur_ = end_ = 0;
    }
    // Passes a run of set_char opcodes (bytes below 128) within the block.
    void SkipChars() {
        // Stops at the block's end; the caller's next Byte refills the block, and the rest of the
        // run is passed one byte at a time.
        const unsigned char* p = buf_.get() + cur_;
        const unsigned char* e = buf_.get() + end_;
        while (p < e && *p < 128) ++p;
        cur_ = size_t(p - buf_.get());
    }
    // At the end it returns 0xFF and sets atEnd_. Callers read a whole field group and check Good
    // once, rather than testing every byte.
    int Byte() {
        if (cur_ == end_ && !Fill()) {
            atEnd_ = true;
            return 0xFF;
        }
        return buf_[cur_++];
    }
    // Big-endian: the bytes 01 02 with n 2 give 0x0102, which is 258.
    unsigned Unsigned(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | unsigned(Byte());
        return v;
    }
    int Signed(int n) {
        unsigned v = Unsigned(n);
        // Sign-extends shorter fields. With n 1 and byte 0xFE, bit 7 is set, so v becomes
        // 0xFFFFFFFE, which is -2. With n 4 the int cast alone gives the sign, and no shift by 32
        // happens.
        if (n < 4 && (v & (1u << (8 * n - 1)))) v |= ~0u << (8 * n);
        return int(v);
    }
    void Skip(long n) {
        // A skip inside the block moves cur_; a longer one seeks. A skip past the file's end makes
        // the next read fail.
        if (long(end_ - cur_) >= n) cur_ += size_t(n);
        else Seek(Pos() + n);
    }
    // Reads n bytes; false when the file held fewer.
    bool Bytes(char* out, long n) {
        while (n > 0) {
            if (cur_ == end_ && !Fill()) {
                atEnd_ = true;
                return false;
            }
            // Copies at most what the block still holds, then refills.
            size_t take = std::min(size_t(n), end_ - cur_);
            std::memcpy(out, buf_.get() + cur_, take);
            cur_ += take;
            out += take;
            n -= long(take);
        }
        return true;
    }
    // For n 0 nothing is read and the result is built from the empty string.
    String8 Text(int n) {
        std::string s(size_t(n), '\0');
        if (n > 0 && !Bytes(s.data(), n)) return String8::Null;
        return String8(s.c_str());
    }

private:
    static constexpr size_t kBlock = 1 << 17;

    // base_ moves past the block just used before reading, so Pos stays a true file offset. Once
    // atEnd_ is set, it returns false without reading again.
    bool Fill() {
        base_ += long(end_);
        cur_ = end_ = 0;
        if (atEnd_) return false;
        read(reinterpret_cast<char*>(buf_.get()), std::streamsize(kBlock));
        // A short read at the file's end fills part of the block; 0 bytes means nothing is left.
        end_ = size_t(gcount());
        return end_ > 0;
    }

    // Read into before a byte is taken: not cleared when made (a page's
    // bytes are read through a stream of their own at every page shown).
    std::unique_ptr<unsigned char[]> buf_;
    // Index of the next byte in buf_; end_ is how many bytes of buf_ are valid.
    size_t cur_ = 0;
    size_t end_ = 0;
    long base_ = 0;  // file offset of buf_[0]
    // Only Left uses it; it does not follow the file's growth.
    long size_ = 0;
    bool atEnd_ = false;
};

namespace {
// A number no reader's fonts had before.
unsigned NewFontGeneration() {
    // The first call returns 1. Relaxed order is enough because only uniqueness counts.
    static std::atomic<unsigned> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

// Zeroed by the system: only the pages of the font numbers in use are touched.
VrDvi::VrDvi() : extFontIndex_(static_cast<ItrnFont**>(std::calloc(kExtFontIndexSize, sizeof(ItrnFont*)))) {
    // std::calloc reports failure with null, so it is turned into bad_alloc here.
    if (!extFontIndex_) throw std::bad_alloc();
    for (auto& h : hash_) h.store(nullptr, std::memory_order_relaxed);
    // Nothing is held yet, so nothing is freed.
    InitAll(0);
}

VrDvi::VrDvi(const String8& file, const DList<String8>& tfmPaths, const DList<String8>& vfPaths)
    : VrDvi() {
    {
        MutexLock g(fileLock_);
        fileName_ = file;
    }
    // Set after the file name, so a thread that sees it true also finds the name set. Nothing is
    // scanned here.
    opened_.store(!file.IsNull(), std::memory_order_release);
    tfmPaths_ = tfmPaths;
    vfPaths_ = vfPaths;
}

VrDvi::~VrDvi() {
    FreeFonts();
    FreePages();
}

void VrDvi::Open(const String8& file, const DList<String8>& tfmPaths, const DList<String8>& vfPaths) {
    // Close frees and resets only an opened reader; RenewDvi then resets either way.
    if (IsOpened()) Close();
    {
        MutexLock g(fileLock_);
        fileName_ = file;
    }
    tfmPaths_ = tfmPaths;
    vfPaths_ = vfPaths;
    RenewDvi();
    SetWaterMarkWMFFileName(CString());
    {
        // Cleared so that TakeFallbackFont can hand out a name once for the new file.
        MutexLock g(fallbackLock_);
        fallbackFont_ = String8();
        fallbackState_ = 0;
    }
    opened_.store(!file.IsNull(), std::memory_order_release);
}

String8 VrDvi::GetFileName() const {
    MutexLock g(fileLock_);
    return fileName_;
}

void VrDvi::SetDisplayName(const String8& name) {
    MutexLock g(fileLock_);
    displayName_ = name;
}

void VrDvi::SetWaterMarkWMFFileName(const CString& name) {
    MutexLock g(fileLock_);
    waterMark_ = name;
}

CString VrDvi::GetWaterMarkWMFFileName() const {
    MutexLock g(fileLock_);
    return waterMark_;
}

void VrDvi::NoteFallbackFont(const String8& name) {
    MutexLock g(fallbackLock_);
    // Only the first name after Open is kept; later notes are ignored.
    if (fallbackState_ != 0) return;
    fallbackFont_ = name;
    fallbackState_ = 1;
}

String8 VrDvi::TakeFallbackFont() {
    MutexLock g(fallbackLock_);
    // Moves state 1 to 2, so the name is handed out once; every other call gets an empty string.
    if (fallbackState_ != 1) return String8("");
    fallbackState_ = 2;
    return fallbackFont_;
}

void VrDvi::Close() {
    if (!IsOpened()) return;
    // Set before the lists are cleared and the fonts are freed by InitAll(1).
    mode_.store(ModeScanning, std::memory_order_release);
    opened_.store(false, std::memory_order_release);
    {
        MutexLock g(fileLock_);
        fileName_ = String8::Null;
    }
    tfmPaths_.RemoveAll();
    vfPaths_.RemoveAll();
    {
        MutexLock g(lock_);
        fontList_.RemoveAll();
        tags_.RemoveAll();
    }
    InitAll(1);
    SetWaterMarkWMFFileName(CString());
}

void VrDvi::RenewDvi() {
    // Keeps the file name, the search paths, the tags and the font list; only Close clears those.
    InitAll(1);
    mode_.store(ModeScanning, std::memory_order_release);
}

void VrDvi::InitAll(int freeOld) {
    if (freeOld) {
        FreeFonts();
        FreePages();
    }
    // Defaults until a preamble is read.
    id_ = 0;
    mag_ = fpreal4(10000).Raw();
    num_ = 25400000;
    den_ = 473628672;
    nFont_.store(0, std::memory_order_release);
    // A new generation makes tables built from freed fonts stale even when the new font count
    // matches the old one.
    fontGeneration_.store(NewFontGeneration(), std::memory_order_release);
    for (auto& h : hash_) h.store(nullptr, std::memory_order_release);
    colorStack_[0] = 0;
    colorStackSize_ = 1;
    background_ = 0xFFFFFF;
    nPage_.store(0, std::memory_order_release);
    pageHeight_ = 0;
    pageWidth_ = 0;
    if (fontState_.percent == 0) fontState_.percent = 100;
    {
        MutexLock g(lock_);
        // Every entry of the index set came from a definition of the list.
        for (const FontDef& def : fontDefs_)
            if (def.number >= 0 && def.number < kExtFontIndexSize) extFontIndex_[def.number] = nullptr;
        fontDefs_.clear();
        errorText_ = String8::Null;
    }
    // The block lives as long as the application holds it; a reader made
    // when there is none works without its face lists.
    sharedBlock_ = NamedBlock::Open(SharedBlock::kName);
    if (!sharedBlock_) {
        static std::atomic<bool> reported{false};
        // Reported once per process, however many readers are made.
        if (!reported.exchange(true)) VrDviReportError(VrDviText(kNoSharedBlock).c_str());
    }
}

void VrDvi::FreeFonts() {
    for (auto& head : hash_) {
        // Each chain is detached from its head before its fonts are deleted through next.
        ItrnFont* f = head.exchange(nullptr, std::memory_order_acq_rel);
        while (f) {
            ItrnFont* next = f->next;
            delete f;
            f = next;
        }
    }
}

void VrDvi::FreePages() {
    // The count drops first, so Page refuses every index before the chunks are freed.
    nPage_.store(0, std::memory_order_release);
    for (auto& chunk : pages_) chunk.reset();
}

const VrDvi::PageRecord* VrDvi::Page(int page) const {
    if (page < 0 || page >= GetNPage()) return nullptr;
    // Chunk page/1024, slot page%1024: page 2050 is chunk 2, slot 2.
    return &pages_[page / kPageChunk][page % kPageChunk];
}

VrDvi::PageRecord* VrDvi::NewPageRecord(int page) {
    auto& chunk = pages_[page / kPageChunk];
    // Chunks are made on first use; each record is reset to its defaults before it is filled.
    if (!chunk) chunk.reset(new PageRecord[kPageChunk]);
    PageRecord* r = &chunk[page % kPageChunk];
    *r = PageRecord();
    return r;
}

void VrDvi::SetInvalid(int message) {
    // Stored first, so the scan loop stops at its next mode check.
    mode_.store(ModeInvalid, std::memory_order_release);
    String8 text = String8(VrDviText(message).c_str());
    String8 name;
    {
        MutexLock g(fileLock_);
        // An empty display name counts as none. The message then reads "name: text".
        name = displayName_.IsNull() || displayName_.GetLength() == 0 ? fileName_ : displayName_;
    }
    if (!name.IsNull()) text = name + String8(": ") + text;
    {
        MutexLock g(lock_);
        errorText_ = text;
    }
    VrDviReportError(text.c_str());
}

String8 VrDvi::GetErrorText() const {
    MutexLock g(lock_);
    return errorText_;
}

void VrDvi::NewPageWritten(int nPages) {
    using namespace dviop;
    if (GetMode() != ModeScanning) return;
    // nPages of 0 or less scans every page.
    if (nPages <= 0) nPages = kMaxPages;
    int count = GetNPage();
    if (nPages <= count) return;

    // A fresh stream for each call. If the file cannot be opened, its constructor throws before
    // any state changes.
    DviStream in(GetFileName());
    if (count == 0) {
        int pre = in.Byte();
        int id = in.Byte();
        unsigned num = in.Unsigned(4);
        unsigned den = in.Unsigned(4);
        unsigned mag = in.Unsigned(4);
        int k = in.Byte();
        // Short reads give 0xFF bytes, so the length is checked before the values mean anything.
        if (!in.Good()) return SetInvalid(kDviTooShortForPreamble);
        if (pre != Pre) return SetInvalid(kDviNoPreamble);
        id_ = (unsigned char)id;
        if (id != kDviId) return SetInvalid(kDviUnknownId);
        // num and den are kept at most INT_MAX.
        if (num == 0 || den == 0 || num > INT_MAX || den > INT_MAX)
            return SetInvalid(kDviUnitOutOfRange);
        num_ = num;
        den_ = den;
        // Checked before scaling so that a huge value cannot wrap into range.
        if (mag < 100 || mag > 10000) return SetInvalid(kDviMagnificationOutOfRange);
        // 10000 × 10 fits int32_t. With the usual mag of 1000, mag_ is 10000.
        mag_ = int32_t(mag * 10);
        // pre, i, num, den, mag and k take 1+1+4+4+4+1 = 15 bytes. The comment's k bytes follow,
        // so the first page begins at 15 + k.
        in.Seek(15 + k);
    } else {
        // Resumes just after the last recorded page's eop.
        in.Seek(Page(count - 1)->end + 1);
    }

    while (GetNPage() < nPages) {
        if (count >= kMaxPages) return SetInvalid(kDviTooManyPages);
        // Any nop or fnt_def before this page's bop belongs to this page's bytes, since they start
        // right after the previous eop.
        long start = in.Pos();
        bool sawBop = false;
        int texPageNo = 0;
        std::vector<COLORREF> stackAtBop;

        for (;;) {
            in.SkipChars();
            int op = in.Byte();
            if (op < 128) continue;  // set_char
            // A read past the end gives 0xFF, which is not a set_char, so it reaches this check.
            if (!in.Good()) {
                SetInvalid(kDviEndsInsidePage);
                break;
            }
            if (op == Eop) break;
            switch (op) {
            case Bop:
                texPageNo = in.Signed(4);
                // The ten counters after c0 take 40 bytes.
                in.Skip(40);
                sawBop = true;
                // The stack before this page's own specials is the one the page starts with.
                stackAtBop.assign(colorStack_, colorStack_ + colorStackSize_);
                break;
            case Xxx1: case Xxx2: case Xxx3: case Xxx4: {
                unsigned len = in.Unsigned(SizeByte(uint8_t(op)));
                if (!in.Good()) {
                    SetInvalid(kDviEndsInsideSpecial);
                    break;
                }
                // The length is bounded by the bytes left, so a corrupt length allocates nothing
                // huge. INT_MAX - 1 keeps len + 1 within int.
                if (len > unsigned(INT_MAX - 1) || long(len) > in.Left()) {
                    SetInvalid(kDviSpecialTooLong);
                    break;
                }
                // One byte more for the NUL that DoSpecial expects behind the text.
                std::vector<unsigned char> text(size_t(len) + 1);
                if (len && !in.Bytes(reinterpret_cast<char*>(text.data()), long(len))) {
                    SetInvalid(kDviEndsInsideSpecial);
                    break;
                }
                text[len] = 0;
                DoSpecial(text.data(), int(len));
                break;
            }
            case FntDef1: case FntDef2: case FntDef3: case FntDef4: {
                FontDef def;
                unsigned k = in.Unsigned(SizeByte(uint8_t(op)));
                def.number = int(k);
                def.checksum = in.Unsigned(4);
                def.scaledSize = in.Signed(4);
                def.designSize = in.Unsigned(4);
                int a = in.Byte();
                int l = in.Byte();
                def.area = in.Text(a);
                def.name = in.Text(l);
                // The 0-based page being scanned; the page count is not yet raised.
                def.page = count;
                if (!in.Good()) {
                    SetInvalid(kDviEndsInsideFontDef);
                    break;
                }
                {
                    MutexLock g(lock_);
                    fontDefs_.push_back(def);
                }
                // Only the one- and two-byte forms are loaded; the others
                // leave the index untouched.
                if (op == FntDef1 || op == FntDef2)
                    extFontIndex_[k] = LoadItrnFont(def.area, def.name, def.scaledSize, def.designSize);
                break;
            }
            case Post: {
                // Skips p, num, den and mag (4 bytes each). Then l and u give the largest page
                // height plus depth and the largest width.
                in.Skip(16);
                int l = in.Signed(4);
                int u = in.Signed(4);
                if (!in.Good()) {
                    SetInvalid(kDviPostambleCutShort);
                    break;
                }
                pageHeight_ = l;
                pageWidth_ = u;
                // The mode check below ends the scan. A post after an unfinished page leaves no
                // record for it.
                mode_.store(ModeComplete, std::memory_order_release);
                break;
            }
            // Three- and four-byte characters are refused, as are pre and post_post inside a page.
            case Set3: case Set4: case Put3: case Put4: case Pre: case PostPost:
                SetInvalid(kDviUnexpectedInstruction);
                break;
            default:
                // Each other opcode is passed by its parameter length.
                if (ParamLength(uint8_t(op)) == kUndefined) SetInvalid(kDviUndefinedInstruction);
                else in.Skip(ParamLength(uint8_t(op)));
                break;
            }
            if (GetMode() != ModeScanning) break;
        }

        if (GetMode() != ModeScanning) return;
        if (!sawBop) return SetInvalid(kDviPageWithoutBop);
        // The offset of the eop byte itself, since Pos is one past it.
        long end = in.Pos() - 1;
        if (end - start + 1 > INT_MAX) return SetInvalid(kDviPageTooLong);
        PageRecord* r = NewPageRecord(count);
        r->texPageNo = texPageNo;
        r->start = start;
        r->end = end;
        r->length = int(end - start + 1);
        r->background = background_;
        r->colorStack = std::move(stackAtBop);
        // Release order: a reader that sees the new count also sees the filled record.
        nPage_.store(++count, std::memory_order_release);
    }
}

double VrDvi::GetPageHeight() const {
    // num/den turns DVI units into 1e-7 m. With mag_ 10000 (mag 1000), the factor mag_ × 1e-8 is
    // 1e-4, giving millimetres.
    return double(pageHeight_) * num_ / den_ * mag_ * 1e-8;
}

double VrDvi::GetPageWidth() const {
    return double(pageWidth_) * num_ / den_ * mag_ * 1e-8;
}

int VrDvi::GetTeXPageNo(int page) const {
    const PageRecord* r = Page(page);
    return r ? r->texPageNo : 0;
}

long VrDvi::GetPageStartOffset(int page) const {
    const PageRecord* r = Page(page);
    return r ? r->start : -1;
}

long VrDvi::GetPageEndOffset(int page) const {
    const PageRecord* r = Page(page);
    return r ? r->end : -1;
}

int VrDvi::GetPageLength(int page) const {
    const PageRecord* r = Page(page);
    return r ? r->length : 0;
}

COLORREF VrDvi::GetPageBackgroundColor(int page) const {
    const PageRecord* r = Page(page);
    return r ? r->background : 0xFFFFFF;
}

int VrDvi::GetPageColorStackSize(int page) const {
    const PageRecord* r = Page(page);
    return r ? int(r->colorStack.size()) : 0;
}

const COLORREF* VrDvi::GetPageColorStack(int page) const {
    const PageRecord* r = Page(page);
    return r && !r->colorStack.empty() ? r->colorStack.data() : nullptr;
}

// A null buffer asks only the length, and the file is not opened.
int VrDvi::GetPageContents(int page, unsigned char* buffer) {
    const PageRecord* r = Page(page);
    if (!r) return -1;
    if (!buffer) return r->length;
    DviStream in(GetFileName());
    in.Seek(r->start);
    if (!in.Bytes(reinterpret_cast<char*>(buffer), r->length)) return -1;
    return r->length;
}

// Drawers get the same bytes while any of them still holds them: the cache keeps a weak pointer
// keyed by file name, start and length.
std::shared_ptr<const unsigned char[]> VrDvi::SharePageContents(int page, int* length) {
    const PageRecord* r = Page(page);
    if (!r) return nullptr;
    const String8 name = GetFileName();
    const std::string file = name.IsNull() ? std::string() : name.c_str();
    MutexLock g(pageCacheLock_);
    DviStream in(name);
    if (cachedFile_ == file && cachedStart_ == int64_t(r->start) && cachedLength_ == int(r->length))
        if (std::shared_ptr<const unsigned char[]> held = cachedPage_.lock()) {
            // Shared only while the file still holds these bytes, compared
            // piece by piece, so that no second copy is made.
            in.Seek(r->start);
            // Compared in 64 KiB pieces, so no second whole copy is made for the check.
            char piece[65536];
            bool same = true;
            for (size_t at = 0; same && at < size_t(r->length);) {
                const size_t n = std::min(sizeof piece, size_t(r->length) - at);
                same = in.Bytes(piece, long(n)) && std::memcmp(piece, held.get() + at, n) == 0;
                at += n;
            }
            if (same) {
                if (length) *length = cachedLength_;
                return held;
            }
        }
    // One byte more, set to 0, for parsers that read up to a NUL.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(r->length) + 1]);
    bytes[r->length] = 0;
    in.Seek(r->start);
    if (!in.Bytes(reinterpret_cast<char*>(bytes.get()), r->length)) return nullptr;
    std::shared_ptr<const unsigned char[]> shared(std::move(bytes));
    cachedFile_ = file;
    cachedStart_ = int64_t(r->start);
    cachedLength_ = int(r->length);
    cachedPage_ = shared;
    if (length) *length = int(r->length);
    return shared;
}

std::vector<VrDvi::FontDef> VrDvi::GetFontDefs() const {
    MutexLock g(lock_);
    return fontDefs_;
}

VrDvi::DeviceSlot VrDvi::GetDeviceSlot(int i) const {
    MutexLock g(lock_);
    // An index outside 0..1 gives an empty slot; SetDeviceSlot ignores it.
    return i >= 0 && i < kDeviceSlots ? slots_[i] : DeviceSlot();
}

void VrDvi::SetDeviceSlot(int i, const DeviceSlot& slot) {
    MutexLock g(lock_);
    if (i >= 0 && i < kDeviceSlots) slots_[i] = slot;
}

void VrDvi::SethDpi(const fpreal4& dpi) {
    // num/den gives 1e-7 m per unit. The constant is 1e-7 / 0.0254, about 3.937e-6, times 1e-4,
    // and it is applied to the dpi's raw value.
    hFactor_ = double(num_) * dpi.Raw() * 3.9370078740157485e-10 / den_;
}

void VrDvi::SetvDpi(const fpreal4& dpi) {
    vFactor_ = double(num_) * dpi.Raw() * 3.9370078740157485e-10 / den_;
}

// Half away from zero: 2.5 gives 3 and -2.5 gives -3. NaN gives 0 (v != v), and values beyond the
// int range give INT_MIN or INT_MAX.
int VrDvi::Round(double v) {
    v = std::round(v);
    if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
    return v >= double(INT_MAX) ? INT_MAX : int(v);
}

// The same clamps as Round; -2.5 gives -2.
int VrDvi::Ceil(double v) {
    v = std::ceil(v);
    if (!(v > double(INT_MIN))) return v != v ? 0 : INT_MIN;
    return v >= double(INT_MAX) ? INT_MAX : int(v);
}
