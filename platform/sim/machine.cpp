/*
 * Holds the current machine and routes what the program does to it. Calls in pc:: go through
 * machine(), which makes the machine on first use; ports and interrupts are offered to the devices
 * in list order until one answers, while memory accesses reach devices only inside the video
 * window and otherwise use the plain byte array. Port accesses, interrupts and reads of the BIOS
 * data area also tick the devices, which is how simulated time moves on.
 */
#include "platform/sim/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
std::unique_ptr<Machine> current;
}

// The highest address linear() can give is FFFF:FFFF = 10FFEFh, so the second byte of a word there
// is still inside the array.
Machine::Machine() : memory(0x110000, 0) {}

// The second byte comes from the next linear address, so offset FFFFh runs on past the segment;
// pc::peek16 wraps to offset 0 instead.
uint16_t Machine::read16(uint16_t seg, uint16_t off) const {
    uint32_t a = linear(seg, off);
    return static_cast<uint16_t>(memory[a] | memory[a + 1] << 8);
}

void Machine::write16(uint16_t seg, uint16_t off, uint16_t v) {
    uint32_t a = linear(seg, off);
    memory[a] = static_cast<uint8_t>(v);
    memory[a + 1] = static_cast<uint8_t>(v >> 8);
}

void Machine::write_bytes(uint16_t seg, uint16_t off, const void* data, size_t n) {
    std::memcpy(&memory[linear(seg, off)], data, n);
}

// Stops at a zero byte or at the end of memory, so text without a terminator cannot run past the
// array.
std::string Machine::read_text(uint16_t seg, uint16_t off) const {
    std::string s;
    for (uint32_t a = linear(seg, off); a < memory.size() && memory[a]; ++a) s += static_cast<char>(memory[a]);
    return s;
}

namespace {
bool in_device_window(uint32_t a) { return a >= 0xA0000 && a < 0xC0000; }
}  // namespace

uint8_t Machine::load8(uint16_t seg, uint16_t off) {
    uint32_t a = linear(seg, off);
    // A program that polls the BIOS data area (the tick count) lets time pass.
    if (a >= 0x400 && a < 0x500) tick();
    // The tick comes first, so a count that a device advances in memory is already new in this
    // read.
    return load_linear(a);
}

// Devices are asked only for A0000h to BFFFFh; an address there that none of them claims falls
// back to plain memory. Nothing ticks here, unlike in load8.
uint8_t Machine::load_linear(uint32_t a) {
    if (in_device_window(a)) {
        uint8_t v;
        for (auto& d : devices_)
            if (d->memory_read(a, v)) return v;
    }
    return memory[a];
}

void Machine::store8(uint16_t seg, uint16_t off, uint8_t value) {
    uint32_t a = linear(seg, off);
    // The hook belongs to this path alone: store_linear and direct writes to memory do not call
    // it.
    if (on_store) on_store(a, value);
    store_linear(a, value);
}

void Machine::store_linear(uint32_t a, uint8_t value) {
    if (in_device_window(a)) {
        for (auto& d : devices_)
            if (d->memory_write(a, value)) return;
    }
    memory[a] = value;
}

uint8_t Machine::port_in(uint16_t port) {
    tick();
    uint8_t v = 0xFF;
    for (auto& d : devices_)
        if (d->port_in(port, v)) return v;
    // A device that declines may still have changed v, so the value for an unclaimed port is given
    // afresh.
    return 0xFF;
}

void Machine::port_out(uint16_t port, uint8_t value) {
    tick();
    for (auto& d : devices_)
        if (d->port_out(port, value)) return;
}

bool Machine::dispatch(uint8_t number, pc::Regs& r) {
    tick();
    // The first device to return true ends the search, so the order in which devices were added
    // decides who answers when two handle the same interrupt.
    for (auto& d : devices_)
        if (d->interrupt(number, r)) return true;
    return false;
}

void Machine::interrupt(uint8_t number, pc::Regs& r) {
    if (dispatch(number, r)) return;
    // Nobody answered: report an invalid function the DOS way.
    r.flags |= pc::flag_carry;
    r.ax = 1;
}

Cpu& Machine::cpu() {
    if (!cpu_) cpu_ = std::make_unique<Cpu>(*this);
    return *cpu_;
}

void Machine::tick() {
    for (auto& d : devices_) d->tick();
}

void* Machine::program_buffer(const std::string& name, size_t bytes) {
    // A known name returns its first placement whatever size is asked for now, so each buffer
    // needs its own name and an unchanging size.
    for (auto& b : buffers_)
        if (b.name == name) return &at(ds, b.off);
    // Zero means that nothing has been placed in this run, which is why forget_program_buffers
    // sets it back to 0.
    if (next_buffer_off_ == 0) next_buffer_off_ = program_buffer_base;
    // The sum is made in size_t, because in 16 bits a large request would wrap and pass the test.
    if (size_t(next_buffer_off_) + bytes > 0xFFFF) {
        std::fprintf(stderr, "sim: program buffers exceed the segment\n");
        std::abort();
    }
    buffers_.push_back({name, next_buffer_off_});
    void* p = &at(ds, next_buffer_off_);
    // Rounds up to the next 16-byte boundary: after a 10-byte buffer at 4000h, the next one starts
    // at 4010h.
    next_buffer_off_ = static_cast<uint16_t>((next_buffer_off_ + bytes + 15) & ~15u);
    return p;
}

void Machine::forget_program_buffers() {
    buffers_.clear();
    next_buffer_off_ = 0;
}

