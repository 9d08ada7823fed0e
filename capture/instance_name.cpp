/*
 * Settles the 8-byte name that marks this program's memory blocks, then finds other blocks by it.
 * set_instance_name has to run first, because the comparisons read the shared buffer it fills. The
 * name comes from the program's own block header or from the default, and buffer and header then
 * agree unless that header has another owner.
 */
#include "capture/instance_name.h"

#include "platform/hw/dos_structs.h"
#include "platform/memory_chain.h"

namespace vsnap {

namespace {

constexpr char default_name[] = "VSNAPXXX";

// The signed compare makes 80h-FFh negative, so a Shift-JIS byte such as 82h ends a name just as
// NUL does.
bool above_blank(uint8_t b) { return static_cast<int8_t>(b) > 0x20; }

}  // namespace

bool bears_instance_name(uint16_t header) {
    return pc::far_equal(pc::FarPtr{dos::mcb::name, header}, pc::far_of(instance_name()), instance_name_size);
}

bool named_block_of_other_program() {
    uint16_t own = pc::psp_seg();
    bool found = false;
    dos::walk_memory_chain([&](dos::MemoryBlock b) {
        uint16_t owner = b.owner();
        // A free block (owner 0) may still carry an old name, so it must not count.
        found = owner != 0 && owner != own && bears_instance_name(b.header);
        return found;
    });
    return found;
}

uint16_t true_dos_version() {
    pc::Regs r{};
    r.ax = 0x3306;
    pc::int21(r);
    // AL = FFh means 3306h is unknown; otherwise BL = 5, BH = 0 gives 0x0500.
    if (!(r.flags & pc::flag_carry) && pc::lo(r.ax) != 0xFF) return static_cast<uint16_t>(pc::lo(r.bx) << 8 | pc::hi(r.bx));
    r = pc::Regs{};
    r.ax = 0x3000;
    pc::int21(r);
    return static_cast<uint16_t>(pc::lo(r.ax) << 8 | pc::hi(r.ax));
}

void set_instance_name() {
    char* name = instance_name();
    // The default goes in first, so the early return below still leaves a complete name.
    for (uint16_t i = 0; i < instance_name_size; ++i) name[i] = default_name[i];

    uint16_t psp = pc::psp_seg();
    uint16_t header = dos::block_of(psp).header;
    if (pc::peek16(header, dos::mcb::owner) != psp) return;

    int8_t first = static_cast<int8_t>(pc::peek8(header, dos::mcb::name));
    if (first >= 0x40 && first <= 0x5A && true_dos_version() >= 0x0400) {
        // DOS 4.0 and later write the file name, NUL-padded: pad it with
        // spaces from the first byte that cannot be part of a name.
        uint16_t i = 1;
        while (i < instance_name_size && above_blank(pc::peek8(header, static_cast<uint16_t>(dos::mcb::name + i)))) ++i;
        // "FOO", NUL and leftover bytes become "FOO" and five spaces, before the copy into the
        // buffer.
        for (; i < instance_name_size; ++i) pc::poke8(header, static_cast<uint16_t>(dos::mcb::name + i), ' ');
        for (i = 0; i < instance_name_size; ++i) name[i] = static_cast<char>(pc::peek8(header, static_cast<uint16_t>(dos::mcb::name + i)));
    } else {
        for (uint16_t i = 0; i < instance_name_size; ++i) pc::poke8(header, static_cast<uint16_t>(dos::mcb::name + i), default_name[i]);
    }
}

}  // namespace vsnap
