// Real-mode implementation of the machine interface (see platform/pc.h).
// Every accessor is forced inline so that code placed in the resident
// image never calls out of it.  Far accesses go through FS, which the
// programs never keep anything in; ES is restored wherever it is changed,
// because GCC assumes ES equals DS.
#pragma once
#include <stdint.h>

#define PC_INLINE static inline __attribute__((always_inline))

namespace pc {

PC_INLINE uint8_t peek8(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}
PC_INLINE uint16_t peek16(uint16_t seg, uint16_t off) {
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%w2), %w0" : "=r"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}
PC_INLINE uint32_t peek32(uint16_t seg, uint16_t off) {
    uint32_t v;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%w2), %0" : "=r"(v) : "r"(seg), "b"(off) : "memory");
    return v;
}
PC_INLINE void poke8(uint16_t seg, uint16_t off, uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%w1)" : : "r"(seg), "b"(off), "q"(v) : "memory");
}
PC_INLINE void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%w1)" : : "r"(seg), "b"(off), "r"(v) : "memory");
}
PC_INLINE void poke32(uint16_t seg, uint16_t off, uint32_t v) {
    asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%w1)" : : "r"(seg), "b"(off), "r"(v) : "memory");
}

// One orb/andb with a segment override: an interrupt cannot come between
// the read and the write of the byte.
PC_INLINE void set_bits8(uint16_t seg, uint16_t off, uint8_t bits) {
    asm volatile("movw %w0, %%fs\n\torb %2, %%fs:(%w1)" : : "r"(seg), "b"(off), "qi"(bits) : "memory", "cc");
}
PC_INLINE void clear_bits8(uint16_t seg, uint16_t off, uint8_t bits) {
    uint8_t mask = static_cast<uint8_t>(~bits);
    asm volatile("movw %w0, %%fs\n\tandb %2, %%fs:(%w1)" : : "r"(seg), "b"(off), "qi"(mask) : "memory", "cc");
}

// Copies n bytes forward; the direction flag is clear everywhere.
PC_INLINE void far_copy(FarPtr dst, FarPtr src, uint16_t n) {
    uint16_t si = src.off, di = dst.off, cx = n;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w3, %%ds\n\tmovw %w4, %%es\n\t"
        "rep movsb\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : "r"(src.seg), "r"(dst.seg)
        : "memory");
}

// The same copy in double words (n / 4 of them, then n % 4 bytes): a
// quarter of the string steps.  Neither block may run past the end of
// its segment.
PC_INLINE void far_copy_dwords(FarPtr dst, FarPtr src, uint16_t n) {
    uint16_t si = src.off, di = dst.off, cx = static_cast<uint16_t>(n >> 2), rest = static_cast<uint16_t>(n & 3);
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w4, %%ds\n\tmovw %w5, %%es\n\t"
        "rep movsl\n\t"
        "movw %w3, %%cx\n\t"
        "rep movsb\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : "r"(rest), "r"(src.seg), "r"(dst.seg)
        : "memory");
}

// Rows of `bytes` bytes, each copied as far_copy_dwords copies, with the
// segment registers loaded once for all of them: the count of rows left
// rides in the high half of the byte count's register.  Both segments
// are read into ECX before the first push, since the compiler may place
// them relative to the stack pointer.
PC_INLINE void far_copy_rows(FarPtr dst, int16_t dst_step, FarPtr src, uint16_t src_step, uint16_t bytes, uint16_t rows) {
    if (rows == 0) return;
    uint16_t si = src.off, di = dst.off, cx;
    uint16_t src_skip = static_cast<uint16_t>(src_step - bytes), dst_skip = static_cast<uint16_t>(dst_step - bytes);
    uint32_t count = static_cast<uint32_t>(rows) << 16 | bytes;
    asm volatile(
        "movw %[src_seg], %%cx\n\tshll $16, %%ecx\n\tmovw %[dst_seg], %%cx\n\t"
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %%cx, %%es\n\tshrl $16, %%ecx\n\tmovw %%cx, %%ds\n"
        "1:\n\t"
        "movw %w[count], %%cx\n\tshrw $2, %%cx\n\trep movsl\n\t"
        "movw %w[count], %%cx\n\tandw $3, %%cx\n\trep movsb\n\t"
        "addw %w[src_skip], %%si\n\taddw %w[dst_skip], %%di\n\t"
        "subl $0x10000, %[count]\n\t"
        "cmpl $0xFFFF, %[count]\n\tja 1b\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "=&c"(cx), [count] "+r"(count)
        : [src_skip] "r"(src_skip), [dst_skip] "r"(dst_skip), [src_seg] "m"(src.seg), [dst_seg] "m"(dst.seg)
        : "memory");
}

