// Program start and end, shared by both programs.  The start-up splits the
// command tail of the program segment prefix into arguments and passes the
// result of program_main to DOS as the exit code.
#pragma once
#include <stdint.h>

// Each program defines this; argv[0] is the empty text.
int program_main(int argc, char** argv);

namespace pc {

// Flushes standard output and ends the program with DOS 4Ch.
[[noreturn]] void exit_program(uint8_t code);

// Flushes standard output and ends the program resident with DOS 31h,
// keeping `paragraphs` paragraphs counted from the program segment prefix.
[[noreturn]] void exit_resident(uint8_t code, uint16_t paragraphs);

// Reads the command tail at PSP:80h, splits it and runs program_main.
[[noreturn]] void run_program();

}  // namespace pc
