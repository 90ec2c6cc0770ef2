// Virtual fonts: the VF file's font definitions become the font's local
// fonts, and each character's packet is rewritten into the DVI instructions
// the page interpreter plays, with every distance scaled to DVI units.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dvilib/DviOpcodes.h"
#include "dvilib/VrDviFont.h"
#include "dvilib/VrDviMessages.h"

// Bounded big-endian reader over the bytes of a VF file.
struct VrDvi::ItrnFont::Cursor {
    // Bytes of the file or packet being read, with n their count and at the position of the next
    // read.
    const unsigned char* p;
    uint64_t n;
    uint64_t at = 0;
    // Once set, bad is never cleared: a failed read or skip leaves at at n, so every later read
    // fails too.
    bool bad = false;

    uint64_t Left() const { return n - at; }
    // Reads k bytes big-endian, e.g. 01 02 with k = 2 gives 0x0102; running out sets bad and
    // returns 0 with the bytes read so far consumed.
    uint32_t U(int k) {
        uint32_t v = 0;
        for (int i = 0; i < k; ++i) {
            if (at >= n) {
                bad = true;
                return 0;
            }
            v = v << 8 | p[at++];
        }
        return v;
    }
    int32_t S(int k) {
        uint32_t v = U(k);
        // Sign-extends reads shorter than four bytes: for k = 2, 0xFFFE has bit 15 set, so the
        // high half is filled, giving 0xFFFFFFFE, that is -2. At k = 4 the value is already full
        // width, and the guard keeps the shift below 32.
        if (k < 4 && (v & (1u << (8 * k - 1)))) v |= ~0u << (8 * k);
        return int32_t(v);
    }
    // A skip past the end moves nothing forward except to n, so the caller sees bad on its next
    // check.
    bool Skip(uint64_t k) {
        if (k > Left()) {
            bad = true;
            at = n;
            return false;
        }
        at += k;
        return true;
    }
    // Copies k bytes as a name; k past the end gives a null string and sets bad.
    String8 Text(unsigned k) {
        if (k > Left()) {
            bad = true;
            at = n;
            return String8::Null;
        }
        std::string s(reinterpret_cast<const char*>(p + at), k);
        at += k;
        return String8(s.c_str());
    }
};

namespace {
// Identification byte that must follow the pre opcode in a VF file.
constexpr int kVfId = 202;
// Virtual font files larger than this are not read.
constexpr long kMaxVfFile = 64L << 20;
} // namespace

// Prepares one packet slot per character of the metric file; packetOffset -1 means the character
// has no packet yet.
void VrDvi::ItrnFont::LoadVf(const String8& path) {
    size_t nc = charIndex.size();
    isVirtual = 1;
    packetOffset.assign(nc, -1);
    packetLength.assign(nc, 0);
    packetData.clear();
    localFonts.clear();
    firstLocalFont = -1;
    if (LoadVfFile(path)) {
        packetData.push_back(0);  // an empty last packet still has an address
        return;
    }
    // On any failure the font drops every virtual table and falls back to a plain metric font.
    isVirtual = 0;
    packetOffset.clear();
    packetLength.clear();
    packetData.clear();
    packetData.shrink_to_fit();
    localFonts.clear();
    firstLocalFont = -1;
}

