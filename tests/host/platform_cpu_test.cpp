// The simulated PC's core: real-mode code out of the machine's memory,
// INT through the vector table to the host ROM, the timer's INT 08h and
// nested calls of a program's handler from a host device.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/sim/bios.h"
#include "platform/sim/cpu.h"
#include "platform/sim/dos.h"
#include "platform/sim/exe.h"

namespace {

constexpr uint16_t code_seg = 0x2000;

void put_code(uint16_t off, std::initializer_list<uint8_t> bytes) {
    sim::Machine& m = sim::machine();
    for (uint8_t b : bytes) m.at(code_seg, off++) = b;
}

sim::CpuRegs at_code(uint16_t ip) {
    sim::CpuRegs r;
    r.cs = code_seg, r.eip = ip, r.ss = 0x3000, r.esp = 0x1000, r.ds = r.es = code_seg, r.eflags = 0x0202;
    return r;
}

// A service's result flags come back in the caller's flags; the rest of
// the caller's flags (interrupt, direction) and the high halves of its
// 32-bit registers stay as they were.
TEST(Cpu, IntReachesTheHostDeviceThroughTheVectorAndKeepsTheCallersState) {
    struct Answer : sim::Device {
        bool interrupt(uint8_t number, pc::Regs& r) override {
            if (number != 0x60) return false;
            r.bx = static_cast<uint16_t>(r.ax + 1);
            r.flags |= pc::flag_carry;
            return true;
        }
    };
    sim::boot();
    sim::machine().add<Answer>();
    put_code(0, {0xFD,                                       // std
                 0x66, 0xBB, 0x00, 0x00, 0x34, 0x12,         // mov ebx, 12340000h
                 0xB8, 0x41, 0x00,                           // mov ax, 41h
                 0xF8,                                       // clc
                 0xCD, 0x60,                                 // int 60h
                 0xEB, 0xFE});                               // jmp $ (at 000Dh)
    sim::Cpu& cpu = sim::machine().cpu();
    cpu.set_regs(at_code(0));
    cpu.run(100000, [&] { return cpu.regs().cs == code_seg && cpu.regs().eip == 0x0D; });
    sim::CpuRegs r = cpu.regs();
    EXPECT_EQ(r.ebx, 0x12340042u);
    EXPECT_TRUE(r.eflags & pc::flag_carry);
    EXPECT_TRUE(r.eflags & 0x0400) << "direction flag kept";
    EXPECT_TRUE(r.eflags & 0x0200) << "interrupt flag kept";
    EXPECT_EQ(r.esp, 0x1000u);
}

// The timer's IRQ 0 is an INT 08h taken by the handler the vector names,
// only while interrupts are enabled; HLT waits for it.
TEST(Cpu, TimerTicksReachTheProgramsHandlerOnlyWithInterruptsOn) {
    sim::boot();
    sim::Machine& m = sim::machine();
    sim::Bios& bios = *m.find<sim::Bios>();
    put_code(0, {0xFA,                          // cli
                 0xB9, 0x00, 0x10,              // mov cx, 1000h
                 0xE2, 0xFE,                    // loop $: longer than a tick
                 0x2E, 0xA1, 0x00, 0x02,        // mov ax, cs:[200h]
                 0x2E, 0xA3, 0x02, 0x02,        // mov cs:[202h], ax: the count with interrupts off
                 0xFB,                          // sti
                 0xF4, 0xF4, 0xF4,              // hlt x3
                 0xEB, 0xFE});                  // jmp $ (at 0012h)
    put_code(0x100, {0x2E, 0xFF, 0x06, 0x00, 0x02,                                  // inc word cs:[200h]
                     0xEA, 0x08, 0xF0, 0x00, 0xF0});                                // jmp far F000:F008
    m.write16(0, 0x08 * 4, 0x0100);
    m.write16(0, 0x08 * 4 + 2, code_seg);
    sim::Cpu& cpu = m.cpu();
    cpu.set_regs(at_code(0));
    cpu.run(1000000, [&] { return cpu.regs().cs == code_seg && cpu.regs().eip == 0x12; });
    EXPECT_EQ(m.read16(code_seg, 0x202), 0) << "no tick while interrupts were off";
    uint16_t ticks = m.read16(code_seg, 0x200);
    EXPECT_GE(ticks, 3) << "each HLT waited for a tick";
    EXPECT_EQ(bios.tick_count(), ticks) << "each went on to the BIOS's handler";
}

// A host device that raises an interrupt of its own (as DOS raises
// INT 24h) runs the program's handler on the core and gets its registers;
// the interrupted code's registers are as they were.
TEST(Cpu, HostDeviceCallsTheProgramsHandler) {
    struct RaisesSixtyOne : sim::Device {
        uint16_t answer = 0;
        bool interrupt(uint8_t number, pc::Regs& r) override {
            if (number != 0x60) return false;
            pc::Regs q{};
            q.ax = 0x0005;
            sim::machine().cpu().call_vector(0x61, q);
            answer = q.ax;
            r.ax = 0x7777;
            return true;
        }
    };
    sim::boot();
    sim::Machine& m = sim::machine();
    RaisesSixtyOne& dev = m.add<RaisesSixtyOne>();
    put_code(0, {0x66, 0xBE, 0x78, 0x56, 0x34, 0x12,   // mov esi, 12345678h
                 0xCD, 0x60,                           // int 60h
                 0xEB, 0xFE});                         // jmp $ (at 0008h)
    put_code(0x100, {0xD1, 0xE0,                       // shl ax, 1
                     0xBE, 0x00, 0x00,                 // mov si, 0
                     0xCF});                           // iret
    m.write16(0, 0x61 * 4, 0x0100);
    m.write16(0, 0x61 * 4 + 2, code_seg);
    sim::Cpu& cpu = m.cpu();
    cpu.set_regs(at_code(0));
    cpu.run(100000, [&] { return cpu.regs().cs == code_seg && cpu.regs().eip == 0x08; });
    EXPECT_EQ(dev.answer, 10);
    EXPECT_EQ(cpu.regs().eax & 0xFFFF, 0x7777u);
    EXPECT_EQ(cpu.regs().esi, 0x12345678u);
    // A vector still at the ROM's own entry, with no device behind it.
    pc::Regs q{};
    EXPECT_FALSE(cpu.call_vector(0x62, q));
}

TEST(Cpu, VsnapHelpRunsOnTheCore) {
    sim::boot();
    sim::ProgramSetup setup;
    setup.tail = " /?";
    sim::RunResult r = sim::run_exe_file(VSNAP_EXE, setup);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("Torvanelworks VSNAP"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// What a device sees of the interrupt flag at each port access, whatever
// the instructions before the access (flag-setting shifts included).
TEST(Cpu, DevicesSeeTheInterruptFlagOfEachAccess) {
    struct Port : sim::Device {
        std::vector<bool> seen;
        bool port_in(uint16_t port, uint8_t& v) override {
            if (port != 0x99) return false;
            seen.push_back(sim::machine().interrupts_enabled);
            v = 0;
            return true;
        }
    };
    sim::boot();
    sim::Machine& m = sim::machine();
    Port& dev = m.add<Port>();
    put_code(0, {0xFA,                    // cli
                 0xE8, 0x06, 0x00,        // call sub (000Ah)
                 0xFB,                    // sti
                 0xE8, 0x02, 0x00,        // call sub
                 0xEB, 0xFE,              // jmp $ (at 0008h)
                 0xB0, 0x03,              // sub: mov al, 3
                 0xD0, 0xE0,              //      shl al, 1
                 0xE4, 0x99,              //      in al, 99h
                 0xC0, 0xE0, 0x02,        //      shl al, 2
                 0xE4, 0x99,              //      in al, 99h
                 0xC3});                  //      ret
    sim::Cpu& cpu = m.cpu();
    cpu.set_regs(at_code(0));
    cpu.run(100000, [&] { return cpu.regs().cs == code_seg && cpu.regs().eip == 0x08; });
    EXPECT_EQ(dev.seen, (std::vector<bool>{false, false, true, true}));
}

}  // namespace
