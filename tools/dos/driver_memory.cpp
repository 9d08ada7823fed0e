// TESTDRV command that shapes upper memory: it takes every free upper
// block for good and then gives back just enough to leave one free block
// of a chosen size, so that a program installed next finds only that.
#include "platform/console.h"
#include "platform/hw/dos_structs.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

constexpr uint16_t upper_only_first_fit = 0x40;
constexpr uint16_t most_blocks = 32;
constexpr char hold_name[8] = {'U', 'M', 'B', 'H', 'O', 'L', 'D', ' '};

pc::Regs dos(uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
    pc::Regs r{};
    r.ax = ax, r.bx = bx, r.es = es;
    pc::int21(r);
    return r;
}

bool failed(const pc::Regs& r) { return r.flags & pc::flag_carry; }

// Allocates the largest free block that the strategy allows; 0 when none
// is left or it is not in upper memory.
uint16_t take_largest(uint16_t& size) {
    pc::Regs r = dos(0x4800, 0xFFFF);
    if (!failed(r) || r.bx == 0) return 0;  // FFFFh paragraphs never fit: BX = largest
    size = r.bx;
    r = dos(0x4800, size);
    if (failed(r) || r.ax < dos::upper_memory) return 0;
    return r.ax;
}

// A block that owns itself outlives this program.
void hold(uint16_t segment) {
    uint16_t header = dos::block_of(segment).header;
    pc::poke16(header, dos::mcb::owner, segment);
    for (uint16_t i = 0; i < dos::mcb::name_size; ++i)
        pc::poke8(header, static_cast<uint16_t>(dos::mcb::name + i), static_cast<uint8_t>(hold_name[i]));
}

}  // namespace

// umbleave N: exit 0 with one free upper block of N paragraphs and no
// other; 4 when the largest upper block is too small to leave N.
int leave_upper_block(int argc, char** argv) {
    unsigned long wanted;
    if (argc < 2 || !parse_number(argv[1], wanted) || wanted == 0 || wanted > 0xFF00) return 1;
    uint16_t strategy = dos(0x5800).ax;
    uint16_t link = pc::lo(dos(0x5802).ax);
    dos(0x5803, 1);
    dos(0x5801, upper_only_first_fit);

    uint16_t taken[most_blocks];
    uint16_t count = 0, first_size = 0, size = 0;
    while (count < most_blocks && (taken[count] = take_largest(size)) != 0)
        if (count++ == 0) first_size = size;
    // Cutting the first (largest) block leaves a header and `wanted`
    // paragraphs free behind it.  The owners are written last: DOS makes
    // a resized block the running program's.
    int code = 4;
    if (count != 0 && first_size >= wanted + 2 &&
        !failed(dos(0x4A00, static_cast<uint16_t>(first_size - wanted - 1), taken[0])))
        code = 0;
    for (uint16_t i = 0; i < count; ++i) hold(taken[i]);

    dos(0x5803, link);
    dos(0x5801, strategy);
    if (code != 0) pc::console_line("upper memory too small");
    return code;
}

}  // namespace testdrv
