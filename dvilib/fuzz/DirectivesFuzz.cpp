// Fuzz target of the families of specials: the input is the text of one
// special, read by the colour parser, by the reader's scan (every family's
// scan side) and by a page drawer as an xxx4 instruction (every family's
// drawing side, the binary specials aside: they draw picture files at once
// and have fuzz targets of their own).
#include <cstdint>
#include <vector>

#include "dvilib/DirectiveGrammar.h"
#include "dvilib/fuzz/DrawerFuzzWorld.h"

using namespace drawerfuzz;

namespace {

class ScanDvi : public VrDvi {
public:
    void Special(std::vector<unsigned char> text) {
        const int n = int(text.size());
        text.push_back(0);
        DoSpecial(text.data(), n);
    }

protected:
    void AppendPictFile(const String8&) override {}
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DrawerWorld world;
    if (size > 1 << 16) return 0;
    std::vector<unsigned char> text(data, data + size);
    text.push_back(0);
    if (const auto colour = vrspecial::ParseColour(text.data())) Check((colour->colour & 0xFF000000u) == 0);

    ScanDvi reader;
    reader.Special(std::vector<unsigned char>(data, data + size));

    if (size > 0 && data[0] == '#') return 0;
    std::vector<unsigned char> instruction{242, uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    instruction.insert(instruction.end(), data, data + size);
    if (world.drawer.Open(*world.dc, world.dvi, 0, fpreal4(10000), 0, 0, 0, String8()) != 1) __builtin_trap();
    Check(world.drawer.ProcessInstruction(instruction.data(), instruction.size()) == int(instruction.size()));
    world.drawer.Close();
    return 0;
}
