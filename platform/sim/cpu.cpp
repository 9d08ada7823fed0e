/*
 * Runs real-mode code on a Unicorn x86 core that works in the Machine's memory. The core calls
 * back for port and video memory accesses, stores, interrupts and block starts, and the callbacks
 * pass these on to the Machine and its devices. An INT goes through the vector in memory: a
 * program's handler runs on the core, while an untouched vector leads to a ROM entry where a
 * device answers. The calls and runs offered here share one loop of short slices, which delivers
 * interrupts, keeps the timer and rethrows what a callback threw. The ROM entries and vectors must
 * be installed first.
 */
#include "platform/sim/cpu.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/machine.h"

namespace sim {

namespace {

constexpr uint32_t flag_if = 0x0200;
constexpr uint32_t flag_tf = 0x0100;
// The flags a BIOS or DOS service reports in (CF PF AF ZF SF OF); the
// rest of the caller's flags come back as they were.
constexpr uint16_t result_flags = 0x08D5;
// Steps are counted at block starts, not per instruction. This bounds how long a pending interrupt
// or an `until` condition normally waits to be noticed.
constexpr uint32_t slice_steps = 64;

uint32_t rom_linear(uint16_t off) { return linear(rom_seg, off); }

// Aborts instead of throwing; it is also reached from callbacks, where an exception would have to
// cross the core's C frames.
void check(uc_err e, const char* what) {
    if (e == UC_ERR_OK) return;
    std::fprintf(stderr, "sim: %s: %s\n", what, uc_strerror(e));
    std::abort();
}

Cpu* cpu_of(void* user_data) { return static_cast<Cpu*>(user_data); }

void hook_rom(uc_engine*, uint64_t address, uint32_t, void* e) { cpu_of(e)->on_rom(static_cast<uint32_t>(address)); }
void hook_int(uc_engine*, uint32_t number, void* e) { cpu_of(e)->on_int(number); }
// A wide read is made of byte reads at consecutive ports, the lowest port giving the lowest byte.
uint32_t hook_in(uc_engine*, uint32_t port, int size, void* e) {
    auto* c = cpu_of(e);
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint32_t(c->on_in(static_cast<uint16_t>(port + i))) << (8 * i);
    return v;
}
// The low byte goes out first, which indexed registers depend on: the word 0F02h to port 3C4h
// writes index 02h there, then data 0Fh to 3C5h.
void hook_out(uc_engine*, uint32_t port, int size, uint32_t value, void* e) {
    auto* c = cpu_of(e);
    for (int i = 0; i < size; ++i) c->on_out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
}
uint64_t hook_mmio_read(uc_engine*, uint64_t offset, unsigned size, void* e) {
    auto* c = cpu_of(e);
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= uint64_t(c->mmio_read(static_cast<uint32_t>(0xA0000 + offset + i))) << (8 * i);
    return v;
}
void hook_mmio_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* e) {
    auto* c = cpu_of(e);
    for (unsigned i = 0; i < size; ++i)
        c->mmio_write(static_cast<uint32_t>(0xA0000 + offset + i), static_cast<uint8_t>(value >> (8 * i)));
}
void hook_block(uc_engine*, uint64_t address, uint32_t, void* e) { cpu_of(e)->on_block(static_cast<uint32_t>(address)); }
void hook_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* e) {
    cpu_of(e)->on_ram_write(static_cast<uint32_t>(address), size, value);
}
void hook_instruction(uc_engine*, uint64_t, uint32_t, void* f) { (*static_cast<std::function<void()>*>(f))(); }

}  // namespace

CpuFault::CpuFault(const char* what, uint16_t cs_, uint16_t ip_)
    : std::runtime_error([&] {
          char text[160];
          std::snprintf(text, sizeof text, "%s at %04X:%04X", what, cs_, ip_);
          return std::string(text);
      }()),
      cs(cs_),
      ip(ip_) {}

// Gives each vector a one-byte IRET of its own, so that the address alone tells on_rom which
// interrupt was called. It overwrites the whole vector table, so handlers must be hooked in
// afterwards.
void install_rom(Machine& m) {
    for (unsigned n = 0; n < 256; ++n) {
        m.at(rom_seg, rom_entry(static_cast<uint8_t>(n))) = 0xCF;   // IRET
        m.write16(0, static_cast<uint16_t>(n * 4), rom_entry(static_cast<uint8_t>(n)));
        m.write16(0, static_cast<uint16_t>(n * 4 + 2), rom_seg);
    }
    m.at(rom_seg, rom_return_off) = 0xF4;   // never executed: nested calls stop here
}

