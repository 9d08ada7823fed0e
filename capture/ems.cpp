/*
 * Issues INT 67h requests, each from a fresh register set, and reduces the status in AH to a
 * simple result, except in the version query. That query has to come first: the other calls raise
 * INT 67h without checking that a manager is there.
 */
#include "capture/ems.h"

#include "capture/instance_name.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"

namespace vsnap {

namespace {

constexpr char device_name[] = "EMMXXXX0";
constexpr uint16_t device_name_offset = 0x000A;
constexpr uint8_t ems_vector = 0x67;

uint8_t status(const pc::Regs& r) { return pc::hi(r.ax); }

pc::Regs ems_call(uint16_t ax, uint16_t dx = 0, uint16_t bx = 0) {
    pc::Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    // The instance name in DS:SI, where 5301h and 5401h take it, and in
    // ES:DI too: DOSBox 0.74's 5301h reads the new name from there.
    pc::FarPtr name = pc::far_of(instance_name());
    r.ds = r.es = name.seg;
    r.si = r.di = name.off;
    pc::int67(r);
    return r;
}

}  // namespace

uint16_t ems_present_version() {
    uint16_t segment = ivt::vector_segment(ems_vector);
    // A device driver's header keeps its name at offset 000Ah of its segment, so a mismatch
    // returns 0 before INT 67h is ever raised.
    for (uint16_t i = 0; i < 8; ++i)
        if (pc::peek8(segment, static_cast<uint16_t>(device_name_offset + i)) != static_cast<uint8_t>(device_name[i]))
            return 0;
    return ems_call(0x4600).ax;
}

uint16_t ems_allocate_named(uint16_t pages, uint16_t& handle) {
    pc::Regs found = ems_call(0x5401);
    // Releasing first gives the leftover's pages back for the allocation below and frees the name,
    // which two handles cannot share.
    if (status(found) == 0 && !named_block_of_other_program()) ems_release_handle(found.dx);
    pc::Regs made = ems_call(0x4300, 0, pages);
    if (status(made) != 0) return 1;
    ems_call(0x5301, made.dx);
    handle = made.dx;
    return 0;
}

uint16_t ems_release_handle(uint16_t handle) { return status(ems_call(0x4500, handle)) ? 1 : 0; }

uint16_t ems_map_page(uint16_t handle, uint16_t logical_page, uint8_t physical_page) {
    // The physical page travels in AL: page 1 makes AX 4401h.
    return status(ems_call(static_cast<uint16_t>(0x4400 | physical_page), handle, logical_page)) ? 1 : 0;
}

uint16_t ems_page_frame() {
    pc::Regs r = ems_call(0x4100);
    return status(r) ? 0 : r.bx;
}

uint16_t ems_save_page_map(uint16_t handle) { return status(ems_call(0x4700, handle)) ? 1 : 0; }

uint16_t ems_restore_page_map(uint16_t handle) { return status(ems_call(0x4800, handle)) ? 1 : 0; }

}  // namespace vsnap
