// TESTDRV commands around an installed resident copy: raising INT 05h,
// waiting ticks, DOS's InDOS and critical-error bytes, the hooked vectors,
// the memory block chain, a 386 program interrupted by a capture, the
// depth of the copy's private stack, and a program hooked after the copy.
#include "capture/data_block.h"
#include "platform/console.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/dos_structs.h"
#include "platform/hw/vectors.h"
#include "platform/memory_chain.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" uint16_t probe_registers(uint16_t ticks);
extern "C" char chain_int05[], chain_int08[], chain_int10[], chain_int13[], chain_int28[];
extern "C" uint16_t chain_old05[2], chain_old08[2], chain_old10[2], chain_old13[2], chain_old28[2];

namespace testdrv {

namespace {

constexpr uint8_t stack_fill = 0xA5;

uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

pc::FarPtr indos_address() {
    pc::Regs r{};
    r.ax = 0x3400;
    pc::int21(r);
    return pc::FarPtr{r.bx, r.es};
}

bool number_argument(int argc, char** argv, unsigned long& value) {
    return argc >= 2 && parse_number(argv[1], value) && value <= 0xFFFF;
}

void wait_ticks(unsigned long ticks) {
    pc::interrupts_on();
    for (; ticks; --ticks) {
        uint16_t now = bda::ticks16();
        while (bda::ticks16() == now) {
        }
    }
}

constexpr uint8_t hooked_vectors[] = {0x05, 0x08, 0x10, 0x13, 0x28};   // as VSNAP hooks them

// The installed copy is where INT 05h points.
uint16_t copy_segment() { return ivt::vector_segment(hooked_vectors[0]); }

}  // namespace

int raise_print_screen(int, char**) {
    asm volatile("int $0x05" ::: "memory");
    return 0;
}

int wait_for_ticks(int argc, char** argv) {
    unsigned long n;
    if (!number_argument(argc, argv, n)) return 1;
    wait_ticks(n);
    return 0;
}

// indos V / criterr V: set the byte (0 clears it).
int set_dos_flag(int argc, char** argv) {
    unsigned long v;
    if (!number_argument(argc, argv, v) || v > 0xFF) return 1;
    pc::FarPtr p = indos_address();
    bool critical = (argv[0][0] | 0x20) == 'c';
    pc::poke8(p.seg, static_cast<uint16_t>(p.off - (critical ? 1 : 0)), static_cast<uint8_t>(v));
    return 0;
}

int show_vectors(int, char**) {
    for (uint8_t n : hooked_vectors) {
        pc::FarPtr v = ivt::read_vector(n);
        pc::console_printf("%02X=%04X:%04X\n", n, v.seg, v.off);
    }
    return 0;
}

// Every block of the chain, upper memory included whether it is linked or
// not, then the free paragraphs below and above A000h.
int walk_memory(int, char**) {
    unsigned long free_low = 0, free_high = 0;
    dos::walk_memory_chain([&](dos::MemoryBlock b) {
        uint16_t owner = b.owner(), size = b.size();
        char name[9];
        for (uint16_t i = 0; i < dos::mcb::name_size; ++i) {
            uint8_t c = pc::peek8(b.header, static_cast<uint16_t>(dos::mcb::name + i));
            name[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
        }
        name[8] = 0;
        pc::console_printf("block %04X %c owner %04X size %04X name %s\n", b.header, b.type(), owner, size, name);
        if (owner == 0) (b.header >= dos::upper_memory ? free_high : free_low) += size;
        return false;
    });
    pc::console_printf("free conventional %lu\nfree upper %lu\n", free_low, free_high);
    return 0;
}

// probe386 N: with its own EMS pages mapped at the frame's first two
// (when there is a manager with one), raises INT 05h and waits N ticks
// holding known register values; exit 0 when registers and mapping came
// back unchanged.
int probe_386_program(int argc, char** argv) {
    unsigned long ticks;
    if (!number_argument(argc, argv, ticks) || ticks == 0) return 1;
    pc::Regs r{};
    uint16_t handle = 0;
    // Only a manager with a frame: JemmEx's NOEMS keeps INT 67h as
    // "EMMQXXX0", and FRAME=NONE has no frame to put the page in.
    const uint16_t frame = ems_page_frame();
    if (frame != 0) {
        r.ax = 0x4300, r.bx = 2;
        pc::int67(r);
        if (pc::hi(r.ax) == 0) {
            // Its own pages in the frame for the run, and the mapping that
            // stood put back before it ends.
            handle = r.dx;
            r = pc::Regs{};
            r.ax = 0x4700, r.dx = handle;
            pc::int67(r);
            for (uint16_t p = 0; p < 2; ++p) {
                r = pc::Regs{};
                r.ax = static_cast<uint16_t>(0x4400 | p), r.bx = p, r.dx = handle;
                pc::int67(r);
                for (uint16_t i = 0; i < 16; ++i) pc::poke8(frame, static_cast<uint16_t>(p * 0x4000 + i), static_cast<uint8_t>(0x3C + p + i));
            }
        }
    }
    uint16_t changed = probe_registers(static_cast<uint16_t>(ticks));
    bool mapping_kept = true;
    if (handle) {
        for (uint16_t p = 0; p < 2; ++p)
            for (uint16_t i = 0; i < 16; ++i)
                mapping_kept &= pc::peek8(frame, static_cast<uint16_t>(p * 0x4000 + i)) == static_cast<uint8_t>(0x3C + p + i);
        r = pc::Regs{};
        r.ax = 0x4800, r.dx = handle;
        pc::int67(r);
        r = pc::Regs{};
        r.ax = 0x4500, r.dx = handle;
        pc::int67(r);
    }
    pc::console_printf("registers changed %04X\nems mapping %s\n", changed, handle ? (mapping_kept ? "kept" : "changed") : "none");
    return changed == 0 && mapping_kept ? 0 : 3;
}

// stackfill / stackuse: the copy's private stack, from the end of its line
// buffer up to its top, filled with a pattern and later measured.
int private_stack_depth(int, char** argv) {
    uint16_t copy = copy_segment();
    if (pc::peek16(copy, vsnap::block::ems_handle) != 0) {
        pc::console_line("copy in expanded memory");
        return 4;
    }
    uint16_t top = pc::peek16(copy, vsnap::block::private_stack);
    uint16_t seg = pc::peek16(copy, vsnap::block::private_stack + 2);
    uint16_t bottom = 0;
    if (pc::peek16(copy, vsnap::block::line_buffer + 2) == seg)
        bottom = static_cast<uint16_t>(pc::peek16(copy, vsnap::block::line_buffer) + pc::peek16(copy, vsnap::block::line_buffer_size));
    if (bottom >= top) return 4;
    bool fill = (argv[0][5] | 0x20) == 'f';
    uint16_t untouched = 0;
    for (uint16_t off = bottom; off < top; ++off) {
        if (fill) pc::poke8(seg, off, stack_fill);
        else if (pc::peek8(seg, off) == stack_fill && untouched == off - bottom) ++untouched;
    }
    if (!fill) pc::console_printf("stack %u used %u\n", top - bottom, top - bottom - untouched);
    return 0;
}

// Hooks INT 05h, 08h, 10h, 13h and 28h after whatever holds them now and
// stays resident.
int hook_after_copy(int, char**) {
    uint16_t* olds[] = {chain_old05, chain_old08, chain_old10, chain_old13, chain_old28};
    char* handlers[] = {chain_int05, chain_int08, chain_int10, chain_int13, chain_int28};
    static_assert(sizeof olds / sizeof olds[0] == sizeof hooked_vectors, "a handler for each vector");
    pc::interrupts_off();
    for (unsigned i = 0; i < sizeof hooked_vectors; ++i) {
        pc::FarPtr old = ivt::read_vector(hooked_vectors[i]);
        olds[i][0] = old.off;
        olds[i][1] = old.seg;
        ivt::write_vector(hooked_vectors[i], pc::FarPtr{offset_of(handlers[i]), pc::code_seg()});
    }
    pc::interrupts_on();
    pc::console_line("hooked");
    stay_resident();
}

}  // namespace testdrv
