// The reader's handling of specials at scan time: each special goes to its
// family (DirectiveFamily.h), which records the colour stack and background,
// anchors, picture names or the binary font special.
#include <cstring>
#include <string>

#include "dvilib/SharedBlock.h"
#include "dvilib/DirectiveGrammar.h"
#include "dvilib/DirectiveScan.h"
#include "dvilib/StandardDirectives.h"
#include "dvilib/VrDvi.h"
#include "platform/gdi/FontEngine.h"
#include "platform/sys/NamedBlock.h"

using namespace vrspecial;

namespace {
// Index i is the face that ChooseFace returns for any name that starts with an entry of the shared
// block's face list i.
const char* const kStandardFaces[SharedBlock::kFaceLists] = {
    "Batang", "Dotum", "Gulim", "Gungsuh", "MS Gothic", "MS PGothic", "MS Mincho", "MS PMincho",
};

// The nonzero return is what FaceInstalled takes as a sign that the face was found.
int FoundFace(const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM) { return 1; }

// A null or empty name counts as not installed, without asking the font engine.
bool FaceInstalled(const String8& face) {
    return !face.IsNull() && face.GetLength() > 0 &&
           FontEngine::EnumFontFamilies(face.c_str(), FoundFace, 0) != 0;
}

} // namespace

void VrDvi::AppendPictFile(const String8&) {}

// The page is read before the lock is taken. The list is only appended under lock_, so FindTagPage
// and GetTagList can run during a scan.
void VrDvi::AddTag(const String8& name) {
    TagInfo tag;
    tag.name = name;
    tag.page = GetNPage();
    MutexLock g(lock_);
    tags_.AddTail(tag);
}

// The first tag with the name wins, so a repeated anchor name resolves to its earliest page; -1
// when no tag has the name.
int VrDvi::FindTagPage(const String8& name) const {
    MutexLock g(lock_);
    for (const TagInfo& t : tags_)
        if (t.name == name) return t.page;
    return -1;
}

// Returned by value while lock_ is held, so the caller's list is built before the lock is
// released.
DList<VrDvi::TagInfo> VrDvi::GetTagList() const {
    MutexLock g(lock_);
    return tags_;
}

DList<String8> VrDvi::GetFontList() const {
    MutexLock g(lock_);
    return fontList_;
}

// Order: an installed face as it is, then the name unchanged when there is no shared block, then
// the first face-list match, then the block's default face. For example, with entry "Abc" in list
// 2, the face "Abcdef" becomes kStandardFaces[2], "Gulim".
String8 VrDvi::ChooseFace(const String8& face) const {
    if (FaceInstalled(face)) return face;
    if (!sharedBlock_) return face;
    SharedBlock sb = SharedBlock::Load(*sharedBlock_);
    for (int i = 0; i < SharedBlock::kFaceLists; ++i)
        for (const String8& entry : sb.faceLists[i]) {
            // An empty entry would be a prefix of every name.
            int n = entry.GetLength();
            if (n > 0 && std::strncmp(entry.c_str(), face.c_str(), size_t(n)) == 0)
                return String8(kStandardFaces[i]);
        }
    return sb.defaultFace;
}

// The type is bytes 1 and 2, big-endian, so bytes 00 00 02 give type 2. Type 2 needs 7 bytes, and
// its face name starts at byte 7. Type 0 stores bytes 3 and 4. A type 2 or 0 that is too short
// falls through to the picture parser.
void VrDvi::DoBinaryFontSpecial(const unsigned char* text, int length) {
    if (length < 3) return;
    int type = text[1] << 8 | text[2];
    if (type == 2 && length >= 7) {
        String8 face = ChooseFace(String8(reinterpret_cast<const char*>(text + 7)));
        MutexLock g(lock_);
        fontList_.AddTail(face);
    } else if (type == 0 && length >= 5) {
        specialValue_ = (unsigned short)(text[3] << 8 | text[4]);
    } else if (auto picture = ParseBinaryPicture(text, size_t(length))) {
        AppendPictFile(picture->name);
    }
}

// A null or empty special is dropped. Every other special goes to the directive table, which calls
// the matching family's Scan.
void VrDvi::DoSpecial(unsigned char* text, int length) {
    if (!text || length <= 0) return;
    directives_->Scan(*this, text, length);
}

// A push onto a full stack is dropped without a report.
void VrDvi::PushScanColor(COLORREF colour) {
    if (colorStackSize_ < kColorStackSize) colorStack_[colorStackSize_++] = colour;
}

// Pops stop at one entry, so the bottom colour can never be popped away.
void VrDvi::PopScanColor() {
    if (colorStackSize_ > 1) --colorStackSize_;
}

// What each family records.

void BinaryDirectives::Scan(VrDvi& reader, const Directive& d) const { reader.DoBinaryFontSpecial(d.text, d.length); }

void ColourDirectives::Scan(VrDvi& reader, const Directive& d) const {
    const auto colour = ParseColour(d.text);
    if (!colour) return;
    switch (colour->op) {
    case ColourSpecial::kPush: reader.PushScanColor(colour->colour); return;
    case ColourSpecial::kPop: reader.PopScanColor(); return;
    case ColourSpecial::kBackground: reader.SetScanBackgroundColor(colour->colour); return;
    case ColourSpecial::kSet: return;  // the stack the next page starts with stays
    }
}

void HtmlDirectives::Scan(VrDvi& reader, const Directive& d) const {
    // Only HTML anchors become tags; links and other HTML kinds are ignored at scan time.
    if (auto html = ParseHtml(d.args); html && html->kind == HtmlSpecial::kAnchor) reader.AddTag(html->name);
}

void HypertextDirectives::Scan(VrDvi& reader, const Directive& d) const {
    if (auto hyper = ParseHypertext(d.args); hyper && hyper->anchor) reader.AddTag(hyper->name);
}

void GraphicsDirectives::Scan(VrDvi& reader, const Directive& d) const {
    if (auto graphics = ParseGraphics(d.args)) reader.NamePicture(graphics->name);
}

void PsDirectives::Scan(VrDvi& reader, const Directive& d) const {
    // A plot-file special names its picture; anything else is read as a psfile special.
    if (auto plot = ParsePlotFile(d.args)) return reader.NamePicture(*plot);
    PsfileDirectives().Scan(reader, d);
}

// key=value pairs; only the psfile matters at scan time.
void PsfileDirectives::Scan(VrDvi& reader, const Directive& d) const {
    if (auto ps = ParsePsfile(d.text)) reader.NamePicture(ps->file);
}
