// Host implementation of the machine interface (see platform/pc.h): every
// access lands in the simulated PC of platform/sim/machine.h.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace pc {

uint8_t peek8(uint16_t seg, uint16_t off);
uint16_t peek16(uint16_t seg, uint16_t off);
uint32_t peek32(uint16_t seg, uint16_t off);
void poke8(uint16_t seg, uint16_t off, uint8_t v);
void poke16(uint16_t seg, uint16_t off, uint16_t v);
void poke32(uint16_t seg, uint16_t off, uint32_t v);
void set_bits8(uint16_t seg, uint16_t off, uint8_t bits);
void clear_bits8(uint16_t seg, uint16_t off, uint8_t bits);
void far_copy(FarPtr dst, FarPtr src, uint16_t n);
void far_copy_dwords(FarPtr dst, FarPtr src, uint16_t n);
inline void far_copy_rows(FarPtr dst, int16_t dst_step, FarPtr src, uint16_t src_step, uint16_t bytes, uint16_t rows) {
    for (; rows > 0; --rows) {
        far_copy_dwords(dst, src, bytes);
        src.off = static_cast<uint16_t>(src.off + src_step);
        dst.off = static_cast<uint16_t>(dst.off + dst_step);
    }
}
bool far_equal(FarPtr a, FarPtr b, uint16_t n);

uint16_t code_seg();
uint16_t data_seg();
uint8_t image_read8(uint16_t off);
uint16_t image_read16(uint16_t off);
uint32_t image_read32(uint16_t off);
void image_write8(uint16_t off, uint8_t v);
void image_write16(uint16_t off, uint16_t v);
void image_write32(uint16_t off, uint32_t v);

uint8_t code_read8(const void* p);
uint16_t code_read16(const void* p);
void copy_from_code(FarPtr dst, const void* src, uint16_t n);
FarPtr far_of(const void* p);

uint8_t in8(uint16_t port);
void out8(uint16_t port, uint8_t v);
void out16(uint16_t port, uint16_t v);
void interrupts_off();
void interrupts_on();

void int21(Regs& r);
void int10(Regs& r);
void int67(Regs& r);
uint16_t psp_seg();

}  // namespace pc

namespace sim {
// Storage for a program buffer inside the simulated program's data
// segment, found again by name for the whole program run.
void* program_buffer(const char* name, size_t bytes);
}  // namespace sim

#define PC_PROGRAM_BUFFER(type, name, count) \
    static inline type* name() { return static_cast<type*>(::sim::program_buffer(#name, sizeof(type) * (count))); }