Cpu::Cpu(Machine& m) : m_(m) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
    // The core uses the Machine's bytes in place, so both sides see each other's writes; the
    // buffer must not move while the core is open.
    check(uc_mem_map_ptr(uc_, 0, 0xA0000, UC_PROT_ALL, &m.memory[0]), "map low memory");
    // Video memory is not mapped as plain memory, so that accesses reach the Machine byte by byte
    // through the callbacks.
    check(uc_mmio_map(uc_, 0xA0000, 0x20000, hook_mmio_read, this, hook_mmio_write, this), "map video memory");
    // The range ends at 10FFFFh, past the first megabyte, because FFFF:FFFF is linear 10FFEFh.
    check(uc_mem_map_ptr(uc_, 0xC0000, 0x50000, UC_PROT_ALL, &m.memory[0xC0000]), "map high memory");
    auto add = [&](int type, void* callback, uint64_t begin, uint64_t end, int instruction = 0) {
        uc_hook h;
        check(instruction ? uc_hook_add(uc_, &h, type, callback, this, begin, end, instruction)
                          : uc_hook_add(uc_, &h, type, callback, this, begin, end),
              "hook");
    };
    add(UC_HOOK_CODE, reinterpret_cast<void*>(hook_rom), rom_linear(rom_vector_base), rom_linear(rom_vector_base + 0xFF));
    // A begin above the end, here 1 and 0, makes a Unicorn hook apply to every address.
    add(UC_HOOK_INTR, reinterpret_cast<void*>(hook_int), 1, 0);
    add(UC_HOOK_INSN, reinterpret_cast<void*>(hook_in), 1, 0, UC_X86_INS_IN);
    add(UC_HOOK_INSN, reinterpret_cast<void*>(hook_out), 1, 0, UC_X86_INS_OUT);
    add(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(hook_write), 0, 0x10FFFF);
    add(UC_HOOK_BLOCK, reinterpret_cast<void*>(hook_block), 1, 0);
    next_tick_ = steps_per_tick;
}

Cpu::~Cpu() { uc_close(uc_); }

void Cpu::on_instruction(uint32_t linear, std::function<void()> f) {
    // The core keeps the raw pointer to the function, so each one is allocated separately and
    // stays put when the vector grows.
    instruction_hooks_.push_back(std::make_unique<std::function<void()>>(std::move(f)));
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_instruction), instruction_hooks_.back().get(),
                      linear, linear),
          "instruction hook");
}

uint32_t Cpu::reg(int id) const {
    uint32_t v = 0;
    check(uc_reg_read(uc_, id, &v), "register read");
    return v;
}

void Cpu::set_reg(int id, uint32_t v) { check(uc_reg_write(uc_, id, &v), "register write"); }

CpuRegs Cpu::regs() const {
    CpuRegs r;
    r.eax = reg(UC_X86_REG_EAX), r.ebx = reg(UC_X86_REG_EBX), r.ecx = reg(UC_X86_REG_ECX), r.edx = reg(UC_X86_REG_EDX);
    r.esi = reg(UC_X86_REG_ESI), r.edi = reg(UC_X86_REG_EDI), r.ebp = reg(UC_X86_REG_EBP), r.esp = reg(UC_X86_REG_ESP);
    r.cs = static_cast<uint16_t>(reg(UC_X86_REG_CS)), r.ds = static_cast<uint16_t>(reg(UC_X86_REG_DS));
    r.es = static_cast<uint16_t>(reg(UC_X86_REG_ES)), r.fs = static_cast<uint16_t>(reg(UC_X86_REG_FS));
    r.gs = static_cast<uint16_t>(reg(UC_X86_REG_GS)), r.ss = static_cast<uint16_t>(reg(UC_X86_REG_SS));
    r.eip = reg(UC_X86_REG_EIP), r.eflags = reg(UC_X86_REG_EFLAGS);
    return r;
}

