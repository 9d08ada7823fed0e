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

TEST(Cpu, VsnapHelpRunsOnTheCore) {
    sim::boot();
    sim::ProgramSetup setup;
    setup.tail = " /?";
    sim::RunResult r = sim::run_exe_file(VSNAP_EXE, setup);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("Torvanelworks VSNAP"), std::string::npos) << r.output;
}

}  // namespace
