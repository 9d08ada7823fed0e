// TESTDRV commands for tests of the control of an installed copy: an
// INT 05h handler that stays resident and counts what reaches it.
#include "platform/console.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" char count_int05[];

namespace testdrv {

namespace {

// The count lives in the BIOS's intra-application area (count_int05.S).
constexpr uint16_t count_seg = bda::segment;
constexpr uint16_t count_off = bda::intra_application;
constexpr uint8_t print_screen_vector = 0x05;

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
    ivt::write_vector(print_screen_vector, pc::FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(count_int05)), pc::code_seg()});
    pc::interrupts_on();
    pc::console_line("counting");
    stay_resident();
}

}  // namespace testdrv
