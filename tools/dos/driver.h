// TESTDRV.EXE, the DOS test driver: one command per run, e.g.
//   TESTDRV <command> [arguments...]
// Each group of commands lives in its own file and adds its entries to the
// table in driver_main.cpp.  Exit code 0 means the command did its work;
// 1 a bad command line; other codes are the command's own.
#pragma once

namespace testdrv {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);  // argv[0] is the command name
};

// Parses a decimal or 0x-prefixed hexadecimal number; false when malformed.
bool parse_number(const char* text, unsigned long& value);

// count5 hook|show: a resident INT 05h handler that counts (driver_control.cpp).
int count_print_screen(int argc, char** argv);

}  // namespace testdrv
