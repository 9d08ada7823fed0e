// The start of a program: its command tail split into arguments, then
// program_main, whose result is the exit code.  Apart from the exit calls,
// so that code that only ends a program does not bring in program_main.
#include "platform/command_line.h"
#include "platform/hw/dos_structs.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace pc {

namespace {
char argument_text[command_tail_capacity * 2 + 2];
char* argument_list[max_arguments + 1];
}  // namespace

void run_program() {
    uint8_t tail[command_tail_capacity];
    uint16_t psp = psp_seg();
    uint8_t length = peek8(psp, dos::psp::tail_length);
    if (length > command_tail_capacity) length = command_tail_capacity;
    for (uint8_t i = 0; i < length; ++i) tail[i] = peek8(psp, static_cast<uint16_t>(dos::psp::tail + i));
    int argc = split_command_line(tail, length, argument_text, argument_list);
    exit_program(static_cast<uint8_t>(program_main(argc, argument_list)));
}

}  // namespace pc

#if defined(VSNAP_DOS)
extern "C" [[noreturn]] void program_start() { pc::run_program(); }
#endif
