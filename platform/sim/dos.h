// The simulated DOS: version, current drive and directory, standard
// output, program end, and the program that is loaded.  Further services
// (files, memory, ...) live in their own devices.
#pragma once
#include <stdint.h>

#include <string>

#include "platform/hw/dos_structs.h"
#include "platform/sim/machine.h"

namespace sim {

class Dos : public Device {
public:
    uint8_t major = 5, minor = 0;     // what 30h and 3306h report
    bool true_version_call = true;    // false: 3306h answers AL = FFh
    uint8_t current_drive = 2;        // 0 = A:
    std::string current_directory;    // without drive and leading "\", e.g. "WORK"
    bool directory_unreadable = false;

    bool interrupt(uint8_t number, pc::Regs& r) override;
};

// Memory layout of the model.
constexpr uint16_t first_mcb = 0x0100;      // DOS's own block comes first
constexpr uint16_t list_of_lists_seg = 0x0070;
constexpr uint16_t list_of_lists_off = 0x0026;
constexpr uint16_t conventional_top = dos::upper_memory;

struct ProgramSetup {
    std::string file_name = "VSNAP";        // without extension
    std::string tail;                       // command tail, without CR
    uint16_t psp = 0x1000;
    uint16_t paragraphs = 0x1000;           // size of the program block
};

// Writes a block header (type 'M' or 'Z').
void write_mcb(uint16_t header, char type, uint16_t owner, uint16_t size, const char* name);

// Starts the program whose PSP is at `psp`, its environment block at `env`
// (both blocks already in the chain): its segment zeroed past the PSP, the
// environment, the PSP with the command tail, and the program state reset.
void start_program(uint16_t psp, uint16_t env, const ProgramSetup& setup);

// Lays out memory for one program run: DOS's block, the environment, the
// program block with its PSP and command tail, and a free block up to
// 640 KiB.  Leaves existing devices in place and resets the program state;
// the program's segment starts zeroed, as static storage does after a load.
void load_program(const ProgramSetup& setup);

// A fresh machine with a DOS device, ready for load_program.
Dos& boot();

// How a program run ended (sim::run_exe).
struct RunResult {
    uint8_t code;
    bool resident;
    uint16_t paragraphs;
    std::string output;   // what the run wrote to standard output
};

}  // namespace sim
