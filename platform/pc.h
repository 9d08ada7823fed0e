// The one way from program logic to the machine: far memory, ports,
// interrupt flag, software interrupts through a register record, and the
// program's own code segment.  Two implementations stand behind it:
// platform/dos (real mode, inline assembly) and platform/sim (a model PC
// for host tests).  Logic in capture/, viewer/ and common/ includes only
// this header to reach the machine.
#pragma once
#include <stdint.h>

namespace pc {

// Far address: offset at the lower address, then segment.
struct FarPtr {
    uint16_t off;
    uint16_t seg;
};

// Register record for software interrupts.  Every field is loaded before
// the interrupt and every field but ds is stored back after it.
struct Regs {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};

constexpr uint16_t flag_carry = 0x0001;
constexpr uint16_t flag_zero = 0x0040;

inline uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w); }
inline uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }

}  // namespace pc

#if defined(VSNAP_DOS)
#include "platform/dos/pc_dos.h"
#else
#include "platform/sim/pc_sim.h"
#endif

// Declared by both implementations (namespace pc):
//   uint8_t  peek8 (uint16_t seg, uint16_t off);   poke8 (seg, off, v)
//   uint16_t peek16(uint16_t seg, uint16_t off);   poke16(seg, off, v)
//   uint32_t peek32(uint16_t seg, uint16_t off);   poke32(seg, off, v)
//   void     set_bits8(seg, off, bits); clear_bits8(seg, off, bits)
//                                  one indivisible read-modify-write of a
//                                  byte: no interrupt comes between
//   void     far_copy(FarPtr dst, FarPtr src, uint16_t n)
//   void     far_copy_dwords(FarPtr dst, FarPtr src, uint16_t n)
//                                  the same in double words; no wrap
//   void     far_copy_rows(FarPtr dst, int16_t dst_step, FarPtr src,
//                          uint16_t src_step, uint16_t bytes, uint16_t rows)
//                                  `rows` blocks of `bytes` bytes each in
//                                  double words, `src_step` bytes apart at
//                                  the source and `dst_step` at the
//                                  destination (rows of an image into a
//                                  frame buffer); no block may run past
//                                  the end of its segment
//   bool     far_equal(FarPtr a, FarPtr b, uint16_t n)
//   uint16_t code_seg()            segment the running code executes in
//   uint16_t data_seg()            the program's data segment (foreground)
//   uint8_t/uint16_t/uint32_t image_read8/16/32(uint16_t off)
//   void     image_write8/16/32(uint16_t off, v)
//                                  own image, addressed through CS
//   uint8_t  code_read8(const void* p), uint16_t code_read16(const void* p)
//                                  constants that live in the code segment
//   void     copy_from_code(FarPtr dst, const void* src, uint16_t n)
//   FarPtr   far_of(const void* p) far address of a program buffer
//   uint8_t  in8(uint16_t port); void out8(port, v); void out16(port, v)
//   void     interrupts_off(); void interrupts_on()
//   void     int21(Regs&); void int10(Regs&); void int67(Regs&)

// Accessors built on the ones above (platform/hw/*.h) are forced inline in
// the DOS build, as these are, so that resident code may use them.
#ifndef PC_INLINE
#define PC_INLINE inline
#endif
