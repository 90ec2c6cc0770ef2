// Families of specials and the registry that hands each special to its
// family. A family names the prefixes its specials start with (compared
// without regard to case), records at scan time what later pages or the
// document need, and draws what the page shows. The reader's scan and the
// page drawer both ask the reader's registry; a program adds its own family
// in front of the library's.
#pragma once

#include <span>
#include <vector>

#include "dvilib/VrDviApi.h"

class VrDvi;
class DrawerSpecials;  // the page drawer's side (VrDviDrawerDirectives.cpp)

namespace vrspecial {

// One special as its family gets it.
struct Directive {
    unsigned char* text = nullptr;  // a NUL behind it; may be changed in place
    int length = 0;
    int prefix = -1;                // which of the family's prefixes starts it (-1: none)
    unsigned char* args = nullptr;  // behind that prefix
};

class VRDVI_API DirectiveFamily {
public:
    virtual ~DirectiveFamily();
    // The prefixes of the family's specials; none for the family that takes
    // every special no other family takes.
    virtual std::span<const char* const> Prefixes() const = 0;
    // At scan time, on the scanning thread. Nothing by default.
    virtual void Scan(VrDvi& reader, const Directive& d) const;
    // While a page is drawn. Nothing by default.
    virtual void Draw(DrawerSpecials& drawer, const Directive& d) const;
};

class VRDVI_API DirectiveRegistry {
public:
    // The library's families: the binary specials, colours, links and
    // anchors, shapes, pictures by name and PostScript inclusions.
    static const DirectiveRegistry& Standard();

    // own (tried first), then the families of rest. Not owned; both
    // outlive the registry.
    DirectiveRegistry(const DirectiveFamily& own, const DirectiveRegistry& rest);

    // The family of a special and the special as it gets it; null when no
    // family takes it. text holds length bytes and a NUL behind them.
    const DirectiveFamily* Find(unsigned char* text, int length, Directive& d) const;
    void Scan(VrDvi& reader, unsigned char* text, int length) const;
    void Draw(DrawerSpecials& drawer, unsigned char* text, int length) const;

private:
    explicit DirectiveRegistry(std::vector<const DirectiveFamily*> families);

    std::vector<const DirectiveFamily*> families_;
};

} // namespace vrspecial
