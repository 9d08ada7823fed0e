#include "capture/ems.h"

#include "capture/instance_name.h"
#include "capture/memory_chain.h"
#include "platform/pc.h"

namespace vsnap {

namespace {

constexpr char device_name[] = "EMMXXXX0";
constexpr uint16_t device_name_offset = 0x000A;
constexpr uint16_t int67_segment_word = 0x67 * 4 + 2;

uint8_t status(const pc::Regs& r) { return pc::hi(r.ax); }

pc::Regs ems_call(uint16_t ax, uint16_t dx = 0, uint16_t bx = 0) {
    pc::Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    pc::FarPtr name = pc::far_of(instance_name());
    r.ds = name.seg;
    r.si = name.off;
    pc::int67(r);
    return r;
}

// Whether a memory block of another program bears the instance name.  The
// walk goes on past a last block as long as a block header follows, so
// that upper memory is seen whether it is linked or not.
bool named_block_in_chain() {
    uint16_t header = first_memory_block();
    uint16_t own = pc::psp_seg();
    for (;;) {
        uint8_t type = pc::peek8(header, mcb::type);
        if (type != 'M' && type != 'Z') return false;
        uint16_t owner = pc::peek16(header, mcb::owner);
        if (owner != 0 && owner != own && bears_instance_name(header)) return true;
        uint32_t next = uint32_t(header) + pc::peek16(header, mcb::size) + 1;
        if (next > 0xFFFF) return false;
        header = static_cast<uint16_t>(next);
    }
}

}  // namespace

uint16_t ems_present_version() {
    uint16_t segment = pc::peek16(0, int67_segment_word);
    for (uint16_t i = 0; i < 8; ++i)
        if (pc::peek8(segment, static_cast<uint16_t>(device_name_offset + i)) != static_cast<uint8_t>(device_name[i]))
            return 0;
    return ems_call(0x4600).ax;
}

uint16_t ems_allocate_named(uint16_t pages, uint16_t& handle) {
    pc::Regs found = ems_call(0x5401);
    if (status(found) == 0 && !named_block_in_chain()) ems_release_handle(found.dx);
    pc::Regs made = ems_call(0x4300, 0, pages);
    if (status(made) != 0) return 1;
    ems_call(0x5301, made.dx);
    handle = made.dx;
    return 0;
}

uint16_t ems_release_handle(uint16_t handle) { return status(ems_call(0x4500, handle)) ? 1 : 0; }

uint16_t ems_map_page(uint16_t handle, uint16_t logical_page) {
    return status(ems_call(0x4400, handle, logical_page)) ? 1 : 0;
}

uint16_t ems_page_frame() {
    pc::Regs r = ems_call(0x4100);
    return status(r) ? 0 : r.bx;
}

}  // namespace vsnap