void Cpu::set_regs(const CpuRegs& r) {
    set_reg(UC_X86_REG_EAX, r.eax), set_reg(UC_X86_REG_EBX, r.ebx), set_reg(UC_X86_REG_ECX, r.ecx);
    set_reg(UC_X86_REG_EDX, r.edx), set_reg(UC_X86_REG_ESI, r.esi), set_reg(UC_X86_REG_EDI, r.edi);
    set_reg(UC_X86_REG_EBP, r.ebp), set_reg(UC_X86_REG_ESP, r.esp);
    set_reg(UC_X86_REG_DS, r.ds), set_reg(UC_X86_REG_ES, r.es), set_reg(UC_X86_REG_FS, r.fs);
    set_reg(UC_X86_REG_GS, r.gs), set_reg(UC_X86_REG_SS, r.ss);
    set_reg(UC_X86_REG_EFLAGS, r.eflags);
    set_reg(UC_X86_REG_CS, r.cs), set_reg(UC_X86_REG_EIP, r.eip);
}

bool Cpu::interrupt_flag() const { return reg(UC_X86_REG_EFLAGS) & flag_if; }

// CLI, STI and POPF run inside the core without a callback, so the Machine's copy goes stale and
// is refreshed before a device or store observer is called.
void Cpu::sync_interrupt_flag() { m_.interrupts_enabled = interrupt_flag(); }

void Cpu::push16(uint16_t v) {
    // SP wraps within 16 bits, from 0000h to FFFEh, and the upper half of ESP is kept.
    uint16_t sp = static_cast<uint16_t>(reg(UC_X86_REG_ESP) - 2);
    set_reg(UC_X86_REG_ESP, (reg(UC_X86_REG_ESP) & 0xFFFF0000u) | sp);
    m_.write16(static_cast<uint16_t>(reg(UC_X86_REG_SS)), sp, v);
}

uint16_t Cpu::pop16() {
    uint16_t sp = static_cast<uint16_t>(reg(UC_X86_REG_ESP));
    uint16_t v = m_.read16(static_cast<uint16_t>(reg(UC_X86_REG_SS)), sp);
    set_reg(UC_X86_REG_ESP, (reg(UC_X86_REG_ESP) & 0xFFFF0000u) | static_cast<uint16_t>(sp + 2));
    return v;
}

// What INT does in real mode: flags, CS and IP onto the stack, IF and TF
// clear, CS:IP from the vector.
void Cpu::enter_interrupt(uint8_t number, uint32_t return_eip) {
    // Read before IF and TF are cleared: the stacked copy is what lets IRET bring the caller's
    // interrupt state back.
    uint32_t flags = reg(UC_X86_REG_EFLAGS);
    push16(static_cast<uint16_t>(flags));
    push16(static_cast<uint16_t>(reg(UC_X86_REG_CS)));
    push16(static_cast<uint16_t>(return_eip));
    set_reg(UC_X86_REG_EFLAGS, flags & ~(flag_if | flag_tf));
    set_reg(UC_X86_REG_CS, m_.read16(0, static_cast<uint16_t>(number * 4 + 2)));
    set_reg(UC_X86_REG_EIP, m_.read16(0, static_cast<uint16_t>(number * 4)));
}

// Holds an exception until the core has returned, when run_slices rethrows it. The first one wins,
// since later ones may only follow from it.
void Cpu::stop_with(std::exception_ptr e) {
    if (!error_) error_ = e;
    uc_emu_stop(uc_);
}

void Cpu::on_int(uint32_t number) {
    uint32_t eip = reg(UC_X86_REG_EIP);
    // These two end the run as faults without consulting the vector table.
    if (number == 0 || number == 6) {
        stop_with(std::make_exception_ptr(CpuFault{number ? "invalid instruction" : "divide error",
                                                   static_cast<uint16_t>(reg(UC_X86_REG_CS)), static_cast<uint16_t>(eip)}));
        return;
    }
    enter_interrupt(static_cast<uint8_t>(number), eip);
}