int VrDvi::ItrnFont::LoadVfFile(const String8& path) {
    // source names the VF file while it is read, so refusals point at it; it is restored only
    // after the whole file has been read.
    String8 metrics = source;
    source = path;
    Tfmifstream in(path.c_str());
    if (!in.is_open()) return Refuse(kVfCannotOpen);
    long size = in.FileSize();
    if (size < 0 || size > kMaxVfFile) return Refuse(kVfTooLarge);
    // One spare byte keeps the buffer non-empty even for an empty file.
    std::vector<unsigned char> bytes(size_t(size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) return Refuse(kVfCannotRead);
    Cursor cur{bytes.data(), uint64_t(size)};

    if (cur.U(1) != dviop::Pre || cur.U(1) != kVfId) return Refuse(kVfNotVirtualFont);
    // Skips the preamble comment, whose length is the byte just read.
    cur.Skip(cur.U(1));
    uint32_t cs = cur.U(4);
    cur.U(4);  // design size
    if (cur.bad) return Refuse(kVfCutShort);
    // A zero checksum on either side is not compared.
    if (cs && checksum && cs != checksum) return Refuse(kVfChecksumDiffers);

    for (;;) {
        unsigned op = cur.U(1);
        if (cur.bad) return Refuse(kVfCutShort);
        if (op == dviop::Post) break;
        // The font number of fnt_def1 to fnt_def4 takes 1 to 4 bytes.
        if (op >= dviop::FntDef1 && op <= dviop::FntDef4) {
            unsigned k = cur.U(int(op - dviop::FntDef1 + 1));
            LoadVfFntDef(scaledSize, cur, k);
        } else if (op <= 242) {
            uint32_t length, code;
            if (op < 242) {
                length = op;
                code = cur.U(1);
                cur.U(3);
            } else {
                length = cur.U(4);
                code = cur.U(4);
                cur.U(4);
            }
            // The length is checked against the bytes left before the packet's address is handed
            // on.
            if (cur.bad || length > cur.Left()) return Refuse(kVfCutShort);
            // Codes outside bc..ec are skipped without a packet.
            if (code >= bc && code <= ec) LoadVfCharPacket(scaledSize, cur.p + cur.at, code, length);
            cur.Skip(length);
        } else {
            return Refuse(kVfUndefinedCommand);
        }
        if (cur.bad) return Refuse(kVfCutShort);
    }
    source = metrics;
    for (size_t k = 0; k < charIndex.size(); ++k)
        if ((charIndex[k] != 0) != (packetOffset[k] >= 0)) {
            source = path;
            return Refuse(kVfCharsDiffer);
        }
    return 1;
}

void VrDvi::ItrnFont::LoadVfFntDef(int size, Cursor& in, unsigned number) {
    in.U(4);  // checksum
    int32_t s = in.S(4);
    uint32_t d = in.U(4);
    unsigned a = in.U(1), l = in.U(1);
    String8 fontArea = in.Text(a);
    String8 fontName = in.Text(l);
    // A truncated definition or a number too large for the local-font table is dropped here; the
    // caller reports truncation.
    if (in.bad || number >= unsigned(kLocalFontIndexSize)) return;
    // The design size is a fix_word in points; shifted it is in scaled
    // points, the DVI unit of TeX's files.
    ItrnFont* f = owner->LoadItrnFont(fontArea, fontName, Scaler(size)(s), d >> 4);
    // localFonts stays sorted by number; a number defined again keeps its place and takes the new
    // font.
    auto it = std::lower_bound(localFonts.begin(), localFonts.end(), number,
                               [](const std::pair<unsigned, ItrnFont*>& e, unsigned key) { return e.first < key; });
    if (it != localFonts.end() && it->first == number) it->second = f;
    else localFonts.insert(it, {number, f});
    // firstLocalFont is the first number in file order, not the smallest.
    if (firstLocalFont < 0) firstLocalFont = int(number);
}

// Rewrites one packet. Instructions the interpreter cannot play (bop, eop,
// definitions, set3/4 and put3/4, fonts numbered 65536 and up) and packets
// that would grow past kMaxPacket bytes leave the character without one.
void VrDvi::ItrnFont::LoadVfCharPacket(int size, const unsigned char* packet, unsigned code, unsigned length) {
    using namespace dviop;
    size_t slot = code - bc;
    // Cleared first so that every early return leaves the character without a packet; the caller
    // then refuses the file.
    packetOffset[slot] = -1;
    packetLength[slot] = 0;
    Scaler scale(size);
    Cursor in{packet, length};
    std::vector<unsigned char> out;
    auto put = [&](unsigned v, int k) {
        for (int i = k - 1; i >= 0; --i) out.push_back((unsigned char)(v >> (8 * i)));
    };
    // Every movement, whatever its length, is written in four-byte form with its value scaled.
    auto move = [&](uint8_t to, int k) {
        put(to, 1);
        put(uint32_t(scale(in.S(k))), 4);
    };
    while (in.Left() > 0) {
        unsigned op = in.U(1);
        // Opcodes without parameters are copied unchanged.
        if (op <= SetChar127 || (op >= FntNum0 && op <= FntNum63) || op == Nop || op == Push || op == Pop ||
            op == W0 || op == X0 || op == Y0 || op == Z0) {
            put(op, 1);
        } else if (op == Set1 || op == Put1 || op == Fnt1) {
            put(op, 1);
            put(in.U(1), 1);
        } else if (op == Set2 || op == Put2 || op == Fnt2) {
            put(op, 1);
            put(in.U(2), 2);
        } else if (op == Fnt3 || op == Fnt4) {
            uint32_t k = in.U(op == Fnt3 ? 3 : 4);
            // Fonts are rewritten as fnt2, so numbers of 65536 and up cannot be kept.
            if (k >= 65536) return;
            put(Fnt2, 1);
            put(k, 2);
        } else if (op >= Right1 && op <= Right4) {
            move(Right4, int(op - Right1 + 1));
        } else if (op >= W1 && op <= W4) {
            move(W4, int(op - W1 + 1));
        } else if (op >= X1 && op <= X4) {
            move(X4, int(op - X1 + 1));
        } else if (op >= Down1 && op <= Down4) {
            move(Down4, int(op - Down1 + 1));
        } else if (op >= Y1 && op <= Y4) {
            move(Y4, int(op - Y1 + 1));
        } else if (op >= Z1 && op <= Z4) {
            move(Z4, int(op - Z1 + 1));
        } else if (op == SetRule || op == PutRule) {
            put(op, 1);
            put(uint32_t(scale(in.S(4))), 4);
            put(uint32_t(scale(in.S(4))), 4);
        } else if (op >= Xxx1 && op <= Xxx4) {
            uint32_t k = in.U(int(op - Xxx1 + 1));
            // The special's length is checked against the bytes left and kMaxPacket before any
            // byte is copied; every xxx becomes xxx4.
            if (in.bad || k > in.Left() || k > unsigned(kMaxPacket)) return;
            put(Xxx4, 1);
            put(k, 4);
            out.insert(out.end(), in.p + in.at, in.p + in.at + k);
            in.Skip(k);
        } else {
            return;  // set3, set4, put3, put4, bop, eop, 243 and up
        }
        // Checked after each instruction, so a parameter cut short by the packet's end abandons
        // the packet.
        if (in.bad || out.size() > size_t(kMaxPacket)) return;
    }
    // The packet is published only once all of it has been rewritten; a repeated code gets a new
    // offset.
    packetOffset[slot] = int(packetData.size());
    packetLength[slot] = int(out.size());
    packetData.insert(packetData.end(), out.begin(), out.end());
}
