/*
 * Turns a note record into a "note:" special and reads one back. Encode scales the position to 100
 * % zoom and writes fixed-width fields; Decode reads the same fields back from fixed offsets.
 */
#include "viewer/document/NoteDirective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/HexDigit.h"

namespace notespecial {

namespace {

// Reads exactly `digits` characters, most significant first, so "00ff" gives 255; it stops with
// false at the first non-hex character.
bool Hex(const char* p, int digits, int& out) {
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(p[i]);
        if (d < 0) return false;
        out = out * 16 + d;
    }
    return true;
}

// Rounds v*100/z half up, then clamps to 0..0xFFFF so it fits four hex digits: v=300, z=150 gives
// 200, and v=-1, z=100 gives 0.
int ToHundred(int v, int z) {
    const double d = std::trunc(double(v) * 100.0 / z + 0.5);
    return int(std::clamp(d, 0.0, double(0xFFFF)));
}

}  // namespace

bool Decode(const char* text, int length, Decoded& out) {
    // 14 is the fixed head: 5 for "note:", 4 each for x and y, 1 for the name length.
    if (!text || length < 14) return false;
    int n = 0;
    if (!Hex(text + 5, 4, out.x) || !Hex(text + 9, 4, out.y) || !Hex(text + 13, 1, n)) return false;
    // The name and the 19-character time must both fit: n=3 needs at least 36 bytes.
    if (length < 14 + n + 19) return false;
    out.user.assign(text + 14, size_t(n));
    out.time.assign(text + 14 + n, 19);
    // Drops the right-alignment padding; a time of only spaces becomes empty.
    out.time.erase(0, out.time.find_first_not_of(' '));
    out.text.assign(text + 14 + n + 19, size_t(length - 14 - n - 19));
    // Name, time and text are texts: a NUL ends them.
    for (std::string* s : {&out.user, &out.time, &out.text})
        if (size_t z = s->find('\0'); z != std::string::npos) s->resize(z);
    return true;
}

std::string Encode(const NoteRecord& note) {
    int z = note.zoom / 100;
    // A zero or negative zoom falls back to 100, so the position is taken as is and nothing
    // divides by zero.
    if (z <= 0) z = 100;
    const int x = ToHundred(note.x, z), y = ToHundred(note.y - note.topOffset, z);
    // One hex digit holds the name length, so at most 15.
    std::string user = note.user.substr(0, 15);
    std::string time = note.time.substr(0, 19);
    char head[32];
    std::snprintf(head, sizeof head, "note:%04x%04x%x", unsigned(x), unsigned(y), unsigned(user.size()));
    std::string s = head;
    s += user;
    s += std::string(19 - time.size(), ' ');
    s += time;
    s += note.text;
    return s;
}

}  // namespace notespecial
