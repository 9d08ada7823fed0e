#include "tools/dos/driver_pages.h"

#include "platform/console.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "tools/dos/driver.h"

extern "C" char page_int21[], page_int1c[];
extern "C" uint16_t page_old21[2], page_old1c[2], page_key_ticks, page_codes[16], page_count;

namespace testdrv {

namespace {

constexpr uint8_t user_tick_vector = 0x1C;
constexpr uint8_t dos_vector = 0x21;
constexpr int max_codes = 16;

void hook(uint8_t vector, char* handler, uint16_t* old) {
    pc::FarPtr was = ivt::read_vector(vector);
    old[0] = was.off;
    old[1] = was.seg;
    ivt::write_vector(vector, pc::FarPtr{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler)), pc::code_seg()});
}

}  // namespace

// pagesnap K CODE...: at each wait of a later program for a key, INT 05h,
// and K ticks later the next CODE typed; as many waits as codes.
int snap_each_page(int argc, char** argv) {
    unsigned long v;
    if (argc < 3 || argc - 2 > max_codes || !parse_number(argv[1], v) || v == 0 || v > 0xFFFF) return 1;
    page_key_ticks = static_cast<uint16_t>(v);
    for (int i = 2; i < argc; ++i) {
        if (!parse_number(argv[i], v) || v > 0xFFFF) return 1;
        page_codes[i - 2] = static_cast<uint16_t>(v);
    }
    page_count = static_cast<uint16_t>(argc - 2);
    pc::interrupts_off();
    hook(user_tick_vector, page_int1c, page_old1c);
    hook(dos_vector, page_int21, page_old21);
    pc::interrupts_on();
    pc::console_line("pagesnap");
    stay_resident();
}

}  // namespace testdrv