Machine& machine() {
    if (!current) current = std::make_unique<Machine>();
    return *current;
}

Machine& reset() {
    // The old machine is destroyed here, so references to it, to its devices and to its program
    // buffers must not be used afterwards.
    current = std::make_unique<Machine>();
    return *current;
}

void* program_buffer(const char* name, size_t bytes) { return machine().program_buffer(name, bytes); }

}  // namespace sim

namespace pc {

using sim::machine;

uint8_t peek8(uint16_t seg, uint16_t off) { return machine().load8(seg, off); }
uint16_t peek16(uint16_t seg, uint16_t off) {
    // The offset wraps within the segment: a word at offset FFFFh takes its high byte from offset
    // 0.
    return static_cast<uint16_t>(peek8(seg, off) | peek8(seg, static_cast<uint16_t>(off + 1)) << 8);
}
uint32_t peek32(uint16_t seg, uint16_t off) {
    return peek16(seg, off) | uint32_t(peek16(seg, static_cast<uint16_t>(off + 2))) << 16;
}
void poke8(uint16_t seg, uint16_t off, uint8_t v) { machine().store8(seg, off, v); }
void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    // Low byte first, as two separate stores, so on_store sees two calls for each word.
    poke8(seg, off, static_cast<uint8_t>(v));
    poke8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}
void poke32(uint16_t seg, uint16_t off, uint32_t v) {
    poke16(seg, off, static_cast<uint16_t>(v));
    poke16(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(v >> 16));
}

// The simulated CPU runs nothing between the read and the write.
void set_bits8(uint16_t seg, uint16_t off, uint8_t bits) { poke8(seg, off, static_cast<uint8_t>(peek8(seg, off) | bits)); }
void clear_bits8(uint16_t seg, uint16_t off, uint8_t bits) {
    poke8(seg, off, static_cast<uint8_t>(peek8(seg, off) & ~bits));
}

// Byte by byte, with 16-bit offset wrap-around, as rep movsb does it.
void far_copy(FarPtr dst, FarPtr src, uint16_t n) {
    // Ascending order matters when the ranges overlap: in plain memory, a destination one byte
    // above the source fills the range with the first byte.
    for (uint16_t i = 0; i < n; ++i)
        poke8(dst.seg, static_cast<uint16_t>(dst.off + i), peek8(src.seg, static_cast<uint16_t>(src.off + i)));
}

// Here too n counts bytes, not dwords; far_copy_rows passes its row length in bytes.
void far_copy_dwords(FarPtr dst, FarPtr src, uint16_t n) { far_copy(dst, src, n); }

bool far_equal(FarPtr a, FarPtr b, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i)
        if (peek8(a.seg, static_cast<uint16_t>(a.off + i)) != peek8(b.seg, static_cast<uint16_t>(b.off + i)))
            return false;
    return true;
}

uint16_t code_seg() { return machine().cs; }
uint16_t data_seg() { return machine().ds; }
uint8_t image_read8(uint16_t off) { return peek8(code_seg(), off); }
uint16_t image_read16(uint16_t off) { return peek16(code_seg(), off); }
uint32_t image_read32(uint16_t off) { return peek32(code_seg(), off); }
void image_write8(uint16_t off, uint8_t v) { poke8(code_seg(), off, v); }
void image_write16(uint16_t off, uint16_t v) { poke16(code_seg(), off, v); }
void image_write32(uint16_t off, uint32_t v) { poke32(code_seg(), off, v); }

// Takes a host pointer, so the read goes straight to host memory, without devices or ticks.
uint8_t code_read8(const void* p) { return *static_cast<const uint8_t*>(p); }
uint16_t code_read16(const void* p) {
    auto b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}
void copy_from_code(FarPtr dst, const void* src, uint16_t n) {
    auto b = static_cast<const uint8_t*>(src);
    for (uint16_t i = 0; i < n; ++i) poke8(dst.seg, static_cast<uint16_t>(dst.off + i), b[i]);
}

// Turns a host pointer back into a simulated address by its distance from the start of the data
// segment. It accepts only storage within those 64 KiB, such as program buffers: the first one
// placed gives offset 4000h. Ordinary host variables abort the run.
FarPtr far_of(const void* p) {
    auto& m = machine();
    auto b = static_cast<const uint8_t*>(p);
    const uint8_t* base = &m.memory[sim::linear(m.ds, 0)];
    if (b < base || b >= base + 0x10000) {
        std::fprintf(stderr, "sim: far_of on storage outside the program's data segment\n");
        std::abort();
    }
    return FarPtr{static_cast<uint16_t>(b - base), m.ds};
}

uint8_t in8(uint16_t port) { return machine().port_in(port); }
void out8(uint16_t port, uint8_t v) { machine().port_out(port, v); }
void out16(uint16_t port, uint16_t v) {
    // Two byte writes, low byte to the lower port: out16(3C4h, 0F02h) sends 02h to 3C4h and then
    // 0Fh to 3C5h, the order an index and data register pair needs. Devices tick once for each
    // byte.
    out8(port, static_cast<uint8_t>(v));
    out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(v >> 8));
}
void interrupts_off() { machine().interrupts_enabled = false; }
void interrupts_on() { machine().interrupts_enabled = true; }

void int21(Regs& r) { machine().interrupt(0x21, r); }
void int10(Regs& r) { machine().interrupt(0x10, r); }
void int67(Regs& r) { machine().interrupt(0x67, r); }
uint16_t psp_seg() { return machine().psp; }

}  // namespace pc
