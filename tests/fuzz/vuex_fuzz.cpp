// libFuzzer target: arbitrary bytes as the file VUEX is given, on the
// simulated PC.  Each input is dumped (VUEX F.BMP d), shown in the mode the
// header chooses (VUEX F.BMP), and, when accepted, shown once more on a
// screen of 132 character clocks with a start address from the input.
// Built by scripts/fuzz.sh with AddressSanitizer and UBSan; never in CI.
#include <stdint.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hw/bios_data.h"
#include "platform/hw/vga.h"
#include "platform/sim/dos.h"
#include "platform/sim/file_stream.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/vga.h"
#include "platform/sim/video_bios.h"
#include "viewer/display.h"
#include "viewer/header.h"

namespace {

std::string folder;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        char pattern[] = "/dev/shm/vuex-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        sim::set_file_folder(folder);
    }
    std::string path = folder + "/F.BMP";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    // One machine for the three runs: each load starts the program afresh.
    sim::boot();
    sim::Machine& m = sim::machine();
    sim::Keyboard& keyboard = m.add<sim::Keyboard>();
    m.add<sim::VideoBios>();
    sim::Vga& vga = m.add<sim::Vga>();
    m.write16(bda::segment, bda::crtc_port, vga::crtc_colour_index);
    for (const char* tail : {"F.BMP d", "F.BMP"}) {
        keyboard.pending.clear();
        keyboard.type({0x00, 0x3B});
        sim::ProgramSetup setup;
        setup.file_name = "VUEX";
        setup.tail = tail;
        sim::load_program(setup);
        sim::RunResult r = sim::run_program();
        if (r.code > 1 || sim::open_stream_count() != 0) std::abort();
    }

    // The same header on a screen wider than the plane buffers.
    keyboard.pending.clear();
    keyboard.type({'k'});
    sim::load_program({});
    if (vuex::read_header("F.BMP") == 0) {
        vga.set_mode(0x6A);
        vga.crtc[0x01] = 131;
        vga.crtc[0x13] = size > 60 ? data[60] : 66;
        vga.set_start_address(static_cast<uint16_t>(size > 62 ? data[61] << 8 | data[62] : 0));
        if (vuex::show_image("F.BMP") != 0) std::abort();
    }
    sim::stream_seeks().clear();
    return 0;
}