// A vector's ROM entry: the host device answers with the caller's
// registers before the entry's IRET runs; the service's result flags go
// into the flags that the IRET takes back.  (The core ignores changes of
// CS:IP made here, so the return is always the IRET's.)
void Cpu::on_rom(uint32_t address) {
    uint8_t number = static_cast<uint8_t>(address - rom_linear(rom_vector_base));
    uint16_t ss = static_cast<uint16_t>(reg(UC_X86_REG_SS));
    uint16_t sp = static_cast<uint16_t>(reg(UC_X86_REG_ESP));
    // The frame holds IP at SP, CS at SP+2 and the flags at SP+4. The flags word is rewritten at
    // the end with only the result bits replaced: stacked 0246h and a service's 0001h give 0202h |
    // 0001h = 0203h, so IF survives.
    uint16_t stacked_flags = m_.read16(ss, static_cast<uint16_t>(sp + 4));
    pc::Regs r{};
    r.ax = static_cast<uint16_t>(reg(UC_X86_REG_EAX)), r.bx = static_cast<uint16_t>(reg(UC_X86_REG_EBX));
    r.cx = static_cast<uint16_t>(reg(UC_X86_REG_ECX)), r.dx = static_cast<uint16_t>(reg(UC_X86_REG_EDX));
    r.si = static_cast<uint16_t>(reg(UC_X86_REG_ESI)), r.di = static_cast<uint16_t>(reg(UC_X86_REG_EDI));
    r.bp = static_cast<uint16_t>(reg(UC_X86_REG_EBP)), r.ds = static_cast<uint16_t>(reg(UC_X86_REG_DS));
    r.es = static_cast<uint16_t>(reg(UC_X86_REG_ES)), r.flags = stacked_flags;
    // Entering the interrupt cleared IF in the core, so the device is shown the caller's setting
    // from the stack.
    m_.interrupts_enabled = stacked_flags & flag_if;
    try {
        // An INT 21h function that nobody answers fails as DOS's own do;
        // any other vector's ROM entry is a plain IRET.
        if (!m_.dispatch(number, r) && number == 0x21) {
            r.flags |= pc::flag_carry;
            r.ax = 1;
        }
    } catch (...) {
        stop_with(std::current_exception());
        return;
    }
    // Services work on 16-bit registers; the upper halves stay the caller's.
    auto low = [&](int id, uint16_t v) { set_reg(id, (reg(id) & 0xFFFF0000u) | v); };
    low(UC_X86_REG_EAX, r.ax), low(UC_X86_REG_EBX, r.bx), low(UC_X86_REG_ECX, r.cx), low(UC_X86_REG_EDX, r.dx);
    low(UC_X86_REG_ESI, r.si), low(UC_X86_REG_EDI, r.di), low(UC_X86_REG_EBP, r.bp);
    set_reg(UC_X86_REG_DS, r.ds), set_reg(UC_X86_REG_ES, r.es);
    // The entry's own IRET returns; it takes the result flags with it.
    m_.write16(ss, static_cast<uint16_t>(sp + 4),
               static_cast<uint16_t>((stacked_flags & ~result_flags) | (r.flags & result_flags)));
}

uint8_t Cpu::on_in(uint16_t port) {
    sync_interrupt_flag();
    try {
        return m_.port_in(port);
    } catch (...) {
        stop_with(std::current_exception());
        // Only fills the register; the run is already being stopped.
        return 0xFF;
    }
}

void Cpu::on_out(uint16_t port, uint8_t value) {
    sync_interrupt_flag();
    try {
        m_.port_out(port, value);
    } catch (...) {
        stop_with(std::current_exception());
    }
}

uint8_t Cpu::mmio_read(uint32_t address) {
    sync_interrupt_flag();
    return m_.load_linear(address);
}

void Cpu::mmio_write(uint32_t address, uint8_t value) {
    sync_interrupt_flag();
    m_.store_linear(address, value);
}

