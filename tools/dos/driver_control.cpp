// TESTDRV commands for tests of the control of an installed copy: an
// INT 05h handler that stays resident and counts what reaches it.
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "tools/dos/driver.h"

extern "C" char count_int05[];

namespace testdrv {

namespace {

constexpr uint16_t count_seg = 0x0040;   // the intra-application area
constexpr uint16_t count_off = 0x00F0;
constexpr uint16_t vector_05 = 0x05 * 4;

}  // namespace

// count5 hook: takes INT 05h (without passing it on), clears the count and
// stays resident.  count5 show: prints the count.
int count_print_screen(int argc, char** argv) {
    if (argc == 2 && (argv[1][0] | 0x20) == 's') {
        pc::console_printf("count %u\n", static_cast<unsigned>(pc::peek16(count_seg, count_off)));
        return 0;
    }
    if (argc != 2 || (argv[1][0] | 0x20) != 'h') return 1;
    pc::poke16(count_seg, count_off, 0);
    pc::interrupts_off();
    pc::poke16(0, vector_05, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(count_int05)));
    pc::poke16(0, vector_05 + 2, pc::code_seg());
    pc::interrupts_on();
    pc::console_line("counting");
    uint16_t psp = pc::psp_seg();
    pc::exit_resident(0, pc::peek16(static_cast<uint16_t>(psp - 1), 3));
}

}  // namespace testdrv
