// The simulated PC behind platform/pc.h for host tests: 1 MiB of memory
// (plus the 64 KiB above it that segment arithmetic reaches), a list of
// devices that answer port accesses and software interrupts, and the
// state of the program being run.  Devices are the pieces of the model:
// DOS, the BIOS video services, the VGA, the expanded-memory manager; each
// lives in its own file.
#pragma once
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/cpu.h"

namespace sim {

inline uint32_t linear(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

struct Device {
    virtual ~Device() = default;
    // Each returns true when the device has answered.
    virtual bool port_in(uint16_t /*port*/, uint8_t& /*value*/) { return false; }
    virtual bool port_out(uint16_t /*port*/, uint8_t /*value*/) { return false; }
    virtual bool interrupt(uint8_t /*number*/, pc::Regs& /*r*/) { return false; }
    // Memory-mapped devices (the VGA window at A0000h) answer accesses to
    // their addresses; everything else is plain memory.
    virtual bool memory_read(uint32_t /*address*/, uint8_t& /*value*/) { return false; }
    virtual bool memory_write(uint32_t /*address*/, uint8_t /*value*/) { return false; }
    // Called once per port access or interrupt, so time can pass.
    virtual void tick() {}
};

// DOS's way of reporting a result: carry set and the error code in AX, or
// carry clear.
inline void set_carry(pc::Regs& r, uint16_t error) {
    r.flags |= pc::flag_carry;
    r.ax = error;
}
inline void clear_carry(pc::Regs& r) { r.flags &= static_cast<uint16_t>(~pc::flag_carry); }

// Thrown by DOS 4Ch and 31h: the simulated program has ended.
struct ProgramExit {
    uint8_t code;
    bool resident;
    uint16_t paragraphs;
};

class Machine {
public:
    Machine();

    std::vector<uint8_t> memory;  // 0x110000 bytes
    uint16_t cs = 0;              // segment the running image executes in
    uint16_t ds = 0;              // the program's data segment
    uint16_t psp = 0;
    bool interrupts_enabled = true;
    // True while code runs on the core: time is then its instruction
    // count and the timer's INT 08h, not the count of machine events.
    bool cpu_clock = false;
    std::string console;          // everything written to handles 1 and 2
    // Sees every store the program makes (pc::poke and friends), before
    // it lands: tests check when and with which interrupt state memory
    // was written.
    std::function<void(uint32_t address, uint8_t value)> on_store;

    uint8_t& at(uint16_t seg, uint16_t off) { return memory[linear(seg, off)]; }
    uint8_t read8(uint16_t seg, uint16_t off) const { return memory[linear(seg, off)]; }
    uint16_t read16(uint16_t seg, uint16_t off) const;
    void write16(uint16_t seg, uint16_t off, uint16_t v);
    void write_bytes(uint16_t seg, uint16_t off, const void* data, size_t n);
    std::string read_text(uint16_t seg, uint16_t off) const;

    template <class T, class... Args>
    T& add(Args&&... args) {
        devices_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T&>(*devices_.back());
    }
    // A device that must answer before those already added (for example
    // one that acts on a DOS call before the Dos device ends the run).
    template <class T, class... Args>
    T& add_first(Args&&... args) {
        devices_.insert(devices_.begin(), std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T&>(*devices_.front());
    }
    template <class T>
    T* find() {
        for (auto& d : devices_)
            if (auto* p = dynamic_cast<T*>(d.get())) return p;
        return nullptr;
    }

    // Accesses made by the program (pc::peek and friends): they reach
    // memory-mapped devices.  at() and read8() are the raw memory, for tests.
    uint8_t load8(uint16_t seg, uint16_t off);
    void store8(uint16_t seg, uint16_t off, uint8_t value);

    uint8_t load_linear(uint32_t address);
    void store_linear(uint32_t address, uint8_t value);

    // The processor, made on first use; it runs out of `memory`.
    Cpu& cpu();

    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);
    // A software interrupt from native code, answered by the devices; one
    // that none answers fails with carry and AX = 1, as DOS's do.
    void interrupt(uint8_t number, pc::Regs& r);
    // The same without that default: false when no device answered.
    bool dispatch(uint8_t number, pc::Regs& r);
    void tick();

    // Program buffers (PC_PROGRAM_BUFFER) of the current run.
    void* program_buffer(const std::string& name, size_t bytes);
    void forget_program_buffers();

private:
    std::unique_ptr<Cpu> cpu_;
    std::vector<std::unique_ptr<Device>> devices_;
    struct Buffer {
        std::string name;
        uint16_t off;
    };
    std::vector<Buffer> buffers_;
    uint16_t next_buffer_off_ = 0;
};

// The machine that pc:: calls reach.  reset() builds a new one.
Machine& machine();
Machine& reset();

// Offset in the program's segment from which program buffers are placed.
constexpr uint16_t program_buffer_base = 0x4000;

}  // namespace sim
