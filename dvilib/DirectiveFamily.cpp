/*
 * Holds the prefix lists of the library's families and the registry's lookup. Find walks the
 * families in order, and each family's prefixes in order, and returns the first family whose
 * prefix starts the special, noting which prefix matched and where its arguments begin. Scan and
 * Draw pass that result to the family's hook, and a family without prefixes serves as the
 * fallback.
 */
#include "dvilib/DirectiveFamily.h"

#include <cstring>
#include <iterator>

#include "dvilib/DirectiveScan.h"
#include "dvilib/StandardDirectives.h"

namespace vrspecial {

// The default hooks ignore the special, so a family overrides only the pass it needs.
DirectiveFamily::~DirectiveFamily() = default;
void DirectiveFamily::Scan(VrDvi&, const Directive&) const {}
void DirectiveFamily::Draw(DrawerSpecials&, const Directive&) const {}

// The prefixes of the library's families. "color " and "background " (with
// their blank) are the form TeX's colour packages write.
namespace {
constexpr const char* kBinary[] = {"#"};
constexpr const char* kColour[] = {"colorpush:", "colorpop:", "color:", "backgroundcolor:", "color ", "background "};
constexpr const char* kHtml[] = {"html:"};
constexpr const char* kHypertext[] = {"hypertext:"};
constexpr const char* kShape[] = {"width:", "line:", "arc:", "boxfill:", "box:", "ellipsefill:"};
// d.prefix indexes this array, so its length must stay kEllipseFill + 1; a prefix added without
// its ShapeDirectives constant stops the build.
static_assert(std::size(kShape) == ShapeDirectives::kEllipseFill + 1);
constexpr const char* kGraphics[] = {"graphics:"};
constexpr const char* kPs[] = {"ps:"};
} // namespace

std::span<const char* const> BinaryDirectives::Prefixes() const { return kBinary; }
std::span<const char* const> ColourDirectives::Prefixes() const { return kColour; }
std::span<const char* const> HtmlDirectives::Prefixes() const { return kHtml; }
std::span<const char* const> HypertextDirectives::Prefixes() const { return kHypertext; }
std::span<const char* const> ShapeDirectives::Prefixes() const { return kShape; }
std::span<const char* const> GraphicsDirectives::Prefixes() const { return kGraphics; }
std::span<const char* const> PsDirectives::Prefixes() const { return kPs; }
std::span<const char* const> PsfileDirectives::Prefixes() const { return {}; }

const DirectiveRegistry& DirectiveRegistry::Standard() {
    static const BinaryDirectives binary;
    static const ColourDirectives colour;
    static const HtmlDirectives html;
    static const HypertextDirectives hypertext;
    static const ShapeDirectives shape;
    static const GraphicsDirectives graphics;
    static const PsDirectives ps;
    static const PsfileDirectives psfile;
    // Function-local statics, built once on the first call; the order of this list is the order in
    // which Find tries the families.
    static const DirectiveRegistry standard({&binary, &colour, &html, &hypertext, &shape, &graphics, &ps, &psfile});
    return standard;
}

DirectiveRegistry::DirectiveRegistry(std::vector<const DirectiveFamily*> families) : families_(std::move(families)) {}

DirectiveRegistry::DirectiveRegistry(const DirectiveFamily& own, const DirectiveRegistry& rest) {
    // own goes before every family of rest, so a program's prefix wins over a library prefix that
    // also matches.
    families_.reserve(rest.families_.size() + 1);
    families_.push_back(&own);
    families_.insert(families_.end(), rest.families_.begin(), rest.families_.end());
}

const DirectiveFamily* DirectiveRegistry::Find(unsigned char* text, int length, Directive& d) const {
    // d is filled before the null check, so a caller sees the text, prefix -1 and args at the
    // start even when nothing is returned.
    d = Directive{text, length, -1, text};
    if (!text || length <= 0) return nullptr;
    const DirectiveFamily* fallback = nullptr;
    for (const DirectiveFamily* family : families_) {
        const auto prefixes = family->Prefixes();
        // Only the first family without prefixes becomes the fallback, and it is returned only
        // after every prefix of every family has failed.
        if (prefixes.empty() && !fallback) fallback = family;
        for (size_t i = 0; i < prefixes.size(); ++i) {
            const size_t n = std::strlen(prefixes[i]);
            // For "color push Red" (length 14) the colour family's prefix "color " matches, giving
            // prefix 4 and args at "push Red".
            if (size_t(length) >= n && IsKeyword(text, prefixes[i])) {
                d.prefix = int(i);
                d.args = text + n;
                return family;
            }
        }
    }
    return fallback;
}

void DirectiveRegistry::Scan(VrDvi& reader, unsigned char* text, int length) const {
    Directive d;
    if (const DirectiveFamily* family = Find(text, length, d)) family->Scan(reader, d);
}

void DirectiveRegistry::Draw(DrawerSpecials& drawer, unsigned char* text, int length) const {
    Directive d;
    if (const DirectiveFamily* family = Find(text, length, d)) family->Draw(drawer, d);
}

} // namespace vrspecial
