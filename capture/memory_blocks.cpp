/*
 * Sets the DOS allocation strategy, and from DOS 4.0 the upper-memory link, asks for the block,
 * puts both back, and only then judges the result. An accepted block gets its header relabelled,
 * and the copying variant fills it afterwards. The calls share one register record, so each result
 * is saved before the next call.
 */
#include "capture/memory_blocks.h"

#include "capture/dos_call.h"
#include "capture/instance_name.h"
#include "platform/hw/dos_structs.h"

namespace vsnap {

namespace {
constexpr uint16_t dos4 = 0x0400;
constexpr uint16_t best_fit = 0x01;
constexpr uint16_t best_fit_upper_first = 0x81;
}  // namespace

uint16_t allocate_resident_block(uint16_t size, pc::FarPtr name) {
    DosRegisters& r = dos_registers();
    uint16_t version = true_dos_version();
    dos_call(0x5800);
    uint16_t saved_strategy = r.ax;
    uint16_t saved_link = 0;
    if (version >= dos4) {
        dos_call(0x5802);
        saved_link = pc::lo(r.ax);
        r.bx = 1;
        dos_call(0x5803);
    }
    r.bx = version >= dos4 ? best_fit_upper_first : best_fit;
    dos_call(0x5801);

    // Rounds up to paragraphs in 32 bits: 100 bytes give 7, and 65535 give 4096, where a 16-bit
    // sum would wrap.
    r.bx = static_cast<uint16_t>((uint32_t(size) + 15) / 16);
    uint16_t segment = dos_call(0x48) ? 0 : r.ax;

    if (version >= dos4) {
        r.bx = saved_link;
        dos_call(0x5803);
    }
    r.bx = saved_strategy;
    dos_call(0x5801);

    if (segment == 0) return 0;
    if (segment < dos::upper_memory && segment >= pc::code_seg()) {
        // Conventional memory above the program: the copy would sit in the
        // way of the next program's memory, so it is not taken.
        r.es = segment;
        dos_call(0x49);
        return 0;
    }
    uint16_t header = dos::block_of(segment).header;
    // With the block as its own owner, DOS does not free it when this program ends.
    pc::poke16(header, dos::mcb::owner, segment);
    pc::far_copy(pc::FarPtr{dos::mcb::name, header}, name, instance_name_size);
    return segment;
}

uint16_t allocate_and_copy(uint16_t source, uint16_t size, pc::FarPtr name) {
    uint16_t segment = allocate_resident_block(size, name);
    if (segment != 0 && source != 0) pc::far_copy(pc::FarPtr{0, segment}, pc::FarPtr{0, source}, size);
    return segment;
}

}  // namespace vsnap
