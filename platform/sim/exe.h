// Real programs on the simulated PC: an MZ executable loaded as DOS loads
// one (the load module after the header at the program segment PSP+10h,
// its relocations applied, CS:IP and SS:SP from the header, DS = ES = PSP,
// interrupts on and the direction flag set) and run on the core until it
// ends.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/sim/dos.h"

namespace sim {

// The bytes of an EXE file; aborts the test run when it cannot be read.
const std::vector<uint8_t>& exe_file(const std::string& path);

// Paragraphs the program block needs: the PSP, the load module and the
// header's minimum allocation.
uint16_t exe_paragraphs(const std::vector<uint8_t>& exe);

// Puts the EXE into the program block that load_program (or
// DosMemory::load_next_program) has just laid out for machine().psp, and
// points the core at its entry.
void start_exe(const std::vector<uint8_t>& exe);

// Loads the EXE as the next program into the chain as it stands (DOS 4Bh,
// DosMemory::load_next_program), so that resident programs stay.
void load_exe_next(const std::vector<uint8_t>& exe, ProgramSetup setup);

// Loads `code` as a program of its own (a .COM-like image at PSP+10h:0,
// stack at the segment's top) into the chain as it stands.
void load_code_next(const std::vector<uint8_t>& code, const std::string& name);

// Runs the started program on the core until DOS ends it.
RunResult run_exe(uint64_t step_limit = 400000000);

// The three steps for a fresh machine's chain: load_program, start_exe,
// run_exe.
RunResult run_exe_file(const std::string& path, ProgramSetup setup);

}  // namespace sim
