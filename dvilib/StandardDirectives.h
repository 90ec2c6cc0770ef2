// The library's families of specials (DirectiveFamily.h). What each records
// at scan time is in VrDviScanDirectives.cpp, what it draws in
// VrDviDrawerDirectives.cpp; both passes read a special with the family's
// one parser (DirectiveGrammar.h).
#pragma once

#include "dvilib/DirectiveFamily.h"

namespace vrspecial {

// '#' and a 16-bit type: the binary font specials (scan) and the binary
// picture specials the special player leaves to the drawer.
class BinaryDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// The colour stack, colours and the page background, in the reader's own
// form and in the form of TeX's colour packages (ParseColour).
class ColourDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// html: links (drawn) and anchors (recorded and found).
class HtmlDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// hypertext: links and anchors by box.
class HypertextDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// Line width, lines, arcs, boxes and ellipses: drawn only.
class ShapeDirectives : public DirectiveFamily {
public:
    // The places of the prefixes.
    enum Shape { kWidth, kLine, kArc, kBoxFill, kBox, kEllipseFill };
    std::span<const char* const> Prefixes() const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// graphics: pictures by name and type.
class GraphicsDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// ps: the box of ps::[begin] and ps: plotfile pictures; other ps: texts
// are read as key=value pairs, as the fallback family reads them.
class PsDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

// Every other text: key=value pairs with a psfile key.
class PsfileDirectives : public DirectiveFamily {
public:
    std::span<const char* const> Prefixes() const override;
    void Scan(VrDvi& reader, const Directive& d) const override;
    void Draw(DrawerSpecials& drawer, const Directive& d) const override;
};

} // namespace vrspecial
