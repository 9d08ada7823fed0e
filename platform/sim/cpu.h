// The simulated PC's processor: an x86 core (unicorn, in 16-bit real
// mode) that runs real program bytes out of the machine's memory.  Every
// IN and OUT reaches the machine's devices, the VGA window at A0000h is
// the VGA device, and the BIOS and DOS are host devices behind a small
// ROM: vector n points at F000:F000+n, where one IRET stands and the core
// hands the interrupt to Machine::interrupt before executing it.  A
// program that hooks a vector and chains to the old one (PUSHF; CALL FAR)
// therefore reaches the host device exactly as a real BIOS would be.
//
// Time is counted in steps of the core: every `steps_per_tick` the
// timer raises IRQ 0, which the core delivers as INT 08h through the
// vector table whenever the interrupt flag allows, to whatever handler
// the vector names.  Key presses arrive the same way as IRQ 1 (INT 09h).
#pragma once
#include <stdint.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/pc.h"

struct uc_struct;

namespace sim {

class Machine;

// Where the host ROM lies.
constexpr uint16_t rom_seg = 0xF000;
constexpr uint16_t rom_vector_base = 0xF000;   // entry of vector n: F000:F000+n
constexpr uint16_t rom_return_off = 0xF100;    // where nested calls come back to
inline uint16_t rom_entry(uint8_t vector) { return static_cast<uint16_t>(rom_vector_base + vector); }

// The full register file of the core, for tests and loaders.
struct CpuRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0;
    uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
    uint32_t eip = 0, eflags = 0x0002;
};

// Thrown out of Cpu::run when the program on the core does what no PC
// survives: an invalid instruction, a divide error, or a run past its
// step limit.
struct CpuFault : std::runtime_error {
    CpuFault(const char* what, uint16_t cs, uint16_t ip);
    uint16_t cs, ip;
};

class Cpu {
public:
    explicit Cpu(Machine& m);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    CpuRegs regs() const;
    void set_regs(const CpuRegs& r);
    bool interrupt_flag() const;

    // Steps (basic blocks: straight runs of instructions, one per
    // iteration of a REP string instruction) executed so far: the
    // machine's clock.
    uint64_t steps() const { return executed_; }
    uint32_t steps_per_tick = 2000;

    // Runs from the current CS:IP until the program ends (a DOS 4Ch or
    // 31h, thrown on as ProgramExit), until `until` returns true (asked
    // between slices of a few dozen steps), or until `limit` steps have
    // run (CpuFault).  HLT lets time run on to the next tick.
    void run(uint64_t limit, const std::function<bool()>& until = {});
    // Runs for about `count` steps and returns.
    void run_for(uint64_t count);

    // Hardware interrupt request lines: 0 the timer, 1 the keyboard.
    void request_irq(int line) { pending_irqs_ |= 1u << line; }

    // Calls what vector `number` points at with `r`, as INT would, and
    // returns the registers the handler left (every field but ds).  False
    // when the vector still points at the ROM's own entry and no device
    // answered there.  Used by host devices that raise an interrupt of
    // their own (DOS's INT 24h, the keyboard's INT 05h).
    bool call_vector(uint8_t number, pc::Regs& r);

    // A far call of seg:off with `r`, returning when the routine does a
    // far return; for tests that call one routine of a loaded image.
    void far_call(uint16_t seg, uint16_t off, CpuRegs& r);
    // A near call of r.cs:off as GCC's 16-bit code makes one (CALLL: a
    // 32-bit return address, the arguments on the stack as 32-bit words),
    // returning EAX; the return address is r.cs:return_off, where the
    // core stops.
    uint32_t near_call(uint16_t off, std::initializer_list<uint32_t> args, CpuRegs& r, uint16_t return_off = 0xFFF0);

    // For tests that model another processor at one place of a program:
    // `f` runs each time the instruction at linear address `linear` is
    // about to execute.  Add it before that code first runs.
    void on_instruction(uint32_t linear, std::function<void()> f);

    // For coverage: `f(context, linear)` runs at the start of every basic
    // block the core executes, the ROM's entries included, once a block
    // however the core's slices fall.  None by default (one test a block).
    using BlockObserver = void (*)(void* context, uint32_t linear);
    void observe_blocks(BlockObserver f, void* context) { block_observer_ = f, block_context_ = context; }

    // Internal: the core's hooks.
    void on_rom(uint32_t address);
    void on_int(uint32_t number);
    uint8_t on_in(uint16_t port);
    void on_out(uint16_t port, uint8_t value);
    uint8_t mmio_read(uint32_t address);
    void mmio_write(uint32_t address, uint8_t value);
    void on_ram_write(uint32_t address, int size, int64_t value);
    void sync_interrupt_flag();
    void on_block(uint32_t address);

private:
    Machine& m_;
    uc_struct* uc_ = nullptr;
    uint64_t executed_ = 0;
    uint64_t next_tick_ = 0;
    uint64_t stop_at_ = 0;
    uint32_t pending_irqs_ = 0;
    std::exception_ptr error_;
    bool slice_over_ = false;
    uint32_t resume_at_ = 0;
    std::vector<std::unique_ptr<std::function<void()>>> instruction_hooks_;
    BlockObserver block_observer_ = nullptr;
    void* block_context_ = nullptr;

    void stop_with(std::exception_ptr e);
    void deliver_interrupts();
    void enter_interrupt(uint8_t number, uint32_t return_eip);
    void push16(uint16_t v);
    uint16_t pop16();
    void run_slices(uint64_t limit, uint32_t stop_linear, const std::function<bool()>& until);
    uint32_t reg(int id) const;
    void set_reg(int id, uint32_t v);
};

// Installs the host ROM: an IRET at each vector entry, the vector table
// pointing there, and the return point of nested calls.
void install_rom(Machine& m);

}  // namespace sim
