// Steps of the simulated PC's core (basic blocks: platform/sim/cpu.h) that
// VUEX.EXE takes to draw a made image: from its last mode set (INT 10h
// AH = 00h or 4F02h) to its first key poll (INT 21h AH = 06h), and for the
// whole run.  A measure for the figures of docs/PERFORMANCE.md, not a test.
//
//   viewer_steps BITS WIDTH HEIGHT [vesa|indexed|none]
//
// vesa: DOSBox's VESA modes (the default); indexed: only its 256-colour
// ones (the dithered cube for 16/24/32 bits); none: no VESA BIOS (mode 13h).
// The pixels are those of the host tests' images (tests/host/vuex_image.h).
// VUEX_EXE names another build of VUEX.EXE to measure.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/host/vuex_image.h"
#include "tests/host/vuex_pc.h"

namespace {

struct Timer : sim::Device {
    uint64_t mode_set = 0, key_poll = 0;
    uint16_t mode = 0;   // the last one set before the key poll
    bool interrupt(uint8_t number, pc::Regs& r) override {
        if (key_poll) return false;
        uint64_t now = sim::machine().cpu().steps();
        if (number == 0x10 && pc::hi(r.ax) == 0x00) mode_set = now, mode = pc::lo(r.ax) & 0x7F;
        if (number == 0x10 && r.ax == 0x4F02) mode_set = now, mode = r.bx & 0x3FFF;
        if (number == 0x21 && pc::hi(r.ax) == 0x06) key_poll = now;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: viewer_steps BITS WIDTH HEIGHT [vesa|indexed|none]\n");
        return 2;
    }
    vuex_test::ImageSpec image;
    image.bits = std::atoi(argv[1]);
    image.width = std::atoi(argv[2]);
    image.height = std::atoi(argv[3]);
    const char* screens = argc > 4 ? argv[4] : "vesa";
    vuex_test::ViewerPc pc;
    if (!std::strcmp(screens, "none")) {
        pc.vesa().present = false;
    } else if (!std::strcmp(screens, "indexed")) {
        std::vector<sim::VesaMode> indexed;
        for (const sim::VesaMode& m : pc.vesa().modes)
            if (m.bits == 8) indexed.push_back(m);
        pc.vesa().modes = indexed;
    }
    Timer& timer = pc.machine().add_first<Timer>();
    pc.add_file("F.BMP", vuex_test::make_image(image));
    pc.keyboard().type({0x0D});
    uint64_t start = pc.machine().cpu().steps();
    sim::RunResult r = pc.run("F.BMP");
    uint64_t end = pc.machine().cpu().steps();
    if (r.code != 0 || !timer.key_poll) {
        std::fprintf(stderr, "VUEX ended with %d before drawing: %s\n", r.code, r.output.c_str());
        return 1;
    }
    std::printf("%d-bit %dx%d, %s: mode %04X, drawing %llu steps, whole run %llu\n", image.bits, image.width, image.height,
                screens, timer.mode,
                static_cast<unsigned long long>(timer.key_poll - timer.mode_set),
                static_cast<unsigned long long>(end - start));
    return 0;
}