PC_INLINE bool far_equal(FarPtr a, FarPtr b, uint16_t n) {
    uint16_t si = a.off, di = b.off, cx = n;
    uint8_t equal;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w4, %%ds\n\tmovw %w5, %%es\n\t"
        "xorw %%ax, %%ax\n\t"  // sets ZF so that n = 0 compares equal
        "repe cmpsb\n\t"
        "sete %b3\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx), "=q"(equal)
        : "r"(a.seg), "r"(b.seg)
        : "ax", "memory", "cc");
    return equal;
}

PC_INLINE uint16_t code_seg() {
    uint16_t s;
    asm volatile("movw %%cs, %w0" : "=r"(s));
    return s;
}
PC_INLINE uint16_t data_seg() {
    uint16_t s;
    asm volatile("movw %%ds, %w0" : "=r"(s));
    return s;
}

// The running image, addressed through CS.
PC_INLINE uint8_t image_read8(uint16_t off) {
    uint8_t v;
    asm volatile("movb %%cs:(%w1), %0" : "=q"(v) : "b"(off) : "memory");
    return v;
}
PC_INLINE uint16_t image_read16(uint16_t off) {
    uint16_t v;
    asm volatile("movw %%cs:(%w1), %w0" : "=r"(v) : "b"(off) : "memory");
    return v;
}
PC_INLINE uint32_t image_read32(uint16_t off) {
    uint32_t v;
    asm volatile("movl %%cs:(%w1), %0" : "=r"(v) : "b"(off) : "memory");
    return v;
}
PC_INLINE void image_write8(uint16_t off, uint8_t v) {
    asm volatile("movb %1, %%cs:(%w0)" : : "b"(off), "q"(v) : "memory");
}
PC_INLINE void image_write16(uint16_t off, uint16_t v) {
    asm volatile("movw %w1, %%cs:(%w0)" : : "b"(off), "r"(v) : "memory");
}
PC_INLINE void image_write32(uint16_t off, uint32_t v) {
    asm volatile("movl %1, %%cs:(%w0)" : : "b"(off), "r"(v) : "memory");
}

// Constants kept in the code segment (the resident image has no DS).
PC_INLINE uint8_t code_read8(const void* p) {
    return image_read8(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)));
}
PC_INLINE uint16_t code_read16(const void* p) {
    return image_read16(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)));
}
PC_INLINE void copy_from_code(FarPtr dst, const void* src, uint16_t n) {
    far_copy(dst, FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(src)), code_seg()}, n);
}

PC_INLINE FarPtr far_of(const void* p) {
    return FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), data_seg()};
}

PC_INLINE uint8_t in8(uint16_t port) {
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}
PC_INLINE void out8(uint16_t port, uint8_t v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }
PC_INLINE void out16(uint16_t port, uint16_t v) { asm volatile("outw %w0, %w1" : : "a"(v), "Nd"(port)); }

PC_INLINE void interrupts_off() { asm volatile("cli" ::: "memory"); }
PC_INLINE void interrupts_on() { asm volatile("sti" ::: "memory"); }

}  // namespace pc

// Software interrupts through the register record (platform/dos/soft_int.S).
extern "C" void pc_int21(pc::Regs* r);
extern "C" void pc_int10(pc::Regs* r);
extern "C" void pc_int67(pc::Regs* r);
extern "C" uint16_t pc_psp_segment;

namespace pc {
inline void int21(Regs& r) { pc_int21(&r); }
inline void int10(Regs& r) { pc_int10(&r); }
inline void int67(Regs& r) { pc_int67(&r); }
inline uint16_t psp_seg() { return pc_psp_segment; }
}  // namespace pc

// A buffer of the program's own data that DOS or a far pointer must reach.
// Declared in a header it is still one buffer for the whole program.
#define PC_PROGRAM_BUFFER(type, name, count) \
    inline type name##_storage_[count];      \
    inline type* name() { return name##_storage_; }
