// The DOS file calls that the resident capture code makes: create (3Ch),
// write (40h), close (3Eh) and delete (41h), each with its buffer at a far
// address.
// Each returns 0 when DOS reports an error (carry set).  The real-mode
// versions load DS for the call themselves and are forced inline, so that
// code in the resident image never calls out of it.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace pc {

#if defined(VSNAP_DOS)

// Creates or truncates the file named by the NUL-terminated text at
// `path`, with normal attributes; the handle.
PC_INLINE uint16_t dos_create(FarPtr path) {
    uint16_t ax = 0x3C00;
    asm volatile(
        "pushw %%ds\n\tmovw %w[seg], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds\n\t"
        "jnc 1f\n\txorw %%ax, %%ax\n1:"
        : "+a"(ax)
        : "c"(0), "d"(path.off), [seg] "r"(path.seg)
        : "memory", "cc");
    return ax;
}

// Writes `count` bytes from `data`; the count DOS reports as written.
PC_INLINE uint16_t dos_write(uint16_t handle, FarPtr data, uint16_t count) {
    uint16_t ax = 0x4000;
    asm volatile(
        "pushw %%ds\n\tmovw %w[seg], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds\n\t"
        "jnc 1f\n\txorw %%ax, %%ax\n1:"
        : "+a"(ax)
        : "b"(handle), "c"(count), "d"(data.off), [seg] "r"(data.seg)
        : "memory", "cc");
    return ax;
}

// Closes `handle`; nonzero when DOS closed it.
PC_INLINE uint16_t dos_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    asm volatile(
        "int $0x21\n\t"
        "movw $1, %%ax\n\t"
        "jnc 1f\n\txorw %%ax, %%ax\n1:"
        : "+a"(ax)
        : "b"(handle)
        : "memory", "cc");
    return ax;
}

// Deletes the file named by the NUL-terminated text at `path`; nonzero
// when DOS deleted it.
PC_INLINE uint16_t dos_delete(FarPtr path) {
    uint16_t ax = 0x4100;
    asm volatile(
        "pushw %%ds\n\tmovw %w[seg], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds\n\t"
        "movw $1, %%ax\n\t"
        "jnc 1f\n\txorw %%ax, %%ax\n1:"
        : "+a"(ax)
        : "d"(path.off), [seg] "r"(path.seg)
        : "memory", "cc");
    return ax;
}

#else

inline uint16_t dos_create(FarPtr path) {
    Regs r{};
    r.ax = 0x3C00;
    r.ds = path.seg;
    r.dx = path.off;
    int21(r);
    return (r.flags & flag_carry) ? 0 : r.ax;
}

inline uint16_t dos_write(uint16_t handle, FarPtr data, uint16_t count) {
    Regs r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.ds = data.seg;
    r.dx = data.off;
    int21(r);
    return (r.flags & flag_carry) ? 0 : r.ax;
}

inline uint16_t dos_close(uint16_t handle) {
    Regs r{};
    r.ax = 0x3E00;
    r.bx = handle;
    int21(r);
    return (r.flags & flag_carry) ? 0 : 1;
}

inline uint16_t dos_delete(FarPtr path) {
    Regs r{};
    r.ax = 0x4100;
    r.ds = path.seg;
    r.dx = path.off;
    int21(r);
    return (r.flags & flag_carry) ? 0 : 1;
}

#endif

}  // namespace pc