void Cpu::on_ram_write(uint32_t address, int size, int64_t value) {
    // Video memory is left out because its stores arrive through mmio_write.
    if (!m_.on_store || (address >= 0xA0000 && address < 0xC0000)) return;
    sync_interrupt_flag();
    for (int i = 0; i < size; ++i) m_.on_store(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

// The core stops between blocks; the block's start is where to go on
// (the EIP it leaves after such a stop is not to be trusted), and the
// block is seen again then.  Never at a ROM entry: its hook would run
// once now and again on the way on.
void Cpu::on_block(uint32_t address) {
    // The comparison is >= because a stop passed over at a ROM entry has to be taken at a later
    // block. A block stopped at is counted now and again on resuming, but the observer below sees
    // it only once.
    if (++executed_ >= stop_at_ &&
        !(address >= rom_linear(rom_vector_base) && address <= rom_linear(rom_vector_base + 0xFF))) {
        slice_over_ = true;
        resume_at_ = address;
        uc_emu_stop(uc_);
        return;
    }
    if (block_observer_) block_observer_(block_context_, address);
}

void Cpu::deliver_interrupts() {
    if (!pending_irqs_ || !interrupt_flag()) return;
    int line = pending_irqs_ & 1 ? 0 : 1;
    pending_irqs_ &= ~(1u << line);
    enter_interrupt(static_cast<uint8_t>(0x08 + line), reg(UC_X86_REG_EIP));
}

void Cpu::run_slices(uint64_t limit, uint32_t stop_linear, const std::function<bool()>& until) {
    uint64_t end = executed_ + limit;
    bool was_clock = m_.cpu_clock;
    m_.cpu_clock = true;
    // Puts the clock flag back on every way out, exceptions included; a nested run finds it set
    // and leaves it set.
    struct Restore {
        Machine& m;
        bool clock;
        ~Restore() { m.cpu_clock = clock; }
    } restore{m_, was_clock};
    for (;;) {
        deliver_interrupts();
        uint32_t pc = linear(static_cast<uint16_t>(reg(UC_X86_REG_CS)), 0) + reg(UC_X86_REG_EIP);
        // Tested after interrupts are delivered, so one that is due at the stop address is still
        // handled before the return.
        if (pc == stop_linear) return;
        if (until && until()) return;
        // Comes after both tests above, so a run that reaches its goal on the last allowed step is
        // no fault.
        if (executed_ >= end)
            throw CpuFault{"step limit reached", static_cast<uint16_t>(reg(UC_X86_REG_CS)),
                           static_cast<uint16_t>(reg(UC_X86_REG_EIP))};
        uint64_t slice_end = executed_ + slice_steps;
        // The slice ends at the tick if that comes first: at step 100 with a tick due at 130, it
        // stops at 130 and not at 164.
        stop_at_ = next_tick_ < slice_end ? next_tick_ : slice_end;
        if (stop_at_ <= executed_) stop_at_ = executed_ + 1;
        slice_over_ = false;
        uc_err e = uc_emu_start(uc_, pc, stop_linear, 0, 0);
        // The block address is linear, so the base of CS comes off: 12350h with CS 1234h gives EIP
        // 0010h.
        if (slice_over_ && !error_)
            set_reg(UC_X86_REG_EIP, resume_at_ - linear(static_cast<uint16_t>(reg(UC_X86_REG_CS)), 0));
        // The core stops by itself only at HLT, which waits for the next
        // interrupt: time runs on to the next tick.
        uint32_t at = linear(static_cast<uint16_t>(reg(UC_X86_REG_CS)), 0) + reg(UC_X86_REG_EIP);
        if (e == UC_ERR_OK && !slice_over_ && !error_ && at != stop_linear) {
            // With IF clear no interrupt could be delivered to end the wait, so the program would
            // hang here.
            if (!interrupt_flag()) {
                throw CpuFault{"HLT with interrupts disabled", static_cast<uint16_t>(reg(UC_X86_REG_CS)),
                               static_cast<uint16_t>(reg(UC_X86_REG_EIP))};
            }
            // Skipping ahead makes the tick below due at once, and its interrupt wakes the program
            // on the next round. The skipped steps count towards the limit.
            if (executed_ < next_tick_) executed_ = next_tick_;
        }
        if (error_) {
            std::exception_ptr x = error_;
            // Cleared before the throw, or the next run would fail with the same exception.
            error_ = nullptr;
            std::rethrow_exception(x);
        }
        if (e != UC_ERR_OK)
            throw CpuFault{uc_strerror(e), static_cast<uint16_t>(reg(UC_X86_REG_CS)), static_cast<uint16_t>(reg(UC_X86_REG_EIP))};
        if (executed_ >= next_tick_) {
            request_irq(0);
            // Counts from the time the tick was due, not from when it was noticed, so lateness
            // does not add up.
            next_tick_ += steps_per_tick;
        }
    }
}

// The stop address lies far above anything real mode can reach, so only `until`, the limit or a
// fault ends the run.
void Cpu::run(uint64_t limit, const std::function<bool()>& until) { run_slices(limit, 0xFFFFFFFFu, until); }

void Cpu::run_for(uint64_t count) {
    uint64_t end = executed_ + count;
    // The condition is looked at only between slices, so the run may overshoot: 100 steps from 0,
    // with no tick or ROM entry in the way, end at 128. The extra slice in the limit keeps that
    // from being a fault.
    run(count + slice_steps, [&] { return executed_ >= end; });
}

// Issues an interrupt on behalf of host code. An untouched vector goes straight to the devices,
// and the result tells whether one answered. A hooked one runs on the core, on the stack SS:ESP
// currently points to, and counts as answered. The core's registers are put back either way, also
// after an exception.
bool Cpu::call_vector(uint8_t number, pc::Regs& r) {
    uint16_t off = m_.read16(0, static_cast<uint16_t>(number * 4));
    uint16_t seg = m_.read16(0, static_cast<uint16_t>(number * 4 + 2));
    if (seg == rom_seg && off == rom_entry(number)) return m_.dispatch(number, r);
    CpuRegs saved = regs();
    CpuRegs in = saved;
    in.eax = (in.eax & 0xFFFF0000u) | r.ax, in.ebx = (in.ebx & 0xFFFF0000u) | r.bx;
    in.ecx = (in.ecx & 0xFFFF0000u) | r.cx, in.edx = (in.edx & 0xFFFF0000u) | r.dx;
    in.esi = (in.esi & 0xFFFF0000u) | r.si, in.edi = (in.edi & 0xFFFF0000u) | r.di;
    in.ebp = (in.ebp & 0xFFFF0000u) | r.bp, in.ds = r.ds, in.es = r.es;
    // Becomes the return address in the interrupt frame, so the handler's return lands on the stop
    // address.
    in.cs = rom_seg, in.eip = rom_return_off;
    set_regs(in);
    enter_interrupt(number, rom_return_off);
    try {
        run_slices(100000000, rom_linear(rom_return_off), {});
    } catch (...) {
        set_regs(saved);
        throw;
    }
    CpuRegs out = regs();
    // DS is not handed back, which keeps to the rule of the Regs record.
    r.ax = static_cast<uint16_t>(out.eax), r.bx = static_cast<uint16_t>(out.ebx), r.cx = static_cast<uint16_t>(out.ecx);
    r.dx = static_cast<uint16_t>(out.edx), r.si = static_cast<uint16_t>(out.esi), r.di = static_cast<uint16_t>(out.edi);
    r.bp = static_cast<uint16_t>(out.ebp), r.es = out.es, r.flags = static_cast<uint16_t>(out.eflags);
    set_regs(saved);
    return true;
}

// The caller supplies a usable SS:ESP in r; its CS:IP is replaced by the return address that the
// routine's RETF takes. Unlike call_vector, this leaves the core's registers as the routine left
// them.
void Cpu::far_call(uint16_t seg, uint16_t off, CpuRegs& r) {
    r.cs = rom_seg, r.eip = rom_return_off;
    set_regs(r);
    push16(rom_seg);
    push16(rom_return_off);
    set_reg(UC_X86_REG_CS, seg);
    set_reg(UC_X86_REG_EIP, off);
    run_slices(100000000, rom_linear(rom_return_off), {});
    r = regs();
}

// Calls a routine that takes 32-bit stack slots and a 32-bit return address. Arguments go on from
// last to first, so on entry the return address is at ESP, the first argument at ESP+4 and the
// second at ESP+8. The routine must not run through return_off itself, as the run ends there.
uint32_t Cpu::near_call(uint16_t off, std::initializer_list<uint32_t> args, CpuRegs& r, uint16_t return_off) {
    r.eip = off;
    set_regs(r);
    auto push32 = [&](uint32_t v) {
        // High half first, so that the low half ends up at the lower address, as a 32-bit push
        // leaves it.
        push16(static_cast<uint16_t>(v >> 16));
        push16(static_cast<uint16_t>(v));
    };
    for (auto it = args.end(); it != args.begin();) push32(*--it);
    push32(return_off);
    run_slices(100000000, linear(r.cs, return_off), {});
    r = regs();
    // The caller takes its arguments off again.
    r.esp += 4 * static_cast<uint32_t>(args.size());
    return r.eax;
}

}  // namespace sim
