// TESTDRV commands for the DOS state that the finding of an installed copy
// and its EMS handle depend on: the allocation strategy that DOS keeps for
// the programs started after this one, and the EMS handles with their
// names and pages.
#include "capture/hooked_vectors.h"
#include "platform/console.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint16_t most_handles = 64;
PC_PROGRAM_BUFFER(uint16_t, handle_pages, 2 * most_handles)
PC_PROGRAM_BUFFER(char, handle_name, 9)

pc::Regs ems(uint16_t ax, uint16_t dx = 0, const void* es_di = nullptr) {
    pc::Regs r{};
    r.ax = ax, r.dx = dx;
    if (es_di) {
        pc::FarPtr p = pc::far_of(es_di);
        r.es = p.seg, r.di = p.off;
    }
    pc::int67(r);
    return r;
}

}  // namespace

// strategy N: DOS's allocation strategy (5801h) becomes N for the programs
// that follow; prints the one it replaced.
int set_strategy(int argc, char** argv) {
    unsigned long strategy;
    if (argc < 2 || !parse_number(argv[1], strategy) || strategy > 0xFF) return 1;
    pc::Regs r{};
    r.ax = 0x5800;
    pc::int21(r);
    pc::console_printf("strategy %X was %X\n", static_cast<unsigned>(strategy), r.ax);
    r = pc::Regs{};
    r.ax = 0x5801, r.bx = static_cast<uint16_t>(strategy);
    pc::int21(r);
    return (r.flags & pc::flag_carry) ? 4 : 0;
}

// emsinfo: "handles N free F total T", then one line per handle with its
// pages and the name that 5300h reads back (8 bytes, between quotes).
int show_ems_handles(int, char**) {
    pc::Regs count = ems(0x4B00);
    pc::Regs pages = ems(0x4200);
    if (pc::hi(count.ax) != 0 || pc::hi(pages.ax) != 0) {
        pc::console_line("no EMS");
        return 4;
    }
    pc::console_printf("handles %u free %u total %u\n", count.bx, pages.bx, pages.dx);
    uint16_t* table = handle_pages();
    pc::Regs all = ems(0x4D00, 0, table);
    if (pc::hi(all.ax) != 0 || all.bx > most_handles) return 4;
    char* name = handle_name();
    for (uint16_t i = 0; i < all.bx; ++i) {
        uint16_t handle = table[2 * i];
        pc::Regs got = ems(0x5300, handle, name);
        name[8] = 0;
        for (uint16_t k = 0; k < 8; ++k)
            if (static_cast<uint8_t>(name[k]) < 0x20 || static_cast<uint8_t>(name[k]) > 0x7E) name[k] = '.';
        pc::console_printf("handle %u pages %u name \"%s\" status %X\n", handle, table[2 * i + 1], pc::hi(got.ax) == 0 ? name : "",
                           pc::hi(got.ax));
    }
    return 0;
}

// orphan: what a resident-program manager does to the copy whose stub
// INT 05h points into: the hooked vectors back from its data block and its
// block freed, but its EMS handle, which such a manager knows nothing of,
// left allocated.  For the copy in a block of its own (the stub in upper
// memory).
int orphan_copy(int, char**) {
    uint16_t copy = ivt::vector_segment(vsnap::print_screen_vector);
    pc::interrupts_off();
    for (const vsnap::HookedVector& v : vsnap::hooked_vectors)
        ivt::write_vector(v.number, pc::FarPtr{pc::peek16(copy, v.saved_field), pc::peek16(copy, static_cast<uint16_t>(v.saved_field + 2))});
    pc::interrupts_on();
    pc::Regs r{};
    r.ax = 0x4900, r.es = copy;
    pc::int21(r);
    pc::console_printf("copy %X handle %u left\n", copy, pc::peek16(copy, vsnap::block::ems_handle));
    return (r.flags & pc::flag_carry) ? 4 : 0;
}

}  // namespace testdrv
